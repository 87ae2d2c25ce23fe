/*
 * Draws the frameless top-level window from its skin image, moves it by mouse drags and routes
 * left-button traffic so that each unit hears every left release. A press on the window's own
 * surface may start a drag. Presses on direct child widgets are seen first through an event
 * filter, installed as each child is added, which records the pressed unit's handle as the press
 * receiver. Each left release, on the surface or on a child, goes through left_released, which
 * hands the point and that receiver to every unit among the window's children and clears the
 * receiver.
 */
#include "platform/ui_kit/skinned_window.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "platform/ui_kit/painting.h"
#include "platform/ui_kit/qt_text.h"
#include "platform/ui_kit/unit_catalogue.h"

namespace ui_kit {

SkinnedWindow::SkinnedWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , Unit(UnitKind::window, this, ElementRole::window)
{
}

void SkinnedWindow::set_skin_image(QImage image)
{
    m_skin_image = std::move(image);
    update();
}

runtime::UnitValue SkinnedWindow::read_own_property(int index) const
{
    if (index == k_window_title)
        return from_qstring(windowTitle());
    return {};
}

void SkinnedWindow::write_own_property(int index, runtime::UnitValue const& value)
{
    if (index == k_window_title)
        setWindowTitle(to_qstring(value.to_text()));
}

void SkinnedWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_skin_image.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // A third of the skin's height keeps its corners and edges unstretched.
    draw_nine_slice(painter, rect(), m_skin_image, m_skin_image.rect(), m_skin_image.height() / 3);
}

bool SkinnedWindow::drags_from(QPoint point) const
{
    if (m_drag_mode == k_drag_by_any_free_point)
        return true;
    // Modes 1 to 3 all drag by the same strip: a press at y 29 drags and one at y 30 does not;
    // mode 0 and any unknown mode never drag.
    if (m_drag_mode >= k_drag_by_caption_strip_first && m_drag_mode <= k_drag_by_caption_strip_last)
        return point.y() < k_caption_strip_height;
    return false;
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // A press that reaches the surface was taken by no unit, so the receiver told with the next
    // release is 0.
    m_press_receiver = 0;
    if (drags_from(event->position().toPoint())) {
        m_dragging = true;
        // Each later move places the window at the cursor minus this offset, which keeps the
        // grabbed point under the cursor.
        m_drag_offset = event->globalPosition().toPoint() - pos();
    }
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_drag_offset);
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    left_released(event->position().toPoint());
}

void SkinnedWindow::childEvent(QChildEvent* event)
{
    // Every unit's mouse events pass the window first, for the press
    // receiver and the releases that the labels hear.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QWidget::childEvent(event);
}

bool SkinnedWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse_event = static_cast<QMouseEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    if (mouse_event->button() != Qt::LeftButton || widget->parentWidget() != this)
        return false;
    if (type == QEvent::MouseButtonRelease) {
        // The child's point is mapped into window coordinates, the same coordinates that a release
        // on the surface gives.
        left_released(widget->mapTo(this, mouse_event->position().toPoint()));
    } else {
        auto* unit = dynamic_cast<Unit*>(widget);
        m_press_receiver = unit ? unit->handle() : 0;
    }
    // The filter only watches and never consumes, so each unit still handles its own press and
    // release.
    return false;
}

void SkinnedWindow::left_released(QPoint window_point)
{
    // The receiver is cleared before any handler runs, so a following release without a press on a
    // unit reports 0.
    WindowHandle press_receiver = m_press_receiver;
    m_press_receiver = 0;
    // A handler may destroy the window or its units (the program's end).
    QPointer<SkinnedWindow> alive(this);
    // Guarded pointers are taken before the loop, so a unit destroyed by an earlier handler reads
    // as null and fails the cast; children added during the loop are not visited.
    QList<QPointer<QObject>> children_now;
    for (QObject* child : children())
        children_now.append(child);
    for (auto const& child : children_now) {
        if (!alive)
            return;
        if (auto* unit = dynamic_cast<Unit*>(child.data()))
            unit->window_left_released(window_point, press_receiver);
    }
}

}
