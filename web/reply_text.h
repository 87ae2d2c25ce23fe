#pragma once

// Reply bodies in UTF-8 turned into GBK texts, in two stages through UTF-16.
// Nothing fails: malformed UTF-8 becomes U+FFFD, a character that GBK cannot
// hold a close GBK character or "?". Stateless; safe on any thread. Each
// result is a fresh value owned by the caller; arguments are not changed.

#include "platform/runtime/types.h"

namespace web {

using runtime::ByteSet;
using runtime::Text;

// The GBK text of a UTF-8 byte set: the text up to the first U+0000, if any.
// Given the bytes to keep, it lets go of them (and of the UTF-16 stage) as
// soon as the next stage has what it needs, so that a large reply is not held
// several times over; the text is the same.
Text utf8_bytes_to_text(ByteSet const& utf8_bytes);
Text utf8_bytes_to_text(ByteSet&& utf8_bytes);

// The UTF-16 units of a UTF-8 byte set, little-endian, 2 bytes a unit, no
// terminator. A NUL byte is an ordinary character.
ByteSet utf8_bytes_to_wide(ByteSet const& utf8_bytes);

// The GBK text of UTF-16LE bytes, base characters and the nonspacing marks
// after them composed where Unicode has a precomposed character. An odd last
// byte is ignored; the text ends at the first U+0000. Given the bytes to
// keep, it lets go of them once it has read them.
Text wide_bytes_to_gbk_text(ByteSet const& wide_bytes);
Text wide_bytes_to_gbk_text(ByteSet&& wide_bytes);

}
