#pragma once

// The fixture of the end-to-end tests: a fresh virtual desktop, the stand-in
// radio service on the port that the player under test is built for, and the
// real player program on that desktop, with what a test needs to watch them:
// the service's request log, the player's window, screenshots, clicks at the
// places of the window's design.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/desktop.h"
#include "tests/support/wait_until.h"
#include "tools/radio_service/radio_service.h"

namespace e2e {

using namespace std::chrono_literals;
using test_support::answer_message_box;
using test_support::ChildProcess;
using test_support::Desktop;
using test_support::WindowGeometry;

// Places in the player's window, from its design: the middle of each
// control, and the areas that screenshots probe.
struct WindowPoint {
    int x = 0;
    int y = 0;
};
inline constexpr WindowPoint k_close_button { 376, 16 };
inline constexpr WindowPoint k_about_label { 332, 16 };
inline constexpr WindowPoint k_play_pause_button { 216, 168 };
inline constexpr WindowPoint k_next_button { 272, 168 };
inline constexpr WindowPoint k_heart_button { 318, 168 };
inline constexpr WindowPoint k_trash_button { 347, 168 };
inline constexpr WindowPoint k_cover_middle { 95, 118 };
inline constexpr WindowPoint k_song_info_middle { 284, 92 };
inline QRect const k_cover_area { 14, 37, 162, 163 };
inline QRect const k_song_info_area { 192, 48, 184, 88 };
inline QRect const k_elapsed_time_area { 16, 218, 96, 16 };
inline QRect const k_total_time_area { 280, 218, 96, 16 };
inline QRect const k_play_pause_area { 192, 144, 49, 49 };
inline constexpr int k_window_width = 389;
inline constexpr int k_window_height = 250;
inline constexpr int k_screen_width = 1280;
inline constexpr int k_screen_height = 800;

using Request = radio::LoggedRequest;
using RequestTest = std::function<bool(Request const&)>;

// Requests by what they ask for.
RequestTest playlist_request(std::string type);
RequestTest cover_request(std::string const& sid);
RequestTest stream_request(std::string const& sid);
RequestTest any_playlist_request();
bool is_start_page_request(Request const& request);

// The `pt` of a request in seconds; nothing when it has none or it is no
// number with one decimal.
std::optional<double> position_of(Request const& request);

// Polls `condition` (each check may take a screenshot) until it holds; false
// when it still does not after `limit`.
inline bool wait_until(std::function<bool()> const& condition, std::chrono::milliseconds limit)
{
    return test_support::wait_until(condition, limit, /*interval=*/50ms);
}

// A song of the service's catalogue by its sid.
radio::DemoSong catalogue_song(std::string const& sid);

// What the window's title shows for a song: its title, two hyphens, its artist.
std::string window_title_of(radio::DemoSong const& song);

class PlayerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the stand-in service on the player's port; `songs_per_list` and
    // `song_seconds` as in RadioServiceOptions.
    void start_service(int songs_per_list = 3, double song_seconds = 15);

    // Queues the next playlist reply: these songs of the catalogue, after
    // `delay`.
    void queue_songs(std::vector<std::string> const& sids, std::chrono::milliseconds delay = {});
    // Queues a playlist reply that answers after `delay` with the service's
    // own songs.
    void queue_delay(std::chrono::milliseconds delay);

    // Ends the player and the service; a test that starts afresh within
    // itself calls it, and every test ends with it.
    void stop_player_and_service();

    // Starts the player on the desktop; it runs until the test ends.
    void start_player();

    // Waits for the player's main window to show; its id, and its place in
    // m_window. Fails the test when it does not show.
    std::string wait_for_main_window(std::chrono::milliseconds limit = std::chrono::seconds(15));

    // Starts the service and the player and waits until song `sid` has been
    // asked for and the window shows it.
    void start_and_wait_for_song(std::string const& sid);

    // Waits for a request received since the `from`th that passes `test`;
    // nothing after `limit`.
    std::optional<Request> wait_for_request(RequestTest const& test, std::size_t from,
        std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    std::vector<Request> requests() const { return m_service.request_log(); }
    std::size_t request_count() const { return requests().size(); }
    // The playlist requests received since the `from`th.
    std::vector<Request> playlist_requests_since(std::size_t from) const;

    // Waits until the main window's title reads `title`.
    bool wait_for_window_title(std::string const& title, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    // The main window's current place.
    WindowGeometry window_place() const;

    void click(WindowPoint point) const;
    // Clicks `point` and waits for the playlist request of report `type` that
    // follows; nothing when none comes.
    std::optional<Request> click_for_report(WindowPoint point, std::string const& type) const;
    // Presses the left button at `point`, moves by (dx, dy) in steps and
    // releases it.
    void drag(WindowPoint point, int dx, int dy) const;

    // The main window as it shows on the screen now, or a part of it.
    QImage window_shot() const;
    QImage window_shot(QRect const& area) const;

    // Waits until the part `area` of the window looks different from `before`.
    bool wait_for_change(QRect const& area, QImage const& before, std::chrono::milliseconds limit) const;

    std::optional<Desktop> m_desktop;
    radio::RadioService m_service;
    double m_song_seconds = 0;
    std::optional<ChildProcess> m_player;
    std::string m_window;
    std::string m_player_output;
};

}
