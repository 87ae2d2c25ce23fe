#pragma once

// Work started on a thread of its own, whose result is waited for later.

#include <future>
#include <system_error>

namespace bass {

// Runs `work` on a thread of its own, or, where no thread can be had, on the
// first wait for its result. Any thread.
template <typename Work>
auto start_in_background(Work work) -> std::shared_future<decltype(work())>
{
    try {
        return std::async(std::launch::async, std::move(work)).share();
    } catch (std::system_error const&) {
        return std::async(std::launch::deferred, std::move(work)).share();
    }
}

}
