// 500 song changes in a row through player_operation, against the stand-in
// radio service in this process (songs of one second, three to a list), with
// the player's window loaded and the audio library started as at start-up.
// In every run of 25 changes, 22 are skips (player_operation(1): a report
// "s", then song 1 of the reply) and 3 are songs played to their end (the
// end-of-stream procedure: songs 2 and 3 of the list, then a further list
// "p"). Each change waits until the new song's stream is playing.
//
// Reports the time of a change and, sampled after each change, the process's
// resident memory, the bytes that malloc has handed out and not taken back,
// and the number of threads. Targets: resident memory grows by at most 5 MB
// from change 50 to change 500, and the thread count does not grow.
//
// Run: build/bench/player/song_change_bench   (about two minutes; the
// samples of every 50th change go to standard error as it runs). It runs
// itself in a loopback network of its own (tests/support/private_loopback),
// since its player asks a fixed port. The service keeps a record of every
// request; to leave it out of the figures, run it apart in the same private
// network and pass --external-service:
//   build/tests/support/private_loopback sh -c 'build/tools/radio_service/radio_service
//     --port 18791 --songs-per-list 3 --song-seconds 1 --log /dev/null &
//     build/bench/player/song_change_bench --external-service'
// (one line).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/runtime/message_pump.h"
#include "platform/runtime_window/application.h"
#include "platform/runtime_window/message_box.h"
#include "platform/runtime_window/unit_access.h"
#include "platform/runtime_window/window_loader.h"
#include "player/player_state.h"
#include "player/playlist.h"
#include "player/window_design.h"
#include "tests/support/private_loopback.h"
#include "tests/support/process_status.h"
#include "tests/support/program_arguments.h"
#include "tests/support/pump_until.h"
#include "tools/radio_service/radio_service.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int k_changes = 500;
constexpr int k_first_sample = 50;
constexpr int k_cycle = 25;          // changes per run of skips and ends
constexpr int k_ends_per_cycle = 3;  // the last changes of each run
constexpr double k_rss_growth_target = 5.0 * 1024 * 1024;
constexpr auto k_change_deadline = std::chrono::seconds(20);

// What /proc says about this process.
struct ProcessSample {
    double resident_bytes = 0;
    int threads = 0;
    double malloc_bytes = 0; // handed out by malloc, not yet freed
};

ProcessSample sample_process()
{
    ProcessSample sample;
    sample.resident_bytes = static_cast<double>(test_support::own_status_field("VmRSS")) * 1024;
    sample.threads = static_cast<int>(test_support::own_status_field("Threads"));
    struct mallinfo2 const info = mallinfo2();
    sample.malloc_bytes = static_cast<double>(info.uordblks + info.hblkhd);
    return sample;
}

bool new_stream_playing(player::StreamHandle previous)
{
    using namespace bass;
    if (player::stream_channel == 0 || player::stream_channel == previous)
        return false;
    QWORD const position = BASS_ChannelGetPosition(player::stream_channel, BASS_POS_BYTE);
    return position != QWORD(-1) && position > 0;
}

bool is_end_change(int change) { return change % k_cycle >= k_cycle - k_ends_per_cycle; }

