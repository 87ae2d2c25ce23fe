#pragma once

// For tests of the audio system's early start (see prepare_in_background): a
// pause that the start makes after each of its steps, so that a test can let
// BASS_Init come between any two of them. None by default; set it before the
// start begins.

#include <chrono>

namespace bass {

void set_early_start_step_pause(std::chrono::milliseconds pause);

}
