// What the spectrum and cascade windows need of the main window: the values of their view options,
// their pop-up menus, the smaller recompute step and the cascade's diagram-type switch. The main
// window fills these in; tests put in their own.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

namespace spectrview {

struct SpectrViewHost {
    // A view option by its menu item ("mnuSpectrGarmonicaN"): 1 or 0 for a toggle, the checked item
    // of a group, the group's none value (-1 for the cursor, 0 for the evaluation) when none is.
    std::function<int(const QString &item)> optionValue;
    // Pops up a menu of the main window ("mnuSpectr", "mnuSpectrum") at a screen position.
    std::function<void(const QString &menu, QPoint globalPos)> popupMenu;
    std::function<void()> RecountSpectr;
    // frmMain.SpectrumViewTypeChange: 0 bars, 1 graph.
    std::function<void(int16_t index)> SpectrumViewTypeChange;
};

SpectrViewHost &spectrViewHost();
// The host before a main window provides one: every option at its default, nothing to call.
SpectrViewHost defaultSpectrViewHost();
// The option's value through the host (its default without one).
int spectrOption(const char *item);

} // namespace spectrview
