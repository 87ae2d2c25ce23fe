/*
 * Paints each skin image with QPainter onto a transparent premultiplied-ARGB canvas, using one
 * shared palette of slate surfaces, a mint accent and a coral heart. Every button goes through
 * three_states, which runs the same drawing lambda once per mouse state in the order normal,
 * hover, pressed, so a button routine returns three images per row. Two-row buttons join two such
 * runs, the first row first. Shared helpers (icon_colour, heart_path, draw_play, draw_pause,
 * draw_round_face) give matching shapes and colours across states and buttons. The placeholder
 * cover is painted on its own opaque canvas.
 */
#include "tools/skin_generator/skin_images.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace skin_generator {

namespace {

// The palette: a dark slate surface, a mint accent, a coral heart.
QColor const k_surface_top(0x24, 0x28, 0x33);
// Also fills the corners of the cover frame, so the rounded cover blends into the window body
// painted with the same colour.
QColor const k_surface(0x1B, 0x1E, 0x26);
QColor const k_surface_bottom(0x15, 0x17, 0x1D);
QColor const k_edge(0x34, 0x3A, 0x48);
QColor const k_accent(0x3D, 0xD6, 0xAC);
QColor const k_accent_light(0x7B, 0xEC, 0xCB);
QColor const k_accent_dark(0x24, 0x9E, 0x7E);
QColor const k_icon(0xA7, 0xAF, 0xC0);
QColor const k_icon_hover(0xFF, 0xFF, 0xFF);
QColor const k_heart(0xFF, 0x5C, 0x7A);
QColor const k_danger(0xE5, 0x48, 0x4D);

// The enumerator order is the order three_states paints in, and so the order of each row's images
// in the skin.
enum MouseState { normal, hover, pressed };

// QImage leaves new pixel data uninitialised, so the fill is what makes every unpainted pixel
// fully transparent.
QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws one image of the given size for each mouse state.
template <typename Draw>
std::vector<QImage> three_states(int width, int height, Draw draw)
{
    std::vector<QImage> images;
    for (MouseState state : { normal, hover, pressed }) {
        QImage image = blank(width, height);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The box always starts at the origin and spans the whole image, so lambdas can use either
        // box-relative or absolute coordinates.
        draw(painter, QRectF(0, 0, width, height), state);
        images.push_back(image);
    }
    return images;
}

// Normal icons are grey, hover icons white and pressed icons mint, for buttons whose face does not
// change with the state.
QColor icon_colour(MouseState state)
{
    switch (state) {
    case hover:
        return k_icon_hover;
    case pressed:
        return k_accent;
    default:
        return k_icon;
    }
}

// Every point is a fraction of the box, so the shape scales to any box. The tip is at 0.97 of the
// height and the dip between the lobes is at 0.22. For a 29 × 26 image inset by 3, the box is 23 ×
// 20.5 at (3, 3), and the tip falls at (14.5, about 22.9).
QPainterPath heart_path(QRectF box)
{
    // Two lobes and a point, in a box of aspect about 29 × 26.
    double const x = box.x(), y = box.y(), w = box.width(), h = box.height();
    QPainterPath path;
    path.moveTo(x + w * 0.5, y + h * 0.97);
    path.cubicTo(x + w * 0.18, y + h * 0.74, x + w * 0.0, y + h * 0.52, x + w * 0.02, y + h * 0.30);
    path.cubicTo(x + w * 0.04, y + h * 0.08, x + w * 0.30, y - h * 0.02, x + w * 0.5, y + h * 0.22);
    path.cubicTo(x + w * 0.70, y - h * 0.02, x + w * 0.96, y + h * 0.08, x + w * 0.98, y + h * 0.30);
    path.cubicTo(x + w * 1.0, y + h * 0.52, x + w * 0.82, y + h * 0.74, x + w * 0.5, y + h * 0.97);
    path.closeSubpath();
    return path;
}

// The triangle runs from 0.36·size left of the centre to its tip 0.56·size right, so with size 12
// it spans x −4.32 to +6.72 and is 12 tall. The round-joined pen in the fill colour softens the
// corners.
void draw_play(QPainter& painter, QPointF centre, double size, QColor colour)
{
    QPainterPath triangle;
    triangle.moveTo(centre + QPointF(-size * 0.36, -size * 0.5));
    triangle.lineTo(centre + QPointF(size * 0.56, 0));
    triangle.lineTo(centre + QPointF(-size * 0.36, size * 0.5));
    triangle.closeSubpath();
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPath(triangle);
}

// The bars lie symmetrically about the centre, from −0.42 to −0.12 and from +0.12 to +0.42 of
// size. With size 15 each bar is 4.5 wide and 15 tall, leaving a 3.6-pixel gap.
void draw_pause(QPainter& painter, QPointF centre, double size, QColor colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    double const bar_width = size * 0.3, bar_height = size;
    painter.drawRoundedRect(QRectF(centre.x() - size * 0.42, centre.y() - bar_height / 2, bar_width, bar_height), 1.5, 1.5);
    painter.drawRoundedRect(QRectF(centre.x() + size * 0.12, centre.y() - bar_height / 2, bar_width, bar_height), 1.5, 1.5);
}

// The round face of the play/pause button: mint, lighter under the mouse,
// darker and a little smaller while pressed.
void draw_round_face(QPainter& painter, QRectF box, MouseState state)
{
    // A one-pixel larger inset makes a pressed face shrink: in a 49-pixel box the face is 45
    // across normally and 43 when pressed.
    double inset = state == pressed ? 3.0 : 2.0;
    QRectF face = box.adjusted(inset, inset, -inset, -inset);
    QColor top = state == hover ? k_accent_light : state == pressed ? k_accent_dark : k_accent;
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    // The gradient runs top to bottom, a little lighter than the state colour at the top and
    // darker at the bottom.
    fill.setColorAt(0, top.lighter(108));
    fill.setColorAt(1, top.darker(112));
    // A soft shadow under the face.
    painter.setPen(Qt::NoPen);
    // The translucent shadow goes first, offset 1.5 down, so the face covers most of it and only a
    // dark rim shows below.
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawEllipse(face.translated(0, 1.5));
    painter.setBrush(fill);
    painter.drawEllipse(face);
}

}

