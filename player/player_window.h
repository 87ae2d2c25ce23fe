#pragma once

// The program's entry and the handlers of its window's events.

#include <cstdint>

namespace player {

// The program's entry, called once on the main thread after start_runtime:
// initialises the runtime, creates the globals, registers their clean-up,
// runs the start routine, loads the main window and runs the message loop
// until the window is gone. Always 0, which sends the runtime to its end.
int program_entry();

// Runs start_routine; always 0.
int run_start_routine();

// The program's start routine; it does nothing.
void start_routine();

// The handlers that the window design binds; each runs on the window's
// thread when the runtime raises its event.
void on_window_created();
void on_heart_clicked();
void on_play_pause_clicked();
void on_next_clicked();
void on_trash_clicked();
void on_close_clicked();
// The About label's release: the point in the label as y * 65536 + x, and the
// window handle of the unit that took the press (0 for none).
void on_about_clicked(int release_point, int press_receiver);
void on_timer_tick();

}
