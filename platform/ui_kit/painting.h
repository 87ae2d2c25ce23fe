#pragma once

// Drawing helpers shared by the kit's units.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

#include <cstdint>

class QPainter;

namespace ui_kit {

// A Windows colour value, 0x00BBGGRR.
QColor windows_colour(std::int32_t value);

// The kit's default font for unit texts: a CJK sans-serif face, 12 pixels.
QFont default_unit_font();

// Draws `source` of `image` stretched over `target` in nine slices: the
// corners keep their size, the edges stretch along one side and the middle in
// both. `border` is the corners' size in source pixels; on a target too small
// for two borders the corners shrink with it.
void draw_nine_slice(QPainter& painter, QRect const& target, QImage const& image, QRect const& source, int border);

}
