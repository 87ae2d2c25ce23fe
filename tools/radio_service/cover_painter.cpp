/*
 * Paints a demo song's square cover on an RGB32 image with QPainter and returns it as JPEG bytes
 * built in memory. The cover has a diagonal gradient in two colours taken from the tune number, a
 * dark record with grooves and a label, and the title and artist on a translucent band.
 * GuiApplicationScope either reuses the process's Qt application or builds an offscreen
 * QGuiApplication. That application's argc and argv live in the scope object and point at static
 * character arrays.
 */
#include "tools/radio_service/cover_painter.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace radio {

namespace {

// Writable arrays with static lifetime, because QGuiApplication takes char** and keeps using argc
// and argv while it lives.
char g_program_name[] = "radio_service";
char g_platform_option[] = "-platform";
char g_platform_name[] = "offscreen";

QString font_family()
{
    // The Chinese titles need CJK glyphs; this family comes with the system's
    // fonts-wqy-zenhei package.
    return QStringLiteral("WenQuanYi Zen Hei");
}

} // namespace

GuiApplicationScope::GuiApplicationScope()
{
    // An existing application is reused; text can be drawn only if it is a QGuiApplication.
    if (QCoreApplication::instance()) {
        m_can_paint_text = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        return;
    }
    m_arguments[0] = g_program_name;
    m_arguments[1] = g_platform_option;
    m_arguments[2] = g_platform_name;
    // argc is the member, passed by reference. m_arguments[3] stays null and ends the argument
    // list.
    m_own_application = std::make_unique<QGuiApplication>(m_argument_count, m_arguments);
    m_can_paint_text = true;
}

GuiApplicationScope::~GuiApplicationScope() = default;

std::optional<std::string> paint_cover(DemoSong const& song)
{
    QImage image(k_cover_size, k_cover_size, QImage::Format_RGB32);
    // Worked example: tune 3 gives 3*67+20 = 221 and tune 9 gives 623 % 360 = 263; the dark end is
    // 40 degrees further round.
    int const hue = (song.tune_number * 67 + 20) % 360;
    QColor const light = QColor::fromHsv(hue, 110, 235);
    QColor const dark = QColor::fromHsv((hue + 40) % 360, 160, 120);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, k_cover_size, k_cover_size);
    background.setColorAt(0, light);
    background.setColorAt(1, dark);
    painter.fillRect(image.rect(), background);

    // A record peeking out of the sleeve, top right.
    QPointF const centre(k_cover_size * 0.72, k_cover_size * 0.3);
    double const radius = k_cover_size * 0.26;
    QRadialGradient vinyl(centre, radius);
    vinyl.setColorAt(0, QColor(40, 40, 40));
    vinyl.setColorAt(0.95, QColor(15, 15, 15));
    // The transparent outer stop softens the record's rim.
    vinyl.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(vinyl);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 30), 1));
    // With a 300-pixel cover the radius is 78, so rings start at 35.1 and step by 6 while under
    // 74.1: seven grooves.
    for (double groove = radius * 0.45; groove < radius * 0.95; groove += 6)
        painter.drawEllipse(centre, groove, groove);
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawEllipse(centre, radius * 0.3, radius * 0.3);
    painter.setBrush(QColor(20, 20, 20));
    painter.drawEllipse(centre, 4, 4);

    // Title and artist on a band across the lower half.
    QRect const band(0, k_cover_size * 55 / 100, k_cover_size, k_cover_size * 45 / 100);
    painter.fillRect(band, QColor(0, 0, 0, 110));
    QRect const text_area = band.adjusted(18, 12, -18, -12);

    QFont title_font(font_family());
    title_font.setPixelSize(34);
    title_font.setBold(true);
    painter.setFont(title_font);
    painter.setPen(Qt::white);
    QRect title_rect = text_area.adjusted(0, 0, 0, -text_area.height() / 3);
    painter.drawText(title_rect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, QString::fromUtf8(song.title));

    QFont artist_font(font_family());
    artist_font.setPixelSize(20);
    painter.setFont(artist_font);
    painter.setPen(QColor(255, 255, 255, 210));
    QRect artist_rect = text_area.adjusted(0, text_area.height() * 2 / 3, 0, 0);
    painter.drawText(artist_rect, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(song.artist));
    // Painting ends before saving, so the image is finished and no longer held by the painter.
    painter.end();

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Quality 88; save fails when Qt has no JPEG writer.
    if (!image.save(&buffer, "JPEG", 88))
        return std::nullopt;
    // The explicit size keeps zero bytes inside the JPEG data.
    return std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
}

} // namespace radio
