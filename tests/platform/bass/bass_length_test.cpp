#include "platform/bass/bass.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/audio_test_server.h"
#include "tests/support/http_message.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/wait_until.h"
#include "tools/radio_service/mp3_encoder.h"
#include "tools/radio_service/tune_synthesiser.h"

using namespace bass;
using namespace std::chrono_literals;
using test_support::AudioFormat;
using test_support::AudioTestServer;
using test_support::decoded_seconds;
using test_support::encode_audio;
using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::wait_until;

namespace {

constexpr QWORD length_unknown = static_cast<QWORD>(-1);

// Calls `visit(offset, size)` for each page of a well-formed Ogg file, in
// order.
template <typename Visit>
void for_each_ogg_page(std::string const& ogg, Visit visit)
{
    for (std::size_t at = 0; at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0;) {
        std::size_t const segments = static_cast<unsigned char>(ogg[at + 26]);
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i)
            size += static_cast<unsigned char>(ogg[at + 27 + i]);
        visit(at, size);
        at += size;
    }
}

std::uint64_t little_endian(std::string const& bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The length that a Vorbis or Opus file in Ogg gives itself: the granule
// position of its last page, less Opus's pre-skip, at its granule rate.
double ogg_file_seconds(std::string const& ogg)
{
    std::size_t first_page = 0;
    std::uint64_t last_granule = 0;
    bool first = true;
    for_each_ogg_page(ogg, [&](std::size_t at, std::size_t) {
        if (first)
            first_page = at;
        first = false;
        last_granule = little_endian(ogg, at + 6, 8);
    });
    std::size_t const packet = first_page + 27 + static_cast<unsigned char>(ogg[first_page + 26]);
    if (ogg.compare(packet, 8, "OpusHead") == 0)
        return static_cast<double>(last_granule - little_endian(ogg, packet + 10, 2)) / 48000;
    return static_cast<double>(last_granule) / static_cast<double>(little_endian(ogg, packet + 12, 4));
}

// The CRC of an Ogg page, with its CRC field zero.
std::uint32_t ogg_crc(std::string_view page)
{
    std::uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// `ogg` with every page that begins in its last `tail` bytes claiming, by its
// granule position, to end at sample `granule`.
std::string with_granule_near_the_end(std::string ogg, std::size_t tail, std::uint64_t granule)
{
    for_each_ogg_page(ogg, [&](std::size_t at, std::size_t size) {
        if (at + tail < ogg.size())
            return;
        for (int i = 0; i < 8; ++i)
            ogg[at + 6 + i] = static_cast<char>(granule >> (8 * i));
        for (int i = 0; i < 4; ++i)
            ogg[at + 22 + i] = 0;
        std::uint32_t const crc = ogg_crc(std::string_view(ogg).substr(at, size));
        for (int i = 0; i < 4; ++i)
            ogg[at + 22 + i] = static_cast<char>(crc >> (8 * i));
    });
    return ogg;
}

// How a raw test server sends a file.
enum class Delivery {
    Ranges,         // with its size, and in byte ranges on request
    NoEndRanges,    // as Ranges, but a range that starts in the last 64 KiB is refused
    NoRanges,       // with its size, and "Accept-Ranges: none"
    Chunked,        // in chunks, without its size
    CloseDelimited, // without its size, ended by the end of the connection
};

RawReply file_reply(std::string const& request, std::string const& body, Delivery delivery)
{
    using test_support::http_reply;
    std::string const size = std::to_string(body.size());
    switch (delivery) {
    case Delivery::Ranges:
    case Delivery::NoEndRanges: {
        std::string const range = test_support::header_value(request, "Range"); // bytes=first-[last]
        if (!range.starts_with("bytes="))
            return { http_reply("200 OK", "Accept-Ranges: bytes\r\n", body) };
        std::size_t const dash = range.find('-');
        std::uint64_t const first = std::strtoull(range.c_str() + 6, nullptr, 10);
        std::uint64_t last = body.size() - 1;
        if (dash + 1 < range.size())
            last = std::min<std::uint64_t>(last, std::strtoull(range.c_str() + dash + 1, nullptr, 10));
        if (first > last || (delivery == Delivery::NoEndRanges && first > 0 && first + 64 * 1024 >= body.size()))
            return { http_reply("416 Range Not Satisfiable", "Content-Range: bytes */" + size + "\r\n", "") };
        return { http_reply("206 Partial Content",
            "Accept-Ranges: bytes\r\nContent-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/"
                + size + "\r\n",
            body.substr(first, last - first + 1)) };
    }
    case Delivery::NoRanges:
        return { http_reply("200 OK", "Accept-Ranges: none\r\n", body) };
    case Delivery::Chunked: {
        std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        for (std::size_t at = 0; at < body.size(); at += 4096) {
            std::string const chunk = body.substr(at, 4096);
            char size_line[32];
            std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk.size());
            reply += size_line + chunk + "\r\n";
        }
        return { reply + "0\r\n\r\n" };
    }
    case Delivery::CloseDelimited:
        return { "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body };
    }
    return {};
}

void count_call(HSYNC, DWORD, DWORD, void* user)
{
    ++*static_cast<std::atomic<int>*>(user);
}

class BassLength : public testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new AudioTestServer; }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { ASSERT_EQ(BASS_Init(-1, 44100, 0, 0, nullptr), 1); }
    void TearDown() override { BASS_Free(); }

    static inline AudioTestServer* s_server = nullptr;
};

