/*
 * Emulates thread kernel objects on detached std::thread. CreateThread makes one shared
 * ThreadState, held both by the running lambda and by the heap ThreadObject that serves as the
 * handle, so closing a handle never frees state the thread still uses. When the routine returns
 * (its return value is not kept), finish marks the state ended, wakes waiters and runs the end
 * notifications. Waits, queries and notification calls all work on that state under its mutex, and
 * the separate notifying mutex orders a removal against notifications that are running.
 */
#include "platform/kernel32/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace kernel32 {

namespace {

// What a thread and all handles on it share; the thread holds it too, so it
// lives until the last of them lets go.
struct ThreadState {
    std::mutex mutex;
    std::condition_variable ended_condition;
    bool ended = false;
    std::map<int, std::function<void()>> notifications;
    int next_notification_id = 1;
    // Held while notifications run, so that removal can wait for a running one.
    std::mutex notifying;
};

// Starts at 1 so that 0 stays the failure value, and the atomic increment gives distinct ids to
// threads created at once.
std::atomic<std::uint32_t> g_next_thread_id { 1 };

// ended is set in the same locked step that takes the map, so a later add_thread_end_notification
// sees ended and runs its notify itself. No notification is lost or run twice. The notifications
// run without the state mutex, so they may query or wait on the same thread.
void finish(ThreadState& state)
{
    std::lock_guard notifying(state.notifying);
    std::map<int, std::function<void()>> notifications;
    {
        std::lock_guard lock(state.mutex);
        state.ended = true;
        notifications.swap(state.notifications);
    }
    state.ended_condition.notify_all();
    for (auto& [id, notify] : notifications)
        notify();
}

}

struct ThreadObject {
    std::shared_ptr<ThreadState> state;
};

HANDLE CreateThread(LPTHREAD_START_ROUTINE routine, std::intptr_t parameter, std::uint32_t* thread_id)
{
    // Cleared first so that every failure path leaves 0, as documented.
    if (thread_id)
        *thread_id = 0;
    if (!routine)
        return nullptr;
    auto state = std::make_shared<ThreadState>();
    try {
        // state is captured by value, so the thread keeps its own reference whatever happens to
        // the handles.
        std::thread([routine, parameter, state] {
            routine(parameter);
            finish(*state);
        }).detach();
    } catch (std::system_error const&) {
        return nullptr;
    }
    // An id is assigned only once a thread has started, so a failed creation uses none.
    if (thread_id)
        *thread_id = g_next_thread_id++;
    return new ThreadObject { std::move(state) };
}

bool CloseHandle(HANDLE handle)
{
    if (!handle)
        return false;
    // Frees only the handle and its reference; the ThreadState lives on while the thread or other
    // handles hold it.
    delete handle;
    return true;
}

std::uint32_t WaitForSingleObject(HANDLE handle, std::uint32_t milliseconds)
{
    if (!handle)
        return WAIT_FAILED;
    auto& state = *handle->state;
    std::unique_lock lock(state.mutex);
    auto has_ended = [&] { return state.ended; };
    if (milliseconds == INFINITE) {
        // The predicate form rechecks ended, so spurious wakeups are absorbed and an end that came
        // before the wait returns at once.
        state.ended_condition.wait(lock, has_ended);
        return WAIT_OBJECT_0;
    }
    // With 0 milliseconds this only checks: it gives WAIT_OBJECT_0 if the thread has ended, else
    // WAIT_TIMEOUT at once.
    bool ended = state.ended_condition.wait_for(lock, std::chrono::milliseconds(milliseconds), has_ended);
    return ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

bool thread_has_ended(HANDLE handle)
{
    if (!handle)
        return false;
    std::lock_guard lock(handle->state->mutex);
    return handle->state->ended;
}

int add_thread_end_notification(HANDLE handle, std::function<void()> notify)
{
    if (!handle)
        return 0;
    auto& state = *handle->state;
    int id = 0;
    {
        std::lock_guard lock(state.mutex);
        // An id is drawn even when the thread has already ended, so each call returns a distinct
        // id.
        id = state.next_notification_id++;
        if (!state.ended) {
            // Stored under the lock that finish takes to set ended, so the entry is either in the
            // map that finish swaps out or is run below.
            state.notifications.emplace(id, std::move(notify));
            return id;
        }
    }
    // Runs outside the lock so that notify may use the same handle.
    notify();
    return id;
}

void remove_thread_end_notification(HANDLE handle, int id)
{
    if (!handle)
        return;
    auto& state = *handle->state;
    {
        std::lock_guard lock(state.mutex);
        // A successful erase means finish has not taken the map, and it never will now, so the
        // notification will not run.
        if (state.notifications.erase(id) != 0)
            return;
    }
    // Already taken by the ending thread: wait until its notifications have run.
    std::lock_guard notifying(state.notifying);
}

}
