// The oscillogram's mouse and information bar, apart from any window: the sample under the cursor,
// the cursor's read-out and its place on the trace, the legend texts of the bound cursor, the
// selection a drag gives, the pan steps of the two bars, the eleven panel texts with their enabled
// states and the menu items they enable, and what a panel click does. The window inverts the cross,
// moves its bars and sets its panels from what these return; tests call them without a window.
#pragma once

#include "core/modValue.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace signalview {

// The cross is held this far (pixels) from the picture, whatever the value under it.
inline constexpr int32_t kCrossLimit = 1 << 20;

// The sample under a cursor at x pixels: SignalBegin + x / pixelsPerSample as the time bar places
// the window (from 1 with the bar at 1, else from value x step), held within SignalBegin..SignalEnd
// (and the rows of SignalData). 0 while nothing is drawn (pixelsPerSample not positive).
int32_t cursorSampleAt(double x, double pixelsPerSample, int barValue, int32_t signalStep, int32_t signalBegin,
                       int32_t signalEnd);

// The value of code `code` of channel ch in the channel's base unit:
// ((code - ChannelZeroCode) x the code's true mV at the channel's range - Zero) / Ku; none with Ku 0
// or a result not finite.
std::optional<double> sampleValue(const MeasurementState &s, int ch, int32_t code);

// The read-out text of a value already divided by the unit divisor: with divisor 1 the floor of v as
// "### ### ###", else "### ### ##0.0##"; a blank and the unit follow. No value gives "?".
QString cursorValueText(std::optional<double> v, int32_t unitDivisor, const QString &unitName);

// One tracking move of the cross.
struct CursorTrack {
    int32_t cursorX = -1;
    int32_t cursorY = -1;
    int32_t cursorSample = 0; // 0: no sample (nothing drawn yet)
    QString valueText;        // CursorValueText
    bool legendWritten = false; // LegendText of the shown channels was written: the legend redraws
};
struct CursorTrackInput {
    double x = 0, y = 0;       // the mouse, pixels (negative already raised to 0)
    bool bound = false;        // mnuSignalCursor(1), else the free cursor
    double pixelsPerSample = 0;
    double activeChannelScale = 0;
    int barValue = 1;          // HScroll1.Value
};
// Tracks the cursor: where the cross goes and what it reads. The bound cursor with the legend open
// (ColorPropertyShown) over a row that holds samples writes LegendText of each shown channel ("?"
// where the channel has no scale) and where it read them (LegendSample, LegendRecord, LegendDivisor).
CursorTrack trackCursor(MeasurementState &s, const CursorTrackInput &in);

// LegendText of the shown channels read at LegendSample from the samples in memory, in the unit of
// LegendDivisor ("-" with nothing measured).
void writeLegendValues(MeasurementState &s);
// The legend's values after the data changed (a tick of a measurement, another page, a file, an
// edit): read again at their sample while it holds samples of the same record (RecordSerial), else
// cleared with their sample. Nothing when none was read.
void followLegendValues(MeasurementState &s);

// The selection of a drag from the anchor (pixels) to x over a picture W pixels wide.
struct DragSelection {
    int32_t bandBegin = 0, bandEnd = 0;    // SelectBegin, SelectEnd as the band is drawn (either order)
    int32_t dragBegin = 0, dragEnd = 0;    // DragSelectBegin, DragSelectEnd: ordered, not limited
    int32_t selectBegin = 0, selectEnd = 0; // limited to SignalBegin..SignalEnd
    std::optional<int32_t> centerSample;   // CenterSample when the selection begins at 1 or later
};
// None for a picture of no width.
std::optional<DragSelection> dragSelection(double x, int32_t anchorX, int32_t W, int32_t signalBegin,
                                           int32_t signalEnd);

// The time bar's position after a pan from dragX to x; none when nothing moves (zoom 0, no drag,
// no move, nothing drawn). The position stays within the bar's range.
std::optional<int> panTimeBar(double x, int32_t dragX, int zoom, double pixelsPerSample, int32_t signalStep,
                              int barValue, int barMin, int barMax);

// The zero-line bar after a pan from dragY to y: the range grows up to the 16-bit limits; none when
// nothing changes.
struct ZeroBarPan {
    int min = 0, max = 0, value = 0;
};
std::optional<ZeroBarPan> panZeroBar(double y, int32_t dragY, int value, int min, int max);

// ---- Information bar ----

enum InfoPanel {
    PanelDimension = 1,
    PanelScale,
    PanelWindow,
    PanelCenter,
    PanelCursor,
    PanelLevel,
    PanelSelect,
    PanelSelectLen,
    PanelY0,
    PanelBeginPoint,
    PanelSignalDataN,
};
inline constexpr int kInfoPanels = 11;

struct InfoBarInput {
    int zoom = 0;         // SliderH
    int pictureHeight = 0; // H
    bool freeCursor = false;  // mnuSignalCursor(0)
    bool boundCursor = false; // mnuSignalCursor(1)
    int32_t cursorSample = 0;
    QString cursorValueText;
    // The samples have changed since the bound cursor read its value (a drawing of another record,
    // page or tick): it reads the value at its sample again.
    bool readBoundValue = false;
    int32_t dragSelectBegin = 0, dragSelectEnd = 0;
    int32_t centerSample = 0;
};
struct InfoPanelFill {
    std::optional<QString> text; // none: the panel keeps its text (its arithmetic failed)
    bool enabled = true;
};
struct InfoBarFill {
    bool filled = false; // false: no current channel, the bar is left alone
    std::array<InfoPanelFill, kInfoPanels> panels;
    bool selectionItems = false;  // mnuSignalDelete, Smoothly, Zero, Memory, Paste
    bool beginPointItems = false; // mnuSignalBeginPoint, mnuTraectoriaBeginPoint
    std::optional<QString> cursorValueText; // the bound cursor's value read again (readBoundValue)
};
// The fill of the eleven panels; chooses UnitName and UnitDivisor for the current channel's scale.
// A cursor whose sample holds no sample of the record in memory (past the rows held, or one of the
// record before) shows no time and no value ("C2: - ", "V: - "); the zoom centre is that of the rows
// held (centreOfRowsHeld).
InfoBarFill infoBarFill(MeasurementState &s, const InfoBarInput &in);

// The bound cursor's read-out at `sample` of the current channel, in UnitName and UnitDivisor as
// they stand: the value and the unit, "?" without a value, "-" with nothing measured; none when the
// sample holds no sample.
std::optional<QString> boundValueText(const MeasurementState &s, int32_t sample);

// The zoom centre as far as the rows hold samples: `centerSample` while it lies on a row that holds
// one; otherwise (the empty rows of a page filled in part) the middle of the window's rows that hold
// samples, as the window's "W:" reads them; none when the window holds none.
std::optional<int32_t> centreOfRowsHeld(const MeasurementState &s, int32_t centerSample);

// What a click on a panel does.
enum class InfoClick { Nothing, SliderV, SliderH, LineCenter, CursorMode, ZeroLine, BeginPoint };
InfoClick infoClickFor(const QString &key);
// The slider's new value after a click with `button` (1 left: one down, 2 right: one up); none when
// it stands at its end or for another button.
std::optional<int> sliderClickStep(int button, int value, int min, int max);
// The item of mnuSignalCursor that a Cursor click toggles: free -> bound -> none -> free.
int cursorClickItem(bool freeChecked, bool boundChecked);
// The zero line after a Y0 click: middle -> bottom -> top -> middle.
int32_t zeroLineClick(int32_t channelY, int H);

} // namespace signalview
