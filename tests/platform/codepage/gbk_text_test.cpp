#include "platform/codepage/gbk_text.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include "platform/handles/owned.h"

using namespace codepage;

namespace {

using Converter = handles::Owned<UConverter, ucnv_close>;

TEST(GbkText, RoundTripsCharactersThatGbkHolds)
{
    struct Case {
        runtime::Text gbk;
        std::u16string utf16;
    } const cases[] = {
        { "", u"" },
        { "abc", u"abc" },
        { "\x01\x7F", u"\u0001\u007F" },
        { "\xD6\xD0", u"中" },
        { "\xE1\xB0\xCD\xA9" "FM", u"岚桐FM" },
        { "\xA3\xA2", u"＂" },
        { "\xA1\xA1", u"\u3000" },
        { "\x95\x5C", u"\u661E" }, // a trail byte of 0x5C
        { "\x80", u"\u20AC" },     // the euro sign, the code page's one single byte above 0x7F
        { "\xA1\xB0\xA1\xB1", u"\u201C\u201D" },
        { "\xA6\xC1\xA7\xA1", u"\u03B1\u0410" },
        { "\xA8\xA6\xA8\xA4", u"\u00E9\u00E0" },
        { "\xFE\x40", u"\uFA0C" }, // a compatibility ideograph in the extension area
        { "\xAA\xA1", u"\uE000" }, // the first user-defined character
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
    EXPECT_EQ(utf16_to_gbk(u"a\U00020000b"), "a?b");
    EXPECT_EQ(utf16_to_gbk(u"a\xD800" u"b"), "a?b"); // a lone surrogate
}

// ICU's own substitution drops default-ignorable characters without a trace;
// here each of them is one "?" like any other character GBK cannot hold.
TEST(GbkText, DefaultIgnorableCharactersDoNotVanish)
{
    for (std::u16string ignorable : { u"\uFEFF", u"\u200B", u"\u200D", u"\u2060", u"\uFE0F", u"\u034F",
             u"\u3164", u"\U000E0001" })
        EXPECT_EQ(utf16_to_gbk(u"a" + ignorable + u"b"), "a?b") << std::hex << int(ignorable[0]);

    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (u_charType(c) == U_SURROGATE)
            continue;
        ASSERT_FALSE(utf16_to_gbk(std::u16string(1, char16_t(c))).empty()) << std::hex << int(c);
    }
}

TEST(GbkText, BytesThatAreNoCharacterBecomeReplacementCharacters)
{
    struct Case {
        runtime::Text gbk;
        std::u16string utf16;
    } const cases[] = {
        { "a\x81", u"a\uFFFD" },            // a lead byte at the end
        { "\x81\x30z", u"\uFFFD0z" },       // a lead byte before an ASCII one
        { "\xD6\x7F\xD6\xD0", u"\uFFFD\u007F中" }, // 7F is no trail byte
    };
    for (auto const& c : cases)
        EXPECT_EQ(gbk_to_utf16(c.gbk), c.utf16) << c.gbk;
}

// The conversions look most characters up in tables read from ICU's
// converter; every character must come out as the converter itself gives it.
TEST(GbkText, AgreesWithTheConverterOnEveryCharacter)
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open("windows-936-2000", &error));
    ASSERT_TRUE(U_SUCCESS(error));
    ucnv_setFallback(converter.get(), true);

    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (u_charType(c) == U_SURROGATE)
            continue;
        char16_t unit = char16_t(c);
        char bytes[8];
        error = U_ZERO_ERROR;
        int32_t length = ucnv_fromUChars(converter.get(), bytes, sizeof bytes, reinterpret_cast<UChar*>(&unit), 1, &error);
        runtime::Text expected = length == 0 ? "?" : runtime::Text(bytes, length); // see above: nothing vanishes
        ASSERT_EQ(utf16_to_gbk(std::u16string(1, unit)), expected) << std::hex << int(c);
    }
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            char pair[2] = { char(lead), char(trail) };
            UChar units[4];
            error = U_ZERO_ERROR;
            int32_t length = ucnv_toUChars(converter.get(), units, 4, pair, 2, &error);
            std::u16string expected(reinterpret_cast<char16_t*>(units), length);
            ASSERT_EQ(gbk_to_utf16(std::string_view(pair, 2)), expected) << std::hex << lead << " " << trail;
        }
    }
}

