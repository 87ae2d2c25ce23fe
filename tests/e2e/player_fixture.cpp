/*
 * Runs the built player on a virtual X desktop against a radio service that the fixture starts and
 * feeds with queued playlist replies. SetUp starts the desktop and creates a temporary file for
 * the player's output. A test starts the service if it is not running, then the player, and waits
 * for the first song's stream request, the main window and its title. The helpers search the
 * service's request log from a mark taken before an action. Clicks, drags and screenshots are
 * placed relative to the window's current geometry. TearDown stops the player before the service
 * and prints the player's output when the test failed.
 */
#include "tests/e2e/player_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "tools/radio_service/cover_painter.h"
#include "tools/radio_service/playlist_reply.h"

namespace e2e {

namespace {


// The covers of the service's songs are drawn with Qt, which wants an
// application on the main thread for the whole run.
class GuiEnvironment : public testing::Environment {
public:
    // The application scope lives from the first test to the last.
    void SetUp() override { m_scope = std::make_unique<radio::GuiApplicationScope>(); }
    void TearDown() override { m_scope.reset(); }

private:
    std::unique_ptr<radio::GuiApplicationScope> m_scope;
};

// The environment is registered during static initialisation, before the tests run; gtest takes
// ownership of it.
[[maybe_unused]] testing::Environment* const g_gui_environment
    = testing::AddGlobalTestEnvironment(new GuiEnvironment);

std::string const k_playlist_path = "/j/mine/playlist";

std::string read_file(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}

RequestTest playlist_request(std::string type)
{
    return [type = std::move(type)](Request const& request) {
        // The request must match both the path and the "type" value, so each report kind is told
        // apart.
        return request.path == k_playlist_path && request.value("type") == type;
    };
}

RequestTest cover_request(std::string const& sid)
{
    return [path = "/cover/" + sid + ".jpg"](Request const& request) { return request.path == path; };
}

RequestTest stream_request(std::string const& sid)
{
    return [path = "/song/" + sid + ".mp3"](Request const& request) { return request.path == path; };
}

RequestTest any_playlist_request()
{
    return [](Request const& request) { return request.path == k_playlist_path; };
}

bool is_start_page_request(Request const& request) { return request.path == "/"; }

std::optional<double> position_of(Request const& request)
{
    auto const pt = request.value("pt");
    // Only one decimal is accepted. "12.3" and "-0.5" are parsed, while "12", "12.34" or a missing
    // "pt" give nullopt.
    if (!pt || !std::regex_match(*pt, std::regex(R"(-?\d+\.\d)")))
        return std::nullopt;
    return std::stod(*pt);
}

radio::DemoSong catalogue_song(std::string const& sid)
{
    for (auto const& song : radio::demo_catalogue()) {
        if (song.sid == sid)
            return song;
    }
    // An unknown sid records a failure but returns an empty song, so the test goes on.
    ADD_FAILURE() << "no song " << sid << " in the catalogue";
    return {};
}

// For example, title "A" and artist "B" give "A--B".
std::string window_title_of(radio::DemoSong const& song) { return song.title + "--" + song.artist; }

void PlayerTest::SetUp()
{
    m_desktop = Desktop::start(k_screen_width, k_screen_height);
    ASSERT_TRUE(m_desktop) << "Xvfb did not start";
    char path[] = "/tmp/player_e2e_output_XXXXXX";
    // mkstemp fills in the XXXXXX. The descriptor is closed because the player writes to the file
    // by its path.
    int const descriptor = mkstemp(path);
    ASSERT_NE(descriptor, -1);
    close(descriptor);
    m_player_output = path;
}

void PlayerTest::TearDown()
{
    stop_player_and_service();
    if (HasFailure())
        std::printf("The player's output:\n%s\n", read_file(m_player_output).c_str());
    // The file is removed after a failing run has printed it.
    std::remove(m_player_output.c_str());
    m_desktop.reset();
}

void PlayerTest::stop_player_and_service()
{
    // The player first, so that it asks nothing of a service that has gone.
    m_player.reset();
    m_service.stop();
}

void PlayerTest::start_service(int songs_per_list, double song_seconds)
{
    radio::RadioServiceOptions options;
    options.port = SERVICE_PORT;
    options.songs_per_list = songs_per_list;
    options.song_seconds = song_seconds;
    options.log_file = "/dev/null";
    auto const failure = m_service.start(options);
    // The message dereferences failure, which happens only when the assertion fails.
    ASSERT_EQ(failure, std::nullopt) << *failure;
    // The length is kept so that queue_songs gives every reply the same song length.
    m_song_seconds = song_seconds;
}

void PlayerTest::queue_songs(std::vector<std::string> const& sids, std::chrono::milliseconds delay)
{
    std::vector<radio::DemoSong> songs;
    for (auto const& sid : sids)
        songs.push_back(catalogue_song(sid));
    // Replies are built with the service's own base URL, so the player fetches covers and streams
    // from it. The length is cut to whole seconds.
    m_service.queue_reply({ radio::playlist_reply(songs, m_service.base_url(), static_cast<int>(m_song_seconds)), delay });
}

// A reply with no list that only delays.
void PlayerTest::queue_delay(std::chrono::milliseconds delay) { m_service.queue_reply({ std::nullopt, delay }); }

void PlayerTest::start_player()
{
    m_player = ChildProcess::start({ PLAYER_PROGRAM },
        m_desktop->client_environment(), m_player_output);
    ASSERT_TRUE(m_player) << "cannot start " << PLAYER_PROGRAM;
}

std::string PlayerTest::wait_for_main_window(std::chrono::milliseconds limit)
{
    // The one window of the player's size; message boxes are of other sizes.
    bool const shown = wait_until([&] {
        // The main window is told from message boxes by its size alone.
        for (auto const& window : m_desktop->visible_windows(".*", m_player->pid())) {
            auto const place = m_desktop->window_geometry(window);
            if (place && place->width == k_window_width && place->height == k_window_height) {
                m_window = window;
                return true;
            }
        }
        return false;
    }, limit);
    if (!shown) {
        ADD_FAILURE() << "the player's window did not show";
        return {};
    }
    return m_window;
}

void PlayerTest::start_and_wait_for_song(std::string const& sid)
{
    // A zero port means no service is running. Tests that must queue songs first call
    // start_service themselves.
    if (!m_service.port())
        start_service();
    start_player();
    // Searched from the start of the log for up to 15 s.
    ASSERT_TRUE(wait_for_request(stream_request(sid), 0, 15s)) << "song " << sid << " was not asked for";
    ASSERT_FALSE(wait_for_main_window().empty());
    ASSERT_TRUE(wait_for_window_title(window_title_of(catalogue_song(sid))));
}

std::optional<Request> PlayerTest::wait_for_request(RequestTest const& test, std::size_t from,
    std::chrono::milliseconds limit) const
{
    std::optional<Request> found;
    test_support::wait_until([&] {
        auto const log = requests();
        // The scan starts at `from` and stops at the first match, so the earliest matching request
        // is returned.
        for (std::size_t index = from; index < log.size() && !found; ++index) {
            if (test(log[index]))
                found = log[index];
        }
        return found.has_value();
    }, limit, /*interval=*/20ms);
    return found;
}

std::vector<Request> PlayerTest::playlist_requests_since(std::size_t from) const
{
    std::vector<Request> found;
    auto const log = requests();
    for (std::size_t index = from; index < log.size(); ++index) {
        if (any_playlist_request()(log[index]))
            found.push_back(log[index]);
    }
    return found;
}

bool PlayerTest::wait_for_window_title(std::string const& title, std::chrono::milliseconds limit) const
{
    return wait_until([&] { return m_desktop->window_name(m_window) == title; }, limit);
}

// If the window is gone, the geometry is all zeros and points are taken from the screen's origin.
WindowGeometry PlayerTest::window_place() const { return m_desktop->window_geometry(m_window).value_or(WindowGeometry {}); }

void PlayerTest::click(WindowPoint point) const
{
    auto const place = window_place();
    m_desktop->click(place.x + point.x, place.y + point.y);
}

std::optional<Request> PlayerTest::click_for_report(WindowPoint point, std::string const& type) const
{
    // The mark is taken before the click, so an earlier report of the same type cannot be mistaken
    // for this one.
    std::size_t const mark = request_count();
    click(point);
    return wait_for_request(playlist_request(type), mark);
}

void PlayerTest::drag(WindowPoint point, int dx, int dy) const
{
    auto const place = window_place();
    int const x = place.x + point.x;
    int const y = place.y + point.y;
    m_desktop->mouse_move(x, y);
    m_desktop->mouse_down();
    int const steps = 6;
    for (int step = 1; step <= steps; ++step)
        m_desktop->mouse_move(x + dx * step / steps, y + dy * step / steps);
    m_desktop->mouse_up();
}

QImage PlayerTest::window_shot() const
{
    auto const place = window_place();
    // The whole screen is captured and cropped to the window's rectangle.
    return m_desktop->screenshot().copy(place.x, place.y, place.width, place.height);
}

QImage PlayerTest::window_shot(QRect const& area) const { return window_shot().copy(area); }

bool PlayerTest::wait_for_change(QRect const& area, QImage const& before, std::chrono::milliseconds limit) const
{
    // The screenshot is retaken on each poll until the area differs from `before` or the limit
    // passes.
    return wait_until([&] { return window_shot(area) != before; }, limit);
}

}
