// The whole player program on a virtual desktop (Xvfb) against the stand-in
// radio service, next to the programs a listener would pick instead, each
// given the same song URL after one curl of the playlist URL (as the player
// asks for the list before its song): `gst-launch-1.0 playbin`, `gst-play-1.0`
// and, where installed, `mpv --no-video --ao=null`. Every GStreamer program
// plays into the same silent real-time sink (`fakesink sync=true`, the audio
// layer's sink on a machine without sound), mpv into its own (`--ao=null`,
// real time too).
//
// First sound: milliseconds from the start of the process to the moment its
// output starts playing the first audio of song 1, not the moment the first
// buffer reaches the sink (a sink holds that one until the stream plays).
// Each program tells that moment in its own log, written as it happens, and
// the line is timed as it arrives through a pipe:
// - GStreamer programs (the player, playbin, gst-play): the sink's render of
//   its first buffer, after its wait for the clock ("rendering object" at
//   GST_DEBUG=basesink:5);
// - mpv: its audio output starting ("starting AO", --msg-level=ao/null=v).
// Measured with the song sent with its length (Content-Length) and without
// (chunked, as a live stream comes). Where the player's time goes is taken
// from the service's request log: process start to the list request, to the
// cover, to the stream.
//
// While playing: from 2 s after a program asked for the song's stream, over
// the stretch, its CPU (time on a CPU of all its threads, in % of one core),
// its wake-ups per second (voluntary context switches of all its threads:
// each is a sleep that ends in a wake-up) and its peak resident memory
// (VmHWM, start included); the player's window idle, no debug log.
//
// Every run measures every program once, in an order that turns by one each
// run; the ratios are the median (min, max) of the per-run ratios
// player / peer. A figure below 1 is the player ahead.
//
// The player is built for a fixed service port, so the benchmark runs itself
// in a loopback network of its own (tests/support/private_loopback), where
// nothing else on the machine can clash with it.
//
// Run: build/bench/player/player_process_bench [start runs] [playing runs] [seconds] [player]
// (12 start runs, 3 playing runs of a 20-second stretch by default: about
// eight minutes). A busy machine spreads the figures: use more runs there.
// `player` is the player program, by default the one built beside the
// benchmark (lantong_fm_bench); a copy of another build of it, built for the
// same service port, compares the two.
//
// Targets: first sound <= 0.8 x curl + playbin and below every other peer,
// with and without the length; CPU <= 0.5 x playbin; <= 20 wake-ups/s; peak
// RSS <= 65 MB.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/desktop.h"
#include "tests/support/private_loopback.h"
#include "tests/support/process_status.h"
#include "tools/radio_service/cover_painter.h"
#include "tools/radio_service/radio_service.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

constexpr double k_song_seconds = 30;
constexpr char const* k_first_song = "1001";
constexpr char const* k_silent_sink = "fakesink sync=true";
constexpr auto k_settle = 2s; // after the stream request, before the playing stretch

double milliseconds_between(WallClock::time_point from, WallClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string stream_path() { return "/song/" + std::string(k_first_song) + ".mp3"; }

// Median, min and max of a set of figures.
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
    std::size_t count = 0;
};

Spread spread_of(std::vector<double> values)
{
    Spread spread;
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    std::size_t const middle = values.size() / 2;
    spread.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    spread.min = values.front();
    spread.max = values.back();
    spread.count = values.size();
    return spread;
}

std::vector<double> ratios_of(std::vector<double> const& numerators, std::vector<double> const& denominators)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < numerators.size() && i < denominators.size(); ++i)
        ratios.push_back(numerators[i] / denominators[i]);
    return ratios;
}

// "284 [250-320]" with `decimals` places.
std::string format_spread(Spread const& spread, int decimals)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.*f [%.*f-%.*f]", decimals, spread.median, decimals, spread.min, decimals,
        spread.max);
    return text;
}

// ---- The processes' figures, from /proc ----

