#pragma once

// GBK texts as hexadecimal digits, for reports that pass through a pipe and a
// test's comparison unchanged.

#include <string>

inline std::string hex_text(std::string const& text)
{
    static char const digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char byte : text) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}
