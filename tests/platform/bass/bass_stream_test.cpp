#include "platform/bass/bass.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "platform/handles/owned.h"
#include "tests/support/audio_test_server.h"
#include "tests/support/process_status.h"
#include "tests/support/throttled_link.h"
#include "tests/support/wait_until.h"

using namespace bass;
using namespace std::chrono_literals;
using test_support::AudioFormat;
using test_support::AudioTestServer;
using test_support::encode_audio;
using test_support::own_status_field;
using test_support::wait_until;

namespace {

// Bytes of `seconds` of 16-bit samples.
constexpr double bytes_of(double seconds, int rate = 44100, int channels = 2)
{
    return seconds * rate * channels * 2;
}

constexpr QWORD length_unknown = static_cast<QWORD>(-1);

QWORD position_of(HSTREAM stream)
{
    return BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
}

class BassStream : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new AudioTestServer;
        s_server->serve("/one.mp3", encode_audio(AudioFormat::Mp3, 1.0), "audio/mpeg");
        s_server->serve("/three.mp3", encode_audio(AudioFormat::Mp3, 3.0), "audio/mpeg");
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { ASSERT_EQ(BASS_Init(-1, 44100, 0, 0, nullptr), 1); }
    void TearDown() override { BASS_Free(); }

    static HSTREAM open(std::string const& path)
    {
        return BASS_StreamCreateURL(s_server->url(path).c_str(), 0, 0, nullptr, nullptr);
    }

    static inline AudioTestServer* s_server = nullptr;
};

TEST_F(BassStream, PlaysPausesAndResumes)
{
    HSTREAM stream = open("/three.mp3");
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(position_of(stream), 0u);

    ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
    ASSERT_TRUE(wait_until([&] { return position_of(stream) > bytes_of(0.2); }, 3s));
    ASSERT_EQ(BASS_ChannelPause(stream), 1);
    QWORD paused = position_of(stream);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(position_of(stream), paused);
    EXPECT_EQ(BASS_ChannelPause(stream), 0);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTPLAYING);

    ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);
    EXPECT_TRUE(wait_until([&] { return position_of(stream) > paused + bytes_of(0.1); }, 3s));
    // In real time: far from the whole song at once.
    EXPECT_LT(position_of(stream), paused + bytes_of(1.5));
    EXPECT_EQ(BASS_StreamFree(stream), 1);
}

// The position moves with the clock, not in steps of the audio's buffers:
// read at any moment of playing, it is within 50 ms of the time played.
// Readings that the reading thread itself was late for are left out.
TEST_F(BassStream, PositionFollowsTheClockWhilePlaying)
{
    HSTREAM stream = open("/three.mp3");
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
    using Seconds = std::chrono::duration<double>;
    auto const started = std::chrono::steady_clock::now();
    std::vector<double> leads; // position minus time since the start of playing
    while (std::chrono::steady_clock::now() - started < 1.5s) {
        auto const before = std::chrono::steady_clock::now();
        double const position = BASS_ChannelBytes2Seconds(stream, position_of(stream));
        auto const after = std::chrono::steady_clock::now();
        if (after - before < 5ms)
            leads.push_back(position - Seconds(before - started + (after - before) / 2).count());
        std::this_thread::sleep_for(7ms);
    }
    ASSERT_GT(leads.size(), 20u);
    std::vector<double> sorted = leads;
    std::sort(sorted.begin(), sorted.end());
    double const typical = sorted[sorted.size() / 2];
    double farthest = 0;
    for (double lead : leads)
        farthest = std::max(farthest, std::abs(lead - typical));
    EXPECT_LT(farthest, 0.05) << "seconds from the typical lead of the position";
    EXPECT_EQ(BASS_StreamFree(stream), 1);
}