// What the threads of a process have done so far, by thread id: nanoseconds
// on a CPU and voluntary context switches (each a sleep that ends in a
// wake-up). Finer than the process's clock ticks, which a player that
// idles at a fraction of a percent needs.
struct ThreadCounts {
    double cpu_nanoseconds = 0;
    long voluntary_switches = 0;
};

std::map<std::string, ThreadCounts> thread_counts(pid_t pid)
{
    std::map<std::string, ThreadCounts> counts;
    std::error_code error;
    for (auto const& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        ThreadCounts thread;
        std::ifstream schedstat(task.path() / "schedstat");
        thread.voluntary_switches = test_support::status_field(task.path().string() + "/status", "voluntary_ctxt_switches");
        if (schedstat >> thread.cpu_nanoseconds && thread.voluntary_switches >= 0)
            counts[task.path().filename().string()] = thread;
    }
    return counts;
}

// The growth between two counts: each thread's own, a thread that started
// meanwhile counted from 0 (one that ended meanwhile is lost).
ThreadCounts growth_between(std::map<std::string, ThreadCounts> const& before,
    std::map<std::string, ThreadCounts> const& after)
{
    ThreadCounts total;
    for (auto const& [thread, count] : after) {
        auto const earlier = before.find(thread);
        ThreadCounts const start = earlier == before.end() ? ThreadCounts {} : earlier->second;
        total.cpu_nanoseconds += count.cpu_nanoseconds - start.cpu_nanoseconds;
        total.voluntary_switches += count.voluntary_switches - start.voluntary_switches;
    }
    return total;
}

// ---- The service and the programs ----

enum class StreamLength { Sent, NotSent };

char const* name_of(StreamLength length) { return length == StreamLength::Sent ? "with length" : "without length"; }

// The stand-in service, fresh for each measurement so that the first list
// always starts with the same song.
class Service {
public:
    Service(int port, StreamLength length)
    {
        radio::RadioServiceOptions options;
        options.port = port;
        options.song_seconds = k_song_seconds;
        options.log_file = "/dev/null";
        options.stream_length_sent = length == StreamLength::Sent;
        if (auto failure = m_service.start(options)) {
            std::fprintf(stderr, "the service does not start: %s\n", failure->c_str());
            std::exit(1);
        }
    }

    std::string url(std::string const& path) const { return m_service.base_url() + path; }

    // When the first request whose path is `path` arrived; nothing before
    // `limit` has passed.
    std::optional<WallClock::time_point> wait_for(std::string const& path, std::chrono::milliseconds limit) const
    {
        auto const deadline = Clock::now() + limit;
        do {
            for (auto const& request : m_service.request_log()) {
                if (request.path == path)
                    return request.time;
            }
            std::this_thread::sleep_for(2ms);
        } while (Clock::now() < deadline);
        return std::nullopt;
    }

private:
    radio::RadioService m_service;
};

// A child whose standard output and error come through a named pipe, read
// as they arrive.
class WatchedChild {
public:
    WatchedChild(std::vector<std::string> const& argv, std::map<std::string, std::string> const& environment)
    {
        char folder[] = "/tmp/player_process_bench_XXXXXX";
        if (!mkdtemp(folder))
            return;
        m_folder = folder;
        m_fifo = m_folder + "/output";
        if (mkfifo(m_fifo.c_str(), 0600) != 0)
            return;
        // Open for reading first, without waiting, so that the child's open
        // for writing does not wait either.
        m_reader = open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        started = WallClock::now();
        child = test_support::ChildProcess::start(argv, environment, m_fifo);
    }

    ~WatchedChild()
    {
        child.reset();
        if (m_reader >= 0)
            close(m_reader);
        unlink(m_fifo.c_str());
        rmdir(m_folder.c_str());
    }

    WatchedChild(WatchedChild const&) = delete;
    WatchedChild& operator=(WatchedChild const&) = delete;

