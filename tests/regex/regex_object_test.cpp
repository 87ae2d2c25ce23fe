/*
 * Tests RegexObject, which runs one pattern over one subject and then answers counts, match and
 * submatch texts, byte positions and replacements from the stored result. Before regex_create, and
 * after a failed one, every query gives 0 or an empty text. Each create replaces the previous
 * result, while a copy keeps its own. Objects are built on a registered VBScript.RegExp class, and
 * each one keeps its thread's library initialisation count balanced.
 */
#include "regex/regex_object.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/com_library.h"
#include "platform/com/reg_exp.h"

using namespace regex;

namespace {

// With all three options left empty, IgnoreCase, Multiline and Global are on, and every line's a
// or A matches: 3. case_sensitive true drops the upper "A": 2. Multiline false leaves only the "A"
// at the start: 1, or 0 when case matters.
TEST(RegexObject, OptionsDefaultToTrueAndFollowWhatIsGiven)
{
    // "^a" over three lines, the first in upper case: the count tells which
    // of IgnoreCase, Multiline and Global were set.
    struct Case {
        std::optional<bool> case_sensitive, multiline, global;
        int count;
    } const cases[] = {
        { {}, {}, {}, 3 },
        { true, {}, {}, 2 },
        { false, {}, {}, 3 },
        { {}, false, {}, 1 },
        { {}, true, false, 1 },
        { true, false, {}, 0 },
        { true, true, true, 2 },
    };
    for (auto const& c : cases) {
        RegexObject object;
        EXPECT_TRUE(object.regex_create("^a", "A\na\na", c.case_sensitive, c.multiline, c.global));
        EXPECT_EQ(object.regex_match_count(), c.count)
            << c.case_sensitive.value_or(-1) << c.multiline.value_or(-1) << c.global.value_or(-1);
    }
}

TEST(RegexObject, ReadsThePlaylistReply)
{
    RegexObject object;
    Text reply = "{url:http://a.test/1.mp3,title:晴天}\n{url:http://a.test/2.mp3,title:七里香,like:0}{bad";
    // The third argument leaves case significant here. The trailing "{bad" has no closing brace,
    // so only two groups match.
    ASSERT_TRUE(object.regex_create("{([^{}]*)}", reply, true));
    EXPECT_EQ(object.regex_pattern(), "{([^{}]*)}");
    ASSERT_EQ(object.regex_match_count(), 2);
    EXPECT_EQ(object.regex_submatch_count(), 1);
    EXPECT_EQ(object.regex_submatch_text(1, 1), "url:http://a.test/1.mp3,title:晴天");
    EXPECT_EQ(object.regex_submatch_text(2, 1), "url:http://a.test/2.mp3,title:七里香,like:0");
    EXPECT_EQ(object.regex_match_text(2), "{url:http://a.test/2.mp3,title:七里香,like:0}");
    // Match 0, match 3, submatch 0, submatch 2 and INT32_MIN all lie outside the 2 matches and 1
    // submatch, so each gives an empty text.
    for (auto [match, submatch] : { std::pair { 0, 1 }, { 3, 1 }, { 1, 0 }, { 1, 2 }, { INT32_MIN, INT32_MIN } })
        EXPECT_EQ(object.regex_submatch_text(match, submatch), "") << match << " " << submatch;
    EXPECT_EQ(object.regex_match_text(INT32_MIN), "");
}

TEST(RegexObject, QuoteMarkersBecomeDoubleQuotes)
{
    RegexObject object;
    Text pattern = "#引号(\\w+)#引号:";
    // The sixth argument turns each "#引号" marker into a double quote before the pattern runs. The
    // caller's pattern text is left unchanged.
    ASSERT_TRUE(object.regex_create(pattern, "{\"sid\":\"42\"}", true, {}, {}, true));
    EXPECT_EQ(object.regex_pattern(), "\"(\\w+)\":");
    EXPECT_EQ(object.regex_submatch_text(1, 1), "sid");
    EXPECT_EQ(pattern, "#引号(\\w+)#引号:");

    // With false, the marker stays literal and matches itself in the subject.
    ASSERT_TRUE(object.regex_create(pattern, "#引号a#引号:", true, {}, {}, false));
    EXPECT_EQ(object.regex_pattern(), pattern);
    EXPECT_EQ(object.regex_submatch_text(1, 1), "a"); // the marker is matched as it stands
}

TEST(RegexObject, EmptyAnswersWithoutAResult)
{
    RegexObject before;
    EXPECT_EQ(before.regex_match_count(), 0);
    EXPECT_EQ(before.regex_submatch_count(), 0);
    EXPECT_EQ(before.regex_match_text(1), "");
    EXPECT_EQ(before.regex_submatch_text(1, 1), "");
    EXPECT_EQ(before.regex_pattern(), "");
    EXPECT_EQ(before.regex_replace("x"), "");

    RegexObject no_match;
    EXPECT_TRUE(no_match.regex_create("x(y)", "abc"));
    EXPECT_EQ(no_match.regex_match_count(), 0);
    EXPECT_EQ(no_match.regex_submatch_count(), 0);
    EXPECT_EQ(no_match.regex_match_text(1), "");

    // A pattern that does not compile fails create, yet regex_pattern still gives it back. Every
    // other answer is empty.
    RegexObject bad_pattern;
    EXPECT_FALSE(bad_pattern.regex_create("{(", "{("));
    EXPECT_EQ(bad_pattern.regex_match_count(), 0);
    EXPECT_EQ(bad_pattern.regex_match_text(1), "");
    EXPECT_EQ(bad_pattern.regex_pattern(), "{(");
    EXPECT_EQ(bad_pattern.regex_replace("x"), "");
}

TEST(RegexObject, FailsWhenTheObjectCannotBeCreated)
{
    // A factory returning an empty reference makes creation fail. The real factory is registered
    // again right after the call, so the rest of the binary uses com::create_reg_exp.
    com::register_class(u"VBScript.RegExp", [] { return com::Ref<com::Object>(); });
    RegexObject object;
    bool created = object.regex_create("a", "a");
    com::register_class(u"VBScript.RegExp", com::create_reg_exp);
    EXPECT_FALSE(created);
    EXPECT_EQ(object.regex_match_count(), 0);
    EXPECT_EQ(object.regex_pattern(), "");
}

TEST(RegexObject, ASecondRunReplacesTheFirst)
{
    RegexObject object;
    ASSERT_TRUE(object.regex_create("(b)", "abab"));
    // The second create, with global false, replaces the pattern and the results of the first.
    ASSERT_TRUE(object.regex_create("(c)(d)", "xcd", true, {}, false));
    EXPECT_EQ(object.regex_pattern(), "(c)(d)");
    EXPECT_EQ(object.regex_match_count(), 1);
    EXPECT_EQ(object.regex_submatch_count(), 2);
    int position = 99;
    // position receives the byte offset of the match: "cd" starts at 1 in "xcd".
    EXPECT_EQ(object.regex_match_text(1, &position), "cd");
    EXPECT_EQ(position, 1);
    // "$2$1" swaps the two groups: "xcd" becomes "xdc".
    EXPECT_EQ(object.regex_replace("$2$1"), "xdc");
    // A failing create clears the earlier result, leaving a count of 0.
    EXPECT_FALSE(object.regex_create("(", "xcd"));
    EXPECT_EQ(object.regex_match_count(), 0);
}

// Positions count bytes of the subject, so each two-byte character before a hit adds two. In
// "中a文a", the second "a" is at 0 + 2 + 1 + 2 = 5.
TEST(RegexObject, PositionsAreByteOffsetsInTheSubject)
{
    struct Case {
        Text pattern;
        Text subject;
        std::optional<bool> case_sensitive;
        int match, submatch; // submatch 0: the match itself
        Text text;
        int position;
    } const cases[] = {
        { "a", "aa", true, 2, 0, "a", 1 },
        { "a", "中a文a", true, 2, 0, "a", 5 },
        { "\\u6587", "中a文a", true, 1, 0, "文", 3 },
        { "\\x5c", "\x95\x5c\\", true, 1, 0, "\\", 2 },    // not the trail byte of 昞
        { "{([^{}]*)}", "中{ab}{cd}", true, 2, 1, "cd", 7 },
        { "a(b)", "bab", true, 1, 1, "b", 2 },
        { "x(a)", "xAa", false, 1, 1, "A", 1 },
        { "a(A)", "aA", false, 1, 1, "A", 0 },              // the first "A" from the match on, without case
        { "a(A)", "aA", true, 1, 1, "A", 1 },
        { "b*", "abc", true, 1, 0, "", 0 },                 // empty texts: 0
        { "a(x?)b", "zzab", true, 1, 1, "", 0 },
        { "a", "zzab", true, 5, 0, "", 0 },                 // no such match
        { "$", "ab", true, 1, 0, "", -2 },                  // nothing left to search from the end
        { "^", "", true, 1, 0, "", -2 },
        { "c", "abc", true, 1, 0, "c", 2 },
    };
    for (auto const& c : cases) {
        RegexObject object;
        object.regex_create(c.pattern, c.subject, c.case_sensitive);
        // position starts at 99, and every case expects another value: 0 for an empty text and -2
        // for the two searches from the end of the subject.
        int position = 99;
        Text text = c.submatch == 0 ? object.regex_match_text(c.match, &position)
                                    : object.regex_submatch_text(c.match, c.submatch, &position);
        EXPECT_EQ(text, c.text) << c.pattern << " on " << c.subject;
        EXPECT_EQ(position, c.position) << c.pattern << " on " << c.subject;
    }
}

// Over "x{a}y{中}": $1 is the group, $& the match, and $` and $' the text before and after it. A
// missing replacement deletes each match, and global false replaces only the first.
TEST(RegexObject, Replace)
{
    struct Case {
        Text pattern;
        std::optional<bool> global;
        std::optional<Text> replacement;
        Text result;
    } const cases[] = {
        { "{([^{}]*)}", {}, "<$1>", "x<a>y<中>" },
        { "{([^{}]*)}", false, "<$1>", "x<a>y{中}" },
        { "{([^{}]*)}", {}, std::nullopt, "xy" },
        { "[a-z]", {}, "$&$&", "xx{aa}yy{中}" },
        { "中", {}, "$`|$'", "x{a}y{x{a}y{|}}" },
    };
    for (auto const& c : cases) {
        RegexObject object;
        object.regex_create(c.pattern, "x{a}y{中}", true, {}, c.global);
        EXPECT_EQ(object.regex_replace(c.replacement), c.result) << c.pattern;
    }
}

// Each RegexObject, copies included, raises com::initialization_count by one for as long as it
// lives.
TEST(RegexObject, KeepsEachThreadsInitialisationBalanced)
{
    int before = com::initialization_count();
    {
        RegexObject object;
        EXPECT_EQ(com::initialization_count(), before + 1);
        {
            RegexObject copy(object);
            EXPECT_EQ(com::initialization_count(), before + 2);
        }
        EXPECT_EQ(com::initialization_count(), before + 1);
    }
    EXPECT_EQ(com::initialization_count(), before);

    // A thread where nothing else initialises the library, as the audio
    // library's end-of-stream thread is.
    std::thread([] {
        {
            RegexObject object;
            EXPECT_TRUE(object.regex_create("{([^{}]*)}", "{a}"));
            EXPECT_EQ(object.regex_submatch_text(1, 1), "a");
        }
        // On a fresh thread, the count falls back to 0 once the object is gone.
        EXPECT_EQ(com::initialization_count(), 0);
    }).join();
}

// The copy keeps the source's first result after the source runs again. It gives count 2, "2" at
// byte 5 in "中1文2", and replacement "中#文#".
TEST(RegexObject, ACopyAnswersLikeItsSourceAndOutlivesItsChanges)
{
    RegexObject source;
    ASSERT_TRUE(source.regex_create("(\\d)", "中1文2"));
    RegexObject copy(source);
    ASSERT_TRUE(source.regex_create("x", "x"));
    EXPECT_EQ(copy.regex_match_count(), 2);
    int position = 0;
    EXPECT_EQ(copy.regex_submatch_text(2, 1, &position), "2");
    EXPECT_EQ(position, 5);
    EXPECT_EQ(copy.regex_pattern(), "(\\d)");
    EXPECT_EQ(copy.regex_replace("#"), "中#文#");
}

}
