#pragma once

// Loading and destroying windows.

#include <cstdint>

namespace runtime {

// Loads the window of that design, on the window's thread after
// init_runtime: creates it hidden with its units, runs its created event's
// handler to its end (events are dispatched from then on), then shows it
// centred on the screen, unless the handler has destroyed it. A window that is
// loaded already is only shown. No design with that identifier is the
// runtime's fatal error "载入启动窗口失败".
void load_start_window(std::uint32_t window_id);

// Destroys a loaded window: at once it is hidden and no longer loaded (its
// properties can no longer be reached); its widgets are deleted when the
// window's thread next dispatches its events. Destroying the last loaded
// window ends run_message_loop. A window that is not loaded is ignored.
// Closing the window from the desktop destroys it the same way.
void destroy_window(std::uint32_t window_id);

// Deletes every loaded window now; for the runtime's end.
void destroy_all_windows();

}
