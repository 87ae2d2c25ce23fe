#pragma once

// A set of UTF-16 code units, as an ECMAScript character class is, with the
// closure that case-insensitive matching makes of it.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace com {

class CodeUnitSet {
public:
    void add(char16_t unit) { m_words[unit >> 6] |= std::uint64_t(1) << (unit & 63); }
    void add_range(char16_t first, char16_t last);
    void add(CodeUnitSet const& other);
    bool contains(char16_t unit) const { return (m_words[unit >> 6] >> (unit & 63)) & 1; }
    CodeUnitSet complement() const;
    bool empty() const;

    // Every unit that an ECMAScript case-insensitive match takes for one of
    // the set's units: those with the same canonical form (the upper case
    // when it is one unit, and not an ASCII one for a non-ASCII unit).
    CodeUnitSet case_closure() const;

    // The set as ascending runs of units, first and last of each.
    std::vector<std::pair<char16_t, char16_t>> ranges() const;

private:
    std::array<std::uint64_t, 1024> m_words {};
};

// The units that match `unit` without case, `unit` among them.
std::vector<char16_t> case_variants(char16_t unit);

}
