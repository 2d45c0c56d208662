/*
 * Keeps the fixed table of view options and the store of their current values. The store's values
 * lie in the same order as the table's rows, so one index, found from the option's key, serves
 * both. A change passes the option's own check, is put in place and is then reported to the
 * listeners, which receive the option's definition and read the new value back from the store.
 * Changing a value does not write it to the settings; that takes a separate call to save.
 */
#include "core/viewOptions.h"

#include "platform/settings/settings.h"

#include <algorithm>

namespace viewopt {
namespace {

// Short names that keep the table rows below readable.
constexpr Kind T = Kind::Toggle;
constexpr Kind G = Kind::Group;
constexpr Kind S = Kind::SwitchableGroup;

// The numbers in a row are lo, hi, default and none value. The evaluation row, 1, 3, 0, 0, thus
// accepts items 1 to 3 or 0 for none and starts at none, while the cursor rows use -1 because 0 is
// a real item there. Keys must be unique, since a lookup stops at the first match. Several menus
// share the section "FormaRotor", so their settings keys must differ from each other too.
const std::vector<OptionDef> kOptions = {
    // The oscillogram.
    {"mnuSignalStatusBarParameter", "mnuSignal", T, 0, 0, 1, 0, "Signal", "StatusBarParameter", Redraw::SignalParameterBar},
    {"mnuSignalControl", "mnuSignal", T, 0, 0, 1, 0, "Signal", "Control", Redraw::SignalFormResize},
    {"mnuSignalStatusBar", "mnuSignal", T, 0, 0, 1, 0, "Signal", "StatusBar", Redraw::SignalFormResize},
    {"mnuSignalCursor", "mnuSignal", S, 0, 1, -1, -1, "Signal", "Cursor", Redraw::SignalCursor},
    {"mnuSignalScaleX", "mnuSignal", T, 0, 0, 1, 0, "Signal", "ScaleX", Redraw::SignalBuild},
    {"mnuSignalScaleY", "mnuSignal", T, 0, 0, 1, 0, "Signal", "ScaleY", Redraw::SignalBuild},
    {"mnuSignalLineCenter", "mnuSignal", T, 0, 0, 0, 0, "Signal", "LineCenter", Redraw::SignalBuild},
    {"mnuSignalLineZero", "mnuSignal", T, 0, 0, 1, 0, "Signal", "LineZero", Redraw::SignalBuild},
    {"mnuSignalOtmetchickLine", "mnuSignal", T, 0, 0, 1, 0, "Signal", "OtmetchickLine", Redraw::SignalBuild},
    {"mnuSignalBeginPoint", "mnuSignal", T, 0, 0, 0, 0, "Signal", "BeginPoint", Redraw::SignalBuild},
    {"mnuSignalOtmetchick", "mnuSignal", T, 0, 0, 1, 0, "Signal", "Otmetchick", Redraw::SignalBuild},
    {"mnuSignalViewColorProperty", "mnuSignal", T, 0, 0, 1, 0, "Signal", "SignalViewColorProperty", Redraw::SignalLegend},
    // The spectrum.
    {"mnuSpectrStatusBarParameter", "mnuSpectr", T, 0, 0, 1, 0, "Spectr", "StatusBarParameter", Redraw::SpectrParameterBar},
    {"mnuSpectrStatusBar", "mnuSpectr", T, 0, 0, 1, 0, "Spectr", "StatusBar", Redraw::SpectrFormResize},
    {"mnuSpectrCursor", "mnuSpectr", S, 0, 1, -1, -1, "Spectr", "Cursor", Redraw::SpectrCursor},
    {"mnuSpectrGarmonicaN", "mnuSpectr", G, 0, 20, 0, 0, "Spectr", "ViewGarmonic", Redraw::SpectrBuild},
    {"mnuSpectrLinesProbeFreq", "mnuSpectr", T, 0, 0, 0, 0, "Spectr", "ViewLinesProbeFreq", Redraw::SpectrBuild},
    {"mnuSpectrViewType", "mnuSpectr", G, 0, 1, 1, 0, "Spectr", "SpectrViewType", Redraw::SpectrViewType},
    {"mnuSpectrEvaluation", "mnuSpectr", S, 1, 3, 0, 0, "Spectr", "Evaluation", Redraw::SpectrBuild},
    // The cascade spectrum.
    {"mnuSpectrumStatusBar", "mnuSpectrum", T, 0, 0, 1, 0, "Spectrum", "StatusBar", Redraw::SpectrumFormResize},
    {"mnuSpectrumViewType", "mnuSpectrum", G, 0, 1, 1, 0, "Spectrum", "SpectrumViewType", Redraw::SpectrumViewType},
    // The orbit.
    {"mnuTraectoriaStatusBar", "mnuTraectoria", T, 0, 0, 1, 0, "Traectoria", "StatusBar", Redraw::TraectoriaFormResize},
    {"mnuTraectoriaCursor", "mnuTraectoria", T, 0, 0, 0, 0, "Traectoria", "Cursor", Redraw::TraectoriaCursor},
    {"mnuTraectoriaFirstGarmonic", "mnuTraectoria", T, 0, 0, 0, 0, "Traectoria", "TraectoriaFirstGarmonic", Redraw::TraectoriaBuild},
    {"mnuTraectoriaCenterRotor", "mnuTraectoria", T, 0, 0, 1, 0, "Traectoria", "CenterRotor", Redraw::TraectoriaBuild},
    {"mnuTraectoriaOtmetchick", "mnuTraectoria", T, 0, 0, 1, 0, "Traectoria", "TraectoriaOtmetchick", Redraw::TraectoriaBuild},
    {"mnuTraectoriaBeginPoint", "mnuTraectoria", T, 0, 0, 1, 0, "Traectoria", "BeginPoint", Redraw::TraectoriaBuild},
    // The polar rotor shape.
    {"mnuFormaView", "mnuFormaRotorS", G, 0, 1, 1, 0, "FormaRotor", "FormaView", Redraw::FormaRotorBuild},
    {"mnuFormaViewColor", "mnuFormaRotorS", T, 0, 0, 0, 0, "FormaRotor", "FormaViewColor", Redraw::FormaRotorBuild},
    {"mnuFormaViewScale", "mnuFormaRotorS", T, 0, 0, 0, 0, "FormaRotor", "FormaViewScale", Redraw::FormaRotorBuild},
    {"mnuFormaValue", "mnuFormaRotorS", T, 0, 0, 0, 0, "FormaRotor", "FormaValue", Redraw::FormaRotorBuild},
    // The per-pole chart.
    {"mnuDiagramaViewType", "mnuFormaRotorDiagrams", G, 1, 2, 1, 0, "FormaRotor", "DiagramaViewType", Redraw::FormaRotorDiagramBuild},
    {"mnuDiagramaView", "mnuFormaRotorDiagrams", G, 1, 2, 1, 0, "FormaRotor", "DiagramaView", Redraw::FormaRotorDiagramBuild},
    {"mnuDiagramaViewColor", "mnuFormaRotorDiagrams", T, 0, 0, 0, 0, "FormaRotor", "DiagramaViewColor", Redraw::FormaRotorDiagramBuild},
    {"mnuDiagramaViewScale", "mnuFormaRotorDiagrams", T, 0, 0, 0, 0, "FormaRotor", "DiagramaViewScale", Redraw::FormaRotorDiagramBuild},
    {"mnuDiagramaValue", "mnuFormaRotorDiagrams", T, 0, 0, 0, 0, "FormaRotor", "DiagramaValue", Redraw::FormaRotorDiagramBuild},
    // The spectrum of shapes.
    {"mnuSpectrFormsValue", "mnuFormaRotorSpectrs", T, 0, 0, 0, 0, "FormaRotor", "SpectrFormsValue", Redraw::FormaRotorSpectrBuild},
    // The bars of the main window.
    {"mnuViewToolbarMain", "mnuView", T, 0, 0, 1, 0, "Config", "ViewToolbarMain", Redraw::MainBars},
    {"mnuViewToolbarChannels", "mnuView", T, 0, 0, 1, 0, "Config", "ViewToolbarChannels", Redraw::MainBars},
    {"mnuViewStatusBar", "mnuView", T, 0, 0, 1, 0, "Config", "ViewStatusBar", Redraw::MainBars},
};

} // namespace

// A toggle takes any number because setValue reduces it to 0 or 1 afterwards. A plain group has no
// way out of its range: mnuDiagramaView, with items 1 to 2, refuses 0.
bool OptionDef::accepts(int value) const
{
    switch (kind) {
    case Kind::Toggle: return true;
    case Kind::Group: return value >= lo && value <= hi;
    case Kind::SwitchableGroup: return value == noneValue || (value >= lo && value <= hi);
    }
    return false;
}

const std::vector<OptionDef> &optionDefs()
{
    return kOptions;
}

// Compares the exact key, case included. The pointer leads into the constant table, so it stays
// valid while the program runs; an unknown key gives nullptr.
const OptionDef *findOption(QStringView key)
{
    for (const OptionDef &d : kOptions)
        if (key == QLatin1StringView(d.key))
            return &d;
    return nullptr;
}

// Does not check the value against the option: a group's number is written as it is, the none
// value included, so an empty cursor group is stored as "-1".
QString storedText(const OptionDef &def, int value)
{
    if (def.kind == Kind::Toggle)
        return value != 0 ? QStringLiteral("True") : QStringLiteral("False");
    return QString::number(value);
}

// The reset also gives values_ its size, which every indexed access below relies on. No listener
// can be registered yet, so none is called.
OptionStore::OptionStore()
{
    resetToDefaults();
}

// The result is valid for kOptions and values_ alike; -1 means an unknown key, and callers must
// test for it before indexing.
int OptionStore::indexOf(QStringView key) const
{
    for (std::size_t i = 0; i < kOptions.size(); ++i)
        if (key == QLatin1StringView(kOptions[i].key))
            return static_cast<int>(i);
    return -1;
}

// An unknown key gives 0, which looks the same as a toggle that is off. isOn builds on this value
// and suits toggles only: a cursor group at none holds -1 and would count as on.
int OptionStore::value(QStringView key) const
{
    const int i = indexOf(key);
    return i < 0 ? 0 : values_[static_cast<std::size_t>(i)];
}

// For a toggle the item number is ignored.
bool OptionStore::itemChecked(QStringView key, int item) const
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    const OptionDef &d = kOptions[static_cast<std::size_t>(i)];
    if (d.kind == Kind::Toggle)
        return values_[static_cast<std::size_t>(i)] != 0;
    // The range test keeps the none value from passing as an item: with the evaluation group at 0,
    // asking for item 0 gives false because its items start at 1.
    return item >= d.lo && item <= d.hi && values_[static_cast<std::size_t>(i)] == item;
}