// ASCII runs are converted sixteen characters at a time: a character of
// every other kind, at every place in and around such a block, must come out
// as the converter gives it, and so must what follows it.
TEST(GbkText, LongTextsAgreeWithTheConverterWhereverTheirCharactersStand)
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open("windows-936-2000", &error));
    ASSERT_TRUE(U_SUCCESS(error));
    ucnv_setFallback(converter.get(), true);
    auto expected_units = [&](runtime::Text const& gbk) {
        std::u16string units(gbk.size(), u'\0');
        error = U_ZERO_ERROR;
        int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(units.data()), int32_t(units.size()),
            gbk.data(), int32_t(gbk.size()), &error);
        units.resize(length);
        return units;
    };

    struct Insert {
        runtime::Text gbk;     // valid GBK that the converter gives back as it is
        std::u16string utf16;
    } const inserts[] = {
        { "\xD6\xD0", u"中" },
        { "\xE1\xB0\xCD\xA9", u"岚桐" },
        { "\x80", u"\u20AC" },
        { runtime::Text("\0", 1), std::u16string(1, u'\0') },
        { "?", u"\uFEFF" },      // the units only: no GBK form of its own
        { "?", u"\xD800" },
    };
    runtime::Text const invalid[] = { "\x81", "\xD6\x7F", "\xFF" }; // bytes only
    runtime::Text const ascii = "0123456789abcdefghijklmnopqrstuvwxyzABCDEF";
    for (std::size_t at = 0; at <= 36; ++at) {
        for (std::size_t tail : { 0u, 1u, 15u, 16u, 17u, 40u }) {
            runtime::Text before = ascii.substr(0, at);
            runtime::Text after = ascii.substr(0, tail);
            for (auto const& insert : inserts) {
                runtime::Text gbk = before + insert.gbk + after + insert.gbk + after;
                std::u16string utf16 = gbk_to_utf16(before) + insert.utf16 + gbk_to_utf16(after) + insert.utf16
                    + gbk_to_utf16(after);
                if (insert.gbk != "?") {
                    ASSERT_EQ(gbk_to_utf16(gbk), expected_units(gbk)) << at << " " << tail << " " << insert.gbk;
                }
                ASSERT_EQ(utf16_to_gbk(utf16), gbk) << at << " " << tail << " " << insert.gbk;
            }
            for (auto const& bytes : invalid) {
                runtime::Text gbk = before + bytes + after + "\xD6\xD0" + after;
                ASSERT_EQ(gbk_to_utf16(gbk), expected_units(gbk)) << at << " " << tail << " " << bytes;
            }
        }
    }
}

TEST(GbkText, ByteOffsetsOfUnits)
{
    struct Case {
        runtime::Text gbk;
        std::vector<std::int32_t> offsets;
    } const cases[] = {
        { "", { 0 } },
        { "ab", { 0, 1, 2 } },
        { "a\xD6\xD0" "b", { 0, 1, 3, 4 } },
        { "\xD6\xD0\xCE\xC4", { 0, 2, 4 } },
        { "a\xFF" "b", { 0, 1, 2, 3 } }, // an invalid byte is one U+FFFD
    };
    for (auto const& c : cases) {
        EXPECT_EQ(gbk_byte_offsets_of_units(c.gbk), c.offsets) << c.gbk;
        EXPECT_EQ(gbk_byte_offsets_of_units(c.gbk).size(), gbk_to_utf16(c.gbk).size() + 1) << c.gbk;
    }
}

}
