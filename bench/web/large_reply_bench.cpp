// Memory of the player when its service misbehaves.
//
// 1. A playlist request in this process's image, one fresh child process per
//    measurement (so that no measurement inherits another's heap): the path
//    of every playlist reply, request_playlist ("n", which is web_request and
//    utf8_bytes_to_text) and then parse_playlist, for
//    - a reply of 16,000,000 bytes (about 57,000 songs as the stand-in
//      service writes them, just under the web layer's 16 MiB limit; the
//      list keeps the first 10,000),
//    - a reply of 16 MiB of empty song objects ("{}", 8,388,608 of them:
//      the most objects that the limit lets through), and
//    - a reply whose body never ends (cut off at the limit: no song).
//    Reported: the heap's high-water mark above its level before the request
//    (the program's own operator new, heap_meter) and the process's peak RSS
//    above its RSS before it. Against, in the same runs with the order
//    alternating: a plain libcurl transfer of the same reply into memory (what
//    receiving the body costs at least), stopped at 16 MiB.
// 2. The real player program on a virtual desktop (Xvfb), its peak RSS
//    (VmHWM) with
//    - normal use: the stand-in radio service, song 1 playing for 3 s;
//    - the reply of 16,000,000 bytes of part 1, song 1 playing for 3 s;
//    - the 16 MiB of empty song objects of part 1, until the first of them
//      (a song without texts or stream) has been shown, and 1 s more;
//    - a playlist body that never ends (the first list, the further list and
//      the three message boxes that follow);
//    - a playlist reply of 50 MB, sent without its length;
//    - a cover of 100 MB, sent without its length, song 1 playing for 3 s;
//    - a start page that never ends, with a playlist, songs and covers as
//      usual: song 1 playing and the start page's connection ended (or 10 s
//      passed since the song was asked for), and 3 s more;
//    each misbehaving row against normal use in the same run.
//
// Run: build/bench/web/large_reply_bench [runs]
// (5 runs by default; a run takes about half a minute.) It runs itself in a
// loopback network of its own (tests/support/private_loopback), since its
// player asks a fixed port.
// Targets: the player's peak RSS at most 400 MiB in every row.

#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/heap_meter.h"
#include "platform/handles/owned.h"
#include "platform/runtime/process_memory.h"
#include "platform/runtime_window/message_box.h"
#include "player/player_state.h"
#include "player/playlist.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop.h"
#include "tests/support/private_loopback.h"
#include "tests/support/process_status.h"
#include "tests/support/wait_until.h"
#include "tools/radio_service/cover_painter.h"
#include "tools/radio_service/mp3_encoder.h"
#include "tools/radio_service/playlist_reply.h"
#include "tools/radio_service/radio_service.h"
#include "tools/radio_service/tune_synthesiser.h"
#include "web/web_request.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t k_large_reply = 16'000'000;
constexpr std::size_t k_mib = 1024 * 1024;
constexpr double k_rss_target_mib = 400;
std::string const k_base_url = "http://127.0.0.1:" + std::to_string(SERVICE_PORT);

// ---- What the misbehaving service sends ------------------------------------

// `count` songs of the demo catalogue over and over, each with an id of its own.
std::vector<radio::DemoSong> songs(int count)
{
    auto const catalogue = radio::demo_catalogue();
    std::vector<radio::DemoSong> list;
    for (int i = 0; i < count; ++i) {
        radio::DemoSong song = catalogue[i % catalogue.size()];
        song.sid = std::to_string(1000001 + i);
        list.push_back(song);
    }
    return list;
}

// A playlist reply of at most `size` bytes, as full of songs as it gets.
std::string playlist_of_size(std::size_t size)
{
    std::size_t const per_song = radio::playlist_reply(songs(1000), k_base_url, 30).size() / 1000 + 1;
    int count = static_cast<int>(size / per_song);
    std::string reply = radio::playlist_reply(songs(count), k_base_url, 30);
    while (reply.size() > size)
        reply = radio::playlist_reply(songs(--count), k_base_url, 30);
    return reply;
}

// A run of song objects that a never-ending body repeats.
std::string const& song_objects()
{
    static std::string const objects = [] {
        std::string reply = radio::playlist_reply(songs(300), k_base_url, 30);
        return reply.substr(reply.find('['));
    }();
    return objects;
}

// A reply of as many copies of `object` as the web layer's limit takes.
std::string objects_up_to_the_limit(std::string const& object)
{
    std::string reply;
    reply.reserve(web::k_reply_body_limit);
    while (reply.size() + object.size() <= web::k_reply_body_limit)
        reply += object;
    return reply;
}