// The length, in bytes of 16-bit output at the stream's own rate and channel
// count, is known soon after opening: the stream does not wait for it before
// it can play. The wait is bounded well above what a busy machine needs; the
// length is in fact known at once, or for an Ogg file once its last page has
// been read.
TEST_F(BassStream, LengthOfEachFormatIsKnownSoonAfterOpening)
{
    struct Case {
        char const* path;
        AudioFormat format;
        int rate;
        int channels;
    } const cases[] = {
        { "/long.mp3", AudioFormat::Mp3, 44100, 2 },
        { "/long-mono.mp3", AudioFormat::Mp3, 22050, 1 },
        { "/long.ogg", AudioFormat::OggVorbis, 44100, 2 },
        { "/long.m4a", AudioFormat::M4aAac, 48000, 2 },
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.path);
        std::string body = encode_audio(item.format, 60.0, item.rate, item.channels);
        ASSERT_FALSE(body.empty());
        s_server->serve(item.path, body, "application/octet-stream");
        HSTREAM stream = open(item.path);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        QWORD length = length_unknown;
        EXPECT_TRUE(wait_until([&] {
            length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
            return length != length_unknown;
        }, 5s));
        EXPECT_NEAR(static_cast<double>(length), bytes_of(60.0, item.rate, item.channels), bytes_of(0.6, item.rate, item.channels));
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, length), 60.0, 0.6);
        EXPECT_EQ(BASS_StreamFree(stream), 1);
    }
}

// An ID3v2 tag of `size` bytes of padding, as a tag with a cover picture
// comes before the audio.
std::string id3v2_tag(std::size_t size)
{
    std::string tag = "ID3\x03";
    tag += std::string("\0\0", 2);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += static_cast<char>((size >> shift) & 0x7F);
    return tag + std::string(size, '\0');
}

// Over a slow link (48 KB/s, 50 ms each way), the length is known as soon as
// the stream has opened whenever the server sends the size: from the header
// of a VBR MP3 or a WAV file, and for an MP3 without a header that gives its
// length from its size at the bit rate of its first frame (its tags left
// out), until its parser has an estimate of its own. A stream of unknown size
// opens without waiting for its length.
TEST_F(BassStream, LengthIsKnownWhenTheStreamOpensOverASlowLink)
{
    test_support::ThrottledLink const link(s_server->port(), { 48 * 1024, 50ms });
    struct Case {
        char const* path;
        std::string body;
    } const cases[] = {
        { "/slow-cbr.mp3", encode_audio(AudioFormat::Mp3, 20.0) },
        { "/slow-tagged.mp3", id3v2_tag(64 * 1024) + encode_audio(AudioFormat::Mp3, 20.0) }, // 4 s of 128 kbit/s in tags
        { "/slow-vbr.mp3", encode_audio(AudioFormat::Mp3Vbr, 20.0) },
        { "/slow.wav", encode_audio(AudioFormat::Wav, 20.0, 22050, 1) },
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.path);
        ASSERT_GT(item.body.size(), 64u * 1024);
        s_server->serve(item.path, item.body, "application/octet-stream");
        HSTREAM stream = BASS_StreamCreateURL(link.url(item.path).c_str(), 0, 0, nullptr, nullptr);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        QWORD const length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
        EXPECT_NE(length, length_unknown) << BASS_ErrorGetCode();
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, length), 20.0, 1.0);
        EXPECT_EQ(BASS_StreamFree(stream), 1);
    }

    s_server->serve_streamed("/slow-live.mp3", encode_audio(AudioFormat::Mp3, 20.0), "audio/mpeg");
    HSTREAM stream = BASS_StreamCreateURL(link.url("/slow-live.mp3").c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), length_unknown);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_EQ(BASS_StreamFree(stream), 1);
}

// Whether GStreamer's plugin `name` has been loaded into this process.
bool plugin_loaded(char const* name)
{
    handles::Owned<GstPlugin, gst_object_unref> const plugin(gst_registry_find_plugin(gst_registry_get(), name));
    return plugin && gst_plugin_is_loaded(plugin.get());
}

