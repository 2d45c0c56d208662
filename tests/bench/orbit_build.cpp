// The raw orbit of a full window: 1,048,576 samples of two probes drawn as one path into a
// 600 x 400 picture, as BuildTraectoria does it (plan, then paint), with and without marks; and
// the first-harmonic ellipse for comparison.
#include "tests/bench/benchSupport.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "views/spectral/orbitModel.h"
#include "views/spectral/orbitRender.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Fills the shared modValue with a synthetic two-channel record, which the timed loop in run()
// then plans from and paints. It runs once per benchmark call, before timing starts, so generating
// the samples costs nothing in the figures. The sample count given here must match the one given
// to window(), whose range covers the whole record.
void prepare(int32_t n, bool marks, bool noisy)
{
    resetMeasurementState();
    InitLookupTables();
    MeasurementState &s = modValue;
    s.FirstChannelActive = 1;
    s.ChannelType(1) = s.ChannelType(2) = 0;
    s.Direct(1) = QString::fromUtf8("ЛБ");
    s.Direct(2) = QString::fromUtf8("ВБ");
    s.Ku(1) = s.Ku(2) = 8.0f;
    s.ChannelColor(1) = 0x0000FF;
    s.SignalDataN = n;
    // Integer division: 1,048,576 samples give a step of 32, while 32,768 or fewer give 1, so the
    // step never reaches zero.
    s.SignalStep = n > 32768 ? n / 32768 : 1;
    // About 100 revolutions of an orbit with a second harmonic and noise.
    uint32_t seed = 12345;
    for (int32_t i = 1; i <= n; ++i) {
        const double t = 6.283185307 * 100.0 * i / n;
        // Unsigned arithmetic wraps modulo 2^32, and the fixed seed makes the noise identical on
        // every run. The top byte less 128 gives -128 to 127.
        seed = seed * 1664525u + 1013904223u;
        const double noise = noisy ? static_cast<int>(seed >> 24) - 128 : 0;
        s.SignalData(1, i) = static_cast<int16_t>(1600 * std::cos(t) + 300 * std::cos(2 * t) + noise);
        s.SignalData(2, i) = static_cast<int16_t>(1200 * std::sin(t) + noise);
        s.SignalPeak(1) = s.SignalPeak(2) = 2000;
    }
    if (marks) {
        s.TraectoriaOtmetchick = true;
        s.MarkCount = 100;
        // Sample numbers start at 1 although k starts at 0. With 1,048,576 samples the spacing is
        // 10,485, so the marks run 1, 10,486 and so on to 1,038,016, inside the record.
        for (int k = 0; k < 100; ++k)
            s.Marks(k) = 1 + k * (n / 100);
    }
}

orbit::OrbitWindowState window(int32_t n)
{
    orbit::OrbitWindowState w;
    w.DrawWidth = 600;
    w.DrawHeight = 400;
    w.OriginX = 300;
    w.OriginY = 200;
    w.TraectoriaBegin = 1;
    w.TraectoriaEnd = n;
    return w;
}

void run(benchmark::State &state, bool ellipse)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    prepare(n, state.range(1) != 0, state.range(2) != 0);
    orbit::OrbitWindowState w = window(n);
    QImage image(600, 400, QImage::Format_RGB32);
    const QFont font;
    const orbit::TextMetrics tm = orbit::metricsOf(font);
    orbit::OrbitOptions o;
    o.firstGarmonic = ellipse;
    for (auto _ : state) {
        // The image is reused, so without this the passes would paint over one another; the
        // clearing is part of the measured time.
        image.fill(Qt::white);
        const orbit::Plan p = orbit::planTraectoria(w, modValue, o, tm);
        orbit::renderPlan(image, font, p, modValue, false);
        if (auto d = orbit::directionDart(w.DrawWidth, w.DrawHeight, w.OrbitCentreX, w.OrbitCentreY, tm))
            orbit::renderDart(image, font, *d);
        benchmark::DoNotOptimize(image.constBits());
    }
    // An item is one sample index, covering both probes.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RawOrbit(benchmark::State &state) { run(state, false); }
void BM_Ellipse(benchmark::State &state) { run(state, true); }

} // namespace

// Arguments: samples, marks on, noise on.
BENCHMARK(BM_RawOrbit)
    ->Args({32768, 0, 0})
    ->Args({1048576, 0, 0})
    ->Args({1048576, 0, 1})
    ->Args({1048576, 1, 1})
    ->Unit(benchmark::kMillisecond);
// Comparable only with the raw orbit's 32,768-sample case.
BENCHMARK(BM_Ellipse)->Args({32768, 0, 0})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return benchsupport::runOffscreen<QGuiApplication>(argc, argv);
}
