#pragma once

// GBK texts at the system's edges: Qt, PCRE2 and the like see UTF-16. Safe on
// any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/types.h"

namespace codepage {

// The UTF-16 form of a GBK text. A byte run that is no GBK character becomes
// U+FFFD.
std::u16string gbk_to_utf16(std::string_view text);

// The GBK form of UTF-16 text. A character that GBK cannot hold becomes a
// close GBK character where the code page's fallback table has one, else "?".
runtime::Text utf16_to_gbk(std::u16string_view text);

// How the units of gbk_to_utf16(text) stand in `text`: entry i is the 0-based
// byte offset of the character (or invalid byte run) that unit i comes from,
// and one last entry holds text.size(), the offset of the end.
std::vector<std::int32_t> gbk_byte_offsets_of_units(std::string_view text);

}
