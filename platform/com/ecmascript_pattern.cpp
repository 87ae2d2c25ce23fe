/*
 * Rewrites an ECMAScript regular expression as a PCRE2 pattern string, or gives nothing when the
 * pattern is invalid. A Translator first counts the capturing groups, then walks the pattern by
 * recursive descent through disjunctions, terms, groups, classes and quantifiers, appending to one
 * output string as its position moves forward. Each class, class escape and "." is resolved into a
 * CodeUnitSet and written out as an explicit range list. With ignore_case, classes are closed
 * under case and non-ASCII units are expanded. The anchors are rewritten so that multiline mode
 * uses the ECMAScript line terminators.
 */
#include "platform/com/ecmascript_pattern.h"

#include <cstdint>

#include "platform/codepage/unicode_character.h"
#include "platform/com/code_unit_set.h"

namespace com {

namespace {

// Deeper nesting than PCRE2 accepts anyway; the limit also keeps the
// recursive descent off the end of the stack.
constexpr int k_nesting_limit = 250;

// Quantifier bounds beyond PCRE2's are kept too large, for PCRE2 to refuse.
constexpr std::uint64_t k_bound_ceiling = 0xFFFFFFFF;

bool is_decimal_digit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
bool is_octal_digit(char16_t unit) { return unit >= u'0' && unit <= u'7'; }
// OR-ing with 0x20 maps the ASCII capitals onto lowercase, so 'A' (0x41) becomes 'a' (0x61); no
// unit outside the two letter ranges lands in a to z.
bool is_ascii_letter(char16_t unit) { return (unit | 0x20) >= u'a' && (unit | 0x20) <= u'z'; }
bool is_ascii_alphanumeric(char16_t unit) { return is_decimal_digit(unit) || is_ascii_letter(unit); }

// Gives -1 for a unit that is no hexadecimal digit. For example, 'F' becomes 'f' under the 0x20
// fold and yields 15.
int hex_value(char16_t unit)
{
    if (is_decimal_digit(unit))
        return unit - u'0';
    if ((unit | 0x20) >= u'a' && (unit | 0x20) <= u'f')
        return (unit | 0x20) - u'a' + 10;
    return -1;
}

// These four units decide what "." excludes and where the multiline anchors may match.
CodeUnitSet line_terminators()
{
    CodeUnitSet set;
    for (char16_t unit : { u'\n', u'\r', u'\u2028', u'\u2029' })
        set.add(unit);
    return set;
}

// White space and line terminators: tab, vertical tab, form feed, space,
// the Unicode space separators, LF, CR, LS and PS.
CodeUnitSet white_space()
{
    CodeUnitSet set = line_terminators();
    for (char16_t unit : { u'\t', u'\v', u'\f', u' ' })
        set.add(unit);
    // The counter is unsigned, not char16_t, so the loop can pass 0xFFFF and end instead of
    // wrapping to zero.
    for (unsigned unit = 0x80; unit <= 0xFFFF; ++unit) {
        if (codepage::is_space_separator(char16_t(unit)))
            set.add(char16_t(unit));
    }
    return set;
}

CodeUnitSet class_escape_set(char16_t letter)
{
    CodeUnitSet set;
    // The lowercase letter picks the base set and a capital letter complements it, so 'W' builds
    // the \w set and returns its complement. Any other letter leaves the set empty.
    switch (letter | 0x20) {
    case u'd':
        set.add_range(u'0', u'9');
        break;
    case u'w':
        set.add_range(u'0', u'9');
        set.add_range(u'A', u'Z');
        set.add_range(u'a', u'z');
        set.add(u'_');
        break;
    case u's':
        set = white_space();
        break;
    }
    bool negated = letter >= u'A' && letter <= u'Z';
    return negated ? set.complement() : set;
}

bool is_class_escape_letter(char16_t unit)
{
    switch (unit) {
    case u'd': case u'D': case u'w': case u'W': case u's': case u'S':
        return true;
    default:
        return false;
    }
}

// The character of a control escape letter, or 0 when it is none.
char16_t control_escape(char16_t letter)
{
    switch (letter) {
    case u'f': return u'\f';
    case u'n': return u'\n';
    case u'r': return u'\r';
    case u't': return u'\t';
    case u'v': return u'\v';
    default: return 0;
    }
}

struct Quantifier {
    std::uint64_t minimum = 0;
    std::uint64_t maximum = 0;
    bool unbounded = false;
    // Lets parse_quantifier step over "{n,m}" in one advance once the quantifier has been written
    // out.
    std::size_t length = 0; // units of the pattern it takes
};

// One class member: a unit, or a whole set (\d and the like).
struct ClassAtom {
    char16_t unit = 0;
    bool is_set = false;
    // The set is read only when is_set is true; otherwise unit is the member.
    CodeUnitSet set;
};

class Translator {
public:
    Translator(std::u16string_view pattern, bool ignore_case, bool multiline)
        : m_pattern(pattern)
        , m_ignore_case(ignore_case)
        , m_multiline(multiline)
    {
    }

