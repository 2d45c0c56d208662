// What the spectrum and cascade windows need of the main window: the values of their view options,
// their pop-up menus, the smaller recompute step, the cursor and diagram-type switches and the
// windows their status bars open. The main window fills these in; tests put in their own.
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
    // frmMain.SetTypeCursorViewSpectr (0 free, 1 bound; the kind already on switches it off) and
    // frmMain.SpectrViewTypeChange (0 bars, 1 graph).
    std::function<void(int16_t index)> SetTypeCursorViewSpectr;
    std::function<void(int16_t index)> SpectrViewTypeChange;
    // A window of the main window's window table by name ("frmSetupProbe"), shown modeless and
    // owned by the main window; whether it exists yet.
    std::function<bool(const QString &window)> windowAvailable;
    std::function<void(const QString &window)> showWindow;
};

SpectrViewHost &spectrViewHost();
// The host before a main window provides one: every option at its default, nothing to call.
SpectrViewHost defaultSpectrViewHost();
// The option's value through the host (its default without one).
int spectrOption(const char *item);

} // namespace spectrview