    // When a line that holds `text` arrived, and the line; nothing within
    // `limit`.
    std::optional<std::pair<WallClock::time_point, std::string>> wait_for_line(std::string const& text,
        std::chrono::milliseconds limit)
    {
        auto const deadline = Clock::now() + limit;
        std::string pending;
        char buffer[65536];
        while (child && Clock::now() < deadline) {
            pollfd descriptor { m_reader, POLLIN, 0 };
            if (poll(&descriptor, 1, 50) <= 0)
                continue;
            ssize_t const count = read(m_reader, buffer, sizeof buffer);
            if (count <= 0)
                continue;
            auto const arrived = WallClock::now();
            pending.append(buffer, static_cast<std::size_t>(count));
            if (auto const found = pending.find(text); found != std::string::npos) {
                auto const line_start = pending.rfind('\n', found);
                auto const line_end = pending.find('\n', found);
                return std::pair(arrived,
                    pending.substr(line_start == std::string::npos ? 0 : line_start + 1,
                        line_end == std::string::npos ? std::string::npos : line_end - line_start - 1));
            }
            // Keep only the last line begun: it may hold the text once it is whole.
            if (auto const last_line = pending.rfind('\n'); last_line != std::string::npos)
                pending.erase(0, last_line + 1);
        }
        return std::nullopt;
    }

    WallClock::time_point started;
    std::optional<test_support::ChildProcess> child;

private:
    std::string m_folder;
    std::string m_fifo;
    int m_reader = -1;
};

// One program the benchmark runs: the player, or a peer given the song URL.
struct Program {
    std::string name;
    bool is_player = false;
    // The command for the song URL (unused for the player).
    std::function<std::vector<std::string>(std::string const& url, bool logs_first_sound)> command;
    // The environment and the log line that tell its first sound.
    std::map<std::string, std::string> first_sound_environment;
    std::string first_sound_line;
};

// A peer's start comes after one curl of the playlist.
std::string start_name(Program const& program)
{
    return program.is_player ? program.name : "curl + " + program.name;
}

std::map<std::string, std::string> const k_gstreamer_first_sound_environment = {
    { "GST_DEBUG", "basesink:5" },
    { "GST_DEBUG_NO_COLOR", "1" },
};
constexpr char const* k_gstreamer_first_sound_line = "rendering object";

bool installed(std::string const& command)
{
    return test_support::run_command({ "sh", "-c", "command -v " + command }).exit_code == 0;
}

std::vector<Program> programs()
{
    std::vector<Program> list;
    list.push_back({ "player", true, nullptr, k_gstreamer_first_sound_environment, k_gstreamer_first_sound_line });
    list.push_back({ "playbin", false,
        [](std::string const& url, bool) {
            return std::vector<std::string> { "gst-launch-1.0", "-q", "playbin", "uri=" + url,
                std::string("audio-sink=") + k_silent_sink };
        },
        k_gstreamer_first_sound_environment, k_gstreamer_first_sound_line });
    if (installed("gst-play-1.0")) {
        list.push_back({ "gst-play", false,
            [](std::string const& url, bool) {
                return std::vector<std::string> { "gst-play-1.0", "-q", "--no-interactive",
                    std::string("--audiosink=") + k_silent_sink, url };
            },
            k_gstreamer_first_sound_environment, k_gstreamer_first_sound_line });
    }
    if (installed("mpv")) {
        list.push_back({ "mpv", false,
            [](std::string const& url, bool logs_first_sound) {
                std::vector<std::string> argv { "mpv", "--no-video", "--ao=null", "--input-terminal=no" };
                if (logs_first_sound)
                    argv.push_back("--msg-level=ao/null=v");
                argv.push_back(url);
                return argv;
            },
            {}, "starting AO" });
    }
    return list;
}

// The player program: the one built beside the benchmark, or a copy of it
// (an older build, to compare) named on the command line.
std::string g_player_program = PLAYER_PROGRAM;

std::string const& player_program() { return g_player_program; }

