/*
 * Checks a radio service that answers playlist reports the way the player's server does, by
 * starting it on a free port before each test and reading its replies with read_as_player, which
 * splits them as the player does. The fixture's SetUp starts m_service with a temporary log file
 * and connects m_client to its port, and TearDown stops the service before removing the log. Other
 * tests decode the MP3 stream with GStreamer and the cover with Qt, and they check scripted
 * replies and delays, stop(), the request log and the refusal of bad options.
 */
#include "tools/radio_service/radio_service.h"

#include "platform/codepage/gbk_text.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/handles/owned.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using Song = std::map<std::string, std::string>;

// The nine keys in the order in which the player tests a piece for them.
constexpr std::array<char const*, 9> k_player_keys {
    "picture:", "url:", "albumtitle:", "title:", "artist:", "company:", "public_time:", "sid:", "like:"
};

// Reads a reply the way the player does: every double quote and backslash
// dropped, each brace group without braces inside taken for a song, cut at
// commas, and a piece filed under the first key of the table that it
// contains, with that key removed. Unlike the player it keeps nothing from
// one object to the next, so a missing member shows. A piece that the player
// would file under a key other than the member it came from is put in
// `misfiled`.
std::vector<Song> read_as_player(std::string const& body, std::vector<std::string>& misfiled)
{
    // Quotes and backslashes go first, so an escaped "\/" becomes "/" and each JSON string loses
    // its quotes; a value holding either character loses it too.
    std::string stripped;
    for (char c : body)
        if (c != '"' && c != '\\')
            stripped += c;
    std::vector<Song> songs;
    // Only brace groups with no braces inside match, so the outer {"r":0,"song":[...]} object is
    // skipped and each song object yields one match.
    std::regex const object(R"(\{([^{}]*)\})");
    for (std::sregex_iterator match(stripped.begin(), stripped.end(), object), end; match != end; ++match) {
        Song song;
        std::string const inner = (*match)[1];
        std::size_t begin = 0;
        // The `<=` lets an empty last piece be looked at (an empty group, or text ending in a
        // comma); the loop always ends through the npos break below.
        while (begin <= inner.size()) {
            std::size_t comma = inner.find(',', begin);
            std::string const piece = inner.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
            // The first key in table order wins: a piece "title:Hear url:x" holds "url:", which
            // comes before "title:", so it is filed as url and, not starting with "url:", also
            // lands in misfiled.
            for (char const* key : k_player_keys) {
                if (piece.find(key) == std::string::npos)
                    continue;
                // rfind with position 0 is a starts-with test.
                if (piece.rfind(key, 0) != 0)
                    misfiled.push_back(piece);
                // The song's field name is the key without its trailing colon.
                std::string name(key);
                name.pop_back();
                // Every occurrence of the key is removed, not only the leading one; the key is
                // used as a regex, which works because the keys hold only letters, underscores and
                // a colon.
                song[name] = std::regex_replace(piece, std::regex(key), "");
                break;
            }
            if (comma == std::string::npos)
                break;
            begin = comma + 1;
        }
        // A group in which no key was found still adds an empty Song, so the number of songs
        // equals the number of brace groups.
        songs.push_back(song);
    }
    return songs;
}

// Checks byte shape only: each lead byte sets a length of one to four, and the bytes after it must
// be continuation bytes; for example E4 B8 AD has E4 & F0 == E0, so its length is 3, and B8 and AD
// each & C0 to 80.
bool is_valid_utf8(std::string const& text)
{
    for (std::size_t index = 0; index < text.size();) {
        auto const lead = static_cast<unsigned char>(text[index]);
        std::size_t const length = lead < 0x80 ? 1
            : (lead & 0xE0) == 0xC0           ? 2
            : (lead & 0xF0) == 0xE0           ? 3
            : (lead & 0xF8) == 0xF0           ? 4
                                              : 0;
        // A lead byte of the form 10xxxxxx or 11111xxx gives length 0, and a sequence cut off by
        // the end of the text also fails.
        if (length == 0 || index + length > text.size())
            return false;
        for (std::size_t offset = 1; offset < length; ++offset)
            if ((static_cast<unsigned char>(text[index + offset]) & 0xC0) != 0x80)
                return false;
        index += length;
    }
    return true;
}

