// Parsing playlist replies into song_list, and the find-and-replace pairs
// that strip them.

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime_window/message_box.h"
#include "player/player_state.h"
#include "player/playlist.h"

using namespace player;
using runtime::Text;

namespace {

// Each test starts from init_globals and collects message box texts instead of showing them,
// answering IDOK. TearDown removes the responder so it does not outlive the test.
class PlaylistParseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_globals();
        runtime::set_message_box_responder([this](runtime::MessageBoxRequest const& request) {
            messages.push_back(request.text);
            return runtime::IDOK;
        });
    }
    void TearDown() override { runtime::set_message_box_responder(nullptr); }

    std::vector<Text> messages;
};

// Builds a SongRecord from pairs of member pointer and value. For example, {&SongRecord::sid, "1"}
// sets only sid, and every other field keeps its default.
SongRecord song(std::initializer_list<std::pair<Text SongRecord::*, Text>> fields)
{
    SongRecord record;
    for (auto const& [field, value] : fields)
        record.*field = value;
    return record;
}

// Each case parses a reply and compares song_list record by record. The case names state the
// rules: keys removed wherever they occur in a piece, later pieces overwriting earlier ones, a
// comma ending a value, and a brace inside a value voiding its object.
TEST_F(PlaylistParseTest, OneRecordPerBraceGroupWithoutBraces)
{
    struct Case {
        char const* name;
        Text reply;
        std::vector<SongRecord> songs;
    } const cases[] = {
        { "a service reply",
            R"({"r":0,"song":[{"picture":"http:\/\/h\/c.jpg","url":"http:\/\/h\/s.mp3","albumtitle":"B","title":"A",)"
            R"("artist":"C","company":"D","public_time":"2011","sid":"1001","like":0},{"sid":"1002","like":1}]})",
            { song({ { &SongRecord::picture, "http://h/c.jpg" }, { &SongRecord::url, "http://h/s.mp3" },
                  { &SongRecord::albumtitle, "B" }, { &SongRecord::title, "A" }, { &SongRecord::artist, "C" },
                  { &SongRecord::company, "D" }, { &SongRecord::public_time, "2011" }, { &SongRecord::sid, "1001" },
                  { &SongRecord::like, "0" } }),
                // Each object starts from nine empty texts: no field comes
                // from the song before it.
                song({ { &SongRecord::sid, "1002" }, { &SongRecord::like, "1" } }) } },
        { "albumtitle is tested before title", "{albumtitle:Best}", { song({ { &SongRecord::albumtitle, "Best" } }) } },
        { "a key anywhere in a piece", "{ssid:ab12,subtitle:X}",
            { song({ { &SongRecord::sid, "sab12" }, { &SongRecord::title, "subX" } }) } },
        { "the later piece wins", "{ssid:1,sid:2}", { song({ { &SongRecord::sid, "2" } }) } },
        { "the first key of the table wins", "{title:A url:B}", { song({ { &SongRecord::url, "title:A B" } }) } },
        { "a key twice is removed twice", "{title:title:X}", { song({ { &SongRecord::title, "X" } }) } },
        { "a comma cuts a value", "{title:Hello, World}", { song({ { &SongRecord::title, "Hello" } }) } },
        { "keys keep their case and blanks", "{Title:X,title :Y,artist: Z}", { song({ { &SongRecord::artist, " Z" } }) } },
        { "escapes lose their backslash", R"({"title":"say \"hi\" \u00e9"})",
            { song({ { &SongRecord::title, "say hi u00e9" } }) } },
        { "an object without keys", "{}{like:0}{}",
            { SongRecord {}, song({ { &SongRecord::like, "0" } }), SongRecord {} } },
        { "a brace inside a value breaks its object", "{sid:1,title:a{b}c,url:u}", { SongRecord {} } },
        { "a nested object is a song of its own", "{sid:1,more:{sid:2}}", { song({ { &SongRecord::sid, "2" } }) } },
        { "a 0x5C trail byte is no backslash", "{title:\x95\x5C\xD6\xD0}", { song({ { &SongRecord::title, "\x95\x5C\xD6\xD0" } }) } },
    };
    for (auto const& c : cases) {
        // The reply is copied because parse_playlist rewrites the text it is given, as
        // TheReplyKeepsItsStrippedText shows.
        Text reply = c.reply;
        parse_playlist(reply);
        ASSERT_EQ(song_list.count(), static_cast<int>(c.songs.size())) << c.name;
        // song_list is 1-based: item(1) is compared with c.songs[0].
        for (int i = 1; i <= song_list.count(); ++i)
            EXPECT_EQ(song_list.item(i), c.songs[i - 1]) << c.name << ", song " << i;
        EXPECT_TRUE(messages.empty()) << c.name;
    }
}