std::map<std::string, std::string> player_environment(test_support::Desktop const& desktop)
{
    return desktop.client_environment();
}

std::map<std::string, std::string> merged(std::map<std::string, std::string> first,
    std::map<std::string, std::string> const& second)
{
    first.insert(second.begin(), second.end());
    return first;
}

// ---- First sound ----

struct StartFigures {
    double first_sound = -1; // ms from the process's start; for a peer, curl included
    double curl = -1;        // a peer's curl of the playlist
    double list = -1;        // the player's request for the first list, from its start
    double cover = -1;       // its request for song 1's cover
    double stream = -1;      // its (or the peer's) request for song 1's stream
    std::string sink_line;   // the log line that told the first sound
};

std::optional<StartFigures> time_start(Program const& program, StreamLength length, test_support::Desktop const& desktop)
{
    Service service(SERVICE_PORT, length);
    StartFigures figures;
    std::vector<std::string> argv { player_program() };
    std::map<std::string, std::string> environment = program.first_sound_environment;
    if (program.is_player) {
        environment = merged(environment, player_environment(desktop));
    } else {
        auto const before_curl = WallClock::now();
        auto const curl = test_support::run_command({ "curl", "-s", "-o", "/dev/null",
            service.url("/j/mine/playlist?type=n&sid=&pt=0.0&channel=0&from=mainsite&r=0123456789") });
        figures.curl = milliseconds_between(before_curl, WallClock::now());
        if (curl.exit_code != 0)
            return std::nullopt;
        argv = program.command(service.url(stream_path()), /*logs_first_sound=*/true);
    }
    WatchedChild child(argv, environment);
    auto const first_sound = child.wait_for_line(program.first_sound_line, 20s);
    if (!first_sound)
        return std::nullopt;
    figures.first_sound = milliseconds_between(child.started, first_sound->first) + std::max(0.0, figures.curl);
    figures.sink_line = first_sound->second;
    auto since_start = [&](std::string const& path) {
        auto const time = service.wait_for(path, 0ms);
        return time ? milliseconds_between(child.started, *time) : -1;
    };
    figures.list = since_start("/j/mine/playlist");
    figures.cover = since_start("/cover/" + std::string(k_first_song) + ".jpg");
    figures.stream = since_start(stream_path());
    return figures;
}

// ---- While playing ----

struct PlayingFigures {
    double cpu_percent = -1;
    double wake_ups_per_second = -1;
    double peak_rss_megabytes = -1;
};

std::optional<PlayingFigures> measure_playing(Program const& program, std::chrono::seconds stretch,
    test_support::Desktop const& desktop)
{
    Service service(SERVICE_PORT, StreamLength::Sent);
    auto child = program.is_player
        ? test_support::ChildProcess::start({ player_program() }, player_environment(desktop))
        : test_support::ChildProcess::start(program.command(service.url(stream_path()), /*logs_first_sound=*/false));
    if (!child || !service.wait_for(stream_path(), 20s))
        return std::nullopt;
    std::this_thread::sleep_for(k_settle);
    pid_t const pid = child->pid();
    auto const before = thread_counts(pid);
    auto const started = Clock::now();
    std::this_thread::sleep_for(stretch);
    auto const after = thread_counts(pid);
    double const seconds = std::chrono::duration<double>(Clock::now() - started).count();
    long const peak_kb = test_support::status_field("/proc/" + std::to_string(pid) + "/status", "VmHWM");
    if (before.empty() || after.empty() || peak_kb < 0 || !child->is_running())
        return std::nullopt;
    ThreadCounts const growth = growth_between(before, after);
    PlayingFigures figures;
    figures.cpu_percent = 100 * growth.cpu_nanoseconds / 1e9 / seconds;
    figures.wake_ups_per_second = static_cast<double>(growth.voluntary_switches) / seconds;
    figures.peak_rss_megabytes = static_cast<double>(peak_kb) / 1024;
    return figures;
}