// How long `mp3` plays, by decoding it with GStreamer; nullopt when it does
// not decode.
std::optional<double> decoded_seconds(std::string const& mp3)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    using ElementOwner = handles::Owned<GstElement, gst_object_unref>;
    // Whatever decodebin recognises is converted to 16-bit mono at 44.1 kHz, so the byte count
    // gives the duration; sync=false lets the sink take samples as fast as they decode rather than
    // in real time.
    ElementOwner const pipeline(gst_parse_launch(
        "appsrc name=source ! decodebin ! audioconvert ! audioresample"
        " ! audio/x-raw,format=S16LE,channels=1,rate=44100 ! appsink name=sink sync=false",
        nullptr));
    // A pipeline that cannot be built counts as not decoding.
    if (!pipeline)
        return std::nullopt;
    ElementOwner const source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "source"));
    ElementOwner const sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    // The whole file is pushed as one buffer and the end of the stream is marked at once; the
    // appsrc takes ownership of the buffer.
    GstBuffer* buffer = gst_buffer_new_memdup(mp3.data(), mp3.size());
    gst_app_src_push_buffer(GST_APP_SRC(source.get()), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(source.get()));

    std::size_t bytes = 0;
    bool ended = false;
    auto const deadline = std::chrono::steady_clock::now() + 30s;
    // Each pull waits at most 100 ms; a null sample is either a timeout or the end of the stream,
    // and gst_app_sink_is_eos tells the two apart. The whole loop is bounded at 30 s.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        handles::Owned<GstSample, gst_sample_unref> const sample(
            gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 100 * GST_MSECOND));
        if (sample)
            bytes += gst_buffer_get_size(gst_sample_get_buffer(sample.get()));
        else
            ended = gst_app_sink_is_eos(GST_APP_SINK(sink.get()));
    }
    // The pipeline is set to NULL before the owners release the elements.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    if (!ended || bytes == 0)
        return std::nullopt;
    // Each sample is 2 bytes on one channel at 44100 per second, so 176400 bytes give 2.0 seconds.
    return static_cast<double>(bytes) / 2 / 44100;
}

std::string const k_playlist_path = "/j/mine/playlist";

// Builds the query the player sends, with pb=64 only when a sid is given; ("s", "1001") gives
// "/j/mine/playlist?type=s&sid=1001&pt=0.0&channel=0&pb=64&from=mainsite&r=0123456789", which the
// log test takes apart.
std::string playlist_target(std::string const& type, std::string const& sid = "")
{
    return k_playlist_path + "?type=" + type + "&sid=" + sid + "&pt=0.0&channel=0"
        + (sid.empty() ? "" : "&pb=64") + "&from=mainsite&r=0123456789";
}

class RadioServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkstemp creates the file, and its descriptor is closed at once; only the path is kept
        // for the service to write to, and TearDown removes it.
        char path[] = "/tmp/radio_service_test_XXXXXX";
        int const descriptor = mkstemp(path);
        ASSERT_NE(descriptor, -1);
        close(descriptor);
        m_log_path = path;
        // Port 0 lets the service pick a free port, read back later with port(); two-second songs
        // keep the streams short.
        m_options.port = 0;
        m_options.song_seconds = 2;
        m_options.log_file = m_log_path;
        // start returns nullopt on success; any other value is a refusal, as
        // RefusesWhatItCannotServe expects.
        ASSERT_EQ(m_service.start(m_options), std::nullopt);
        // The client is created only here because the port is known only after start.
        m_client.emplace("127.0.0.1", m_service.port());
        m_client->set_read_timeout(30, 0);
    }

    void TearDown() override
    {
        // The service is stopped before its log file is removed.
        m_service.stop();
        std::remove(m_log_path.c_str());
    }

    // The songs of the reply to one report.
    std::vector<Song> report(std::string const& type, std::string const& sid = "")
    {
        // A failed request records a test failure and yields no songs; misfiled pieces are ignored
        // here.
        auto reply = m_client->Get(playlist_target(type, sid));
        EXPECT_TRUE(reply && reply->status == 200) << type;
        std::vector<std::string> misfiled;
        return reply ? read_as_player(reply->body, misfiled) : std::vector<Song> {};
    }

    std::string url(std::string const& path) const { return m_service.base_url() + path; }

    radio::RadioServiceOptions m_options;
    radio::RadioService m_service;
    std::optional<httplib::Client> m_client;
    std::string m_log_path;
};

