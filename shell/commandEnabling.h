// Which commands of the main window are enabled, by the type of the current channel and by whether
// a measurement runs. Plain functions over the measurement state; frmMain.RefreshToolbarMainMenu
// applies what they return to the menu items, the main toolbar's buttons and the status panels.
#pragma once

#include <QString>
#include <vector>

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

} // namespace enabling
