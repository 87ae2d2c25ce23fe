// The player operation and song playback against the stand-in radio service:
// which reports go out, with which song id and position, and which song
// plays after each.

#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "player/playback.h"
#include "player/playlist.h"
#include "tests/player/player_operation_fixture.h"

using namespace player;
using namespace player_test;
using namespace std::chrono_literals;
using runtime::ByteSet;
using runtime::Text;

namespace {

// A first next click, with no song yet, sends one request and plays catalogue song 0 as song_index
// 1. It then fills the title, the info label, play/pause and the cover, and shows no message.
TEST_F(PlayerOperationTest, StartAsksForAListAndPlaysItsFirstSong)
{
    player_operation(1);

    auto requests = playlist_requests();
    ASSERT_EQ(requests.size(), 1u);
    auto const& query = requests[0].query;
    // The keys are collected in the order they were sent, so the comparison checks both which keys
    // go out and their order. A start request carries no pb.
    std::vector<std::string> keys;
    for (auto const& pair : query)
        keys.push_back(pair.first);
    EXPECT_EQ(keys, (std::vector<std::string> { "type", "sid", "pt", "channel", "from", "r" }));
    EXPECT_EQ(requests[0].value("type"), "n");
    EXPECT_EQ(requests[0].value("sid"), "");
    EXPECT_EQ(requests[0].value("pt"), "0.0");
    EXPECT_EQ(requests[0].value("channel"), "0");
    EXPECT_EQ(requests[0].value("from"), "mainsite");
    // value_or("") turns a missing r into an empty text, which then fails the size check instead
    // of throwing.
    std::string const r = requests[0].value("r").value_or("");
    EXPECT_EQ(r.size(), 10u);
    EXPECT_EQ(r.find_first_not_of("0123456789abcdef"), std::string::npos) << r;

    auto const first = service.catalogue().at(0);
    EXPECT_EQ(song_index, 1);
    EXPECT_EQ(current_sid, first.sid);
    EXPECT_NE(stream_channel, 0u);
    // The title joins title and artist with "--". The info label puts title, album title and
    // artist on three lines separated by CRLF.
    EXPECT_EQ(read(k_window_unit, k_window_title), gbk(first.title) + "--" + gbk(first.artist));
    EXPECT_EQ(read(k_song_info_unit, k_label_text),
        gbk(first.title) + "\r\n" + gbk(first.albumtitle) + "\r\n" + gbk(first.artist));
    EXPECT_EQ(read(k_play_pause_unit, k_toggle_state), 1);
    ByteSet const cover = read(k_cover_unit, k_picture_bytes).to_bytes();
    // ASSERT stops the test before the two byte reads below if the cover is shorter than two
    // bytes.
    ASSERT_GE(cover.size(), 2u);
    EXPECT_EQ(cover[0], 0xFF); // a JPEG
    EXPECT_EQ(cover[1], 0xD8);
    EXPECT_TRUE(messages.empty());
}

// Checks the whole target of a playlist request: `query` up to "&r=", then
// ten random characters of "0123456789abcdef".
void expect_whole_query(radio::LoggedRequest const& request, std::string const& query)
{
    // Only the fixed start is compared as a prefix, because the ten random characters differ for
    // each request. ASSERT returns before substr could run past a shorter target.
    std::string const start = "/j/mine/playlist?" + query + "&r=";
    ASSERT_EQ(request.target.substr(0, start.size()), start);
    std::string const random = request.target.substr(start.size());
    EXPECT_EQ(random.size(), 10u) << request.target;
    EXPECT_EQ(random.find_first_not_of("0123456789abcdef"), std::string::npos) << request.target;
}

// Runs one sequence of actions. For each, it checks the whole target of the request the action
// sends, or that the action sends none.
TEST_F(PlayerOperationTest, EveryRequestSendsItsWholeQueryInItsOrder)
{
    // Each report is made with the song paused, so that the position it
    // sends is the one read just before.
    auto paused_position = [] {
        // stream_channel is read when the lambda runs, so it pauses whichever song is current at
        // that step.
        bass::BASS_ChannelPause(stream_channel);
        return std::string(position_text());
    };
    // Each step has a cause shown by SCOPED_TRACE, an act, and an expected query. An empty query
    // means the act must send no request.
    struct Step {
        char const* cause;
        std::function<void()> act;
        std::function<std::string()> query; // read just before the act
    } const steps[] = {
        { "start", [] { player_operation(1); },
            [] { return std::string("type=n&sid=&pt=0.0&channel=0&from=mainsite"); } },
        { "like", [] { player_operation(0, 1); },
            [&] { return "type=r&sid=" + current_sid + "&pt=" + paused_position() + "&channel=0&pb=64&from=mainsite"; } },
        { "unlike", [] { player_operation(0, 2); },
            [&] { return "type=u&sid=" + current_sid + "&pt=" + paused_position() + "&channel=0&pb=64&from=mainsite"; } },
        { "trash", [] { player_operation(0, std::nullopt, 1); },
            [&] { return "type=b&sid=" + current_sid + "&pt=" + paused_position() + "&channel=0&pb=64&from=mainsite"; } },
        { "skip", [] { player_operation(1); },
            [&] { return "type=s&sid=" + current_sid + "&pt=" + paused_position() + "&channel=0&pb=64&from=mainsite"; } },
        { "songs 2 and 3 follow without a request", [] {
              on_song_end(end_sync, stream_channel, 0, nullptr);
              on_song_end(end_sync, stream_channel, 0, nullptr);
          },
            [] { return std::string(); } },
        { "the end of the list", [] { on_song_end(end_sync, stream_channel, 0, nullptr); },
            [] { return "type=p&sid=" + current_sid + "&pt=0.0&channel=0&pb=64&from=mainsite"; } },
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.cause);
        std::size_t const before = playlist_requests().size();
        // The query is built before act because it reads current_sid and the position of the song
        // the act reports on. After act, both belong to the next song.
        std::string const query = step.query();
        step.act();
        auto const requests = playlist_requests();
        // An empty query expects the count to stay the same; otherwise exactly one more is
        // expected, e.g. 3 before gives 4 after.
        ASSERT_EQ(requests.size(), before + (query.empty() ? 0 : 1));
        if (!query.empty())
            expect_whole_query(requests.back(), query);
    }
}

