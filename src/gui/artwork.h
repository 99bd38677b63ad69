// The window's pictures, drawn by the program itself: the background, the glyphs of the window buttons, the
// "About" picture, and the purple gradients of the title bar and the "Actions" bar.
#pragma once

#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPixmap>

enum class TWindowGlyph { Minimize, Maximize, Restore, Close };

// Soft waves over the palette's window colour, lightly tinted, drawn at the client area's size and stretched
// when it changes.
QImage BackgroundPicture(const QSize& Size, const QColor& Window);
// The glyph drawn with Pen, the palette's button text.
QIcon WindowGlyph(TWindowGlyph Glyph, const QColor& Pen);
QPixmap AboutPicture(const QSize& Size);
// From purple at the left to a pale lilac at the right of Rect.
QLinearGradient PurpleGradient(const QRectF& Rect);
