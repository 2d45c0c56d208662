// The plans of the per-pole rotor-shape chart and of the spectrum of shapes: every drawing
// decision (scale lines and labels, pitch, bars, clamped positions, colours) from the state, the
// scroll values, the options and the text metrics. The renderer (formaRender.h) paints a plan.
#pragma once

#include "views/spectral/formaModel.h"

namespace forma {

// A rectangle or an ellipse in the box between two corners (both inside it), outlined with its
// pen colour and, when filled, filled with its fill colour.
struct Box {
    QPoint a, b;
    int32_t pen = 0;
    int32_t fill = 0;
    bool filled = true;
    bool ellipse = false;
    int width = 1;
};

// ---- The per-pole chart ----

struct DiagramOptions {
    bool bars = true;      // "Гистограмма" (otherwise "Диаграмма": the polyline)
    bool extended = false; // "Расширенная"
    bool monotone = false; // "Монотонная"
    bool tolerance = false; // "Границы"
    bool values = false;   // "Значения"
};

struct DiagramPlan {
    bool draw = false; // false: the picture is left as it is (below 50 pixels)
    int W = 0, H = 0;
    int m = 0, yc = 0, e = 0;
    double u = 0;     // pixels per percent
    double pitch = 0; // slot pitch
    std::vector<Line> axes;
    std::vector<Line> scaleLines;      // upper half S..0, then lower half 1..S
    std::vector<Text> scaleLabels;     // two per line
    std::vector<Line> toleranceLines;
    std::vector<Box> bars;             // one per pole
    std::vector<Box> ranges;           // "Расширенная" on the average shape
    std::vector<Line> polyline;        // one per pole, from the previous point
    std::vector<Box> points;           // the pole's point, then its maximum and minimum marks
    std::vector<Text> values;
    std::vector<Text> poleNumbers;     // under the plot area
    std::vector<int> ends;             // per pole: the clamped height of its bar end or point
    std::vector<Line> frame;
    Notice notice; // a record without a shape: why (nothing else is drawn)
};

// Position of a value v on the chart: yc - u v held within the plot area's edges.
int diagramY(double v, int yc, double u, int S);

// The margin above and below the per-pole chart's plot area in a picture H high, for side margins
// m and text th high: m while the plot keeps a text line either side of the zero line; in a
// shorter picture the plot keeps that line while the margin under it holds the pole numbers, then
// the plot gives up height (it was drawn upside down once H / 2 fell below m).
int diagramMargin(int H, int m, int th);

DiagramPlan planFormaRotorDiagram(const MeasurementState &s, int W, int H, int k, int S, const DiagramOptions &o,
                                  const TextMetrics &tm);

// ---- The spectrum of shapes ----

struct SpectrFormsPlan {
    bool draw = false;
    int W = 0, H = 0;
    int m = 0;                  // margin left and right of the plot
    int top = 0, b = 0, base = 0; // the scale's 100 line, its zero line, the bars' base line
    double step = 0, pitch = 0, q = 0;
    std::vector<Line> axes;
    std::vector<Line> scaleLines; // 0, 20, .. 100
    std::vector<Text> scaleLabels;
    std::vector<Text> numbers;    // harmonics 1..9
    std::vector<Box> bars;
    std::vector<int> middles;     // bar middles
    std::vector<Text> values;
    Text caption;
    std::vector<Line> frame;
    Notice notice; // a record without a shape: why (nothing else is drawn)
};

// The margins above and below the plot of a picture H high, for side margins m and text th high:
// m each while the picture holds a plot of two text lines between them; in a shorter picture each
// an equal share of what such a plot leaves, but at least what its labels need (half a scale label
// above; the harmonic numbers below, and the caption under them only while the plot keeps two
// text lines).
struct SpectrFormsMargins {
    int top = 0, bottom = 0;
    bool caption = true;
};
SpectrFormsMargins spectrFormsMargins(int H, int m, int th);

SpectrFormsPlan planFormaSpectrForms(const MeasurementState &s, int W, int H, int k, bool values,
                                     const TextMetrics &tm);

} // namespace forma
