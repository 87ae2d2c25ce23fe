// The player operation and song playback against the stand-in radio service:
// which reports go out, with which song id and position, and which song
// plays after each.

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/bass/bass.h"
#include "platform/runtime/application.h"
#include "platform/runtime/message_box.h"
#include "platform/runtime/message_pump.h"
#include "platform/runtime/unit_access.h"
#include "platform/runtime/window_loader.h"
#include "platform/ui_kit/qt_text.h"
#include "player/playback.h"
#include "player/player_state.h"
#include "player/playlist.h"
#include "player/window_design.h"
#include "tools/radio_service/radio_service.h"

using namespace player;
using namespace std::chrono_literals;
using runtime::ByteSet;
using runtime::Text;

namespace {

// The port that this test program's player is built to ask.
constexpr int k_service_port = 18766;

struct Message {
    Text text;
    Text title;
    bool operator==(Message const&) const = default;
};

// GBK form of the service's UTF-8 texts.
Text gbk(std::string const& utf8) { return ui_kit::from_qstring(QString::fromStdString(utf8)); }

class PlayerOperationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static char name[] = "player_operation_test";
        static char* argv[] = { name, nullptr };
        // The window without its start-up: each test drives the operation itself.
        auto designs = window_designs();
        for (auto& design : designs)
            design.events.clear();
        runtime::start_runtime(1, argv, std::move(designs));
        runtime::init_runtime();
        bass::BASS_Init(-1, 44100, 0, 0, nullptr);
    }

    static void TearDownTestSuite() { bass::BASS_Free(); }

    void SetUp() override
    {
        runtime::set_message_box_responder([this](runtime::MessageBoxRequest const& request) {
            messages.push_back({ request.text, request.title });
            return runtime::IDOK;
        });
        runtime::load_start_window(k_main_window);
        song_list.clear();
        song_index = 0;
        current_sid.clear();
        stream_channel = 0;
        end_sync = 0;
        radio::RadioServiceOptions options;
        options.port = k_service_port;
        options.song_seconds = 2;
        options.log_file = "/dev/null";
        ASSERT_EQ(service.start(options), std::nullopt);
    }

    void TearDown() override
    {
        if (stream_channel != 0) {
            bass::BASS_ChannelStop(stream_channel);
            bass::BASS_StreamFree(stream_channel);
        }
        runtime::destroy_window(k_main_window);
        runtime::pump_pending_messages();
        service.stop();
        runtime::set_message_box_responder(nullptr);
    }

    std::vector<radio::LoggedRequest> playlist_requests() const
    {
        std::vector<radio::LoggedRequest> requests;
        for (auto& request : service.request_log()) {
            if (request.path == "/j/mine/playlist")
                requests.push_back(request);
        }
        return requests;
    }

    std::vector<std::string> report_types() const
    {
        std::vector<std::string> types;
        for (auto const& request : playlist_requests())
            types.push_back(request.value("type").value_or("?"));
        return types;
    }

    static bool pump_until(std::function<bool()> const& done, std::chrono::milliseconds limit)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    static runtime::UnitValue read(std::uint32_t unit, int property)
    {
        return runtime::read_unit_property(k_main_window, unit, property, -1);
    }

    static bool stream_is_released(bass::HSTREAM stream)
    {
        return bass::BASS_ChannelGetPosition(stream, bass::BASS_POS_BYTE) == static_cast<bass::QWORD>(-1);
    }

    std::string sid_of_catalogue_song(int index) const { return service.catalogue().at(index).sid; }

    radio::RadioService service;
    std::vector<Message> messages;
};

