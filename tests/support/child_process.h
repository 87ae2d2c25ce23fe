#pragma once

// Child processes for end-to-end tests: started with extra environment,
// output sent to a file, waited for with a limit, and always ended: the
// destructor kills what is still running, so no test leaves one behind.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class ChildProcess {
public:
    // Starts argv[0] (searched in PATH) in a process group of its own, with
    // `environment` added to this process's environment and its standard
    // output and error appended to `output_path` (or /dev/null when empty).
    // Returns nothing when the program cannot be started.
    static std::optional<ChildProcess> start(std::vector<std::string> const& argv,
        std::map<std::string, std::string> const& environment = {}, std::string const& output_path = {});

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }

    // The exit code once the process has ended within `limit`; 128 + the
    // signal for a process ended by a signal; nothing when it still runs.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);

    bool is_running();

    // Sends SIGTERM, then SIGKILL after `grace`, to the whole process group.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
    explicit ChildProcess(pid_t pid)
        : m_pid(pid)
    {
    }

    pid_t m_pid = -1;
    std::optional<int> m_exit_code;
};

struct CommandResult {
    int exit_code = -1;
    std::string output; // standard output only
};

// Runs a short command to its end (killed after `limit`) and returns its
// standard output.
CommandResult run_command(std::vector<std::string> const& argv,
    std::map<std::string, std::string> const& environment = {},
    std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

}
