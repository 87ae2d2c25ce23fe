/*
 * Draws a progress bar from a two-strip sheet and a marker image, or from plain colours when no
 * skin is set, and keeps its position, range and skin as properties. Writes update the stored
 * value and repaint. Painting turns the position into a filled width through filled_share and
 * draws the track, the fill and the marker at the fill's end.
 */
#include "platform/ui_kit/progress_bar_unit.h"

#include <QPainter>

#include <algorithm>

#include "platform/ui_kit/painting.h"
#include "platform/ui_kit/skin.h"

namespace ui_kit {

ProgressBarUnit::ProgressBarUnit(QWidget* window)
    : UnitWidget(UnitKind::progress_bar, window)
{
}

runtime::UnitValue ProgressBarUnit::read_own_property(int index) const
{
    switch (index) {
    case k_progress_position:
        return m_position;
    case k_progress_minimum:
        return m_minimum;
    case k_progress_maximum:
        return m_maximum;
    case k_progress_skin:
        return m_skin_bytes;
    default:
        return {};
    }
}

void ProgressBarUnit::write_own_property(int index, runtime::UnitValue const& value)
{
    switch (index) {
    case k_progress_position: {
        std::int32_t position = value.to_int();
        // The position is clamped to 0 through m_maximum, not to m_minimum. filled_share clamps
        // again, so the drawn fill stays in range. A write that leaves the position unchanged
        // skips the repaint.
        if (position < 0)
            position = 0;
        else if (position > m_maximum)
            position = m_maximum;
        if (position == m_position)
            return;
        m_position = position;
        break;
    }
    case k_progress_minimum:
        m_minimum = value.to_int();
        break;
    case k_progress_maximum:
        m_maximum = value.to_int();
        break;
    case k_progress_skin: {
        m_skin_bytes = value.to_bytes();
        auto skin = decode_skin(m_skin_bytes);
        // A skin needs at least two images: image 0 is the marker and image 1 the sheet. Anything
        // less clears both, and the plain colours are drawn instead.
        bool usable = skin && skin->images.size() >= 2;
        m_marker = usable ? skin->images[0] : QImage();
        m_sheet = usable ? skin->images[1] : QImage();
        break;
    }
    default:
        return;
    }
    update();
}

double ProgressBarUnit::filled_share() const
{
    // An empty or inverted range draws no fill.
    if (m_maximum <= m_minimum)
        return 0.0;
    // For example, a range of 10 to 110 with the position at 60 gives 0.5.
    double share = (double(m_position) - m_minimum) / (double(m_maximum) - m_minimum);
    return std::clamp(share, 0.0, 1.0);
}

void ProgressBarUnit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Rounded to the nearest pixel: a bar 200 wide at a share of 0.37 fills 74 pixels.
    int const fill_width = static_cast<int>(width() * filled_share() + 0.5);
    QRect const fill(0, 0, fill_width, height());
    if (m_sheet.isNull()) {
        painter.fillRect(rect(), QColor(0x2A, 0x2E, 0x36));
        painter.fillRect(fill, QColor(0x3D, 0xC8, 0xA0));
        return;
    }
    // The track is the sheet's top half and the fill its bottom half. On a sheet 21 high, the
    // strips are 10 high and the fill starts at row 11, skipping the middle row.
    int const strip_height = m_sheet.height() / 2;
    QRect const track_source(0, 0, m_sheet.width(), strip_height);
    QRect const fill_source(0, m_sheet.height() - strip_height, m_sheet.width(), strip_height);
    // Half a strip's height as the border keeps the strips' round ends round.
    draw_nine_slice(painter, rect(), m_sheet, track_source, strip_height / 2);
    if (fill_width > 0)
        draw_nine_slice(painter, fill, m_sheet, fill_source, strip_height / 2);
    // The marker is centred on the fill's right end, then held inside the bar. It is not drawn at
    // zero fill, nor on the plain-colour path, which returns earlier.
    if (!m_marker.isNull() && fill_width > 0) {
        QRect marker(QPoint(0, 0), m_marker.size());
        marker.moveCenter(QPoint(fill_width, height() / 2));
        marker.moveLeft(std::clamp(marker.left(), 0, std::max(0, width() - marker.width())));
        painter.drawImage(marker, m_marker);
    }
}

}
