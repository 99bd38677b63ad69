/*
 * Paints the window's pictures with QPainter from the sizes and colours the caller passes in, and
 * reads no image files. Wave supplies the sine path both for the stripes of the background and for
 * the trace on the about picture, while Mixed keeps the background's base close to the window
 * colour. Each call builds and returns a new picture or gradient, with nothing cached, so a caller
 * that paints often should keep the result. The only shared state is the three constant colours.
 */
#include "gui/artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace {

// Violet and Lilac go into the background, the about picture and the gradient alike, so changing
// one of them recolours all three.
const QColor Purple(0x5b, 0x2a, 0x86);
const QColor Violet(0x8e, 0x5c, 0xc2);
const QColor Lilac(0xe4, 0xd8, 0xf3);

// A sine wave across the width, its amplitude swelling towards the middle.
QPainterPath Wave(const QSizeF& Size, double BaseY, double Amplitude, double Cycles, double Phase) {
    QPainterPath path;
    // The curve is 201 points joined by straight lines whatever the width: at 1000 pixels they lie
    // 5 apart.
    const int steps = 200;
    for (int i = 0; i <= steps; ++i) {
        const double x = Size.width() * i / steps;
        // Rises from 0 at the left edge to 1 at step 100 and falls back to 0, so both ends rest on
        // BaseY whatever Phase is.
        const double swell = std::sin(std::numbers::pi * i / steps);
        const double y =
            BaseY + Amplitude * swell * std::sin(2 * std::numbers::pi * Cycles * i / steps + Phase);
        // The first point has to be a move, or the path would start with a line from the origin.
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

// A with a Share (0 to 1) of B.
QColor Mixed(const QColor& A, const QColor& B, double Share) {
    // Works per channel and drops any alpha, so the result is opaque. A red of 255 mixed with one
    // of 142 at a share of 0.10 gives 255 - 11.3, about 244.
    return QColor::fromRgbF(static_cast<float>(A.redF() + (B.redF() - A.redF()) * Share),
                            static_cast<float>(A.greenF() + (B.greenF() - A.greenF()) * Share),
                            static_cast<float>(A.blueF() + (B.blueF() - A.blueF()) * Share));
}

} // namespace

QImage BackgroundPicture(const QSize& Size, const QColor& Window) {
    // A new QImage holds undefined pixels. The opaque gradient fill below has to cover all of it
    // before the translucent glows and waves are blended on top.
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only tinted, so that the palette's text stays as readable on the picture as on the window.
    QLinearGradient sky(0, 0, Size.width() * 0.3, Size.height());
    sky.setColorAt(0, Mixed(Window, Lilac, 0.10));
    sky.setColorAt(0.55, Mixed(Window, Violet, 0.10));
    sky.setColorAt(1, Mixed(Window, QColor(0x6f, 0xa8, 0xdc), 0.10));
    painter.fillRect(image.rect(), sky);

    // Two soft glows, one behind the buttons and one behind the list.
    const auto glow = [&](QPointF Centre, double Radius, QColor Colour) {
        // Fades from alpha 36 of 255 at the centre to 0 at the rim, so the ellipse shows no edge.
        // Colour is a copy, which leaves the shared constants unchanged.
        QRadialGradient light(Centre, Radius);
        Colour.setAlpha(36);
        light.setColorAt(0, Colour);
        Colour.setAlpha(0);
        light.setColorAt(1, Colour);
        painter.setPen(Qt::NoPen);
        painter.setBrush(light);
        painter.drawEllipse(Centre, Radius, Radius);
    };
    glow(QPointF(Size.width() * 0.12, Size.height() * 0.35), Size.width() * 0.35, Violet);
    glow(QPointF(Size.width() * 0.85, Size.height() * 0.8), Size.width() * 0.4, QColor(0x6f, 0xa8, 0xdc));

    // The last glow left its gradient as the brush, and drawPath would fill the waves with it.
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i) {
        QColor colour = i % 2 == 0 ? Violet : QColor(0x6f, 0xa8, 0xdc);
        // From the first wave to the sixth, alpha falls from 50 to 20, the pen from 2.0 to 1.0 and
        // the height from 0.12 to 0.045 of the picture. These steps limit the count: a ninth wave
        // would be flat and a tenth would get a negative alpha.
        colour.setAlpha(50 - 6 * i);
        painter.setPen(QPen(colour, 2.0 - 0.2 * i));
        painter.drawPath(Wave(QSizeF(Size), Size.height() * 0.62, Size.height() * (0.12 - 0.015 * i),
                              3.0 + 0.5 * i, 0.7 * i));
    }
    return image;
}