// Walks a three-song list. Two ends advance song_index without a request and release the replaced
// stream. The third, real end asks with type p and then plays song 1 of the new list.
TEST_F(PlayerOperationTest, SongsOfTheListFollowWithoutRequestsAndTheLastEndBringsP)
{
    player_operation(1);
    bass::HSTREAM const first_stream = stream_channel;

    // Passing the current end_sync and stream_channel makes on_song_end take this as the end of
    // the playing song, unlike the replaced stream in AnEndOfAReplacedStreamIsDropped.
    on_song_end(end_sync, stream_channel, 0, nullptr);
    EXPECT_EQ(song_index, 2);
    EXPECT_EQ(current_sid, sid_of_catalogue_song(1));
    EXPECT_TRUE(stream_is_released(first_stream));
    on_song_end(end_sync, stream_channel, 0, nullptr);
    EXPECT_EQ(song_index, 3);
    // Only the start request has gone out so far.
    EXPECT_EQ(report_types(), std::vector<std::string> { "n" });

    // The third song plays to its real end: the library's end comes in on
    // its own thread and is handed to this one.
    ASSERT_TRUE(pump_until([&] { return playlist_requests().size() == 2 && song_index == 1; }, 8s));
    auto const further = playlist_requests().back();
    EXPECT_EQ(further.value("type"), "p");
    // The p report names the song that just ended, catalogue song 2, with pt 0.0 rather than its
    // final position.
    EXPECT_EQ(further.value("sid"), sid_of_catalogue_song(2));
    EXPECT_EQ(further.value("pt"), "0.0");
    EXPECT_EQ(further.value("pb"), "64");
    EXPECT_EQ(current_sid, sid_of_catalogue_song(3));
}

