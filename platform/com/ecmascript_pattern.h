#pragma once

// ECMAScript patterns (3rd edition, with the leniencies that browsers keep:
// a "{", "}" or "]" that starts nothing is a literal, an escape of a number
// beyond the groups is an octal escape, and the like) rewritten as PCRE2
// patterns with the same meaning, for PCRE2's 16-bit library without UTF
// (code units are characters, as in ECMAScript).
//
// The result is meant for compiling with PCRE2_MATCH_UNSET_BACKREF, and with
// PCRE2_CASELESS when `ignore_case` is set. It depends on no newline
// convention: ".", "^", "$" and "\s" are spelled out. Capturing groups keep
// their numbers. Safe on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace com {

// Nothing when the pattern is not a valid pattern.
std::optional<std::u16string> translate_ecmascript_pattern(std::u16string_view pattern, bool ignore_case,
    bool multiline);

}
