// The rotor-shape views' numbers, apart from any window: the shared frame's status texts and
// layout, and the polar plot's plan.
//
// `planFormaRotor` makes every drawing decision of the polar plot (rings and their labels, pole
// axes and numbers, tolerance rings, spokes, the outline with its colours, value labels, the
// first-harmonic marker) from the state, the two scroll values, the options and the text metrics;
// the renderer (formaRender.h) only paints a plan. Tests call all of it without a window.
#pragma once

#include "core/axisLabels.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct MeasurementState;

namespace forma {

inline constexpr double kPi = 3.14159265358;
inline constexpr double kTwoPi = 6.28318530716;

// The result arrays' bounds: shapes 0..99, poles 1..199.
inline constexpr int kMaxShape = 99;
inline constexpr int kMaxPole = 199;

// The shape count and pole count as far as the result arrays reach (a data file's header, the
// settings or the recording setup may leave any number in them); no shapes while the record in
// memory has none.
int shapeCount(const MeasurementState &s);
int poleCount(const MeasurementState &s);
// A shape index within 0..99.
int shapeIndex(int index);
// A value as drawn: not a finite number counts as 0.
double finiteOr0(double v);
// A whole pixel: held within +-2^20, then rounded half to even.
int pixel(double v);

// Colours as 0x00BBGGRR.
inline constexpr int32_t kYellow = 0x00FFFF;
inline constexpr int32_t kRed = 0x0000FF;
inline constexpr int32_t kWhite = 0xFFFFFF;
inline constexpr int32_t kBlack = 0x000000;
inline constexpr int32_t kCyan = 0xFFFF00;

// Text sizes in the picture's font.
struct TextMetrics {
    std::function<int(const QString &)> width;
    int height = 0; // of any one-line text
};

// ---- The frame ----

// The three status panels ("Form", "PrPi", "NobForm") for a shape index.
struct StatusTexts {
    QString form, distortion, speed;
};
StatusTexts statusTexts(const MeasurementState &s, int index);

// The frame's layout in the client area: the bars take the room they need first and the picture
// gets what is left, down to nothing; the vertical bar (when the window has one) stands at the
// picture's right edge, the horizontal bar under it, the status bar (all its rows) at the bottom,
// never over the rows above it.
struct FrameInput {
    int clientWidth = 0, clientHeight = 0;
    int vScrollWidth = 0; // 0: the window has no vertical bar
    int hScrollHeight = 0;
    int statusHeight = 0;
};
struct FrameLayout {
    QRect picture, hScroll, vScroll, status;
};
FrameLayout frameLayout(const FrameInput &in);

// ---- The polar plot ----

struct PolarOptions {
    bool stepped = false;   // "Прямоугольная" (otherwise "Линейная")
    bool monotone = false;  // "Монотонная"
    bool tolerance = false; // "Границы"
    bool values = false;    // "Значения"
};

struct Spokes {
    int32_t N = 8, P = 1, D = 1, V = 1; // SpicaN, SpicaP, SpicaD, SpicaV
};

struct Text {
    QString text;
    QPoint at; // top left
    int32_t color = 0;
};
// Labels that cannot be read: the texts are taken in the order given and each is kept when it can
// stand in the room (core/axisLabels.h: inside the picture, apart from the room's texts and from
// those kept before it, off what the room says is drawn); the others are cleared (left out, while
// what they label is drawn). `together` as there. The boxes of the texts kept.
std::vector<QRect> clearCrowded(const std::vector<Text *> &texts, const axislabels::Room &room, const TextMetrics &tm,
                                const std::vector<int> &together = {});
// The box a text covers, its top left at `at`.
QRect textBox(const Text &text, const TextMetrics &tm);
// Numbers evenly spaced (pole numbers, harmonic numbers): the first and every k-th after it keep
// their texts, k as small as keeps them apart; the others are cleared.
void keepEveryKth(std::vector<Text> &texts, const TextMetrics &tm);

struct Circle {
    QPoint centre;
    int radius = 0;
    int32_t color = 0;
    int width = 1;
};
struct Line {
    QPoint a, b;
    int32_t color = 0;
    int width = 1;
};

// A message in the middle of a picture: the whole text, and the lines it is written in.
struct Notice {
    QString text;
    std::vector<Text> lines;
};
// A record without a rotor shape: the reason in the middle of a W x H picture, in the grid colour,
// in lines of whole words that fit the picture's width with one character of air at each side,
// each line centred (the lines past the picture's height left out, the last one kept ending in
// "…"). Nothing while the record's shape is there.
std::optional<Notice> missingShapeNotice(const MeasurementState &s, int W, int H, const TextMetrics &tm);

struct PolarPlan {
    bool draw = false;   // false: the picture is left as it is (below 50 pixels)
    bool erase = false;  // the picture is erased (even when nothing follows)
    int W = 0, H = 0;
    int cx = 0, cy = 0;
    double Rmax = 0, R = 0; // outer ring, ring step
    int R5 = 0;             // nominal ring
    std::vector<Circle> rings;        // outside in, 6 .. 0
    std::vector<Text> ringLabels;     // with them, right of the vertical line through the centre
    std::vector<Line> axes;           // pole 1 .. Polus
    std::vector<Text> poleNumbers;
    std::vector<Circle> toleranceRings;
    std::vector<Line> spokes;         // spoke 1 .. SpicaN
    std::vector<Text> spokeNumbers;
    std::vector<Line> outline;        // in drawing order
    std::vector<Circle> dots;         // straight-line outline: one per pole
    std::vector<Text> values;         // "Значения"
    std::vector<QPoint> polePoints;   // the pole's point (straight lines) or its chord's middle
    QPoint marker;                    // first-harmonic marker's centre
    std::vector<Line> markerLines;
    Text markerText;
    std::vector<Line> frame;
    Notice notice; // a record without a shape: why (nothing else is drawn)
};

// Radius of a deviation p (percent) on the scale V: clamped to -5V..+V.
double polarRadius(double p, int R5, double R, int V);

// The outer ring's radius of a W x H picture: half the smaller side less the margin, the width of
// "123" or more, so that every pole number (of `poles` poles) stands inside the frame with a pixel
// of air; not below a text line's height where the picture holds that much (the pole numbers
// beyond the frame then give way).
double polarRadiusMax(int W, int H, int poles, const TextMetrics &tm);

// Everything BuildFormaRotor decides for a picture W x H, shape N and scale V.
PolarPlan planFormaRotor(const MeasurementState &s, int W, int H, int N, int V, const PolarOptions &o,
                         const Spokes &spokes, const TextMetrics &tm);

} // namespace forma
