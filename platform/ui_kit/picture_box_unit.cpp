#include "platform/ui_kit/picture_box_unit.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "platform/ui_kit/painting.h"
#include "platform/ui_kit/skin.h"

namespace ui_kit {

QImage decode_picture(runtime::ByteSet const& bytes, QSize fill)
{
    if (bytes.empty())
        return {};
    // Read in place: the bytes outlive the reader.
    QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<char const*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The picture formats of the web's covers; no other reader of Qt's
    // (SVG, icons, X bitmaps) is let loose on bytes from the network.
    QByteArray const format = reader.format();
    if (format != "jpeg" && format != "png" && format != "gif" && format != "bmp")
        return {};
    // A picture larger than needed is decoded straight at the size that fills
    // `fill` (a JPEG then decodes at a fraction of the work: a 1240 × 1753
    // cover for a 162 × 163 box takes a few milliseconds, not thirty).
    QSize const full = reader.size();
    if (fill.isValid() && !fill.isEmpty() && full.isValid() && full.width() > fill.width()
        && full.height() > fill.height())
        reader.setScaledSize(full.scaled(fill, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

PictureBoxUnit::PictureBoxUnit(QWidget* window)
    : UnitWidget(UnitKind::picture_box, window)
{
}

runtime::UnitValue PictureBoxUnit::read_own_property(int index) const
{
    switch (index) {
    case k_picture_bytes:
        return m_picture_bytes;
    case k_frame_skin:
        return m_frame_skin_bytes;
    default:
        return {};
    }
}

void PictureBoxUnit::write_own_property(int index, runtime::UnitValue const& value)
{
    switch (index) {
    case k_picture_bytes:
        m_picture_bytes = value.to_bytes();
        decode_for_size();
        break;
    case k_frame_skin: {
        m_frame_skin_bytes = value.to_bytes();
        auto skin = decode_skin(m_frame_skin_bytes);
        m_frame = skin && !skin->images.empty() ? skin->images[0] : QImage();
        break;
    }
    default:
        return;
    }
    update();
}

QSize PictureBoxUnit::pixel_size() const { return size() * devicePixelRatioF(); }

void PictureBoxUnit::decode_for_size()
{
    m_decoded_for = pixel_size();
    m_picture = decode_picture(m_picture_bytes, m_decoded_for);
    m_scaled_picture = {};
}

void PictureBoxUnit::paintEvent(QPaintEvent*)
{
    if (m_decoded_for != pixel_size() && !m_picture_bytes.empty())
        decode_for_size();
    QPainter painter(this);
    if (!m_picture.isNull()) {
        if (m_scaled_picture.size() != size()) {
            QImage filled = m_picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            QRect middle(QPoint(0, 0), size());
            middle.moveCenter(filled.rect().center());
            m_scaled_picture = filled.copy(middle);
        }
        painter.drawImage(0, 0, m_scaled_picture);
    }
    if (!m_frame.isNull())
        draw_nine_slice(painter, rect(), m_frame, m_frame.rect(), m_frame.height() / 3);
}

}