std::vector<QImage> window_images()
{
    // No antialiasing here, so the one-pixel border and highlight fall exactly on whole pixel rows
    // and columns.
    QImage image = blank(140, 45);
    QPainter painter(&image);
    // The flat band from 0.34 to 0.66 covers rows of about 15.3 to 29.7, roughly the middle row
    // between the 15-pixel corners, so stretching that slice repeats one even colour.
    QLinearGradient body(0, 0, 0, 45);
    body.setColorAt(0.0, k_surface_top);
    body.setColorAt(0.34, k_surface);
    body.setColorAt(0.66, k_surface);
    body.setColorAt(1.0, k_surface_bottom);
    painter.fillRect(image.rect(), body);
    painter.setPen(k_edge);
    // A 1-pixel pen on QRect(0, 0, 139, 44) outlines pixels 0–139 by 0–44, which is the outermost
    // ring of the 140 × 45 image.
    painter.drawRect(QRect(0, 0, 139, 44));
    // A faint highlight just inside the top edge.
    painter.setPen(QColor(255, 255, 255, 18));
    painter.drawLine(1, 1, 138, 1);
    return { image };
}

std::vector<QImage> caption_button_images()
{
    std::vector<QImage> images;
    // Appends one button's three states, keeping the buttons in the order they are added.
    auto add = [&](std::vector<QImage> const& states) { images.insert(images.end(), states.begin(), states.end()); };
    // Normal states have no background, hover fills the box with the given colour and pressed
    // fills it with that colour 30% darker. The pen is then set, with no brush, so every glyph
    // drawn afterwards is an outline.
    auto face = [](QPainter& painter, QRectF box, MouseState state, QColor hover_face) {
        if (state != normal) {
            QColor colour = state == hover ? hover_face : hover_face.darker(130);
            painter.fillRect(box, colour);
        }
        painter.setPen(QPen(state == normal ? k_icon : k_icon_hover, 1.2));
        painter.setBrush(Qt::NoBrush);
    };
    // The same colour as k_edge, so a hovered caption button matches the window border.
    QColor const grey(0x34, 0x3A, 0x48);
    add(three_states(28, 20, [&](QPainter& painter, QRectF box, MouseState state) {
        face(painter, box, state, grey);
        // The half-pixel coordinates centre the thin strokes on pixel centres, keeping the lines
        // sharp under antialiasing.
        painter.drawLine(QPointF(9.5, 10.5), QPointF(18.5, 10.5));
    }));
    add(three_states(28, 20, [&](QPainter& painter, QRectF box, MouseState state) {
        face(painter, box, state, grey);
        painter.drawRect(QRectF(9.5, 5.5, 9, 9));
    }));
    add(three_states(28, 20, [&](QPainter& painter, QRectF box, MouseState state) {
        face(painter, box, state, grey);
        painter.drawRect(QRectF(9.5, 7.5, 7, 7));
        // The back square of the restore glyph is drawn only as its top and right edges, so it
        // seems to lie behind the front square.
        painter.drawPolyline(QPolygonF({ QPointF(11.5, 5.5), QPointF(18.5, 5.5), QPointF(18.5, 12.5) }));
    }));
    add(three_states(39, 20, [&](QPainter& painter, QRectF box, MouseState state) {
        face(painter, box, state, k_danger);
        painter.drawLine(QPointF(15.5, 6.5), QPointF(23.5, 14.5));
        painter.drawLine(QPointF(23.5, 6.5), QPointF(15.5, 14.5));
    }));
    return images;
}

