/*
 * Checks launch_thread and close_thread_handle. The thread receives the given parameter, and the
 * handle comes back through an optional out-pointer for the caller to close. A null routine fails
 * and clears that pointer.
 */
#include "platform/runtime/thread_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace runtime;

namespace {

// Atomic because the launched thread writes it while the test thread reads it.
std::atomic<std::intptr_t> g_seen { 0 };

std::uint32_t record_parameter(std::intptr_t parameter)
{
    g_seen = parameter;
    return 0;
}

TEST(ThreadCommands, LaunchKeepsOrClosesTheHandle)
{
    kernel32::HANDLE handle = nullptr;
    ASSERT_TRUE(launch_thread(record_parameter, 42, &handle));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(kernel32::WaitForSingleObject(handle, 5000), kernel32::WAIT_OBJECT_0);
    EXPECT_EQ(g_seen, 42);
    EXPECT_TRUE(close_thread_handle(handle));

    // Without a variable the handle is closed at once; the thread still runs.
    g_seen = 0;
    EXPECT_TRUE(launch_thread(record_parameter, 7));
    for (int tries = 0; g_seen != 7 && tries < 5000; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(g_seen, 7);

    EXPECT_FALSE(close_thread_handle(nullptr));
    handle = reinterpret_cast<kernel32::HANDLE>(1);
    EXPECT_FALSE(launch_thread(nullptr, 0, &handle));
    EXPECT_EQ(handle, nullptr);
}

}