// What the length did over a whole play-through, read every 2 ms: each
// reading after the position was read.
struct LengthWatch {
    bool opened = false;
    bool ended = false;
    bool known = false;          // a length was given
    int unknown_after_known = 0; // readings of "not known" after that
    int below_position = 0;      // readings below the position read just before
    double last = -1;            // seconds, at the end
};

// Plays the song at `url` to its end; with `restart_after` of 0 or more, it
// starts again from the beginning once that many seconds have passed.
LengthWatch watch_play_through(std::string const& url, double restart_after)
{
    LengthWatch watch;
    HSTREAM stream = BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr);
    std::atomic<int> ends { 0 };
    watch.opened = stream != 0 && BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, count_call, &ends) != 0
        && BASS_ChannelPlay(stream, 1) == 1;
    if (!watch.opened)
        return watch;
    auto const started = std::chrono::steady_clock::now();
    bool restart_due = restart_after >= 0;
    while (ends == 0 && std::chrono::steady_clock::now() - started < 30s) {
        if (restart_due && std::chrono::steady_clock::now() - started >= std::chrono::duration<double>(restart_after)) {
            restart_due = false;
            BASS_ChannelPlay(stream, 1);
        }
        QWORD const position = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
        QWORD const length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
        if (length == length_unknown) {
            watch.unknown_after_known += watch.known ? 1 : 0;
        } else {
            watch.known = true;
            watch.below_position += length < position ? 1 : 0;
        }
        std::this_thread::sleep_for(2ms);
    }
    watch.ended = ends > 0;
    QWORD const length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    if (length != length_unknown)
        watch.last = BASS_ChannelBytes2Seconds(stream, length);
    BASS_StreamFree(stream);
    return watch;
}

