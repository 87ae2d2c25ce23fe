/*
 * Converts UTF-8 reply bytes to GBK text in two stages: UTF-8 to UTF-16 units stored as
 * little-endian byte pairs, then those units to GBK bytes read back as a text value. Each codepage
 * call is made twice, first without an output buffer to learn the length, then into a buffer of
 * exactly that size. The rvalue overloads free their input as soon as the next stage holds its own
 * copy.
 */
#include "web/reply_text.h"

#include <string>

#include "platform/codepage/code_page_conversion.h"
#include "platform/runtime/text_commands.h"

namespace web {

using codepage::CP_GBK;
using codepage::CP_UTF8;
using codepage::MultiByteToWideChar;
using codepage::WC_COMPOSITECHECK;
using codepage::WideCharToMultiByte;
using runtime::byte_set_length;
using runtime::k_text_value_type;
using runtime::read_value_from_bytes;
using runtime::zero_filled_bytes;

namespace {

// The UTF-16 byte sets are little-endian whatever the machine's order, so
// units cross between them and the services through these two.
void store_units(std::u16string const& units, ByteSet& bytes)
{
    // Precondition: `bytes` holds at least twice as many bytes as there are units. The low byte
    // goes first, so unit 0x4E2D is stored as 0x2D, 0x4E.
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
}

std::u16string load_units(ByteSet const& bytes)
{
    // Integer division drops an odd last byte: 5 bytes give 2 units.
    int const unit_count = byte_set_length(bytes) / 2;
    std::u16string units(unit_count, u'\0');
    for (int i = 0; i < unit_count; ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return units;
}

// Lets go of the memory of `bytes`, not only of their count.
void release(ByteSet& bytes) { ByteSet().swap(bytes); }

Text gbk_text_of_units(std::u16string const& units)
{
    int w = static_cast<int>(units.size());
    // An empty input gives m = 0, so the buffer is empty and the text is empty.
    int m = WideCharToMultiByte(CP_GBK, WC_COMPOSITECHECK, units.data(), w, nullptr, 0, nullptr, nullptr);
    ByteSet buffer = zero_filled_bytes(m);
    WideCharToMultiByte(CP_GBK, WC_COMPOSITECHECK, units.data(), w, reinterpret_cast<char*>(buffer.data()), m,
        nullptr, nullptr);
    return read_value_from_bytes(buffer, k_text_value_type);
}

}

Text utf8_bytes_to_text(ByteSet const& utf8_bytes) { return wide_bytes_to_gbk_text(utf8_bytes_to_wide(utf8_bytes)); }

Text utf8_bytes_to_text(ByteSet&& utf8_bytes)
{
    ByteSet w = utf8_bytes_to_wide(utf8_bytes);
    // Freed only after the conversion, because from then on `w` holds everything the next stage
    // needs.
    release(utf8_bytes);
    return wide_bytes_to_gbk_text(std::move(w));
}

ByteSet utf8_bytes_to_wide(ByteSet const& utf8_bytes)
{
    int len = byte_set_length(utf8_bytes);
    auto data = reinterpret_cast<char const*>(utf8_bytes.data());
    int n = MultiByteToWideChar(CP_UTF8, 0, data, len, nullptr, 0);
    std::u16string units(n, u'\0');
    MultiByteToWideChar(CP_UTF8, 0, data, len, units.data(), n);
    // The byte set is made once the units are in, not beside their conversion.
    ByteSet buffer = zero_filled_bytes(2 * n);
    store_units(units, buffer);
    return buffer;
}

Text wide_bytes_to_gbk_text(ByteSet const& wide_bytes) { return gbk_text_of_units(load_units(wide_bytes)); }

Text wide_bytes_to_gbk_text(ByteSet&& wide_bytes)
{
    std::u16string const units = load_units(wide_bytes);
    release(wide_bytes);
    return gbk_text_of_units(units);
}

}