TEST_F(RadioServiceTest, ReplyIsJsonThePlayerReadsWithoutLoss)
{
    auto reply = m_client->Get(playlist_target("n"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    std::string const& body = reply->body;

    EXPECT_TRUE(is_valid_utf8(body));
    // The slashes of the cover URL must arrive escaped as "\/".
    EXPECT_NE(body.find(R"("picture":"http:\/\/127.0.0.1:)" + std::to_string(m_service.port()) + R"(\/cover\/)"),
        std::string::npos) << body;
    // Any slash not preceded by a backslash fails this check.
    EXPECT_EQ(std::regex_search(body, std::regex(R"([^\\]/)")), false) << "an unescaped slash in " << body;
    EXPECT_EQ(body.rfind(R"({"r":0,"song":[{)", 0), 0u) << body;

    std::vector<std::string> misfiled;
    std::vector<Song> const songs = read_as_player(body, misfiled);
    // The message is built only when the check fails, so front() is read only when misfiled is not
    // empty.
    EXPECT_TRUE(misfiled.empty()) << misfiled.front();
    std::vector<radio::DemoSong> const catalogue = m_service.catalogue();
    // A list holds three songs by default: the first three of the catalogue, in order.
    ASSERT_EQ(songs.size(), 3u);
    for (std::size_t index = 0; index < songs.size(); ++index) {
        radio::DemoSong const& expected = catalogue[index];
        Song const want {
            { "picture", url("/cover/" + expected.sid + ".jpg") },
            { "url", url("/song/" + expected.sid + ".mp3") },
            { "albumtitle", expected.albumtitle },
            { "title", expected.title },
            { "artist", expected.artist },
            { "company", expected.company },
            { "public_time", expected.public_time },
            { "sid", expected.sid },
            { "like", expected.liked ? "1" : "0" },
        };
        EXPECT_EQ(songs[index], want) << "song " << index + 1;
    }
}

// Every song of the catalogue, read as the player reads it: no value may lose
// a part to a comma, a brace or a key hidden in it, nor a character to the
// player's GBK.
TEST_F(RadioServiceTest, WholeCatalogueSurvivesThePlayersReading)
{
    // A second service whose list is long enough to hold the whole catalogue at once, logging to
    // /dev/null.
    radio::RadioServiceOptions options = m_options;
    options.songs_per_list = 100;
    options.log_file = "/dev/null";
    radio::RadioService everything;
    ASSERT_EQ(everything.start(options), std::nullopt);
    httplib::Client client("127.0.0.1", everything.port());
    auto reply = client.Get(playlist_target("n"));
    ASSERT_TRUE(reply);

    std::vector<std::string> misfiled;
    std::vector<Song> const songs = read_as_player(reply->body, misfiled);
    EXPECT_TRUE(misfiled.empty()) << misfiled.front();
    std::vector<radio::DemoSong> const catalogue = everything.catalogue();
    ASSERT_EQ(songs.size(), catalogue.size());
    EXPECT_GE(catalogue.size(), 8u);
    EXPECT_LE(catalogue.size(), 12u);
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        // Nine fields mean every key was found in its own piece.
        EXPECT_EQ(songs[index].size(), 9u) << catalogue[index].sid;
        EXPECT_EQ(songs[index].at("title"), catalogue[index].title);
        EXPECT_EQ(songs[index].at("artist"), catalogue[index].artist);
        EXPECT_EQ(songs[index].at("albumtitle"), catalogue[index].albumtitle);
        EXPECT_EQ(songs[index].at("company"), catalogue[index].company);
        for (auto const& [name, value] : songs[index]) {
            // Each value must survive a round trip through GBK, so every character in it needs a
            // GBK form.
            std::u16string const text = QString::fromStdString(value).toStdU16String();
            EXPECT_EQ(codepage::gbk_to_utf16(codepage::utf16_to_gbk(text)), text) << name << " " << value;
        }
    }
}

TEST_F(RadioServiceTest, EveryReportTypeIsAnsweredWithAList)
{
    // Every type but "n" is sent with sid 1005; an unknown type such as "x" must get a 400.
    for (char const* type : { "n", "s", "p", "r", "u", "b" }) {
        std::vector<Song> const songs = report(type, type == std::string("n") ? "" : "1005");
        EXPECT_EQ(songs.size(), 3u) << type;
    }
    auto unknown = m_client->Get(playlist_target("x"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 400);
}

TEST_F(RadioServiceTest, ListsGoRoundTheCatalogue)
{
    std::vector<std::string> sids;
    // One "n" list and then three "p" lists give 12 sids; the expected ones wrap around the
    // catalogue, so with ten songs index 10 is catalogue[0] again.
    for (int list = 0; list < 4; ++list)
        for (Song const& song : report(list == 0 ? "n" : "p"))
            sids.push_back(song.at("sid"));
    std::vector<std::string> expected;
    std::vector<radio::DemoSong> const catalogue = m_service.catalogue();
    for (std::size_t index = 0; index < 12; ++index)
        expected.push_back(catalogue[index % catalogue.size()].sid);
    EXPECT_EQ(sids, expected);
}

TEST_F(RadioServiceTest, LikesUnlikesAndTrashesAreRemembered)
{
    // 1001 starts unliked, 1002 liked.
    auto next_like_of = [this](std::string const& sid) -> std::optional<std::string> {
        for (int list = 0; list < 10; ++list)
            for (Song const& song : report("p"))
                if (song.at("sid") == sid)
                    return song.at("like");
        return std::nullopt;
    };
    // As the expectations show, "r" sets a like, "u" clears it, and "b" drops the song from later
    // lists.
    report("r", "1001");
    EXPECT_EQ(next_like_of("1001"), "1");
    report("u", "1002");
    EXPECT_EQ(next_like_of("1002"), "0");
    report("u", "1001");
    EXPECT_EQ(next_like_of("1001"), "0");

    report("b", "1003");
    EXPECT_EQ(next_like_of("1003"), std::nullopt) << "a trashed song came back";
    // An unknown or empty sid changes nothing.
    report("b", "");
    report("b", "9999");
    // 1004 still arrives, and unliked, after the empty and unknown sids were trashed.
    EXPECT_EQ(next_like_of("1004"), "0");
}

TEST_F(RadioServiceTest, ListsRunDryOnceEverySongIsTrashed)
{
    for (radio::DemoSong const& song : m_service.catalogue())
        report("b", song.sid);
    auto reply = m_client->Get(playlist_target("n"));
    ASSERT_TRUE(reply);
    // With every song trashed, the reply is an empty song array, not an error.
    EXPECT_EQ(reply->body, R"({"r":0,"song":[]})");
}

TEST_F(RadioServiceTest, StreamIsAnMp3OfTheConfiguredLength)
{
    std::vector<Song> const songs = report("n");
    ASSERT_FALSE(songs.empty());
    // The stream path is the song's url with the service's base URL cut off the front.
    std::string const path = songs[0].at("url").substr(m_service.base_url().size());
    auto reply = m_client->Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "audio/mpeg");
    // A connection left open after the stream would hold stop() for seconds.
    EXPECT_EQ(reply->get_header_value("Connection"), "close");
    std::optional<double> const seconds = decoded_seconds(reply->body);
    ASSERT_TRUE(seconds.has_value()) << "the stream does not decode";
    // The decoded length must be within 0.2 s of song_seconds.
    EXPECT_NEAR(*seconds, m_options.song_seconds, 0.2);

    auto missing = m_client->Get("/song/9999.mp3");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(RadioServiceTest, CoverIsAJpegThatQtDecodes)
{
    std::vector<Song> const songs = report("n");
    ASSERT_FALSE(songs.empty());
    std::string const path = songs[0].at("picture").substr(m_service.base_url().size());
    auto reply = m_client->Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "image/jpeg");
    // Decoding the body as a JPEG with Qt must give a 300 by 300 image.
    QImage const cover = QImage::fromData(QByteArray(reply->body.data(), static_cast<qsizetype>(reply->body.size())), "JPEG");
    ASSERT_FALSE(cover.isNull());
    EXPECT_EQ(cover.width(), 300);
    EXPECT_EQ(cover.height(), 300);

    auto missing = m_client->Get("/cover/9999.jpg");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(RadioServiceTest, ScriptedRepliesAreUsedInOrderAndReportsStillCount)
{
    // The first scripted reply has an empty body and the default status, which the first request
    // shows to be 200; the third sets only a status, so its body is still a normal list of three.
    m_service.queue_reply({ .body = "" });
    m_service.queue_reply({ .body = "<html>busy</html>", .status = 503 });
    m_service.queue_reply({ .status = 500 });

    auto first = m_client->Get(playlist_target("r", "1001"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->body, "");
    auto second = m_client->Get(playlist_target("n"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 503);
    EXPECT_EQ(second->body, "<html>busy</html>");
    auto third = m_client->Get(playlist_target("p"));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 500);
    std::vector<std::string> misfiled;
    EXPECT_EQ(read_as_player(third->body, misfiled).size(), 3u);

    // The queue is used up, and the like sent with the first one counted.
    bool found = false;
    // The like sent with the first, scripted request must still show once 1001 comes round again.
    for (int list = 0; list < 10 && !found; ++list)
        for (Song const& song : report("p"))
            if (song.at("sid") == "1001") {
                EXPECT_EQ(song.at("like"), "1");
                found = true;
            }
    EXPECT_TRUE(found);
}

TEST_F(RadioServiceTest, ScriptedDelayHoldsTheReply)
{
    m_service.queue_reply({ .delay = 300ms });
    auto const begin = std::chrono::steady_clock::now();
    auto reply = m_client->Get(playlist_target("n"));
    ASSERT_TRUE(reply);
    // At least 300 ms must pass from sending to reply.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 300ms);
    EXPECT_EQ(reply->status, 200);
}

TEST_F(RadioServiceTest, StopCutsAPendingReplyShort)
{
    // The ten-minute delay is far beyond the client's 30-second read timeout, so only stop() can
    // end it within the wait below.
    m_service.queue_reply({ .delay = 10min });
    auto pending = std::async(std::launch::async, [this] { return m_client->Get(playlist_target("n")); });
    // Waiting for the request to appear in the log makes sure the reply is pending before stop()
    // runs.
    test_support::wait_until([this] { return !m_service.request_log().empty(); }, 10s, /*interval=*/5ms);
    ASSERT_EQ(m_service.request_log().size(), 1u);

    m_service.stop();
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
    auto reply = pending.get();
    // A cut reply shows either as no reply at all or as a status other than 200.
    EXPECT_TRUE(!reply || reply->status != 200);
    EXPECT_EQ(m_service.port(), 0);
}

TEST_F(RadioServiceTest, EachRequestIsRecordedAndLoggedOnOneLine)
{
    std::vector<std::string> const targets {
        "/", "/?from=mainsite&x", playlist_target("s", "1001"), "/nothing/here?a=1&&b=2",
    };
    std::vector<int> const statuses { 200, 200, 200, 404 };
    for (std::size_t index = 0; index < targets.size(); ++index) {
        auto reply = m_client->Get(targets[index]);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, statuses[index]) << targets[index];
    }

    std::vector<radio::LoggedRequest> const log = m_service.request_log();
    ASSERT_EQ(log.size(), targets.size());
    // Entry 1 is "/?from=mainsite&x": a key without "=" gets an empty value.
    EXPECT_EQ(log[1].path, "/");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(log[1].query, (Pairs { { "from", "mainsite" }, { "x", "" } }));
    EXPECT_EQ(log[2].method, "GET");
    EXPECT_EQ(log[2].path, k_playlist_path);
    EXPECT_EQ(log[2].query, (Pairs { { "type", "s" }, { "sid", "1001" }, { "pt", "0.0" }, { "channel", "0" },
                                { "pb", "64" }, { "from", "mainsite" }, { "r", "0123456789" } }));
    // The empty pair between "&&" is dropped.
    EXPECT_EQ(log[3].query, (Pairs { { "a", "1" }, { "b", "2" } }));
    // Entries are kept in the order they arrived, with times that never decrease.
    for (std::size_t index = 1; index < log.size(); ++index)
        EXPECT_LE(log[index - 1].time, log[index].time);

    std::ifstream file(m_log_path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), targets.size());
    // Each line of the file is a timestamp with milliseconds, then GET, then the target exactly as
    // sent; the regex_replace puts a backslash before each regex special character of the target
    // ($& is the matched character).
    for (std::size_t index = 0; index < targets.size(); ++index)
        EXPECT_TRUE(std::regex_match(lines[index],
            std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} GET )" + std::regex_replace(targets[index],
                std::regex(R"([.?*+^$()\[\]{}|\\])"), R"(\$&)"))))
            << lines[index];
}

