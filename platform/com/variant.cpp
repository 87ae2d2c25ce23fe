/*
 * Turns a variant value into a boolean, a number or a text, each through a visitor with one case
 * per alternative the variant can hold. Text is read as a number by parse_number, which both the
 * boolean and the number conversion use. The overload that takes a movable value hands over a held
 * text instead of copying it.
 */
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace com {

namespace {

// Takes ASCII text only, trims spaces but not other blanks, and allows one leading "+": u" +12.5 "
// becomes "+12.5", then 12.5. Text that is empty or all spaces gives nothing.
std::optional<double> parse_number(std::u16string const& text)
{
    std::string ascii;
    for (char16_t unit : text) {
        if (unit > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(unit));
    }
    std::size_t first = ascii.find_first_not_of(' ');
    std::size_t last = ascii.find_last_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    ascii = ascii.substr(first, last - first + 1);
    // from_chars, unlike strtod, reads "." whatever the process locale says.
    double number = 0;
    // from_chars refuses a leading "+", so it is stepped over; a "-" is left for from_chars to
    // read.
    char const* begin = ascii.data() + (ascii[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(begin, ascii.data() + ascii.size(), number);
    // Text left unread ("12abc"), a value out of range, and "inf" or "nan", which from_chars would
    // otherwise accept, all give nothing.
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

struct BooleanOf {
    std::optional<bool> operator()(std::monostate) const { return false; }
    std::optional<bool> operator()(bool value) const { return value; }
    std::optional<bool> operator()(double value) const { return value != 0; }
    std::optional<bool> operator()(std::u16string const& text) const
    {
        if (names_equal(text, u"True"))
            return true;
        if (names_equal(text, u"False"))
            return false;
        if (auto number = parse_number(text))
            return *number != 0;
        return std::nullopt;
    }
    std::optional<bool> operator()(Ref<Object> const&) const { return std::nullopt; }
};

struct NumberOf {
    std::optional<double> operator()(std::monostate) const { return 0.0; }
    // True is -1, which matches the "-1" that StringOf writes for it.
    std::optional<double> operator()(bool value) const { return value ? -1.0 : 0.0; }
    std::optional<double> operator()(double value) const { return value; }
    std::optional<double> operator()(std::u16string const& text) const { return parse_number(text); }
    std::optional<double> operator()(Ref<Object> const&) const { return std::nullopt; }
};

struct StringOf {
    std::optional<std::u16string> operator()(std::monostate) const { return std::u16string(); }
    std::optional<std::u16string> operator()(bool value) const { return value ? u"-1" : u"0"; }
    std::optional<std::u16string> operator()(double value) const
    {
        char buffer[32];
        // -0 compares equal to 0, so this assignment turns it into +0.
        if (value == 0)
            value = 0; // no "-0"
        // 3.0 is written "3" in fixed form; 0.1 becomes "0.1", and 1e20 becomes "1e+20" in general
        // form with 15 significant digits.
        auto [end, error] = (value == std::trunc(value) && std::fabs(value) < 1e15)
            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
        if (error != std::errc())
            return std::nullopt;
        return std::u16string(buffer, end);
    }
    std::optional<std::u16string> operator()(std::u16string const& text) const { return text; }
    std::optional<std::u16string> operator()(Ref<Object> const&) const { return std::nullopt; }
};

}

std::optional<bool> coerce_to_boolean(Variant const& value) { return std::visit(BooleanOf {}, value); }

std::optional<double> coerce_to_number(Variant const& value) { return std::visit(NumberOf {}, value); }

std::optional<std::u16string> coerce_to_string(Variant const& value) { return std::visit(StringOf {}, value); }

std::optional<std::u16string> coerce_to_string(Variant&& value)
{
    // A held text is moved out and is not copied.
    if (auto* text = std::get_if<std::u16string>(&value))
        return std::move(*text);
    return coerce_to_string(std::as_const(value));
}

}
