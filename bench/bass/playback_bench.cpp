// Plays a 30-second MP3 from an HTTP server on 127.0.0.1 in real time through
// the audio layer, and the same URL through `gst-launch-1.0 playbin` into the
// same silent real-time sink, and compares:
// - the CPU seconds (user + system) of each whole process, and
// - the time to the first audio buffer at the sink: for the layer from the
//   call of BASS_StreamCreateURL, for playbin from the making of its
//   pipeline; each in a process of its own, for a first stream (GStreamer's
//   plugins still to be loaded) and a second one.
//
// Run: build/bench/bass/bass_playback_bench [runs]   (3 runs by default; each
// plays the song twice in real time, so a run takes about a minute).
//
// The same binary is the server and the players: the benchmark starts
// itself with --serve, --layer URL, --layer-start URL and --playbin-start URL.

#include <gst/gst.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/handles/owned.h"
#include "tests/support/audio_test_server.h"
#include "tests/support/program_arguments.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double k_song_seconds = 30.0;
constexpr char const* k_sink = "fakesink sync=true";

double milliseconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The first buffer that any sink of the process renders, seen through the
// debug log: the sinks' chain function logs each buffer it is given.
std::atomic<bool> g_first_buffer_seen { false };
Clock::time_point g_first_buffer;

void watch_log(GstDebugCategory*, GstDebugLevel, gchar const*, gchar const* function, gint, GObject*,
    GstDebugMessage*, gpointer)
{
    if (!g_first_buffer_seen && std::strcmp(function, "gst_base_sink_chain_unlocked") == 0) {
        g_first_buffer = Clock::now();
        g_first_buffer_seen = true;
    }
}

void watch_first_buffer()
{
    gst_init(nullptr, nullptr);
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(watch_log, nullptr, nullptr);
    gst_debug_set_threshold_for_name("basesink", GST_LEVEL_DEBUG);
}

