// The oscillogram's picture: every layer, in its order, painted into an image from the measurement
// state and the positions that signalDrawing computes. No widget is involved, so tests and the
// benchmark render without a window.
#pragma once

#include "core/modValue.h"
#include "views/signal/signalDrawing.h"
#include "views/signal/signalKernels.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <functional>
#include <optional>

namespace signalview {

// The checked state of the signal menu's drawing options.
struct SignalDrawOptions {
    bool lineCenter = false;     // mnuSignalLineCenter
    bool otmetchickLine = false; // mnuSignalOtmetchickLine
    bool lineZero = false;       // mnuSignalLineZero
    bool scaleX = false;         // mnuSignalScaleX
    bool scaleY = false;         // mnuSignalScaleY
    bool otmetchick = false;     // mnuSignalOtmetchick
    bool beginPoint = false;     // mnuSignalBeginPoint
};

// What the drawing takes from its window besides the measurement state.
struct SignalDrawInput {
    int zoom = 0;             // SliderH position k
    int32_t centerSample = 0; // CenterSample
    SignalDrawOptions options;
    QFont font;              // the window's font: texts are measured and written with it
    QImage background;       // the picture's background image; null: the back colour alone
    QColor backColor = Qt::white;
    // Runs after the tachometer marks are found, before anything is painted (the window fills its
    // information bar there).
    std::function<void()> afterMarks;
    // The tachometer marks in the state are those of this data and window already: not found again.
    bool marksKnown = false;
};

struct SignalDrawResult {
    bool drawn = false;       // false: the picture is below 50 pixels on a side and kept as it was
    double pixelsPerSample = 0;
    // Pixels per unit of the current channel when it is shown with a scale; 0 without one.
    std::optional<double> activeChannelScale;
};

// The colour of a 0x00BBGGRR value.
QColor colorFromBgr(int32_t bgr);

// Paints the whole oscillogram into `image` (its size is the picture's W x H). Writes, as the
// drawing does: ChannelY of shown channels whose zero line was not set, the tachometer results,
// RotorSpeedText, DataBuildSignal and the unit of the current channel's scale.
SignalDrawResult renderOscillogram(QImage &image, const SignalDrawInput &in, MeasurementState &s,
                                   const SignalKernels &kernels);

// Inverts the band of the selection SelectBegin..SelectEnd over the shown window; a second call
// restores the picture exactly.
void invertSelectionBand(QImage &image, const MeasurementState &s);
// Inverts the columns of a band (clipped to the image).
void invertBand(QImage &image, const SelectionBand &band);
// Inverts the cursor cross at (x, y): the column x, the row y and, with `square`, the outline of the
// 7 x 7 square around the centre; each stroke on its own, so a second call restores the picture.
// What falls outside the image is left out.
void invertCross(QImage &image, int x, int y, bool square);

// How many worker threads build the envelopes of the shown channels (1: all on the caller's).
void setEnvelopeThreads(int threads);
int envelopeThreads();

} // namespace signalview
