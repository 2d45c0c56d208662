// The spectrum window's redraw (BuildSpectr's picture): 524288 lines on a picture 1000 pixels wide
// over 0-10 kHz, dense (the library's column reduction) and, for comparison, the heaviest sparse
// case (one line per pixel in the first decade, 270000 lines drawn one by one), as bars and graph.
#include "tests/bench/benchSupport.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "views/spectral/spectrRender.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace spectrview;

constexpr int kW = 1000, kH = 400;

void setUp(double step, int32_t lines, int16_t viewType)
{
    MeasurementState &s = modValue;
    resetMeasurementState();
    InitLookupTables();
    s.BlockSizeFFTa = s.BlockSizeFFT = 1048576;
    s.FirstChannelActive = 1;
    s.ChannelType(1) = 1;
    s.ChannelColor(1) = 0x0000FF;
    s.ChannelLineWidthSpectr(1) = 1;
    s.SpectrGridCount = 37;
    s.ColorGrid = 0x3F3F3F;
    s.FreqOneGarmonic = 1.38;
    s.StepDesc = step;
    s.SpectrLines = lines;
    s.SpectrViewType = viewType;
    double max = 0;
    for (int32_t n = 1; n <= lines; ++n) {
        const double a = 40 + 30 * std::sin(n * 0.001) + (n % 977 == 0 ? 900 : 0);
        s.SpectrAmp(n) = a;
        max = std::max(max, a);
    }
    s.SpectrMax = static_cast<int32_t>(max);
}

void redraw(benchmark::State &state, double step, int32_t lines)
{
    setUp(step, lines, static_cast<int16_t>(state.range(0)));
    SpectrDrawInput in;
    in.options.garmonicaN = 20;
    in.options.evaluation = 1;
    in.background = QImage(kW, kH, QImage::Format_RGB32);
    const float start[3] = {200, 220, 240}, inc[3] = {-0.1f, -0.1f, -0.1f};
    drawBackgroundGradient(in.background, kW, kH, 1, start, inc);
    QImage image(kW, kH, QImage::Format_RGB32);
    std::vector<int32_t> columns;
    const SpectrKernels kernels = libraryKernels();
    bool dense = false;
    for (auto _ : state) {
        const SpectrDrawResult r = renderSpectr(image, in, modValue, kernels, columns);
        dense = r.dense;
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(dense ? "dense" : "sparse");
}

// 524288 lines of 0.0238 Hz (25 kHz over 1048576 points).
void BM_SpectrRedraw524288(benchmark::State &state)
{
    redraw(state, 25000.0 / 1048576, 524288);
}
BENCHMARK(BM_SpectrRedraw524288)->Arg(0)->Arg(1)->ArgName("graph")->Unit(benchmark::kMillisecond);

// The sparse limit at 1000 px: the first decade spans 270 px, so 270 lines there, 270000 in all.
void BM_SpectrRedrawSparse(benchmark::State &state)
{
    redraw(state, 10.0 / 270, 524288);
}
BENCHMARK(BM_SpectrRedrawSparse)->Arg(0)->Arg(1)->ArgName("graph")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::runOffscreen<QGuiApplication>(argc, argv);
}
