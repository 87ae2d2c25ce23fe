// private_loopback PROGRAM [ARGUMENT...]
//
// Runs PROGRAM with a loopback network of its own, so that a program built
// for a fixed port on 127.0.0.1 (the end-to-end player, the player operation
// test, the player benchmarks) never meets the servers of another run, of
// another clone or of ./scripts/run.sh. PROGRAM gets a new network namespace
// whose only interface, lo, is up; its X server, started inside, is private
// too (X's abstract sockets belong to the namespace).
//
// A new namespace needs CAP_SYS_ADMIN (root, as in CI). Where the machine
// refuses it, PROGRAM runs in the machine's network, as a child of this
// process, which holds an exclusive lock on k_lock_path until PROGRAM ends,
// so that a second such run waits for the first instead of failing.
//
// PROGRAM finds LANTONG_PRIVATE_LOOPBACK in its environment ("namespace" or
// "lock"); where it is set already, PROGRAM runs as it is. The exit code is
// PROGRAM's, 127 when it cannot be started.

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "tests/support/private_loopback.h"

using test_support::k_private_loopback_variable;

namespace {

char const k_lock_path[] = "/tmp/lantong_fm_fixed_ports.lock";

bool bring_loopback_up()
{
    int const probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(probe, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(probe, SIOCSIFFLAGS, &request) == 0;
    close(probe);
    return up;
}

// A network namespace of this process's own with lo up. False, with the
// process in the network it had, when the machine does not allow it.
bool enter_own_network()
{
    int const former = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (unshare(CLONE_NEWNET) != 0) {
        if (former >= 0)
            close(former);
        return false;
    }
    if (bring_loopback_up()) {
        if (former >= 0)
            close(former);
        return true;
    }
    // A namespace without a working loopback serves nobody: go back.
    bool const back = former >= 0 && setns(former, CLONE_NEWNET) == 0;
    if (former >= 0)
        close(former);
    if (!back) {
        std::fprintf(stderr, "private_loopback: lo does not come up in a new network namespace\n");
        std::exit(127);
    }
    return false;
}

// Waits for the machine-wide lock and holds it on a descriptor that no
// child inherits, so that a program's leftover child (an X server a crashed
// test left behind) cannot keep it.
void hold_machine_lock()
{
    int const lock = open(k_lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0) {
        std::fprintf(stderr, "private_loopback: cannot open %s: %s\n", k_lock_path, std::strerror(errno));
        std::exit(127);
    }
    fchmod(lock, 0666); // whoever runs next may be another user
    while (flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "private_loopback: cannot lock %s: %s\n", k_lock_path, std::strerror(errno));
            std::exit(127);
        }
    }
}

pid_t g_program = 0;

void pass_signal_on(int signal_number) { kill(g_program, signal_number); }

// Runs the program as a child while this process holds the lock; the child
// is killed should this process die. The child's exit code, or 128 + the
// signal that ended it.
int run_holding_the_lock(char** argv)
{
    hold_machine_lock();
    pid_t const parent = getpid();
    g_program = fork();
    if (g_program < 0) {
        std::fprintf(stderr, "private_loopback: cannot fork: %s\n", std::strerror(errno));
        return 127;
    }
    if (g_program == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        execvp(argv[0], argv);
        std::fprintf(stderr, "private_loopback: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    for (int signal_number : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
        std::signal(signal_number, pass_signal_on);
    int status = 0;
    while (waitpid(g_program, &status, 0) < 0) {
        if (errno != EINTR)
            return 127;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: private_loopback PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    if (!std::getenv(k_private_loopback_variable)) {
        if (enter_own_network()) {
            setenv(k_private_loopback_variable, "namespace", 1);
        } else {
            std::fprintf(stderr, "private_loopback: no network namespace here; waiting for %s\n", k_lock_path);
            setenv(k_private_loopback_variable, "lock", 1);
            return run_holding_the_lock(argv + 1);
        }
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "private_loopback: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
