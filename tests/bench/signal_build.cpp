// The oscillogram's drawing of 32 shown channels x 1048576 samples at 1000 x 700 pixels (the whole
// record: one envelope per channel from the library), through the window's BuildSignal and through
// the renderer alone: with the program's kernels (the envelopes of all channels from one library
// call, spread over the library's threads, or kept on one thread with KernelThreads(1)) and with
// one library call per channel on 8 threads; beside it the library's envelopes alone, all in one
// call and one channel after another.
//   bench_signal_build [runs]     (default 25; best and median of the runs, and the load average)
#include "tests/bench/benchSupport.h"
#include "core/libraryBinding.h"
#include "library/Varnetrix.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/signalHost.h"
#include "views/signal/signalKernels.h"
#include "views/signal/signalRender.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using benchsupport::Figures;

template <typename F>
Figures measure(int runs, F &&f)
{
    f(); // warm: threads, fonts, pages of the matrix
    return benchsupport::timeEach(runs, [&f](int) { f(); });
}

void fillState()
{
    benchsupport::allChannelsOn(1048576, 25000, 1, 1.25f);
    benchsupport::stackTraces(700);
    MeasurementState &s = modValue;
    s.ColorGrid = s.ColorText = 0x3F3F3F;
    uint32_t noise = 12345;
    for (int i = 1; i <= s.SignalDataN; ++i)
        for (int c = 1; c <= 32; ++c) {
            noise = noise * 1664525u + 1013904223u;
            s.SignalData(c, i) =
                static_cast<int16_t>(1500 * std::sin(i * 0.0005 * c) + static_cast<int>(noise >> 24) - 128);
        }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    benchsupport::ScratchSettings store;
    benchsupport::SilentDialogs silent;
    fillState();

    MeasurementState &s = modValue;
    std::vector<int32_t> table(2000);
    if (dll::AccountDataBuildSignal(1000, 350, 1000.0 / 1048576, 0.01, 0, s.SignalData.data(), s.SignalDataN, 1,
                                    s.SignalDataN, s.Ku.data(), s.Zero.data(), s.ChannelVolume.data(),
                                    s.ChannelZeroCode.data(), table.data()) != 0) {
        std::fprintf(stderr, "the library's envelope is not available\n");
        return 1;
    }

    const Figures kernels = measure(runs, [&] {
        for (int c = 0; c < 32; ++c)
            dll::AccountDataBuildSignal(1000, 350, 1000.0 / 1048576, 0.01, c, s.SignalData.data(), s.SignalDataN, 1,
                                        s.SignalDataN, s.Ku.data(), s.Zero.data(), s.ChannelVolume.data(),
                                        s.ChannelZeroCode.data(), table.data());
    });
    std::vector<int32_t> indexes(32), zeroLines(32, 350), tables(32 * 2000);
    std::vector<double> scales(32, 0.01);
    for (int c = 0; c < 32; ++c)
        indexes[static_cast<std::size_t>(c)] = c;
    const Figures allAtOnce = measure(runs, [&] {
        dll::AccountDataBuildSignals(1000, 32, indexes.data(), zeroLines.data(), 1000.0 / 1048576, scales.data(),
                                     s.SignalData.data(), s.SignalDataN, 1, s.SignalDataN, s.Ku.data(), s.Zero.data(),
                                     s.ChannelVolume.data(), s.ChannelZeroCode.data(), tables.data());
    });

    QImage image(1000, 700, QImage::Format_RGB32);
    signalview::SignalDrawInput in;
    in.options.scaleX = in.options.scaleY = in.options.lineZero = true;
    in.font = QApplication::font();
    auto render = [&](const signalview::SignalKernels &k) {
        return measure(runs, [&] { signalview::renderOscillogram(image, in, s, k); });
    };
    const Figures spread = render(signalview::libraryKernels());
    const int32_t threadsBefore = KernelThreads(1);
    const Figures oneThread = render(signalview::libraryKernels());
    KernelThreads(threadsBefore);
    signalview::SignalKernels perChannel = signalview::libraryKernels();
    perChannel.AccountDataBuildSignals = nullptr;
    const int threads = signalview::envelopeThreads();
    signalview::setEnvelopeThreads(8);
    const Figures perChannelOn8 = render(perChannel);
    signalview::setEnvelopeThreads(threads);

    // The window: a picture of exactly 1000 x 700 (no bars, no controls).
    signalview::signalViewHost().optionOn = [](const QString &item) {
        return item == QLatin1String("mnuSignalScaleX") || item == QLatin1String("mnuSignalScaleY") ||
               item == QLatin1String("mnuSignalLineZero");
    };
    frmViewSignal view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.resize(1000, 700);
    view.FormResize();
    for (int c = 1; c <= 32; ++c)
        s.ChannelYm(c) = 32 * 2000;
    if (view.PictureWidth != 1000 || view.PictureHeight != 700) {
        std::fprintf(stderr, "picture is %d x %d\n", view.PictureWidth, view.PictureHeight);
        return 1;
    }
    const Figures window = measure(runs, [&] { view.BuildSignal(); });
    view.close();

    std::printf("BuildSignal, 32 channels x 1048576 samples, 1000 x 700 px (best / median of %d, ms); load average %s\n",
                runs, benchsupport::loadAverage().c_str());
    std::printf("  window BuildSignal                                 %8.2f / %8.2f\n", window.best, window.median);
    std::printf("  renderer, envelopes in one call                    %8.2f / %8.2f\n", spread.best, spread.median);
    std::printf("  renderer, envelopes in one call on one thread      %8.2f / %8.2f\n", oneThread.best,
                oneThread.median);
    std::printf("  renderer, one call per channel on 8 threads        %8.2f / %8.2f\n", perChannelOn8.best,
                perChannelOn8.median);
    std::printf("  library envelopes alone, all in one call           %8.2f / %8.2f\n", allAtOnce.best,
                allAtOnce.median);
    std::printf("  library envelopes alone, one channel after another %8.2f / %8.2f\n", kernels.best, kernels.median);
    return 0;
}
