#include "web/reply_text.h"

#include <gtest/gtest.h>

using namespace web;

namespace {

ByteSet bytes_of(std::string const& s) { return ByteSet(s.begin(), s.end()); }

TEST(ReplyText, Utf8BytesToText)
{
    struct Case {
        std::string utf8;
        Text gbk;
    } const cases[] = {
        { "", "" },
        { "{url:http://a.test/x.mp3, like:0}\r\n", "{url:http://a.test/x.mp3, like:0}\r\n" },
        { "\xE4\xB8\xAD", "\xD6\xD0" },
        { "\xE5\xB2\x9A\xE6\xA1\x90" "FM", "岚桐FM" },
        { std::string("ab\0cd", 5), "ab" },                 // a NUL ends the text
        { std::string("\0ab", 3), "" },
        { "\xEF\xBB\xBF{}", "?{}" },                      // the byte-order mark stays, as a "?"
        { "a\xFF" "b\xE4\xB8", "a?b?" },                   // malformed UTF-8
        { "e\xCC\x81", "\xA8\xA6" },                       // e and a combining acute: é
        { "\xC2\xB5", "\xA6\xCC" },                        // micro sign: the closest, Greek mu
        { "time-out \xB3\xAC\xCA\xB1", "time-out ???" },   // GBK read as UTF-8: B3, AC, then CA B1 as U+02B1
    };
    for (auto const& c : cases)
        EXPECT_EQ(utf8_bytes_to_text(bytes_of(c.utf8)), c.gbk) << c.utf8;
}

TEST(ReplyText, Utf8BytesToWideGivesTwoBytesAUnitAndNoTerminator)
{
    EXPECT_EQ(utf8_bytes_to_wide({}), ByteSet {});
    EXPECT_EQ(utf8_bytes_to_wide(bytes_of("a\xE4\xB8\xAD")), (ByteSet { 0x61, 0x00, 0x2D, 0x4E }));
    EXPECT_EQ(utf8_bytes_to_wide(bytes_of(std::string("\0", 1))), (ByteSet { 0x00, 0x00 }));
    EXPECT_EQ(utf8_bytes_to_wide(bytes_of("\xF0\x9F\x98\x80")), (ByteSet { 0x3D, 0xD8, 0x00, 0xDE }));
}

TEST(ReplyText, WideBytesToGbkText)
{
    struct Case {
        ByteSet wide;
        Text gbk;
    } const cases[] = {
        { {}, "" },
        { { 0x61 }, "" },                            // an odd byte alone
        { { 0x2D, 0x4E, 0x62, 0x00, 0x63 }, "\xD6\xD0" "b" }, // the odd last byte is ignored
        { { 0x61, 0x00, 0x00, 0x00, 0x62, 0x00 }, "a" },
        { { 0xFF, 0xFE, 0x61, 0x00 }, "?a" },        // U+FEFF
    };
    for (auto const& c : cases)
        EXPECT_EQ(wide_bytes_to_gbk_text(c.wide), c.gbk) << c.gbk;
}

}
