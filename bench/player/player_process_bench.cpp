// The whole player program on a virtual desktop (Xvfb) against the stand-in
// radio service, next to `gst-launch-1.0 playbin` of the same song URL into
// the same silent real-time sink (`fakesink sync=true`, the audio layer's
// sink on a machine without sound card):
// - start: milliseconds from the start of the player's process to the first
//   audio buffer of song 1 at its sink, against one curl of the playlist URL
//   plus the milliseconds from the start of gst-launch's process to its first
//   buffer. The first buffer is seen as the audio layer's benchmark sees it:
//   the sink's chain function logs each buffer at GStreamer's debug level
//   (GST_DEBUG=basesink:5), and the line is timed as it arrives through a
//   pipe. Where the player's time goes is taken from the service's request
//   log: process start to the list request ("n"), to the cover, to the
//   stream, to the first buffer.
// - CPU: the CPU seconds (user + system, all threads) that each process
//   spends over the same stretch of a playing song, from 2 s after its stream
//   was asked for, the player's window idle; no debug log.
//
// Run: build/bench/player/player_process_bench [runs] [seconds]
// (3 runs and a 20-second stretch by default; a run takes about a minute).
// It runs itself in a loopback network of its own (tests/support/
// private_loopback), since its player asks a fixed port.
// Targets: start ratio <= 1.3, CPU ratio <= 1.2.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/support/child_process.h"
#include "tests/e2e/support/desktop.h"
#include "tests/support/private_loopback.h"
#include "tools/radio_service/cover_painter.h"
#include "tools/radio_service/radio_service.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

constexpr double k_song_seconds = 30;
constexpr char const* k_sink = "fakesink sync=true";
constexpr char const* k_first_buffer_line = "gst_base_sink_chain_unlocked";
constexpr char const* k_first_song = "1001";

