// The spectrum window's picture: background, grid and labels, harmonic and probe-frequency lines,
// norm zones, the spectrum and the frame, painted into an image from the measurement state and
// the positions that spectrLayout computes. No widget is involved, so tests and the benchmark
// render without a window.
#pragma once

#include "core/axisLabels.h"
#include "core/modValue.h"
#include "views/spectral/spectrKernels.h"
#include "views/spectral/spectrLayout.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <vector>

namespace spectrview {

// The checked state of the spectrum menu's drawing options.
struct SpectrDrawOptions {
    int garmonicaN = 0;          // mnuSpectrGarmonicaN: 0 no harmonic lines, k the first k (1..20)
    bool linesProbeFreq = false; // mnuSpectrLinesProbeFreq
    int evaluation = 0;          // mnuSpectrEvaluation: 0 none, 1..3 the structure type's norm
};

struct SpectrDrawInput {
    SpectrDrawOptions options;
    QFont font;             // the picture's font: labels are measured and written with it
    QImage background;      // the picture's persistent background; null: the back colour alone
    QColor backColor = Qt::white;
};

struct SpectrDrawResult {
    enum class Stop {
        None,       // drawn to the end
        NoAnalysis, // BlockSizeFFTa and BlockSizeFFTr are both 0
        Small,      // the picture is below 50 pixels on a side
        NoChannel,  // the current channel is outside 1..32
        NoAxis,     // no frequency range chosen (SpectrGridCount 0)
        NoScale,    // the amplitude lies beyond the largest scale step
    };
    Stop stop = Stop::None;
    bool complete() const { return stop == Stop::None; }
    int32_t fullScale = 0;
    double amplitudePerPixel = 0; // valid when the scale was found
    LinePitches pitches;          // the decades this drawing placed lines in
    bool dense = false;
};

// Grid labels and their positions as the picture shows them.
struct SpectrLabel {
    QPoint topLeft;
    QString text;
};
// The frequency labels (top left at x, H - text height) and amplitude labels (at 2, y) for a full
// scale; UnitDivisor must be set for it (SelectUnitScale).
std::vector<SpectrLabel> spectrLabels(const MeasurementState &s, int W, int H, int32_t fullScale, int textHeight);
// The box a label covers in the picture's font.
QRect labelBox(const SpectrLabel &label, const axislabels::TextMeasures &tm);
// The labels the picture writes: those above, measured in the picture's font, frequency labels
// first from the left, then amplitude labels from the top, of these every k-th line's from the
// foot (k as small as keeps them apart); a label that the picture's edge would cut or that would
// run into one before it is left out (its grid line stays), and so is an amplitude label that the
// spectrum `trace` (drawn `traceWidth` pixels wide) rises into.
std::vector<SpectrLabel> spectrShownLabels(const MeasurementState &s, int W, int H, int32_t fullScale,
                                           const axislabels::TextMeasures &tm, const SpectrTrace *trace = nullptr,
                                           int traceWidth = 1);

// Paints the whole picture into `image` (its size is the picture's W x H) and returns what the
// cursor read-out needs. Writes UnitName and UnitDivisor (SelectUnitScale with the full scale).
// `columnTop` is the dense regime's column buffer, kept by the caller between drawings.
SpectrDrawResult renderSpectr(QImage &image, const SpectrDrawInput &in, MeasurementState &s,
                              const SpectrKernels &kernels, std::vector<int32_t> &columnTop);

// Clears an image to the back colour with the background at its top left.
void clearToBackground(QImage &image, const QImage &background, const QColor &backColor);

// Draws a line as the platform's line primitive does: the end point itself is not painted
// (exact for vertical and horizontal lines).
void drawLineExclusive(QPainter &p, QPoint from, QPoint to);

} // namespace spectrview
