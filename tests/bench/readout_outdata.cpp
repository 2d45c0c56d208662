// One refresh of the large read-out (frmViewParameters.OutData) at 1000 x 700 pixels: the text of the
// current channel computed and printed centred at the largest size that fits. The printing alone
// (computation left out), a voltage channel (window values of 32 channels x 32768 rows through the
// library) and a tachometer channel (marks of a 25 Hz pulse through the library).
//   bench_readout_outdata [calls]     (default 2000; best and median per call, ms)
#include "tests/bench/benchSupport.h"
#include "core/pictureBox.h"
#include "views/signal/frmViewParameters.h"
#include "views/signal/readoutModel.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using benchsupport::Figures;

void fillState()
{
    benchsupport::allChannelsOn(32768, 3125, 2, 1.25f);
    MeasurementState &s = modValue;
    s.SelectBegin = 0;
    s.SelectEnd = 0;
    s.FreqRotorN = 1500;
    s.ChannelType(32) = 3;
    s.OtmetchickAuto = 1;
    benchsupport::fillSines(1500, 0.0005, 31);
    for (int i = 1; i <= s.SignalDataN; ++i)
        s.SignalData(32, i) = static_cast<int16_t>(i % 125 < 6 ? 4000 : 0); // 25 marks a second
    s.UnitName = QStringLiteral("В");
    s.UnitDivisor = 1000;
}

Figures run(frmViewParameters &view, int calls)
{
    return benchsupport::timeEach(calls, [&view](int) { view.OutData(); });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    benchsupport::ScratchSettings store;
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

    std::printf("Large read-out OutData, 1000 x 700 px (best / median of %d calls, ms)\n", calls);
    std::printf("  printing only (\"%s\" at %d pt)         %8.4f / %8.4f\n", printed.toUtf8().constData(), printedSize,
                print.best, print.median);
    std::printf("  voltage channel, 32 x 32768 window values %8.4f / %8.4f\n", voltage.best, voltage.median);
    std::printf("  tachometer channel (\"%s\")  %8.4f / %8.4f\n", speedText.toUtf8().constData(), speed.best,
                speed.median);
    return 0;
}
