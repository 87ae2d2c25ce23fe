#pragma once

// The application runtime: the program's start, the message loop of the
// window's thread, the clean-up routine and the orderly end. The runtime's
// event loop is Qt's: init_runtime creates the QApplication, and the thread
// that calls it (the main thread) is the window's thread.

#include <functional>
#include <vector>

#include "platform/runtime_window/window_design.h"

namespace runtime {

// Hands the runtime the program's command line and data (its window
// designs), for init_runtime. Main thread, before any other call of the
// runtime; `argv` must live for the whole run.
void start_runtime(int argc, char** argv, std::vector<WindowDesign> designs);

// The runtime's own start-up, on the main thread: the current directory
// becomes the program file's directory; the QApplication is created, unless
// one exists; the runtime's error box is installed as the report of fatal
// errors (title "错误", the error icon), which also withdraws the clean-up
// routine; and the resources that the window designs name are read (a design
// that cannot be read is the fatal error "载入窗口模板数据段出错!").
void init_runtime();

// The routine that the runtime's end runs, once: it is forgotten when it has
// been called. Replaces the one before; an empty routine withdraws it. Any
// thread.
void set_cleanup_routine(std::function<void()> routine);

// Dispatches the window thread's events until the last loaded window has been
// destroyed; returns at once when no window is loaded.
void run_message_loop();

// The runtime's orderly end: every loaded window destroyed, the clean-up
// routine run once, then the process ends with `code`, its other threads
// included. Any thread: the work is carried out on the window's thread (it
// runs when that thread next dispatches its events, in a nested loop as
// well); the calling thread never returns.
[[noreturn]] void exit_program(int code);

}
