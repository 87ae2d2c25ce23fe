#include "player/player_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/bass/bass.h"
#include "platform/internet/http_read_file.h"
#include "platform/runtime/thread_commands.h"
#include "platform/runtime_window/application.h"
#include "platform/runtime_window/message_box.h"
#include "platform/runtime_window/unit_access.h"
#include "platform/runtime_window/window_loader.h"
#include "platform/ui_kit/mouse_pass_through.h"
#include "player/player_state.h"
#include "player/playlist.h"
#include "player/service_host.h"
#include "player/window_design.h"

namespace player {

using namespace runtime;
using namespace bass;

namespace {

char const k_about_text[]
    = "岚桐FM是一台为你一个人播放的网络电台：歌曲由电台挑选，它会从你的每一次收听、喜欢和跳过中了解你的口味。\r\n\r\n"
      "播放/暂停按钮暂停或继续当前歌曲；下一首按钮跳过当前歌曲；红心表示喜欢这首歌，再点一次取消喜欢；"
      "垃圾桶表示不想再听到这首歌，并立刻换下一首；右上角的叉关闭播放器。按住封面或歌曲信息可以拖动窗口。\r\n\r\n"
      "岚桐FM播放器由砾川工作室制作。";

// The library's answer for a length it cannot tell.
constexpr QWORD k_unknown_length = static_cast<QWORD>(-1);

// The display units whose presses go to the window beneath, in this order.
std::uint32_t const k_mouse_transparent_units[] = {
    k_song_info_unit, k_elapsed_time_unit, k_total_time_unit, k_cover_unit, k_title_label_unit, k_progress_unit,
};

UnitValue read_main_window(std::uint32_t unit, int property)
{
    return read_unit_property(k_main_window, unit, property, -1);
}

void write_main_window(std::uint32_t unit, int property, UnitValue const& value)
{
    write_unit_property(k_main_window, unit, property, -1, value);
}

// Seconds truncated toward zero. The library's error values turned into
// seconds can lie far outside 32 bits, where the conversion itself would be
// undefined, so they are clamped first.
std::int32_t whole_seconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    return static_cast<std::int32_t>(std::clamp(seconds, double(INT32_MIN), double(INT32_MAX)));
}

}

int program_entry()
{
    init_runtime();
    init_globals();
    set_cleanup_routine(free_globals);
    run_start_routine();
    load_start_window(k_main_window);
    run_message_loop();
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
    // One handle for each background thread; one that cannot start stays null.
    kernel32::HANDLE start_page_thread = nullptr;
    kernel32::HANDLE pass_through_thread = nullptr;

    // The start page, fetched on a thread of its own.
    launch_thread(start_page_thread_entry, /*parameter=*/0, &start_page_thread);

    // The audio library must be of version 2.4.
    if (high_word(static_cast<std::int32_t>(BASS_GetVersion())) != 0x0204)
        show_message_box("bass.dll版本不对！", MB_OK, Text("提示："));

    // The default output, owned by the window.
    ui_kit::WindowHandle const window = window_handle_of_unit(k_main_window, k_window_unit);
    if (BASS_Init(/*device=*/-1, /*freq=*/44100, /*flags=*/0, window, nullptr) != 1)
        show_message_box("初始化失败！", MB_OK, Text("提示："));

    // The first list, and its first song.
    player_operation(k_next_song);

    // The display units let the mouse through, set on a thread of its own;
    // both threads run on after their handles are closed.
    launch_thread(pass_through_thread_entry, /*parameter=*/0, &pass_through_thread);
    close_thread_handle(pass_through_thread);
    close_thread_handle(start_page_thread);
}

std::int32_t high_word(std::int32_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) >> 16); }

void fetch_start_page()
{
    ByteSet const page = internet::http_read_file("http://" + Text(k_service_host) + "/?lantongfm");
    (void)page;
}

std::uint32_t start_page_thread_entry(std::intptr_t)
{
    fetch_start_page();
    return 0;
}

void set_units_mouse_transparent()
{
    for (std::uint32_t unit : k_mouse_transparent_units)
        ui_kit::set_mouse_pass_through(window_handle_of_unit(k_main_window, unit), ui_kit::k_mouse_passes_through);
}

std::uint32_t pass_through_thread_entry(std::intptr_t)
{
    set_units_mouse_transparent();
    return 0;
}

void on_heart_clicked()
{
    // A click while the player is busy with the service is refused.
    if (operation_under_way())
        return;
    if (read_main_window(k_heart_unit, k_toggle_state) == k_heart_not_liked) {
        player_operation(/*next=*/0, k_like);
        write_main_window(k_heart_unit, k_toggle_state, k_heart_liked);
    } else {
        player_operation(/*next=*/0, k_unlike);
        write_main_window(k_heart_unit, k_toggle_state, k_heart_not_liked);
    }
}

void on_play_pause_clicked()
{
    if (stream_channel == 0)
        return;
    if (read_main_window(k_play_pause_unit, k_toggle_state) == k_playing) {
        BASS_ChannelPause(stream_channel);
        write_main_window(k_play_pause_unit, k_toggle_state, k_paused);
        write_main_window(k_display_timer_unit, k_tick_interval, k_timer_stopped);
    } else {
        BASS_ChannelPlay(stream_channel, /*restart=*/0);
        write_main_window(k_play_pause_unit, k_toggle_state, k_playing);
        write_main_window(k_display_timer_unit, k_tick_interval, k_every_second);
    }
}

void on_next_clicked()
{
    if (operation_under_way())
        return;
    player_operation(k_next_song);
    write_main_window(k_display_timer_unit, k_tick_interval, k_every_second);
}

void on_trash_clicked()
{
    if (operation_under_way())
        return;
    player_operation(/*next=*/0, /*like_op=*/std::nullopt, k_trash_song);
    write_main_window(k_display_timer_unit, k_tick_interval, k_every_second);
}

void on_close_clicked()
{
    BASS_Free();
    exit_program(0);
}

void on_about_clicked(int, int)
{
    show_message_box(k_about_text, MB_OK, Text("关于"));
}

void on_timer_tick()
{
    std::int32_t const position
        = whole_seconds(BASS_ChannelBytes2Seconds(stream_channel, BASS_ChannelGetPosition(stream_channel, BASS_POS_BYTE)));
    write_main_window(k_progress_unit, k_progress_position, position);
    write_main_window(k_elapsed_time_unit, k_label_text, seconds_to_hms(position));

    // A length that the library cannot tell (-1, as for a live stream) shows
    // as no length at all: 0:0:0 over an empty bar.
    QWORD const length_bytes = BASS_ChannelGetLength(stream_channel, BASS_POS_BYTE);
    std::int32_t const length
        = length_bytes == k_unknown_length ? 0 : whole_seconds(BASS_ChannelBytes2Seconds(stream_channel, length_bytes));
    write_main_window(k_progress_unit, k_progress_maximum, length);
    write_main_window(k_total_time_unit, k_label_text, seconds_to_hms(length));
}

Text seconds_to_hms(std::int32_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    return std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60) + ":"
        + std::to_string(seconds % 60);
}

}
