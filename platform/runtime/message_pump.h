#pragma once

// The runtime's message dispatching. The runtime's event loop is Qt's: a
// thread's messages are the events of its Qt event dispatcher.

namespace runtime {

// Dispatches the calling thread's pending events until none is left; event
// handlers (timers, clicks, queued calls) run inside this call. On a thread
// without an event dispatcher it does nothing.
void pump_pending_messages();

}
