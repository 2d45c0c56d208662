// Where the oscillogram puts things: pixels per sample, the y of a code, the centre, mark, grid,
// marker, threshold and begin-point lines, the selection band and the two trace paths. Plain
// functions; the renderer only paints what they return.
#pragma once

#include "core/axisLabels.h"
#include "core/modValue.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace signalview {

inline constexpr int32_t kEmptyColumn = 65536; // an envelope column that no sample reached
inline constexpr int kMinDrawSide = 50;        // a picture below this on either side is not drawn

// Pixels per sample at zoom k: 2^k x W / N (0 without samples).
double pixelsPerSample(int k, int W, int32_t n);

// Pixels per unit of a channel: (H / 2) / ym, ym being the value drawn half the height above the
// zero line.
double channelScale(int H, int32_t ym);

// A channel can be placed on the picture only with a sensitivity and a chosen (positive) scale.
bool channelScaleSet(float ku, int32_t ym);

// The y of a code of one channel: y0 - (code x mv - z) x q, rounded; mv is the code's true size in
// mV at the channel's range, z the zero setting in mV, q pixels per mV.
struct TraceMap {
    double y0 = 0;
    double q = 0;
    double z = 0;
    double mv = kMilliVoltsPerCodeWidest;
    int y(int32_t code) const;
};
TraceMap traceMap(const MeasurementState &s, int ch, double scale);

// The centre line's x, or nothing for an empty window.
std::optional<int> centerLineX(int32_t centerSample, int32_t signalBegin, int32_t signalEnd, int W);

// The x of sample index `mark` (counted from 0) in the window.
int markLineX(int32_t mark, int32_t signalBegin, double pps);

// "83,33 об/мин (100%) " or "80,00-85,00 об/мин (96-102%) ".
QString rotorSpeedText(double rpmStart, double rpmEnd, int32_t pctStart, int32_t pctEnd);

// The time grid: each line's x and the time (seconds from the first sample in memory) of its label.
struct TimeGridLine {
    int x = 0;
    double t = 0;
};
// The shown span in seconds.
double timeGridSpan(int W, int32_t freqDesc, double pps);
// Lines for a grid step (from the step table); none for a step of 0 or a degenerate window.
std::vector<TimeGridLine> timeGrid(int W, int32_t freqDesc, double pps, int32_t signalBegin, double step);

// The current channel's amplitude grid: the line's y and its value in the channel's base unit.
struct AmplitudeGridLine {
    int y = 0;
    double value = 0;
    int line = 0; // counted from the zero line, 1 the nearest on either side
};
std::vector<AmplitudeGridLine> amplitudeGrid(int32_t channelY, int H, int32_t ym);

// A text's size measured in the window's font (twips of it) in pixels of the picture, at 16 twips
// per pixel.
double textPixels(int px);

// The picture's axis labels as it writes them, W x H pixels: the time grid's labels first, left to
// right, each at x + 1 of its line with its foot on the picture's bottom row, then the current
// channel's amplitude labels at the left edge, each with its top on its line, reading value /
// divisor; of these every k-th line from the zero line on either side keeps its label, k as small
// as keeps them apart. A label that the picture's edge would cut, or that would run into one
// written before it or into one of `texts` (captions the picture writes in any case), is left out;
// its line stays.
struct SignalAxisLabels {
    std::vector<axislabels::Label> time;      // one per line of the time grid
    std::vector<axislabels::Label> amplitude; // one per line of the amplitude grid
    std::vector<bool> timeShown, amplitudeShown;
    // The labels written, in their order.
    std::vector<axislabels::Label> shown() const;
};
SignalAxisLabels signalAxisLabels(int W, int H, const std::vector<TimeGridLine> &time,
                                  const std::function<QString(double)> &timeText,
                                  const std::vector<AmplitudeGridLine> &amplitude, int32_t divisor,
                                  const axislabels::TextWidth &width, int textHeight,
                                  const std::vector<QRect> &texts = {});

// Where a caption goes: the first of its places (in the order given) that lies wholly inside the
// picture W x H; none when the picture's edges would cut it at every place.
std::optional<QRect> captionPlace(const std::vector<QRect> &places, int W, int H);

