#pragma once

// The value of a unit property: an integer, a text, a byte set, or nothing.
// Units take and give their properties as these values; the conversions below
// let a reader ask for the form it expects.

#include <cstdint>
#include <variant>

#include "platform/runtime/types.h"

namespace runtime {

class UnitValue {
public:
    UnitValue() = default;
    UnitValue(int value)
        : m_value(std::int32_t { value })
    {
    }
    UnitValue(Text value)
        : m_value(std::move(value))
    {
    }
    UnitValue(char const* text)
        : m_value(Text(text))
    {
    }
    UnitValue(ByteSet value)
        : m_value(std::move(value))
    {
    }

    bool is_empty() const { return std::holds_alternative<std::monostate>(m_value); }
    bool is_integer() const { return std::holds_alternative<std::int32_t>(m_value); }
    bool is_text() const { return std::holds_alternative<Text>(m_value); }
    bool is_bytes() const { return std::holds_alternative<ByteSet>(m_value); }

    // An integer as it is; a text read as a decimal number ("12" is 12, a text
    // that does not start with a number is 0); bytes and nothing are 0.
    std::int32_t to_int() const;

    // A text as it is; an integer in decimal; bytes up to their first NUL;
    // nothing is the empty text.
    Text to_text() const;

    // Bytes as they are; a text's bytes; an integer's decimal text; nothing is
    // an empty byte set.
    ByteSet to_bytes() const;

    // Whether the value is that integer, or that text, without conversion: a
    // text "1" is not the integer 1.
    bool operator==(int other) const { return is_integer() && std::get<std::int32_t>(m_value) == other; }
    bool operator==(Text const& other) const { return is_text() && std::get<Text>(m_value) == other; }
    bool operator==(char const* other) const { return is_text() && std::get<Text>(m_value) == other; }
    bool operator==(UnitValue const& other) const = default;

private:
    std::variant<std::monostate, std::int32_t, Text, ByteSet> m_value;
};

}
