/*
 * Checks that pump_pending_messages dispatches work already queued to the calling thread's Qt
 * event loop, both queued invocations and zero-delay single-shot timers, and that calling it on a
 * thread without a loop returns harmlessly.
 */
#include "platform/runtime/message_pump.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/program_arguments.h"

using namespace runtime;

namespace {

TEST(MessagePump, RunsPendingHandlersOnTheCallingThread)
{
    test_support::ProgramArguments arguments({ "runtime_test" });
    // The application must exist before anything is queued; it is the context object of each
    // handler, so the handlers run on this thread.
    QCoreApplication application(arguments.count(), arguments.values());
    int calls = 0;
    QMetaObject::invokeMethod(&application, [&] { ++calls; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&application, [&] { ++calls; }, Qt::QueuedConnection);
    // Queued connections never run inline, so nothing has run before the pump.
    EXPECT_EQ(calls, 0);
    pump_pending_messages();
    EXPECT_EQ(calls, 2);

    bool fired = false;
    QTimer::singleShot(0, &application, [&] { fired = true; });
    pump_pending_messages();
    EXPECT_TRUE(fired);

    // A thread without an event loop: nothing to do, and nothing breaks.
    std::thread([] { pump_pending_messages(); }).join();
}

}