std::vector<QImage> trash_button_images()
{
    // The box is ignored; the coordinates are absolute and assume the 23 × 23 image.
    return three_states(23, 23, [](QPainter& painter, QRectF, MouseState state) {
        QColor colour = icon_colour(state);
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // Lid, handle, can and its ribs.
        painter.drawLine(QPointF(4.5, 6.5), QPointF(18.5, 6.5));
        painter.drawPolyline(QPolygonF({ QPointF(9, 6.5), QPointF(9, 4), QPointF(14, 4), QPointF(14, 6.5) }));
        QPainterPath can;
        // The can is an open path with quadratic rounded bottom corners, and the lid line above
        // closes its top.
        can.moveTo(6.2, 8.5);
        can.lineTo(7.2, 18.5);
        can.quadTo(7.4, 19.5, 8.5, 19.5);
        can.lineTo(14.5, 19.5);
        can.quadTo(15.6, 19.5, 15.8, 18.5);
        can.lineTo(16.8, 8.5);
        painter.drawPath(can);
        // A thinner pen makes the ribs lighter than the outline of the can.
        painter.setPen(QPen(colour, 1.1, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(9.8, 10.5), QPointF(10.1, 17));
        painter.drawLine(QPointF(13.2, 10.5), QPointF(12.9, 17));
    });
}

std::vector<QImage> next_button_images()
{
    return three_states(49, 49, [](QPainter& painter, QRectF box, MouseState state) {
        // An inset of 3.5 gives a 42-pixel ring, with its 1.5-pixel stroke ending inside the
        // 49-pixel image.
        QRectF ring = box.adjusted(3.5, 3.5, -3.5, -3.5);
        QColor ring_colour = state == normal ? QColor(0x3A, 0x41, 0x50) : state == hover ? k_accent : k_accent_dark;
        painter.setPen(Qt::NoPen);
        // The disc is filled before the ring is stroked, so the ring stays on top in every state.
        painter.setBrush(state == pressed ? QColor(0x20, 0x24, 0x2D) : QColor(0x23, 0x27, 0x31));
        painter.drawEllipse(ring);
        painter.setPen(QPen(ring_colour, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring);
        QColor icon = state == normal ? QColor(0xD8, 0xDD, 0xE6) : k_icon_hover;
        QPointF const centre = box.center();
        // The triangle moves 2.5 left to make room for the bar. Its tip lands at centre +4.22, and
        // the bar runs from +5.5 to +8.1, leaving a gap of about 1.3 pixels.
        draw_play(painter, centre + QPointF(-2.5, 0), 12, icon);
        painter.setPen(Qt::NoPen);
        painter.setBrush(icon);
        painter.drawRoundedRect(QRectF(centre.x() + 5.5, centre.y() - 6.5, 2.6, 13), 1, 1);
    });
}

std::vector<QImage> close_button_images()
{
    return three_states(30, 31, [](QPainter& painter, QRectF box, MouseState state) {
        if (state != normal) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(state == hover ? k_danger : k_danger.darker(130));
            // Only hover and pressed show a red disc, 20 across and centred at (15, 15.5).
            painter.drawEllipse(QRectF(box.center() - QPointF(10, 10), QSizeF(20, 20)));
        }
        QColor colour = state == normal ? k_icon : k_icon_hover;
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        QPointF const c = box.center();
        painter.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
        painter.drawLine(c + QPointF(4.5, -4.5), c + QPointF(-4.5, 4.5));
    });
}

std::vector<QImage> play_pause_images()
{
    // The triangle moves 1.5 right so it looks centred, because its tip reaches further from the
    // centre than its base. It is drawn dark on the mint face.
    std::vector<QImage> images = three_states(49, 49, [](QPainter& painter, QRectF box, MouseState state) {
        draw_round_face(painter, box, state);
        draw_play(painter, box.center() + QPointF(1.5, 0), 15, k_surface_bottom);
    });
    auto pause = three_states(49, 49, [](QPainter& painter, QRectF box, MouseState state) {
        draw_round_face(painter, box, state);
        draw_pause(painter, box.center(), 15, k_surface_bottom);
    });
    // Play row first, then pause, giving six images in all.
    images.insert(images.end(), pause.begin(), pause.end());
    return images;
}

std::vector<QImage> heart_images()
{
    // The bottom inset is half a pixel smaller than the others. A normal heart gets a 23 × 20.5
    // box; a pressed heart shrinks to 21 × 18.5.
    auto shape = [](QRectF box, MouseState state) {
        double inset = state == pressed ? 4.0 : 3.0;
        return heart_path(box.adjusted(inset, inset, -inset, -inset + 0.5));
    };
    // Both rows use the same shape, so the filled and outlined hearts match in every state.
    std::vector<QImage> images = three_states(29, 26, [&](QPainter& painter, QRectF box, MouseState state) {
        QColor colour = state == hover ? k_heart.lighter(115) : state == pressed ? k_heart.darker(120) : k_heart;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(shape(box, state));
    });
    auto outline = three_states(29, 26, [&](QPainter& painter, QRectF box, MouseState state) {
        // A pressed outline turns coral, while the filled row only darkens.
        QColor colour = state == hover ? k_icon_hover : state == pressed ? k_heart : k_icon;
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape(box, state));
    });
    // Filled row first (liked), outline row second.
    images.insert(images.end(), outline.begin(), outline.end());
    return images;
}

