#pragma once

// The top-level window that carries the units: frameless (no system frame or
// caption), its whole surface drawn from the window skin that its skin host
// gives it, with the units on top. Its title stays the top-level window's
// title, for the desktop to show.
//
// Mouse: a left press that no unit takes (the surface itself, or a unit made
// transparent to the mouse) drags the window when the drag mode allows it.
// Every left release inside the window is told to every unit
// (Unit::window_left_released), whichever unit took the press.
//
// Window's thread only.

#include <QImage>
#include <QWidget>

#include "platform/ui_kit/unit.h"

namespace ui_kit {

class SkinnedWindow : public QWidget, public Unit {
public:
    // Created hidden, without parent.
    SkinnedWindow();

    // The skin host's settings: the image stretched over the surface (a null
    // image draws the plain surface) and the drag mode (unit_catalogue.h).
    void set_skin_image(QImage image);
    void set_drag_mode(int mode) { m_drag_mode = mode; }

    // Height of the strip at the top by which drag modes 1 to 3 drag.
    static constexpr int k_caption_strip_height = 30;

protected:
    runtime::UnitValue read_own_property(int index) const override;
    void write_own_property(int index, runtime::UnitValue const& value) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool drags_from(QPoint point) const;
    void left_released(QPoint window_point);

    QImage m_skin_image;
    int m_drag_mode = 0;
    bool m_dragging = false;
    QPoint m_drag_offset; // global press point minus window position
    WindowHandle m_press_receiver = 0;
};

}
