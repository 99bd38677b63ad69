// The window's pictures, drawn by the program itself: the background, the glyphs of the window buttons, the
// "About" picture, and the purple gradients of the title bar and the "Actions" bar.
#pragma once

#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPixmap>

enum class TWindowGlyph { Minimize, Maximize, Close };

// Soft waves over a light gradient, drawn once at the client area's size and stretched when it changes.
QImage BackgroundPicture(const QSize& Size);
QIcon WindowGlyph(TWindowGlyph Glyph);
QPixmap AboutPicture(const QSize& Size);
// From purple at the left to a pale lilac at the right of Rect.
QLinearGradient PurpleGradient(const QRectF& Rect);
