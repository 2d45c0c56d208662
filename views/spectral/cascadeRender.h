// The cascade window's picture: frame, axes with labels, depth edges, the frames of the N spectra
// and the spectrum of every block, painted into an image from the measurement state and the
// positions that cascadeLayout computes. No widget is involved.
#pragma once

#include "core/modValue.h"
#include "views/spectral/cascadeLayout.h"
#include "views/spectral/spectrKernels.h"

#include <QColor>
#include <QFont>
#include <QImage>

namespace spectrview {

struct CascadeDrawInput {
    int N = 4;               // SpectrumCount
    QPoint origin;           // CascadeOriginX, CascadeOriginY
    int32_t cascadeMax = 0;  // CascadeMax: fixes the amplitude scale
    int32_t blockLength = 0; // SpectrumBlockN: samples per block, found with CascadeMax
    QFont font;
    QImage background;
    QColor backColor = Qt::white;
};

struct CascadeDrawResult {
    enum class Stop {
        None,    // drawn to the end
        Small,   // below 50 pixels on a side: the picture is left untouched
        Nothing, // a tachometer channel, channels overlaid, or no spectrum analysis: frame only
        NoScale, // the maximum lies beyond the largest scale step: frame only
    };
    Stop stop = Stop::None;
    int32_t fullScale = 0;
    // The largest maximum of the blocks drawn: above the scale's maximum when the samples changed
    // since it was found (the ticks of a measurement).
    int32_t blockMax = 0;
};

// Paints the cascade into `image` (its size is the picture's W x H). Writes UnitName and
// UnitDivisor (SelectUnitScale with the full scale); leaves every shared spectrum result as it was.
CascadeDrawResult renderCascade(QImage &image, const CascadeDrawInput &in, MeasurementState &s,
                                const SpectrKernels &kernels, CascadeBlockSpectrum &work);

} // namespace spectrview
