#pragma once

// The regular-expression object ("VBScript.RegExp"): properties Pattern
// (text, ""), IgnoreCase, Multiline and Global (booleans, false); methods
// Execute(subject), giving a collection of matches, and Replace(subject,
// replacement), giving the subject with the first match (or, with Global,
// every match) replaced. Its patterns are ECMAScript's (see
// ecmascript_pattern.h); a pattern that cannot be compiled makes Execute and
// Replace fail with E_INVALIDARG, a search that runs into PCRE2's limits with
// DISP_E_EXCEPTION. Two differences remain: a group inside a repeated group
// keeps what it took in an earlier repetition where ECMAScript empties it
// ("((a)|b)+" on "ab" gives "a" as group 2, not nothing), and without case a
// back-reference folds ASCII letters only ("(\u00e9)\1" does not match "éÉ").
//
// The collection: Count, and Item(index from 0) giving a match. A match:
// Value, FirstIndex (its offset in the subject, in UTF-16 units from 0) and
// SubMatches: Count, and Item(index from 0) giving the text of a capturing
// group, or an empty value for a group that took no part. Item is constant
// in time. An index outside 0 to Count - 1 fails with DISP_E_BADINDEX.
//
// Replacement texts know "$1" to "$99" (a two-digit number beyond the
// groups is a one-digit one followed by a digit; a group that took no part
// is the empty text), "$&" (the match), "$`" (what comes before it), "$'"
// (what comes after it) and "$$" (one "$"); any other "$" is itself.

#include <string>
#include <string_view>

#include "platform/com/com_object.h"

namespace com {

class MatchList;

// A new regular-expression object.
Ref<Object> create_reg_exp();

// The replacement text for one match of `matches` in `subject`.
std::u16string expand_replacement(std::u16string_view replacement, std::u16string_view subject,
    MatchList const& matches, int match);

}
