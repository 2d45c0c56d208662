/*
 * Turns the measurement state into lists of on/off settings for menu items, toolbar buttons and
 * status panels, without touching any widget itself. One list depends on the current channel's
 * type, the other on whether a measurement runs, and neither is merged with the other. Both are
 * built afresh on each call and no state is kept between calls. The remaining functions answer
 * single questions about view names, tachometer channels and shortcut scope.
 */
#include "shell/commandEnabling.h"

#include "core/modValue.h"

#include <QKeySequence>

namespace enabling {
namespace {

constexpr int kRunout = 0, kVibration = 1, kTachometer = 3, kCoil = 4, kVoltage = 5;

// Appends one setting for the menu item and, unless `button` is null, a second with the same state
// for the toolbar button, so the pair can't drift apart.
void add(std::vector<Setting> &out, const char *menu, const char *button, bool on)
{
    out.push_back({Target::MenuItem, QString::fromLatin1(menu), -1, on});
    if (button)
        out.push_back({Target::ToolButton, QString::fromLatin1(button), -1, on});
}

} // namespace

std::vector<Setting> byChannelType(const MeasurementState &s)
{
    const int ch = s.FirstChannelActive;
    // The channel number is checked before it is used to look up a type; outside 1..32 the list is
    // empty.
    if (ch < 1 || ch > 32)
        return {};
    const int type = s.ChannelType(ch);

    bool tachometerLine, spectr, spectrum, orbit, forma;
    switch (type) {
    case kRunout:
    case kVibration:
        tachometerLine = false;
        spectr = spectrum = true;
        // Channels 31 and 32 never pair: the bound is below 31.
        orbit = ch < 31 && s.ChannelType(ch + 1) == type;
        forma = false;
        break;
    case kTachometer:
        tachometerLine = true;
        spectr = spectrum = orbit = forma = false;
        break;
    case kCoil:
        tachometerLine = false;
        spectr = true;
        spectrum = orbit = false;
        forma = true;
        break;
    case kVoltage:
        tachometerLine = false;
        spectr = spectrum = true;
        orbit = forma = false;
        break;
    // An empty list means "change nothing", which differs from a list that switches everything
    // off.
    default:
        return {};
    }

    std::vector<Setting> out;
    add(out, "mnuSignalOtmetchick", nullptr, tachometerLine);
    add(out, "mnuViewSpectr", "Spectr", spectr);
    add(out, "mnuViewSpectrum", "Spectrum", spectrum);
    add(out, "mnuViewTraectoia", "Traectoria", orbit);
    add(out, "mnuViewFormaRotor", "FormaRotor", forma);
    add(out, "mnuViewFormaRotorDiagram", "FormaRotorDiagram", forma);
    add(out, "mnuViewFormaRotorSpectr", "FormaRotorSpectr", forma);
    return out;
}

QString formaViewsTip()
{
    return QStringLiteral("Форма ротора строится по каналу витка: выберите текущим канал типа «Виток» "
                          "(нужен и включенный канал отметчика)");
}

bool isFormaView(const QString &name)
{
    // Menu names and button keys are both listed since either may be passed; the comparison is
    // exact, including case.
    for (const char *n : {"mnuViewFormaRotor", "mnuViewFormaRotorDiagram", "mnuViewFormaRotorSpectr", "FormaRotor",
                          "FormaRotorDiagram", "FormaRotorSpectr"})
        if (name == QLatin1String(n))
            return true;
    return false;
}

bool tachometerChannelOn(const MeasurementState &s)
{
    // With differential inputs only 1..16 count: a tachometer channel switched on at 20 is then
    // ignored.
    const int n = s.ChannelDifferential == 1 ? 16 : 32;
    for (int i = 1; i <= n; ++i)
        if (s.ChannelOn(i) == 1 && s.ChannelType(i) == kTachometer)
            return true;
    return false;
}

std::vector<Setting> byRunningState(const MeasurementState &s, bool running)
{
    const bool e = !running;
    std::vector<Setting> out;
    add(out, "mnuFileOpen", "Open", e);
    add(out, "mnuFileSave", "Save", e);
    add(out, "mnuFileFiles", nullptr, e);
    // Pushed by itself because the menu item for copying is added below without a button.
    out.push_back({Target::ToolButton, QStringLiteral("Copy"), -1, e});
    add(out, "mnuFileImport", nullptr, e);
    add(out, "mnuFileExport", nullptr, e);
    add(out, "mnuFileCopy", nullptr, e);
    // The same copy from the views' pop-up menus.
    for (const char *item : kViewCopyItems)
        add(out, item, nullptr, e);
    add(out, "mnuFileProperty", nullptr, e);
    // Nine settings share one name and differ only in `index`, 1 to 9.
    for (int k = 1; k <= 9; ++k)
        out.push_back({Target::MenuItem, QStringLiteral("mnuFileRecentFile"), k, e});
    add(out, "mnuFileExit", nullptr, e);
    add(out, "mnuReport", nullptr, e);
    add(out, "mnuSetupReAccount", nullptr, e);
    add(out, "mnuSetupConfigs", nullptr, e);
    add(out, "mnuServiceDetectSensor", nullptr, e);
    // The channels are scanned only when nothing runs, as `e` is tested first.
    add(out, "mnuServiceOtm", nullptr, e && !tachometerChannelOn(s));
    add(out, "mnuHelpADC", "ADC", e);
    add(out, "mnuServiceDigitalLines", nullptr, e);
    add(out, "mnuServicePlayerSound", nullptr, e);
    out.push_back({Target::StatusPanel, QStringLiteral("DateTime"), -1, e});
    out.push_back({Target::StatusPanel, QStringLiteral("FileData"), -1, e});
    return out;
}

Qt::ShortcutContext shortcutContext(const QKeySequence &key)
{
    // Each standard key can have several bindings on a platform, so `key` is compared with all of
    // them; F9, for instance, matches none and gets the application-wide context.
    for (const QKeySequence::StandardKey editing :
         {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll, QKeySequence::Undo,
          QKeySequence::Redo, QKeySequence::Delete})
        if (QKeySequence::keyBindings(editing).contains(key))
            return Qt::WindowShortcut;
    return Qt::ApplicationShortcut;
}

} // namespace enabling