std::vector<QImage> progress_bar_images()
{
    // Each painter lives in its own block, so its painting ends before the image is copied into
    // the result.
    QImage marker = blank(12, 9);
    {
        QPainter painter(&marker);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 80));
        // A translucent pill offset half a pixel down, under the white pill, makes a shadow along
        // its lower edge.
        painter.drawRoundedRect(QRectF(0.5, 1, 11, 8), 4, 4);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(0.5, 0.5, 11, 7.5), 3.75, 3.75);
    }
    // The track fills rows 0–29 and the fill rows 31–60, with row 30 left transparent. A radius of
    // 15 is half of 30, so each end is a full semicircle.
    QImage sheet = blank(95, 61);
    {
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2E, 0x33, 0x3F));
        painter.drawRoundedRect(QRectF(0, 0, 95, 30), 15, 15);
        // The horizontal gradient darkens the left of the fill and lightens the right.
        QLinearGradient fill(0, 0, 95, 0);
        fill.setColorAt(0, k_accent_dark);
        fill.setColorAt(1, k_accent_light);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(0, 31, 95, 30), 15, 15);
    }
    return { marker, sheet };
}

std::vector<QImage> cover_frame_images()
{
    QImage image = blank(30, 30);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, 30, 30));
    QPainterPath inside;
    inside.addRoundedRect(QRectF(0, 0, 30, 30), 7, 7);
    // The window's surface colour where the cover lies, outside the rounded corners.
    painter.fillPath(outside.subtracted(inside), k_surface);
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the faint 1-pixel rim on the outermost pixel ring, with radius 6.5
    // following the 7-pixel corner fill.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 29, 29), 6.5, 6.5);
    return { image };
}

