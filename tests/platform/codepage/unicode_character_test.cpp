#include "platform/codepage/unicode_character.h"

#include <gtest/gtest.h>

using namespace codepage;

namespace {

TEST(UnicodeCharacter, SpaceSeparatorsAreCategoryZsOnly)
{
    struct Case {
        char16_t unit;
        bool space;
    } const cases[] = {
        { u' ', true },
        { u'\u00A0', true },
        { u'\u3000', true },
        { u'\t', false },     // a control, not a separator
        { u'\u2028', false }, // a line separator
        { u'a', false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_space_separator(c.unit), c.space) << int(c.unit);
}

TEST(UnicodeCharacter, UpperCaseOfOneUnitOnly)
{
    struct Case {
        char16_t unit;
        char16_t upper;
    } const cases[] = {
        { u'a', u'A' },
        { u'A', u'A' },
        { u'1', u'1' },
        { u'\u00FF', u'\u0178' },
        { u'\u017F', u'S' },      // the long s
        { u'\u00DF', u'\u00DF' }, // "SS" is two units
        { u'\u0149', u'\u0149' }, // so is its upper case
        { char16_t(0xD800), char16_t(0xD800) }, // a surrogate alone
    };
    for (auto const& c : cases)
        EXPECT_EQ(single_unit_upper_case(c.unit), c.upper) << int(c.unit);
}

}
