#include "player/player_window.h"

#include "platform/runtime/application.h"
#include "platform/runtime/window_loader.h"
#include "player/player_state.h"
#include "player/window_design.h"

namespace player {

int program_entry()
{
    runtime::init_runtime();
    init_globals();
    runtime::set_cleanup_routine(free_globals);
    run_start_routine();
    runtime::load_start_window(k_main_window);
    runtime::run_message_loop();
    return 0;
}

int run_start_routine()
{
    start_routine();
    return 0;
}

void start_routine()
{
}

void on_window_created()
{
    // The start-up sequence: the start page, the audio library, the first list and song.
}

void on_heart_clicked()
{
    // Like or unlike the current song, then flip the heart.
}

void on_play_pause_clicked()
{
    // Pause or resume the stream, with the button's state and the display timer.
}

void on_next_clicked()
{
    // Skip to the next song, then restart the display timer.
}

void on_trash_clicked()
{
    // Trash the current song, then restart the display timer.
}

void on_close_clicked()
{
    // Free the audio library and end the program.
}

void on_about_clicked(int, int)
{
    // Show the About box.
}

void on_timer_tick()
{
    // Copy position and length into the progress bar and the two time labels.
}

}
