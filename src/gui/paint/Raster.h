#pragma once

#include <span>

#include <QImage>

#include "Geometry.h"

// Direct pixel drawing into a 32-bit opaque image for the graph's moving
// layer. A drag redraws the curves, band numbers and handles on every mouse
// move; QPainter's antialiased cosmetic stroker and text layout cost several
// times the blit of the whole static layer, so these write the pixels
// themselves. Coordinates are logical pixels and `clip` (logical,
// half-open) bounds every write.

// An antialiased polyline one device pixel wide. A point lands on the centre
// of the first device pixel of its logical pixel, so a flat stretch is
// exactly one device row at any ratio.
void DrawCurve(QImage& target, std::span<const GPoint> points, const GRect& clip, QRgb colour);

// A rectangle filled with `fill` and outlined, one device pixel wide, with
// `outline` on its outermost device pixels.
void OutlinedBox(QImage& target, const GRect& box, const GRect& clip, QRgb outline, QRgb fill);

// Copies `sprite` (same device pixel ratio) with its top-left corner at
// device pixel (x, y).
void BlitSprite(QImage& target, const QImage& sprite, int x, int y, const GRect& clip);