TEST_F(PlayerOperationTest, ReportsCarryTheSongAndItsPosition)
{
    player_operation(1);
    // Waits until at least one second has played, so the skip's pt is clearly above zero.
    ASSERT_TRUE(pump_until([] { return std::stod(position_text()) >= 1.0; }, 5s));
    bass::HSTREAM const skipped = stream_channel;

    player_operation(1); // a skip
    auto skip = playlist_requests().back();
    EXPECT_EQ(skip.value("type"), "s");
    EXPECT_EQ(skip.value("sid"), sid_of_catalogue_song(0));
    EXPECT_EQ(skip.value("pb"), "64");
    // With a missing pt, the fallback "0" fails the check below.
    double const skipped_at = std::stod(skip.value("pt").value_or("0"));
    EXPECT_GE(skipped_at, 1.0);
    EXPECT_LE(skipped_at, 2.0); // the song's length
    // One decimal: for "1.3", the '.' is at index 1 and size minus 2 is 1.
    EXPECT_EQ(skip.value("pt")->find('.'), skip.value("pt")->size() - 2); // one decimal
    // The skip's reply is a new list whose first song is catalogue song 3, so song_index starts
    // again at 1.
    EXPECT_EQ(current_sid, sid_of_catalogue_song(3));
    EXPECT_EQ(song_index, 1);
    EXPECT_TRUE(stream_is_released(skipped));

    player_operation(0, std::nullopt, 1); // trash
    auto trash = playlist_requests().back();
    EXPECT_EQ(trash.value("type"), "b");
    // The trash report names the song that was playing, catalogue song 3.
    EXPECT_EQ(trash.value("sid"), sid_of_catalogue_song(3));
    EXPECT_TRUE(trash.value("pt").has_value());
    EXPECT_EQ(current_sid, sid_of_catalogue_song(6)); // song 1 of the reply, at once
    EXPECT_EQ(report_types(), (std::vector<std::string> { "n", "s", "b" }));
}

TEST_F(PlayerOperationTest, HeartReportsLeaveTheSongPlaying)
{
    player_operation(1);
    bass::HSTREAM const playing = stream_channel;

    // Like values 1, 2, 3 and -1: 1 sends r, and each of the others sends u, as report_types
    // shows. None of them changes the song.
    for (int like_op : { 1, 2, 3, -1 })
        player_operation(0, like_op);
    EXPECT_EQ(report_types(), (std::vector<std::string> { "n", "r", "u", "u", "u" }));
    for (auto const& request : playlist_requests()) {
        if (request.value("type") != "n") {
            EXPECT_EQ(request.value("sid"), sid_of_catalogue_song(0));
        }
    }
    // The same stream keeps playing. song_index 0 marks that it is not from the heart report's
    // list, so the next end takes that list's song 1.
    EXPECT_EQ(stream_channel, playing);
    EXPECT_EQ(song_index, 0);
    EXPECT_EQ(current_sid, sid_of_catalogue_song(0));

    // The song that played during the reports ends: song 1 of the new list
    // follows without a request.
    on_song_end(end_sync, stream_channel, 0, nullptr);
    EXPECT_EQ(report_types().size(), 5u);
    EXPECT_EQ(song_index, 1);

    // A next click right after a heart report asks for a new list.
    player_operation(0, 1);
    player_operation(1);
    EXPECT_EQ(report_types().back(), "n");

    // trash 2 reports nothing and goes on with the next song.
    player_operation(0, std::nullopt, 2);
    // The last report is still the n from the next click above.
    EXPECT_EQ(report_types().back(), "n");
    // song_index moves from 1 to 2 without a request.
    EXPECT_EQ(song_index, 2);
}

