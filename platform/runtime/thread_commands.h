#pragma once

// The runtime's thread commands, over the kernel32 thread objects. Safe on any
// thread.

#include <cstdint>

#include "platform/kernel32/thread.h"

namespace runtime {

// Starts `routine(parameter)` on a new thread. When `handle_variable` is given
// it receives the thread's handle (null when no thread could be started), to
// be closed later with close_thread_handle; otherwise the handle is closed at
// once. True when the thread has started.
bool launch_thread(kernel32::LPTHREAD_START_ROUTINE routine, std::intptr_t parameter = 0,
    kernel32::HANDLE* handle_variable = nullptr);

// Closes a handle from launch_thread; the thread runs on. False for a null
// handle.
bool close_thread_handle(kernel32::HANDLE handle);

}
