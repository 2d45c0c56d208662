// What the rotor-shape windows and the spoke dialog need of the main window: the values of their
// view options, their pop-up menus and the polar window brought up again by the spoke dialog. The
// main window fills these in; tests put in their own.
#pragma once

#include <QPoint>
#include <QString>

#include <functional>

namespace forma {

struct FormaViewHost {
    // A view option by its menu item ("mnuFormaValue"): 1 or 0 for a toggle, the checked item of a
    // group.
    std::function<int(const QString &item)> optionValue;
    // Pops up a menu of the main window ("mnuFormaRotorS") at a screen position.
    std::function<void(const QString &menu, QPoint globalPos)> popupMenu;
    // Shows the polar window (loading it when it is closed).
    std::function<void()> showFormaRotor;
};

FormaViewHost &formaViewHost();
// The host before a main window provides one: every option at its default, nothing to call.
FormaViewHost defaultFormaViewHost();
// The option's value through the host (its default without one).
int formaOption(const char *item);

} // namespace forma