TEST_F(PlayerOperationTest, RepliesWithoutSongsBringPAndTheMessages)
{
    player_operation(1);

    // queue_reply sets the next reply. "[]" holds no brace group, so the parse finds no song.
    service.queue_reply({ .body = "[]" });
    player_operation(1);
    // A reply without songs makes the player ask again at once with type p.
    EXPECT_EQ(report_types(), (std::vector<std::string> { "n", "s", "p" }));
    EXPECT_EQ(playlist_requests().back().value("sid"), ""); // emptied by the skip
    EXPECT_EQ(playlist_requests().back().value("pt"), "0.0");
    EXPECT_EQ(messages, (std::vector<Message> { { "匹配文本数量为0", "信息：" } }));
    EXPECT_EQ(song_index, 1);

    // Two replies without songs: the skipped song plays on.
    messages.clear();
    bass::HSTREAM const playing = stream_channel;
    service.queue_reply({ .body = "" });
    service.queue_reply({ .body = "{{", .status = 500 });
    // Each of the two empty replies, the second with status 500, gives the parse message. The last
    // message is the one play_song gives for an index beyond the list, and the skipped stream
    // plays on.
    player_operation(1);
    EXPECT_EQ(messages, (std::vector<Message> { { "匹配文本数量为0", "信息：" }, { "匹配文本数量为0", "信息：" },
                            { "列表没有这么多歌曲", "提示：" } }));
    EXPECT_EQ(stream_channel, playing);
    EXPECT_FALSE(stream_is_released(playing));
    // song_list stays empty while song_index keeps 1.
    EXPECT_EQ(song_list.count(), 0);
    EXPECT_EQ(song_index, 1);
}

TEST_F(PlayerOperationTest, ControlsAreRefusedWhileAnOperationIsUnderWay)
{
    player_operation(1);
    // The delay holds the skip's reply, so the 200 ms timer fires while the outer call is still
    // waiting.
    service.queue_reply({ .delay = 800ms });
    bool nested_ran = false;
    // The three nested calls are refused: afterwards report_types shows only n and s.
    QTimer::singleShot(200, [&] {
        EXPECT_TRUE(operation_under_way());
        player_operation(1);
        player_operation(0, 1);
        player_operation(0, std::nullopt, 1);
        nested_ran = true;
    });
    player_operation(1);
    // The timer ran during the outer call, so waiting for the reply runs the event loop.
    EXPECT_TRUE(nested_ran);
    EXPECT_FALSE(operation_under_way());
    EXPECT_EQ(report_types(), (std::vector<std::string> { "n", "s" }));
}

TEST_F(PlayerOperationTest, AnEndOfAReplacedStreamIsDropped)
{
    player_operation(1);
    bass::HSTREAM const replaced = stream_channel;
    player_operation(1);
    std::string const sid = current_sid;
    // The replaced stream is no longer stream_channel, so its end changes no report, index or
    // song.
    on_song_end(0, replaced, 0, nullptr);
    EXPECT_EQ(report_types().size(), 2u);
    EXPECT_EQ(song_index, 1);
    EXPECT_EQ(current_sid, sid);
}

TEST_F(PlayerOperationTest, AnEndDuringAnOperationWaitsForIt)
{
    player_operation(1);
    // The 600 ms delay keeps the heart report waiting while the end arrives at 100 ms.
    service.queue_reply({ .delay = 600ms });
    QTimer::singleShot(100, [&] {
        // As the library does: from a thread of its own.
        std::thread([channel = stream_channel] { song_end_sync_proc(0, channel, 0, nullptr); }).join();
        runtime::pump_pending_messages();
        EXPECT_EQ(song_index, 1); // not taken inside the heart report
    });
    player_operation(0, 1);
    // Once the report completes, the queued end plays song 1 of the heart report's list.
    ASSERT_TRUE(pump_until([] { return song_index == 1 && current_sid != ""; }, 3s));
    EXPECT_EQ(report_types(), (std::vector<std::string> { "n", "r" }));
    EXPECT_NE(current_sid, sid_of_catalogue_song(0)); // song 1 of the heart report's list
}

