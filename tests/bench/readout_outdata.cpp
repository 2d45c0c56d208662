// One refresh of the large read-out (frmViewParameters.OutData) at 1000 x 700 pixels: the text of the
// current channel computed and printed centred at the largest size that fits. The printing alone
// (computation left out), a voltage channel (window values of 32 channels x 32768 rows through the
// library) and a tachometer channel (marks of a 25 Hz pulse through the library).
//   bench_readout_outdata [calls]     (default 2000; best and median per call, ms)
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "views/signal/frmViewParameters.h"
#include "views/signal/readoutModel.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void fillState()
{
    resetMeasurementState();
    InitLookupTables();
    MeasurementState &s = modValue;
    s.SignalDataN = 32768;
    s.SignalBegin = 1;
    s.SignalEnd = s.SignalDataN;
    s.SelectBegin = 0;
    s.SelectEnd = 0;
    s.FreqDesc = 3125;
    s.FreqRotorN = 1500;
    s.FirstChannelActive = 1;
    for (int c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = 1;
        s.Active(c) = 1;
        s.ChannelType(c) = 2;
        s.Ku(c) = 1.25f;
    }
    s.ChannelType(32) = 3;
    s.OtmetchickAuto = 1;
    for (int i = 1; i <= s.SignalDataN; ++i) {
        for (int c = 1; c <= 31; ++c)
            s.SignalData(c, i) = static_cast<int16_t>(1500 * std::sin(i * 0.0005 * c));
        s.SignalData(32, i) = static_cast<int16_t>(i % 125 < 6 ? 4000 : 0); // 25 marks a second
    }
    s.UnitName = QStringLiteral("В");
    s.UnitDivisor = 1000;
}

struct Figures {
    double best;
    double median;
};

Figures run(frmViewParameters &view, int calls)
{
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(calls));
    for (int i = 0; i < calls; ++i) {
        const auto t0 = Clock::now();
        view.OutData();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    QTemporaryDir store;
    settings::setStoreFolder(store.path());
    fillState();

    frmViewParameters view;
    view.resize(1000, 700);
    view.Form_Resize();
    if (view.pctOut->width() != 1000 || view.pctOut->height() != 700) {
        std::fprintf(stderr, "picture is %d x %d\n", view.pctOut->width(), view.pctOut->height());
        return 1;
    }

    readout::Calls library = readout::readoutCalls();
    readout::readoutCalls() = {};
    modValue.SignalLast(1) = 1234;
    run(view, 50);
    const Figures print = run(view, calls);
    const QString printed = view.lastText();
    const int printedSize = view.lastPointSize();

    readout::readoutCalls() = library;
    const Figures voltage = run(view, calls);
    modValue.FirstChannelActive = 32;
    const Figures speed = run(view, calls);
    const QString speedText = view.lastText();
    view.close();
    settings::setStoreFolder(QString());

    std::printf("Large read-out OutData, 1000 x 700 px (best / median of %d calls, ms)\n", calls);
    std::printf("  printing only (\"%s\" at %d pt)         %8.4f / %8.4f\n", printed.toUtf8().constData(), printedSize,
                print.best, print.median);
    std::printf("  voltage channel, 32 x 32768 window values %8.4f / %8.4f\n", voltage.best, voltage.median);
    std::printf("  tachometer channel (\"%s\")  %8.4f / %8.4f\n", speedText.toUtf8().constData(), speed.best,
                speed.median);
    return 0;
}
