#pragma once

// Waiting for threads to end while the calling thread's window messages go on
// being handled.
//
// The thread's messages are the events of its Qt event dispatcher. Qt cannot
// wait for an event without dispatching it, so the wait blocks in the
// dispatcher itself and dispatches what arrives before it returns: event
// handlers (timer ticks, clicks, queued calls) run inside the wait, and a
// handler may wait again, nested. To its caller this is the same as a wait
// that returns on input followed by a dispatch of the pending messages.

#include <cstdint>

#include "platform/kernel32/thread.h"

namespace user32 {

// Wake mask: every kind of input, posted message, timer and paint.
constexpr std::uint32_t QS_ALLEVENTS = 0x4BF;

// Waits until one of the `count` threads has ended (all of them with
// `wait_all`), until input arrives, or until `milliseconds` have passed
// (kernel32::INFINITE: no limit).
//
// Returns WAIT_OBJECT_0 + i for the ended thread i (WAIT_OBJECT_0 when all
// have ended with `wait_all`), WAIT_OBJECT_0 + count when events arrived and
// have been dispatched, WAIT_TIMEOUT, or WAIT_FAILED for a null handle or a
// null list with a count above 0. A thread that has already ended returns at
// once, without dispatching.
//
// On a thread with a Qt event dispatcher any non-zero `wake_mask` wakes on
// every event; a mask of 0, or a thread without a dispatcher, waits for the
// threads alone and dispatches nothing.
std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, kernel32::HANDLE const* handles, bool wait_all,
    std::uint32_t milliseconds, std::uint32_t wake_mask);

}
