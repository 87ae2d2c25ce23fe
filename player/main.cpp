// 岚桐FM: the runtime's start, then the program's entry; its result (always
// 0) sends the runtime to its end.

#include "platform/runtime/application.h"
#include "player/player_window.h"
#include "player/window_design.h"

int main(int argc, char** argv)
{
    runtime::start_runtime(argc, argv, player::window_designs());
    player::program_entry();
    runtime::exit_program(0);
}