// An unknown key counts as none.
bool OptionStore::isNone(QStringView key) const
{
    const int i = indexOf(key);
    if (i < 0)
        return true;
    const OptionDef &d = kOptions[static_cast<std::size_t>(i)];
    // The kind has to be tested as well, because plain groups also carry a noneValue of 0;
    // mnuFormaView at item 0 would otherwise be taken for none.
    return d.kind == Kind::SwitchableGroup && values_[static_cast<std::size_t>(i)] == d.noneValue;
}

// True means the value was acceptable, not that it changed: setting the current value again gives
// true and calls no listener.
bool OptionStore::setValue(QStringView key, int value)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    const OptionDef &d = kOptions[static_cast<std::size_t>(i)];
    if (!d.accepts(value))
        return false;
    // Reduced before the comparison, so setting 5 on a toggle that is already on is no change.
    if (d.kind == Kind::Toggle)
        value = value != 0 ? 1 : 0;
    int &slot = values_[static_cast<std::size_t>(i)];
    if (slot != value) {
        slot = value;
        // The loop runs over a copy so that a listener may subscribe or unsubscribe during the
        // call. One removed meanwhile is still called in this round, and one added hears only of
        // later changes. The value is already in place, so listeners read the new one.
        const auto listeners = listeners_;
        for (const auto &entry : listeners)
            entry.second(d);
    }
    return true;
}