enum class Misbehaviour {
    large_playlist,     // a playlist reply of k_large_reply bytes
    empty_objects,      // a reply of the limit, made of empty song objects
    endless_playlist,   // a playlist body that never ends
    playlist_50mb,      // 50 MB of playlist, without its length
    cover_100mb,        // one song, whose cover is 100 MB without its length
    endless_start_page, // a start page that never ends; playlist, songs and covers as usual
};

// The service on 127.0.0.1:SERVICE_PORT while the object lives. Every body
// it streams ends after at most 2 GB or when it stops.
class MisbehavingService {
public:
    explicit MisbehavingService(Misbehaviour misbehaviour)
    {
        m_server.set_pre_routing_handler([this](httplib::Request const& request, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_paths.push_back(request.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_server.Get("/j/mine/playlist", [this, misbehaviour](httplib::Request const&, httplib::Response& response) {
            switch (misbehaviour) {
            case Misbehaviour::large_playlist:
                response.set_content(large_playlist(), "application/json");
                break;
            case Misbehaviour::empty_objects:
                response.set_content(empty_objects(), "application/json");
                break;
            case Misbehaviour::endless_playlist:
                stream(response, std::size_t(-1));
                break;
            case Misbehaviour::playlist_50mb:
                stream(response, 50'000'000);
                break;
            case Misbehaviour::endless_start_page:
                response.set_content(radio::playlist_reply(songs(3), k_base_url, 30), "application/json");
                break;
            case Misbehaviour::cover_100mb: {
                radio::DemoSong song = radio::demo_catalogue().front();
                std::string reply = radio::playlist_reply({ song }, k_base_url, 30);
                std::string const cover = radio::song_cover_url(k_base_url, song);
                // The song's own cover URL, as the reply writes it, made to name the huge one.
                std::string const written = radio::json_string(cover);
                reply.replace(reply.find(written), written.size(), radio::json_string(k_base_url + "/huge.jpg"));
                response.set_content(reply, "application/json");
                break;
            }
            }
        });
        m_server.Get("/huge.jpg", [this](httplib::Request const&, httplib::Response& response) {
            stream(response, 100'000'000, std::string("\xFF\xD8\xFF\xE0", 4));
        });
        m_server.Get(R"(/song/\d+\.mp3)", [](httplib::Request const&, httplib::Response& response) {
            response.set_content(song_mp3(), "audio/mpeg");
        });
        if (misbehaviour == Misbehaviour::endless_start_page) {
            // Drawn here, on the thread of the GUI application.
            m_cover = radio::paint_cover(radio::demo_catalogue().front()).value_or("");
            m_server.Get(R"(/cover/\d+\.jpg)", [this](httplib::Request const&, httplib::Response& response) {
                response.set_content(m_cover, "image/jpeg");
            });
            m_server.Get("/", [this](httplib::Request const&, httplib::Response& response) {
                stream(response, std::size_t(-1), "<html><body>");
            });
        }
        // As the stand-in service does: the port may be taken back at once,
        // but not while another server holds it.
        m_server.set_socket_options([](int socket) {
            int yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // One request a connection, so that stop() waits for no idle one.
        m_server.set_keep_alive_max_count(1);
        m_server.set_keep_alive_timeout(1);
        // No exit from here: the virtual desktop, a child of this process,
        // would outlive it.
        if (!m_server.bind_to_port("127.0.0.1", SERVICE_PORT)) {
            std::fprintf(stderr, "port %d is in use\n", SERVICE_PORT);
            return;
        }
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~MisbehavingService()
    {
        m_stopping = true;
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    MisbehavingService(MisbehavingService const&) = delete;
    MisbehavingService& operator=(MisbehavingService const&) = delete;

    bool listening() const { return m_thread.joinable(); }

    // Whether a request for a path that begins with `prefix` has come.
    bool asked_for(std::string const& prefix) const
    {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_paths.begin(), m_paths.end(), [&](auto const& path) { return path.starts_with(prefix); });
    }

    // How many streamed bodies have ended, by their end or the client's going away.
    int streams_ended() const { return m_streams_ended; }

    static std::string const& large_playlist()
    {
        static std::string const reply = playlist_of_size(k_large_reply);
        return reply;
    }

    static std::string const& empty_objects()
    {
        // The shortest object, so the most of them: a reply of objects with
        // their nine keys and empty values weighs far less.
        static std::string const reply = objects_up_to_the_limit("{}");
        return reply;
    }

private:
    static std::string const& song_mp3()
    {
        static std::string const mp3
            = radio::encode_mp3(radio::synthesise_tune(1, 30), radio::k_tune_sample_rate, radio::k_tune_channels)
                  .value_or("");
        return mp3;
    }

    // Sends `size` bytes (2 GB at most) without a length: `head`, then song objects.
    void stream(httplib::Response& response, std::size_t size, std::string head = "{\"r\":0,\"song\":")
    {
        size = std::min<std::size_t>(size, 2'000'000'000);
        response.set_chunked_content_provider("application/octet-stream",
            [this, size, head](std::size_t offset, httplib::DataSink& sink) {
                if (m_stopping || offset >= size) {
                    sink.done();
                    return true;
                }
                std::string const& piece = offset == 0 ? head : song_objects();
                return sink.write(piece.data(), std::min(piece.size(), size - offset));
            },
            [this](bool) { ++m_streams_ended; });
    }

    httplib::Server m_server;
    std::thread m_thread;
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_streams_ended { 0 };
    std::string m_cover;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_paths;
};

// ---- Part 1: one measurement in a child process ----------------------------

struct Memory {
    double heap_mib = -1; // the heap's high-water mark above its level before
    double rss_mib = -1;  // peak RSS above the RSS before
    double peak_rss_mib = -1; // peak RSS of the process
    double received_mib = -1; // the reply's bytes that were kept
    long songs = -1;
};

double status_mib(char const* field, pid_t pid = 0)
{
    std::string const path = pid ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status";
    long const kib = test_support::status_field(path, field);
    return kib < 0 ? -1 : kib / 1024.0;
}

// Starts a new RSS high-water mark at the RSS of now.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

template <typename Work>
Memory measure(Work work)
{
    std::size_t const heap_before = bench::heap_in_use();
    bench::reset_heap_peak();
    reset_peak_rss();
    double const rss_before = status_mib("VmRSS");
    Memory memory;
    work(memory);
    memory.heap_mib = static_cast<double>(bench::heap_peak() - heap_before) / k_mib;
    memory.peak_rss_mib = status_mib("VmHWM");
    memory.rss_mib = memory.peak_rss_mib - rss_before;
    return memory;
}

std::size_t keep_at_most_the_limit(char* data, std::size_t size, std::size_t count, void* body_pointer)
{
    auto& body = *static_cast<std::vector<char>*>(body_pointer);
    if (body.size() + size * count > web::k_reply_body_limit)
        return 0;
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

Memory measure_player_path()
{
    runtime::keep_large_blocks_for_reuse();
    int boxes = 0;
    runtime::set_message_box_responder([&boxes](runtime::MessageBoxRequest const&) {
        ++boxes;
        return runtime::IDOK;
    });
    // What the first request and parse of a process build once (the code
    // page's tables, libcurl, the compiled pattern) belongs to none.
    runtime::Text warm_up = "{\"sid\":\"1\"}";
    player::parse_playlist(warm_up);
    runtime::Text url = k_base_url + "/warm-up";
    web::web_request(url);

    return measure([](Memory& memory) {
        runtime::Text reply = player::request_playlist("n");
        memory.received_mib = static_cast<double>(reply.size()) / k_mib;
        player::parse_playlist(reply);
        memory.songs = player::song_list.count();
    });
}

Memory measure_plain_libcurl()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return measure([](Memory& memory) {
        std::vector<char> body;
        handles::Owned<CURL, curl_easy_cleanup> const owned_easy(curl_easy_init());
        CURL* const easy = owned_easy.get();
        std::string const url = k_base_url + "/j/mine/playlist?type=n";
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_at_most_the_limit);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        CURLcode const result = curl_easy_perform(easy);
        if (result != CURLE_OK)
            body = {};
        memory.received_mib = static_cast<double>(body.size()) / k_mib;
    });
}

// How a child's line of figures begins: the libraries may write lines of their own.
constexpr char k_measured[] = "measured: ";

// The measurement in a child of this program, `what` being "player" or "libcurl".
std::optional<Memory> measure_in_child(char const* self, std::string const& what)
{
    char path[] = "/tmp/large_reply_bench_XXXXXX";
    int const descriptor = mkstemp(path);
    if (descriptor < 0)
        return std::nullopt;
    close(descriptor);
    auto child = test_support::ChildProcess::start({ self, "--measure", what }, {}, path);
    std::optional<int> const exit_code = child ? child->wait_for_exit(120s) : std::nullopt;
    std::ifstream output(path);
    std::optional<Memory> measured;
    for (std::string line; std::getline(output, line);) {
        if (!line.starts_with(k_measured))
            continue;
        std::istringstream fields(line.substr(std::strlen(k_measured)));
        Memory memory;
        if (fields >> memory.heap_mib >> memory.rss_mib >> memory.peak_rss_mib >> memory.received_mib >> memory.songs)
            measured = memory;
    }
    std::remove(path);
    return exit_code == 0 ? measured : std::nullopt;
}

// ---- Part 2: the real player -----------------------------------------------

// What the player's peak RSS is read after.
enum class Moment {
    playing,       // its song has been asked for and 3 s have passed
    three_boxes,   // three message boxes have been shown and answered
    empty_song,    // a song without texts has been shown ("--" as the caption) and 1 s has passed
};

double player_peak_rss(test_support::Desktop const& desktop, Moment moment,
    std::function<bool()> const& song_asked_for)
{
    auto player = test_support::ChildProcess::start({ PLAYER_PROGRAM },
        desktop.client_environment());
    if (!player)
        return -1;
    if (moment == Moment::three_boxes) {
        for (int box = 0; box < 3; ++box) {
            if (!test_support::answer_message_box(desktop, ".+", player->pid(), 60s))
                return -1;
        }
    } else if (moment == Moment::empty_song) {
        if (!desktop.wait_for_window("^--$", 60s, player->pid()))
            return -1;
        std::this_thread::sleep_for(1s);
    } else {
        if (!test_support::wait_until(song_asked_for, 60s, /*interval=*/20ms))
            return -1;
        std::this_thread::sleep_for(3s);
    }
    double const peak = status_mib("VmHWM", player->pid());
    return player->is_running() ? peak : -1;
}

double normal_use(test_support::Desktop const& desktop)
{
    radio::RadioService service;
    radio::RadioServiceOptions options;
    options.port = SERVICE_PORT;
    options.log_file = "/dev/null";
    if (auto failure = service.start(options)) {
        std::fprintf(stderr, "the service does not start: %s\n", failure->c_str());
        return -1;
    }
    return player_peak_rss(desktop, Moment::playing, [&] {
        auto const log = service.request_log();
        return std::any_of(log.begin(), log.end(), [](auto const& request) { return request.path.starts_with("/song/"); });
    });
}

double misbehaving(test_support::Desktop const& desktop, Misbehaviour misbehaviour)
{
    MisbehavingService service(misbehaviour);
    if (!service.listening())
        return -1;
    if (misbehaviour == Misbehaviour::endless_start_page) {
        // The start page is the only body streamed: its end is the end of
        // its connection.
        std::optional<Clock::time_point> song_asked_at;
        return player_peak_rss(desktop, Moment::playing, [&] {
            if (!service.asked_for("/song/"))
                return false;
            if (!song_asked_at)
                song_asked_at = Clock::now();
            return service.streams_ended() > 0 || Clock::now() - *song_asked_at >= 10s;
        });
    }
    bool const gives_a_song = misbehaviour == Misbehaviour::large_playlist || misbehaviour == Misbehaviour::cover_100mb;
    Moment const moment = misbehaviour == Misbehaviour::empty_objects ? Moment::empty_song
        : gives_a_song                                                ? Moment::playing
                                                                      : Moment::three_boxes;
    return player_peak_rss(desktop, moment, [&] { return service.asked_for("/song/"); });
}

// ---- Figures -----------------------------------------------------------------

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return { values[values.size() / 2], values.front(), values.back() };
}

void print_spread(char const* name, std::vector<double> const& values, char const* unit)
{
    Spread const s = spread(values);
    std::printf("  %-34s %8.1f %s (%.1f-%.1f)\n", name, s.median, unit, s.min, s.max);
}

int run_part_one(char const* self, int runs)
{
    std::printf("1. One playlist request and its parse, each in a fresh process (n = %d; median, min-max).\n", runs);
    struct Row {
        char const* name;
        Misbehaviour misbehaviour;
    } const rows[] = {
        { "16,000,000-byte reply", Misbehaviour::large_playlist },
        { "16 MiB of empty song objects", Misbehaviour::empty_objects },
        { "never-ending reply", Misbehaviour::endless_playlist },
    };
    MisbehavingService::large_playlist();
    MisbehavingService::empty_objects();
    for (auto const& row : rows) {
        std::vector<double> heap, rss, peak_rss, curl_heap, curl_rss, heap_ratio, rss_ratio;
        Memory last;
        MisbehavingService service(row.misbehaviour);
        if (!service.listening())
            return 1;
        for (int run = 0; run < runs; ++run) {
            std::optional<Memory> player, libcurl;
            // The order alternates from run to run.
            if (run % 2 == 0) {
                player = measure_in_child(self, "player");
                libcurl = measure_in_child(self, "libcurl");
            } else {
                libcurl = measure_in_child(self, "libcurl");
                player = measure_in_child(self, "player");
            }
            if (!player || !libcurl) {
                std::fprintf(stderr, "a measurement failed\n");
                return 1;
            }
            last = *player;
            heap.push_back(player->heap_mib);
            rss.push_back(player->rss_mib);
            peak_rss.push_back(player->peak_rss_mib);
            curl_heap.push_back(libcurl->heap_mib);
            curl_rss.push_back(libcurl->rss_mib);
            heap_ratio.push_back(player->heap_mib / libcurl->heap_mib);
            rss_ratio.push_back(player->rss_mib / libcurl->rss_mib);
        }
        std::printf("%s: %.1f MiB kept by the player's path, %ld songs\n", row.name, last.received_mib, last.songs);
        print_spread("player path, peak heap above start", heap, "MiB");
        print_spread("player path, peak RSS above start", rss, "MiB");
        print_spread("player path, peak RSS of the process", peak_rss, "MiB");
        print_spread("plain libcurl, peak heap", curl_heap, "MiB");
        print_spread("plain libcurl, peak RSS above start", curl_rss, "MiB");
        print_spread("ratio of peak heaps", heap_ratio, "x");
        print_spread("ratio of peak RSS", rss_ratio, "x");
        std::fflush(stdout);
    }
    return 0;
}

int run_part_two(int runs)
{
    std::printf("\n2. The player program's peak RSS (VmHWM), n = %d; median, min-max; ratio to normal use.\n", runs);
    radio::GuiApplicationScope gui;
    auto desktop = test_support::Desktop::start();
    if (!desktop) {
        std::fprintf(stderr, "Xvfb does not start\n");
        return 1;
    }
    struct Row {
        char const* name;
        Misbehaviour misbehaviour;
    } const rows[] = {
        { "16,000,000-byte playlist reply", Misbehaviour::large_playlist },
        { "16 MiB of empty song objects", Misbehaviour::empty_objects },
        { "never-ending playlist body", Misbehaviour::endless_playlist },
        { "50 MB playlist reply", Misbehaviour::playlist_50mb },
        { "100 MB cover", Misbehaviour::cover_100mb },
        { "never-ending start page", Misbehaviour::endless_start_page },
    };
    std::vector<double> normal;
    std::vector<std::vector<double>> peaks(std::size(rows)), ratios(std::size(rows));
    for (int run = 0; run < runs; ++run) {
        std::vector<double> row_peaks;
        // Normal use first in even runs, last in odd ones.
        double normal_peak = run % 2 == 0 ? normal_use(*desktop) : -1;
        for (auto const& row : rows)
            row_peaks.push_back(misbehaving(*desktop, row.misbehaviour));
        if (run % 2 == 1)
            normal_peak = normal_use(*desktop);
        if (normal_peak < 0 || std::any_of(row_peaks.begin(), row_peaks.end(), [](double peak) { return peak < 0; })) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            return 1;
        }
        normal.push_back(normal_peak);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            peaks[i].push_back(row_peaks[i]);
            ratios[i].push_back(row_peaks[i] / normal_peak);
        }
    }
    print_spread("normal use (stand-in service)", normal, "MiB");
    double worst = spread(normal).max;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        print_spread(rows[i].name, peaks[i], "MiB");
        print_spread("  ratio to normal use", ratios[i], "x");
        worst = std::max(worst, spread(peaks[i]).max);
    }
    std::printf("highest peak RSS: %.1f MiB (target <= %.0f MiB)%s\n", worst, k_rss_target_mib,
        worst <= k_rss_target_mib ? "" : "  TARGET MISSED");
    return 0;
}

}

int main(int argc, char** argv)
{
    // The player asks a fixed port: the service and it meet in a loopback
    // network of their own, which the measuring children share.
    test_support::rerun_in_private_loopback(argv);
    if (argc == 3 && std::string(argv[1]) == "--measure") {
        Memory const memory = std::string(argv[2]) == "player" ? measure_player_path() : measure_plain_libcurl();
        std::printf("%s%f %f %f %f %ld\n", k_measured, memory.heap_mib, memory.rss_mib, memory.peak_rss_mib, memory.received_mib,
            memory.songs);
        return 0;
    }
    int const runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
    if (int failed = run_part_one("/proc/self/exe", runs))
        return failed;
    return run_part_two(runs);
}
