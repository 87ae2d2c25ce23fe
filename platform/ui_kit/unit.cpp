/*
 * Handles the eight common properties of every unit and hands all other indexes to the kind's own
 * read and write methods. A unit with a widget takes its place, visibility and enabled state from
 * that widget. It registers the widget for a window handle on construction and unregisters it on
 * destruction. A unit without a widget keeps those values in its own fields. raise_event passes
 * events to the single handler.
 */
#include "platform/ui_kit/unit.h"

#include <QWidget>

namespace ui_kit {

Unit::Unit(UnitKind kind, QWidget* widget, ElementRole role)
    : m_kind(kind)
    , m_widget(widget)
{
    if (m_widget)
        m_handle = register_element(m_widget, role);
}

Unit::~Unit()
{
    // Runs before the widget's own destructor, so no look-up finds a dying widget.
    if (m_handle)
        unregister_element(m_handle);
}

runtime::UnitValue Unit::read_property(int index) const
{
    QRect place = m_widget ? m_widget->geometry() : m_place;
    // For a top-level widget, pos() gives the position including any frame, unlike geometry(), so
    // the left and top read back match what move() was given.
    if (m_widget && m_widget->isWindow())
        place.moveTopLeft(m_widget->pos());
    switch (index) {
    case k_left:
        return place.x();
    case k_top:
        return place.y();
    case k_width:
        return place.width();
    case k_height:
        return place.height();
    case k_mark_text:
        return m_mark_text;
    case k_visible:
        return (m_widget ? !m_widget->isHidden() : m_visible) ? 1 : 0;
    case k_disabled:
        return m_disabled ? 1 : 0;
    case k_mouse_pointer:
        return m_mouse_pointer;
    default:
        return read_own_property(index);
    }
}

void Unit::write_property(int index, runtime::UnitValue const& value)
{
    int const number = value.to_int();
    // Built from pos() and size() so that a top-level unit writes in the same frame coordinates it
    // reads.
    QRect place = m_widget ? QRect(m_widget->pos(), m_widget->size()) : m_place;
    switch (index) {
    case k_left:
        place.moveLeft(number);
        break;
    case k_top:
        place.moveTop(number);
        break;
    case k_width:
        place.setWidth(number);
        break;
    case k_height:
        place.setHeight(number);
        break;
    case k_mark_text:
        m_mark_text = value.to_text();
        return;
    case k_visible:
        m_visible = number != 0;
        if (m_widget)
            m_widget->setVisible(m_visible);
        return;
    case k_disabled:
        m_disabled = number != 0;
        if (m_widget)
            m_widget->setEnabled(!m_disabled);
        return;
    case k_mouse_pointer:
        // Kept for reading back; the kit always shows the default pointer.
        m_mouse_pointer = number;
        return;
    default:
        write_own_property(index, value);
        return;
    }
    // Only the four place properties reach here, and the widget is moved and resized from the one
    // edited rectangle; for example, writing a width of 50 keeps the left, top and height as they
    // were.
    if (m_widget) {
        m_widget->move(place.topLeft());
        m_widget->resize(place.size());
    } else {
        m_place = place;
    }
}

void Unit::raise_event(int event, EventArguments const& arguments)
{
    // A copy: the handler may replace itself, or destroy the unit.
    UnitEventHandler handler = m_event_handler;
    if (handler)
        handler(event, arguments);
}

}
