#pragma once

// The runtime of an in-process player test, started once per test binary.

#include <string>

#include "platform/runtime_window/application.h"
#include "player/window_design.h"
#include "tests/support/program_arguments.h"

namespace player_test {

// Starts the runtime with the player's window designs, their events left
// unbound: loading the window runs no start-up and asks no service, so each
// test drives the player itself. Called once per program.
inline void start_player_runtime(std::string program_name)
{
    static test_support::ProgramArguments arguments({ std::move(program_name) });
    auto designs = player::window_designs();
    for (auto& design : designs)
        design.events.clear();
    runtime::start_runtime(arguments.count(), arguments.values(), std::move(designs));
    runtime::init_runtime();
}

}
