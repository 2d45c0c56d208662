// The cascade window's redraw: 32 blocks of a 1048576-sample record (32768 samples each, every
// block transformed and drawn) on a picture of 1000 x 700 pixels, as bars and graph; and the
// overall maximum search that runs on opening and on each toolbar click.
#include "tests/bench/benchSupport.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "views/spectral/cascadeRender.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace spectrview;

constexpr int kW = 1000, kH = 700;

void setUp(int16_t viewType, int32_t freqDesc)
{
    MeasurementState &s = modValue;
    resetMeasurementState();
    InitLookupTables();
    s.BlockSizeFFT = 1048576;
    s.FirstChannelActive = 1;
    s.ChannelType(1) = 1;
    s.Ku(1) = 10;
    s.ChannelColor(1) = 0x0000FF;
    s.ChannelLineWidthSpectr(1) = 1;
    s.ColorCarsetSpectrum = 0xC0C0C0;
    s.SpectrGridCount = 37;
    s.SpectrumViewType = viewType;
    s.FreqDesc = freqDesc;
    s.SignalDataN = 1048576;
    for (int i = 1; i <= 1048576; ++i)
        s.SignalData(1, i) = static_cast<int16_t>(
            std::lround(3000 * std::sin(0.0117 * i) + 800 * std::sin(0.31 * i) + 150 * std::sin(0.0004 * i)));
}

void draw(benchmark::State &state, int32_t freqDesc)
{
    setUp(static_cast<int16_t>(state.range(0)), freqDesc);
    CascadeBlockSpectrum work;
    const SpectrKernels kernels = libraryKernels();
    CascadeDrawInput in;
    in.N = 32;
    in.origin = cascadeOrigin(kW, kH, 1.4, 1.9);
    in.cascadeMax = cascadeMaximum(modValue, kernels, 1, 32, work);
    in.blockLength = cascadeBlockLength(modValue.SignalDataN, 32);
    in.background = QImage(kW, kH, QImage::Format_RGB32);
    const float start[3] = {200, 220, 240}, inc[3] = {-0.1f, -0.1f, -0.1f};
    drawBackgroundGradient(in.background, kW, kH, 1, start, inc);
    QImage image(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        renderCascade(image, in, modValue, kernels, work);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// 25 kHz: 0.76 Hz lines, about 1300 drawn per block up to 1000 Hz.
void BM_Cascade32Blocks(benchmark::State &state)
{
    draw(state, 25000);
}
BENCHMARK(BM_Cascade32Blocks)->Arg(0)->Arg(1)->ArgName("graph")->Unit(benchmark::kMillisecond);

// 1 kHz: 0.03 Hz lines, every one of the 16383 lines of a block drawn.
void BM_Cascade32BlocksDenseLines(benchmark::State &state)
{
    draw(state, 1000);
}
BENCHMARK(BM_Cascade32BlocksDenseLines)->Arg(0)->Arg(1)->ArgName("graph")->Unit(benchmark::kMillisecond);

void BM_CascadeMaximum(benchmark::State &state)
{
    setUp(0, 25000);
    CascadeBlockSpectrum work;
    const SpectrKernels kernels = libraryKernels();
    for (auto _ : state)
        benchmark::DoNotOptimize(cascadeMaximum(modValue, kernels, 1, 32, work));
}
BENCHMARK(BM_CascadeMaximum)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::runOffscreen<QGuiApplication>(argc, argv);
}