// --serve: encodes the song, prints the server's URL of it and serves until
// its standard input closes.
int serve()
{
    test_support::AudioTestServer server;
    std::string song = test_support::encode_audio(test_support::AudioFormat::Mp3, k_song_seconds);
    if (song.empty())
        return 1;
    server.serve("/song.mp3", song, "audio/mpeg");
    std::cout << server.url("/song.mp3") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// Waits for the first buffer seen since `started`; the milliseconds to it, or
// -1 after ten seconds.
double wait_for_first_buffer(Clock::time_point started)
{
    auto deadline = started + std::chrono::seconds(10);
    while (!g_first_buffer_seen && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return g_first_buffer_seen ? milliseconds_between(started, g_first_buffer) : -1;
}

// --layer URL: plays the song to its end through the layer, as the player
// does: the process whose CPU time counts.
int play_through_layer(char const* url)
{
    if (!bass::BASS_Init(-1, 44100, 0, 0, nullptr))
        return 1;
    static std::mutex mutex;
    static std::condition_variable ended_changed;
    static bool ended = false;
    bass::HSTREAM stream = bass::BASS_StreamCreateURL(url, 0, 0, nullptr, nullptr);
    if (!stream)
        return 2;
    bass::BASS_ChannelSetSync(stream, bass::BASS_SYNC_END, 0, [](bass::HSYNC, bass::DWORD, bass::DWORD, void*) {
        std::lock_guard lock(mutex);
        ended = true;
        ended_changed.notify_all();
    }, nullptr);
    bass::BASS_ChannelPlay(stream, 1);
    {
        std::unique_lock lock(mutex);
        if (!ended_changed.wait_for(lock, std::chrono::seconds(120), [] { return ended; }))
            return 3;
    }
    bass::BASS_StreamFree(stream);
    bass::BASS_Free();
    return 0;
}

// --layer-start URL: opens the stream twice, the first time with GStreamer's
// plugins still to be loaded (the player's first song), the second time
// with them loaded; prints for each the milliseconds from the call of
// BASS_StreamCreateURL to the first buffer at the sink and to its return.
int start_through_layer(char const* url)
{
    watch_first_buffer();
    if (!bass::BASS_Init(-1, 44100, 0, 0, nullptr))
        return 1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        g_first_buffer_seen = false;
        auto started = Clock::now();
        bass::HSTREAM stream = bass::BASS_StreamCreateURL(url, 0, 0, nullptr, nullptr);
        auto created = Clock::now();
        if (!stream)
            return 2;
        std::printf("%.1f %.1f ", wait_for_first_buffer(started), milliseconds_between(started, created));
        bass::BASS_StreamFree(stream);
    }
    bass::BASS_Free();
    return 0;
}

// --playbin-start URL: the same for playbin, from the making of the pipeline
// to its first buffer.
int start_through_playbin(char const* url)
{
    watch_first_buffer();
    std::string description = std::string("playbin uri=") + url + " audio-sink=\"" + k_sink + "\"";
    for (int attempt = 0; attempt < 2; ++attempt) {
        g_first_buffer_seen = false;
        auto started = Clock::now();
        handles::Owned<GstElement, gst_object_unref> const pipeline(gst_parse_launch(description.c_str(), nullptr));
        if (!pipeline)
            return 1;
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        double first = wait_for_first_buffer(started);
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        std::printf("%.1f ", first);
    }
    return 0;
}

struct Outcome {
    bool ok = false;
    double cpu_seconds = 0;
    std::string output;
};

// Runs the program to its end; its CPU time and standard output.
Outcome run(std::vector<std::string> arguments)
{
    int output[2];
    if (::pipe(output) != 0)
        return {};
    test_support::ProgramArguments argv(std::move(arguments));
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execvp(argv.values()[0], argv.values());
        ::_exit(127);
    }
    ::close(output[1]);
    Outcome outcome;
    char buffer[256];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        outcome.output.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    auto seconds = [](timeval const& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    outcome.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The least disturbed run: on a busy machine other work only adds CPU time.
double least(std::vector<double> const& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

int compare(int runs)
{
    // The server runs in a process of its own, so that its work counts for
    // neither player.
    int input[2];
    int output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0)
        return 1;
    pid_t server = ::fork();
    if (server == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::close(input[1]);
        ::close(output[0]);
        ::execl("/proc/self/exe", "bass_playback_bench", "--serve", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    std::string url;
    for (char c; ::read(output[0], &c, 1) == 1 && c != '\n';)
        url += c;
    if (url.empty()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }

    std::string self = "/proc/self/exe";
    std::vector<double> layer_cpu, playbin_cpu;
    std::vector<double> starts[6]; // layer first buffer, create return; cold and warm; playbin cold and warm
    std::printf("CPU seconds (user + system) of a process that plays the song to its end, and milliseconds to\n"
                "the first buffer at the sink (cold: plugins not yet loaded; warm: the second stream of a process;\n"
                "in brackets: when BASS_StreamCreateURL returns)\n\n");
    std::printf("run  layer CPU  playbin CPU  ratio    layer cold        layer warm     playbin cold  warm\n");
    for (int run_number = 1; run_number <= runs; ++run_number) {
        Outcome layer = run({ self, "--layer", url });
        Outcome playbin = run({ "gst-launch-1.0", "-q", "playbin", "uri=" + url, std::string("audio-sink=") + k_sink });
        Outcome layer_start = run({ self, "--layer-start", url });
        Outcome playbin_start = run({ self, "--playbin-start", url });
        double value[6];
        if (!layer.ok || !playbin.ok || !layer_start.ok || !playbin_start.ok
            || std::sscanf(layer_start.output.c_str(), "%lf %lf %lf %lf", &value[0], &value[1], &value[2], &value[3]) != 4
            || std::sscanf(playbin_start.output.c_str(), "%lf %lf", &value[4], &value[5]) != 2) {
            std::fprintf(stderr, "run %d failed\n", run_number);
            return 1;
        }
        layer_cpu.push_back(layer.cpu_seconds);
        playbin_cpu.push_back(playbin.cpu_seconds);
        for (int i = 0; i < 6; ++i)
            starts[i].push_back(value[i]);
        std::printf("%3d  %9.3f  %11.3f  %5.2f  %6.1f (%6.1f)  %6.1f (%6.1f)  %12.1f  %5.1f\n", run_number, layer.cpu_seconds,
            playbin.cpu_seconds, layer.cpu_seconds / playbin.cpu_seconds, value[0], value[1], value[2], value[3],
            value[4], value[5]);
    }
    std::printf("\nleast:  CPU layer %.3f s, playbin %.3f s, ratio %.2f\n", least(layer_cpu), least(playbin_cpu),
        least(layer_cpu) / least(playbin_cpu));
    std::printf("median: CPU layer %.3f s, playbin %.3f s, ratio %.2f (target <= 1.10)\n"
                "        first buffer cold: layer %.1f ms (returns %.1f), playbin %.1f ms;"
                " warm: layer %.1f ms (returns %.1f), playbin %.1f ms\n",
        median(layer_cpu), median(playbin_cpu), median(layer_cpu) / median(playbin_cpu), median(starts[0]),
        median(starts[1]), median(starts[4]), median(starts[2]), median(starts[3]), median(starts[5]));
    ::close(input[1]);
    ::waitpid(server, nullptr, 0);
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--serve") == 0)
        return serve();
    if (argc >= 3 && std::strcmp(argv[1], "--layer") == 0)
        return play_through_layer(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--layer-start") == 0)
        return start_through_layer(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--playbin-start") == 0)
        return start_through_playbin(argv[2]);
    int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    return compare(runs);
}