// A shown marker's line at x, with its remark on text row `row` (MarkerShift).
struct MarkerLine {
    int x = 0;
    int row = 0;
    QString remark;
    int32_t color = 0;
};
// The lines of the shown markers (MarkerOn, at most 100) that fall on a picture W pixels wide,
// `pps` pixels per sample, and on the rows in memory that hold samples (markerOnRows).
std::vector<MarkerLine> markerLines(const MeasurementState &s, double pps, int W);
// A threshold's line at y across the tachometer channel `ch`, with its caption.
struct ThresholdLine {
    int ch = 0;
    int y = 0;
    QString caption;
    int32_t color = 0;
};
// A text the picture writes in any case, in its own colour; the axis labels keep clear of it.
struct SignalCaption {
    QString text;
    QRect box;
    int32_t color = 0;
    friend bool operator==(const SignalCaption &, const SignalCaption &) = default;
};
// The captions of the marker and threshold lines of a picture W x H, the markers' first: a
// marker's remark (its trailing blanks dropped; none when blank) right of its line, or left of it
// where the right edge would cut it; a threshold's caption 15 pixels from the right edge above its
// line, or below it where the top edge would cut it. A caption the edges would cut at each place is
// left out (captionPlace).
std::vector<SignalCaption> signalCaptions(const std::vector<MarkerLine> &markers,
                                          const std::vector<ThresholdLine> &thresholds, int W, int H,
                                          const axislabels::TextWidth &width, int textHeight);

// Whole seconds from the record's start (its first row) to a marker, signed: a marker before the
// record is a negative time; none for a date that is no number.
std::optional<int64_t> markerSeconds(double fileDateTime, double markerDate);
// Whether a marker `seconds` after the record's start falls on the rows in memory that hold
// samples: rows 1..rowsHeld at `freqDesc`, the first one `secondsBefore` into the record.
bool markerOnRows(int64_t seconds, int32_t freqDesc, double secondsBefore, int32_t rowsHeld);
// The time from the record's first row to its last, seconds: the rows in memory of a cyclic record,
// every frame of a continuous one (its file, or while it runs the frames recorded so far); -1 for
// a record with no row or no rate.
double recordSeconds(const MeasurementState &s);
// Whether marker `marker` (1..100) lies within the record in memory, from its first row to its
// last: the marker table lists the others as not the record's, and the oscillogram does not draw
// them.
bool markerInRecord(const MeasurementState &s, int marker);
// The marker's x, or nothing when it falls at or left of the first pixel or at or right of W. In a
// continuous record the `secondsBefore` the first row in memory (secondsBeforeFirstRow) count: the
// pages before the one read, or the frames before the latest rows of a record that runs.
std::optional<int> markerX(int64_t seconds, int32_t freqDesc, int32_t signalBegin, double secondsBefore, double pps,
                           int W);

// A threshold in codes drawn over the zero line of the tachometer channel, `scale` pixels per code.
int thresholdY(int32_t channelY, int32_t level, double scale);
// The pixels per code of a threshold on a channel of `scale` pixels per unit: a code of the range's
// true size taken at 1.25 mV per unit, so that with the Ku a tachometer channel read from a file
// has (1.25) the line lies where the trace crosses that level, at every range.
double thresholdScale(double scale, int32_t range);
// The begin point of a runout channel: the value of its calibration level (ks, a code read at
// ±10 V, 1.25 mV each) measured from the zero line.
int beginPointY(int32_t channelY, float ks, double scale, float ku);

// The selection band: a single inverted column at x1 when the band is narrower than 2 pixels,
// else the columns from the smaller x up to, not including, the larger.
struct SelectionBand {
    int x1 = 0;
    int x2 = 0;
    bool line = false;
};
SelectionBand selectionBand(int32_t selectBegin, int32_t selectEnd, int32_t signalBegin, int32_t signalEnd, int W);

// The point-by-point trace (each sample a step one sample wide) as one polyline; empty when the
// window does not start inside the record.
std::vector<QPoint> pointTrace(const MeasurementState &s, int ch, const TraceMap &map, double pps);

// The envelope trace: per column its range as a vertical line, joined to the next; columns that no
// sample reached break the line. Table: W pairs {largest, smallest y}.
std::vector<std::vector<QPoint>> envelopeTrace(const int32_t *table, int W);

} // namespace signalview