QImage placeholder_cover()
{
    int const width = 1240, height = 1753;
    // An opaque format is enough, because the gradient fill below covers every pixel.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, width, height);
    background.setColorAt(0, QColor(0x1E, 0x2A, 0x3A));
    background.setColorAt(0.55, QColor(0x17, 0x3B, 0x44));
    background.setColorAt(1, QColor(0x12, 0x52, 0x4A));
    painter.fillRect(image.rect(), background);

    // A record in the middle, where a square crop of the cover keeps it.
    QPointF const centre(width / 2.0, height / 2.0 - 60);
    double const radius = 430;
    QRadialGradient vinyl(centre, radius);
    vinyl.setColorAt(0, QColor(0x24, 0x28, 0x30));
    vinyl.setColorAt(1, QColor(0x0E, 0x10, 0x14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    // The shadow disc, 18 lower, is painted first so the record covers all of it except the lower
    // edge.
    painter.drawEllipse(centre + QPointF(0, 18), radius, radius);
    painter.setBrush(vinyl);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
    // The grooves start at radius 400 and step in by 18 while above 170. That gives 13 rings from
    // 400 down to 184, all outside the 150-pixel label. The six rings above 300 are slightly
    // brighter.
    for (double groove = radius - 30; groove > 170; groove -= 18) {
        painter.setPen(QPen(QColor(255, 255, 255, groove > 300 ? 14 : 10), 2));
        painter.drawEllipse(centre, groove, groove);
    }
    // A sheen across the grooves.
    QPainterPath sheen;
    sheen.moveTo(centre);
    // The wedge goes from the centre to the rim, starting at 30° and sweeping 40° in Qt's
    // counter-clockwise degrees, and is filled with a faint white.
    sheen.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 30, 40);
    sheen.closeSubpath();
    painter.fillPath(sheen, QColor(255, 255, 255, 16));
    QLinearGradient label(centre - QPointF(150, 150), centre + QPointF(150, 150));
    label.setColorAt(0, QColor(0x7B, 0xEC, 0xCB));
    label.setColorAt(1, QColor(0x24, 0x9E, 0x7E));
    painter.setPen(Qt::NoPen);
    painter.setBrush(label);
    // The label has radius 150 and is drawn over the grooves; the dark 16-pixel spindle hole goes
    // on top of it.
    painter.drawEllipse(centre, 150, 150);
    painter.setBrush(QColor(0x0E, 0x10, 0x14));
    painter.drawEllipse(centre, 16, 16);

    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(120);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 225));
    // The text box starts 60 below the disc, at y 1306.5, and is 160 tall, so it ends at 1466.5,
    // still inside the central square.
    painter.drawText(QRectF(0, centre.y() + radius + 60, width, 160), Qt::AlignCenter, QString::fromUtf16(u"岚桐FM"));
    return image;
}

}
