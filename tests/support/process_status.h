#pragma once

// A process's figures as /proc tells them, for tests and benchmarks that
// watch threads and memory.

#include <string>

namespace test_support {

// A field of a status file of /proc ("/proc/self/status",
// "/proc/<pid>/status", "/proc/<pid>/task/<tid>/status") as a number:
// "Threads", "VmRSS" and "VmHWM" (in kB), "voluntary_ctxt_switches". -1 when
// the file or the field is missing.
long status_field(std::string const& status_path, std::string const& field);

// status_field of this process.
long own_status_field(std::string const& field);

}
