#pragma once

// The program's data as the runtime holds it: the command line and the
// window designs that start_runtime hands over. Internal to the window
// runtime.

#include <cstdint>
#include <vector>

#include "platform/runtime_window/window_design.h"

namespace runtime {

void store_program_data(int argc, char** argv, std::vector<WindowDesign> designs);

// argc and argv as stored; they live for the whole run, as QApplication
// requires.
int& program_argc();
char** program_argv();

// Reads every resource that the designs name into its setting's value. False
// when there is no design, or a resource cannot be read.
bool load_design_resources();

// The design with that window identifier, or null.
WindowDesign const* find_window_design(std::uint32_t window_id);

}
