// The oscillogram window's numbers: zoom and time window, zoom maximum, amplitude scales, zero
// lines, the control positions that follow the current channel, and the layout of the window's
// controls in twips. Plain functions over the measurement state; the window only applies them.
#pragma once

#include "core/modValue.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace signalview {

inline constexpr int32_t kZeroLineUnset = 1000000; // ChannelY of a channel whose zero line is not set
inline constexpr int kTwipsPerPixel = 15;

// Channels in use: 16 with differential inputs, else 32.
int channelLimit(const MeasurementState &s);
// Channels both on (ChannelOn = 1) and shown (Active not 0) among those in use.
int countChannelsActive(const MeasurementState &s);

// Samples per step of the time bar: N / 32768 rounded above 32768 samples, else 1.
int32_t signalStepFor(int32_t n);

// What the zoom configuration sets: the time bar and the time window.
struct ZoomSetting {
    int32_t signalStep = 1;
    int barMax = 1;   // HScroll1.Max
    int pageStep = 1; // HScroll1.LargeChange
    int barValue = 1; // HScroll1.Value
    int32_t signalBegin = 1;
    int32_t signalEnd = 0;
};

// The zoom configuration for N samples at zoom position k (window N / 2^k), centred on
// centerSample. The bar's range is not cut to 16 bits, so every start position is reachable.
ZoomSetting zoomSetting(int32_t n, int k, int32_t centerSample, int barMin = 1);

struct SampleWindow {
    int32_t begin = 1;
    int32_t end = 0;
};
// The time window for a time-bar position: starts at 1 or at value x step, keeps N / 2^k samples.
SampleWindow windowFromBar(int32_t n, int k, int barValue, int32_t signalStep);

// The zoom slider's maximum: log2 N - 1 rounded, never below 0.
int zoomMaximum(int32_t n);

// "Масштаб: 8:1" for k = 3.
QString zoomCaption(int k);

// The zoom centre at load: about the middle of the window.
int32_t initialCenterSample(int32_t n, int k, int barValue, int32_t signalStep);

// The automatic amplitude scale of a channel with the largest deviation `peak` codes:
// shownCount x the first scale step above the value, or the first step when none is above it
// (also for a channel without a sensitivity).
int32_t autoAmplitudeScale(int32_t peak, float ku, int32_t range, int shownCount, const std::vector<int32_t> &steps);

// Automatic zero lines and scales (only with AutoY0): each channel on and shown gets the middle of
// its own band of the picture height H, in channel order; with the scale slider on automatic each
// also gets its automatic scale.
void accountChannelY0(MeasurementState &s, int H, bool scaleSliderAuto);

// Channels whose zero line is not set get the middle of the picture.
void setDefaultZeroLines(MeasurementState &s, int H);

// The zero-line bar (VScroll1) for a zero line y of the current channel: an unset line gives the
// range 0..H with the middle; otherwise the range is widened to include y and the value is y.
struct ZeroBar {
    int min = 0;
    int max = 0;
    int value = 0;
};
ZeroBar zeroBarFor(int32_t channelY, int H, ZeroBar current);

// The scale slider's position for a scale: the index of the step equal to it, if any.
std::optional<int> scaleSliderPosition(int32_t ym, const std::vector<int32_t> &steps);

// The scale slider's caption for a fixed scale: ym / divisor as the shortest decimal text, a blank
// and the unit ("100 мкм", "5 мм").
QString scaleSliderCaption(int32_t ym, int32_t unitDivisor, const QString &unitName);

// The window's layout, in twips. Inputs are the window's inner size and the sizes of its bars and
// controls; outputs the places of the bars and controls and the picture's size in pixels. The bars
// and controls take the room they need first and the picture gets what is left, down to nothing:
// no bar or control ever lies over the picture. A window too short for all of them keeps the
// parameter bar, then the bottom row, then the information bar while it holds each whole; one it
// cannot hold whole is left out (0 high), never cut by the window's edge.
struct SignalLayoutInput {
    int innerWidth = 0;  // twips
    int innerHeight = 0; // twips
    bool parameterBar = false; // mnuSignalStatusBarParameter
    bool controls = false;     // mnuSignalControl
    bool statusBar = false;    // mnuSignalStatusBar
    // The parameter bar's height for the width it gets (its rows follow from that width); without
    // it, parameterBarHeight.
    std::function<int(int widthTwips)> parameterBarHeightAt;
    int parameterBarHeight = 0;
    int statusBarHeight = 0; // all its rows, over the window's inner width
    int vscrollWidth = 0;  // VScroll1
    int hscrollHeight = 0; // HScroll1
    int sliderVHeight = 0; // SliderV, which stands at the top of the right column
    int sliderHWidth = 0;  // SliderH, which stands at the left of the bottom row
};

struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const TwipsRect &, const TwipsRect &) = default;
};

struct SignalLayout {
    int pictureTop = 0; // pctSignal.Top
    TwipsRect picture;  // pctSignal, 0 high (or wide) when the bars take all the room
    TwipsRect parameterBar, statusBar; // StatusBarParameter, StatusBar1 (0 high when hidden)
    // The right column (SliderV over VScroll1) beside the parameter bar and the picture, the bottom
    // row (SliderH and HScroll1) under the picture; each as large as the room it has, up to its
    // own size (0: no room, hidden).
    TwipsRect sliderV, vscroll, sliderH, hscroll;
    bool sized = false;      // the picture has room (more than 10 twips each way): its size in pixels is set
    int pictureWidthPx = 0;  // PictureWidth
    int pictureHeightPx = 0; // PictureHeight
    bool drawable = false;   // more than 10 x 10 pixels
};

SignalLayout signalLayout(const SignalLayoutInput &in);

} // namespace signalview