double milliseconds_between(WallClock::time_point from, WallClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// CPU seconds (user + system) of every thread of the process so far; -1 when
// it cannot be read.
double cpu_seconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    auto const name_end = line.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    // After the name: state (field 3) ... utime (14), stime (15).
    std::istringstream fields(line.substr(name_end + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            user = std::stoull(field);
        else if (number == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The stand-in service, fresh for each measurement so that the first list
// always starts with the same song.
class Service {
public:
    explicit Service(int port)
    {
        radio::RadioServiceOptions options;
        options.port = port;
        options.song_seconds = k_song_seconds;
        options.log_file = "/dev/null";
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
        child = e2e::ChildProcess::start(argv, environment, m_fifo);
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

    // When a line that holds `text` arrived; nothing within `limit`.
    std::optional<WallClock::time_point> wait_for_line(std::string const& text, std::chrono::milliseconds limit)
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
            if (pending.find(text) != std::string::npos)
                return arrived;
            // Keep only what could begin a match across the next read.
            if (pending.size() > text.size())
                pending.erase(0, pending.size() - text.size());
        }
        return std::nullopt;
    }

    WallClock::time_point started;
    std::optional<e2e::ChildProcess> child;

private:
    std::string m_folder;
    std::string m_fifo;
    int m_reader = -1;
};

std::map<std::string, std::string> player_environment(e2e::Desktop const& desktop)
{
    return { { "DISPLAY", desktop.display() }, { "QT_QPA_PLATFORM", "xcb" } };
}

std::map<std::string, std::string> with_first_buffer_log(std::map<std::string, std::string> environment)
{
    environment["GST_DEBUG"] = "basesink:5";
    environment["GST_DEBUG_NO_COLOR"] = "1";
    return environment;
}

std::vector<std::string> playbin_command(std::string const& song_url)
{
    return { "gst-launch-1.0", "-q", "playbin", "uri=" + song_url, std::string("audio-sink=") + k_sink };
}

struct PlayerStart {
    double first_buffer = -1; // from the process's start, milliseconds
    double list = -1;         // to the request for the first list
    double cover = -1;        // to the request for song 1's cover
    double stream = -1;       // to the request for song 1's stream
};

std::optional<PlayerStart> time_player_start(e2e::Desktop const& desktop)
{
    Service service(SERVICE_PORT);
    WatchedChild player({ PLAYER_PROGRAM }, with_first_buffer_log(player_environment(desktop)));
    auto const first_buffer = player.wait_for_line(k_first_buffer_line, 20s);
    if (!first_buffer)
        return std::nullopt;
    PlayerStart start;
    start.first_buffer = milliseconds_between(player.started, *first_buffer);
    auto since_start = [&](std::string const& path) {
        auto const time = service.wait_for(path, 0ms);
        return time ? milliseconds_between(player.started, *time) : -1;
    };
    start.list = since_start("/j/mine/playlist");
    start.cover = since_start("/cover/" + std::string(k_first_song) + ".jpg");
    start.stream = since_start("/song/" + std::string(k_first_song) + ".mp3");
    return start;
}

struct PlaybinStart {
    double curl = -1;         // one curl of the playlist URL, start to end
    double first_buffer = -1; // gst-launch from its start
    double stream = -1;       // gst-launch's request for the stream
};

std::optional<PlaybinStart> time_playbin_start()
{
    Service service(SERVICE_PORT);
    PlaybinStart start;
    auto const before_curl = WallClock::now();
    auto const curl = e2e::run_command({ "curl", "-s", "-o", "/dev/null",
        service.url("/j/mine/playlist?type=n&sid=&pt=0.0&channel=0&from=mainsite&r=0123456789") });
    start.curl = milliseconds_between(before_curl, WallClock::now());
    if (curl.exit_code != 0)
        return std::nullopt;

    std::string const stream_path = "/song/" + std::string(k_first_song) + ".mp3";
    WatchedChild playbin(playbin_command(service.url(stream_path)), with_first_buffer_log({}));
    auto const first_buffer = playbin.wait_for_line(k_first_buffer_line, 20s);
    if (!first_buffer)
        return std::nullopt;
    start.first_buffer = milliseconds_between(playbin.started, *first_buffer);
    if (auto const time = service.wait_for(stream_path, 0ms))
        start.stream = milliseconds_between(playbin.started, *time);
    return start;
}

// CPU seconds of a child over `stretch`, from 2 s after it asked for the
// song's stream; -1 when it does not get there.
double cpu_while_playing(Service const& service, e2e::ChildProcess& child, std::chrono::seconds stretch)
{
    if (!service.wait_for("/song/" + std::string(k_first_song) + ".mp3", 20s))
        return -1;
    std::this_thread::sleep_for(2s);
    double const before = cpu_seconds(child.pid());
    std::this_thread::sleep_for(stretch);
    double const after = cpu_seconds(child.pid());
    if (before < 0 || after < 0 || !child.is_running())
        return -1;
    return after - before;
}

double player_cpu(e2e::Desktop const& desktop, std::chrono::seconds stretch)
{
    Service service(SERVICE_PORT);
    auto player = e2e::ChildProcess::start({ PLAYER_PROGRAM }, player_environment(desktop));
    return player ? cpu_while_playing(service, *player, stretch) : -1;
}

double playbin_cpu(std::chrono::seconds stretch)
{
    Service service(SERVICE_PORT);
    auto playbin = e2e::ChildProcess::start(playbin_command(service.url("/song/" + std::string(k_first_song) + ".mp3")));
    return playbin ? cpu_while_playing(service, *playbin, stretch) : -1;
}

}

int main(int argc, char** argv)
{
    // The player asks a fixed port: the service and it meet in a loopback
    // network of their own.
    test_support::rerun_in_private_loopback(argv);
    int const runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    auto const stretch = std::chrono::seconds(argc >= 3 ? std::clamp(std::atoi(argv[2]), 1, 25) : 20);

    // The service draws its covers with Qt, on this thread.
    radio::GuiApplicationScope gui;
    auto desktop = e2e::Desktop::start();
    if (!desktop) {
        std::fprintf(stderr, "Xvfb does not start\n");
        return 1;
    }

    std::printf("Milliseconds from the start of a process to the first buffer of song 1 at its sink, and CPU\n"
                "seconds over %lld s of the playing song. Player: its requests for the list, the cover and the\n"
                "stream, from its start. Baseline: one curl of the playlist URL plus gst-launch playbin.\n\n",
        static_cast<long long>(stretch.count()));
    std::printf("run  player: list cover stream  first   curl + playbin (stream) = base   ratio   CPU player playbin ratio\n");
    std::vector<double> player_starts, base_starts, player_cpus, playbin_cpus;
    std::vector<double> lists, covers, streams, playbin_streams, curls, playbins;
    for (int run = 1; run <= runs; ++run) {
        auto const player = time_player_start(*desktop);
        auto const playbin = time_playbin_start();
        double const player_seconds = player_cpu(*desktop, stretch);
        double const playbin_seconds = playbin_cpu(stretch);
        if (!player || !playbin || player_seconds < 0 || playbin_seconds < 0) {
            std::fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        double const base = playbin->curl + playbin->first_buffer;
        std::printf("%3d  %13.0f %5.0f %6.0f %6.0f   %4.0f + %7.0f (%6.0f) = %4.0f   %5.2f   %10.3f %7.3f %5.2f\n", run,
            player->list, player->cover, player->stream, player->first_buffer, playbin->curl, playbin->first_buffer,
            playbin->stream, base, player->first_buffer / base, player_seconds, playbin_seconds,
            player_seconds / playbin_seconds);
        std::fflush(stdout);
        player_starts.push_back(player->first_buffer);
        base_starts.push_back(base);
        player_cpus.push_back(player_seconds);
        playbin_cpus.push_back(playbin_seconds);
        lists.push_back(player->list);
        covers.push_back(player->cover);
        streams.push_back(player->stream);
        playbin_streams.push_back(playbin->stream);
        curls.push_back(playbin->curl);
        playbins.push_back(playbin->first_buffer);
    }
    std::printf("\nmedian: start player %.0f ms (list %.0f, cover %.0f, stream %.0f), base %.0f ms (curl %.0f,"
                " playbin %.0f, its stream %.0f): ratio %.2f (target <= 1.3)\n",
        median(player_starts), median(lists), median(covers), median(streams), median(base_starts), median(curls),
        median(playbins), median(playbin_streams), median(player_starts) / median(base_starts));
    std::printf("        CPU player %.3f s, playbin %.3f s: ratio %.2f (target <= 1.2)\n", median(player_cpus),
        median(playbin_cpus), median(player_cpus) / median(playbin_cpus));
    return 0;
}