void song_changes(benchmark::State& state)
{
    int boxes = 0;
    runtime::set_message_box_responder([&boxes](runtime::MessageBoxRequest const& box) {
        ++boxes;
        std::fprintf(stderr, "message box: %s\n", box.text.c_str());
        return runtime::IDOK;
    });

    std::vector<ProcessSample> samples(k_changes + 1);
    std::vector<double> skip_seconds;
    for (auto _ : state) {
        for (int change = 1; change <= k_changes; ++change) {
            player::StreamHandle const previous = player::stream_channel;
            Clock::time_point const start = Clock::now();
            // At an end change the song plays to its end, and its end-of-stream
            // procedure starts the next one.
            if (!is_end_change(change))
                player::player_operation(1);
            auto const left = start + k_change_deadline - Clock::now();
            if (!test_support::pump_until([previous] { return new_stream_playing(previous); }, left)) {
                state.SkipWithError(("change " + std::to_string(change) + ": no new song playing").c_str());
                return;
            }
            if (!is_end_change(change))
                skip_seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            samples[change] = sample_process();
            if (change % 50 == 0 || change == 1)
                std::fprintf(stderr, "change %3d: resident %.2f MB, malloc %.2f MB, threads %d\n", change,
                    samples[change].resident_bytes / 1e6, samples[change].malloc_bytes / 1e6, samples[change].threads);
        }
    }
    if (boxes != 0)
        state.SkipWithError("a message box was shown");

    ProcessSample const& first = samples[k_first_sample];
    ProcessSample const& last = samples[k_changes];
    auto const most_threads = std::max_element(samples.begin() + k_first_sample, samples.end(),
        [](auto const& a, auto const& b) { return a.threads < b.threads; })->threads;
    double const rss_growth = last.resident_bytes - first.resident_bytes;
    std::sort(skip_seconds.begin(), skip_seconds.end());

    state.counters["rss_at_50"] = first.resident_bytes;
    state.counters["rss_at_500"] = last.resident_bytes;
    state.counters["rss_growth"] = rss_growth;
    state.counters["malloc_growth"] = last.malloc_bytes - first.malloc_bytes;
    state.counters["threads_at_50"] = first.threads;
    state.counters["threads_at_500"] = last.threads;
    state.counters["threads_most"] = most_threads;
    state.counters["skip_ms_median"] = skip_seconds[skip_seconds.size() / 2] * 1000;
    state.counters["skip_ms_most"] = skip_seconds.back() * 1000;
    if (rss_growth > k_rss_growth_target)
        std::fprintf(stderr, "target missed: resident memory grew by %.1f MB from change %d to %d\n",
            rss_growth / 1e6, k_first_sample, k_changes);
    if (most_threads > first.threads)
        std::fprintf(stderr, "target missed: %d threads at change %d, up to %d later\n", first.threads,
            k_first_sample, most_threads);
    runtime::set_message_box_responder(nullptr);
}

BENCHMARK(song_changes)->Iterations(1)->Unit(benchmark::kSecond);

}

int main(int argc, char** argv)
{
    test_support::rerun_in_private_loopback(argv);

    // --external-service: the stand-in service already runs on the port, in
    // a process of its own, so that its own memory (it keeps every request)
    // stays out of the figures.
    bool external_service = false;
    for (int index = 1; index < argc; ++index) {
        if (std::string(argv[index]) == "--external-service") {
            external_service = true;
            std::copy(argv + index + 1, argv + argc + 1, argv + index);
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);

    // The player's window as at start-up, without its created event: the
    // benchmark runs the operations itself. Off screen unless told otherwise.
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    static test_support::ProgramArguments runtime_arguments({ "song_change_bench" });
    auto designs = player::window_designs();
    for (auto& design : designs)
        design.events.clear();
    runtime::start_runtime(runtime_arguments.count(), runtime_arguments.values(), std::move(designs));
    runtime::init_runtime();
    runtime::load_start_window(player::k_main_window);
    bass::BASS_Init(bass::BASS_DEVICE_DEFAULT, 44100, 0,
        runtime::window_handle_of_unit(player::k_main_window, player::k_window_unit), nullptr);

    radio::RadioService service;
    radio::RadioServiceOptions options;
    options.port = SERVICE_PORT;
    options.songs_per_list = 3;
    options.song_seconds = 1;
    options.log_file = "/dev/null";
    if (auto failure = external_service ? std::nullopt : service.start(options)) {
        std::fprintf(stderr, "the stand-in service does not run: %s\n", failure->c_str());
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bass::BASS_Free();
    service.stop();
    runtime::destroy_window(player::k_main_window);
    runtime::pump_pending_messages();
    return 0;
}