TEST_F(PlaylistParseTest, TheReplyKeepsItsStrippedText)
{
    // Quotes are dropped and "\/" becomes "/". The stripped reply keeps only braces, keys, colons
    // and values.
    Text reply = R"({"url":"http:\/\/h\/s.mp3"})";
    parse_playlist(reply);
    EXPECT_EQ(reply, "{url:http://h/s.mp3}");
}

TEST_F(PlaylistParseTest, NoSongEmptiesTheListWithOneMessage)
{
    // None of these replies holds a closed brace group: empty, brackets only, plain text, and an
    // unclosed "{{". The old record appended first shows that the list is emptied.
    for (Text reply : { Text(), Text("[1,2]"), Text("超时返回，指定网站不能访问"), Text("{{") }) {
        SongRecord old;
        old.sid = "old";
        song_list.append(old);
        messages.clear();
        parse_playlist(reply);
        EXPECT_EQ(song_list.count(), 0) << reply;
        // Each failed parse gives exactly one message.
        EXPECT_EQ(messages, std::vector<Text> { "匹配文本数量为0" }) << reply;
    }
}

TEST_F(PlaylistParseTest, AListEndsAtItsLimit)
{
    Text reply;
    // Builds limit + 1 groups, "{sid:1}{sid:2}…". The last is dropped, so item(limit) holds sid
    // limit.
    for (int i = 1; i <= k_song_list_limit + 1; ++i)
        reply += "{sid:" + std::to_string(i) + "}";
    parse_playlist(reply);
    ASSERT_EQ(song_list.count(), k_song_list_limit);
    EXPECT_EQ(song_list.item(k_song_list_limit).sid, std::to_string(k_song_list_limit)); // in reply order
    EXPECT_TRUE(messages.empty());
}

// replace_pairs takes the text, an optional count, start and case flag, then up to two find and
// replacement pairs. Each pair applies in turn to the result of the one before.
TEST(ReplacePairs, Cases)
{
    struct Case {
        Text text;
        std::optional<int> count;
        std::optional<int> start;
        std::optional<bool> case_sensitive;
        Text find1, replacement1;
        std::optional<Text> find2, replacement2;
        Text expected;
    } const cases[] = {
        { "a\"b\"c", {}, {}, {}, "\"", "", {}, {}, "abc" },
        { "aXax", {}, {}, {}, "x", "-", {}, {}, "a-a-" },          // without case by default
        { "aXax", {}, {}, true, "x", "-", {}, {}, "aXa-" },
        { "xxxx", 0, {}, {}, "x", "-", {}, {}, "xxxx" },            // count 0: none
        { "xxxx", 1, {}, {}, "x", "-", "x", "+", "-+xx" },         // count holds for every pair
        { "xxxx", {}, 3, {}, "x", "-", {}, {}, "xx--" },
        { "xxxx", {}, 0, {}, "x", "-", {}, {}, "----" },            // start 0 is 1
        { "xxxx", {}, 9, {}, "x", "-", {}, {}, "xxxx" },            // beyond the end
        { "ab", {}, {}, {}, "", "-", "b", "c", "ac" },              // an empty find changes nothing
        { "ab", {}, {}, {}, "a", "b", "b", "c", "cc" },             // pairs apply in turn
    };
    for (auto const& c : cases)
        EXPECT_EQ(replace_pairs(c.text, c.count, c.start, c.case_sensitive, c.find1, c.replacement1, c.find2,
                      c.replacement2),
            c.expected)
            << c.text << " / " << c.find1;
}

}
