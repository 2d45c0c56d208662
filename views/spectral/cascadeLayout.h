// Where the cascade window puts things: the origin from its stored ratios, the oblique geometry of
// N spectra inside 30-pixel margins, the axes and their labels, the depth edges, the block lengths
// and each block's spectrum along the decade axis. Plain functions; the renderer only paints what
// they return.
#pragma once

#include "core/axisLabels.h"
#include "views/spectral/spectrLayout.h"

#include <QLine>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace spectrview {

inline constexpr int kCascadeMargin = 30;
inline constexpr double kDefaultCascadeXc = 1.4; // picture width / origin x
inline constexpr double kDefaultCascadeYc = 1.9; // picture height / origin y

// ---- The window's layout, in twips ----

// The picture under the toolbar takes the window's inner width and what is left of its height below
// the toolbar and above the shown status bar (all of the bar's rows), however short the window, down
// to nothing: the toolbar and the bar never lie over the picture.
struct CascadeWindowInput {
    int innerWidth = 0;
    int innerHeight = 0;
    int toolbarHeight = 0;
    bool statusBar = false;
    int statusBarHeight = 0; // all its rows
};
struct CascadeWindowLayout {
    int pictureTop = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int statusBarTop = 0; // at the window's bottom, never over the picture or the toolbar
};
CascadeWindowLayout cascadeWindowLayout(const CascadeWindowInput &in);

// Keeps an origin inside the picture: 1..W - 1 and 1..H - 1 (so the stored ratios never divide by 0).
QPoint clampOrigin(QPoint origin, int W, int H);

// The origin from the stored ratios: round(W / Xc), round(H / Yc); a ratio that is missing, not a
// number or not above 0 is replaced by its default. The origin stays inside the picture.
QPoint cascadeOrigin(int W, int H, std::optional<double> xc, std::optional<double> yc);

// The ratios stored for an origin: W / X0 and H / Y0.
struct OriginRatios {
    double xc = 0;
    double yc = 0;
};
OriginRatios originRatios(int W, int H, QPoint origin);

// A drag keeps moving the origin only while the mouse is more than 30 pixels inside every edge.
bool originDragInside(double x, double y, int W, int H);

// Spectrum i's frame: corners (x1, y1) and (x2, y2), right and bottom edges not included.
struct FrameRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const FrameRect &) const = default;
};

struct CascadeGeometry {
    int W = 0, H = 0, N = 0;
    int X0 = 0, Y0 = 0;
    int Lx = 0;    // frequency axis of each spectrum, X0 - 30
    int Ly = 0;    // height of each spectrum, H - Y0 - 30
    double dx = 0; // shift to the left from one spectrum to the next
    double dy = 0; // shift downwards
    // Axes and spectra need a positive length and height.
    bool drawable() const { return Lx >= 1 && Ly >= 1 && N >= 2; }
    FrameRect frame(int i) const;
    int left(int i) const; // xl: the left end of spectrum i
    int base(int i) const; // yb: its base line
};
CascadeGeometry cascadeGeometry(int W, int H, int N, QPoint origin);

// Ticks of the frequency axis under the front spectrum: x = 30, 30 + Lx / G, ... up to X0 + 1,
// labelled 0, 1, ..., 10, 20, ...; none without a positive length.
std::vector<GridLine> cascadeFrequencyTicks(const CascadeGeometry &g, int G);
// Ticks of the amplitude axis: y = Y0, Y0 + Ly / 10, ... up to H - 30, labelled FS, FS - FS/10, ...
// (the extra "0" tick at the base is the renderer's); none without a positive height.
std::vector<GridLine> cascadeAmplitudeTicks(const CascadeGeometry &g, int32_t fullScale);
// The axis labels as the picture writes them: each frequency tick's number centred on it along the
// bottom text row, then each amplitude tick's number centred in the left margin with its top on
// the tick, then the "0" of the base line; a label that the picture's edge would cut or that would
// run into one before it is left out (its tick stays). The amplitude numbers read value / divisor.
std::vector<axislabels::Label> cascadeLabels(const CascadeGeometry &g, int G, int32_t fullScale, double divisor,
                                             const axislabels::TextWidth &width, int textHeight);
// The four depth edges joining the front and back frames.
std::array<QLine, 4> cascadeDepthEdges(const CascadeGeometry &g);

// ---- Blocks ----

// Samples per block: SignalDataN / N rounded (halves to even); 0 for N below 1.
int32_t cascadeBlockLength(int32_t signalDataN, int32_t N);
// The rows the cascade cuts into its blocks: those of the record that hold samples (on a page of
// a continuous record only the rows recorded or read, rowsHeld), never the empty rows past them.
int32_t cascadeRows(const MeasurementState &s);
// Points of each block's transform: the largest power of two within both the block and the FFT
// block size; 0 when that is below 2 (no spectrum).
int32_t cascadeTransformLength(int32_t blockLength, int32_t blockSizeFFT);

// One block's amplitude spectrum, computed in buffers of its own (the shared spectrum results stay
// as they are).
class CascadeBlockSpectrum {
public:
    // Block i (from 0) of channel ch, the blocks `blockLength` samples long (the length the window's
    // last search of the maximum used, so that blocks and amplitude scale agree); false when there is
    // no spectrum to compute (no FFT block size, a block below 2 samples, a channel outside 1..32, a
    // kernel missing, a block that starts past the rows holding samples). A block that runs past the
    // samples in use is filled up with zeros.
    bool computeBlock(const MeasurementState &s, const SpectrKernels &kernels, int ch, int i, int32_t blockLength);
    // Amplitude of line k (1 .. lines() - 1).
    double amp(int32_t k) const { return amp_[static_cast<std::size_t>(k - 1)]; }
    int32_t lines() const { return lines_; }
    double step() const { return step_; }
    int32_t max() const { return max_; }

private:
    std::vector<double> re_, im_, amp_;
    int32_t lines_ = 0;
    int32_t max_ = 0;
    double step_ = 0;
};

// The largest block maximum over the N blocks of channel ch, each cascadeBlockLength(cascadeRows, N)
// samples long; 0 with no FFT block size.
int32_t cascadeMaximum(const MeasurementState &s, const SpectrKernels &kernels, int ch, int N,
                       CascadeBlockSpectrum &work);

// Block i's spectrum on the picture: line k at x = round(xl + o), height a / P above the base line
// yb, the offset o following the decades of the axis (at most three: nothing above 1000 Hz).
SpectrTrace cascadeBlockTrace(const CascadeGeometry &g, int i, int G, const CascadeBlockSpectrum &block,
                              double amplitudePerPixel, bool graph);

} // namespace spectrview