// Once the length is known, it stays known for the whole song, never below
// the position, and is the length of the decoded audio at the end: where the
// audio decoded runs past what the stream tells of its length, the length
// is the end of the decoded audio. An estimate from the size can fall
// microseconds short of the decoded audio; decoding runs up to 4 s ahead of
// playing, and only in a song longer than that does the last decoded audio
// wait for room in the read-ahead, for a fifth of a second, past that
// estimate: so these songs are 5 s long. Each row plays on a thread of its
// own, all at once.
TEST_F(BassLength, LengthHoldsFromStartToEnd)
{
    std::string const lying
        = with_granule_near_the_end(encode_audio(AudioFormat::OggVorbis, 6.0), 20 * 1024, 44100 * 9 / 2);
    struct Row {
        char const* name;
        std::string body;
        double restart_after = -1;
    } const rows[] = {
        { "a song of the stand-in service's encoder",
            radio::encode_mp3(radio::synthesise_tune(1, 5.0), 44100, 2).value_or("") },
        { "a CBR MP3 without a header", encode_audio(AudioFormat::Mp3, 5.0) },
        { "a low-rate Ogg Vorbis file", encode_audio(AudioFormat::OggVorbisLowRate, 5.0, 16000, 1) },
        // Its last pages claim that it ends at 4.5 s, which the decoding
        // passes soon after the song has started.
        { "an Ogg file whose last pages lie", lying },
        // Once the decoding has passed the claim, and before it has reached
        // the end.
        { "a restart after 1 s", lying, 1.0 },
    };
    std::vector<LengthWatch> watches(std::size(rows));
    std::vector<std::thread> players;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ASSERT_FALSE(rows[i].body.empty()) << rows[i].name;
        std::string const path = "/whole-" + std::to_string(i);
        s_server->serve(path, rows[i].body, "application/octet-stream");
        players.emplace_back(
            [&, i, url = s_server->url(path)] { watches[i] = watch_play_through(url, rows[i].restart_after); });
    }
    for (auto& player : players)
        player.join();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        LengthWatch const& watch = watches[i];
        ASSERT_TRUE(watch.opened) << BASS_ErrorGetCode();
        EXPECT_TRUE(watch.ended);
        EXPECT_TRUE(watch.known);
        EXPECT_EQ(watch.unknown_after_known, 0) << "readings of an unknown length";
        EXPECT_EQ(watch.below_position, 0) << "readings below the position";
        EXPECT_NEAR(watch.last, decoded_seconds(rows[i].body), 0.05);
    }
}

// The decoded audio counts from the start of each play-through: played to
// its end, a song's length is the end of its decoded audio; played again
// from its start, it is what the new play-through tells, not that end. Here
// the server has a longer song at the same address by the second time, whose
// parser's estimate comes within a second.
TEST_F(BassLength, ARestartCountsTheDecodedAudioAfresh)
{
    std::string const first_song = encode_audio(AudioFormat::Mp3, 2.0);
    std::string const second_song = encode_audio(AudioFormat::Mp3, 9.0);
    ASSERT_FALSE(first_song.empty());
    ASSERT_FALSE(second_song.empty());
    std::atomic<int> requests { 0 };
    RawHttpServer server([&](std::string const&) {
        return RawReply { test_support::http_reply("200 OK", "", requests++ == 0 ? first_song : second_song) };
    });
    HSTREAM stream = BASS_StreamCreateURL(server.url("/song.mp3").c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    std::atomic<int> ends { 0 };
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, count_call, &ends);
    ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
    ASSERT_TRUE(wait_until([&] { return ends == 1; }, 10s));
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE)),
        decoded_seconds(first_song), 0.05);

    // Once the parser has had the time it takes to estimate the new length.
    ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
    ASSERT_TRUE(wait_until(
        [&] { return BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, BASS_POS_BYTE)) > 1.5; }, 5s));
    QWORD const length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    ASSERT_NE(length, length_unknown);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, length), decoded_seconds(second_song), 0.1);
    EXPECT_EQ(BASS_StreamFree(stream), 1);
}

// The first length known of an Ogg Vorbis or Opus file is the file's own,
// from its last page, at any bit rate and length; the demuxer's figure falls
// short of it by up to a few pages, seconds at a low bit rate.
TEST_F(BassLength, OggLengthIsExactFromItsFirstReading)
{
    struct Case {
        char const* name;
        AudioFormat format;
        double seconds;
        int rate;
        int channels;
    } const cases[] = {
        { "Vorbis, 3 s", AudioFormat::OggVorbis, 3.0, 44100, 2 },
        { "Vorbis, 60 s", AudioFormat::OggVorbis, 60.0, 44100, 2 },
        { "Vorbis at 6.5 kbit/s, 3 s", AudioFormat::OggVorbisLowRate, 3.0, 16000, 1 },
        { "Vorbis at 6.5 kbit/s, 60 s", AudioFormat::OggVorbisLowRate, 60.0, 16000, 1 },
        { "Opus at 128 kbit/s, 3 s", AudioFormat::OggOpus, 3.0, 48000, 2 },
        { "Opus at 7 kbit/s, 1 s", AudioFormat::OggOpusLowRate, 1.0, 48000, 1 },
        { "Opus at 7 kbit/s, 60 s", AudioFormat::OggOpusLowRate, 60.0, 48000, 1 },
        { "Opus at 7 kbit/s, 10 min", AudioFormat::OggOpusLowRate, 600.0, 48000, 1 },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Case const& item = cases[i];
        SCOPED_TRACE(item.name);
        std::string const body = encode_audio(item.format, item.seconds, item.rate, item.channels);
        ASSERT_FALSE(body.empty());
        std::string const path = "/exact-" + std::to_string(i) + ".ogg";
        s_server->serve(path, body, "audio/ogg");
        HSTREAM stream = BASS_StreamCreateURL(s_server->url(path).c_str(), 0, 0, nullptr, nullptr);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        QWORD length = length_unknown;
        EXPECT_TRUE(wait_until([&] {
            length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
            return length != length_unknown;
        }, 5s, 1ms));
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, length), ogg_file_seconds(body), 0.1);
        EXPECT_EQ(BASS_StreamFree(stream), 1);
    }
}

