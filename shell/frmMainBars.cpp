// The main window's toolbars, status bar, current-channel selection and notification-area icon.
#include "shell/frmMain.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "reports/frmWarning.h"
#include "shell/commandTable.h"
#include "shell/statusbar.h"
#include "shell/toolbarRules.h"
#include "shell/toolbars.h"
#include "shell/trayicon.h"

#include <QAction>
#include <QMenu>

namespace {

// Looks the icon up by type among the direct children instead of keeping a pointer. The result is
// null until buildBars has created one, so the callers below test it and do nothing without an
// icon.
TrayIcon *trayIconOf(const frmMain &m)
{
    return m.findChild<TrayIcon *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Creates both toolbars, the status bar and the notification icon, then wires their signals.
// Before this has run the refresh methods find null pointers and leave the bars alone. The public
// members hold plain Qt base types, which is why those methods cast them back with qobject_cast.
void frmMain::buildBars()
{
    auto *toolbarMain = new MainToolbar(this);
    toolbarMain->setMovable(false);
    addToolBar(toolbarMain);
    addToolBarBreak();
    auto *toolbarChannels = new ChannelToolbar(this);
    toolbarChannels->setMovable(false);
    addToolBar(toolbarChannels);
    auto *statusBar = new MainStatusBar(this);
    setStatusBar(statusBar);
    ToolbarMain = toolbarMain;
    ToolbarChannels = toolbarChannels;
    StatusBar = statusBar;

    // A button whose command nothing provides yet stays disabled.
    for (const ToolbarPosition &pos : mainToolbarLayout())
        if (const auto command = mainToolbarCommand(pos.key))
            toolbarMain->button(pos.key)->setEnabled(commands::available(command->command));
    // These two are channel toolbar buttons, so the loop over the main toolbar's layout does not
    // reach them.
    toolbarChannels->button(QStringLiteral("Setup"))->setEnabled(commands::available(u"mnuSetupChannels"));
    toolbarChannels->button(QStringLiteral("Imposition"))->setEnabled(commands::available(u"mnuViewImposition"));

    connect(toolbarMain, &MainToolbar::buttonClicked, this, &frmMain::ToolbarMain_ButtonClick);
    connect(toolbarChannels, &ChannelToolbar::buttonClicked, this, &frmMain::ToolbarChannels_ButtonClick);
    connect(toolbarChannels, &ChannelToolbar::mouseUp, this, &frmMain::ToolbarChannels_MouseUp);
    connect(statusBar, &MainStatusBar::panelClicked, this, &frmMain::StatusBar_PanelClick);

    auto *tray = new TrayIcon(TimerIcon, IconFrame, this);
    tray->onAbout = [this] { commands::showWindow(u"frmAbout", *this); };
    // The menu is looked up by name each time this is called, so it need not exist when the bars
    // are built.
    tray->onFileMenu = [this](const QPoint &at) {
        if (QMenu *file = menu(QStringLiteral("mnuFile")))
            file->popup(at);
    };

    installNoticeWindows();
}

// ---- Channel toolbar and current channel ----

void frmMain::RefreshToolbarChannels()
{
    // One state computed from modValue feeds both the toolbar and the channel menu, so the two
    // agree. Without the toolbar the menu is not refreshed either.
    auto *bar = qobject_cast<ChannelToolbar *>(ToolbarChannels);
    if (!bar)
        return;
    const ChannelToolbarState state = channelToolbarState(modValue);
    bar->apply(state, modValue);
    const QString items = QStringLiteral("mnuViewChannel");
    for (std::size_t k = 0; k < state.channels.size(); ++k) {
        // Menu items are numbered from 1 and the state's channels from 0, so channels[0] belongs
        // to mnuViewChannel(1).
        const int i = static_cast<int>(k) + 1;
        const ChannelButtonState &b = state.channels[k];
        QAction *item = menuItem(items, i);
        if (!item)
            continue;
        item->setVisible(b.menuVisible);
        if (b.menuEnabled)
            setItemEnabled(items, i, *b.menuEnabled);
        // This method sets check marks and clears none; SelectActiveChannel applies marks in
        // either state from its selection.
        if (b.menuCheck)
            item->setChecked(true);
    }
    if (QAction *item = menuItem(items, state.current))
        item->setChecked(true);
}

// Makes a channel current: menu marks first, then the stored settings, then the bars and the
// recount. An empty list of writes means there is nothing to do, and the method returns before any
// of these.
void frmMain::SelectActiveChannel(int32_t channel)
{
    const ChannelSelection selection = selectActiveChannel(modValue, channel);
    if (selection.writes.empty())
        return;
    for (const auto &[i, checked] : selection.menuChecks)
        if (QAction *item = menuItem(QStringLiteral("mnuViewChannel"), i))
            item->setChecked(checked);
    // The channels shown of a record described by a table made up for it (a WAVE file) are that
    // table's: the store keeps the user's.
    if (!modValue.UserSetupHeld) {
        // The batch lives until the closing brace, so it spans all the writes and has ended before
        // the refreshes below begin.
        const settings::Batch batch;
        for (const SettingWrite &w : selection.writes)
            settings::SaveSetting(kSettingsApp, w.section, w.key, w.value);
    }
    RefreshToolbarChannels();
    RefreshToolbarMainMenu();
    RefreshStatusBar();
    commands::RecountAll();
}

void frmMain::ToolbarChannels_ButtonClick(const QString &key, int position)
{
    // Positions 4 to 35 are the channel buttons 1 to 32: position 4 selects channel 1 and position
    // 35 channel 32. The other two buttons are told apart by key.
    if (key == QLatin1String("Setup"))
        runCommand(QStringLiteral("mnuSetupChannels"));
    else if (position >= 4 && position <= 35)
        SelectActiveChannel(position - 3);
    else if (key == QLatin1String("Imposition"))
        mnuViewImposition_Click();
}

void frmMain::ToolbarChannels_MouseUp(int button, int shift)
{
    // A result of 0 means the click steps to no channel. A step goes through the menu handler, not
    // straight to SelectActiveChannel.
    if (const int channel = steppedChannel(modValue, button, shift))
        mnuViewChannel_Click(channel);
}

// ---- Main toolbar ----

void frmMain::ToolbarMain_ButtonClick(const QString &key)
{
    // A key without a command is ignored. Going through runCommand gives a button the same path as
    // its menu item.
    if (const auto command = mainToolbarCommand(key))
        runCommand(command->command, command->index);
}

// ---- Status bar ----

void frmMain::RefreshStatusBar()
{
    if (auto *bar = qobject_cast<MainStatusBar *>(StatusBar))
        bar->apply(statusBarPanels(modValue));
    OutPathFileDataToStatusBar();
}

void frmMain::OutPathFileDataToStatusBar()
{
    if (auto *bar = qobject_cast<MainStatusBar *>(StatusBar))
        bar->showPath(modValue.PathFileData);
}

void frmMain::StatusBar_PanelClick(const QString &key)
{
    const StatusPanelClick click = statusPanelClick(key);
    switch (click.kind) {
    case StatusPanelClick::DateEditor:
        commands::showWindow(u"frmEditDateTime", *this);
        break;
    case StatusPanelClick::ObjectDialog:
        // The focus has to be stored before the command runs, since runCommand carries only a name
        // and an index and cannot pass it along.
        modValue.SetupObjectFocus = click.focus;
        runCommand(QStringLiteral("mnuSetupObject"));
        break;
    case StatusPanelClick::ChannelDialog:
        modValue.SetupChannelsFocus = click.focus;
        runCommand(QStringLiteral("mnuSetupChannels"));
        break;
    case StatusPanelClick::TachometerSetup:
        commands::showWindow(u"frmSetupOtmetchick", *this);
        break;
    case StatusPanelClick::SaveCommand:
        runCommand(QStringLiteral("mnuFileSave"));
        break;
    case StatusPanelClick::Nothing:
        break;
    }
}

// ---- Notification-area icon ----

void frmMain::AddIconToTask()
{
    const ProgramVersion v = programVersion();
    if (TrayIcon *tray = trayIconOf(*this))
        tray->AddIconToTask(v.major, v.minor, v.revision);
}

void frmMain::RestoreIconToTask()
{
    if (TrayIcon *tray = trayIconOf(*this))
        tray->RestoreIconToTask();
}

void frmMain::DeleteIconFromTask()
{
    if (TrayIcon *tray = trayIconOf(*this))
        tray->DeleteIconFromTask();
}

void frmMain::TimerIcon_Timer()
{
    if (TrayIcon *tray = trayIconOf(*this))
        tray->TimerIcon_Timer();
}

void frmMain::Picture1_MouseMove(int message)
{
    if (TrayIcon *tray = trayIconOf(*this))
        tray->Picture1_MouseMove(message);
}
