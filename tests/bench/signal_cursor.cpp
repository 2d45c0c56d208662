// One tracking move of the oscillogram's cursor over a drawn picture of 1000 x 700 pixels showing
// 32 channels x 1048576 samples: the old cross erased, the new one read out and drawn, the
// information bar filled. The free cursor, and the bound cursor writing the texts of all 32 channels
// for an open legend.
//   bench_signal_cursor [moves]     (default 2000; best and median per move, ms)
#include "tests/bench/benchSupport.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/signalHost.h"
#include "views/signal/signalKernels.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using benchsupport::Figures;

void fillState()
{
    benchsupport::allChannelsOn(1048576, 25000, 1, 1.25f);
    benchsupport::stackTraces(700);
    benchsupport::fillSines(1500, 0.0005, 32);
}

Figures track(frmViewSignal &view, int moves)
{
    return benchsupport::timeEach(moves, [&view](int i) {
        view.pctSignal_MouseMove(0, 0, 37 + (i * 131) % 900, 20 + (i * 71) % 650);
    });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    benchsupport::ScratchSettings store;
    benchsupport::SilentDialogs silent;
    fillState();

    int cursorItem = 0;
    signalview::SignalViewHost &host = signalview::signalViewHost();
    host.optionOn = [](const QString &item) { return item == QLatin1String("mnuSignalStatusBar"); };
    host.cursorItemChecked = [&cursorItem](int item) { return item == cursorItem; };
    host.setItemEnabled = [](const QString &, bool) {};
    int legendRedraws = 0;
    host.redrawLegend = [&legendRedraws] { ++legendRedraws; };

    frmViewSignal view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.resize(1000, 700);
    view.FormResize();
    // The bars take their own room: the window grows by it until the picture is 1000 x 700.
    for (int i = 0; i < 5 && (view.PictureWidth != 1000 || view.PictureHeight != 700); ++i) {
        view.resize(view.width() + 1000 - view.PictureWidth, view.height() + 700 - view.PictureHeight);
        view.FormResize();
    }
    if (view.PictureWidth != 1000 || view.PictureHeight != 700) {
        std::fprintf(stderr, "picture is %d x %d\n", view.PictureWidth, view.PictureHeight);
        return 1;
    }
    view.BuildSignal();

    track(view, 50); // warm
    const Figures free = track(view, moves);
    cursorItem = 1;
    modValue.ColorPropertyShown = true;
    const Figures bound = track(view, moves);
    modValue.ColorPropertyShown = false;
    view.close();

    std::printf("Cursor tracking move, 32 channels x 1048576 samples, 1000 x 700 px (best / median of %d moves, ms)\n",
                moves);
    std::printf("  free cursor                               %8.4f / %8.4f\n", free.best, free.median);
    std::printf("  bound cursor, legend texts of 32 channels %8.4f / %8.4f  (%d legend redraws)\n", bound.best,
                bound.median, legendRedraws);
    return 0;
}
