#pragma once

// Waiting with a limit on the window's thread, whose events must go on being
// dispatched meanwhile (timers, queued calls, the replies of requests).

#include <chrono>
#include <thread>

#include "platform/runtime/message_pump.h"
#include "tests/support/wait_until.h"

namespace test_support {

// Dispatches the calling thread's pending events between the checks of
// `done`, until it holds or `limit` has passed. Whether it held.
template <typename Done>
bool pump_until(Done&& done, std::chrono::steady_clock::duration limit)
{
    return check_until(done, limit, [] {
        runtime::pump_pending_messages();
        // Not a busy loop: the events that matter come from other threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

}
