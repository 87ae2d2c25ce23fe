#pragma once

// Threads as kernel objects: a routine with one parameter started on a new
// thread, and a handle on it that can be waited on with a time limit and
// closed while the thread runs on. Every call is safe from any thread.

#include <cstdint>
#include <functional>

namespace kernel32 {

struct ThreadObject;

// A thread handle; null is no handle. Each handle is closed exactly once with
// CloseHandle; the thread itself does not depend on its handles.
using HANDLE = ThreadObject*;

// A thread routine: its one parameter in, its exit code out.
using LPTHREAD_START_ROUTINE = std::uint32_t (*)(std::intptr_t parameter);

constexpr std::uint32_t WAIT_OBJECT_0 = 0;
constexpr std::uint32_t WAIT_TIMEOUT = 258;
constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;
constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

// Starts `routine(parameter)` on a new thread at once. Returns its handle, or
// null when no thread can be started; `thread_id`, when given, receives a
// process-unique id of the thread (0 on failure).
HANDLE CreateThread(LPTHREAD_START_ROUTINE routine, std::intptr_t parameter, std::uint32_t* thread_id);

// Closes the handle; the thread runs on. False for a null handle.
bool CloseHandle(HANDLE handle);

// Waits until the thread has ended (WAIT_OBJECT_0) or `milliseconds` have
// passed (WAIT_TIMEOUT); INFINITE waits without limit. WAIT_FAILED for a null
// handle.
std::uint32_t WaitForSingleObject(HANDLE handle, std::uint32_t milliseconds);

// Whether the thread has ended; false for a null handle.
bool thread_has_ended(HANDLE handle);

// Registers `notify` to run once when the thread ends: on the ending thread,
// or at once on the calling thread when it has already ended. Returns an id
// for remove_thread_end_notification; 0 for a null handle. For waits that
// must wake another loop (an event dispatcher) when the thread ends.
int add_thread_end_notification(HANDLE handle, std::function<void()> notify);

// Withdraws a notification that has not run yet. Once this returns, the
// notification is not running and will not run.
void remove_thread_end_notification(HANDLE handle, int id);

}
