#pragma once

// 进度条EX: a bar that fills from the left as its position goes from its
// minimum to its maximum. Its skin has two images: the marker drawn at the
// end of the fill, and a sheet whose upper half is the track and whose lower
// half is the fill, both stretched along the bar.

#include <QImage>

#include "platform/ui_kit/unit_widget.h"

namespace ui_kit {

class ProgressBarUnit : public UnitWidget {
public:
    explicit ProgressBarUnit(QWidget* window);

protected:
    runtime::UnitValue read_own_property(int index) const override;
    void write_own_property(int index, runtime::UnitValue const& value) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The share of the bar that is filled, 0 to 1.
    double filled_share() const;

    // A written position below 0 is kept as 0 and one above the maximum at
    // that time as the maximum; later changes of the range leave it as it is.
    std::int32_t m_position = 0;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 100;
    runtime::ByteSet m_skin_bytes;
    QImage m_marker;
    QImage m_sheet;
};

}