// MP3 is decoded by mpg123, not by libav, whose plugin pulls in well over a
// hundred libraries before the first sound. In a process of its own, as
// other formats of this suite load libav.
TEST_F(BassStream, Mp3IsDecodedWithoutLibav)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HSTREAM stream = open("/one.mp3");
            bool const played = stream != 0 && BASS_ChannelPlay(stream, 1) == 1;
            std::_Exit(played && plugin_loaded("mpg123") && !plugin_loaded("libav") ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Choosing the output prints nothing, on a machine without sound as well: no
// output is tried that can only fail there out loud. In a process of its
// own, where the outputs are tried afresh; the first stream waits for them.
TEST_F(BassStream, ChoosingTheOutputPrintsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HSTREAM stream = open("/one.mp3");
            std::fflush(nullptr);
            std::_Exit(stream != 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

// A stream of unknown size, as a live one comes: its length is not known
// before it has been decoded to its end, and restarting opens it anew.
TEST_F(BassStream, StreamOfUnknownSize)
{
    s_server->serve_streamed("/streamed.mp3", encode_audio(AudioFormat::Mp3, 10.0), "audio/mpeg");
    HSTREAM stream = open("/streamed.mp3");
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), static_cast<QWORD>(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);

    ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
    ASSERT_TRUE(wait_until([&] { return position_of(stream) > bytes_of(0.4); }, 3s));
    ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
    EXPECT_LT(position_of(stream), bytes_of(0.3));
    EXPECT_TRUE(wait_until([&] { return position_of(stream) > bytes_of(0.1); }, 3s));
    EXPECT_EQ(BASS_StreamFree(stream), 1);
}

// Without the buffer splitter (a machine without GStreamer's "bad" plugins)
// streams still open and play, in the decoder's own buffers. In a process of
// its own, whose registry has the splitter taken out before the first stream.
TEST_F(BassStream, PlaysWithoutTheBufferSplitter)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using ElementOwner = handles::Owned<GstElement, gst_object_unref>;
    EXPECT_EXIT(
        {
            GstRegistry* registry = gst_registry_get();
            if (GstPluginFeature* splitter = gst_registry_lookup_feature(registry, "audiobuffersplit")) {
                gst_registry_remove_feature(registry, splitter);
                gst_object_unref(splitter);
            }
            ElementOwner const made(gst_element_factory_make("audiobuffersplit", nullptr));
            HSTREAM stream = open("/three.mp3");
            bool const played = !made && stream != 0 && BASS_ChannelPlay(stream, 1) == 1
                && wait_until([&] { return position_of(stream) > bytes_of(0.5); }, 3s);
            std::_Exit(played ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// What an end procedure saw. It moves on as the player does: its stream
// stopped and freed, the next one opened and started, all from the
// procedure's own thread.
struct SongChange {
    std::mutex mutex;
    int calls = 0;
    std::thread::id thread;
    HSTREAM ended = 0;
    HSTREAM next = 0;
    std::string next_url;
};

void move_to_next_song(HSYNC sync, DWORD channel, DWORD data, void* user)
{
    auto& change = *static_cast<SongChange*>(user);
    BASS_ChannelRemoveSync(channel, sync);
    BASS_ChannelStop(channel);
    BASS_StreamFree(channel);
    HSTREAM next = BASS_StreamCreateURL(change.next_url.c_str(), 0, 0, nullptr, nullptr);
    BASS_ChannelPlay(next, 1);
    std::lock_guard lock(change.mutex);
    ++change.calls;
    change.thread = std::this_thread::get_id();
    change.ended = channel;
    change.next = next;
}

void count_call(HSYNC, DWORD, DWORD, void* user)
{
    ++*static_cast<std::atomic<int>*>(user);
}

TEST_F(BassStream, EndSyncRunsOnceOnTheLibrarysThread)
{
    SongChange change;
    change.next_url = s_server->url("/three.mp3");
    std::atomic<int> withdrawn_calls { 0 };
    HSTREAM stream = open("/one.mp3");
    ASSERT_NE(stream, 0u);
    HSYNC sync = BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, move_to_next_song, &change);
    HSYNC withdrawn = BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, count_call, &withdrawn_calls);
    ASSERT_NE(sync, 0u);
    ASSERT_NE(withdrawn, 0u);
    EXPECT_NE(sync, withdrawn);
    EXPECT_EQ(BASS_ChannelRemoveSync(stream, withdrawn), 1);
    EXPECT_EQ(BASS_ChannelRemoveSync(stream, withdrawn), 0);
    EXPECT_EQ(BASS_ChannelSetSync(stream, 3, 0, count_call, &withdrawn_calls), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);

    ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
    ASSERT_TRUE(wait_until([&] { std::lock_guard lock(change.mutex); return change.calls > 0; }, 10s));
    std::this_thread::sleep_for(500ms);
    std::lock_guard lock(change.mutex);
    EXPECT_EQ(change.calls, 1);
    EXPECT_EQ(withdrawn_calls, 0);
    EXPECT_NE(change.thread, std::this_thread::get_id());
    EXPECT_EQ(change.ended, stream);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), static_cast<QWORD>(-1)); // freed
    ASSERT_NE(change.next, 0u);
    EXPECT_GT(position_of(change.next), bytes_of(0.1));
}

TEST_F(BassStream, StopSilencesAndPlayGoesOnFromThere)
{
    std::atomic<int> ends { 0 };
    HSTREAM stream = open("/one.mp3");
    ASSERT_NE(stream, 0u);
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, count_call, &ends);
    ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
    ASSERT_TRUE(wait_until([&] { return position_of(stream) > bytes_of(0.3); }, 3s));
    EXPECT_EQ(BASS_ChannelStop(stream), 1);
    QWORD stopped = position_of(stream);
    EXPECT_LT(stopped, bytes_of(0.8));
    std::this_thread::sleep_for(1s); // past the end the song would have reached
    EXPECT_EQ(position_of(stream), stopped);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(BASS_ChannelStop(stream), 1);
    EXPECT_EQ(BASS_ChannelPause(stream), 0);

    // Playing a stopped stream opens it again where it stopped.
    ASSERT_EQ(BASS_ChannelPlay(stream, 0), 1);
    EXPECT_GE(position_of(stream) + bytes_of(0.05), stopped);
    ASSERT_TRUE(wait_until([&] { return ends == 1; }, 5s));
    EXPECT_NEAR(static_cast<double>(position_of(stream)), static_cast<double>(BASS_ChannelGetLength(stream, BASS_POS_BYTE)), bytes_of(0.05));

    // And from its start on request, to its end once more.
    ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
    EXPECT_LT(position_of(stream), stopped);
    ASSERT_TRUE(wait_until([&] { return ends == 2; }, 5s));
}

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
int closed_port()
{
    int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(socket_fd);
    return ntohs(address.sin_port);
}