TEST_F(PlayerOperationTest, StartAsksForAListAndPlaysItsFirstSong)
{
    player_operation(1);

    auto requests = playlist_requests();
    ASSERT_EQ(requests.size(), 1u);
    auto const& query = requests[0].query;
    std::vector<std::string> keys;
    for (auto const& pair : query)
        keys.push_back(pair.first);
    EXPECT_EQ(keys, (std::vector<std::string> { "type", "sid", "pt", "channel", "from", "r" }));
    EXPECT_EQ(requests[0].value("type"), "n");
    EXPECT_EQ(requests[0].value("sid"), "");
    EXPECT_EQ(requests[0].value("pt"), "0.0");
    EXPECT_EQ(requests[0].value("channel"), "0");
    EXPECT_EQ(requests[0].value("from"), "mainsite");
    std::string const r = requests[0].value("r").value_or("");
    EXPECT_EQ(r.size(), 10u);
    EXPECT_EQ(r.find_first_not_of("0123456789abcdef"), std::string::npos) << r;

    auto const first = service.catalogue().at(0);
    EXPECT_EQ(song_index, 1);
    EXPECT_EQ(current_sid, first.sid);
    EXPECT_NE(stream_channel, 0u);
    EXPECT_EQ(read(k_window_unit, k_window_title), gbk(first.title) + "--" + gbk(first.artist));
    EXPECT_EQ(read(k_song_info_unit, k_label_text),
        gbk(first.title) + "\r\n" + gbk(first.albumtitle) + "\r\n" + gbk(first.artist));
    EXPECT_EQ(read(k_play_pause_unit, k_toggle_state), 1);
    ByteSet const cover = read(k_cover_unit, k_picture_bytes).to_bytes();
    ASSERT_GE(cover.size(), 2u);
    EXPECT_EQ(cover[0], 0xFF); // a JPEG
    EXPECT_EQ(cover[1], 0xD8);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PlayerOperationTest, SongsOfTheListFollowWithoutRequestsAndTheLastEndBringsP)
{
    player_operation(1);
    bass::HSTREAM const first_stream = stream_channel;

    on_song_end(end_sync, stream_channel, 0, nullptr);
    EXPECT_EQ(song_index, 2);
    EXPECT_EQ(current_sid, sid_of_catalogue_song(1));
    EXPECT_TRUE(stream_is_released(first_stream));
    on_song_end(end_sync, stream_channel, 0, nullptr);
    EXPECT_EQ(song_index, 3);
    EXPECT_EQ(report_types(), std::vector<std::string> { "n" });

    // The third song plays to its real end: the library's end comes in on
    // its own thread and is handed to this one.
    ASSERT_TRUE(pump_until([&] { return playlist_requests().size() == 2 && song_index == 1; }, 8s));
    auto const further = playlist_requests().back();
    EXPECT_EQ(further.value("type"), "p");
    EXPECT_EQ(further.value("sid"), sid_of_catalogue_song(2));
    EXPECT_EQ(further.value("pt"), "0.0");
    EXPECT_EQ(further.value("pb"), "64");
    EXPECT_EQ(current_sid, sid_of_catalogue_song(3));
}

TEST_F(PlayerOperationTest, ReportsCarryTheSongAndItsPosition)
{
    player_operation(1);
    ASSERT_TRUE(pump_until([] { return std::stod(position_text()) >= 1.0; }, 5s));
    bass::HSTREAM const skipped = stream_channel;

    player_operation(1); // a skip
    auto skip = playlist_requests().back();
    EXPECT_EQ(skip.value("type"), "s");
    EXPECT_EQ(skip.value("sid"), sid_of_catalogue_song(0));
    EXPECT_EQ(skip.value("pb"), "64");
    double const skipped_at = std::stod(skip.value("pt").value_or("0"));
    EXPECT_GE(skipped_at, 1.0);
    EXPECT_LT(skipped_at, 2.0);
    EXPECT_EQ(skip.value("pt")->find('.'), skip.value("pt")->size() - 2); // one decimal
    EXPECT_EQ(current_sid, sid_of_catalogue_song(3));
    EXPECT_EQ(song_index, 1);
    EXPECT_TRUE(stream_is_released(skipped));

    player_operation(0, std::nullopt, 1); // trash
    auto trash = playlist_requests().back();
    EXPECT_EQ(trash.value("type"), "b");
    EXPECT_EQ(trash.value("sid"), sid_of_catalogue_song(3));
    EXPECT_TRUE(trash.value("pt").has_value());
    EXPECT_EQ(current_sid, sid_of_catalogue_song(6)); // song 1 of the reply, at once
    EXPECT_EQ(report_types(), (std::vector<std::string> { "n", "s", "b" }));
}

