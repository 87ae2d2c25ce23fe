/*
 * Draws a text label and keeps its properties. Each write stores the value and repaints. Painting
 * reads the alignment code, the wrapping flag and a colour chosen by the mouse state. The label
 * also turns a left release anywhere over it into an event with packed coordinates.
 */
#include "platform/ui_kit/label_unit.h"

#include <QPainter>

#include <algorithm>

#include "platform/ui_kit/painting.h"
#include "platform/ui_kit/qt_text.h"

namespace ui_kit {

namespace {

Qt::Alignment alignment_of(int align_code)
{
    static constexpr Qt::AlignmentFlag k_horizontal[3] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
    static constexpr Qt::AlignmentFlag k_vertical[3] = { Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom };
    // Codes outside 0–8 are clamped. Code / 3 picks the horizontal alignment and code % 3 the
    // vertical; for example, 5 gives centred horizontally and bottom vertically, and 7 gives right
    // and vertically centred.
    int code = std::clamp(align_code, 0, 8);
    return k_horizontal[code / 3] | k_vertical[code % 3];
}

}

LabelUnit::LabelUnit(QWidget* window)
    : UnitWidget(UnitKind::label, window)
{
}

runtime::UnitValue LabelUnit::read_own_property(int index) const
{
    switch (index) {
    case k_label_text:
        return m_text;
    case k_align_code:
        return m_align_code;
    case k_text_colour:
        return m_text_colour;
    case k_text_wrapping:
        // The two flags read back as exactly 0 or 1.
        return m_text_wrapping ? 1 : 0;
    case k_mouse_colours:
        return m_mouse_colours ? 1 : 0;
    case k_hover_colour:
        return m_hover_colour;
    case k_pressed_colour:
        return m_pressed_colour;
    default:
        return {};
    }
}

void LabelUnit::write_own_property(int index, runtime::UnitValue const& value)
{
    switch (index) {
    case k_label_text: {
        m_text = value.to_text();
        // CR LF, and a lone CR, break the line as on the original platform.
        QString text = to_qstring(m_text);
        // CR LF is replaced before a lone CR. In the other order, each CR LF would become two line
        // breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m_display_text = text;
        break;
    }
    case k_align_code:
        m_align_code = value.to_int();
        break;
    case k_text_colour:
        m_text_colour = value.to_int();
        break;
    case k_text_wrapping:
        // Any nonzero value turns the flag on.
        m_text_wrapping = value.to_int() != 0;
        break;
    case k_mouse_colours:
        m_mouse_colours = value.to_int() != 0;
        break;
    case k_hover_colour:
        m_hover_colour = value.to_int();
        break;
    case k_pressed_colour:
        m_pressed_colour = value.to_int();
        break;
    default:
        return;
    }
    update();
}

QColor LabelUnit::current_text_colour() const
{
    // The hover and pressed colours apply only while mouse colours are on. In the normal state, or
    // with them off, the text colour is used.
    if (m_mouse_colours) {
        switch (mouse_state()) {
        case MouseState::pressed:
            return windows_colour(m_pressed_colour);
        case MouseState::hover:
            return windows_colour(m_hover_colour);
        case MouseState::normal:
            break;
        }
    }
    return windows_colour(m_text_colour);
}

void LabelUnit::paintEvent(QPaintEvent*)
{
    // An empty text draws nothing, not even a background.
    if (m_display_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(default_unit_font());
    painter.setPen(current_text_colour());
    int flags = static_cast<int>(alignment_of(m_align_code));
    if (m_text_wrapping)
        flags |= Qt::TextWordWrap;
    painter.drawText(rect(), flags, m_display_text);
}

void LabelUnit::window_left_released(QPoint window_point, WindowHandle press_receiver)
{
    // A hidden or disabled label raises nothing, and neither does one that lets the mouse pass
    // through, even when the point lies over it.
    if (isHidden() || !isEnabled() || testAttribute(Qt::WA_TransparentForMouseEvents))
        return;
    if (!geometry().contains(window_point))
        return;
    // Made local by subtracting the label's position. The first argument packs y × 65536 + x, so
    // the local point (10, 3) is sent as 196618. The second argument is the handle of the unit
    // that took the press, cut to 32 bits.
    QPoint local = window_point - pos();
    raise_event(k_event_left_released,
        { local.y() * 65536 + local.x(), static_cast<std::int32_t>(press_receiver) });
}

}