    std::optional<std::u16string> translate()
    {
        // The group count must be known before parsing, because it decides whether "\N" is a
        // back-reference or a character escape, even when group N comes later in the pattern.
        m_capture_count = count_capturing_groups();
        if (!parse_disjunction())
            return std::nullopt;
        // parse_disjunction stops at a ")", so any input left here is an unmatched ")".
        if (!at_end()) // a ")" that closes nothing
            return std::nullopt;
        return std::move(m_out);
    }

private:
    bool at_end() const { return m_position >= m_pattern.size(); }
    // True when peek(ahead) would still lie inside the pattern.
    bool has(std::size_t ahead) const { return m_position + ahead < m_pattern.size(); }
    char16_t peek(std::size_t ahead = 0) const { return m_pattern[m_position + ahead]; }
    void advance(std::size_t count = 1) { m_position += count; }

    // Skips escaped units and the contents of classes, and counts each "(" that is not followed by
    // "?". For example, "(a)(?:b)[(]\(" counts 1.
    int count_capturing_groups() const
    {
        int count = 0;
        bool in_class = false;
        for (std::size_t i = 0; i < m_pattern.size(); ++i) {
            char16_t unit = m_pattern[i];
            if (unit == u'\\') {
                ++i;
            } else if (in_class) {
                in_class = unit != u']';
            } else if (unit == u'[') {
                in_class = true;
                if (i + 1 < m_pattern.size() && m_pattern[i + 1] == u'^')
                    ++i;
            } else if (unit == u'(' && (i + 1 >= m_pattern.size() || m_pattern[i + 1] != u'?')) {
                ++count;
            }
        }
        return count;
    }

    bool parse_disjunction()
    {
        // The depth is not restored on failure, but a failure ends the whole translation anyway.
        if (++m_depth > k_nesting_limit)
            return false;
        for (;;) {
            // An alternative may be empty, so "a|" is written as "a|".
            while (!at_end() && peek() != u'|' && peek() != u')') {
                if (!parse_term())
                    return false;
            }
            if (at_end() || peek() == u')')
                break;
            advance();
            m_out += u'|';
        }
        --m_depth;
        return true;
    }

    bool parse_term()
    {
        char16_t unit = peek();
        switch (unit) {
        case u'^':
            advance();
            // In multiline mode, the lookbehind matches at the start of the subject or after one
            // of the four line terminators. Otherwise the anchor is \A, and "$" below becomes \z,
            // the very end, so that it cannot match before a final newline.
            m_out += m_multiline ? u"(?<![^\\x{a}\\x{d}\\x{2028}\\x{2029}])" : u"\\A";
            // A quantifier after an assertion makes the pattern invalid.
            return !quantifier_follows();
        case u'$':
            advance();
            m_out += m_multiline ? u"(?![^\\x{a}\\x{d}\\x{2028}\\x{2029}])" : u"\\z";
            return !quantifier_follows();
        case u'\\':
            if (has(1) && (peek(1) == u'b' || peek(1) == u'B')) {
                m_out += peek(1) == u'b' ? u"\\b" : u"\\B";
                advance(2);
                return !quantifier_follows();
            }
            if (!parse_atom_escape())
                return false;
            break;
        case u'(':
            if (!parse_group())
                return false;
            break;
        case u'.':
            advance();
            // Here "." becomes any unit except a line terminator.
            emit_set(line_terminators().complement());
            break;
        case u'[':
            if (!parse_class())
                return false;
            break;
        case u'*':
        case u'+':
        case u'?':
            return false; // nothing to repeat
        case u'{':
            // A "{" that would form a valid quantifier with nothing to repeat fails. Any other "{"
            // is literal, so "{a" is written as "\x{7b}a".
            if (braced_quantifier())
                return false; // nothing to repeat
            advance();
            emit_unit(unit);
            break;
        default:
            advance();
            emit_unit(unit);
            break;
        }
        return parse_quantifier();
    }

