#pragma once

// 标签EX: a text on the window, with its colour, alignment and wrapping, and
// optional mouse colours. Raises k_event_left_released when the left button
// is released over it, whichever unit took the press, unless it lets the
// mouse pass through.

#include "platform/ui_kit/unit_widget.h"

namespace ui_kit {

class LabelUnit : public UnitWidget {
public:
    explicit LabelUnit(QWidget* window);

    void window_left_released(QPoint window_point, WindowHandle press_receiver) override;

    // The colour the text is drawn in now, with the mouse where it is.
    QColor current_text_colour() const;

protected:
    runtime::UnitValue read_own_property(int index) const override;
    void write_own_property(int index, runtime::UnitValue const& value) override;
    void paintEvent(QPaintEvent* event) override;

private:
    runtime::Text m_text;
    QString m_display_text; // m_text in UTF-16, with its line breaks as Qt draws them
    int m_align_code = 0;
    std::int32_t m_text_colour = 0;
    bool m_text_wrapping = false;
    bool m_mouse_colours = false;
    std::int32_t m_hover_colour = 0;
    std::int32_t m_pressed_colour = 0;
};

}
