// The handlers of the window's controls and of its display timer, called as
// the window's events call them, against the stand-in radio service.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "player/player_window.h"
#include "player/playlist.h"
#include "tests/player/player_operation_fixture.h"

using namespace player;
using namespace player_test;
using namespace std::chrono_literals;
using runtime::Text;

namespace {

// Each field is printed unpadded; for example, 3661 seconds is 1 hour with 61 seconds left, which
// is 1 minute and 1 second, so "1:1:1".
TEST(SecondsToHms, HoursMinutesAndSecondsWithoutLeadingZeros)
{
    struct Case {
        std::int32_t seconds;
        Text shown;
    } const cases[] = {
        { 0, "0:0:0" },
        { 9, "0:0:9" },
        { 59, "0:0:59" },
        { 60, "0:1:0" },
        { 125, "0:2:5" },
        { 3599, "0:59:59" },
        { 3600, "1:0:0" },
        { 3661, "1:1:1" },
        { 86399, "23:59:59" },
        { -1, "0:0:0" }, // the library's error value while no stream plays
    };
    // Streaming the seconds into the failure message shows which row failed.
    for (auto const& c : cases)
        EXPECT_EQ(seconds_to_hms(c.seconds), c.shown) << c.seconds;
}

using ControlHandlersTest = PlayerOperationTest;

// Where the current stream is, in seconds, unrounded.
double played_seconds()
{
    // Converts the byte position with the library's own conversion, so the result is fractional
    // and follows the stream's format.
    return bass::BASS_ChannelBytes2Seconds(stream_channel, bass::BASS_ChannelGetPosition(stream_channel, bass::BASS_POS_BYTE));
}

TEST_F(ControlHandlersTest, TicksShowThePositionAndTheLengthInTheLabelsAndTheBar)
{
    // The fixture has the service serve two-second songs, which is why the total label must read
    // "0:0:2" and the bar's maximum 2.
    player_operation(1); // a song of two seconds
    ASSERT_NE(stream_channel, 0u);
    // A song starts before its length is known; the length follows soon.
    ASSERT_TRUE(pump_until([] { return bass::BASS_ChannelGetLength(stream_channel, bass::BASS_POS_BYTE) != bass::QWORD(-1); }, 5s));
    struct Case {
        // Each row resumes where the previous one paused, so positions add up across rows.
        double played_at_least; // seconds, then paused
        Text elapsed;
        int position;
    } const cases[] = {
        { 0.0, "0:0:0", 0 },
        { 1.0, "0:0:1", 1 },
    };
    for (auto const& c : cases) {
        bass::BASS_ChannelPlay(stream_channel, 0);
        ASSERT_TRUE(pump_until([&] { return played_seconds() >= c.played_at_least; }, 5s));
        bass::BASS_ChannelPause(stream_channel);
        // Stopping before the next whole second keeps the expected text valid; the second row, for
        // instance, must pause between 1.0 and 2.0 seconds to show "0:0:1" and position 1.
        ASSERT_LT(played_seconds(), c.played_at_least + 1.0) << "the song ran on too far to test";
        // The tick is called directly, without waiting for the timer, so the labels read next
        // reflect exactly the paused position.
        on_timer_tick();
        EXPECT_EQ(read(k_elapsed_time_unit, k_label_text), c.elapsed);
        EXPECT_EQ(read(k_progress_unit, k_progress_position), c.position);
        EXPECT_EQ(read(k_total_time_unit, k_label_text), "0:0:2");
        EXPECT_EQ(read(k_progress_unit, k_progress_maximum), 2); // the design's is 100
    }
}

TEST_F(ControlHandlersTest, PlayPauseWithoutAStreamChangesNothing)
{
    ASSERT_EQ(stream_channel, 0u);
    // Both starting states are tried: pressed with interval 1000 and released with interval 0;
    // either must come back unchanged.
    for (int state : { 1, 0 }) {
        int const interval = state == 1 ? 1000 : 0;
        write(k_play_pause_unit, k_toggle_state, state);
        write(k_display_timer_unit, k_tick_interval, interval);
        on_play_pause_clicked();
        EXPECT_EQ(read(k_play_pause_unit, k_toggle_state), state);
        EXPECT_EQ(read(k_display_timer_unit, k_tick_interval), interval);
    }
}

TEST_F(ControlHandlersTest, PauseStopsTheDisplayAndNextOrTrashStartBothAgain)
{
    struct Case {
        char const* control;
        std::function<void()> click;
        std::string report;
    } const cases[] = {
        { "next", on_next_clicked, "s" },
        { "trash", on_trash_clicked, "b" },
    };
    player_operation(1);
    // Rows run in order on the same player, so the trash row pauses the stream that the next click
    // opened.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.control);
        // Kept so the click can be shown to have replaced the paused stream with a new one.
        bass::HSTREAM const paused = stream_channel;
        on_play_pause_clicked();
        EXPECT_EQ(read(k_play_pause_unit, k_toggle_state), 0);
        EXPECT_EQ(read(k_display_timer_unit, k_tick_interval), 0);

        c.click();
        // The service's last playlist request must carry the report type of the clicked control.
        EXPECT_EQ(report_types().back(), c.report);
        EXPECT_NE(stream_channel, paused);
        EXPECT_EQ(read(k_play_pause_unit, k_toggle_state), 1);
        EXPECT_EQ(read(k_display_timer_unit, k_tick_interval), 1000);
    }
}

}
