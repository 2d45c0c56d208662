// The orbit view's numbers, apart from any window: the time-window bars, the layout, the scale and
// its slider text, the axis pair of two probes, the labelled grid, the first-harmonic ellipse, the
// mapping of samples to pixels, the centre and begin point, the arrow toward a centre outside the
// picture, the cursor read-out, panning and the status-bar texts.
//
// `planTraectoria` does everything the drawing decides and returns what is to be drawn; it writes
// the window state and the shared state the drawing owns (the scale in automatic mode, units per
// pixel, the axis channels, the centre, the display unit). The renderer (orbitRender.h) only paints
// a plan. Tests call all of it without a window.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct MeasurementState;

namespace orbit {

// The record a time window was taken from: its rows, the step of the window bars and which record
// it is (MeasurementState::RecordSerial).
struct RecordExtent {
    int32_t rows = 0;
    int32_t step = 1;
    uint32_t serial = 0;
    friend bool operator==(const RecordExtent &, const RecordExtent &) = default;
};

// ---- Window state ----
struct OrbitWindowState {
    int32_t DrawWidth = 0, DrawHeight = 0;
    int32_t OriginX = 0, OriginY = 0;
    int32_t OrbitScale = -1;
    int32_t TraectoriaBegin = 0, TraectoriaEnd = 0;
    RecordExtent TraectoriaRecord; // the record TraectoriaBegin..TraectoriaEnd and the bars belong to
    double UnitsPerPixel = 0;
    int32_t CrossX = -1, CrossY = -1;
    int32_t DragX = 0, DragY = 0;
    QString CursorValueX, CursorValueY;
    int32_t ChannelAxisX = 0, ChannelAxisY = 0;
    int32_t OrbitCentreX = 0, OrbitCentreY = 0;
    bool ScaleChanging = false;
    bool LayoutReady = false;
    bool ProgressShown = false;
    int SliderPosition = -1; // SliderV: -1 automatic, else an index into ScaleSteps
    // What the last drawing showed: the grid of a usable pair (its scale and cursor read-out), the
    // axes of two perpendicular probes (their begin point), an orbit with its centre (a path of
    // rows that hold samples, or the ellipse). What it did not show has no value in the status bar,
    // and without an orbit no arrow points at a centre.
    bool GridShown = false;
    bool AxesShown = false;
    bool OrbitShown = false;
};

// The options the drawing and the window read from the option model.
struct OrbitOptions {
    bool statusBar = true;      // mnuTraectoriaStatusBar
    bool cursor = false;        // mnuTraectoriaCursor (otherwise pan mode)
    bool firstGarmonic = false; // mnuTraectoriaFirstGarmonic
    bool centerRotor = true;    // mnuTraectoriaCenterRotor
    bool beginPoint = true;     // mnuTraectoriaBeginPoint
};

// Text sizes in the picture's font.
struct TextMetrics {
    std::function<int(const QString &)> width;
    int height = 0; // height of any one-line text
};

// ---- Time-window bars ----
// Samples per bar step: SignalStep, at least 1.
int32_t barStep(int32_t signalStep);

struct WindowBars {
    int minimum = 1;
    int maximum = 1;
    int left = 1;  // HScrollL's position
    int right = 1; // HScrollR's position
};
// Both bars at opening: the left one at its minimum, the right one at its maximum.
WindowBars windowBarsAtOpen(int32_t signalEnd, int32_t signalStep);
// First sample of the orbit for the left bar's position p: step p begins with sample (p-1)*step+1.
int32_t beginFromBar(int position, int32_t signalStep);
// Last sample for the right bar's position q.
int32_t endFromBar(int position, int32_t signalStep);

// The orbit's time window with its bars.
struct TimeWindow {
    int32_t begin = 0, end = 0;
    WindowBars bars;
    RecordExtent record;
};
// The record in memory now: its rows, the bars' step (barStep of SignalStep) and its serial.
RecordExtent recordExtent(const MeasurementState &s);
// The window at opening: the oscillogram's window SignalBegin..SignalEnd, both bars at their ends.
TimeWindow windowAtOpen(const MeasurementState &s);
// The window once the record may have been replaced. While the record the window was taken from
// goes on (the same record, rows and bar step, as over the ticks of a measurement) nothing: the
// user's window and bars stay. Once another record has replaced it (a file, a measurement's start,
// a stop that keeps fewer rows) or its rows or the bars' step have changed, the window at opening
// of the record now in memory: no window or bar may keep counting in samples of the old one.
std::optional<TimeWindow> windowForRecord(const RecordExtent &takenFrom, const MeasurementState &s);

// ---- Layout ----
struct LayoutInput {
    int innerWidth = 0, innerHeight = 0;
    int scrollVWidth = 0;  // FlatScrollBarV
    int sliderWidth = 0;   // SliderV
    int scrollHHeight = 0; // FlatScrollBarH
    int barHeight = 0;     // HScrollL
    int statusHeight = 0;  // StatusBar1
    bool statusVisible = true;
};
// The bars take the room they need first and the picture the rest, down to nothing. The progress
// bar of a watched drawing stands in the row of the two window bars, which it replaces meanwhile;
// the status bar stands at the window's bottom, never over the rows above it.
struct Layout {
    int DrawWidth = 0, DrawHeight = 0;
    int OriginX = 0, OriginY = 0;
    QRect picture, scrollH, scrollV, barL, barR, slider, progress, status;
};
Layout orbitLayout(const LayoutInput &in);

// ---- Scale ----
// Amplitude of a channel for the automatic scale, base units, rounded: the peak (codes of input
// range `range`) at its true size, with the offset option added to the calibration level ks (a code
// read at ±10 V, 1.25 mV) as |ks x 1.25 + peak x mV per code|, over Ku. A Ku of 0 gives 0.
int32_t orbitAmplitude(float ks, int32_t signalPeak, float ku, bool accountOffset, int32_t range);
// The code the raw orbit subtracts from a channel's samples: the calibration level (in codes of the
// channel's range) with the offset option, else the constant component while it is measured, else 0.
double referenceCode(const MeasurementState &s, int32_t ch);
// How far from the origin the raw orbit draws channel ch over samples first..last (those the
// record holds), in base units rounded: the farthest sample, and the begin point when its cross is
// shown. A Ku of 0 gives 0.
int32_t drawnExtent(const MeasurementState &s, int32_t ch, int32_t first, int32_t last, bool beginPoint);
// The same for the two channels of an orbit, in one walk over the rows.
std::pair<int32_t, int32_t> drawnExtents(const MeasurementState &s, int32_t chA, int32_t chB, int32_t first, int32_t last,
                                         bool beginPoint);
// The first scale step strictly greater than both amplitudes; none: the current scale, or the
// largest step while the current one is not a usable scale (the automatic marker -1).
int32_t orbitAutoScale(int32_t a1, int32_t a2, const std::vector<int32_t> &steps, int32_t stepsMax, int32_t current);
// The last step of the scale table.
int32_t largestStep(const std::vector<int32_t> &steps, int32_t stepsMax);
// The slider's text for a scale (SelectUnitScale picks the unit): "200 мкм", "20 мм".
QString scaleText(int32_t scale);
// The slider at position -1..ScaleStepsMax: the scale it stands for (-1 automatic) and its text.
struct SliderChoice {
    int32_t scale = -1;
    QString text;
};
SliderChoice sliderChoice(int position);

// ---- Channel pair and axes ----
// The last channel: 16 with differential inputs, else 32.
int32_t lastChannel(int32_t channelDifferential);
// The current channel and the next one can form an orbit: both exist and have the same type.
bool pairUsable(const MeasurementState &s, int32_t ch);

struct Axes {
    int32_t axisX = 0, axisY = 0; // ChannelAxisX, ChannelAxisY
    int sX = 0, sY = 0;           // senses, +1 / -1, 0 = not set
    bool perpendicular = false;
};
// The axes of the directions d1 (channel ch) and d2 (ch + 1); d1 alone sets the axis channels and
// its own sense; an unknown d1 keeps the previous axis channels.
Axes orbitAxes(const QString &d1, const QString &d2, int32_t ch, int32_t prevAxisX, int32_t prevAxisY);

// ---- Grid ----
struct GridText {
    QString text;
    int x = 0, y = 0;
    int line = 0;        // the line's number from the origin outward, 1 the nearest
    bool column = false; // a vertical line's (else a horizontal line's)
};
struct Grid {
    std::vector<int> rows;    // y of each horizontal line
    std::vector<int> columns; // x of each vertical line
    std::vector<GridText> labels; // in pairs: a row's left and right, a column's top and bottom
};
// Each line's two labels stand beside it on the side away from the origin: a row's at the left and
// right edges, above it above the origin and under it below; a column's at the top and bottom
// edges, left of it left of the origin and right of it right; a row's label the picture's edge
// would cut by a pixel moves onto its line's row. The lines of an axis whose sense is
// not known (0: its probe's direction is none of the four codes) carry no numbers, which could
// only read 0.
Grid orbitGrid(int W, int H, int originX, int originY, int32_t orbitScale, int sX, int sY, int32_t unitDivisor,
               const TextMetrics &tm);

// The direction codes at the ends of the axes, which the picture always shows.
struct DirectionCode;
// The grid's labels that can be read, in the grid's order: the rows and the columns each keep the
// labels of every k-th line from the origin, k as small as keeps them apart from one another and
// from the codes beside them ("ПБ" by the rows, "ВБ" by the columns), and of those each
// inside the picture and apart from the labels before it and from the direction codes; a line's
// labels, and those of the line as far from the origin on its other side, stay or go together.
// The others are left out (their lines stay).
std::vector<GridText> labelsApart(const std::vector<GridText> &labels, int W, int H,
                                  const std::vector<DirectionCode> &codes, const TextMetrics &tm);

// ---- Ellipse ----
inline constexpr double kPi = 3.14159265358;
inline constexpr double kTwoPi = 6.28318530716;
// The first-harmonic ellipse, from t = 0 on in 1/1000 turns.
std::vector<QPoint> orbitEllipse(int originX, int originY, double ax, double px, double ay, double py, int sX, int sY,
                                 double unitsPerPixel);

// ---- Samples to pixels ----
struct Mapping {
    int32_t axisX = 1, axisY = 1;
    double kX = 0, kY = 0;      // pixels per code at the channel's range, sense included
    double refX = 0, refY = 0;  // codes subtracted
    double originX = 0, originY = 0;
    bool valid = false;         // both factors are finite
};
Mapping orbitMapping(const MeasurementState &s, int32_t axisX, int32_t axisY, int sX, int sY, double unitsPerPixel,
                     int originX, int originY);

// A pixel co-ordinate, rounded half to even and held within +-2^24 so far-off points stay drawable.
int pixel(double v);

inline QPoint mapCodes(const Mapping &m, double codeX, double codeY)
{
    return QPoint(pixel((codeX - m.refX) * m.kX + m.originX), pixel((codeY - m.refY) * m.kY + m.originY));
}
// The point of sample s of the two axis channels.
QPoint samplePoint(const MeasurementState &s, const Mapping &m, int32_t sample);

// The end of a tachometer mark's ray: through the orbit's point and on to twice its distance.
inline QPoint rayEnd(QPoint centre, QPoint p) { return centre + 2 * (p - centre); }

// ---- The drawing's plan ----
enum class Outcome {
    TooSmall,      // nothing drawn, nothing changed
    PairUnusable,  // the message alone, the controls disabled
    NotPerpendicular,
    Ellipse,
    Raw,
};

struct DirectionCode {
    QString text;
    int x = 0, y = 0;
};
// "ВБ" right of the vertical axis at the top, "НБ" right of it near the bottom, "ПБ" and "ЛБ" just
// above the horizontal axis at the left and right edges; they move with the origin. Placed by the
// picture's font: a code's box ends above the axis and inside the frame.
std::vector<DirectionCode> directionCodes(int W, int H, int originX, int originY, const TextMetrics &tm);

// A message of a W x H picture in lines of whole words that fit its width with one character of air
// at each side (a word wider than that is cut short with "…"; lines past the picture's height are
// left out, the last one kept ending in "…"), each line centred, the block's top a third of the way
// down the rest of the picture's height.
std::vector<GridText> messageLines(int W, int H, const QString &text, const TextMetrics &tm);

struct Plan {
    Outcome outcome = Outcome::TooSmall;
    QString caption;
    bool controlsEnabled = true;
    QString message;                       // centred a third of the way down
    std::vector<GridText> messageLines;    // the message as written: wrapped to the picture's width
    std::vector<DirectionCode> codes;      // ВБ, ПБ, ЛБ, НБ
    int W = 0, H = 0, originX = 0, originY = 0;
    Grid grid;
    int32_t channel = 0;                   // the current channel: the orbit's colour
    std::vector<QPoint> ellipse;
    Mapping mapping;                       // raw orbit
    int32_t first = 0, last = -1;          // samples of the raw orbit, inside the record
    bool showCentre = false, showBeginPoint = false, showMarks = false;
    QPoint centre, beginPoint;
    std::vector<int32_t> marks;            // mark samples inside first..last, in list order
    bool progressRange = false;            // the progress bar takes the range below
    int progressMinimum = 0, progressMaximum = 0;
};

// Everything BuildTraectoria decides, for the picture W x H of the window state.
Plan planTraectoria(OrbitWindowState &w, MeasurementState &s, const OrbitOptions &o, const TextMetrics &tm);

// ---- Arrow toward a centre outside the picture ----
struct Dart {
    int angle = 0; // whole degrees
    QPoint A, P1, P2, P3, Q1, Q2, Q3, T;
    QPoint label;
};
inline const char *const kDartLabel = "Центр траектории";
// Nothing when the centre lies inside the picture, edges included.
std::optional<Dart> directionDart(int W, int H, int centreX, int centreY, const TextMetrics &tm);

// ---- Mouse ----
// The cursor read-out of a pixel: base units from the origin, positive to the left and above it.
QString cursorValue(int origin, int pos, double unitsPerPixel);

// A shift bar dragged by `delta` pixels from `value`: the new value (clamped to 16 bits) and the
// limits widened to take it.
struct PanBar {
    int value = 0, minimum = 0, maximum = 0;
};
PanBar panBar(double delta, int value, int minimum, int maximum);

// ---- Status bar ----
struct StatusTexts {
    QString dimension, window, cursor, beginPoint;
};
// The window ends where the rows that hold samples end ("W: - " when it holds none); the scale and
// the cursor read "-" without a grid, the begin point without the axes of an orbit.
StatusTexts statusTexts(const OrbitWindowState &w, const MeasurementState &s, bool cursorMode);

} // namespace orbit
