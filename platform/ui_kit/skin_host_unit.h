#pragma once

// 窗口EX: the skin host. It takes its window over: the window is drawn from
// the host's window skin and dragged as its drag mode says. Draws nothing of
// its own and has no window handle. The caption-button skin and the title
// text are kept for reading back: a window without caption draws neither.

#include <QObject>

#include "platform/ui_kit/unit.h"

namespace ui_kit {

class SkinnedWindow;

class SkinHostUnit : public QObject, public Unit {
public:
    explicit SkinHostUnit(SkinnedWindow* window);

protected:
    runtime::UnitValue read_own_property(int index) const override;
    void write_own_property(int index, runtime::UnitValue const& value) override;

private:
    SkinnedWindow* m_window = nullptr; // the parent, which outlives the host
    runtime::ByteSet m_window_skin;
    runtime::ByteSet m_caption_button_skin;
    runtime::Text m_title;
    bool m_edge_resizing = false;
    std::int32_t m_drag_mode = 0;
};

}
