// Where the spectrum window puts things: the full scale, the decade frequency axis, the grid and
// its labels, the harmonic and probe-frequency lines, the norm zones and the spectrum itself as
// bars or a graph, sparse or dense. Plain functions over numbers and the measurement state; the
// renderer only paints what they return. The cascade shares the axis and the line placement.
#pragma once

#include "core/modValue.h"
#include "views/spectral/spectrKernels.h"

#include <QColor>
#include <QPoint>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace spectrview {

inline constexpr int kMinDrawSide = 50;            // a picture below this on a side is not drawn
inline constexpr int32_t kMaxSpectrLines = 524288; // lines the amplitude array holds
inline constexpr double kTopFrequency = 10000;     // Hz: harmonic and probe lines end above it
inline constexpr int kTwipsPerPixel = 15;

// ---- The window's layout, in twips ----

// What the layout of the spectrum window starts from: its inner size, which bars are shown and
// their heights (all their rows).
struct SpectrWindowInput {
    int innerWidth = 0;
    int innerHeight = 0;
    bool probeBar = false; // StatusBarParameter, along the top edge
    bool infoBar = false;  // StatusBar1, along the bottom edge
    int probeBarHeight = 0;
    int infoBarHeight = 0;
};
// The bars take the room they need first; the picture gets what is left, down to nothing, and no
// bar ever lies over it.
struct SpectrWindowLayout {
    int pictureTop = 0;    // 15 twips under a shown probe bar, else 0
    int width = 0;         // picture and both bars
    int pictureHeight = 0; // what the bars leave, 0 when they leave nothing
    int infoBarTop = 0;    // at the window's bottom, never over the picture or the probe bar
};
SpectrWindowLayout spectrWindowLayout(const SpectrWindowInput &in);
// Width of each of the seven probe panels for a picture `pictureWidth` pixels wide, in twips.
int probePanelWidth(int pictureWidth);
// The probe panels' width after a layout, when the last fill of the probe bar showed `shown`
// probes (0: not filled yet): the picture's width shared among them as that fill shares it, so
// that a new layout does not narrow the panels the fill widened (seven: the width above).
int probePanelWidthAfterLayout(int pictureWidth, int shown);
// The longest texts the information bar's cursor and level panels take, which they are made as
// wide as so that moving the cursor does not move the other panels.
inline constexpr const char *kWidestCursorText = "C2: 99 гарм. (999,99 Гц) - 59 999,40 об/мин ";
inline constexpr const char *kWidestLevelText = "L: 999,99 мкм / 359° ";

// The colour of a 0x00BBGGRR value.
QColor bgrColor(int32_t bgr);

// A pixel co-ordinate: rounded to the nearest integer (a half to the even neighbour), kept within
// a range any painter takes; a value that is not a number gives 0.
int pixel(double v);

// The first scale step strictly above `value`; nothing when the series has none.
std::optional<int32_t> scaleAbove(int32_t value, const std::vector<int32_t> &steps);
// The spectrum's full scale: the first step above SpectrMax (the amplitudes are the values of
// each code's true size at the channel's range, as the labels read them).
std::optional<int32_t> spectrFullScale(int32_t spectrMax, const std::vector<int32_t> &steps);

// The decade frequency axis of a picture W pixels wide with G divisions: 0-10 Hz over 10 divisions,
// each further decade over 9. D1 = W x 10 / G and D = W x 9 / G (the products whole numbers).
struct FreqAxis {
    int W = 0;
    int G = 0;
    double D1 = 0;
    double D = 0;
    bool valid() const { return W > 0 && G > 0; }
    // The x of a frequency in Hz (a double; beyond 10000 Hz the last decade goes on).
    double x(double f) const;
};
FreqAxis freqAxis(int W, int G);

// A grid line: its position along the axis and the number of its label.
struct GridLine {
    double pos = 0;
    int32_t value = 0;
    bool operator==(const GridLine &) const = default;
};
// The label after `value` on the frequency axis: 0, 1, ..., 9, 10, 20, ..., 90, 100, ..., 10000.
int32_t nextFrequencyLabel(int32_t value);
// Frequency lines at x = 0, W/G, 2W/G, ... while x <= W, labelled 0, 1, ..., 10, 20, ...
std::vector<GridLine> frequencyGrid(int W, int G);
// Amplitude lines at y = 0, H/10, ... while y <= H, labelled S, S - S/10, ... (each step rounded).
std::vector<GridLine> amplitudeGrid(int H, int32_t S);

// Frequencies of the first `count` harmonics of f1; they end at the first below 0 or above 10000 Hz.
std::vector<double> harmonicFrequencies(int count, double f1);
// Probe frequencies of channel ch that get a line: values of 0 or below are skipped, one above
// 10000 Hz ends the list.
std::vector<double> probeLineFrequencies(const MeasurementState &s, int ch);

// The norm zones of the supporting structures on the picture: one polyline per stroke.
struct ZoneLine {
    int32_t color = 0;
    std::vector<QPoint> points;
};
std::vector<ZoneLine> zoneLines(const FreqAxis &axis, int H, double amplitudePerPixel);

// ---- Spectral lines along the decade axis ----

// Lines of the first decade: 10 / step rounded, at most `lines`, 1 when it comes out 0 (0 when the
// step is not a positive number).
int32_t firstDecadeLines(double step, int32_t lines);

// Line pitches of the four decades as a placement computed them; a decade not reached, or one
// whose line count does not grow (its pitch would divide by zero), has none.
struct LinePitches {
    std::array<double, 4> pitch{};
    std::array<bool, 4> set{};
};

