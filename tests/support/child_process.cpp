/*
 * Starts programs through posix_spawnp, each in a process group of its own, with the merged
 * environment and with its output redirected, and makes sure they end. A ChildProcess owns one
 * pid. Moving hands the pid over and leaves -1 behind, and stop, which the destructor and move
 * assignment also run, signals the whole group, reaps the child and clears the pid. wait_for_exit
 * keeps the exit code once it has it, so a pid is reaped only once. run_command reads the child's
 * standard output through a pipe until end of file or the deadline, then reaps it.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <utility>

#include "tests/support/program_arguments.h"

// POSIX defines environ, but no standard header declares it.
extern char** environ;

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// Entries from `extra` override inherited ones with the same key, and inherited entries without
// '=' are dropped. Because a map is used, the result comes out sorted by key.
std::vector<std::string> merged_environment(std::map<std::string, std::string> const& extra)
{
    std::map<std::string, std::string> all;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        size_t equals = text.find('=');
        if (equals != std::string::npos)
            all[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (auto const& [key, value] : extra)
        all[key] = value;
    std::vector<std::string> result;
    for (auto const& [key, value] : all)
        result.push_back(key + "=" + value);
    return result;
}

// Spawns with standard output going to `stdout_fd` and standard error to
// `stderr_fd` (-1: /dev/null), in a process group of its own.
pid_t spawn(std::vector<std::string> argv, std::map<std::string, std::string> const& environment, int stdout_fd,
    int stderr_fd)
{
    ProgramArguments arguments(std::move(argv));
    ProgramArguments environment_texts(merged_environment(environment));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is always /dev/null, so a child never waits for input from the test's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (stderr_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderr_fd, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of 0 makes the child's pid its group id, so kill(-pid, ...) reaches the
    // child and everything it starts.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t pid = -1;
    // The file actions run only in the child, so the caller may close stdout_fd as soon as this
    // returns.
    int error = posix_spawnp(&pid, arguments.values()[0], &actions, &attributes, arguments.values(),
        environment_texts.values());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

// Nothing when the child still runs (WNOHANG makes waitpid return 0) or when waitpid fails. A
// signal death maps to 128 + the signal, as shells report it: SIGKILL (9) gives 137.
std::optional<int> reap(pid_t pid, bool block)
{
    int status = 0;
    pid_t result = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (result != pid)
        return std::nullopt;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

}

std::optional<ChildProcess> ChildProcess::start(std::vector<std::string> const& argv,
    std::map<std::string, std::string> const& environment, std::string const& output_path)
{
    int output_fd = -1;
    if (!output_path.empty()) {
        // O_APPEND lets several children share one log. O_CLOEXEC keeps the original descriptor
        // out of the child, which gets only the copies made by dup2.
        output_fd = open(output_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (output_fd < 0)
            return std::nullopt;
    }
    pid_t pid = spawn(argv, environment, output_fd, output_fd);
    if (output_fd >= 0)
        close(output_fd);
    if (pid < 0)
        return std::nullopt;
    return ChildProcess(pid);
}

// The moved-from object gets -1, so its destructor does not stop the process it no longer owns.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_exit_code(other.m_exit_code)
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The process this object held is stopped before it takes the other's, so no child is left
        // unowned.
        stop();
        m_pid = std::exchange(other.m_pid, -1);
        m_exit_code = other.m_exit_code;
    }
    return *this;
}

ChildProcess::~ChildProcess() { stop(); }

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds limit)
{
    // A cached code is returned without calling waitpid again; an empty object gives nothing.
    if (m_exit_code || m_pid < 0)
        return m_exit_code;
    auto deadline = Clock::now() + limit;
    while (true) {
        // Checks every 10 ms. A limit of 0 makes one non-blocking check, which is what is_running
        // relies on.
        m_exit_code = reap(m_pid, false);
        if (m_exit_code || Clock::now() >= deadline)
            return m_exit_code;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool ChildProcess::is_running() { return m_pid >= 0 && !wait_for_exit(std::chrono::milliseconds(0)); }

void ChildProcess::stop(std::chrono::milliseconds grace)
{
    if (m_pid < 0)
        return;
    if (!m_exit_code) {
        kill(-m_pid, SIGTERM);
        if (!wait_for_exit(grace)) {
            kill(-m_pid, SIGKILL);
            // A blocking reap after SIGKILL, so the child is not left as a zombie.
            m_exit_code = reap(m_pid, true);
        }
    }
    // Whatever the group left behind goes too.
    kill(-m_pid, SIGKILL);
    // From here on stop, wait_for_exit and the destructor do nothing more.
    m_pid = -1;
}

CommandResult run_command(std::vector<std::string> const& argv, std::map<std::string, std::string> const& environment,
    std::chrono::milliseconds limit)
{
    CommandResult result;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return result;
    pid_t pid = spawn(argv, environment, pipe_fds[1], -1);
    // The parent closes its write end so that read sees end of file once the child and its
    // descendants have closed theirs.
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return result;
    }
    auto deadline = Clock::now() + limit;
    char buffer[4096];
    while (true) {
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            break;
        pollfd descriptor { pipe_fds[0], POLLIN, 0 };
        // A poll timeout or error ends reading, and so does read returning 0 at end of file.
        if (poll(&descriptor, 1, static_cast<int>(remaining)) <= 0)
            break;
        ssize_t count = read(pipe_fds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        result.output.append(buffer, count);
    }
    close(pipe_fds[0]);
    // Only a command that outlives the deadline is killed, with its whole group. The blocking reap
    // then gives its code, or -1 when waitpid fails.
    if (Clock::now() >= deadline)
        kill(-pid, SIGKILL);
    auto code = reap(pid, true);
    result.exit_code = code.value_or(-1);
    return result;
}

}
