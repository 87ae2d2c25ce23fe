#pragma once

// GBK texts at the system's edges: Qt, PCRE2 and the like see UTF-16. Safe on
// any thread.

#include <string>

#include "platform/runtime/types.h"

namespace codepage {

// The UTF-16 form of a GBK text. A byte run that is no GBK character becomes
// U+FFFD.
std::u16string gbk_to_utf16(runtime::Text const& text);

// The GBK form of UTF-16 text. A character that GBK cannot hold becomes a
// close GBK character where the code page's fallback table has one, else "?".
runtime::Text utf16_to_gbk(std::u16string const& text);

}
