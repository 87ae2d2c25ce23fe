#pragma once

// 按钮EX and 超级按钮EX: a button drawn from its skin, one image per mouse
// state (normal, mouse over, pressed). The two-state kind has two rows of
// three, and its toggle state picks the row; only the program changes that
// state, a click does not. Raises k_event_clicked when the left button is
// released over the button that took the press.

#include <QImage>

#include <vector>

#include "platform/ui_kit/unit_widget.h"

namespace ui_kit {

class ButtonUnit : public UnitWidget {
public:
    // `kind` is UnitKind::button or UnitKind::toggle_button.
    ButtonUnit(UnitKind kind, QWidget* window);

protected:
    runtime::UnitValue read_own_property(int index) const override;
    void write_own_property(int index, runtime::UnitValue const& value) override;
    void paintEvent(QPaintEvent* event) override;
    void left_clicked() override;

private:
    int images_needed() const;

    runtime::Text m_text;
    QString m_display_text;
    runtime::ByteSet m_skin_bytes;
    std::vector<QImage> m_images; // empty when the skin has too few
    int m_toggle_state = 0;
};

}