// Whether the song goes out with a Content-Length, as the service sends it.
std::optional<bool> sends_content_length(StreamLength length)
{
    Service service(SERVICE_PORT, length);
    auto const headers = test_support::run_command({ "curl", "-s", "-D", "-", "-o", "/dev/null", service.url(stream_path()) });
    if (headers.exit_code != 0)
        return std::nullopt;
    std::string lower = headers.output;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("content-length:") != std::string::npos;
}

// ---- The report ----

void print_start_table(std::vector<Program> const& list,
    std::map<std::pair<std::string, StreamLength>, std::vector<double>> const& first_sounds)
{
    std::printf("\nFirst sound of song 1, ms from the start of the process: median [min-max], n runs;\n"
                "ratio: player / peer, the median [min-max] of the per-run ratios.\n");
    for (StreamLength length : { StreamLength::Sent, StreamLength::NotSent }) {
        std::printf("\n  %s\n", name_of(length));
        auto const& player = first_sounds.at({ list.front().name, length });
        for (Program const& program : list) {
            auto const& values = first_sounds.at({ program.name, length });
            std::printf("  %-16s %-22s n=%-3zu", start_name(program).c_str(),
                format_spread(spread_of(values), 0).c_str(), values.size());
            if (!program.is_player)
                std::printf("  ratio %s", format_spread(spread_of(ratios_of(player, values)), 2).c_str());
            std::printf("\n");
        }
    }
}

void print_playing_table(std::vector<Program> const& list, std::map<std::string, std::vector<PlayingFigures>> const& playing,
    std::chrono::seconds stretch)
{
    std::printf("\nWhile song 1 plays (%lld s from %lld s after the stream request): median [min-max], n runs;\n"
                "ratio: player / peer, the median [min-max] of the per-run ratios.\n\n",
        static_cast<long long>(stretch.count()), static_cast<long long>(k_settle.count()));
    std::printf("  %-16s %-40s %-40s %-40s\n", "", "CPU %", "wake-ups/s", "peak RSS MB");
    auto column = [](std::vector<PlayingFigures> const& figures, double PlayingFigures::*field) {
        std::vector<double> values;
        for (auto const& item : figures)
            values.push_back(item.*field);
        return values;
    };
    auto const& player = playing.at(list.front().name);
    for (Program const& program : list) {
        auto const& figures = playing.at(program.name);
        std::printf("  %-16s", program.name.c_str());
        for (auto field : { &PlayingFigures::cpu_percent, &PlayingFigures::wake_ups_per_second,
                 &PlayingFigures::peak_rss_megabytes }) {
            int const decimals = field == &PlayingFigures::cpu_percent ? 2 : 1;
            std::string cell = format_spread(spread_of(column(figures, field)), decimals);
            if (!program.is_player)
                cell += " x" + format_spread(spread_of(ratios_of(column(player, field), column(figures, field))), 2);
            std::printf(" %-40s", cell.c_str());
        }
        std::printf(" n=%zu\n", figures.size());
    }
}

}

