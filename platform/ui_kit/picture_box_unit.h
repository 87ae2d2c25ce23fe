#pragma once

// 图片框EX: shows the picture that its bytes hold, scaled to fill the box
// without distortion (cut at the long side), under the frame of its skin.

#include <QImage>

#include "platform/ui_kit/unit_widget.h"

namespace ui_kit {

class PictureBoxUnit : public UnitWidget {
public:
    explicit PictureBoxUnit(QWidget* window);

    // The picture being shown, decoded no larger than it takes to fill the
    // box; null when the bytes held none.
    QImage const& picture() const { return m_picture; }

protected:
    runtime::UnitValue read_own_property(int index) const override;
    void write_own_property(int index, runtime::UnitValue const& value) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize pixel_size() const;
    void decode_for_size();

    runtime::ByteSet m_picture_bytes;
    QImage m_picture;
    QSize m_decoded_for; // the box's size in pixels when m_picture was decoded
    QImage m_scaled_picture; // m_picture at the box's size, made when first drawn
    runtime::ByteSet m_frame_skin_bytes;
    QImage m_frame;
};

// The picture of JPEG, PNG, GIF or BMP bytes; a null image for any other
// bytes, for empty ones and for bytes that fail to decode. A picture larger
// than `fill` in both directions is decoded at the smallest size that still
// fills it, keeping its proportions; a smaller one at its own size.
QImage decode_picture(runtime::ByteSet const& bytes, QSize fill = QSize());

}
