#include "platform/codepage/gbk_text.h"

#include <gtest/gtest.h>

using namespace codepage;

namespace {

TEST(GbkText, RoundTripsCharactersThatGbkHolds)
{
    struct Case {
        runtime::Text gbk;
        std::u16string utf16;
    } const cases[] = {
        { "", u"" },
        { "abc", u"abc" },
        { "\xD6\xD0", u"中" },
        { "\xE1\xB0\xCD\xA9" "FM", u"岚桐FM" },
        { "\xA3\xA2", u"＂" },
        { "\xA1\xA1", u"\u3000" },
        { "\x95\x5C", u"\u661E" }, // a trail byte of 0x5C
    };
    for (auto const& c : cases) {
        EXPECT_EQ(gbk_to_utf16(c.gbk), c.utf16) << c.gbk;
        EXPECT_EQ(utf16_to_gbk(c.utf16), c.gbk) << c.gbk;
    }
}

TEST(GbkText, CharactersOutsideGbkBecomeCloseOnesOrQuestionMarks)
{
    EXPECT_EQ(utf16_to_gbk(u"\u00B5"), "\xA6\xCC"); // micro sign: Greek mu
    EXPECT_EQ(utf16_to_gbk(u"a\u00DFb"), "a?b");
}

}