QIcon WindowGlyph(TWindowGlyph Glyph, const QColor& Pen) {
    // All glyph coordinates below are for this fixed 20 by 20 square and keep a margin for the 2.4
    // wide pen.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Pen, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (Glyph) {
    case TWindowGlyph::Minimize:
        painter.drawLine(QPointF(4, 15), QPointF(16, 15));
        break;
    case TWindowGlyph::Maximize:
        painter.drawRect(QRectF(4, 4, 12, 12));
        // Lies 2 below the top edge, so the two strokes merge into one thick bar from 2.8 to 7.2,
        // like a title bar.
        painter.drawLine(QPointF(4, 6), QPointF(16, 6));
        break;
    case TWindowGlyph::Restore:
        painter.drawRect(QRectF(3, 7, 10, 10));
        // Draws just the part of the rear window that the front one leaves visible: it starts on
        // the front's top edge at (7, 7) and ends on its right edge at (13, 13).
        painter.drawPolyline(
            QPolygonF({QPointF(7, 7), QPointF(7, 3), QPointF(17, 3), QPointF(17, 13), QPointF(13, 13)}));
        break;
    case TWindowGlyph::Close:
        painter.drawLine(QPointF(5, 5), QPointF(15, 15));
        painter.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    }
    return QIcon(pixmap);
}

QPixmap AboutPicture(const QSize& Size) {
    QPixmap pixmap(Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the 2 wide outline of the disc inside the pixmap.
    const QRectF disc = QRectF(QPointF(0, 0), QSizeF(Size)).adjusted(4, 4, -4, -4);
    // Moving the centre up and left by a fifth of the disc makes it look lit from that corner.
    QRadialGradient fill(disc.center() - QPointF(disc.width() * 0.2, disc.height() * 0.2),
                         disc.width() * 0.8);
    fill.setColorAt(0, Lilac);
    fill.setColorAt(1, Violet);
    painter.setPen(QPen(Purple, 2));
    painter.setBrush(fill);
    painter.drawEllipse(disc);

    // A waveform across the disc and a quill stroke over it.
    painter.setClipRegion(QRegion(disc.toRect(), QRegion::Ellipse));
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(Wave(QSizeF(Size), Size.height() * 0.55, Size.height() * 0.18, 2.5, 0).translated(0, 0));
    // On a round disc the quill's tip lies about 0.497 of the diameter from the centre, almost on
    // the rim, so the clip would cut its outline.
    painter.setClipping(false);
    QPainterPath quill;
    // Two curves with different control points, out to the tip and back to the same start, enclose
    // a thin blade that the brush can fill.
    quill.moveTo(disc.left() + disc.width() * 0.28, disc.bottom() - disc.height() * 0.18);
    quill.cubicTo(disc.left() + disc.width() * 0.45, disc.top() + disc.height() * 0.55,
                  disc.left() + disc.width() * 0.62, disc.top() + disc.height() * 0.25,
                  disc.right() - disc.width() * 0.18, disc.top() + disc.height() * 0.12);
    quill.cubicTo(disc.left() + disc.width() * 0.66, disc.top() + disc.height() * 0.42,
                  disc.left() + disc.width() * 0.5, disc.top() + disc.height() * 0.62,
                  disc.left() + disc.width() * 0.28, disc.bottom() - disc.height() * 0.18);
    painter.setPen(QPen(Purple, 1.5));
    painter.setBrush(QColor(0x3d, 0x1a, 0x5c));
    painter.drawPath(quill);
    return pixmap;
}

// Both ends share one y, so only the left and right of Rect matter. Rect must be in the
// coordinates the caller paints in, as the gradient's points are absolute: from 0 to 500, Violet
// falls at 300.
QLinearGradient PurpleGradient(const QRectF& Rect) {
    QLinearGradient gradient(Rect.topLeft(), Rect.topRight());
    gradient.setColorAt(0, Purple);
    gradient.setColorAt(0.6, Violet);
    gradient.setColorAt(1, Lilac);
    return gradient;
}
