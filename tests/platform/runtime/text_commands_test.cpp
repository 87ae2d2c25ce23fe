/*
 * Fixes the byte-level behaviour of the text commands on GBK text: searching, replacing,
 * splitting, cutting, comparing, trimming and converting values to and from byte sets. Searching,
 * replacing, splitting and trimming walk the text character by character, so a lead byte and its
 * trail byte only match as a whole. The positional cuts count raw bytes and may split a character.
 * Positions are 1-based throughout.
 */
#include "platform/runtime/text_commands.h"

#include <gtest/gtest.h>

using namespace runtime;

namespace {

// GBK bytes used below: 中 D6 D0; 乐 C0 D6; a two-byte character whose second
// byte is 0x5C (a backslash) and one whose second byte is 'A'.
Text const k_zhong = "\xD6\xD0";
// A byte-by-byte scan would take these trail bytes for a backslash or an ASCII letter; the two
// characters catch that.
Text const k_trail_backslash = "\x95\x5C";
Text const k_trail_a = "\x81\x41";

TEST(FindText, Cases)
{
    // Tracing the last two cases on D6 D0 D6 D0: from byte 1 the walk steps over whole characters
    // and never sees D0 D6. Starting at byte 2, the walk takes D0 as a lead byte and finds D0 D6
    // there.
    struct Case {
        Text text;
        Text sub;
        std::optional<int> start;
        std::optional<bool> ignore_case;
        int expected;
    } const cases[] = {
        { "abcabc", "c", {}, {}, 3 },
        { "abcabc", "c", 4, {}, 6 },
        { "abcabc", "c", 0, {}, 3 },         // below 1 searches from byte 1
        { "abcabc", "c", -5, {}, 3 },
        { "abcabc", "c", 7, {}, -1 },        // past the end
        { "abcabc", "C", {}, {}, -1 },       // omitted: byte-exact
        { "abcabc", "C", {}, false, -1 },
        { "abcabc", "C", {}, true, 3 },      // true: without case
        { "abc", "", {}, {}, 1 },            // empty sub: 1 while a byte lies at or after start
        { "abc", "", 3, {}, 1 },
        { "abc", "", 4, {}, -1 },
        { "", "", {}, {}, -1 },
        { "", "a", {}, {}, -1 },
        { k_trail_backslash + "\\", "\\", {}, {}, 3 }, // a 0x5C trail byte is no backslash
        { k_trail_a + "a", "a", {}, true, 3 },         // nor is an 'A' trail byte a letter
        { "x" + k_zhong + "y", k_zhong, {}, {}, 2 },
        { k_zhong + k_zhong, "\xD0\xD6", {}, {}, -1 }, // never across a character's bytes
        { k_zhong + k_zhong, "\xD0\xD6", 2, {}, 2 },   // the walk starts where the search starts
    };
    for (auto const& c : cases)
        EXPECT_EQ(find_text(c.text, c.sub, c.start, c.ignore_case), c.expected) << c.text << " / " << c.sub;
}

TEST(SubstituteText, Cases)
{
    // The case flag is the reverse of find_text's: omitted means case-insensitive and true means
    // byte-exact. A start of 0 acts as 1, and a start past the end replaces nothing. A count of 0
    // replaces nothing, and a negative count replaces every match. An empty find leaves the text
    // as it is.
    struct Case {
        Text text;
        Text find;
        std::optional<Text> replacement;
        std::optional<int> start;
        std::optional<int> count;
        std::optional<bool> case_sensitive;
        Text expected;
    } const cases[] = {
        { "aAaA", "a", "x", {}, {}, {}, "xxxx" },      // omitted flag: without case
        { "aAaA", "a", "x", {}, {}, false, "xxxx" },
        { "aAaA", "a", "x", {}, {}, true, "xAxA" },    // true: byte-exact
        { "abab", "ab", {}, {}, {}, true, "" },        // replacement omitted is empty
        { "abab", "ab", "X", 2, {}, true, "abX" },     // bytes before start copied
        { "abab", "ab", "X", 0, {}, true, "XX" },
        { "abab", "ab", "X", 9, {}, true, "abab" },
        { "ababab", "ab", "X", {}, 2, true, "XXab" },
        { "ababab", "ab", "X", {}, 0, true, "ababab" },
        { "ababab", "ab", "X", {}, -1, true, "XXX" },
        { "aaaa", "aa", "b", {}, {}, true, "bb" },     // left to right, no overlap
        { "", "a", "b", {}, {}, {}, "" },
        { "abc", "", "b", {}, {}, {}, "abc" },
        { k_trail_backslash + "\\", "\\", "", {}, {}, {}, k_trail_backslash },
        { "\"t\"" + k_zhong, "\"", "", {}, {}, {}, "t" + k_zhong },
    };
    for (auto const& c : cases)
        EXPECT_EQ(substitute_text(c.text, c.find, c.replacement, c.start, c.count, c.case_sensitive), c.expected)
            << c.text << " / " << c.find;
}

TEST(SplitByDelimiter, Cases)
{
    // An omitted delimiter means a comma. The limit caps how many pieces are returned, so "a,b,c"
    // with 2 yields only a and b. A lone comma yields one empty piece, because the empty rest is
    // dropped.
    struct Case {
        Text text;
        std::optional<Text> delimiter;
        std::optional<int> limit;
        Array<Text> expected;
    } const cases[] = {
        { "a,b,c", {}, {}, { "a", "b", "c" } },
        { "a,,b", {}, {}, { "a", "", "b" } },   // empty pieces between delimiters count
        { ",a", {}, {}, { "", "a" } },
        { "a,b,", {}, {}, { "a", "b" } },       // the empty rest after the last one does not
        { ",", {}, {}, { "" } },
        { "", {}, {}, {} },
        { "abc", {}, {}, { "abc" } },
        { "a--b", "--", {}, { "a", "b" } },
        { "a,b,c", {}, 2, { "a", "b" } },
        { k_trail_backslash + "\\x", "\\", {}, { k_trail_backslash, "x" } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(split_by_delimiter(c.text, c.delimiter, c.limit), c.expected) << c.text;
}

// For text_middle, a start below 1 or a length of 0 gives nothing, and a length past the end stops
// at the end. replace_range replaces length bytes from a 1-based start with an optional text that
// defaults to empty. There, start 0 acts as 1 and a start past the end appends.
TEST(CutsByPosition, CountPlainBytes)
{
    EXPECT_EQ(text_left("abcdef", 2), "ab");
    EXPECT_EQ(text_left("ab", 5), "ab");
    EXPECT_EQ(text_left("ab", 0), "");
    EXPECT_EQ(text_left("ab", -1), "");
    EXPECT_EQ(text_right("abcdef", 2), "ef");
    EXPECT_EQ(text_right("ab", 5), "ab");
    EXPECT_EQ(text_right("ab", 0), "");
    EXPECT_EQ(text_middle("abcdef", 2, 3), "bcd");
    EXPECT_EQ(text_middle("abcdef", 5, 9), "ef");
    EXPECT_EQ(text_middle("abcdef", 0, 2), "");
    EXPECT_EQ(text_middle("abcdef", 7, 2), "");
    EXPECT_EQ(text_middle("abcdef", 2, 0), "");
    EXPECT_EQ(text_left(k_zhong, 1), "\xD6"); // a cut may split a character
    EXPECT_EQ(replace_range("http://host", 1, 7), "host");
    EXPECT_EQ(replace_range("abc", 2, 1, "XY"), "aXYc");
    EXPECT_EQ(replace_range("abc", 0, 1, "X"), "Xbc");
    EXPECT_EQ(replace_range("abc", 9, 1, "X"), "abcX");
    EXPECT_EQ(replace_range("abc", 2, 9), "a");
}

// Folding touches only A to Z; the 0x41 trail byte of a two-byte character stays as it is.
TEST(CompareAndCase, FoldOnlyAsciiLetters)
{
    EXPECT_EQ(compare_texts("HTTP://", "http://", false), 0);
    EXPECT_NE(compare_texts("HTTP://", "http://", true), 0);
    EXPECT_LT(compare_texts("a", "b", true), 0);
    EXPECT_GT(compare_texts("b", "a", false), 0);
    EXPECT_EQ(compare_texts("", "", true), 0);
    EXPECT_EQ(to_lower_ascii("AbC-Z" + k_trail_a), "abc-z" + k_trail_a);
}

TEST(TrimSpaces, AsciiAndFullWidthSpacesOnly)
{
    Text const full_width = "\xA1\xA1";
    EXPECT_EQ(trim_spaces("  a b  "), "a b");
    EXPECT_EQ(trim_spaces(full_width + " a" + full_width), "a");
    EXPECT_EQ(trim_spaces("\ta\r\n"), "\ta\r\n");
    EXPECT_EQ(trim_spaces(full_width + "   "), "");
    EXPECT_EQ(trim_spaces(""), "");
    // A1 A1 that straddles two characters is no space.
    EXPECT_EQ(trim_spaces("\xB0\xA1\xA1"), "\xB0\xA1\xA1");
}

// Byte sets convert to text up to their first NUL. Negative lengths give empty results.
TEST(ValuesAndBytes, Conversions)
{
    EXPECT_EQ(value_to_text(-42), "-42");
    EXPECT_EQ(value_to_text(true), "\xD5\xE6");
    EXPECT_EQ(value_to_text(false), "\xBC\xD9");
    EXPECT_EQ(value_to_text(ByteSet { 'a', 0, 'b' }), "a");
    EXPECT_EQ(value_to_text(ByteSet { 'a', 'b' }), "ab");
    EXPECT_EQ(read_value_from_bytes(ByteSet { 'x', 0, 'y' }, k_text_value_type), "x");
    EXPECT_EQ(read_value_from_bytes(ByteSet {}, k_text_value_type), "");
    EXPECT_EQ(to_byte_set(""), ByteSet {});
    EXPECT_EQ(to_byte_set("ab"), (ByteSet { 'a', 'b' }));
    EXPECT_EQ(byte_set_left(ByteSet { 1, 2, 3 }, 2), (ByteSet { 1, 2 }));
    EXPECT_EQ(byte_set_left(ByteSet { 1, 2, 3 }, 7), (ByteSet { 1, 2, 3 }));
    EXPECT_EQ(zero_filled_bytes(3), (ByteSet { 0, 0, 0 }));
    EXPECT_EQ(zero_filled_bytes(-1), ByteSet {});
    EXPECT_EQ(space_filled_text(2), "  ");
    EXPECT_EQ(space_filled_text(0), "");
    EXPECT_EQ(text_byte_length(k_zhong), 2);
    EXPECT_EQ(byte_set_length(ByteSet {}), 0);
}

// Items are numbered from 1; index 0 or an index past the end ends the process with exit code 255.
TEST(ArrayDeathTest, IndexOutOfRangeIsFatal)
{
    Array<Text> pieces { "a" };
    EXPECT_EQ(pieces.item(1), "a");
    EXPECT_EXIT(pieces.item(2), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(pieces.item(0), testing::ExitedWithCode(255), "");
}

}
