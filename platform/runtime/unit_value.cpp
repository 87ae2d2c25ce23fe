/*
 * Converts a unit property value between its integer, text and byte-set forms; to_bytes falls back
 * on to_text, so an integer reaches bytes through its decimal text.
 */
#include "platform/runtime/unit_value.h"

#include <cstdlib>

#include "platform/runtime/text_commands.h"

namespace runtime {

std::int32_t UnitValue::to_int() const
{
    if (auto const* integer = std::get_if<std::int32_t>(&m_value))
        return *integer;
    // strtol in base 10 skips leading white space, takes a sign and stops at the first non-digit,
    // so "12ab" gives 12.
    if (auto const* text = std::get_if<Text>(&m_value))
        return static_cast<std::int32_t>(std::strtol(text->c_str(), nullptr, 10));
    return 0;
}

Text UnitValue::to_text() const
{
    if (auto const* text = std::get_if<Text>(&m_value))
        return *text;
    if (auto const* integer = std::get_if<std::int32_t>(&m_value))
        return value_to_text(static_cast<int>(*integer));
    if (auto const* bytes = std::get_if<ByteSet>(&m_value))
        return value_to_text(*bytes);
    return {};
}

ByteSet UnitValue::to_bytes() const
{
    if (auto const* bytes = std::get_if<ByteSet>(&m_value))
        return *bytes;
    return to_byte_set(to_text());
}

}