// A stream freed while the read of its last page waits for the server does
// not wait for it: the read goes on alone until the answer has come, and
// then ends, without cutting the connection short (the HTTP source, stopped
// while its request is on its way, now and then crashes).
TEST_F(BassLength, FreeingAStreamLeavesTheReadOfItsEndToFinishAlone)
{
    std::string const body = encode_audio(AudioFormat::OggVorbis, 20.0);
    ASSERT_GT(body.size(), 128u * 1024); // the demuxer's search starts before the last page's read
    RawHttpServer server([&](std::string const& request) {
        RawReply reply = file_reply(request, body, Delivery::Ranges);
        std::string const range = test_support::header_value(request, "Range");
        std::uint64_t const first = range.starts_with("bytes=") ? std::strtoull(range.c_str() + 6, nullptr, 10) : 0;
        if (first + 64 * 1024 >= body.size())
            reply.delay_ms = 1500; // the read of the last page
        return reply;
    });
    HSTREAM stream = BASS_StreamCreateURL(server.url("/song.ogg").c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), length_unknown);
    std::size_t const sent_before = server.bytes_sent();
    auto const started = std::chrono::steady_clock::now();
    EXPECT_EQ(BASS_StreamFree(stream), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms) << "to free the stream";
    // The answer comes, and is taken.
    EXPECT_TRUE(wait_until([&] { return server.bytes_sent() >= sent_before + 64 * 1024; }, 5s));
    EXPECT_EQ(server.closed_by_clients(), 0);
}

// The end of an Ogg stream's first response waits for the demuxer's seek
// only where the source can seek: elsewhere no seek comes, and a song of a
// fraction of a second opens, and ends, as soon as it has been decoded.
TEST_F(BassLength, OggEndIsHeldOnlyWhereASeekCanCome)
{
    std::string const shortest = encode_audio(AudioFormat::OggVorbis, 0.1);
    std::string const short_song = encode_audio(AudioFormat::OggVorbis, 0.5);
    ASSERT_FALSE(shortest.empty());
    ASSERT_FALSE(short_song.empty());
    struct Mode {
        char const* name;
        Delivery delivery;
    } const modes[] = {
        { "in ranges", Delivery::Ranges },
        { "without ranges", Delivery::NoRanges },
        { "chunked", Delivery::Chunked },
        { "to the end of the connection", Delivery::CloseDelimited },
    };
    using Milliseconds = std::chrono::duration<double, std::milli>;
    for (auto const [name, delivery] : modes) {
        SCOPED_TRACE(name);
        RawHttpServer server([&](std::string const& request) {
            bool const shortest_asked = test_support::request_target(request) == "/shortest.ogg";
            return file_reply(request, shortest_asked ? shortest : short_song, delivery);
        });

        // Too short to fill a buffer of the output before the end of the data.
        auto started = std::chrono::steady_clock::now();
        HSTREAM stream = BASS_StreamCreateURL(server.url("/shortest.ogg").c_str(), 0, 0, nullptr, nullptr);
        EXPECT_NE(stream, 0u) << BASS_ErrorGetCode();
        Milliseconds const open_time = std::chrono::steady_clock::now() - started;
        EXPECT_LT(open_time.count(), 500) << "ms to open";
        BASS_StreamFree(stream);

        stream = BASS_StreamCreateURL(server.url("/short.ogg").c_str(), 0, 0, nullptr, nullptr);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        std::atomic<int> ends { 0 };
        BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, count_call, &ends);
        started = std::chrono::steady_clock::now();
        ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
        ASSERT_TRUE(wait_until([&] { return ends > 0; }, 5s, 1ms));
        Milliseconds const play_time = std::chrono::steady_clock::now() - started;
        EXPECT_LT(play_time.count(), 850) << "ms to play half a second";
        BASS_StreamFree(stream);
    }
}

