// Which commands of the main window are enabled, by the type of the current channel and by whether
// a measurement runs. Plain functions over the measurement state; frmMain.RefreshToolbarMainMenu
// applies what they return to the menu items, the main toolbar's buttons and the status panels.
#pragma once

#include <QString>
#include <Qt>
#include <vector>

class QKeySequence;

struct MeasurementState;

namespace enabling {

enum class Target { MenuItem, ToolButton, StatusPanel };

struct Setting {
    Target target;
    QString name;   // menu item ("mnuViewSpectr"), toolbar button key ("Spectr") or panel key ("DateTime")
    int index;      // item number of a menu array, -1 otherwise
    bool enabled;
    bool operator==(const Setting &) const = default;
};

// The settings by the current channel's type. Empty for the types that change nothing (strain,
// pressure, temperature, displacement, power, or a type code out of range), so that those items
// keep what the previous call left.
std::vector<Setting> byChannelType(const MeasurementState &s);

// The rotor-shape views are drawn from the pole-passage coil's channel and the tachometer's: while the
// current channel is of another type their commands are greyed, and their menu items and buttons
// tell why with this tip.
QString formaViewsTip();
// Whether `name` (a menu item or a toolbar button key) opens one of the rotor-shape views.
bool isFormaView(const QString &name);

// True when some channel that is on (among the 16 or 32 inputs in use) is a tachometer channel.
bool tachometerChannelOn(const MeasurementState &s);

// The "Копировать" items of the views' pop-up menus: they run File > Копировать and follow its
// enabled state.
inline constexpr const char *kViewCopyItems[] = {"mnuSignalCopy",     "mnuSpectrCopy", "mnuSpectrumCopy",
                                                 "mnuTraectoriaCopy", "mnuFormaCopy",  "mnuDiagramaCopy",
                                                 "mnuSpectrFormsCopy"};

// The settings by the running state; the artificial tachometer is also disabled while a tachometer
// channel is on.
std::vector<Setting> byRunningState(const MeasurementState &s, bool running);

// Where a main-window command's shortcut works: in every window of the program that no modal dialog
// covers (the channel legend, the tool windows, the views), so that F9 stops a record and Shift+F8
// changes the layout whichever of them has the focus; the standard editing keys (copy, select all
// and the like) only while the main window has it, since in another window they act on that
// window's own texts and lists. A disabled command's shortcut does nothing in any window.
Qt::ShortcutContext shortcutContext(const QKeySequence &key);

} // namespace enabling
