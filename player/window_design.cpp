/*
 * Describes the player's single window as plain data for the runtime to build. main_window_design
 * fills in a WindowDesign with the window's place, size, centring, an empty title and a created
 * handler. It then lists the units, each with a kind, identifier, rectangle, initial settings and
 * event bindings. Every label gets its settings from one helper. window_designs registers the
 * compiled-in resources before it hands the design over, so the ":/" paths in the unit settings
 * can be found when the runtime reads them.
 */
#include "player/window_design.h"

#include <QtGlobal>

#include "player/player_window.h"

// The skins and the placeholder cover, compiled in as Qt resources; the
// resource registration must be named outside any namespace.
static void register_window_resources()
{
    Q_INIT_RESOURCE(window_skins);
}

namespace player {

namespace {

using namespace ui_kit;
using runtime::bind_handler;
using runtime::resource_setting;
using runtime::UnitDesign;
using runtime::value_setting;

constexpr int k_white = 0xFFFFFF;

// The settings of every label: white, wrapping, in the kit's default font.
std::vector<runtime::UnitSetting> label_settings(runtime::Text const& text, int align_code)
{
    // Wrapping is switched on with 1. Alignment and text vary per label, while colour and wrapping
    // are the same for all of them.
    return {
        value_setting(k_label_text, text),
        value_setting(k_align_code, align_code),
        value_setting(k_text_colour, k_white),
        value_setting(k_text_wrapping, 1),
    };
}

// Builds a label unit with no event bindings (the trailing empty list); left and top place it
// inside the window.
UnitDesign label(runtime::Text name, std::uint32_t id, int left, int top, int width, int height,
    runtime::Text const& text, int align_code)
{
    return { std::move(name), UnitKind::label, id, left, top, width, height, label_settings(text, align_code), {} };
}

}

runtime::WindowDesign main_window_design()
{
    runtime::WindowDesign design;
    design.id = k_main_window;
    design.left = 50;
    design.top = 50;
    design.width = 389;
    design.height = 250;
    design.centred = true;
    // The title starts empty; the tests expect it to become "title--artist" of the playing song.
    design.settings = { value_setting(k_window_title, "") };
    design.events = { { runtime::k_event_created, bind_handler(on_window_created) } };

    // The About label is built apart from the others because it takes three extra settings (mouse
    // colours on, hover and pressed colours) and reacts to a left-button release rather than a
    // click.
    UnitDesign about = label("标签EX5", k_about_label_unit, 313, 4, 39, 24, "关于", k_align_middle_centre);
    about.settings.push_back(value_setting(k_mouse_colours, 1));
    about.settings.push_back(value_setting(k_hover_colour, 0xC0C0C0));
    about.settings.push_back(value_setting(k_pressed_colour, 0x808080));
    about.events = { { k_event_left_released, bind_handler(on_about_clicked) } };

    // Unit order follows the design's listing. The progress bar starts at 35 on a 0 to 100 scale.
    // Play/pause starts in k_playing. The heart starts at 0, which is k_heart_liked's value. The
    // timer calls on_timer_tick every 1000 ms. The skin host at the window's corner carries the
    // window and caption skins, turns off edge resizing and lets the window be dragged from any
    // free point.
    design.units = {
        label("标签EX4", k_title_label_unit, 8, 8, 152, 16, "岚桐FM - 砾川工作室", k_align_middle_left),
        { "图片框EX1", UnitKind::picture_box, k_cover_unit, 14, 37, 162, 163,
            { resource_setting(k_frame_skin, ":/skins/cover_frame.skin"),
                resource_setting(k_picture_bytes, ":/pictures/placeholder_cover.jpg") },
            {} },
        about,
        { "按钮EX3", UnitKind::button, k_trash_unit, 336, 157, 23, 23,
            { resource_setting(k_button_skin, ":/skins/trash_button.skin") },
            { { k_event_clicked, bind_handler(on_trash_clicked) } } },
        { "按钮EX1", UnitKind::button, k_close_unit, 360, 0, 32, 32,
            { resource_setting(k_button_skin, ":/skins/close_button.skin") },
            { { k_event_clicked, bind_handler(on_close_clicked) } } },
        label("标签EX3", k_total_time_unit, 280, 218, 96, 16, "", k_align_middle_right),
        label("标签EX2", k_elapsed_time_unit, 16, 218, 96, 16, "", k_align_middle_left),
        { "进度条EX1", UnitKind::progress_bar, k_progress_unit, 16, 208, 360, 8,
            { resource_setting(k_progress_skin, ":/skins/progress_bar.skin"), value_setting(k_progress_minimum, 0),
                value_setting(k_progress_maximum, 100), value_setting(k_progress_position, 35) },
            {} },
        { "超级按钮_暂停开始", UnitKind::toggle_button, k_play_pause_unit, 192, 144, 49, 49,
            { resource_setting(k_button_skin, ":/skins/play_pause_button.skin"),
                value_setting(k_toggle_state, k_playing) },
            { { k_event_clicked, bind_handler(on_play_pause_clicked) } } },
        { "按钮EX2", UnitKind::button, k_next_unit, 248, 144, 49, 49,
            { resource_setting(k_button_skin, ":/skins/next_button.skin") },
            { { k_event_clicked, bind_handler(on_next_clicked) } } },
        { "超级按钮_喜欢他", UnitKind::toggle_button, k_heart_unit, 304, 155, 29, 26,
            { resource_setting(k_button_skin, ":/skins/heart_button.skin"), value_setting(k_toggle_state, 0) },
            { { k_event_clicked, bind_handler(on_heart_clicked) } } },
        label("标签EX1", k_song_info_unit, 192, 48, 184, 88, "", k_align_middle_centre),
        { "时钟1", UnitKind::timer, k_display_timer_unit, 304, 240, 28, 28,
            { value_setting(k_tick_interval, k_every_second) },
            { { k_event_tick, bind_handler(on_timer_tick) } } },
        { "窗口EX1", UnitKind::skin_host, k_skin_host_unit, 0, 0, 60, 60,
            { resource_setting(k_window_skin, ":/skins/window.skin"),
                resource_setting(k_caption_button_skin, ":/skins/caption_buttons.skin"),
                value_setting(k_edge_resizing, 0), value_setting(k_drag_mode, k_drag_by_any_free_point),
                value_setting(k_skin_title, "岚桐FM") },
            {} },
    };
    return design;
}

std::vector<runtime::WindowDesign> window_designs()
{
    // Registration must come before the design is used, because its settings name resources by
    // ":/" path.
    register_window_resources();
    return { main_window_design() };
}

}
