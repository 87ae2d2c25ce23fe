// 岚桐FM: the audio system's start in the background, the runtime's start,
// then the program's entry; its result (always 0) sends the runtime to its
// end.

#include "platform/bass/bass.h"
#include "platform/runtime_window/application.h"
#include "player/player_window.h"
#include "player/window_design.h"

int main(int argc, char** argv)
{
    // First, so that the audio system gets ready while the window starts.
    bass::prepare_in_background();
    runtime::start_runtime(argc, argv, player::window_designs());
    player::program_entry();
    runtime::exit_program(0);
}
