// What the oscillogram window needs of the main window: its signal-menu options, the smaller
// recompute step, the rotation-speed panel of its status bar and the channel legend.
// The main window fills these in; tests put in their own.
#pragma once

#include "core/modValue.h"

#include <QPoint>
#include <QString>
#include <functional>

namespace signalview {

struct SignalViewHost {
    // A toggle of the signal menu by its item name ("mnuSignalLineZero").
    std::function<bool(const QString &item)> optionOn;
    // Item 0 (free cursor) or 1 (bound cursor) of mnuSignalCursor.
    std::function<bool(int item)> cursorItemChecked;
    std::function<void()> RecountSpectr;
    // The oscillogram has found the tachometer marks of what it draws: the main status bar's panel
    // "FreqRotor" follows the record's speed.
    std::function<void()> rotorSpeedPanel;
    std::function<void()> showLegend;   // frmViewColorProperty, modeless, owned by the main window
    std::function<void()> unloadLegend;
    // True when the recompute step that draws has just found the tachometer marks of this data and
    // window (the drawing then uses them as they are); empty or false: the drawing finds them.
    std::function<bool()> marksKnown;
    // The current channel's band values as the parameter bar shows them, asked for when they are
    // neither held nor asked for yet; empty: none known (they read as pending).
    std::function<ShownBands()> bandValues;
    // The legend draws its rows anew after the bound cursor wrote LegendText; the legend window
    // puts it in while it is open.
    std::function<void()> redrawLegend;
    // The main window's menu mnuSignal as a pop-up at a global position.
    std::function<void(QPoint global)> popupMenu;
    // frmMain.SetTypeCursorViewSignal, SignalLineCenter and SignalBeginPoint.
    std::function<void(int index)> SetTypeCursorViewSignal;
    std::function<void()> SignalLineCenter;
    std::function<void()> SignalBeginPoint;
    // The enabled state of a main-window menu item by name; an item without a handler stays off.
    std::function<void(const QString &item, bool enabled)> setItemEnabled;
};

SignalViewHost &signalViewHost();
// The host before a main window provides one: the parameter bar on, every other option off, and
// nothing to call.
SignalViewHost defaultSignalViewHost();

} // namespace signalview