TEST_F(RadioServiceTest, StartPageIsHtmlWhateverTheQuery)
{
    auto reply = m_client->Get("/?from=mainsite&r=0123456789");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // The page title is matched as UTF-8 bytes.
    EXPECT_NE(reply->body.find("<title>岚桐FM</title>"), std::string::npos);
}

TEST(RadioServiceStartTest, RefusesWhatItCannotServe)
{
    radio::RadioService first;
    radio::RadioServiceOptions options;
    options.port = 0;
    options.song_seconds = 2;
    options.log_file = "/dev/null";
    ASSERT_EQ(first.start(options), std::nullopt);
    // A service that is already running must refuse a second start.
    EXPECT_NE(first.start(options), std::nullopt) << "started twice";

    struct Case {
        char const* name;
        void (*change)(radio::RadioServiceOptions&, int busy_port);
    };
    Case const cases[] = {
        { "port in use", [](auto& o, int busy) { o.port = busy; } },
        { "port out of range", [](auto& o, int) { o.port = 65536; } },
        { "empty lists", [](auto& o, int) { o.songs_per_list = 0; } },
        { "songs without length", [](auto& o, int) { o.song_seconds = 0; } },
        { "log in a missing folder", [](auto& o, int) { o.log_file = "/nonexistent/folder/log"; } },
    };
    // Each case changes one field of a copy of the options; a fresh service must refuse it and be
    // left without a port. The busy port is the one that `first` still holds.
    for (Case const& test_case : cases) {
        radio::RadioServiceOptions changed = options;
        test_case.change(changed, first.port());
        radio::RadioService second;
        EXPECT_NE(second.start(changed), std::nullopt) << test_case.name;
        EXPECT_EQ(second.port(), 0) << test_case.name;
    }
}

} // namespace
