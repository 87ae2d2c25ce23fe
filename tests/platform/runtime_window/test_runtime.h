#pragma once

// The window runtime of the in-process tests: started once per binary with
// the test window's design.

#include <QElapsedTimer>

#include "platform/runtime/message_pump.h"
#include "platform/runtime_window/application.h"
#include "tests/platform/runtime_window/test_window_design.h"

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
    static char name[] = "runtime_window_test";
    static char* argv[] = { name, nullptr };
    runtime::start_runtime(1, argv, { test_window::design(&test_hooks()) });
    runtime::init_runtime();
}

// Pumps the window thread's events until `done` or five seconds have passed;
// whether it is done.
template <typename Done>
bool pump_until(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        runtime::pump_pending_messages();
    return done();
}
