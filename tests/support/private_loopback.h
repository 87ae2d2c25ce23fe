#pragma once

// Programs that serve or ask for a fixed port on 127.0.0.1 run under the
// private_loopback wrapper (see private_loopback.cpp): in a network namespace
// of their own, or else holding a machine-wide lock. CTest starts such tests
// through it (add_unit_test's PRIVATE_LOOPBACK); a program started by hand
// calls rerun_in_private_loopback first.

namespace test_support {

// Set by the wrapper for the program it runs: "namespace" or "lock".
inline constexpr char k_private_loopback_variable[] = "LANTONG_PRIVATE_LOOPBACK";

// Runs this program again, with the same arguments, under the wrapper, unless
// it runs there already; returns only in that case. Ends the process with
// 127 when the wrapper cannot be started. Call it first in main, before any
// thread starts.
void rerun_in_private_loopback(char** argv);

}
