// The sound player's BuildWaveFile, which runs on every recompute step while the player is open:
// 1,048,576 samples of the current channel written as the sound file (in the user's cache folder)
// and drawn as a 600-column envelope; and its two parts alone.
#include "tests/bench/benchSupport.h"
#include "core/libraryBinding.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "datafiles/modFileWave.h"
#include "reports/frmPlayerSound.h"
#include "reports/playerSound.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void prepare()
{
    resetMeasurementState();
    InitLookupTables();
    MeasurementState &s = modValue;
    s.SignalDataN = 1048576;
    s.FreqDesc = 25600;
    s.FirstChannelActive = 1;
    s.ChannelOn(1) = 1;
    s.Ku(1) = 1;
    s.ChannelYm(1) = 2000;
    s.SignalPeak(1) = 1500;
    uint32_t seed = 1;
    for (int32_t i = 1; i <= s.SignalDataN; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.SignalData(1, i) = static_cast<int16_t>(1200 * std::sin(i * 0.002) + static_cast<int>(seed >> 25) - 64);
    }
}

void BM_BuildWaveFile(benchmark::State &state)
{
    prepare();
    frmPlayerSound *p = frmPlayerSound::Show(nullptr);
    for (auto _ : state)
        p->BuildWaveFile();
    frmPlayerSound::Unload();
}
BENCHMARK(BM_BuildWaveFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SoundFileOnly(benchmark::State &state)
{
    prepare();
    const QString path = playerSound::soundFilePath();
    for (auto _ : state)
        benchmark::DoNotOptimize(modFileWave::WriteChannelWaveFile(path, 48000));
}
BENCHMARK(BM_SoundFileOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EnvelopeOnly(benchmark::State &state)
{
    prepare();
    MeasurementState &s = modValue;
    std::vector<int32_t> envelope(2 * 600);
    for (auto _ : state)
        dll::AccountDataBuildSignal(600, 80, 600.0 / s.SignalDataN, 0.04, 0, s.SignalData.data(), s.SignalDataN, 1,
                                    s.SignalDataN, s.Ku.data(), s.Zero.data(), s.ChannelVolume.data(),
                                    s.ChannelZeroCode.data(), envelope.data());
}
BENCHMARK(BM_EnvelopeOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::runOffscreen<QApplication>(argc, argv);
}
