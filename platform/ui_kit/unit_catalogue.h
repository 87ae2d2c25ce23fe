#pragma once

// The kit's unit kinds, their property indexes and their events.
//
// A property is addressed by its index. Indexes 0 to 7 are common to every
// unit; from 8 on each kind numbers its own. A unit ignores the write of an
// index that its kind does not have and reads it as the empty value.

namespace ui_kit {

enum class UnitKind {
    window,        // 窗口: the core top-level window that carries the units
    label,         // 标签EX
    picture_box,   // 图片框EX
    button,        // 按钮EX
    toggle_button, // 超级按钮EX: a button with two rows of images
    progress_bar,  // 进度条EX
    skin_host,     // 窗口EX: draws the window from its skin and lets it be dragged
    timer,         // 时钟: the core timer
};

// Common to every unit.
constexpr int k_left = 0;
constexpr int k_top = 1;
constexpr int k_width = 2;
constexpr int k_height = 3;
constexpr int k_mark_text = 4;
constexpr int k_visible = 5;       // 1 shown, 0 hidden
constexpr int k_disabled = 6;      // 1 takes no input
constexpr int k_mouse_pointer = 7; // 0 the default pointer

// 窗口
constexpr int k_window_title = 8; // the top-level window's title text

// 标签EX. Colours are Windows colour values, 0x00BBGGRR.
constexpr int k_label_text = 8;
constexpr int k_align_code = 9;     // horizontal a / 3, vertical a % 3: 0 near, 1 centre, 2 far
constexpr int k_text_colour = 10;   // the text's colour; with mouse colours on, its colour at rest
constexpr int k_text_wrapping = 11; // 1 wraps long lines where a line may break
constexpr int k_mouse_colours = 12; // 1 switches the two colours below on
constexpr int k_hover_colour = 13;  // while the mouse is over the label
constexpr int k_pressed_colour = 14; // while the left button is down on it

// Values of k_align_code: the text centred vertically, and on the left, in
// the middle or on the right.
constexpr int k_align_middle_left = 1;
constexpr int k_align_middle_centre = 4;
constexpr int k_align_middle_right = 7;

// 图片框EX
constexpr int k_frame_skin = 8;    // a skin of kind "外形框", drawn over the picture's edge
constexpr int k_picture_bytes = 12; // an image file (JPEG, PNG, GIF, BMP); anything else shows no picture

// 按钮EX and 超级按钮EX
constexpr int k_button_text = 8;
constexpr int k_button_skin = 9;   // 按钮EX three images, 超级按钮EX six (a row of three per state)
constexpr int k_toggle_state = 14; // 超级按钮EX only: 0 or 1, the row of images; a click leaves it

// 进度条EX
constexpr int k_progress_position = 8; // kept between 0 and the maximum at the time of writing
constexpr int k_progress_minimum = 9;
constexpr int k_progress_maximum = 10;
constexpr int k_progress_skin = 11; // two images: the marker, and the track above the fill

// 窗口EX
constexpr int k_window_skin = 8;         // one image, stretched over the window
constexpr int k_caption_button_skin = 9; // the caption buttons' twelve images
constexpr int k_skin_title = 10;         // the skin's own title text; not drawn by a window without caption
constexpr int k_edge_resizing = 18;      // stored; this kit does not resize by the edges
constexpr int k_drag_mode = 19;          // 0 none, 1 to 3 by the caption strip, 4 by any free point

// Values of k_drag_mode.
constexpr int k_drag_none = 0;
constexpr int k_drag_by_caption_strip_first = 1; // 1 to 3: by the strip at the top
constexpr int k_drag_by_caption_strip_last = 3;
constexpr int k_drag_by_any_free_point = 4; // any point of the window that no mouse-taking unit covers

// 时钟
constexpr int k_tick_interval = 8; // milliseconds; 0 stopped

// Events.
constexpr int k_event_clicked = 0;       // buttons: left release over the button that took the press
constexpr int k_event_tick = 0;          // timer
constexpr int k_event_left_released = 5; // labels: left release over the label, (y * 65536 + x, press receiver)

}