TEST_F(BassStream, UrlThatGivesNoAudioGivesZero)
{
    std::string noise(20000, '\0');
    unsigned state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>(state >> 16);
    }
    s_server->serve("/page.html", "<html><body>" + std::string(4000, 'x') + "</body></html>", "text/html");
    s_server->serve("/noise.mp3", noise, "audio/mpeg");
    s_server->serve("/empty.mp3", "", "audio/mpeg");
    struct Case {
        char const* name;
        std::string url;
        int error;
    } const cases[] = {
        { "nothing listens", "http://127.0.0.1:" + std::to_string(closed_port()) + "/a.mp3", BASS_ERROR_FILEOPEN },
        { "not found", s_server->url("/missing.mp3"), BASS_ERROR_FILEOPEN },
        { "not a URL", "http://", BASS_ERROR_FILEOPEN },
        { "another scheme", "file:///etc/hostname", BASS_ERROR_FILEOPEN },
        { "a web page", s_server->url("/page.html"), BASS_ERROR_FORMAT },
        { "random bytes", s_server->url("/noise.mp3"), BASS_ERROR_FORMAT },
        { "an empty body", s_server->url("/empty.mp3"), BASS_ERROR_FORMAT },
        { "no answer", s_server->url("/no-answer"), BASS_ERROR_TIMEOUT },
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.name);
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(BASS_StreamCreateURL(item.url.c_str(), 0, 0, nullptr, nullptr), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), item.error);
        // It gives up in bounded time (the margin is for a loaded machine).
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(k_stream_open_timeout_ms) + 5s);
    }
}

