/*
 * Waits for threads to end in the manner of the Win32 MsgWaitForMultipleObjects: for any or all of
 * the given thread handles, with an optional time limit. When the thread has a Qt event dispatcher
 * and the wake mask is not 0, it also waits for the thread's events. An end notification on each
 * thread calls a wake function that either wakes the dispatcher or signals a condition variable,
 * and the loop then re-checks the threads and the time. The notifications are removed before
 * returning.
 */
#include "platform/user32/message_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/runtime/number_commands.h"

namespace user32 {

using namespace kernel32;

namespace {

// Whether the wait is over on the threads' side, and its result.
std::optional<std::uint32_t> ended_result(std::uint32_t count, HANDLE const* handles, bool wait_all)
{
    if (count == 0)
        return std::nullopt;
    std::uint32_t ended = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (thread_has_ended(handles[i])) {
            if (!wait_all)
                return WAIT_OBJECT_0 + i;
            ++ended;
        }
    }
    // With wait_all, a result comes only when every thread has ended, and that result is always
    // WAIT_OBJECT_0.
    return ended == count ? std::optional<std::uint32_t>(WAIT_OBJECT_0) : std::nullopt;
}

// Wakes the waiting thread when one of the threads ends.
struct PlainWake {
    std::mutex mutex;
    std::condition_variable condition;
    bool woken = false;
};

}

std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, HANDLE const* handles, bool wait_all,
    std::uint32_t milliseconds, std::uint32_t wake_mask)
{
    if (count > 0 && !handles)
        return WAIT_FAILED;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!handles[i])
            return WAIT_FAILED;
    }
    // Threads that have already ended return at once, before any notification is registered.
    if (auto result = ended_result(count, handles, wait_all))
        return *result;

    QAbstractEventDispatcher* dispatcher
        = QCoreApplication::instance() ? QAbstractEventDispatcher::instance(QThread::currentThread()) : nullptr;
    bool dispatching = dispatcher && wake_mask != 0;
    // Held through a shared pointer so that every copy of the wake function keeps the wake state
    // alive.
    auto plain_wake = std::make_shared<PlainWake>();
    std::function<void()> wake;
    if (dispatching) {
        wake = [dispatcher] { dispatcher->wakeUp(); };
    } else {
        wake = [plain_wake] {
            {
                std::lock_guard lock(plain_wake->mutex);
                plain_wake->woken = true;
            }
            plain_wake->condition.notify_all();
        };
    }
    std::vector<int> notifications;
    for (std::uint32_t i = 0; i < count; ++i)
        notifications.push_back(add_thread_end_notification(handles[i], wake));

    bool limited = milliseconds != INFINITE;
    // With INFINITE, the deadline is computed but never consulted.
    std::int64_t const deadline = runtime::monotonic_milliseconds() + milliseconds;
    auto remaining = [&] { return deadline - runtime::monotonic_milliseconds(); };

    std::uint32_t result = WAIT_TIMEOUT;
    for (;;) {
        if (auto ended = ended_result(count, handles, wait_all)) {
            result = *ended;
            break;
        }
        if (limited && remaining() <= 0) {
            result = WAIT_TIMEOUT;
            break;
        }
        if (dispatching) {
            // The timer only ends the block in the dispatcher when the time is up.
            QTimer time_up;
            time_up.setTimerType(Qt::PreciseTimer);
            time_up.setSingleShot(true);
            if (limited)
                time_up.start(static_cast<int>(std::min<std::int64_t>(remaining(), INT_MAX)));
            // Runs one round of events, blocking until an event, a wake or the timer arrives. Any
            // return that is neither a thread's end nor the time running out is reported as
            // WAIT_OBJECT_0 + count; for example, 2 for two handles.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (auto ended = ended_result(count, handles, wait_all))
                result = *ended;
            else if (limited && remaining() <= 0)
                result = WAIT_TIMEOUT;
            else
                result = WAIT_OBJECT_0 + count;
            break;
        }
        std::unique_lock lock(plain_wake->mutex);
        auto woken = [&] { return plain_wake->woken; };
        // The predicate also catches a wake that came before the wait began, and woken is reset
        // afterwards so that the next pass waits again.
        if (limited)
            plain_wake->condition.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(remaining(), 0)), woken);
        else
            plain_wake->condition.wait(lock, woken);
        plain_wake->woken = false;
    }

    for (std::uint32_t i = 0; i < count; ++i)
        remove_thread_end_notification(handles[i], notifications[i]);
    return result;
}

}
