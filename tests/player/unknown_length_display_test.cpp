// The display of a song whose length the audio library cannot tell.

#include <chrono>
#include <thread>

#include "platform/bass/bass.h"
#include "player/player_state.h"
#include "player/player_window.h"
#include "tests/support/audio_test_server.h"
#include "tests/support/wait_until.h"
#include "tests/player/main_window_fixture.h"

using namespace player;

namespace {

// A live stream has no length: the total shows as 0:0:0 over an empty bar,
// while the elapsed time runs.
TEST_F(MainWindowTest, UnknownLengthShowsNoTotalWhileTheElapsedTimeRuns)
{
    test_support::AudioTestServer server;
    server.serve_streamed("/live.mp3", test_support::encode_audio(test_support::AudioFormat::Mp3, 20.0), "audio/mpeg");
    ASSERT_EQ(bass::BASS_Init(-1, 44100, 0, 0, nullptr), 1);
    struct Library {
        ~Library()
        {
            bass::BASS_Free();
            stream_channel = 0;
        }
    } const library_freed_at_the_end;
    stream_channel = bass::BASS_StreamCreateURL(server.url("/live.mp3").c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(stream_channel, 0u);
    ASSERT_EQ(bass::BASS_ChannelGetLength(stream_channel, bass::BASS_POS_BYTE), static_cast<bass::QWORD>(-1));
    bass::BASS_ChannelPlay(stream_channel, 1);
    test_support::wait_until([] { return bass::BASS_ChannelGetPosition(stream_channel, bass::BASS_POS_BYTE) >= 44100 * 4; },
        std::chrono::seconds(5));

    on_timer_tick();
    EXPECT_NE(read(k_elapsed_time_unit, k_label_text), "0:0:0");
    EXPECT_EQ(read(k_total_time_unit, k_label_text), "0:0:0");
    EXPECT_EQ(read(k_progress_unit, k_progress_maximum), 0); // nothing to fill
}

}
