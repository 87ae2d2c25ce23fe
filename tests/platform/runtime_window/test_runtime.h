#pragma once

// The window runtime of the in-process tests: started once per binary with
// the test window's design.

#include "platform/runtime_window/application.h"
#include "tests/platform/runtime_window/test_window_design.h"
#include "tests/support/program_arguments.h"
#include "tests/support/pump_until.h"

using test_support::pump_until;

// The hooks of the test window's events, for the whole run.
inline test_window::Hooks& test_hooks()
{
    static test_window::Hooks hooks;
    return hooks;
}

// Starts the runtime on the first call.
inline void start_test_runtime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static test_support::ProgramArguments arguments({ "runtime_window_test" });
    runtime::start_runtime(arguments.count(), arguments.values(), { test_window::design(&test_hooks()) });
    runtime::init_runtime();
}