    bool parse_group()
    {
        advance(); // "("
        if (!at_end() && peek() == u'?') {
            // Only lookaheads and non-capturing groups are accepted; any other "(?" form, such as
            // a named group, fails.
            if (!has(1) || (peek(1) != u'=' && peek(1) != u'!' && peek(1) != u':'))
                return false;
            m_out += u"(?";
            m_out += peek(1);
            advance(2);
        } else {
            m_out += u'(';
        }
        // Reaching the end here means the group's ")" is missing.
        if (!parse_disjunction() || at_end())
            return false;
        advance(); // ")"
        m_out += u')';
        return true;
    }

    // The braced quantifier ("{n}", "{n,}", "{n,m}") at the position, if one
    // stands there.
    std::optional<Quantifier> braced_quantifier() const
    {
        // The lookahead is const and leaves the position unchanged. Numbers are clamped at
        // k_bound_ceiling while they are read. "{2,}" gives minimum 2, unbounded and length 4,
        // while "{,3}" gives nothing and so stays literal.
        std::size_t i = m_position + 1;
        auto read_number = [&](std::uint64_t& number) {
            std::size_t start = i;
            number = 0;
            while (i < m_pattern.size() && is_decimal_digit(m_pattern[i])) {
                number = std::min(number * 10 + (m_pattern[i] - u'0'), k_bound_ceiling);
                ++i;
            }
            return i > start;
        };
        Quantifier quantifier;
        if (!read_number(quantifier.minimum))
            return std::nullopt;
        // With no comma, "{n}" means exactly n.
        quantifier.maximum = quantifier.minimum;
        if (i < m_pattern.size() && m_pattern[i] == u',') {
            ++i;
            if (!read_number(quantifier.maximum))
                quantifier.unbounded = true;
        }
        if (i >= m_pattern.size() || m_pattern[i] != u'}')
            return std::nullopt;
        quantifier.length = i + 1 - m_position;
        return quantifier;
    }

    bool quantifier_follows() const
    {
        if (at_end())
            return false;
        char16_t unit = peek();
        return unit == u'*' || unit == u'+' || unit == u'?' || (unit == u'{' && braced_quantifier());
    }

    // Rewrites the quantifier in canonical form, so "{3,3}" becomes "{3}" and "{02,5}" becomes
    // "{2,5}".
    bool parse_quantifier()
    {
        if (at_end())
            return true;
        switch (peek()) {
        case u'*':
        case u'+':
        case u'?':
            m_out += peek();
            advance();
            break;
        case u'{': {
            auto quantifier = braced_quantifier();
            if (!quantifier)
                return true; // a literal "{", the next term
            // Reversed bounds such as "{5,2}" make the pattern invalid.
            if (!quantifier->unbounded && quantifier->maximum < quantifier->minimum)
                return false;
            m_out += u'{';
            append_number(quantifier->minimum);
            if (quantifier->unbounded) {
                m_out += u',';
            } else if (quantifier->maximum != quantifier->minimum) {
                m_out += u',';
                append_number(quantifier->maximum);
            }
            m_out += u'}';
            advance(quantifier->length);
            break;
        }
        default:
            return true;
        }
        // A trailing "?" makes the quantifier lazy and is copied as is.
        if (!at_end() && peek() == u'?') {
            m_out += u'?';
            advance();
        }
        return true;
    }

