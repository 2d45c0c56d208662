// One-pixel solid lines written straight into an RGB32 image, as the graphics interface draws
// them: from the start point up to, not including, the end point. The traces of the oscillogram
// are made of vertical and horizontal steps and of joins one column wide, which go as runs of
// pixels; any other line is stepped pixel by pixel. Everything outside the image is skipped.
#pragma once

#include <QImage>
#include <QPoint>

namespace signalview {

void rasterLine(QImage &image, QPoint a, QPoint b, QRgb colour);
void rasterPolyline(QImage &image, const QPoint *points, int count, QRgb colour);

// A dotted grid line one pixel wide (a dot, then two pixels of air), horizontal or vertical,
// written straight into a 32-bit image as a one-pixel dotted pen draws it: from a up to, not
// including, b, the first dot on the first pixel drawn (a line drawn backwards is drawn from the
// pixel before a). Answers false, writing nothing, for a line it does not write as the pen would:
// slanting, of no length, or whose first pixel or row lies outside the image (the pen's dots
// begin elsewhere there); the caller draws those with the pen.
bool rasterDottedLine(QImage &image, QPoint a, QPoint b, QRgb colour);

} // namespace signalview
