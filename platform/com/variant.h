#pragma once

// Conversions of variant values, as an object does them on the values it is
// given and as callers do them on the values they get back. Each gives
// nothing when the value has no such form (an object never has one).

#include <optional>
#include <string>

#include "platform/com/com_object.h"

namespace com {

// Empty is false; a number is true when it is not 0; a text is true for
// "True" and false for "False" (any case), else read as a number.
std::optional<bool> coerce_to_boolean(Variant const& value);

// Empty is 0; true is -1 and false 0; a text is read as a decimal number,
// spaces around it allowed.
std::optional<double> coerce_to_number(Variant const& value);

// Empty is the empty text; true is "-1" and false "0"; a whole number is
// written without decimals, any other number with up to 15 significant digits.
std::optional<std::u16string> coerce_to_string(Variant const& value);
// The same, taking the text out of a value that holds one.
std::optional<std::u16string> coerce_to_string(Variant&& value);

}
