#pragma once

// Waiting with a limit, for tests and benchmarks that watch something happen
// on another thread or in another process.

#include <chrono>
#include <thread>

namespace test_support {

// Checks `done` and, until it holds, calls `between` and checks again; gives
// up once `limit` has passed since the call. Whether `done` held.
template <typename Done, typename Between>
bool check_until(Done&& done, std::chrono::steady_clock::duration limit, Between&& between)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        between();
    }
    return true;
}

// Polls `done`, sleeping `interval` between the checks, until it holds or
// `limit` has passed. Whether it held.
template <typename Done>
bool wait_until(Done&& done, std::chrono::steady_clock::duration limit,
    std::chrono::milliseconds interval = std::chrono::milliseconds(10))
{
    return check_until(done, limit, [interval] { std::this_thread::sleep_for(interval); });
}

}
