/*
 * Tests the Windows-style MultiByteToWideChar and WideCharToMultiByte, which convert UTF-8 to
 * UTF-16 and UTF-16 to GBK. The helpers use the two-call pattern: a call with no buffer returns
 * the size needed, and a second call fills a buffer of exactly that size. The tests check several
 * things: ill-formed UTF-8 becomes U+FFFD, WC_COMPOSITECHECK folds combining marks into
 * precomposed GBK characters, and output is limited to the units given, with no terminator. Any
 * argument outside the supported set makes a call return 0.
 */
#include "platform/codepage/code_page_conversion.h"

#include <gtest/gtest.h>

#include <string>

using namespace codepage;

namespace {

// Both forms of the service: the count first, then a buffer of that room.
std::u16string utf8_to_units(std::string const& utf8)
{
    // A null buffer with room 0 asks only for the number of UTF-16 units the input needs.
    int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::u16string units(count, u'\0');
    int written = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), units.data(), count);
    // If the two calls disagree, the sizing call and the writing call count differently, so a
    // buffer sized by the first call would be wrong.
    EXPECT_EQ(written, count);
    return units;
}

std::string units_to_gbk(std::u16string const& units, std::uint32_t flags)
{
    // The same flags go to both calls, because composing marks changes the byte count.
    int count = WideCharToMultiByte(CP_GBK, flags, units.data(), int(units.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(count, '\0');
    int written = WideCharToMultiByte(CP_GBK, flags, units.data(), int(units.size()), bytes.data(), count,
        nullptr, nullptr);
    EXPECT_EQ(written, count);
    return bytes;
}

// Each maximal ill-formed subpart becomes one U+FFFD. For example, "\xE4\xB8" is a truncated
// prefix and gives one replacement. "\xC0\x80" gives two, because C0 cannot begin any sequence and
// 80 is a lone continuation byte.
TEST(MultiByteToWideChar, ConvertsUtf8WithOneReplacementPerMaximalIllFormedSubpart)
{
    struct Case {
        std::string utf8;
        std::u16string units;
    } const cases[] = {
        { "", u"" },
        { "abc", u"abc" },
        { "\xE4\xB8\xAD", u"中" },
        { std::string("a\0b", 3), std::u16string(u"a\0b", 3) },
        { "\xF0\x9F\x98\x80", u"\U0001F600" },
        { "\xEF\xBB\xBFx", u"\uFEFFx" },
        { "\x80", u"\uFFFD" },
        { "\xFF", u"\uFFFD" },
        { "\xC0\x80", u"\uFFFD\uFFFD" },                  // overlong: no byte begins anything
        { "a\xE4\xB8z", u"a\uFFFDz" },                    // a truncated sequence is one subpart
        { "\xF0\x9F\x98", u"\uFFFD" },
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" },        // an encoded surrogate
        { "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" }, // beyond U+10FFFF
        { "\xE4\xB8\xE4\xB8\xAD", u"\uFFFD中" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(utf8_to_units(c.utf8), c.units) << c.utf8;
}

TEST(WideCharToMultiByte, ConvertsToGbkComposingMarksOnRequest)
{
    struct Case {
        std::u16string units;
        std::uint32_t flags;
        std::string gbk;
    } const cases[] = {
        { u"", WC_COMPOSITECHECK, "" },
        { u"a中b", WC_COMPOSITECHECK, "a\xD6\xD0" "b" },
        { u"e\u0301", WC_COMPOSITECHECK, "\xA8\xA6" },        // é
        { u"a\u0300z", WC_COMPOSITECHECK, "\xA8\xA4z" },      // à
        { u"u\u0308\u0300", WC_COMPOSITECHECK, "\xA8\xB8" },  // ǜ, through ü
        { u"中\U0001F600e\u0301x", WC_COMPOSITECHECK, "\xD6\xD0?\xA8\xA6x" }, // what comes before and after a fold stays
        { u"\u00E9", WC_COMPOSITECHECK, "\xA8\xA6" },
        { u"x\u0301", WC_COMPOSITECHECK, "x?" },              // no precomposed x with acute
        { u"e\u0301", 0, "e?" },
        { u"\u00DF\uFEFF", WC_COMPOSITECHECK, "??" },
        { u"\u00B5", WC_COMPOSITECHECK, "\xA6\xCC" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(units_to_gbk(c.units, c.flags), c.gbk) << c.gbk;
}

// A count of 2 stops before 中, and the result of 2 shows that no terminator is added or counted.
TEST(WideCharToMultiByte, ReadsExactlyTheUnitsGiven)
{
    std::u16string units = u"ab中";
    char bytes[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, units.data(), 2, bytes, 8, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(bytes), "ab");
}

// Five bytes give three units, and the five slots after them keep their 'x'.
TEST(MultiByteToWideChar, WritesNothingBehindTheUnits)
{
    std::u16string wide(8, u'x');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab\xE4\xB8\xAD", 5, wide.data(), 8), 3);
    EXPECT_EQ(wide, u"ab中xxxxx");
}

// Each call breaks exactly one rule, and each must return 0 rather than a partial count.
TEST(CodePageConversion, UnsupportedCallsFail)
{
    std::string utf8 = "abc";
    std::u16string units = u"abc";
    char16_t wide[2];
    char narrow[2];
    bool used = false;
    // Three units are needed but the room is only 2, so the call fails instead of truncating.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), 3, wide, 2), 0); // room too small
    EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, utf8.data(), 3, nullptr, 0), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 8, utf8.data(), 3, nullptr, 0), 0);
    // A length of -1, meaning a terminated input, is not accepted.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), -1, nullptr, 0), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, units.data(), 3, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, units.data(), 3, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0x400, units.data(), 3, nullptr, 0, nullptr, nullptr), 0);
    // A default character or a used-default flag is rejected even when the other arguments are
    // valid.
    EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, units.data(), 3, nullptr, 0, "?", nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, units.data(), 3, nullptr, 0, nullptr, &used), 0);
}

}
