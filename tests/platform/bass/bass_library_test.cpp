#include "platform/bass/bass.h"

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/bass/early_start_seam.h"
#include "tests/support/process_status.h"
#include "tests/support/wait_until.h"

using namespace bass;
using namespace std::chrono_literals;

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

// An audio sink that counts the elements made of it. Ranked above every
// other, it is the first that choosing the default output tries, and it
// always opens: each choice makes exactly one.
std::atomic<int> g_counting_sinks_made { 0 };

struct CountingSink {
    GstBaseSink parent;
};

struct CountingSinkClass {
    GstBaseSinkClass parent_class;
};

G_DEFINE_TYPE(CountingSink, counting_sink, GST_TYPE_BASE_SINK)

void counting_sink_class_init(CountingSinkClass* sink_class)
{
    static GstStaticPadTemplate sink_pad = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
    GstElementClass* element_class = GST_ELEMENT_CLASS(sink_class);
    gst_element_class_add_static_pad_template(element_class, &sink_pad);
    gst_element_class_set_static_metadata(element_class, "Counting sink", "Sink/Audio", "Counts its elements", "tests");
}

void counting_sink_init(CountingSink*) { ++g_counting_sinks_made; }

// The default output is chosen once, wherever BASS_Init comes during the
// audio system's early start: it takes the choice that the start has begun
// and begins none beside it. The start pauses after each of its steps, and
// BASS_Init comes at once, between steps and after the end; each time in a
// fresh process, where the start has not run yet.
TEST(BassLibrary, DefaultOutputIsChosenOnceWheneverBassInitComes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr auto step_pause = std::chrono::milliseconds(150);
    for (auto const delay : { 0ms, 100ms, 250ms, 400ms, 800ms }) {
        SCOPED_TRACE(delay.count());
        EXPECT_EXIT(
            {
                gst_init(nullptr, nullptr);
                gst_element_register(nullptr, "countingsink", GST_RANK_PRIMARY + 1000, counting_sink_get_type());
                set_early_start_step_pause(step_pause);
                prepare_in_background();
                std::this_thread::sleep_for(delay);
                bool const started = BASS_Init(-1, 44100, 0, 0, nullptr) == 1;
                // Long enough for the rest of the start and for any choice it begins.
                test_support::wait_until([] { return g_counting_sinks_made > 0; }, 5s);
                std::this_thread::sleep_for(5 * step_pause + 500ms);
                std::_Exit(started && g_counting_sinks_made == 1 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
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