// The Ogg demuxer sends its seeks from a thread of its own, each announced
// in its log just before it goes ("Pushing event seek ..."). Handed every
// message of the demuxer, this holds such a seek back for `seek_hold`; it
// counts the seeks it held.
std::chrono::milliseconds seek_hold {};
std::atomic<int> seeks_held { 0 };

void hold_back_demuxer_seeks(GstDebugCategory*, GstDebugLevel, gchar const*, gchar const* function, gint, GObject*,
    GstDebugMessage* message, gpointer)
{
    if (std::string_view(function) != "gst_ogg_demux_loop_push")
        return;
    if (std::string_view(gst_debug_message_get(message)).starts_with("Pushing event seek")) {
        ++seeks_held;
        std::this_thread::sleep_for(seek_hold);
    }
}

// Where the last page cannot be read apart (the server refuses that range),
// the length is the demuxer's, from its search near the end of the file: a
// fraction of a second short. It is the first length known, also when the
// demuxer's seek for that search comes after the source's first response
// has ended (the demuxer learns the length late; its seek is held back
// here), and over a fast link that hands over the file in a piece or two.
// Run in a process of its own, whose log of the demuxer goes to
// hold_back_demuxer_seeks: exits with the number of opens whose first length
// was not the demuxer's.
[[noreturn]] void open_ogg_files_without_their_end()
{
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(hold_back_demuxer_seeks, nullptr, nullptr);
    gst_debug_set_threshold_for_name("oggdemux", GST_LEVEL_DEBUG);
    struct Case {
        double seconds;
        std::chrono::milliseconds hold;
    } const cases[] = { { 60.0, 300ms }, { 10.0, 300ms }, { 10.0, 0ms } };
    int failures = 0;
    for (auto const& item : cases) {
        std::string const body = encode_audio(AudioFormat::OggVorbis, item.seconds);
        RawHttpServer const server(
            [&](std::string const& request) { return file_reply(request, body, Delivery::NoEndRanges); });
        seek_hold = item.hold;
        for (int run = 0; run < 3; ++run) {
            seeks_held = 0;
            std::size_t const requests_before = server.requests().size();
            HSTREAM stream = BASS_StreamCreateURL(server.url("/song.ogg").c_str(), 0, 0, nullptr, nullptr);
            QWORD length = length_unknown;
            bool const known = stream != 0 && wait_until([&] {
                length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
                return length != length_unknown;
            }, 5s);
            double const seconds = known ? BASS_ChannelBytes2Seconds(stream, length) : -1;
            BASS_StreamFree(stream);
            // The fixture holds: a seek was held back, and the last page
            // was asked for apart and refused.
            bool const held = item.hold == 0ms || seeks_held > 0;
            int refused = 0;
            std::vector<std::string> const requests = server.requests();
            for (std::size_t i = requests_before; i < requests.size(); ++i) {
                std::string const range = test_support::header_value(requests[i], "Range");
                std::uint64_t const first
                    = range.starts_with("bytes=") ? std::strtoull(range.c_str() + 6, nullptr, 10) : 0;
                refused += first > 0 && first + 64 * 1024 >= body.size() ? 1 : 0;
            }
            if (!known || seconds < item.seconds - 0.5 || seconds > item.seconds + 0.05 || !held || refused == 0) {
                std::fprintf(stderr,
                    "%.0f s, seek held %lld ms: first length %.3f s, %d seeks held, %d ranges refused\n", item.seconds,
                    static_cast<long long>(item.hold.count()), seconds, seeks_held.load(), refused);
                ++failures;
            }
        }
    }
    std::_Exit(failures);
}

TEST_F(BassLength, OggLengthWithoutTheLastPageIsTheDemuxers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(open_ogg_files_without_their_end(), testing::ExitedWithCode(0), "");
}

}
