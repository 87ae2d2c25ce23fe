#include "platform/com/code_unit_set.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/codepage/unicode_character.h"

namespace com {

namespace {

// ECMAScript's Canonicalize for case-insensitive matching without the
// Unicode flag: the full upper-case mapping of the unit when that is one
// unit, except that a non-ASCII unit never maps to an ASCII one.
char16_t canonicalize(char16_t unit)
{
    char16_t upper = codepage::single_unit_upper_case(unit);
    if (unit >= 128 && upper < 128)
        return unit;
    return upper;
}

// The units grouped by their canonical form: each unit that shares its form
// with others lies on a ring of its group, which `m_next` walks.
class CaseGroups {
public:
    CaseGroups()
    {
        std::vector<int> first_of_form(0x10000, -1);
        for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
            m_next[unit] = char16_t(unit);
            char16_t form = canonicalize(char16_t(unit));
            if (first_of_form[form] < 0) {
                first_of_form[form] = int(unit);
            } else {
                char16_t first = char16_t(first_of_form[form]);
                m_next[unit] = m_next[first];
                m_next[first] = char16_t(unit);
            }
        }
        for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
            if (m_next[unit] != unit)
                m_members.push_back(char16_t(unit));
        }
    }

    // The units that share their form with others.
    std::vector<char16_t> const& members() const { return m_members; }

    template <typename Visit>
    void for_each_in_group(char16_t unit, Visit visit) const
    {
        char16_t member = unit;
        do {
            visit(member);
            member = m_next[member];
        } while (member != unit);
    }

private:
    std::array<char16_t, 0x10000> m_next {};
    std::vector<char16_t> m_members;
};

CaseGroups const& case_groups()
{
    static std::unique_ptr<CaseGroups> const groups = std::make_unique<CaseGroups>();
    return *groups;
}

}

void CodeUnitSet::add_range(char16_t first, char16_t last)
{
    for (unsigned unit = first; unit <= last; ++unit)
        add(char16_t(unit));
}

void CodeUnitSet::add(CodeUnitSet const& other)
{
    for (std::size_t i = 0; i < m_words.size(); ++i)
        m_words[i] |= other.m_words[i];
}

CodeUnitSet CodeUnitSet::complement() const
{
    CodeUnitSet result;
    for (std::size_t i = 0; i < m_words.size(); ++i)
        result.m_words[i] = ~m_words[i];
    return result;
}

bool CodeUnitSet::empty() const
{
    return std::all_of(m_words.begin(), m_words.end(), [](std::uint64_t word) { return word == 0; });
}

CodeUnitSet CodeUnitSet::case_closure() const
{
    CaseGroups const& groups = case_groups();
    CodeUnitSet closed = *this;
    for (char16_t unit : groups.members()) {
        if (contains(unit))
            groups.for_each_in_group(unit, [&](char16_t member) { closed.add(member); });
    }
    return closed;
}

std::vector<std::pair<char16_t, char16_t>> CodeUnitSet::ranges() const
{
    std::vector<std::pair<char16_t, char16_t>> result;
    unsigned unit = 0;
    while (unit <= 0xFFFF) {
        std::uint64_t word = m_words[unit >> 6] >> (unit & 63);
        if (word == 0) {
            unit = (unit | 63) + 1; // nothing more in this word
            continue;
        }
        if ((word & 1) == 0) {
            ++unit;
            continue;
        }
        unsigned first = unit;
        while (unit <= 0xFFFF && contains(char16_t(unit)))
            ++unit;
        result.emplace_back(char16_t(first), char16_t(unit - 1));
    }
    return result;
}

std::vector<char16_t> case_variants(char16_t unit)
{
    std::vector<char16_t> variants;
    case_groups().for_each_in_group(unit, [&](char16_t member) { variants.push_back(member); });
    return variants;
}

}
