#pragma once

// The widget of a unit that is drawn in a window and takes the mouse: it
// keeps every press, move and release it gets (none goes on to the window
// beneath, so it never drags the window) and knows the mouse state that the
// kit's skins draw.

#include <QWidget>

#include "platform/ui_kit/unit.h"

namespace ui_kit {

class UnitWidget : public QWidget, public Unit {
public:
    enum class MouseState {
        normal,  // the mouse is elsewhere
        hover,   // the mouse is over the unit, no button down on it
        pressed, // the left button went down on the unit and the mouse is over it
    };

protected:
    UnitWidget(UnitKind kind, QWidget* window);

    MouseState mouse_state() const;

    // A left release over the unit after a left press on it.
    virtual void left_clicked() { }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_left_down = false;
    bool m_pointer_inside = false;
};

}