// Writes what the store holds now, so call it after setValue; an unknown key writes nothing.
void OptionStore::save(QStringView key) const
{
    const OptionDef *d = findOption(key);
    if (!d)
        return;
    settings::SaveSetting(QStringLiteral("Varnetrix"), QString::fromLatin1(d->section),
                          QString::fromLatin1(d->settingsKey), storedText(*d, value(key)));
}

// Only options whose value differs from the default are reported. The walk follows the table, so a
// listener called for one option may still see old values in later rows.
void OptionStore::resetToDefaults()
{
    // Does real work only on the first call, where the new slots start at 0; later calls find the
    // size already right.
    values_.resize(kOptions.size());
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        const int v = kOptions[i].defaultValue;
        if (values_[i] != v) {
            values_[i] = v;
            // Copied afresh for each changed option, so a listener removed during one report is no
            // longer called for the next option.
            const auto listeners = listeners_;
            for (const auto &entry : listeners)
                entry.second(kOptions[i]);
        }
    }
}

// Tokens count up from 1 and are not reused after an unsubscribe. The store keeps the callable
// until then, so whatever it refers to must live at least as long as the subscription.
int OptionStore::subscribe(Listener listener)
{
    listeners_.emplace_back(nextToken_, std::move(listener));
    return nextToken_++;
}

// An unknown token changes nothing. The remaining listeners keep their order, which is the order
// they are called in.
void OptionStore::unsubscribe(int token)
{
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [token](const auto &e) { return e.first == token; }),
                     listeners_.end());
}

// Built on the first call, with every option at its default. The language guards that construction
// against concurrent first calls, but the store's own methods take no lock.
OptionStore &viewOptions()
{
    static OptionStore store;
    return store;
}

} // namespace viewopt