TEST_F(PlayerOperationTest, HeartReportsLeaveTheSongPlaying)
{
    player_operation(1);
    bass::HSTREAM const playing = stream_channel;

    for (int like_op : { 1, 2, 3, -1 })
        player_operation(0, like_op);
    EXPECT_EQ(report_types(), (std::vector<std::string> { "n", "r", "u", "u", "u" }));
    for (auto const& request : playlist_requests()) {
        if (request.value("type") != "n")
            EXPECT_EQ(request.value("sid"), sid_of_catalogue_song(0));
    }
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
    EXPECT_EQ(report_types().back(), "n");
    EXPECT_EQ(song_index, 2);
}

TEST_F(PlayerOperationTest, RepliesWithoutSongsBringPAndTheMessages)
{
    player_operation(1);

    service.queue_reply({ .body = "[]" });
    player_operation(1);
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
    player_operation(1);
    EXPECT_EQ(messages, (std::vector<Message> { { "匹配文本数量为0", "信息：" }, { "匹配文本数量为0", "信息：" },
                            { "列表没有这么多歌曲", "提示：" } }));
    EXPECT_EQ(stream_channel, playing);
    EXPECT_FALSE(stream_is_released(playing));
    EXPECT_EQ(song_list.count(), 0);
    EXPECT_EQ(song_index, 1);
}

TEST_F(PlayerOperationTest, ControlsAreRefusedWhileAnOperationIsUnderWay)
{
    player_operation(1);
    service.queue_reply({ .delay = 800ms });
    bool nested_ran = false;
    QTimer::singleShot(200, [&] {
        EXPECT_TRUE(operation_under_way());
        player_operation(1);
        player_operation(0, 1);
        player_operation(0, std::nullopt, 1);
        nested_ran = true;
    });
    player_operation(1);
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
    on_song_end(0, replaced, 0, nullptr);
    EXPECT_EQ(report_types().size(), 2u);
    EXPECT_EQ(song_index, 1);
    EXPECT_EQ(current_sid, sid);
}

TEST_F(PlayerOperationTest, AnEndDuringAnOperationWaitsForIt)
{
    player_operation(1);
    service.queue_reply({ .delay = 600ms });
    QTimer::singleShot(100, [&] {
        // As the library does: from a thread of its own.
        std::thread([channel = stream_channel] { song_end_sync_proc(0, channel, 0, nullptr); }).join();
        runtime::pump_pending_messages();
        EXPECT_EQ(song_index, 1); // not taken inside the heart report
    });
    player_operation(0, 1);
    ASSERT_TRUE(pump_until([] { return song_index == 1 && current_sid != ""; }, 3s));
    EXPECT_EQ(report_types(), (std::vector<std::string> { "n", "r" }));
    EXPECT_NE(current_sid, sid_of_catalogue_song(0)); // song 1 of the heart report's list
}

TEST_F(PlayerOperationTest, PlaySongShowsTheSongAndSetsTheHeart)
{
    std::string const base = service.base_url();
    std::string const stream = base + "/song/" + sid_of_catalogue_song(0) + ".mp3";
    std::string const cover = "127.0.0.1:" + std::to_string(k_service_port) + "/cover/" + sid_of_catalogue_song(0) + ".jpg";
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
        on_song_end(end_sync, stream_channel, 0, nullptr);
        EXPECT_EQ(read(k_song_info_unit, k_label_text), next.info);
        EXPECT_EQ(read(k_window_unit, k_window_title), next.title);
        EXPECT_EQ(read(k_heart_unit, k_toggle_state), next.heart) << next.title;
    }

    // A stream that cannot be opened: the song shows, nothing plays.
    runtime::write_unit_property(k_main_window, k_play_pause_unit, k_toggle_state, -1, 0);
    on_song_end(end_sync, stream_channel, 0, nullptr);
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
    song_list.clear();
    play_song(1);
    EXPECT_EQ(messages, (std::vector<Message> { { "列表没有这么多歌曲", "提示：" } }));
    EXPECT_EQ(stream_channel, playing);
    EXPECT_EQ(end_sync, sync);
    EXPECT_EQ(current_sid, sid_of_catalogue_song(0));
}

TEST_F(PlayerOperationTest, RequestValuesCannotChangeTheUrl)
{
    // An id from a reply goes out whole: bytes that would end the value or
    // the request line are percent-encoded; a non-empty id brings pb.
    request_playlist("s", "a&b c#d", "12.3");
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
