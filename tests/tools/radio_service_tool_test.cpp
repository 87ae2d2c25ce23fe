// The radio_service tool as a run command uses it: it prints the port it
// picked, serves, logs, and ends cleanly on SIGINT and SIGTERM.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/support/program_arguments.h"

// Passed to posix_spawn so the tool gets the test's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// The tool in a child process whose standard output comes through a pipe.
// Killed and reaped at the end of its scope if it still runs.
class ToolProcess {
public:
    // The pipe's write end becomes the child's standard output, and the child closes the read end;
    // the parent closes the write end so that a read returns end of file once the tool has exited.
    // If pipe fails, m_pid stays -1 and started() is false.
    explicit ToolProcess(std::vector<std::string> arguments)
    {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        // The tool's own path is put in as argv[0], ahead of the options.
        arguments.insert(arguments.begin(), RADIO_SERVICE_TOOL);
        test_support::ProgramArguments argv(std::move(arguments));
        // A failed spawn leaves m_pid at -1, but the read end is still kept and closed by the
        // destructor.
        if (posix_spawn(&m_pid, RADIO_SERVICE_TOOL, &actions, nullptr, argv.values(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_ends[1]);
        m_output = pipe_ends[0];
    }

    // The tool is killed only while it is still unreaped; stop_with sets m_pid to -1 once it has
    // reaped it. waitpid reaps the killed child so no zombie is left.
    ~ToolProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }

    bool started() const { return m_pid > 0; }

    // Standard output up to the first line matching `pattern`, within `limit`.
    std::optional<std::smatch> wait_for_line(std::regex const& pattern, std::chrono::milliseconds limit)
    {
        auto const deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::size_t line_end;
            while ((line_end = m_buffer.find('\n')) != std::string::npos) {
                m_line = m_buffer.substr(0, line_end);
                m_buffer.erase(0, line_end + 1);
                std::smatch match;
                if (std::regex_search(m_line, match, pattern))
                    return match;
            }
            pollfd readable { m_output, POLLIN, 0 };
            if (poll(&readable, 1, 100) <= 0)
                continue;
            char chunk[512];
            ssize_t const count = read(m_output, chunk, sizeof chunk);
            if (count <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(count));
        }
        return std::nullopt;
    }

    // Sends `signal` and returns the exit code, or nullopt when the tool has
    // not ended normally within `limit`.
    std::optional<int> stop_with(int signal, std::chrono::milliseconds limit)
    {
        kill(m_pid, signal);
        auto const deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // Cleared so the destructor does not signal or wait on a process that has already
                // been reaped.
                m_pid = -1;
                return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
            }
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_buffer;
    std::string m_line;
};

TEST(RadioServiceToolTest, PrintsItsPortServesLogsAndStopsOnSignals)
{
    // Each signal gets a fresh temporary log and a fresh tool on port 0, and the port the tool
    // chose is read from the URL it prints.
    for (int signal : { SIGINT, SIGTERM }) {
        char log_path[] = "/tmp/radio_service_tool_test_XXXXXX";
        int const descriptor = mkstemp(log_path);
        ASSERT_NE(descriptor, -1);
        close(descriptor);

        ToolProcess tool({ "--port", "0", "--song-seconds", "2", "--songs-per-list", "2", "--log", log_path });
        ASSERT_TRUE(tool.started());
        auto listening = tool.wait_for_line(std::regex(R"(http://127\.0\.0\.1:(\d+)/)"), 60s);
        ASSERT_TRUE(listening.has_value()) << "no port printed";
        int const port = std::stoi((*listening)[1]);

        httplib::Client client("127.0.0.1", port);
        auto reply = client.Get("/j/mine/playlist?type=n&sid=&pt=0.0&channel=0&from=mainsite&r=0123456789");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        // The pattern matches three brace groups, so a match would mean the list went past
        // --songs-per-list 2.
        EXPECT_EQ(std::regex_search(reply->body, std::regex(R"(\{[^{}]*\}.*\{[^{}]*\}.*\{[^{}]*\})")), false)
            << "more than two songs: " << reply->body;

        // The tool must exit on its own with code 0 after the signal.
        EXPECT_EQ(tool.stop_with(signal, 30s), 0) << strsignal(signal);
        std::ifstream log(log_path);
        std::string line;
        // Exactly one log line is expected, for the one request that was sent.
        EXPECT_TRUE(std::getline(log, line));
        EXPECT_NE(line.find(" GET /j/mine/playlist?type=n&"), std::string::npos) << line;
        EXPECT_FALSE(std::getline(log, line)) << "a second line: " << line;
        std::remove(log_path);
    }
}

TEST(RadioServiceToolTest, RefusesBadOptions)
{
    for (std::vector<std::string> arguments : std::vector<std::vector<std::string>> {
             { "--port" }, { "--port", "eighty" }, { "--colour", "blue" }, { "--songs-per-list", "0" } }) {
        ToolProcess tool(arguments);
        ASSERT_TRUE(tool.started());
        // It ends by itself; the signal only bounds a tool that does not.
        EXPECT_EQ(tool.wait_for_line(std::regex("listening"), 10s), std::nullopt) << arguments[0];
        std::optional<int> const code = tool.stop_with(0, 10s);
        ASSERT_TRUE(code.has_value()) << arguments[0];
        // Each bad option must make the tool exit with a nonzero code.
        EXPECT_NE(*code, 0) << arguments[0];
    }
}

} // namespace
