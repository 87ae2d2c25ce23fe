#pragma once

// The player's one window as data: its units with their identifiers, places,
// sizes, initial settings and event bindings, and the names by which the
// player addresses them.

#include <cstdint>
#include <vector>

#include "platform/runtime_window/window_design.h"
#include "platform/ui_kit/unit_catalogue.h"

namespace player {

// The window.
constexpr std::uint32_t k_main_window = 0x52010001;

// The units, by the window design's identifiers.
constexpr std::uint32_t k_window_unit = runtime::k_window_unit_id; // the window itself
constexpr std::uint32_t k_title_label_unit = 0x16011AC6;   // 标签EX4: fixed title
constexpr std::uint32_t k_cover_unit = 0x1601000D;         // 图片框EX1: album cover
constexpr std::uint32_t k_about_label_unit = 0x16011AB4;   // 标签EX5: the About link
constexpr std::uint32_t k_trash_unit = 0x16011AB1;         // 按钮EX3
constexpr std::uint32_t k_close_unit = 0x16011AAD;         // 按钮EX1
constexpr std::uint32_t k_total_time_unit = 0x16011AA6;    // 标签EX3
constexpr std::uint32_t k_elapsed_time_unit = 0x16011AA7;  // 标签EX2
constexpr std::uint32_t k_progress_unit = 0x16011AA8;      // 进度条EX1
constexpr std::uint32_t k_play_pause_unit = 0x16011AA9;    // 超级按钮_暂停开始: 1 playing, 0 paused
constexpr std::uint32_t k_next_unit = 0x16011AAA;          // 按钮EX2
constexpr std::uint32_t k_heart_unit = 0x16011AAB;         // 超级按钮_喜欢他
constexpr std::uint32_t k_song_info_unit = 0x16011AAC;     // 标签EX1: title, album, artist
constexpr std::uint32_t k_display_timer_unit = 0x16011A95; // 时钟1
constexpr std::uint32_t k_skin_host_unit = 0x16010002;     // 窗口EX1

// The property indexes that the player reads and writes.
using ui_kit::k_align_code;
using ui_kit::k_drag_mode;
using ui_kit::k_edge_resizing;
using ui_kit::k_label_text;
using ui_kit::k_picture_bytes;
using ui_kit::k_progress_maximum;
using ui_kit::k_progress_minimum;
using ui_kit::k_progress_position;
using ui_kit::k_tick_interval;
using ui_kit::k_toggle_state;
using ui_kit::k_window_title;

// The states (k_toggle_state) of the two toggle buttons.
constexpr int k_paused = 0;          // 超级按钮_暂停开始
constexpr int k_playing = 1;         // 超级按钮_暂停开始
constexpr int k_heart_liked = 0;     // 超级按钮_喜欢他: a click unlikes the song
constexpr int k_heart_not_liked = 1; // 超级按钮_喜欢他: a click likes the song

// Periods (k_tick_interval) of the display timer, in milliseconds.
constexpr int k_timer_stopped = 0;
constexpr int k_every_second = 1000;

// The design of the main window. Its skins and placeholder cover are named as
// the program's resources, read when the runtime starts.
runtime::WindowDesign main_window_design();

// Every window design of the program, for the runtime's start.
std::vector<runtime::WindowDesign> window_designs();

}
