// What the spectrum window reads out: the cursor (its decade, snapped column, the line found in the
// column, texts), the information bar's panel texts and the probe-frequency bar. Plain functions
// over the measurement state and the window's drawing values; the window inverts the cursor
// figure and fills the bars with what they return.
#pragma once

#include "core/modValue.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace spectrview {

// ---- Cursor ----

// Cursor kinds: item 0 and item 1 of mnuSpectrCursor, or none checked.
enum class SpectrCursorKind { None = -1, Free = 0, Bound = 1 };

// The decade boundaries of the picture's frequency axis: B1 = round(W x 10 / G), B2 = round(W x 19 / G),
// B3 = round(W x 28 / G).
struct DecadeBounds {
    int b1 = 0, b2 = 0, b3 = 0;
};
DecadeBounds decadeBounds(int W, int G);

// The pixel column under the mouse: its decade (0 when X is left of the first column), X snapped
// down onto the line drawn at or left of it, and the frequencies the column covers. With the line
// spacing `step` the lines are those the drawing put on the axis (line n at the pixel its
// frequency n x step rounds to, its pen `penWidth` pixels wide covering that pixel - w / 2 to
// pixel + (w - 1) / 2): every line whose pen covers X's column, or where none does, the last one
// drawn left of it and every other one drawn in that same pixel (firstLine..lastLine; x is the
// last one's position). A dense spectrum (more lines than pixels in the first decade) is drawn
// from the library's columns: the lines the reduction put into the columns whose pen covers X's.
// A graph (`graph`, lines 1..lines - 1) joins the lines' points, so a column holds
// the points drawn in it and both ends of each stretch of the polyline through it, as wide as the
// pen draws it (x is X). Without a step, X is snapped to a whole number of line
// pitches from where the decade's scale puts 0 Hz.
struct CursorColumn {
    int decade = 0;
    double x = 0;     // snapped X
    double flo = 0;   // Hz at x - 0.5
    double fhi = 0;   // Hz at x + 0.5
    int cursorX = 0;  // x rounded
    int64_t firstLine = 0; // lines drawn in the snapped column; none when lastLine < firstLine
    int64_t lastLine = -1;
    bool dense = false;    // the library's column reduction placed the lines (denseSpectrum)
};
// pitch[d - 1] is the line pitch of decade d; one of 0 or below (or not a number) leaves X unsnapped.
CursorColumn cursorColumn(double X, int W, int G, const std::array<double, 4> &pitch, double step = 0,
                          int penWidth = 1, bool graph = false, int64_t lines = 0);

// The column the library's reduction of a dense spectrum puts line `line` in; none for a line it
// does not place.
std::optional<int> denseColumnOf(int W, int G, double step, int64_t lines, int32_t line);

// The frequency of position u in a decade of the axis.
double decadeFrequency(int decade, double u, int W, int G);

// The phase of a spectral line in degrees, clockwise from the real axis, in [0, 360); 0 for a
// line with no magnitude.
double linePhase(double re, double im);

// The largest line of a pixel column (from flo to fhi Hz): its frequency, amplitude and
// phase. Among equal amplitudes the lowest frequency wins; no line with a positive amplitude
// (or no usable line spacing) reads 0 Hz, 0 and 0 degrees.
struct BoundLine {
    double f = 0;
    double a = 0;
    double phase = 0;
};
BoundLine boundLine(const MeasurementState &s, double flo, double fhi);
// The largest of the lines first..last (within 1 .. SpectrLines - 1), the lowest among equals.
BoundLine boundLineOf(const MeasurementState &s, int64_t first, int64_t last);

// "3 гарм. (4,14 Гц) - 248,40 об/мин " when F is a whole harmonic of f1, else "4,14 Гц - ...".
QString cursorFrequencyText(double F, double f1);
// "45,20 мкм" (free) or "45,20 мкм / 123°" (bound; "-" with nothing measured); sets UnitName and
// UnitDivisor for the value.
QString cursorLevelText(double A, bool bound, double phase);

// What the window hands the read-out for one mouse movement.
struct SpectrCursorInput {
    double X = 0;
    double Y = 0;
    int W = 0; // PictureWidth
    int H = 0; // PictureHeight
    std::array<double, 4> pitch{};
    double amplitudePerPixel = 0;
    SpectrCursorKind kind = SpectrCursorKind::None;
};
struct SpectrCursorReadout {
    bool moved = false; // false: the guard failed; the cursor and texts stay as they are
    int cursorX = -1;
    int cursorY = -1;
    QString cursorText;
    QString levelText;
};
// The whole read-out of a movement. Writes UnitName and UnitDivisor (for the value read).
SpectrCursorReadout spectrCursorMove(const SpectrCursorInput &in);

// Inverts the cursor figure at (x, y): the column x over the picture's height, the row y over its
// width and the outline of the 7 x 7 square around the point. Drawing it twice restores the image.
void invertSpectrCursor(QImage &image, int x, int y, int W, int H);

// ---- Information bar ----

struct InfoBarTexts {
    QString dimension;   // "D: мкм "
    QString scale;       // "М: 0-1кГц "
    QString cursor;      // "C1: ... ", "C2: ... ", "C0: - "
    QString level;       // "L: ... ", "L: - "
    QString typeDiagram; // "G: Гистограмма ", "G: График "
    QString blockSize;   // "FFT: 65536 "
    bool warning = false; // the FFT block's warning icon
};
// Sets SpectrGridCount for ScaleSpectr (through SpectrRangeCaption).
InfoBarTexts infoBarTexts(SpectrCursorKind kind, bool bars, const QString &cursorText, const QString &levelText);

// The warning icon of the FFT block panel: a 12 x 13 red disc with a white mark.
QImage fftWarningIcon();

// ScaleSpectr after a click on the Scale panel with the button of the last press (1 left: up to 3,
// 2 right: down to 0, anything else: unchanged).
int32_t scaleAfterClick(int32_t scale, int button);

// ---- Probe-frequency bar ----

// The harmonic number of a probe as the bar writes it: h with at most one decimal as it is, else
// rounded to two decimals, as a single-precision number in its shortest form ("2,5", "2,55", "3").
QString probeHarmonicText(double h);

struct ProbePanelText {
    bool visible = false;
    QString text;
    QString toolTip;
};
struct ProbeBarTexts {
    std::array<ProbePanelText, 7> panels;
    QString summary; // the tool tips of the shown panels joined by five blanks
    int width = 0;   // twips, every panel
    bool valid = false; // false: no current channel; the bar stays as it is
};
// The probe panels of the current channel on a picture `pictureWidth` pixels wide; an amplitude not
// found reads "?", and with nothing measured every amplitude reads "-".
ProbeBarTexts probeBarTexts(const MeasurementState &s, int pictureWidth);

// The probe summary the clipboard copy puts under the spectrum's header: the tool tips of the
// current channel's probe panels, as the probe bar shows them now.
QString ProbeSummary(const MeasurementState &s);

} // namespace spectrview