    // After a backslash outside a class.
    bool parse_atom_escape()
    {
        advance(); // "\"
        if (at_end())
            return false;
        char16_t unit = peek();
        // The digits are read greedily. With two groups, "\2" becomes "\g{2}", where the braces
        // keep any following digit from joining the number. "\12" exceeds the count and falls
        // through to the octal escape, giving unit 10.
        if (unit >= u'1' && unit <= u'9') {
            std::size_t digits = 0;
            std::uint64_t number = 0;
            while (has(digits) && is_decimal_digit(peek(digits))) {
                number = std::min(number * 10 + (peek(digits) - u'0'), k_bound_ceiling);
                ++digits;
            }
            if (number <= std::uint64_t(m_capture_count)) {
                advance(digits);
                m_out += u"\\g{";
                append_number(number);
                m_out += u'}';
                return true;
            }
        }
        // The position stays on "c", so "c" is parsed as the next term.
        if (unit == u'c' && !(has(1) && is_ascii_letter(peek(1)))) {
            // "\c" without a letter: the backslash is itself, "c" starts the
            // next term.
            emit_unit(u'\\');
            return true;
        }
        if (is_class_escape_letter(unit)) {
            advance();
            emit_set(class_escape_set(unit));
            return true;
        }
        emit_unit(character_escape());
        return true;
    }

    // The character of the escape at the position (after its backslash),
    // taken whole: everything but the class escapes, back-references and a
    // lone "\c".
    char16_t character_escape()
    {
        char16_t unit = peek();
        advance();
        if (char16_t control = control_escape(unit))
            return control;
        if (unit == u'c') // with a letter or, in a class, a digit or "_"
            return peek_and_advance() % 32;
        if (is_octal_digit(unit)) {
            // \0 alone is NUL; otherwise up to three octal digits, at most \377.
            unsigned value = unit - u'0';
            if (!at_end() && is_octal_digit(peek())) {
                value = value * 8 + (peek_and_advance() - u'0');
                // A third digit is taken only after a first digit of 0 to 3, which keeps the value
                // at or below 0377. "\101" gives 'A', while "\477" gives 39 followed by a literal
                // '7'.
                if (unit <= u'3' && !at_end() && is_octal_digit(peek()))
                    value = value * 8 + (peek_and_advance() - u'0');
            }
            return char16_t(value);
        }
        if (unit == u'x' || unit == u'u') {
            std::size_t digits = unit == u'x' ? 2 : 4;
            unsigned value = 0;
            for (std::size_t i = 0; i < digits; ++i) {
                if (!has(i) || hex_value(peek(i)) < 0)
                    return unit; // not a hexadecimal escape: the letter itself
                value = value * 16 + hex_value(peek(i));
            }
            advance(digits);
            return char16_t(value);
        }
        return unit; // an identity escape
    }

    char16_t peek_and_advance()
    {
        char16_t unit = peek();
        advance();
        return unit;
    }

    bool parse_class()
    {
        advance(); // "["
        bool negated = !at_end() && peek() == u'^';
        if (negated)
            advance();
        CodeUnitSet set;
        for (;;) {
            if (at_end())
                return false;
            if (peek() == u']') {
                advance();
                break;
            }
            ClassAtom first;
            if (!parse_class_atom(first))
                return false;
            // A "-" just before "]" is a member, not a range, so "[a-]" holds 'a' and '-'.
            if (has(1) && peek() == u'-' && peek(1) != u']') {
                advance(); // "-"
                ClassAtom last;
                if (!parse_class_atom(last))
                    return false;
                if (first.is_set || last.is_set) {
                    // A class escape at either end makes no range: the
                    // "-" is itself.
                    add_atom(set, first);
                    set.add(u'-');
                    add_atom(set, last);
                } else {
                    // A reversed range such as "[z-a]" makes the pattern invalid.
                    if (last.unit < first.unit)
                        return false;
                    set.add_range(first.unit, last.unit);
                }
            } else {
                add_atom(set, first);
            }
        }
        // Case closure comes before complementing, so a negated class "[^a]" excludes both 'a' and
        // 'A'.
        if (m_ignore_case)
            set = set.case_closure();
        emit_set(negated ? set.complement() : set);
        return true;
    }

