// What the orbit window needs of the main window and of the recompute step: its popup-menu options,
// the popup menu itself, the two option commands its status bar runs, and the spectra and window
// values it computes at opening and in first-harmonic mode. The main window and the recompute step
// fill these in; tests put in their own.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

struct MeasurementState;

namespace orbit {

struct OrbitViewHost {
    // A toggle of the orbit menu by its item name ("mnuTraectoriaCursor").
    std::function<bool(const QString &item)> optionOn;
    // Pops up the main window's menu mnuTraectoria at a point of the screen (returns when it closes).
    std::function<void(QPoint global)> popupMenu;
    std::function<void()> TraectoriaCursorChange;
    std::function<void()> TraectoriaBeginPointView;
    // The spectra of the current channel and of the next one.
    std::function<void()> AccountOrbitSpectra;
    // One channel's spectrum and spectral peaks (ProbeAmpl(0), ProbePhase(0)), which the first
    // harmonic's ellipse is drawn from.
    std::function<void(int32_t channel)> RecountChannelProbe;
    // The window values of every channel that is on, over SignalBegin..SignalEnd; the library's
    // kernel unless replaced.
    std::function<void(MeasurementState &s)> AccountSignalMax;
    // The largest |code - ref| of channels chA and chB over rows first..last (1 <= first <= last <=
    // SignalDataN, |ref| <= 2^30) in one call; the library's window-values kernel, which spreads a
    // long window over the cores, unless replaced. Unset: the orbit walks the rows itself.
    std::function<std::pair<int32_t, int32_t>(const MeasurementState &s, int32_t chA, int32_t chB, int32_t first,
                                              int32_t last, int32_t refA, int32_t refB)>
        farthestCodes;
};

OrbitViewHost &orbitViewHost();
// The host before a main window provides one: the options at their defaults, the library's window
// values, nothing else to call.
OrbitViewHost defaultOrbitViewHost();

// The window values through the library's kernel, over the part of the window inside the record.
void librarySignalMax(MeasurementState &s);
// farthestCodes through the library's window-values kernel.
std::pair<int32_t, int32_t> libraryFarthestCodes(const MeasurementState &s, int32_t chA, int32_t chB, int32_t first,
                                                 int32_t last, int32_t refA, int32_t refB);

} // namespace orbit