int main(int argc, char** argv)
{
    // The player asks a fixed port: the service and it meet in a loopback
    // network of their own.
    test_support::rerun_in_private_loopback(argv);
    int const start_runs = argc >= 2 ? std::max(0, std::atoi(argv[1])) : 12;
    int const playing_runs = argc >= 3 ? std::max(0, std::atoi(argv[2])) : 3;
    auto const stretch = std::chrono::seconds(argc >= 4 ? std::clamp(std::atoi(argv[3]), 1, 25) : 20);
    if (argc >= 5)
        g_player_program = argv[4];

    // The service draws its covers with Qt, on this thread.
    radio::GuiApplicationScope gui;
    auto desktop = test_support::Desktop::start();
    if (!desktop) {
        std::fprintf(stderr, "Xvfb does not start\n");
        return 1;
    }
    if (sends_content_length(StreamLength::Sent) != true || sends_content_length(StreamLength::NotSent) != false) {
        std::fprintf(stderr, "the service does not send the song's length as asked\n");
        return 1;
    }

    std::vector<Program> const list = programs();
    std::printf("Programs:");
    for (Program const& program : list)
        std::printf(" %s;", program.name.c_str());
    std::printf(" (gst-play-1.0 and mpv are left out where not installed)\n");

    std::map<std::pair<std::string, StreamLength>, std::vector<double>> first_sounds;
    std::vector<double> lists, covers, streams;
    for (Program const& program : list) {
        for (StreamLength length : { StreamLength::Sent, StreamLength::NotSent })
            first_sounds[{ program.name, length }];
    }
    if (start_runs > 0)
        std::printf("\nrun  length          program           first sound  (player: list cover stream)\n");
    for (int run = 0; run < start_runs; ++run) {
        StreamLength const lengths[2] = { run % 2 ? StreamLength::NotSent : StreamLength::Sent,
            run % 2 ? StreamLength::Sent : StreamLength::NotSent };
        // Everything of a run is kept only when every measurement of it worked,
        // so that the per-run ratios pair figures of the same run.
        std::map<std::pair<std::string, StreamLength>, StartFigures> measured;
        for (StreamLength length : lengths) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                Program const& program = list[(i + run) % list.size()];
                auto const figures = time_start(program, length, *desktop);
                if (!figures) {
                    std::fprintf(stderr, "run %d: %s (%s) gave no first sound\n", run + 1, program.name.c_str(),
                        name_of(length));
                    return 1;
                }
                if (program.is_player && figures->sink_line.find("fakesink") == std::string::npos)
                    std::fprintf(stderr, "note: the player plays through a sound output, not the silent sink: %s\n",
                        figures->sink_line.c_str());
                std::printf("%3d  %-15s %-17s %8.0f", run + 1, name_of(length), start_name(program).c_str(),
                    figures->first_sound);
                if (program.is_player)
                    std::printf("     %5.0f %5.0f %6.0f", figures->list, figures->cover, figures->stream);
                std::printf("\n");
                std::fflush(stdout);
                measured[{ program.name, length }] = *figures;
            }
        }
        for (auto const& [key, figures] : measured) {
            first_sounds[key].push_back(figures.first_sound);
            if (key.first == list.front().name && key.second == StreamLength::Sent) {
                lists.push_back(figures.list);
                covers.push_back(figures.cover);
                streams.push_back(figures.stream);
            }
        }
    }

    std::map<std::string, std::vector<PlayingFigures>> playing;
    for (Program const& program : list)
        playing[program.name];
    if (playing_runs > 0)
        std::printf("\nrun  program           CPU %%  wake-ups/s  peak RSS MB\n");
    for (int run = 0; run < playing_runs; ++run) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            Program const& program = list[(i + run) % list.size()];
            auto const figures = measure_playing(program, stretch, *desktop);
            if (!figures) {
                std::fprintf(stderr, "run %d: %s did not play through the stretch\n", run + 1, program.name.c_str());
                return 1;
            }
            std::printf("%3d  %-16s %6.2f  %10.1f  %11.1f\n", run + 1, program.name.c_str(), figures->cpu_percent,
                figures->wake_ups_per_second, figures->peak_rss_megabytes);
            std::fflush(stdout);
            playing[program.name].push_back(*figures);
        }
    }

    if (start_runs > 0) {
        print_start_table(list, first_sounds);
        std::printf("\n  the player's requests from its start (with length), ms: list %s, cover %s, stream %s\n",
            format_spread(spread_of(lists), 0).c_str(), format_spread(spread_of(covers), 0).c_str(),
            format_spread(spread_of(streams), 0).c_str());
    }
    if (playing_runs > 0)
        print_playing_table(list, playing, stretch);
    std::printf("\nTargets: first sound <= 0.8 x curl + playbin and below every other peer; CPU <= 0.5 x playbin;\n"
                "<= 20 wake-ups/s; peak RSS <= 65 MB.\n");
    return 0;
}
