#pragma once

// The images of the player's skins and its placeholder cover, drawn with
// QPainter. Each routine returns its images in the order that the unit kind
// reads them; the sizes are the ones the window design expects.

#include <QImage>

#include <vector>

namespace skin_generator {

// 窗口EX: one image of 140 × 45, stretched over the window in nine slices
// with 15-pixel corners.
std::vector<QImage> window_images();

// 窗口EX caption buttons: minimise, maximise and restore (28 × 20) and close
// (39 × 20), three mouse states each.
std::vector<QImage> caption_button_images();

// 按钮EX: three mouse states (normal, mouse over, pressed).
std::vector<QImage> trash_button_images();  // 23 × 23
std::vector<QImage> next_button_images();   // 49 × 49
std::vector<QImage> close_button_images();  // 30 × 31

// 超级按钮EX: row 0 (three mouse states), then row 1.
std::vector<QImage> play_pause_images(); // 49 × 49: row 0 play, row 1 pause (playing)
std::vector<QImage> heart_images();      // 29 × 26: row 0 filled (liked), row 1 outline

// 进度条EX: the marker (12 × 9) and the sheet (95 × 61: track above, fill below).
std::vector<QImage> progress_bar_images();

// 图片框EX's frame: one image of 30 × 30, nine slices with 10-pixel corners,
// that rounds the picture's corners into the window's background.
std::vector<QImage> cover_frame_images();

// The placeholder cover, 1240 × 1753.
QImage placeholder_cover();

}
