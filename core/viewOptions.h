// The view options: what each view shows (status bars, cursors, lines, diagram types, ...) and the
// three bars of the main window. One model holds every option's value; the main window's checkable
// menu items mirror it both ways, the views read it while drawing, and the settings loader fills it.
//
// An option is one of three kinds:
//  - toggle: on or off (a single checked item), stored as "True" / "False";
//  - group: exactly one item of lo..hi checked, stored as the item number;
//  - switchable group: at most one item of lo..hi checked, stored as the item number or the group's
//    none value (-1 for the cursor groups, 0 for the evaluation group).
// Every option is named after its menu item ("mnuSignalLineZero") and kept under its own settings
// key; its redraw target names what has to be redrawn or laid out again after a change.
#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace viewopt {

enum class Kind { Toggle, Group, SwitchableGroup };

enum class Redraw {
    SignalFormResize,     // the oscillogram lays itself out again
    SignalParameterBar,   // ... then fills its parameter bar when the option is now on
    SignalBuild,          // the oscillogram redraws
    SignalCursor,         // through frmMain.SetTypeCursorViewSignal
    SignalLegend,         // the floating channel legend is shown or closed
    SpectrFormResize,
    SpectrParameterBar,
    SpectrBuild,
    SpectrCursor,         // through frmMain.SetTypeCursorViewSpectr
    SpectrViewType,       // through frmMain.SpectrViewTypeChange
    SpectrumFormResize,
    SpectrumViewType,     // through frmMain.SpectrumViewTypeChange
    TraectoriaFormResize,
    TraectoriaBuild,
    TraectoriaCursor,     // through frmMain.TraectoriaCursorChange
    FormaRotorBuild,
    FormaRotorDiagramBuild,
    FormaRotorSpectrBuild,
    MainBars,             // a toolbar or the status bar of the main window is shown or hidden
};

struct OptionDef {
    const char *key;          // the menu item (array) that shows it, e.g. "mnuSignalCursor"
    const char *menu;         // the menu holding it, e.g. "mnuSignal"
    Kind kind;
    int lo = 0, hi = 0;       // item numbers of a group; 0..0 for a toggle
    int defaultValue = 0;     // toggle 0/1, group item, or the none value
    int noneValue = 0;        // switchable groups only
    const char *section;      // settings section, e.g. "Signal"
    const char *settingsKey;  // settings key, e.g. "Cursor"
    Redraw redraw;

    QString name() const { return QString::fromLatin1(key); }
    bool accepts(int value) const;  // a value the option can take
};

// Every option, grouped by menu in menu order.
const std::vector<OptionDef> &optionDefs();
const OptionDef *findOption(QStringView key);

// The text a value is stored as: "True"/"False" for toggles, decimal text for groups.
QString storedText(const OptionDef &def, int value);

class OptionStore {
public:
    OptionStore();

    int value(QStringView key) const;
    bool isOn(QStringView key) const { return value(key) != 0; }             // toggles
    bool itemChecked(QStringView key, int item) const;                       // group items
    bool isNone(QStringView key) const;                                      // switchable groups

    // Sets a value; a value the option cannot take leaves it unchanged and gives false. A toggle
    // takes any number (non-zero = on). Listeners hear of every change.
    bool setValue(QStringView key, int value);
    bool setOn(QStringView key, bool on) { return setValue(key, on ? 1 : 0); }

    // Writes the option's current value under its settings key.
    void save(QStringView key) const;

    void resetToDefaults();

    using Listener = std::function<void(const OptionDef &)>;
    int subscribe(Listener listener);
    void unsubscribe(int token);

private:
    int indexOf(QStringView key) const;
    std::vector<int> values_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextToken_ = 1;
};

// The process-wide options.
OptionStore &viewOptions();

} // namespace viewopt
