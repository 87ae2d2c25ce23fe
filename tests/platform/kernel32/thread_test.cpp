/*
 * Drives the thread layer's CreateThread, WaitForSingleObject, CloseHandle and end notifications
 * with two routines that share globals. One routine records its parameter, and the other polls
 * until g_release is set. Any test that relies on the flag clears it first.
 */
#include "platform/kernel32/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kernel32;

namespace {

// Written on the new thread and read only after the wait has returned, so the wait orders the read
// after the write.
std::atomic<std::intptr_t> g_seen { 0 };
std::atomic<bool> g_release { false };

std::uint32_t record_parameter(std::intptr_t parameter)
{
    g_seen = parameter;
    return 0;
}

std::uint32_t wait_for_release(std::intptr_t)
{
    // Polls every millisecond, so the thread stays running until released.
    while (!g_release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

TEST(Thread, RunsTheRoutineWithItsParameter)
{
    std::uint32_t id = 0;
    HANDLE handle = CreateThread(record_parameter, 42, &id);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_seen, 42);
    EXPECT_TRUE(thread_has_ended(handle));
    EXPECT_TRUE(CloseHandle(handle));
}

TEST(Thread, WaitTimesOutAndHandleClosesWhileTheThreadRuns)
{
    g_release = false;
    HANDLE handle = CreateThread(wait_for_release, 0, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(handle, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(thread_has_ended(handle));

    std::atomic<int> notified { 0 };
    // Two notifications are added, and the second is withdrawn before the thread ends. Only the
    // first runs, so notified ends at 1 rather than 101.
    int kept = add_thread_end_notification(handle, [&] { ++notified; });
    int withdrawn = add_thread_end_notification(handle, [&] { notified += 100; });
    remove_thread_end_notification(handle, withdrawn);
    HANDLE second = CreateThread(wait_for_release, 0, nullptr);
    EXPECT_TRUE(CloseHandle(second)); // closing leaves the thread running
    // This releases both the handle's thread and the second thread, whose handle is already
    // closed.
    g_release = true;
    EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
    remove_thread_end_notification(handle, kept); // waits for a running notification
    EXPECT_EQ(notified, 1);

    int late = 0;
    add_thread_end_notification(handle, [&] { ++late; }); // already ended: runs at once
    EXPECT_EQ(late, 1);
    CloseHandle(handle);
}

TEST(Thread, NullHandles)
{
    // A null routine or handle gives a failure value in each call: nullptr, WAIT_FAILED, false, or
    // 0 as the notification id.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(WaitForSingleObject(nullptr, 10), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(thread_has_ended(nullptr));
    EXPECT_EQ(add_thread_end_notification(nullptr, [] {}), 0);
}

}
