#pragma once

// The runtime of an in-process player test, started once per test binary.

#include "platform/runtime_window/application.h"
#include "player/window_design.h"

namespace player_test {

// Starts the runtime with the player's window designs, their events left
// unbound: loading the window runs no start-up and asks no service, so each
// test drives the player itself. `program_name` must live for the whole run.
inline void start_player_runtime(char* program_name)
{
    static char* argv[] = { program_name, nullptr };
    auto designs = player::window_designs();
    for (auto& design : designs)
        design.events.clear();
    runtime::start_runtime(1, argv, std::move(designs));
    runtime::init_runtime();
}

}
