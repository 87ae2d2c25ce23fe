// 岚桐FM: the audio system and the HTTP library get ready in the background,
// then the runtime's start and the program's entry; its result (always 0)
// sends the runtime to its end.

#include "platform/bass/bass.h"
#include "platform/runtime/application.h"
#include "platform/wininet/wininet.h"
#include "player/player_window.h"
#include "player/window_design.h"

int main(int argc, char** argv)
{
    // First, so that the audio system and the HTTP library get ready while
    // the window starts.
    bass::prepare_in_background();
    wininet::prepare_in_background();
    runtime::start_runtime(argc, argv, player::window_designs());
    player::program_entry();
    runtime::exit_program(0);
}
