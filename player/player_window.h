#pragma once

// The program's entry and the handlers of its window's events.

#include <cstdint>

#include "platform/runtime/types.h"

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

// Bits 16 to 31 of `value`, from 0 to 65535.
std::int32_t high_word(std::int32_t value);

// One GET of the built-in start page; the reply is dropped unread.
void fetch_start_page();

// Thread routine: fetch_start_page, then the thread ends.
std::uint32_t start_page_thread_entry(std::intptr_t parameter);

// Lets a press on the six display units (the song information, the two time
// labels, the cover, the title label and the progress bar) reach the window
// beneath, which drags.
void set_units_mouse_transparent();

// Thread routine: set_units_mouse_transparent, then the thread ends.
std::uint32_t pass_through_thread_entry(std::intptr_t parameter);

// "h:m:s" without leading zeros: 125 is "0:2:5", 3660 "1:1:0". A negative
// count (the library's answer while no stream plays) shows as "0:0:0".
runtime::Text seconds_to_hms(std::int32_t seconds);

}
