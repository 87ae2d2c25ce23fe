/*
 * Tracks two flags, whether the pointer is inside and whether a left press began on the widget,
 * from the mouse, enter and leave events. The normal, hover or pressed state is derived from these
 * flags, and each change asks for a repaint. A left release that follows a left press on the
 * widget, with the pointer inside, becomes left_clicked.
 */
#include "platform/ui_kit/unit_widget.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace ui_kit {

UnitWidget::UnitWidget(UnitKind kind, QWidget* window)
    : QWidget(window)
    , Unit(kind, this, ElementRole::kit_element)
{
}

UnitWidget::MouseState UnitWidget::mouse_state() const
{
    if (!m_pointer_inside)
        return MouseState::normal;
    return m_left_down ? MouseState::pressed : MouseState::hover;
}

void UnitWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_left_down = true;
    m_pointer_inside = true;
    update();
}

void UnitWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // Without mouse tracking, moves arrive only while a button is held, so this keeps the pressed
    // look right while the pointer is dragged out and back in.
    bool inside = rect().contains(event->position().toPoint());
    if (inside != m_pointer_inside) {
        m_pointer_inside = inside;
        update();
    }
}

void UnitWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_left_down)
        return;
    m_left_down = false;
    m_pointer_inside = rect().contains(event->position().toPoint());
    update();
    if (m_pointer_inside)
        left_clicked();
}

void UnitWidget::enterEvent(QEnterEvent* event)
{
    m_pointer_inside = true;
    update();
    QWidget::enterEvent(event);
}

void UnitWidget::leaveEvent(QEvent* event)
{
    m_pointer_inside = false;
    update();
    QWidget::leaveEvent(event);
}

}