// Places spectral lines along a decade axis whose first decade (0-10 Hz) spans d1 pixels and every
// further one d pixels, over `decades` decades (1..4): line n (from 1, below `lines`) lands where
// its frequency n x step lies on the axis, as the harmonic and probe lines do, whatever the step
// (a coarse spectrum's lines lie tens of hertz apart). visit(n, position) is called for every placed
// line, in order. Line 0 is never placed. A decade's pitch is the pixels between its lines; a decade
// that holds no line has none.
template <class Visit>
LinePitches placeLines(double d1, double d, double step, int32_t lines, int decades, Visit &&visit);

// Whether the spectrum of lines `step` Hz apart is drawn dense on a picture W pixels wide with G
// divisions: the first decade holds more than one line per pixel, and the library's column
// reduction places the lines.
bool denseSpectrum(int W, int G, double step, int32_t lines);

// The columns the library's column reduction (AccountDataBuildSpectr, with the divisions 10, 9, 9
// and 9 the picture passes) puts lines 1 .. lines - 1 in, as it computes them: a running position
// from the first line's pitch on, growing by each section's pitch, the column its whole part.
// visit(n, column) for each line in order, until it returns false.
template <class Visit>
void denseLineColumns(int W, int G, double step, int32_t lines, Visit &&visit);

// The spectrum as drawn: bars (vertical lines from the base row up, the end row not painted) or a
// graph (one polyline). Columns that several lines share keep what shows: the tallest bar, the
// first, lowest, highest and last points of the graph.
struct Bar {
    int x = 0;
    int base = 0;
    int top = 0;
    bool operator==(const Bar &) const = default;
};
struct SpectrTrace {
    bool dense = false;
    bool graph = false;
    LinePitches pitches;
    std::vector<Bar> bars;
    std::vector<QPoint> points;
};

class TraceCollector {
public:
    explicit TraceCollector(SpectrTrace &trace) : t_(trace) {}
    void bar(int x, int base, int top);
    void point(QPoint p);
    void finish();

private:
    void flushRun();
    SpectrTrace &t_;
    bool run_ = false;
    QPoint first_, last_, low_, high_;
    int lowAt_ = 0, highAt_ = 0, count_ = 0;
};

// What the spectrum trace needs besides the measurement state.
struct SpectrTraceInput {
    int W = 0;
    int H = 0;
    double amplitudePerPixel = 0;
    bool graph = false; // SpectrViewType 1
};
// The current channel's spectrum as the window draws it (base row H - 1). Dense when the first
// decade holds more than one line per pixel: the library's column reduction fills `columnTop`
// (resized to W + 1 entries) and gives the pitches; sparse otherwise. A step that is not a
// positive number gives no trace.
SpectrTrace spectrumTrace(const SpectrTraceInput &in, MeasurementState &s, const SpectrKernels &kernels,
                          std::vector<int32_t> &columnTop);

// ---------------------------------------------------------------------------------------------

template <class Visit>
LinePitches placeLines(double d1, double d, double step, int32_t lines, int decades, Visit &&visit)
{
    LinePitches out;
    if (!(step > 0) || !std::isfinite(step) || lines < 1)
        return out;
    decades = std::clamp(decades, 1, 4);
    // Decade k runs from lo up to hi Hz over `width` pixels from `start`; each line lies where its
    // frequency n x step lies on it, however few lines a decade holds. A line on the last decade's
    // end is not drawn.
    double lo = 0, hi = 10, start = 0, width = d1;
    int64_t n = 1;
    for (int k = 0; k < decades; ++k) {
        const double perHz = width / (hi - lo);
        bool placed = false;
        for (; n < lines; ++n) {
            const double f = static_cast<double>(n) * step;
            if (f >= hi)
                break; // the next decade's, from its first pixel on
            visit(static_cast<int32_t>(n), start + (f - lo) * perHz);
            placed = true;
        }
        if (placed) {
            out.pitch[static_cast<std::size_t>(k)] = step * perHz;
            out.set[static_cast<std::size_t>(k)] = true;
        }
        lo = hi;
        hi *= 10;
        start += width;
        width = d;
    }
    return out;
}

template <class Visit>
void denseLineColumns(int W, int G, double step, int32_t lines, Visit &&visit)
{
    if (W < 1 || G <= 0 || !(step > 0) || !std::isfinite(step) || lines < 1)
        return;
    const auto pixels = [&](int32_t units) { return static_cast<double>(int64_t(W) * units / G); };
    int64_t i = 0; // line i + 1
    double w = 0.0;
    bool going = true;
    const auto place = [&](double limit, double pitch) {
        for (; going && i < limit; ++i, w += pitch) {
            if (!(pitch > 0.0) || !(w > -1.0 && w < W + 1.0))
                continue;
            going = visit(static_cast<int32_t>(i + 1), static_cast<int32_t>(w));
        }
    };
    double T = std::min(10 / step, static_cast<double>(lines));
    if (T == 0.0)
        T = 1.0;
    const double pitch1 = pixels(10) / T;
    w = pitch1;
    place(T, pitch1);
    if (G <= 10 || !going)
        return;
    double E2 = (10.0 * 9 + 10.0) / step - 1.0;
    const double pitch2 = pixels(9) / (E2 - T);
    E2 = std::min(E2, static_cast<double>(lines));
    place(E2, pitch2);
    if (G < 20 || !going)
        return;
    double E3 = (100.0 * 9 + 100.0) / step;
    const double pitch3 = pixels(9) / (E3 - E2);
    E3 = std::min(E3, static_cast<double>(lines));
    place(E3, pitch3);
    if (G <= 28 || !going)
        return;
    const double E4 = (1000.0 * 9 + 1000.0) / step;
    const double pitch4 = pixels(9) / (E4 - E3);
    place(std::min(E4, static_cast<double>(lines)), pitch4);
}

} // namespace spectrview
