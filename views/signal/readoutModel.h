// What the large read-out window (frmViewParameters) and the floating channel legend
// (frmViewColorProperty) show, computed without a window: the read-out's text by the current
// channel's type and the font size that fits it; the legend's background step, its rows and size,
// the row under a click and whether a saved position is used.
#pragma once

#include "core/modValue.h"

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace readout {

// The computations the read-out runs before it reads the shared results; tests put in their own.
struct Calls {
    // The current channel's band values as the read-outs show them, asked for when they are neither
    // held nor asked for yet (the program's band values); empty: none known (pending).
    std::function<ShownBands()> bandValues;
    std::function<void(MeasurementState &s)> accountSignalMax; // SignalLast of the window
    std::function<void(MeasurementState &s)> otmetchick;       // RpmStart..RpmEndPct
};
// The library's computations (the band values must be set by the program; the other two call the
// library).
Calls &readoutCalls();

// The read-out of the current channel with a blank in front and one behind: runout the largest
// low-band peak-to-peak value, vibration the mean peak-to-peak value of the whole band (whole
// numbers, " мкм"; kValuePending while they are being computed), a tachometer channel the rotation
// speed (also into RotorSpeedText), the other types the present value in the last chosen display
// unit. With nothing measured every type reads kNothingMeasured. A channel with Ku 0 reads "?"; a
// current channel outside 1..32 reads nothing (no blanks either); an unknown type reads two blanks.
QString OutDataText(MeasurementState &s, const Calls &calls);

// The present value of channel ch in its base unit: the last code of the window (less the constant
// component) at its true size at the channel's range, less the zero setting, over Ku. False when
// Ku is 0.
bool presentValue(const MeasurementState &s, int32_t ch, double &value);

inline constexpr int kLargestPoint = 200;
inline constexpr int kSmallestPoint = 8;

// The largest point size from 200 down to 8 at which the text, measured by `measure`, is narrower
// and lower than the picture; 8 when none fits. `measure` must grow with the size (a font does);
// the search bisects and then confirms that the next larger size does not fit.
int fitPointSize(const std::function<QSizeF(int pointSize)> &measure, QSizeF picture);

} // namespace readout

namespace legend {

// ---- Background and translucency ----
struct StepLook {
    int alpha;   // 255 opaque
    int rgb;     // 0x00BBGGRR
};
StepLook stepLook(int step); // step 0..7

// The step shown for a stored one: below 0 or above 7 it is 0; a white background is never used
// with a white channel shown, nor a black one with a black channel.
int shownStep(const MeasurementState &s, int stored);

// ---- Rows and size ----

// Channels on and shown, in slot order (1..16 with differential inputs, else 1..32).
std::vector<int32_t> listedChannels(const MeasurementState &s);
// "Канал №c type place direction".
QString rowText(const MeasurementState &s, int32_t ch);

struct Row {
    int32_t channel = 0;
    QString text;
    QString legendText;  // empty unless the bound cursor is on
    int lineY = 0;       // the line from (2h, lineY) to (h + 100, lineY); texts' tops at lineY - h / 2
    bool current = false;
};

struct Layout {
    int h = 0;
    int w1 = 0;           // widest row text
    int w2 = 0;           // widest legend text (0 with the bound cursor off)
    int heightPx = 0;     // (y + 1) pixels
    int widthPx = 0;      // 5h + 100 + W1 + W2 pixels, or more so that a character's width lies
                          // between the cursor values and the close image
    int textLeft = 0;     // 2h + 100
    int legendLeft = 0;   // 3h + 100 + W1
    int closeLeft = 0;    // close image: width - 23
    int closeTop = 14;
    std::vector<Row> rows;
    int heightTwips() const { return heightPx * 15; }
    int widthTwips() const { return widthPx * 15; }
};

// The legend laid out with line height h and a width measure of texts (pixels).
Layout layout(const MeasurementState &s, int h, bool boundCursor, const std::function<double(const QString &)> &width);

// The listed channel under a click at y (pixels), 0 for none: row k = (y - h / 2) / (1.5 h),
// rounded; k from 1 to the number of listed channels.
int32_t channelAt(const MeasurementState &s, int h, double y);

// Whether a saved position (twips) is used: 0 <= x < screen width - 600 and 0 <= y < screen
// height - 600, all in twips.
bool positionUsable(int x, int y, int screenWidthTwips, int screenHeightTwips);

// ---- Place over the main window ----

// Where the legend stands in the main window's view area (the part below its menu and toolbars,
// above its status bar), kept while the main window moves or changes size: from the area's top,
// and from its left or, for a legend in the right half of the area, from its right edge.
struct AreaAnchor {
    bool fromRight = false;
    int dx = 0; // the legend's left from the area's left, or the area's right from the legend's right
    int dy = 0; // the legend's top from the area's top
};
// The anchor of a legend at `legend` (screen co-ordinates) in `area`.
AreaAnchor anchorIn(const QRect &legend, const QRect &area);
// The legend of `size` at its anchor in `area`, moved wholly inside the area (its left and top edges
// on the area's when it is larger).
QRect placeInArea(QSize size, const QRect &area, const AreaAnchor &anchor);
// Whether `area` holds a legend of `size` whole.
bool roomInArea(QSize size, const QRect &area);

} // namespace legend
