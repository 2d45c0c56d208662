// Paints the rotor-shape views' plans into an image: the caller clears the image first (the
// window's gradient, or the plain white of a copy), so the same drawing serves both.
#pragma once

#include "views/spectral/formaChartModel.h"

#include <QColor>
#include <QFont>
#include <QImage>

namespace forma {

// A 0x00BBGGRR colour.
QColor colorOf(int32_t bgr);
// Text sizes measured in a font.
TextMetrics metricsOf(const QFont &font);

void renderPolar(QImage &image, const QFont &font, const PolarPlan &plan);
void renderDiagram(QImage &image, const QFont &font, const DiagramPlan &plan);
void renderSpectrForms(QImage &image, const QFont &font, const SpectrFormsPlan &plan);

} // namespace forma
