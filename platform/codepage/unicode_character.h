#pragma once

// What Unicode says of single UTF-16 units, for code that classes or folds
// characters unit by unit (the regular expressions' classes and case-blind
// matching). Safe on any thread.

namespace codepage {

// Whether `unit` is a space separator (general category Zs, as U+3000).
bool is_space_separator(char16_t unit);

// The full upper-case mapping of `unit` when that is one unit; the unit
// itself when it has no upper case, when its upper case is longer ("ß" gives
// "SS") and for a surrogate.
char16_t single_unit_upper_case(char16_t unit);

}
