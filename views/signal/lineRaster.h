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

} // namespace signalview