    static void add_atom(CodeUnitSet& set, ClassAtom const& atom)
    {
        if (atom.is_set)
            set.add(atom.set);
        else
            set.add(atom.unit);
    }

    bool parse_class_atom(ClassAtom& atom)
    {
        if (at_end())
            return false;
        if (peek() != u'\\') {
            atom.unit = peek_and_advance();
            return true;
        }
        advance(); // "\"
        if (at_end())
            return false;
        char16_t unit = peek();
        if (is_class_escape_letter(unit)) {
            advance();
            atom.is_set = true;
            atom.set = class_escape_set(unit);
        } else if (unit == u'b') {
            advance();
            // Inside a class, "\b" means backspace, not a word boundary.
            atom.unit = u'\b';
        } else if (unit == u'c'
            && !(has(1) && (is_ascii_letter(peek(1)) || is_decimal_digit(peek(1)) || peek(1) == u'_'))) {
            atom.unit = u'\\'; // "c" is the next member
        } else {
            atom.unit = character_escape();
        }
        return true;
    }

    void emit_unit(char16_t unit)
    {
        // ASCII units are written plainly, and PCRE2_CASELESS matches them in either case.
        if (m_ignore_case && unit >= 128) {
            // PCRE2 folds ASCII letters only; the others get their variants
            // spelled out.
            auto variants = case_variants(unit);
            if (variants.size() > 1) {
                CodeUnitSet set;
                for (char16_t variant : variants)
                    set.add(variant);
                emit_set(set);
                return;
            }
        }
        append_unit(unit);
    }

    // Writes the set as a class, in whichever of its two forms (the units,
    // or "^" and the units it lacks) is shorter. PCRE2_CASELESS adds nothing
    // to it: a set made without case is closed already.
    void emit_set(CodeUnitSet const& set)
    {
        auto ranges = set.ranges();
        if (ranges.empty()) {
            // An empty negative lookahead always fails, so this group never matches, as an empty
            // class should not.
            m_out += u"(?:(?!))";
            return;
        }
        auto missing = set.complement().ranges();
        // A full set has no missing ranges, and "[^]" cannot be written, so a full set keeps the
        // positive form. For ".", the set has four ranges and its complement has three, so it is
        // written as "[^\x{a}\x{d}\x{2028}-\x{2029}]".
        bool negated = missing.size() < ranges.size() && !missing.empty();
        m_out += negated ? u"[^" : u"[";
        for (auto [first, last] : negated ? missing : ranges) {
            append_unit(first);
            if (last != first) {
                m_out += u'-';
                append_unit(last);
            }
        }
        m_out += u']';
    }

    void append_unit(char16_t unit)
    {
        // Every unit that is not alphanumeric is written as a hexadecimal escape, so units such as
        // "]", "-" or "^" are never read as syntax.
        if (is_ascii_alphanumeric(unit)) {
            m_out += unit;
            return;
        }
        static char const digits[] = "0123456789abcdef";
        m_out += u"\\x{";
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            int digit = (unit >> shift) & 0xF;
            // Leading zeros are dropped, but the last digit is always written, so 0x2028 gives
            // "\x{2028}" and 0 gives "\x{0}".
            if (digit != 0 || started || shift == 0) {
                m_out += char16_t(digits[digit]);
                started = true;
            }
        }
        m_out += u'}';
    }

    void append_number(std::uint64_t number)
    {
        std::u16string digits;
        // The do-while writes "0" for zero. Digits are inserted at the front because they come out
        // from least significant to most.
        do {
            digits.insert(digits.begin(), char16_t(u'0' + number % 10));
            number /= 10;
        } while (number != 0);
        m_out += digits;
    }

    std::u16string_view m_pattern;
    bool m_ignore_case;
    bool m_multiline;
    std::size_t m_position = 0;
    int m_capture_count = 0;
    // The current nesting of disjunctions, checked against k_nesting_limit.
    int m_depth = 0;
    std::u16string m_out;
};

}

std::optional<std::u16string> translate_ecmascript_pattern(std::u16string_view pattern, bool ignore_case,
    bool multiline)
{
    // The Translator holds only a view of the pattern, which stays valid for the length of this
    // call.
    return Translator(pattern, ignore_case, multiline).translate();
}

}
