// One tracking move of the oscillogram's cursor over a drawn picture of 1000 x 700 pixels showing
// 32 channels x 1048576 samples: the old cross erased, the new one read out and drawn, the
// information bar filled. The free cursor, and the bound cursor writing the texts of all 32 channels
// for an open legend.
//   bench_signal_cursor [moves]     (default 2000; best and median per move, ms)
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/signalHost.h"
#include "views/signal/signalKernels.h"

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

// Boxes answer OK at once: a missing library must not wait for a click.
class SilentDialogs : public dialogs::Provider {
public:
    dialogs::Answer message(const dialogs::MessageRequest &r) override
    {
        std::fprintf(stderr, "%s\n", r.text.toLocal8Bit().constData());
        return dialogs::vbOK;
    }
    std::optional<QString> input(const dialogs::InputRequest &) override { return std::nullopt; }
    std::optional<QString> file(const dialogs::FileRequest &) override { return std::nullopt; }
    std::optional<int32_t> color(const dialogs::ColorRequest &) override { return std::nullopt; }
};

void fillState()
{
    resetMeasurementState();
    InitLookupTables();
    MeasurementState &s = modValue;
    s.SignalDataN = 1048576;
    s.SignalBegin = 1;
    s.SignalEnd = s.SignalDataN;
    s.FreqDesc = 25000;
    s.FirstChannelActive = 1;
    for (int c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = 1;
        s.Active(c) = 1;
        s.ChannelType(c) = 1;
        s.Ku(c) = 1.25f;
        s.ChannelYm(c) = 32 * 2000;
        s.ChannelY(c) = 700 * (c - 1) / 32 + 11;
        s.ChannelColor(c) = 0x1F1F1F * (c % 7 + 1);
        s.ChannelLineWidthSignal(c) = 1;
    }
    for (int i = 1; i <= s.SignalDataN; ++i)
        for (int c = 1; c <= 32; ++c)
            s.SignalData(c, i) = static_cast<int16_t>(1500 * std::sin(i * 0.0005 * c));
}

struct Figures {
    double best;
    double median;
};

Figures track(frmViewSignal &view, int moves)
{
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(moves));
    for (int i = 0; i < moves; ++i) {
        const double x = 37 + (i * 131) % 900;
        const double y = 20 + (i * 71) % 650;
        const auto t0 = Clock::now();
        view.pctSignal_MouseMove(0, 0, x, y);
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
    const int moves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    QTemporaryDir store;
    settings::setStoreFolder(store.path());
    SilentDialogs silent;
    dialogs::setProvider(&silent);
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
    // The information bar takes its own height: the window grows by it so the picture is 1000 x 700.
    view.resize(1000, 700 + (700 - view.PictureHeight));
    view.FormResize();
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
    settings::setStoreFolder(QString());

    std::printf("Cursor tracking move, 32 channels x 1048576 samples, 1000 x 700 px (best / median of %d moves, ms)\n",
                moves);
    std::printf("  free cursor                               %8.4f / %8.4f\n", free.best, free.median);
    std::printf("  bound cursor, legend texts of 32 channels %8.4f / %8.4f  (%d legend redraws)\n", bound.best,
                bound.median, legendRedraws);
    return 0;
}
