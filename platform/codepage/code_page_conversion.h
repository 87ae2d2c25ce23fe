#pragma once

// The system's conversion services between code pages and UTF-16, in the two
// forms their callers use: with no buffer (room 0) they return the size of the
// result; with a buffer of at least that room they fill it and return the
// same size. Counts are exact: no terminator is read or written or counted.
// Stateless and safe on any thread.
//
// Supported: UTF-8 (65001) into UTF-16, UTF-16 into GBK (936). Any other code
// page, an unknown flag, a negative count, a default character or a request
// to report its use, and a buffer too small for the whole result make the
// call fail: it returns 0.

#include <cstdint>

namespace codepage {

constexpr unsigned CP_UTF8 = 65001;
constexpr unsigned CP_GBK = 936;

// Compose a base character and the nonspacing marks that follow it into the
// precomposed character where Unicode has one; where it has none, the base
// and the marks are converted one by one.
constexpr std::uint32_t WC_COMPOSITECHECK = 0x200;

// The UTF-16 units of `byte_count` bytes of UTF-8. A NUL byte is an ordinary
// character. Malformed UTF-8 is no error: each maximal ill-formed subpart
// becomes one U+FFFD. `flags` must be 0.
int MultiByteToWideChar(unsigned code_page, std::uint32_t flags, char const* multi_byte, int byte_count,
    char16_t* wide, int wide_room);

// The GBK bytes of `unit_count` UTF-16 units. A character that GBK cannot
// hold is no error: it becomes a close GBK character where the code page's
// fallback table has one, else "?". `flags` is 0 or WC_COMPOSITECHECK;
// `default_char` and `used_default_char` must be null.
int WideCharToMultiByte(unsigned code_page, std::uint32_t flags, char16_t const* wide, int unit_count,
    char* multi_byte, int byte_room, char const* default_char, bool* used_default_char);

}
