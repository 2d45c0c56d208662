// What the benchmark programs share: the run of the Google Benchmark ones on the offscreen platform,
// best and median of timed calls, boxes that answer at once, a settings store of their own, and the
// measurement state of a record whose channels are all on, shown and filled with sine waves.
#pragma once

#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"

#include <QByteArray>
#include <sched.h>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace benchsupport {

// The whole main of a Google Benchmark program whose benchmarks need a Qt application object
// (QGuiApplication for pictures, QApplication for windows).
template <class App>
int runOffscreen(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

struct Figures {
    double best;
    double median;
};

// Times call(i) for i = 0 .. count-1, each on its own.
template <typename F>
Figures timeEach(int count, F &&call)
{
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        call(i);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// The load average as /proc/loadavg gives it ("unknown" where there is none).
inline std::string loadAverage()
{
    std::FILE *f = std::fopen("/proc/loadavg", "r");
    if (!f)
        return "unknown";
    char buf[64] = {};
    const bool read = std::fgets(buf, sizeof buf, f) != nullptr;
    std::fclose(f);
    std::string text = read ? buf : "unknown";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The cores this process may run on (those a taskset leaves it), 0 when unknown.
inline int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Boxes answer OK at once and print their text: a missing library must not wait for a click.
class SilentDialogs : public dialogs::Provider {
public:
    SilentDialogs() : previous_(dialogs::setProvider(this)) {}
    ~SilentDialogs() override { dialogs::setProvider(previous_); }
    SilentDialogs(const SilentDialogs &) = delete;
    SilentDialogs &operator=(const SilentDialogs &) = delete;

    dialogs::Answer message(const dialogs::MessageRequest &r) override
    {
        std::fprintf(stderr, "%s\n", r.text.toLocal8Bit().constData());
        return dialogs::vbOK;
    }
    std::optional<QString> input(const dialogs::InputRequest &) override { return std::nullopt; }
    std::optional<QString> file(const dialogs::FileRequest &) override { return std::nullopt; }
    std::optional<int32_t> color(const dialogs::ColorRequest &) override { return std::nullopt; }

private:
    dialogs::Provider *previous_;
};

// The windows' settings go to a folder of their own for as long as this lives.
class ScratchSettings {
public:
    ScratchSettings() { settings::setStoreFolder(folder_.path()); }
    ~ScratchSettings() { settings::setStoreFolder(QString()); }
    ScratchSettings(const ScratchSettings &) = delete;
    ScratchSettings &operator=(const ScratchSettings &) = delete;

private:
    QTemporaryDir folder_;
};

// A fresh state with the lookup tables: `samples` rows shown whole at `freqDesc` Hz, all 32
// channels on and active with one type and one gain, the first one current.
inline void allChannelsOn(int32_t samples, int32_t freqDesc, int16_t type, float ku)
{
    resetMeasurementState();
    InitLookupTables();
    MeasurementState &s = modValue;
    s.SignalDataN = samples;
    s.SignalBegin = 1;
    s.SignalEnd = s.SignalDataN;
    s.FreqDesc = freqDesc;
    s.FirstChannelActive = 1;
    for (int c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = 1;
        s.Active(c) = 1;
        s.ChannelType(c) = type;
        s.Ku(c) = ku;
    }
}

// The oscillogram's traces of the 32 channels stacked over a picture `height` pixels high.
inline void stackTraces(int height)
{
    MeasurementState &s = modValue;
    for (int c = 1; c <= 32; ++c) {
        s.ChannelYm(c) = 32 * 2000;
        s.ChannelY(c) = height * (c - 1) / 32 + 11;
        s.ChannelColor(c) = 0x1F1F1F * (c % 7 + 1);
        s.ChannelLineWidthSignal(c) = 1;
    }
}

// Channel c of 1..channels holds amplitude * sin(i * step * c) at row i.
inline void fillSines(double amplitude, double step, int channels)
{
    MeasurementState &s = modValue;
    for (int i = 1; i <= s.SignalDataN; ++i)
        for (int c = 1; c <= channels; ++c)
            s.SignalData(c, i) = static_cast<int16_t>(amplitude * std::sin(i * step * c));
}

} // namespace benchsupport
