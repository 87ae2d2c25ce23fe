#pragma once

// The window's thread: the thread that created the QApplication. Windows,
// units and message boxes live there; work from other threads is carried to
// it.

#include <functional>

namespace runtime {

// Whether the caller is on the window's thread; true as well while no
// QApplication exists, since then the caller's thread is the only one that
// can hold windows.
bool on_window_thread();

// Runs `work` on the window's thread and returns when it has run: at once on
// that thread, else as a queued call that the caller waits for (it runs when
// the window's thread next dispatches its events, in any nested loop too).
void run_on_window_thread(std::function<void()> const& work);

// Hands `work` to the window's thread as a queued call and returns at once;
// it runs when that thread next dispatches its events (in a nested loop too),
// also when the caller is the window's thread itself. Any thread. Without a
// QApplication there is no window's thread and the work is dropped.
void post_to_window_thread(std::function<void()> work);

}
