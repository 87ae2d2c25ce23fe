/*
 * Tests user32::MsgWaitForMultipleObjects on thread handles from CreateThread. While the thread
 * runs, the wait returns WAIT_OBJECT_0 + 1 after it has dispatched messages, so each caller loops
 * until it gets the thread's end or WAIT_TIMEOUT. The fixture makes a QCoreApplication for each
 * test, whose timers the wait dispatches; the last test waits on a thread with no Qt dispatcher.
 */
#include "platform/user32/message_wait.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/runtime/number_commands.h"
#include "tests/support/program_arguments.h"

using namespace kernel32;
using user32::MsgWaitForMultipleObjects;
using user32::QS_ALLEVENTS;

namespace {

// The sleep goes in the thread's parameter: each thread has its own, however
// late it starts.
std::uint32_t sleep_then_end(std::intptr_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

HANDLE thread_that_sleeps(int milliseconds) { return CreateThread(sleep_then_end, milliseconds, nullptr); }

class MessageWait : public ::testing::Test {
protected:
    test_support::ProgramArguments m_arguments { { "user32_test" } };
    QCoreApplication m_application { m_arguments.count(), m_arguments.values() };
};

TEST_F(MessageWait, TimerTicksRunInsideTheWaitUntilTheThreadEnds)
{
    // A hundred ticks are due while it sleeps; a tenth of them must come.
    HANDLE worker = thread_that_sleeps(1000);
    int ticks = 0;
    int nested_results = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 3) {
            // A handler may wait again, nested, and the outer wait goes on.
            HANDLE short_one = thread_that_sleeps(30);
            std::uint32_t r;
            // The nested wait loops like the outer one until its 30 ms thread ends; it counts only
            // when the end, not the 5000 ms limit, stopped it.
            while ((r = MsgWaitForMultipleObjects(1, &short_one, false, 5000, QS_ALLEVENTS)) == WAIT_OBJECT_0 + 1) { }
            nested_results += r == WAIT_OBJECT_0;
            CloseHandle(short_one);
        }
    });
    timer.start();

    std::int64_t start = runtime::monotonic_milliseconds();
    int input_results = 0;
    std::uint32_t result;
    // Each WAIT_OBJECT_0 + 1 means timer ticks ran inside the wait, so the loop waits again until
    // the worker ends.
    while ((result = MsgWaitForMultipleObjects(1, &worker, false, 10000, QS_ALLEVENTS)) == WAIT_OBJECT_0 + 1)
        ++input_results;
    std::int64_t waited = runtime::monotonic_milliseconds() - start;

    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_TRUE(thread_has_ended(worker));
    EXPECT_GE(ticks, 10);
    EXPECT_GE(input_results, 10);
    EXPECT_EQ(nested_results, 1);
    // The bound allows 4000 ms of slack over the worker's 1000 ms sleep, far under the 10000 ms
    // limit.
    EXPECT_LT(waited, 1000 + 4000);
    // An ended thread returns at once, without dispatching.
    int ticks_before = ticks;
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &worker, false, 10000, QS_ALLEVENTS), WAIT_OBJECT_0);
    EXPECT_EQ(ticks, ticks_before);
    CloseHandle(worker);
}

TEST_F(MessageWait, LimitPassesWithoutInput)
{
    HANDLE worker = thread_that_sleeps(2000);
    std::int64_t start = runtime::monotonic_milliseconds();
    std::uint32_t result;
    while ((result = MsgWaitForMultipleObjects(1, &worker, false, 100, QS_ALLEVENTS)) == WAIT_OBJECT_0 + 1) { }
    // No timer runs here, so nothing is dispatched and the 100 ms limit runs out while the worker
    // still sleeps.
    EXPECT_EQ(result, WAIT_TIMEOUT);
    EXPECT_GE(runtime::monotonic_milliseconds() - start, 100);
    // A limit of 0 only polls: the worker, sleeping 2000 ms, still runs, so the answer is an
    // immediate timeout.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &worker, false, 0, QS_ALLEVENTS), WAIT_TIMEOUT);
    CloseHandle(worker);
}

TEST(MessageWaitWithoutDispatcher, WaitsOnTheThreadAlone)
{
    HANDLE none = nullptr;
    // A null handle fails outright instead of waiting out the 10 ms.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &none, false, 10, QS_ALLEVENTS), WAIT_FAILED);

    HANDLE worker = thread_that_sleeps(100);
    std::uint32_t results[2] = {};
    // A plain std::thread has no Qt dispatcher, so the wait only watches the worker: 10 ms is too
    // short for its 100 ms sleep, and INFINITE waits it out.
    std::thread([&] {
        results[0] = MsgWaitForMultipleObjects(1, &worker, false, 10, QS_ALLEVENTS);
        results[1] = MsgWaitForMultipleObjects(1, &worker, false, INFINITE, QS_ALLEVENTS);
    }).join();
    EXPECT_EQ(results[0], WAIT_TIMEOUT);
    EXPECT_EQ(results[1], WAIT_OBJECT_0);
    CloseHandle(worker);
}

}
