// Paints what the orbit's plan decided into the picture's image: direction codes, axes and frame,
// grid, messages, the ellipse or the raw path with its marks, centre and begin point; the arrow
// toward a centre outside the picture; the inverted cursor cross. Lines leave out their last
// point, so a closed figure or a cross drawn twice by inversion comes back exactly.
#pragma once

#include "views/spectral/orbitModel.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <functional>

namespace orbit {

// A 0x00BBGGRR colour.
QColor colorOf(int32_t bgr);

// Text sizes measured in a font.
TextMetrics metricsOf(const QFont &font);

// Paints the plan over the cleared image. In progress mode `progress` runs after every sample of
// the raw path (the caller shows the picture and the progress bar as it sees fit).
void renderPlan(QImage &image, const QFont &font, const Plan &plan, const MeasurementState &s, bool progressMode,
                const std::function<void(int32_t sample)> &progress = {});

// The arrow and its label.
void renderDart(QImage &image, const QFont &font, const Dart &dart);

// Inverts the cross through (x, y) across a picture W x H; inverting it again restores the image.
void invertCross(QImage &image, int x, int y, int W, int H);

} // namespace orbit
