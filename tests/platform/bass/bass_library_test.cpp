#include "platform/bass/bass.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/process_status.h"

using namespace bass;

namespace {

TEST(BassLibrary, VersionIsTwoPointFourInTheHighWord)
{
    EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u);
}

// Linking the library starts nothing: the audio system gets ready when the
// program asks, in the background or in BASS_Init. In a fresh process, where
// a start at load would show as its thread or as GStreamer already set up.
TEST(BassLibrary, LinkingStartsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool const idle_at_start = test_support::own_status_field("Threads") == 1 && !gst_is_initialized();
            prepare_in_background();
            bool const started = BASS_Init(0, 44100, 0, 0, nullptr) == 1 && gst_is_initialized();
            std::_Exit(idle_at_start && started ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(BassLibrary, StartsOnceUntilFreed)
{
    EXPECT_EQ(BASS_StreamCreateURL("http://127.0.0.1:1/a.mp3", 0, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(BASS_Free(), 0);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);

    ASSERT_EQ(BASS_Init(-1, 44100, 0, 0, nullptr), 1);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_EQ(BASS_Init(-1, 44100, 0, 0, nullptr), 0);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_EQ(BASS_Init(0, 44100, 0, 0, nullptr), 0);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_EQ(BASS_Free(), 1);

    EXPECT_EQ(BASS_Init(7, 44100, 0, 0, nullptr), 0);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_EQ(BASS_Init(0, 44100, 0, 0, nullptr), 1);
    EXPECT_EQ(BASS_Free(), 1);
}

void ignore_sync(HSYNC, DWORD, DWORD, void*) { }

// Every call on a handle that names no stream fails with its error value.
TEST(BassLibrary, HandleZeroGivesTheErrorValues)
{
    ASSERT_EQ(BASS_Init(-1, 44100, 0, 0, nullptr), 1);
    constexpr QWORD no_bytes = static_cast<QWORD>(-1);
    struct Case {
        char const* call;
        std::function<bool()> gives_error_value;
    } const cases[] = {
        { "BASS_ChannelPlay", [] { return BASS_ChannelPlay(0, 1) == 0; } },
        { "BASS_ChannelPause", [] { return BASS_ChannelPause(0) == 0; } },
        { "BASS_ChannelStop", [] { return BASS_ChannelStop(0) == 0; } },
        { "BASS_ChannelSetSync", [] { return BASS_ChannelSetSync(0, BASS_SYNC_END, 0, ignore_sync, nullptr) == 0; } },
        { "BASS_ChannelRemoveSync", [] { return BASS_ChannelRemoveSync(0, 1) == 0; } },
        { "BASS_ChannelGetPosition", [] { return BASS_ChannelGetPosition(0, BASS_POS_BYTE) == no_bytes; } },
        { "BASS_ChannelGetLength", [] { return BASS_ChannelGetLength(0, BASS_POS_BYTE) == no_bytes; } },
        { "BASS_ChannelBytes2Seconds", [] { return BASS_ChannelBytes2Seconds(0, 1000) < 0; } },
        { "BASS_StreamFree", [] { return BASS_StreamFree(0) == 0; } },
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.call);
        BASS_GetVersion(); // clears the error code
        EXPECT_TRUE(item.gives_error_value());
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
    BASS_Free();
}

}
