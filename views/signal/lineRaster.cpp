#include "views/signal/lineRaster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace signalview {

namespace {

// The image's pixels as the line writer needs them, read once per call (a trace is thousands of
// short lines).
struct Raster {
    uchar *bits = nullptr;
    qsizetype stride = 0;
    int64_t width = 0;
    int64_t height = 0;

    explicit Raster(QImage &image)
        : width(image.width()), height(image.height())
    {
        if (width > 0 && height > 0) {
            bits = image.bits();
            stride = image.bytesPerLine();
        } else {
            width = height = 0;
        }
    }
    QRgb *line(int64_t y) const { return reinterpret_cast<QRgb *>(bits + y * stride); }
};

// Rows from y (included) toward `to` (excluded) in column x.
void column(const Raster &r, int64_t x, int64_t y, int64_t to, QRgb colour)
{
    if (x < 0 || x >= r.width || y == to)
        return;
    int64_t lo = y, hi = to; // [lo, hi) in drawing order, turned into an ascending range
    if (to < y) {
        lo = to + 1;
        hi = y + 1;
    }
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, r.height);
    uchar *p = r.bits + lo * r.stride + x * 4;
    for (int64_t row = lo; row < hi; ++row, p += r.stride)
        *reinterpret_cast<QRgb *>(p) = colour;
}

// Columns from x (included) toward `to` (excluded) in row y.
void row(const Raster &r, int64_t x, int64_t to, int64_t y, QRgb colour)
{
    if (y < 0 || y >= r.height || x == to)
        return;
    int64_t lo = x, hi = to;
    if (to < x) {
        lo = to + 1;
        hi = x + 1;
    }
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, r.width);
    if (lo >= hi)
        return; // wholly left or right of the picture
    QRgb *line = r.line(y);
    std::fill(line + lo, line + hi, colour);
}

void line(const Raster &r, QPoint a, QPoint b, QRgb colour)
{
    const int64_t dx = static_cast<int64_t>(b.x()) - a.x();
    const int64_t dy = static_cast<int64_t>(b.y()) - a.y();
    if (dx == 0) {
        column(r, a.x(), a.y(), b.y(), colour);
        return;
    }
    if (dy == 0) {
        row(r, a.x(), b.x(), a.y(), colour);
        return;
    }
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    if (adx == 1 && ady >= 1) {
        // Steep join to the next column: the first half of the rows in the start column.
        const int64_t sy = dy > 0 ? 1 : -1;
        const int64_t half = (ady + 1) / 2;
        column(r, a.x(), a.y(), a.y() + sy * half, colour);
        column(r, b.x(), a.y() + sy * half, b.y(), colour);
        return;
    }
    // Any other line: a Bresenham walk of max(|dx|, |dy|) pixels, the end pixel left out.
    const int64_t left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const int64_t top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    if (right < 0 || left >= r.width || bottom < 0 || top >= r.height)
        return;
    const int64_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    int64_t x = a.x(), y = a.y();
    int64_t err = adx - ady;
    const int64_t steps = std::max(adx, ady);
    for (int64_t i = 0; i < steps; ++i) {
        if (x >= 0 && x < r.width && y >= 0 && y < r.height)
            r.line(y)[x] = colour;
        const int64_t e2 = 2 * err;
        if (e2 > -ady) {
            err -= ady;
            x += sx;
        }
        if (e2 < adx) {
            err += adx;
            y += sy;
        }
    }
}

} // namespace

bool rasterDottedLine(QImage &image, QPoint a, QPoint b, QRgb colour)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const bool vertical = a.x() == b.x();
    if (!vertical && a.y() != b.y())
        return false;
    const int64_t across = vertical ? a.x() : a.y();
    const int64_t from = vertical ? a.y() : a.x(), to = vertical ? b.y() : b.x();
    const int64_t length = vertical ? image.height() : image.width();
    if (from == to || across < 0 || across >= (vertical ? image.width() : image.height()))
        return false;
    // The pixels drawn, the first dot first: forward from a, or backward from the pixel before a.
    const int64_t step = to > from ? 1 : -1;
    const int64_t first = to > from ? from : from - 1;
    const int64_t count = to > from ? to - from : from - to;
    if (first < 0 || first >= length)
        return false;
    const Raster r(image);
    for (int64_t i = 0; i < count; i += 3) {
        const int64_t at = first + step * i;
        if (at < 0 || at >= length)
            break;
        if (vertical)
            r.line(at)[across] = colour;
        else
            r.line(across)[at] = colour;
    }
    return true;
}

void rasterLine(QImage &image, QPoint a, QPoint b, QRgb colour)
{
    line(Raster(image), a, b, colour);
}

void rasterPolyline(QImage &image, const QPoint *points, int count, QRgb colour)
{
    if (count < 2)
        return;
    const Raster r(image);
    for (int i = 1; i < count; ++i)
        line(r, points[i - 1], points[i], colour);
}

} // namespace signalview