TEST_F(PlayerOperationTest, PlaySongShowsTheSongAndSetsTheHeart)
{
    std::string const base = service.base_url();
    std::string const stream = base + "/song/" + sid_of_catalogue_song(0) + ".mp3";
    std::string const cover = service.host() + "/cover/" + sid_of_catalogue_song(0) + ".jpg";
    // Songs in reply order: liked "0", liked empty, liked "1", no artist, and
    // a stream that cannot be opened.
    service.queue_reply({ .body = "{\"r\":0,\"song\":["
                                  "{\"title\":\"A\",\"albumtitle\":\"B\",\"artist\":\"C\",\"like\":\"0\",\"sid\":\"9\","
                                  "\"url\":\"" + stream + "\",\"picture\":\"" + cover + "\"},"
                                  "{\"title\":\"D\",\"artist\":\"E\",\"sid\":\"10\",\"url\":\"" + stream + "\"},"
                                  "{\"title\":\"F\",\"artist\":\"G\",\"like\":\"1\",\"sid\":\"11\",\"url\":\"" + stream + "\"},"
                                  "{\"title\":\"H\",\"like\":\"1\",\"sid\":\"12\",\"url\":\"" + stream + "\"},"
                                  "{\"title\":\"I\",\"sid\":\"13\",\"url\":\"http://127.0.0.1:1/x.mp3\"}]}" });
    player_operation(1);
    EXPECT_EQ(read(k_song_info_unit, k_label_text), "A\r\nB\r\nC");
    EXPECT_EQ(read(k_window_unit, k_window_title), "A--C");
    EXPECT_EQ(read(k_heart_unit, k_toggle_state), 1); // like "0": the outline heart
    EXPECT_EQ(song_list.item(1).picture, "http://" + cover); // completed in the list
    EXPECT_EQ(read(k_cover_unit, k_picture_bytes).to_bytes().size() > 100, true);
    EXPECT_EQ(current_sid, "9");

    // For each following song, the expected info, title and heart. A missing album or artist
    // leaves an empty line or an empty side of "--".
    struct Next {
        Text info;
        Text title;
        int heart;
    } const next_songs[] = {
        { "D\r\n\r\nE", "D--E", 1 }, // an empty flag leaves the heart as it was
        { "F\r\n\r\nG", "F--G", 0 },
        { "H\r\n\r\n", "H--", 0 },
    };
    for (auto const& next : next_songs) {
        // Each end moves to the next song of the reply without a request.
        on_song_end(end_sync, stream_channel, 0, nullptr);
        EXPECT_EQ(read(k_song_info_unit, k_label_text), next.info);
        EXPECT_EQ(read(k_window_unit, k_window_title), next.title);
        EXPECT_EQ(read(k_heart_unit, k_toggle_state), next.heart) << next.title;
    }

    // A stream that cannot be opened: the song shows, nothing plays.
    runtime::write_unit_property(k_main_window, k_play_pause_unit, k_toggle_state, -1, 0);
    on_song_end(end_sync, stream_channel, 0, nullptr);
    // The stream cannot be opened, so stream_channel is 0. Title, play state and sid are still
    // set, and no message shows.
    EXPECT_EQ(stream_channel, 0u);
    EXPECT_EQ(read(k_window_unit, k_window_title), "I--");
    EXPECT_EQ(read(k_play_pause_unit, k_toggle_state), 1);
    EXPECT_EQ(current_sid, "13");
    EXPECT_TRUE(messages.empty());
}

TEST_F(PlayerOperationTest, PlaySongBeyondTheListChangesNothing)
{
    player_operation(1);
    bass::HSTREAM const playing = stream_channel;
    bass::HSYNC const sync = end_sync;
    // Emptying song_list puts index 1 beyond the list.
    song_list.clear();
    play_song(1);
    EXPECT_EQ(messages, (std::vector<Message> { { "列表没有这么多歌曲", "提示：" } }));
    EXPECT_EQ(stream_channel, playing);
    // end_sync is also unchanged, so no new stream was set up.
    EXPECT_EQ(end_sync, sync);
    EXPECT_EQ(current_sid, sid_of_catalogue_song(0));
}

TEST_F(PlayerOperationTest, RequestValuesCannotChangeTheUrl)
{
    // An id from a reply goes out whole: bytes that would end the value or
    // the request line are percent-encoded; a non-empty id brings pb.
    request_playlist("s", "a&b c#d", "12.3");
    // With no position, pt is sent as 0.0. A sid of one blank is still non-empty, so pb is sent.
    request_playlist("r", " ");
    auto requests = playlist_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].value("sid"), "a%26b%20c%23d");
    EXPECT_EQ(requests[0].value("pt"), "12.3");
    EXPECT_EQ(requests[0].value("pb"), "64");
    EXPECT_EQ(requests[1].value("sid"), "%20");
    EXPECT_EQ(requests[1].value("pt"), "0.0");
    EXPECT_EQ(requests[1].value("pb"), "64");
}

}
