// The real player's controls, clicked where the window's design puts them.

#include <thread>

#include "tests/e2e/player_fixture.h"

namespace e2e {

namespace {

using Clock = std::chrono::system_clock;

// Seconds from `from` to `to`.
double seconds_between(Clock::time_point from, Clock::time_point to)
{
    // For example, two points 1.6 s apart give 1.6.
    return std::chrono::duration<double>(to - from).count();
}

// For each row a fresh player plays 1001 for about 1.5 s. A reply of 1007 and 1008 is queued, then
// the button is clicked. The report must carry sid 1001, pb 64 and a position between 1.0 and the
// real elapsed time plus 0.2 s. After that, 1007's cover, stream and title must follow.
TEST_F(PlayerTest, NextAndTrashReportTheSongAndPlayTheFirstSongOfTheReply)
{
    struct Case {
        char const* button;
        WindowPoint point;
        char const* report;
    };
    Case const cases[] = {
        { "next", k_next_button, "s" },
        { "trash", k_trash_button, "b" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.button);
        stop_player_and_service();
        start_and_wait_for_song("1001");
        // The stream request is already in the log, so a zero limit finds it. Its time marks when
        // the song began.
        auto const song_started = wait_for_request(stream_request("1001"), 0)->time;
        std::this_thread::sleep_for(1500ms); // the song plays on a little

        std::size_t const mark = request_count();
        queue_songs({ "1007", "1008" });
        auto const report = click_for_report(row.point, row.report);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->value("sid"), "1001");
        EXPECT_EQ(report->value("pb"), "64");
        auto const position = position_of(*report);
        ASSERT_TRUE(position) << report->target;
        EXPECT_GE(*position, 1.0);
        // For example, a report 1.6 s after the stream request allows positions from 1.0 to 1.8.
        EXPECT_LE(*position, seconds_between(song_started, report->time) + 0.2);

        EXPECT_TRUE(wait_for_request(cover_request("1007"), mark));
        EXPECT_TRUE(wait_for_request(stream_request("1007"), mark));
        EXPECT_TRUE(wait_for_window_title(window_title_of(catalogue_song("1007"))));
        // The report is the only playlist request since the mark; the next song comes from its
        // reply.
        EXPECT_EQ(playlist_requests_since(mark).size(), 1u);
    }
}

// 1001 starts unliked, so its reports are "r" then "u"; 1002 starts liked, so it gives "u" then
// "r".
TEST_F(PlayerTest, HeartReportsLikeAndUnlikeInTurnWhileTheSongPlaysOn)
{
    // The heart starts from the song's liked flag: an unliked song is liked
    // by the first click.
    struct Case {
        char const* sid;
        char const* first_report;
        char const* second_report;
    };
    Case const cases[] = {
        { "1001", "r", "u" },
        { "1002", "u", "r" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.sid);
        stop_player_and_service();
        // The service is started and the list queued before the player, so the player's first list
        // begins with row.sid.
        start_service();
        queue_songs({ row.sid, "1003" });
        start_and_wait_for_song(row.sid);

        std::size_t const mark = request_count();
        auto const first = click_for_report(k_heart_button, row.first_report);
        ASSERT_TRUE(first);
        auto const second = click_for_report(k_heart_button, row.second_report);
        ASSERT_TRUE(second);
        for (auto const& report : { *first, *second }) {
            EXPECT_EQ(report.value("sid"), row.sid);
            EXPECT_TRUE(position_of(report)) << report.target;
        }

        // The song plays on: no other list, no other song, the same title.
        std::this_thread::sleep_for(500ms);
        // Two requests means only the two heart reports; neither asked for a new list.
        EXPECT_EQ(playlist_requests_since(mark).size(), 2u);
        // With a zero limit the log is checked once, so any cover fetched after the mark fails the
        // test.
        EXPECT_FALSE(wait_for_request([](Request const& request) { return request.path.starts_with("/cover/"); }, mark, 0ms));
        EXPECT_EQ(m_desktop->window_name(m_window), window_title_of(catalogue_song(row.sid)));
    }
}

TEST_F(PlayerTest, PauseHoldsThePositionAndStopsTheDisplayAndPlayResumesBoth)
{
    start_and_wait_for_song("1001");
    QImage const at_start = window_shot(k_elapsed_time_area);
    // The display must be seen running before the pause, or a still display after the pause would
    // prove nothing.
    ASSERT_TRUE(wait_for_change(k_elapsed_time_area, at_start, 3s)) << "the display does not run";
    std::this_thread::sleep_for(1500ms);

    // Paused: two reports a while apart give one position, and the elapsed
    // time stands still.
    click(k_play_pause_button);
    std::this_thread::sleep_for(300ms);
    QImage const paused = window_shot(k_elapsed_time_area);
    auto const like = click_for_report(k_heart_button, "r");
    ASSERT_TRUE(like);
    std::this_thread::sleep_for(1200ms);
    auto const unlike = click_for_report(k_heart_button, "u");
    ASSERT_TRUE(unlike);
    double const held = position_of(*like).value_or(-1);
    EXPECT_GE(held, 1.5);
    // The two reports are 1.2 s apart, yet both must carry the same position while paused.
    EXPECT_EQ(position_of(*unlike), held);
    EXPECT_EQ(window_shot(k_elapsed_time_area), paused);

    // Playing again: on from the held position, and the display runs.
    click(k_play_pause_button);
    EXPECT_TRUE(wait_for_change(k_elapsed_time_area, paused, 3s)) << "the display stays stopped";
    std::this_thread::sleep_for(1200ms);
    auto const like_again = click_for_report(k_heart_button, "r");
    ASSERT_TRUE(like_again);
    double const resumed = position_of(*like_again).value_or(-1);
    // For example, a held position of 1.7 lets the resumed one lie between 2.7 and 5.2.
    EXPECT_GE(resumed, held + 1.0);
    EXPECT_LE(resumed, held + 3.5);
}

TEST_F(PlayerTest, NextDuringAPausePlaysTheFollowingSongWithTheButtonAndTheDisplayRunning)
{
    start_and_wait_for_song("1001");
    // Moving the pointer away keeps a hover highlight out of the screenshots being compared.
    m_desktop->mouse_move(0, 0); // no control looks hovered
    QImage const playing_button = window_shot(k_play_pause_area);

    click(k_play_pause_button);
    // The button must look paused before Next is clicked.
    ASSERT_TRUE(wait_for_change(k_play_pause_area, playing_button, 2s));
    std::size_t const mark = request_count();
    click(k_next_button);
    ASSERT_TRUE(wait_for_request(stream_request("1004"), mark));
    ASSERT_TRUE(wait_for_window_title(window_title_of(catalogue_song("1004"))));

    m_desktop->mouse_move(0, 0);
    // After Next, the button must show its playing look again without a click.
    EXPECT_TRUE(wait_until([&] { return window_shot(k_play_pause_area) == playing_button; }, 2s))
        << "play/pause does not show its playing state";
    QImage const elapsed = window_shot(k_elapsed_time_area);
    EXPECT_TRUE(wait_for_change(k_elapsed_time_area, elapsed, 3s)) << "the display stays stopped";
}

TEST_F(PlayerTest, AboutShowsItsBox)
{
    start_and_wait_for_song("1001");
    click(k_about_label);
    // The box is looked for among the player's windows by its title, for up to 5 s.
    auto const box = answer_message_box(*m_desktop, "关于", m_player->pid(), 5s);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "关于");
    EXPECT_NE(box->text.find("岚桐FM"), std::string::npos) << box->text;
    EXPECT_TRUE(m_player->is_running());
}

TEST_F(PlayerTest, ControlsAreRefusedWhileAnOperationIsUnderWay)
{
    start_and_wait_for_song("1001");
    std::size_t const mark = request_count();
    // The reply is held back for 2.5 s, so the next three clicks land while it is awaited.
    queue_songs({ "1005" }, 2500ms);
    click(k_next_button);
    ASSERT_TRUE(wait_for_request(playlist_request("s"), mark));

    // While the reply to "s" is awaited.
    for (WindowPoint const button : { k_next_button, k_heart_button, k_trash_button })
        click(button);

    ASSERT_TRUE(wait_for_request(stream_request("1005"), mark, 10s));
    std::this_thread::sleep_for(500ms);
    // Only the "s" request since the mark shows that the heart and trash clicks sent no report.
    EXPECT_EQ(playlist_requests_since(mark).size(), 1u);
    EXPECT_TRUE(wait_for_window_title(window_title_of(catalogue_song("1005"))));
}

}

}
