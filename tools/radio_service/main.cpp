// radio_service: runs the stand-in radio service until SIGINT or SIGTERM.
//
//   radio_service [--port N] [--songs-per-list N] [--song-seconds S] [--log FILE]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <pthread.h>

#include "tools/radio_service/radio_service.h"

namespace {

// Printed for --help and after every command-line error.
constexpr char k_usage[] =
    "usage: radio_service [--port N] [--songs-per-list N] [--song-seconds S] [--log FILE]\n"
    "  --port N            port on 127.0.0.1 (default 8765; 0 picks a free one)\n"
    "  --songs-per-list N  songs in each playlist reply (default 3)\n"
    "  --song-seconds S    length of every song (default 30)\n"
    "  --log FILE          append one line per request to FILE (default: standard output)\n";

// Accepts only a base-10 integer filling the whole text, within ±1000000 so that the cast to int
// is exact. For example, "12x" stops at 'x' and is refused, and "2000000" is out of range.
std::optional<int> whole_number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    std::string const copy(text);
    long const value = std::strtol(copy.c_str(), &end, 10);
    if (*end != '\0' || value < -1000000 || value > 1000000)
        return std::nullopt;
    return static_cast<int>(value);
}

// Accepts whatever strtod reads up to the end of the text, such as "1.5" or "1e1"; no range is
// checked here.
std::optional<double> real_number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    std::string const copy(text);
    double const value = std::strtod(copy.c_str(), &end);
    if (*end != '\0')
        return std::nullopt;
    return value;
}

// The options of the command line, or nullopt after printing why not.
std::optional<radio::RadioServiceOptions> parse_options(int argc, char** argv)
{
    radio::RadioServiceOptions options;
    // Every option except --help takes the next argument as its value.
    for (int index = 1; index < argc; ++index) {
        std::string_view const name = argv[index];
        // Help prints and exits with status 0 at once, ignoring any options still to come.
        if (name == "--help" || name == "-h") {
            std::fputs(k_usage, stdout);
            std::exit(0);
        }
        // A trailing option name with no value after it.
        if (index + 1 >= argc) {
            std::fprintf(stderr, "radio_service: %s needs a value\n%s", argv[index], k_usage);
            return std::nullopt;
        }
        // index now points at the value, so argv[index - 1] names the option in the messages
        // below.
        std::string_view const value = argv[++index];
        bool understood = true;
        if (name == "--port") {
            auto port = whole_number(value);
            understood = port.has_value();
            options.port = port.value_or(0);
        } else if (name == "--songs-per-list") {
            auto songs = whole_number(value);
            understood = songs.has_value();
            options.songs_per_list = songs.value_or(0);
        } else if (name == "--song-seconds") {
            auto seconds = real_number(value);
            understood = seconds.has_value();
            options.song_seconds = seconds.value_or(0);
        } else if (name == "--log") {
            options.log_file = std::string(value);
        } else {
            std::fprintf(stderr, "radio_service: unknown option %s\n%s", argv[index - 1], k_usage);
            return std::nullopt;
        }
        if (!understood) {
            std::fprintf(stderr, "radio_service: %s: not a number: %s\n", argv[index - 1], argv[index]);
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<radio::RadioServiceOptions> options = parse_options(argc, argv);
    // Status 2 for a bad command line, 1 when the service cannot start.
    if (!options)
        return 2;

    // Block the stop signals before any thread starts, so that every thread
    // inherits the mask and only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    radio::RadioService service;
    // start returns failure text, or nullopt once the service runs.
    if (std::optional<std::string> failure = service.start(*options)) {
        std::fprintf(stderr, "radio_service: %s\n", failure->c_str());
        return 1;
    }
    std::printf("radio_service listening on %s/ (port %d)\n", service.base_url().c_str(), service.port());
    // Flushed so that a reader on a pipe sees the line at once, since stdout is then fully
    // buffered.
    std::fflush(stdout);

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives; received gets its number.
    sigwait(&stop_signals, &received);
    service.stop();
    std::printf("radio_service stopped (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}
