/*
 * Draws a skinned button, or a plain face when no skin is set, and keeps the text, skin and toggle
 * state as properties. Each property write checks its value, stores it and repaints. Painting
 * picks the image by the toggle row and the mouse state, then draws the text over it.
 */
#include "platform/ui_kit/button_unit.h"

#include <QPainter>

#include "platform/ui_kit/painting.h"
#include "platform/ui_kit/qt_text.h"
#include "platform/ui_kit/skin.h"

namespace ui_kit {

ButtonUnit::ButtonUnit(UnitKind kind, QWidget* window)
    : UnitWidget(kind, window)
{
}

int ButtonUnit::images_needed() const
{
    // Two rows of three images for the two-state kind, one row for the plain button.
    return kind() == UnitKind::toggle_button ? 6 : 3;
}

runtime::UnitValue ButtonUnit::read_own_property(int index) const
{
    switch (index) {
    case k_button_text:
        return m_text;
    case k_button_skin:
        return m_skin_bytes;
    case k_toggle_state:
        // A plain button has no toggle state and reads as an empty value.
        if (kind() == UnitKind::toggle_button)
            return m_toggle_state;
        return {};
    default:
        return {};
    }
}

void ButtonUnit::write_own_property(int index, runtime::UnitValue const& value)
{
    switch (index) {
    case k_button_text:
        m_text = value.to_text();
        m_display_text = to_qstring(m_text);
        break;
    case k_button_skin: {
        m_skin_bytes = value.to_bytes();
        auto skin = decode_skin(m_skin_bytes);
        // A skin with fewer images than the kind needs is not used at all; the button then falls
        // back to the plain face.
        if (skin && static_cast<int>(skin->images.size()) >= images_needed())
            m_images = std::move(skin->images);
        else
            m_images.clear();
        break;
    }
    case k_toggle_state: {
        // Writing the toggle state of a plain button is ignored and causes no repaint.
        if (kind() != UnitKind::toggle_button)
            return;
        // Any nonzero value counts as 1. A write that does not change the state returns early and
        // skips the repaint.
        int state = value.to_int() != 0 ? 1 : 0;
        if (state == m_toggle_state)
            return;
        m_toggle_state = state;
        break;
    }
    default:
        return;
    }
    update();
}

void ButtonUnit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int const column = static_cast<int>(mouse_state());
    if (!m_images.empty()) {
        // The index is row × 3 + column. For example, toggle state 1 with the third mouse state
        // gives image 5 of the six.
        int const row = kind() == UnitKind::toggle_button ? m_toggle_state : 0;
        QImage const& image = m_images[row * 3 + column];
        QRect place(QPoint(0, 0), image.size());
        place.moveCenter(rect().center());
        painter.drawImage(place, image);
    } else {
        // Without a skin: a plain face that still shows the mouse state.
        static QColor const k_faces[3] = { QColor(0x3A, 0x3F, 0x4A), QColor(0x4A, 0x50, 0x5C), QColor(0x2C, 0x30, 0x38) };
        painter.fillRect(rect(), k_faces[column]);
    }
    if (!m_display_text.isEmpty()) {
        painter.setFont(default_unit_font());
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, m_display_text);
    }
}

void ButtonUnit::left_clicked()
{
    raise_event(k_event_clicked);
}

}
