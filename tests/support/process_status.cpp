/*
 * Reads a /proc status file line by line and turns the value of the named field into a number.
 */
#include "tests/support/process_status.h"

#include <fstream>

namespace test_support {

long status_field(std::string const& status_path, std::string const& field)
{
    std::ifstream status(status_path);
    std::string line;
    while (std::getline(status, line)) {
        // The colon right after the name keeps "Vm" from matching "VmRSS:"; stol skips the blanks
        // after it and stops at " kB".
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

long own_status_field(std::string const& field) { return status_field("/proc/self/status", field); }

}
