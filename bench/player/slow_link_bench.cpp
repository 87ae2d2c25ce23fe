// Song starts over a slow link: the player's window and its display timer
// in this process, the audio library started as at start-up, and the
// stand-in radio service (songs of 20 s, MP3 without a header that gives
// their length, sent with their size) behind a link of 48 KB/s with 50 ms
// each way (tests/support/throttled_link), through which the playlist
// requests, the covers and the streams all go.
//
// Each start is a skip (player_operation(1): a report "s", then song 1 of
// the reply; the first one asks for the first list). After it has returned,
// the display runs on for 2.5 s as the window's timer drives it, and the
// total-time label is read every 10 ms. Reported: how many starts showed the
// total as 0:0:0 at any moment (the length not known), the total that each
// start showed first and last, and the time of a skip.
//
// Target: no start shows 0:0:0; the first total shown is within a second of
// the song's length.
//
// Run: build/bench/player/slow_link_bench [starts]   (24 starts by default;
// about a minute and a half). It runs itself in a loopback network of its
// own (tests/support/private_loopback), since its player asks a fixed port.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/runtime/message_pump.h"
#include "platform/runtime_window/message_box.h"
#include "platform/runtime_window/unit_access.h"
#include "platform/runtime_window/window_loader.h"
#include "player/player_state.h"
#include "player/player_window.h"
#include "player/playlist.h"
#include "player/window_design.h"
#include "tests/player/player_runtime.h"
#include "tests/support/private_loopback.h"
#include "tests/support/pump_until.h"
#include "tests/support/throttled_link.h"
#include "tools/radio_service/radio_service.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double k_song_seconds = 20;
constexpr auto k_watched = 2500ms;
constexpr char k_no_length[] = "0:0:0";

runtime::Text total_shown()
{
    return runtime::read_unit_property(player::k_main_window, player::k_total_time_unit, player::k_label_text, -1)
        .to_text();
}

struct Start {
    bool showed_no_length = false;
    runtime::Text first_total; // the first total that a tick showed after the skip returned
    runtime::Text last_total;
    double skip_seconds = 0;
};

Start watch_one_start()
{
    Start start;
    player::StreamHandle const previous = player::stream_channel;
    Clock::time_point const skipped = Clock::now();
    player::player_operation(1);
    start.skip_seconds = std::chrono::duration<double>(Clock::now() - skipped).count();
    if (player::stream_channel == previous || player::stream_channel == 0)
        return start;
    // Cleared, so that what the label shows from now on is what the ticks of
    // this song write (it held the song before's total, or before the first
    // song the 0:0:0 of no stream).
    runtime::write_unit_property(player::k_main_window, player::k_total_time_unit, player::k_label_text, -1, "");
    Clock::time_point const watched_until = Clock::now() + k_watched;
    while (Clock::now() < watched_until) {
        test_support::pump_until([] { return false; }, 10ms);
        runtime::Text const shown = total_shown();
        if (shown == k_no_length)
            start.showed_no_length = true;
        if (start.first_total.empty())
            start.first_total = shown;
        start.last_total = shown;
    }
    return start;
}

}

int main(int argc, char** argv)
{
    test_support::rerun_in_private_loopback(argv);
    int const starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;

    // The player's window as at start-up, its timer running, without its
    // created event: the benchmark runs the operations itself.
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    player_test::start_player_runtime("slow_link_bench");
    runtime::load_start_window(player::k_main_window);
    bass::BASS_Init(bass::BASS_DEVICE_DEFAULT, 44100, 0,
        runtime::window_handle_of_unit(player::k_main_window, player::k_window_unit), nullptr);
    int boxes = 0;
    runtime::set_message_box_responder([&boxes](runtime::MessageBoxRequest const& box) {
        ++boxes;
        std::fprintf(stderr, "message box: %s\n", box.text.c_str());
        return runtime::IDOK;
    });

    radio::RadioService service;
    radio::RadioServiceOptions options;
    options.port = 0;
    options.songs_per_list = 3;
    options.song_seconds = k_song_seconds;
    options.log_file = "/dev/null";
    options.reached_at = "127.0.0.1:" + std::to_string(SERVICE_PORT);
    if (auto failure = service.start(options)) {
        std::fprintf(stderr, "the stand-in service does not run: %s\n", failure->c_str());
        return 1;
    }
    test_support::ThrottledLink const link(service.port(), { 48 * 1024, 50ms }, SERVICE_PORT);
    if (link.port() != SERVICE_PORT) {
        std::fprintf(stderr, "port %d is in use\n", SERVICE_PORT);
        return 1;
    }

    std::printf("%d song starts of %.0f s songs over 48 KB/s with 50 ms each way\n", starts, k_song_seconds);
    int showed_no_length = 0;
    int missed = 0;
    std::vector<double> skips;
    for (int index = 1; index <= starts; ++index) {
        Start const start = watch_one_start();
        if (start.last_total.empty()) {
            ++missed;
            std::printf("start %2d: no new song\n", index);
            continue;
        }
        showed_no_length += start.showed_no_length ? 1 : 0;
        skips.push_back(start.skip_seconds);
        std::printf("start %2d: skip %.2f s, total first %s, last %s%s\n", index, start.skip_seconds,
            start.first_total.c_str(), start.last_total.c_str(), start.showed_no_length ? "  (showed 0:0:0)" : "");
        std::fflush(stdout);
    }
    std::sort(skips.begin(), skips.end());
    std::printf("\nstarts showing 0:0:0: %d of %d", showed_no_length, starts - missed);
    if (!skips.empty())
        std::printf("; skip median %.2f s (%.2f-%.2f)", skips[skips.size() / 2], skips.front(), skips.back());
    std::printf("; message boxes %d\n", boxes);
    if (showed_no_length > 0)
        std::printf("target missed: %d starts showed no length\n", showed_no_length);

    runtime::set_message_box_responder(nullptr);
    bass::BASS_Free();
    service.stop();
    return missed == 0 && boxes == 0 ? 0 : 1;
}
