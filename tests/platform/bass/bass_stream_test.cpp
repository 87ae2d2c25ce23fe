#include "platform/bass/bass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <httplib.h>

#include "tests/platform/bass/audio_test_server.h"

using namespace bass;
using namespace std::chrono_literals;
using bass_test::AudioFormat;
using bass_test::AudioTestServer;
using bass_test::encode_audio;

namespace {

// Polls until `done` holds or `limit` has passed; whether it holds.
template <typename Predicate>
bool wait_until(Predicate done, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Bytes of `seconds` of 16-bit samples.
constexpr double bytes_of(double seconds, int rate = 44100, int channels = 2)
{
    return seconds * rate * channels * 2;
}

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

// The length, in bytes of 16-bit output at the stream's own rate and channel
// count, is known as soon as the stream is open. (A minute: read from the
// network, an Ogg file's length comes from its last page but one, 0.35 s
// short here, and one of less than 128 KiB gets only an estimate.)
TEST_F(BassStream, LengthOfEachFormatIsKnownOnOpening)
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
        QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
        EXPECT_NEAR(static_cast<double>(length), bytes_of(60.0, item.rate, item.channels), bytes_of(0.6, item.rate, item.channels));
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, length), 60.0, 0.6);
        EXPECT_EQ(BASS_StreamFree(stream), 1);
    }
}

}
