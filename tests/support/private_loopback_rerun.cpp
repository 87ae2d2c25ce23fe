/*
 * Replaces the running process with the private_loopback wrapper, passing this executable's
 * absolute path and the original arguments, unless the wrapper's variable shows it runs under the
 * wrapper already. Any failure ends the process with 127 instead of letting it go on outside the
 * wrapper.
 */
#include "tests/support/private_loopback.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace test_support {

void rerun_in_private_loopback(char** argv)
{
    if (std::getenv(k_private_loopback_variable))
        return;
    // The wrapper runs this very file, wherever it was started from.
    char self[4096];
    // readlink writes no terminating null, so one byte is kept free for it.
    ssize_t const length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "cannot find this program's file: %s\n", std::strerror(errno));
        std::exit(127);
    }
    self[length] = '\0';
    // The wrapper's own path becomes its argv[0], then this file's path stands in for this
    // program's argv[0], so the wrapper runs the file and not whatever name it was started by.
    std::vector<char*> arguments { const_cast<char*>(PRIVATE_LOOPBACK_PROGRAM), self };
    for (char** argument = argv + 1; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    // execv does not search PATH, so PRIVATE_LOOPBACK_PROGRAM is taken as a path; execv returns
    // only on failure.
    execv(PRIVATE_LOOPBACK_PROGRAM, arguments.data());
    std::fprintf(stderr, "cannot run %s: %s\n", PRIVATE_LOOPBACK_PROGRAM, std::strerror(errno));
    std::exit(127);
}

}
