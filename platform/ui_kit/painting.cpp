/*
 * Helpers for colours, the unit font and nine-slice drawing.
 */
#include "platform/ui_kit/painting.h"

#include <QPainter>

#include <algorithm>

namespace ui_kit {

QColor windows_colour(std::int32_t value)
{
    // The low byte is red and the third byte is blue. For example, 0x0000FF gives pure red and
    // 0xFF0000 gives pure blue.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QFont default_unit_font()
{
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

void draw_nine_slice(QPainter& painter, QRect const& target, QImage const& image, QRect const& source, int border)
{
    if (image.isNull() || target.isEmpty() || source.isEmpty())
        return;
    // The border is clamped to half the source's smaller side so the two corners never overlap.
    // The scale then shrinks the corners to fit the target: a border of 10 on a target 12 high
    // gives a scale of 0.6 and a target border of 6.
    border = std::clamp(border, 0, std::min(source.width(), source.height()) / 2);
    // Using std::max(border, 1) avoids division by zero when the border is 0.
    double scale = std::min({ 1.0, target.width() / (2.0 * std::max(border, 1)),
        target.height() / (2.0 * std::max(border, 1)) });
    int const target_border = static_cast<int>(border * scale + 0.5);

    // Column and row edges of the three slices, in source and target.
    int const source_x[4] = { source.left(), source.left() + border, source.right() + 1 - border, source.right() + 1 };
    int const source_y[4] = { source.top(), source.top() + border, source.bottom() + 1 - border, source.bottom() + 1 };
    int const target_x[4] = { target.left(), target.left() + target_border, target.right() + 1 - target_border,
        target.right() + 1 };
    int const target_y[4] = { target.top(), target.top() + target_border, target.bottom() + 1 - target_border,
        target.bottom() + 1 };

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            QRect from(QPoint(source_x[column], source_y[row]), QPoint(source_x[column + 1] - 1, source_y[row + 1] - 1));
            QRect to(QPoint(target_x[column], target_y[row]), QPoint(target_x[column + 1] - 1, target_y[row + 1] - 1));
            // Slices of zero size, such as the edges when the border is 0, are skipped.
            if (!from.isEmpty() && !to.isEmpty())
                painter.drawImage(to, image, from);
        }
    }
    painter.restore();
}

}