// An https server whose certificate no authority signed: the stream must not
// open, whatever it serves.
TEST_F(BassStream, HttpsCertificateIsVerified)
{
    auto folder = std::filesystem::temp_directory_path() / ("bass_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string key = (folder / "key.pem").string();
    std::string certificate = (folder / "certificate.pem").string();
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + certificate + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    httplib::SSLServer server(certificate.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    std::string song = encode_audio(AudioFormat::Mp3, 1.0);
    server.Get("/one.mp3", [&](httplib::Request const&, httplib::Response& response) {
        response.set_content(song, "audio/mpeg");
    });
    server.set_keep_alive_max_count(1);
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });

    std::string url = "https://127.0.0.1:" + std::to_string(port) + "/one.mp3";
    EXPECT_EQ(BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);

    server.stop();
    thread.join();
    std::filesystem::remove_all(folder);
}

TEST_F(BassStream, StreamsCreatedPlayedAndFreedLeaveNothingBehind)
{
    auto play_briefly = [&](int count) {
        for (int i = 0; i < count; ++i) {
            HSTREAM stream = open("/three.mp3");
            ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
            ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, count_call, nullptr), 0u);
            ASSERT_EQ(BASS_ChannelPlay(stream, 1), 1);
            ASSERT_TRUE(wait_until([&] { return position_of(stream) > 0; }, 3s));
            if (i % 2) {
                ASSERT_EQ(BASS_ChannelStop(stream), 1);
            }
            ASSERT_EQ(BASS_StreamFree(stream), 1);
        }
    };
    play_briefly(20); // GStreamer's first-use allocations and thread pools
    long threads = own_status_field("Threads");
    long memory = own_status_field("VmRSS");
    play_briefly(200);
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(own_status_field("Threads"), threads + 2);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "resident memory is not compared under AddressSanitizer: its quarantine holds freed memory back "
                 << "(now " << own_status_field("VmRSS") - memory << " kB more)";
#endif
    EXPECT_LT(own_status_field("VmRSS") - memory, 4096) << "kB";
}

// Streams used from several threads at once, each call on its own stream or
// on another's that may be freed meanwhile: every call on an own stream
// succeeds and nothing locks up or crashes.
TEST_F(BassStream, CallsFromSeveralThreadsAtOnce)
{
    std::atomic<HSTREAM> latest { 0 };
    std::atomic<bool> done { false };
    std::atomic<int> ends { 0 };
    std::atomic<int> failures { 0 };
    auto use_streams = [&] {
        for (int i = 0; i < 8; ++i) {
            HSTREAM stream = open(i % 2 ? "/one.mp3" : "/three.mp3");
            latest = stream;
            bool ok = stream != 0
                && BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, count_call, &ends) != 0
                && BASS_ChannelPlay(stream, 1) == 1;
            ok = ok && wait_until([&] { return position_of(stream) > 0; }, 3s);
            ok = ok && BASS_ChannelPause(stream) == 1 && BASS_ChannelPlay(stream, 0) == 1;
            ok = ok && wait_until([&] { return BASS_ChannelGetLength(stream, BASS_POS_BYTE) != length_unknown; }, 3s);
            ok = ok && BASS_ChannelStop(stream) == 1 && BASS_StreamFree(stream) == 1;
            if (!ok)
                ++failures;
        }
    };
    // Asks about whichever stream was opened last, as a timer would, and
    // syncs on it and withdraws.
    std::thread poker([&] {
        while (!done) {
            HSTREAM stream = latest;
            BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, BASS_POS_BYTE));
            BASS_ChannelGetLength(stream, BASS_POS_BYTE);
            BASS_ChannelRemoveSync(stream, BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, count_call, &ends));
            std::this_thread::sleep_for(1ms);
        }
    });
    std::vector<std::thread> users;
    for (int i = 0; i < 4; ++i)
        users.emplace_back(use_streams);
    for (auto& user : users)
        user.join();
    done = true;
    poker.join();
    EXPECT_EQ(failures, 0);
}

}

