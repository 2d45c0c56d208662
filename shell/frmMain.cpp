/*
 * Builds the program's main window, connects the views' hosts to it, loads the settings, opens
 * data files and settles what happens on closing. A menu click goes through onTriggered and
 * runCommand to a handler looked up by item name; view options are changed through optionToggle or
 * optionGroup, which change the option store, save it and redraw through optionCall. The window
 * and the views share modValue and the option store, and a subscription to the store keeps the
 * check marks in step. To open a file, a caller puts its path in PathFileData and calls OpenFile,
 * which puts the old path back when the read fails; DataFileInMemory names the file the samples
 * came from. The constructor has to finish before MDIForm_Load, since the load looks items, menus
 * and bars up by name.
 */
#include "shell/frmMain.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "core/viewOptions.h"
#include "datafiles/frmViewFileProperty.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/windowRules.h"
#include "platform/help/help.h"
#include "platform/settings/settings.h"
#include "reports/protocolOutput.h"
#include "setup/acquisitionSetup.h"
#include "setup/setupHost.h"
#include "shell/commandEnabling.h"
#include "shell/commandTable.h"
#include "shell/fileCommands.h"
#include "shell/frmStart.h"
#include "shell/mainWindowPlace.h"
#include "shell/mdiArrangement.h"
#include "shell/mdiLayout.h"
#include "shell/modRecount.h"
#include "shell/modIconToTask.h"
#include "shell/recordMode.h"
#include "shell/statusbar.h"
#include "shell/trayicon.h"
#include "shell/viewWindows.h"
#include "views/signal/signalHost.h"
#include "views/spectral/formaHost.h"
#include "views/spectral/orbitHost.h"
#include "views/spectral/spectrHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QWindowStateChangeEvent>

#include <array>
#include <cmath>
#include <random>

using commands::ViewMethod;
using viewopt::Redraw;

namespace {

// Set by the constructor and cleared by the destructor if it still points to the window being
// destroyed, so instance() returns null before the first window and after the last.
frmMain *g_instance = nullptr;

const QString kApp = QStringLiteral("Varnetrix");

// The key of an item in items_. An index below 0 marks a single item and gives the bare name; from
// 0 on the number goes into brackets, so ("mnuViewChannel", 5) gives "mnuViewChannel(5)" and
// element 0 of a group stays distinct from a single item of that name.
QString itemKey(const QString &name, int index)
{
    return index < 0 ? name : name + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

// The upper bound of the channel loop in mnuViewImposition_Click: 16 when ChannelDifferential is
// 1, otherwise 32. With 16, the loop leaves channels 17 to 32 untouched.
int inputCount()
{
    return modValue.ChannelDifferential == 1 ? 16 : 32;
}

// True for an existing file, false for a folder. The empty path is ruled out first, so callers can
// pass a missing setting or a missing argument straight in.
bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The single way settings are written here, all under the name kApp. Callers that write several
// values in a row hold a settings::Batch around the calls.
void store(const QString &section, const QString &key, const QString &text)
{
    settings::SaveSetting(kApp, section, key, text);
}

// The menu items whose toolbar buttons follow them.
QString menuItemOfButton(const QString &key)
{
    // Built once, at the first call. The values are the names buildMenus gives the items, spelling
    // included ("mnuViewTraectoia"), because the same name has to reach commands::available. A
    // button that is not listed gives an empty name.
    static const QHash<QString, QString> map = {
        {QStringLiteral("Open"), QStringLiteral("mnuFileOpen")},
        {QStringLiteral("Save"), QStringLiteral("mnuFileSave")},
        {QStringLiteral("Copy"), QStringLiteral("mnuFileCopy")},
        {QStringLiteral("ADC"), QStringLiteral("mnuHelpADC")},
        {QStringLiteral("Spectr"), QStringLiteral("mnuViewSpectr")},
        {QStringLiteral("Spectrum"), QStringLiteral("mnuViewSpectrum")},
        {QStringLiteral("Traectoria"), QStringLiteral("mnuViewTraectoia")},
        {QStringLiteral("FormaRotor"), QStringLiteral("mnuViewFormaRotor")},
        {QStringLiteral("FormaRotorDiagram"), QStringLiteral("mnuViewFormaRotorDiagram")},
        {QStringLiteral("FormaRotorSpectr"), QStringLiteral("mnuViewFormaRotorSpectr")},
    };
    return map.value(key);
}

// A parameter bar switched on: the values it shows are made for the record in memory before it is
// filled, since while both bars were off no spectral peaks were made (the bar would show those of a
// record before) and, with the spectrum view closed, no spectrum amplitudes either. The smaller
// recompute step makes them and fills the bars of the open views; a channel without a spectrum (a
// tachometer's) has none to make, and its bar is filled as it is.
void parameterBarOn(ViewMethod fill)
{
    const MeasurementState &s = modValue;
    const int32_t ch = s.FirstChannelActive;
    // The range test stands first so that ChannelType is not asked about a channel outside 1..32.
    // Such a channel takes the same branch as type 3: the bar is filled without the recompute
    // step.
    if (ch >= 1 && ch <= 32 && s.ChannelType(ch) != 3)
        commands::RecountSpectr();
    else
        commands::callView(fill);
}

} // namespace

// ---- The settings load's view of the main window ----

class frmMain::LoadSeam final : public ConfigLoadSeam {
public:
    // Made in the window's constructor before any menu exists, so it just keeps the reference; its
    // methods look items up when the settings load calls them.
    explicit LoadSeam(frmMain &m) : m_(m) {}

    // Sends a check mark to where its truth lies: a toggle option goes into the option store, any
    // other name straight to the menu item. Neither way runs the item's command, as setChecked
    // does not emit triggered.
    void setMenuChecked(const QString &menu, bool checked) override
    {
        if (const viewopt::OptionDef *d = viewopt::findOption(menu); d && d->kind == viewopt::Kind::Toggle) {
            viewopt::viewOptions().setOn(menu, checked);
            // modValue carries a copy of this one option; optionToggle keeps the same copy for a
            // click. Setting the store without it would leave the two apart.
            if (menu == QLatin1String("mnuTraectoriaOtmetchick"))
                modValue.TraectoriaOtmetchick = checked;
            // The load does not pass through optionCall, so a change to a bar's option has to move
            // the bar itself here.
            if (d->redraw == Redraw::MainBars)
                m_.syncBars();
            return;
        }
        // A name without an item is passed over, so a setting for an unknown menu changes nothing.
        if (QAction *a = m_.menuItem(menu))
            a->setChecked(checked);
    }

    // Asks the store for an option and the menu item for other names, matching where
    // setMenuChecked puts a toggle or a plain mark. A name that is neither reads as unchecked.
    bool isMenuChecked(const QString &menu) const override
    {
        if (viewopt::findOption(menu))
            return viewopt::viewOptions().isOn(menu);
        const QAction *a = m_.menuItem(menu);
        return a && a->isChecked();
    }

    // Goes through setItemEnabled, so the load cannot enable an item that has no command behind
    // it.
    void setMenuEnabled(const QString &menu, bool enabled) override { m_.setItemEnabled(menu, -1, enabled); }

    // Chooses one item of a numbered group. For an option the store holds the choice; for other
    // groups the marks on the items are the choice.
    void checkMenuItem(const QString &menuArray, int index) override
    {
        if (const viewopt::OptionDef *d = viewopt::findOption(menuArray)) {
            auto &options = viewopt::viewOptions();
            // An index outside a switchable group means that nothing is chosen, so the group gets
            // its none value. In the other kinds something has to be chosen, and a refused index
            // falls back to the default.
            if (d->kind == viewopt::Kind::SwitchableGroup && !d->accepts(index))
                options.setValue(menuArray, d->noneValue);
            else if (!options.setValue(menuArray, index))
                options.setValue(menuArray, d->defaultValue);
            return;
        }
        // Exactly the item with this index stays checked. Index 2 in a group numbered 0 to 5
        // checks item 2 and clears the other five; an index that matches none clears the whole
        // group. Single items, whose index is below 0, are skipped.
        for (const auto &[action, item] : m_.actionItems_)
            if (item.name == menuArray && item.index >= 0)
                action->setChecked(item.index == index);
    }

    // The bars are switched through their menu options and not on the widgets, so the check mark
    // and the bar follow one value and syncBars does the showing.
    void setToolbarMainVisible(bool visible) override { setMenuChecked(QStringLiteral("mnuViewToolbarMain"), visible); }
    void setToolbarChannelsVisible(bool visible) override
    {
        setMenuChecked(QStringLiteral("mnuViewToolbarChannels"), visible);
    }
    void setStatusBarVisible(bool visible) override { setMenuChecked(QStringLiteral("mnuViewStatusBar"), visible); }
    void showFilesView() override { commands::showWindow(u"frmViewFiles", m_); }
    void SpectrViewTypeChange(int16_t viewType) override { m_.SpectrViewTypeChange(viewType); }
    void SpectrumViewTypeChange(int16_t viewType) override { m_.SpectrumViewTypeChange(viewType); }
    void mnuViewImposition_Click() override { m_.mnuViewImposition_Click(); }
    // Without a registered command the base class answers. With one, the command is run and the
    // value is then read from modValue.RefreshBlock.
    int32_t AccountRefreshBlock() override
    {
        if (!commands::procedureAvailable(QStringLiteral("AccountRefreshBlock")))
            return ConfigLoadSeam::AccountRefreshBlock();
        commands::AccountRefreshBlock();
        return modValue.RefreshBlock;
    }

private:
    // The window that owns this object through loadSeam_, so the reference stays valid for as long
    // as the seam exists.
    frmMain &m_;
};

// ---- Construction ----

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent), loadSeam_(std::make_unique<LoadSeam>(*this))
{
    // Set before the bars and menus are built, so instance() already answers during the rest of
    // the constructor, though the window is not complete yet.
    g_instance = this;
    // The window starts with the samples in memory taken for those of the file PathFileData names.
    modValue.DataFileInMemory = modValue.PathFileData;
    setObjectName(QStringLiteral("frmMain"));
    // Every window of the program shows the program's icon and keeps the rules of its dialogs.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(TrayIcon::picture(modIconToTask::kIdlePicture));
    windowrules::install();
    // Closing leaves the object alive, and its owner has to destroy it. A second close then finds
    // unloaded_ set and is accepted at once.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    // Views that reach past a small window stay reachable.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    arranger_ = new mdilayout::Arranger(mdi_);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    TimerIcon.setObjectName(QStringLiteral("TimerIcon"));
    buildBars();

    buildMenus();
    buildPaging();
    // The callback captures this window, so the token is kept for the destructor to unsubscribe
    // with.
    optionsToken_ = viewopt::viewOptions().subscribe([this](const viewopt::OptionDef &) { syncOptionItems(); });
    // The items have just been made and are unchecked; this first pass gives them the values the
    // options already hold.
    syncOptionItems();
    // syncBars uses ToolbarMain, ToolbarChannels and StatusBar directly, so the bars have to exist
    // by now.
    syncBars();
    dialogs::setDialogParent(this);
    // The Open, Save and Export dialogs name the kinds of file the program knows as its file
    // properties do.
    dialogs::setFileTypeTexts([](const QString &name) { return fileProperty::kindTexts(name).fileType; });
    // The hooks below, and the hosts after them, hold callbacks that capture this window. Whatever
    // is set here has to be reset in the destructor, or a later call would reach a destroyed
    // window.
    hooks::OpenFile = [this] { OpenFile(); };
    hooks::SelectActiveChannel = [this](int32_t channel) { SelectActiveChannel(channel); };
    hooks::MainWindow = [this]() -> QWidget * { return this; };
    hooks::OpenFileRefused = [this] { return openRefusedWhileMeasuring(); };
    // Unlike the hook above, this one hands on OpenFile's result, so the report side learns
    // whether the record was read.
    reports::reportHost().openFile = [this] { return OpenFile(); };

    // Four fields of the shared host are replaced and the rest left as they are; the destructor
    // puts back the same four.
    orbit::OrbitViewHost &orbitHost = orbit::orbitViewHost();
    orbitHost.optionOn = [](const QString &item) { return viewopt::viewOptions().isOn(item); };
    orbitHost.popupMenu = [this](QPoint global) { menu(QStringLiteral("mnuTraectoria"))->exec(global); };
    orbitHost.TraectoriaCursorChange = [this] { TraectoriaCursorChange(); };
    orbitHost.TraectoriaBeginPointView = [this] { TraectoriaBeginPointView(); };

    signalview::SignalViewHost &signalHost = signalview::signalViewHost();
    signalHost.optionOn = [](const QString &item) { return viewopt::viewOptions().isOn(item); };
    signalHost.cursorItemChecked = [](int item) { return viewopt::viewOptions().itemChecked(u"mnuSignalCursor", item); };
    signalHost.RecountSpectr = [] { commands::RecountSpectr(); };
    // The oscillogram, or a pass of the recompute step, has found the marks of the record in memory:
    // the speed panel follows them.
    auto speedPanel = [this] {
        // The cast gives null when StatusBar is not a MainStatusBar, and the speed panel is then
        // left alone.
        if (auto *bar = qobject_cast<MainStatusBar *>(StatusBar))
            bar->apply({freqRotorPanel(modValue)});
    };
    signalHost.rotorSpeedPanel = speedPanel;
    // The same callback is held in two places, the signal host and the recompute step, so the
    // destructor clears both.
    modRecount::setSpeedPanelCall(speedPanel);
    signalHost.showLegend = [this] { commands::showWindow(u"frmViewColorProperty", *this); };
    signalHost.unloadLegend = [] { commands::closeWindow(u"frmViewColorProperty"); };
    signalHost.marksKnown = [] { return modRecount::marksKnownInPass(); };
    // The menu's name is fixed here and buildMenus makes that menu, so the result is used without
    // a test.
    signalHost.popupMenu = [this](QPoint global) { menu(QStringLiteral("mnuSignal"))->exec(global); };
    signalHost.SetTypeCursorViewSignal = [this](int index) { SetTypeCursorViewSignal(static_cast<int16_t>(index)); };
    signalHost.SignalLineCenter = [this] { SignalLineCenter(); };
    signalHost.SignalBeginPoint = [this] { SignalBeginPoint(); };
    signalHost.setItemEnabled = [this](const QString &item, bool enabled) { setItemEnabled(item, -1, enabled); };

    setuphost::SetupHost &setupHost = setuphost::setupHost();
    // These let the setup windows bring the bars up to date after a change without knowing the
    // main window's class.
    setupHost.RefreshToolbarChannels = [this] { RefreshToolbarChannels(); };
    setupHost.RefreshToolbarMainMenu = [this] { RefreshToolbarMainMenu(); };
    setupHost.RefreshStatusBar = [this] { RefreshStatusBar(); };

    spectrview::SpectrViewHost &spectrHost = spectrview::spectrViewHost();
    spectrHost.optionValue = [](const QString &item) { return viewopt::viewOptions().value(item); };
    // The view supplies the menu's name here, so a name without a menu is passed over. The signal
    // and orbit popups use fixed names and need no such test.
    spectrHost.popupMenu = [this](const QString &name, QPoint global) {
        if (QMenu *m = menu(name))
            m->exec(global);
    };
    spectrHost.RecountSpectr = [] { commands::RecountSpectr(); };
    spectrHost.SpectrumViewTypeChange = [this](int16_t index) { SpectrumViewTypeChange(index); };
    spectrHost.SetTypeCursorViewSpectr = [this](int16_t index) { SetTypeCursorViewSpectr(index); };
    spectrHost.SpectrViewTypeChange = [this](int16_t index) { SpectrViewTypeChange(index); };
    spectrHost.windowAvailable = [](const QString &window) { return commands::windowAvailable(window); };
    spectrHost.showWindow = [this](const QString &window) { commands::showWindow(window, *this); };

    forma::FormaViewHost &formaHost = forma::formaViewHost();
    formaHost.optionValue = [](const QString &item) { return viewopt::viewOptions().value(item); };
    formaHost.popupMenu = [this](const QString &name, QPoint global) {
        if (QMenu *m = menu(name))
            m->exec(global);
    };
    formaHost.showFormaRotor = [this] { commands::showWindow(u"frmViewFormaRotor", *this); };
    connectMeasurement();
}

frmMain::~frmMain()
{
    // Comes first, so that no option change can call syncOptionItems while the window is being
    // taken down.
    viewopt::viewOptions().unsubscribe(optionsToken_);
    if (dialogs::dialogParent() == this)
        dialogs::setDialogParent(nullptr);
    // If another window has been constructed since, the hooks and hosts are its own by now, and
    // this destructor must leave them in place.
    if (g_instance == this) {
        removeRecordServices();
        modRecount::setSpeedPanelCall(nullptr);
        g_instance = nullptr;
        hooks::OpenFile = nullptr;
        hooks::SelectActiveChannel = nullptr;
        hooks::MainWindow = nullptr;
        hooks::OpenFileRefused = nullptr;
        reports::reportHost() = reports::ReportHost();
        // Restored field by field, since assigning the whole default would also undo fields this
        // window did not set.
        const orbit::OrbitViewHost plain = orbit::defaultOrbitViewHost();
        orbit::OrbitViewHost &orbitHost = orbit::orbitViewHost();
        orbitHost.optionOn = plain.optionOn;
        orbitHost.popupMenu = plain.popupMenu;
        orbitHost.TraectoriaCursorChange = plain.TraectoriaCursorChange;
        orbitHost.TraectoriaBeginPointView = plain.TraectoriaBeginPointView;
        signalview::signalViewHost() = signalview::defaultSignalViewHost();
        spectrview::spectrViewHost() = spectrview::defaultSpectrViewHost();
        setuphost::setupHost() = setuphost::SetupHost();
        forma::formaViewHost() = forma::defaultFormaViewHost();
    }
}

frmMain *frmMain::instance()
{
    return g_instance;
}

// ---- Menus ----

QMenu *frmMain::addMenu(QMenu *parent, const QString &name, const QString &caption)
{
    // Without a parent the menu goes on the menu bar. The menu and its action both get the name,
    // and menus_ makes it findable through menu(); a second menu of the same name would replace
    // the first there.
    QMenu *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    menus_[name] = m;
    return m;
}

// Makes one item and enters it in two maps: items_ leads from a name and index to the action, for
// code that sets its state, and actionItems_ leads from the action back to the name and index, for
// clicks and for syncOptionItems.
QAction *frmMain::addItem(QMenu *parent, const QString &name, const QString &caption, const QString &shortcut,
                          int index, bool checkable)
{
    QAction *a = parent->addAction(caption);
    a->setObjectName(itemKey(name, index));
    if (!shortcut.isEmpty()) {
        a->setShortcut(QKeySequence(shortcut));
        a->setShortcutContext(enabling::shortcutContext(a->shortcut()));
    }
    const viewopt::OptionDef *option = viewopt::findOption(name);
    // An item that stands for a view option is checkable whatever the caller passed, because
    // syncOptionItems sets its mark.
    a->setCheckable(checkable || option != nullptr);
    items_[itemKey(name, index)] = a;
    actionItems_[a] = {name, index};
    // An item without a command starts greyed, and setItemEnabled keeps it so by the same rule.
    // Options are exempt from it.
    if (!option && !commands::available(name))
        a->setEnabled(false);
    // triggered comes from a click, a shortcut or trigger(), not from setChecked, so code that
    // sets check marks does not start commands.
    connect(a, &QAction::triggered, this, [this, a] { onTriggered(a); });
    return a;
}

// A named separator can be found through menuItem and hidden, as the one after the recent files
// is. Separators stay out of actionItems_, so clicks and option syncing pass them by.
void frmMain::addSeparator(QMenu *parent, const QString &name)
{
    QAction *s = parent->addSeparator();
    if (!name.isEmpty()) {
        s->setObjectName(name);
        items_[name] = s;
    }
}

// Adds the rows in order; a row with a null name becomes a separator. Names and shortcuts are read
// as Latin-1, captions as UTF-8, so Cyrillic text belongs in the caption column alone.
void frmMain::addItems(QMenu *parent, std::initializer_list<MenuRow> rows)
{
    for (const MenuRow &row : rows) {
        if (!row.name)
            addSeparator(parent);
        else
            addItem(parent, QString::fromLatin1(row.name), QString::fromUtf8(row.caption),
                    QString::fromLatin1(row.shortcut), row.index, row.checkable);
    }
}

void frmMain::buildMenus()
{
    // Value-initialised, so its name is null, which addItems takes for a separator.
    constexpr MenuRow line{};

    // File
    QMenu *file = addMenu(nullptr, QStringLiteral("mnuFile"), QStringLiteral("Файл"));
    // The columns are name, caption, shortcut, index and checkable. Index -1 marks a single item,
    // and the name is what finds the command.
    addItems(file, {{"mnuFileRecord", "Пуск измерений", "F9", -1, true},
                    line,
                    {"mnuFileOpen", "Открыть ...", "Ctrl+O"},
                    {"mnuFileSave", "Сохранить ...", "Ctrl+S"},
                    line,
                    {"mnuFileFiles", "Файлы", "", -1, true},
                    line,
                    {"mnuFileImport", "Импорт"},
                    {"mnuFileExport", "Экспорт"},
                    line,
                    {"mnuFileCopy", "Копировать", "Ctrl+C"},
                    line,
                    {"mnuFileProperty", "Свойства"},
                    line});
    // All nine entries are made here, hidden and without a caption, which fixes their place above
    // the exit item. ReadRecentFile later fills and shows those in use.
    for (int k = 1; k <= 9; ++k)
        addItem(file, QStringLiteral("mnuFileRecentFile"), QString(), {}, k)->setVisible(false);
    // Named so that ReadRecentFile can hide it while the list is empty; otherwise two separators
    // would stand together.
    addSeparator(file, QStringLiteral("mnuFileLineRecent"));
    items_[QStringLiteral("mnuFileLineRecent")]->setVisible(false);
    addItems(file, {{"mnuFileExit", "Выход"}});

    // View
    QMenu *view = addMenu(nullptr, QStringLiteral("mnuView"), QStringLiteral("Вид"));
    // Only the items given a tip show one: the greyed rotor-shape views say what they need.
    view->setToolTipsVisible(true);
    addItems(view, {{"mnuViewToolbarMain", "Панель инструментов"},
                    {"mnuViewToolbarChannels", "Панель каналов"},
                    {"mnuViewStatusBar", "Информационная строка"},
                    line,
                    {"mnuViewSignal", "Сигнал", "F5"},
                    {"mnuViewSpectr", "Спектр", "F6"},
                    {"mnuViewSpectrum", "Каскад спектров", "F7"},
                    {"mnuViewTraectoia", "Траектория", "F8"},
                    {"mnuViewFormaRotor", "Форма ротора", "Ctrl+F5"},
                    {"mnuViewFormaRotorDiagram", "Диаграмма формы ротора", "Ctrl+F6"},
                    {"mnuViewFormaRotorSpectr", "Спектр формы ротора", "Ctrl+F7"},
                    {"mnuViewParameters", "Параметры"},
                    line});
    QMenu *channels = addMenu(view, QStringLiteral("mnuViewChannels"), QStringLiteral("Каналы"));
    // Numbered from 1 like the channels, so the index passes unchanged to SelectActiveChannel and
    // to modValue.Active.
    for (int i = 1; i <= 32; ++i)
        addItem(channels, QStringLiteral("mnuViewChannel"), QStringLiteral("Канал №%1").arg(i), {}, i, true);
    QMenu *blocks = addMenu(view, QStringLiteral("mnuViewBlock"), QStringLiteral("Блоки"));
    addItems(blocks, {{"mnuViewBlockFirst", "Первый"},
                      {"mnuViewBlockPrevious", "Предыдущий"},
                      {"mnuViewBlockNext", "Следующий"},
                      {"mnuViewBlockLast", "Последний"},
                      line,
                      {"mnuViewBlockMin", "Минимальный"},
                      {"mnuViewBlockMinus", "Уменьшить"},
                      {"mnuViewBlockPlus", "Увеличить"},
                      {"mnuViewBlockMax", "Максимальный"}});
    addItems(view, {{"mnuViewImposition", "Наложение сигналов", "", -1, true},
                    {"mnuViewMarker", "Маркеры"},
                    {"mnuViewStatusFile", "Информация файла данных"},
                    line});
    QMenu *styles = addMenu(view, QStringLiteral("mnuViewStyles"), QStringLiteral("Стиль"));
    // The position in this list is the style number SetViewStyle switches on, so the order of the
    // two has to stay the same.
    const char *styleCaptions[] = {"Сигнал",
                                   "Сигнал + Спектр",
                                   "Сигнал + Спектр + Каскад спектров",
                                   "Сигнал + Спектр + Траектория",
                                   "Форма ротора",
                                   "Форма ротора + Диаграмма",
                                   "Форма ротора + Сигнал",
                                   "Параметры"};
    // Style i gets Shift+F(i+1): style 0 is Shift+F1 and style 7 is Shift+F8.
    for (int i = 0; i <= 7; ++i)
        addItem(styles, QStringLiteral("mnuViewStyle"), QString::fromUtf8(styleCaptions[i]),
                QStringLiteral("Shift+F%1").arg(i + 1), i, true);
    addSeparator(view);
    QMenu *backs = addMenu(view, QStringLiteral("mnuViewColorsBack"), QStringLiteral("Фон окон"));
    // The position is the value kept in ColorBackKitSel. The last one, 5, is the kit
    // mnuViewColorBack_Click draws at random, and so it alone has a shortcut for repeated use.
    const char *backCaptions[] = {"Белый", "Стандарт", "Лампа накаливания", "Осциллограф", "Ультра", "Случайный"};
    for (int i = 0; i <= 5; ++i)
        addItem(backs, QStringLiteral("mnuViewColorBack"), QString::fromUtf8(backCaptions[i]),
                i == 5 ? QStringLiteral("Ctrl+A") : QString(), i, true);

    // Report
    QMenu *report = addMenu(nullptr, QStringLiteral("mnuReport"), QStringLiteral("Отчет"));
    addItems(report, {{"mnuReportMaster", "Мастер протокола"},
                      {"mnuReportProtokol", "Протокол"},
                      {"mnuReportPattern", "По шаблону"}});

    // Setup
    QMenu *setup = addMenu(nullptr, QStringLiteral("mnuSetup"), QStringLiteral("Настройка"));
    addItems(setup, {{"mnuSetupChannels", "Настройка каналов", "F2"},
                     {"mnuSetupObject", "Описание режима", "F3"},
                     {"mnuSetupRecord", "Установка записи", "F4"},
                     {"mnuSetupCheckF", "Проверочные частоты", "F11"},
                     {"mnuSetupFiltr", "Фильтр", "F12"},
                     {"mnuSetupSpectrumAnalyser", "Спектральный анализ"},
                     {"mnuSetupOtmetchick", "Отметчик"},
                     line,
                     {"mnuSetupReAccount", "Вырезка эффективного сигнала"},
                     line,
                     {"mnuSetupConfigs", "Конфигурации"},
                     {"mnuSetupParameters", "Параметры"}});

    // Service
    QMenu *service = addMenu(nullptr, QStringLiteral("mnuService"), QStringLiteral("Сервис"));
    addItems(service, {{"mnuServiceLineka", "Линейка"},
                       {"mnuServiceEvaluation", "Оценка"},
                       {"mnuServiceDetectSensor", "Тарировка датчиков биения"},
                       {"mnuServiceOtm", "Искуственный отметчик"},
                       {"mnuHelpADC", "Информация АЦП"},
                       {"mnuServiceDigitalLines", "Цифровые линии"},
                       {"mnuServicePlayerSound", "Проигрыватель"}});

    // Window, with the list of the open child windows after its own items
    QMenu *window = addMenu(nullptr, QStringLiteral("mnuWindow"), QStringLiteral("Окно"));
    // Three items share one name; the index tells mnuWindowArrange_Click which arrangement is
    // meant.
    addItems(window, {{"mnuWindowArrange", "Каскад", "", 0},
                      {"mnuWindowArrange", "Мозаика (горизонталь)", "", 1},
                      {"mnuWindowArrange", "Мозаика (вертикаль)", "", 2},
                      {"mnuWindowClose", "Закрыть все окна"}});
    // The list of child windows is made anew each time the menu opens, so titles and the active
    // window are current without any tracking of windows in between.
    connect(window, &QMenu::aboutToShow, this, [this, window] {
        // actions() returns a copy of the list, so removing entries inside the loop does not
        // disturb it. The property marks the added separator as well as the window entries, and
        // the menu's own items lack it.
        for (QAction *a : window->actions())
            if (a->property("windowList").toBool()) {
                window->removeAction(a);
                a->deleteLater();
            }
        const auto list = mdi_->subWindowList();
        if (list.isEmpty())
            return;
        QAction *sep = window->addSeparator();
        sep->setProperty("windowList", true);
        int n = 0;
        for (QMdiSubWindow *w : list) {
            // The first arg fills the number and the second the title: the second window, titled
            // T, becomes "&2 T" with 2 as its access key.
            QAction *a = window->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
            a->setProperty("windowList", true);
            a->setCheckable(true);
            a->setChecked(w == mdi_->activeSubWindow());
            // The child window may be gone by the time the entry is clicked; the QPointer is then
            // null and the click does nothing.
            connect(a, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(w)] {
                if (w)
                    mdi_->setActiveSubWindow(w);
            });
        }
    });

    // Help
    QMenu *help = addMenu(nullptr, QStringLiteral("mnuHelp"), QStringLiteral("?"));
    addItems(help, {{"mnuHelpContents", "Содержание"},
                    {"mnuHelpSearch", "Поиск"},
                    {"mnuHelpOnHelp", "Как получить помощь"},
                    line,
                    {"mnuHelpAdvice", "Совет дня"},
                    line,
                    {"mnuHelpAbout", "О программе"}});

    // The views' popup menus: part of the menu bar, hidden by the load.
    QMenu *sig = addMenu(nullptr, QStringLiteral("mnuSignal"), QStringLiteral("Сигнал"));
    // These menus are reached through menu() by the callbacks set in the constructor, so their
    // names have to match those used there.
    addItems(sig, {{"mnuSignalStatusBarParameter", "Строка параметров сигнала"},
                   {"mnuSignalControl", "Элементы управления"},
                   {"mnuSignalStatusBar", "Информационная строка"},
                   line});
    QMenu *sigCursor = addMenu(sig, QStringLiteral("mnuSignalCursorMenu"), QStringLiteral("Курсор"));
    // One option with the values 0 and 1. A click on the checked item switches it off, and
    // SetTypeCursorViewSignal then sets -1, so both items can be clear.
    addItems(sigCursor, {{"mnuSignalCursor", "Свободный", "", 0}, {"mnuSignalCursor", "Привязанный", "", 1}});
    addItems(sig, {line,
                   {"mnuSignalScaleX", "Шкала Х"},
                   {"mnuSignalScaleY", "Шкала Y"},
                   {"mnuSignalLineCenter", "Линия центрирования"},
                   {"mnuSignalLineZero", "Нулевая линия"},
                   {"mnuSignalOtmetchickLine", "Линии отметчика"},
                   {"mnuSignalBeginPoint", "Начальная точка"},
                   {"mnuSignalOtmetchick", "Порог отметчика"},
                   {"mnuSignalViewColorProperty", "Окно каналов"},
                   line,
                   {"mnuSignalDelete", "Вырезать"},
                   {"mnuSignalSmoothly", "Сгладить"},
                   {"mnuSignalZero", "Обнулить"},
                   {"mnuSignalMemory", "Запомнить"},
                   {"mnuSignalPaste", "Вставить"},
                   {"mnuSignalShift", "Сдвинуть"},
                   line,
                   {"mnuSignalCopy", "Копировать"},
                   {"mnuSignalCopyData", "Копировать значения"}});

    QMenu *spectr = addMenu(nullptr, QStringLiteral("mnuSpectr"), QStringLiteral("Спектр"));
    addItems(spectr, {{"mnuSpectrStatusBarParameter", "Строка параметров спектра"},
                      {"mnuSpectrStatusBar", "Информационная строка"},
                      line});
    QMenu *spCursor = addMenu(spectr, QStringLiteral("mnuSpectrCursorMenu"), QStringLiteral("Курсор"));
    addItems(spCursor, {{"mnuSpectrCursor", "Свободный", "", 0}, {"mnuSpectrCursor", "Привязанный", "", 1}});
    QMenu *lines = addMenu(spectr, QStringLiteral("mnuSpectrLines"), QStringLiteral("Линии ориентиры"));
    QMenu *harmonics = addMenu(lines, QStringLiteral("mnuSpectrGarmonica"), QStringLiteral("Гармоники"));
    // Index 0 is the entry for none, and 1 to 20 carry their own number, so the option's value
    // equals the number shown.
    addItem(harmonics, QStringLiteral("mnuSpectrGarmonicaN"), QStringLiteral("Нет"), {}, 0);
    for (int i = 1; i <= 20; ++i)
        addItem(harmonics, QStringLiteral("mnuSpectrGarmonicaN"), QString::number(i), {}, i);
    addItems(lines, {{"mnuSpectrLinesProbeFreq", "Проверочные частоты"}});
    QMenu *spType = addMenu(spectr, QStringLiteral("mnuSpectrViewTypeMenu"), QStringLiteral("Тип диаграммы"));
    addItems(spType, {{"mnuSpectrViewType", "Гистограмма", "", 0}, {"mnuSpectrViewType", "График", "", 1}});
    QMenu *evaluation = addMenu(spectr, QStringLiteral("mnuSpectrEvaluationMenu"), QStringLiteral("Оценка"));
    // Numbered from 1, since 0 is the value mnuSpectrEvaluation_Click sets when nothing is chosen.
    addItems(evaluation, {{"mnuSpectrEvaluation", "Опорные конструкции гидроагрегата", "", 1},
                          {"mnuSpectrEvaluation", "Стальные конструкции статора", "", 2},
                          {"mnuSpectrEvaluation", "Лобовые части обмотки статора", "", 3}});
    addItems(spectr, {line, {"mnuSpectrIntegral", "Интегрирование"}, {"mnuSpectrCopy", "Копировать"}});

    QMenu *spectrum = addMenu(nullptr, QStringLiteral("mnuSpectrum"), QStringLiteral("Каскад спектров"));
    addItems(spectrum, {{"mnuSpectrumStatusBar", "Информационная строка"}});
    QMenu *smType = addMenu(spectrum, QStringLiteral("mnuSpectrumViewTypeMenu"), QStringLiteral("Тип диаграммы"));
    addItems(smType, {{"mnuSpectrumViewType", "Гистограма", "", 0}, {"mnuSpectrumViewType", "График", "", 1}});
    addItems(spectrum, {line, {"mnuSpectrumCopy", "Копировать"}});

    QMenu *orbit = addMenu(nullptr, QStringLiteral("mnuTraectoria"), QStringLiteral("Траектория"));
    addItems(orbit, {{"mnuTraectoriaStatusBar", "Информационная строка"},
                     line,
                     {"mnuTraectoriaCursor", "Курсор"},
                     {"mnuTraectoriaCopy", "Копировать"},
                     line,
                     {"mnuTraectoriaFirstGarmonic", "Оборотная траектория"},
                     {"mnuTraectoriaCenterRotor", "Центр вращения"},
                     {"mnuTraectoriaOtmetchick", "Срабатывания отметчика"},
                     {"mnuTraectoriaBeginPoint", "Начальная точка"}});

    QMenu *diagram = addMenu(nullptr, QStringLiteral("mnuFormaRotorDiagrams"), QStringLiteral("Диаграмма формы ротора"));
    // Two groups stand in one menu and both use the indexes 1 and 2; the name keeps them apart.
    addItems(diagram, {{"mnuDiagramaViewType", "Гистограмма", "", 1},
                       {"mnuDiagramaViewType", "Диаграмма", "", 2},
                       line,
                       {"mnuDiagramaView", "Стандартная", "", 1},
                       {"mnuDiagramaView", "Расширенная", "", 2},
                       line,
                       {"mnuDiagramaViewColor", "Монотонная"},
                       line,
                       {"mnuDiagramaViewScale", "Границы"},
                       line,
                       {"mnuDiagramaValue", "Значения"},
                       line,
                       {"mnuFormaRotorDiagramConsole", "Консоль"},
                       line,
                       {"mnuDiagramaCopy", "Копировать"}});

    QMenu *forma = addMenu(nullptr, QStringLiteral("mnuFormaRotorS"), QStringLiteral("Форма ротора"));
    addItems(forma, {{"mnuFormaView", "Прямоугольная", "", 0},
                     {"mnuFormaView", "Линейная", "", 1},
                     line,
                     {"mnuFormaViewColor", "Монотонная"},
                     line,
                     {"mnuFormaViewScale", "Границы"},
                     {"mnuFormRotorSpica", "Спицы"},
                     line,
                     {"mnuFormaValue", "Значения"},
                     line,
                     {"mnuFormaConsole", "Консоль"},
                     line,
                     {"mnuFormaCopy", "Копировать"}});

    QMenu *shapes = addMenu(nullptr, QStringLiteral("mnuFormaRotorSpectrs"), QStringLiteral("Спектр формы ротора"));
    addItems(shapes, {{"mnuSpectrFormsValue", "Значения"},
                      line,
                      {"mnuSpectrFormsConsole", "Консоль"},
                      line,
                      {"mnuSpectrFormsCopy", "Копировать"}});
}

// Null when no item has this name and index. Callers that use the result directly rely on names
// and indexes buildMenus creates, so renaming an item there means changing them too.
QAction *frmMain::menuItem(const QString &name, int index) const
{
    auto it = items_.find(itemKey(name, index));
    return it == items_.end() ? nullptr : it->second;
}

// Null for an unknown name. Submenus are found as well as those on the bar, since addMenu enters
// both.
QMenu *frmMain::menu(const QString &name) const
{
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void frmMain::onTriggered(QAction *action)
{
    auto it = actionItems_.find(action);
    if (it == actionItems_.end())
        return;
    // A click runs the command on the check state as it was; the command sets the check itself.
    if (action->isCheckable()) {
        // Qt has flipped the mark by the time triggered arrives, so it is flipped back with
        // signals blocked. For the overlay item: it is clear, Qt checks it, this clears it again,
        // and mnuViewImposition_Click then reads it as off and switches it on. Without this step
        // that handler would work backwards.
        const QSignalBlocker block(action);
        action->setChecked(!action->isChecked());
    }
    // A copy, so the command does not depend on the map's iterator while it runs.
    const Item item = it->second;
    runCommand(item.name, item.index);
}

void frmMain::runCommand(const QString &item, int index)
{
    if (commands::Handler run = commands::handlerFor(item))
        run(*this, index);
    // Runs even when there was no handler or the handler refused, so the options' marks show the
    // stored values after the click.
    syncOptionItems();
}

void frmMain::setItemEnabled(const QString &name, int index, bool enabled)
{
    // Enabling works only on an option or on an item with a command; disabling works on either. A
    // request to enable an item without a command therefore leaves it greyed.
    const bool usable = viewopt::findOption(name) || commands::available(name);
    if (QAction *a = menuItem(name, index)) {
        a->setEnabled(enabled && usable);
        return;
    }
    // No item has this name, so it may be a submenu, which is greyed through its action. Submenus
    // have no command, so the test above does not apply to them.
    if (QMenu *m = menu(name))
        m->menuAction()->setEnabled(enabled);
}

void frmMain::syncOptionItems()
{
    // Stops a nested call: should setting a mark lead back here, the outer pass is still running
    // and finishes the work.
    if (syncing_)
        return;
    syncing_ = true;
    const auto &options = viewopt::viewOptions();
    for (const auto &[action, item] : actionItems_) {
        // Items that are not options are left alone; their marks belong to the commands and to the
        // settings load.
        const viewopt::OptionDef *d = viewopt::findOption(item.name);
        if (!d)
            continue;
        const QSignalBlocker block(action);
        // A toggle is checked while it is on. An item of a group is checked when the group's value
        // picks its index, so one pass also clears the item chosen before.
        action->setChecked(d->kind == viewopt::Kind::Toggle ? options.isOn(item.name)
                                                            : options.itemChecked(item.name, item.index));
    }
    syncing_ = false;
}

// Shows or hides the three bars from the options alone. The settings load and optionCall use it,
// so a bar hidden by other means comes back at the next call while its option is on.
void frmMain::syncBars()
{
    const auto &options = viewopt::viewOptions();
    ToolbarMain->setVisible(options.isOn(u"mnuViewToolbarMain"));
    ToolbarChannels->setVisible(options.isOn(u"mnuViewToolbarChannels"));
    StatusBar->setVisible(options.isOn(u"mnuViewStatusBar"));
}

bool frmMain::measurementRunning() const
{
    // Either sign is enough: the record item's check mark or the running timer. A start or stop
    // that has changed just one of them so far still counts as measuring.
    const QAction *record = menuItem(QStringLiteral("mnuFileRecord"));
    return (record && record->isChecked()) || Timer1.isActive();
}

// ---- Load ----

void frmMain::MDIForm_Load()
{
    if (loaded_)
        return;
    // Set before the window is shown, so the resize events that showing brings already reach
    // MDIForm_Resize. It also allows MDIForm_Unload to save the window's place.
    loaded_ = true;
    installRecordServices();
    IconFrame = 2;
    setItemEnabled(QStringLiteral("mnuViewStatusFile"), -1, false);
    // Hiding the action takes the menu off the bar, while the menu itself can still be opened with
    // exec, as the view hosts do.
    for (const char *popup : {"mnuSignal", "mnuSpectr", "mnuSpectrum", "mnuTraectoria", "mnuFormaRotorS",
                              "mnuFormaRotorDiagrams", "mnuFormaRotorSpectrs"})
        menu(QString::fromLatin1(popup))->menuAction()->setVisible(false);
    // Maximised at the first start, afterwards as it was left, on a screen there is now.
    const mainplace::Place start =
        mainplace::startPlace(mainplace::read(), mainplace::screenAreas(), minimumSizeHint());
    // Applied before the window is shown, and remembered in normal_, so that normalFrame has an
    // answer when the window starts maximised.
    if (start.normal.isValid()) {
        setGeometry(start.normal);
        normal_ = start.normal;
    }
    if (start.maximised)
        showMaximized();
    else
        show();

    help::setHelpFile(help::programHelpFile());
    InstallHelpKey(this);
    setWindowTitle(MainCaption());
    // Goes through the seam to the menu items and bars the constructor made, so it could not run
    // earlier than that.
    LoadConfig();
    if (QWidget *start = StatusBar->findChild<QWidget *>(QStringLiteral("Start")))
        start->hide();
    // Both items start greyed; the signal view can change them through signalHost.setItemEnabled.
    setItemEnabled(QStringLiteral("mnuSignalDelete"), -1, false);
    setItemEnabled(QStringLiteral("mnuSignalPaste"), -1, false);
    ReadRecentFile();
    RefreshToolbarChannels();
    StatusBar->setCursor(Qt::PointingHandCursor);
    RefreshStatusBar();
    if (modValue.SplashShown)
        if (frmStart *splash = frmStart::instance())
            splash->close();

    bool opened = false;
    // A file named on the command line goes before the file opened last. An empty result or a
    // missing file fails the test below and leads on to the stored path.
    const QString named = commandLineDataFile(commandLine_);
    if (fileExists(named)) {
        modValue.PathFileData = named;
        OpenFile();
        // Set whether or not OpenFile could read the file, so a file that failed is not followed
        // by the last one.
        opened = true;
    }
    if (!opened) {
        if (modValue.FileLastLoad) {
            const QString last = settings::GetSetting(kApp, QStringLiteral("Config"), QStringLiteral("PathFileData"));
            if (fileExists(last)) {
                modValue.PathFileData = last;
                // Lets the new window paint before a read that may take long. User input stays
                // queued, so no click can start a command halfway through the load.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                OpenFile();
            }
        }
        // Also reached when the stored file is gone or could not be read; the path shown is then
        // whatever PathFileData holds.
        if (modValue.FileLastLoad)
            OutPathFileDataToStatusBar();
    }
    // OpenFile takes these steps itself when it succeeds. They are repeated here because without a
    // file, or after a failed read, it returns before them and the window would have no views.
    RefreshToolbarMainMenu();
    SetViewStyle();
    commands::RecountAll();
    if (modValue.Advice)
        commands::showWindow(u"frmAdvice", *this);
    SetOwnerIcon();
    // Taken back by DeleteIconFromTask once closing has been agreed to.
    AddIconToTask();
}

// The data file named on the command line: exactly one argument is taken, and none or several give
// an empty path. Spaces around it are trimmed and one pair of quotes is removed.
QString commandLineDataFile(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return {};
    QString path = arguments.front().trimmed();
    // The size test keeps a lone quote from counting as both the opening and the closing one. A
    // quoted path loses its first and last character, and two quotes with nothing between give an
    // empty path.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    return path;
}

// ---- Close, unload, resize, drop ----

void frmMain::MDIForm_QueryUnload(int &cancel)
{
    // Three conditions are tried in turn: a running measurement, the held record, unsaved data.
    // The first that objects sets cancel and ends the method. Otherwise cancel is not written, so
    // the caller has to pass it in as 0.
    if (measurementRunning()) {
        cancel = 1;
        return;
    }
    // A record held without a name goes with the program: asked about first.
    if (!modRecordMode::AskHeldRecord(modRecordMode::HeldMoment::BeforeExit)) {
        cancel = 1;
        return;
    }
    if (!askUnsavedData(QStringLiteral("Данные не сохранены, закончить работу с программой?"))) {
        cancel = 1;
        return;
    }
    // Reached when nothing has objected, so a refused exit keeps the tray icon.
    DeleteIconFromTask();
}

void frmMain::MDIForm_Unload()
{
    // The windows closed below may lead back here, and closeEvent may come twice; the flag lets
    // the body run once.
    if (unloaded_)
        return;
    unloaded_ = true;
    // What the closing windows store reaches the file once, when all have closed: each write of
    // its own would wait for the disk again. Settings that cannot be written then are lost, and
    // the message says so.
    const SettingsEnding ending;
    // Declared after ending and therefore destroyed before it, so the collected writes are
    // finished while ending still exists. Swapping the two lines would reverse that.
    const settings::Batch batch;
    store(QStringLiteral("Config"), QStringLiteral("GoodRun"), QStringLiteral("1"));
    // A window that was never loaded has no place of its own, and saving it would overwrite the
    // one stored by the last run.
    if (loaded_)
        mainplace::save({normalFrame(), isMaximized()});
    ShowHelp(this, help::HELP_QUIT);
    if (modValue.LinekaShown)
        commands::closeWindow(u"frmServiceLineka");
    // Every other window goes with the main window: the tool windows it owns, and the free-standing
    // ones (the legend, the console) that would otherwise keep the program running on their own.
    // Each closes as its own close button closes it, so it stores what it stores then.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Closing one window can destroy others further on in the copied list. Each is therefore
        // held by a QPointer and tested before use. This window is left out, since its own close
        // event is the one being handled.
        const QPointer<QWidget> open(window);
        if (open && open != this && open->isVisible())
            open->close();
    }
}

void frmMain::MDIForm_Resize()
{
    OutPathFileDataToStatusBar();
    // The legend is a window of its own and would stay on the screen while the main window is
    // minimised. Alpha 0 makes it invisible then, and 128 brings it back half transparent.
    if (modValue.ColorPropertyShown)
        if (QWidget *legend = commands::windowWidget(u"frmViewColorProperty"))
            SetWindowAlpha(legend, isMinimized() ? 0 : 128);
}

void frmMain::MDIForm_OLEDragDrop(const QStringList &files)
{
    DropFileOpen(files);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Everything has been asked and stored by an earlier close, so this one is accepted without
    // further questions.
    if (unloaded_) {
        event->accept();
        return;
    }
    // The questions come before the unloading: after a refusal no window has been closed and
    // nothing stored, and the program goes on as it was.
    int cancel = 0;
    MDIForm_QueryUnload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    MDIForm_Unload();
    event->accept();
}

// The frame the window has when it is neither maximised, minimised nor full screen: the present
// one if that is its state, else the one noteNormalFrame kept. Qt's own record is used when none
// has been kept.
QRect frmMain::normalFrame() const
{
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return geometry();
    return normal_.isValid() ? normal_ : normalGeometry();
}

void frmMain::noteNormalFrame()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    // normalBefore_ has to hold a frame that differs from normal_. Resize and move events often
    // report the same geometry one after the other, and without this test the second would push
    // the earlier frame out.
    if (geometry() != normal_) {
        normalBefore_ = normal_;
        normal_ = geometry();
    }
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    noteNormalFrame();
    // Resizes before the load are noted but not passed on, since MDIForm_Resize writes to the
    // status bar.
    if (loaded_)
        MDIForm_Resize();
}

void frmMain::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    noteNormalFrame();
}

void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // A window manager may size the window to the screen just before it says the window is
        // maximised: that size is not the normal one.
        const auto before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        // Puts a wrongly noted frame right. Say normal_ is 800x600 and the window manager sizes
        // the window to 1920x1080 first: noteNormalFrame makes 1920x1080 the normal frame and
        // 800x600 the one before. When the maximised state arrives, the geometry equals normal_,
        // so 800x600 is put back.
        if (!(before & Qt::WindowMaximized) && isMaximized() && geometry() == normal_ && normalBefore_.isValid())
            normal_ = normalBefore_;
        // A change of state may come without a resize, and the legend's transparency depends on
        // whether the window is minimised.
        if (loaded_)
            MDIForm_Resize();
    }
}

void frmMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag that carries URLs is accepted here; those that are not local files are sorted out
    // at the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent *event)
{
    QStringList files;
    // Remote links are left out, so a drop of nothing but links passes an empty list on.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    MDIForm_OLEDragDrop(files);
}

// True means go on. Nothing is asked when no unsaved data is at risk. When asked, Yes alone gives
// true, so closing the box in another way counts as a refusal.
bool frmMain::askUnsavedData(const QString &question)
{
    if (!unsavedDataAtRisk(modValue))
        return true;
    return dialogs::MsgBox(question, dialogs::vbYesNo + dialogs::vbExclamation, QStringLiteral("Внимание")) ==
           dialogs::vbYes;
}

// ---- Settings ----

void frmMain::LoadConfig()
{
    ::LoadConfig(*loadSeam_);
    // The stored set-up is the next measurement's, read as the recording setup reads it.
    acquisition::takeStored(modValue);
    // The seam changes options and marks one by one without optionCall, so the items and bars are
    // brought into line once at the end.
    syncOptionItems();
    syncBars();
}

// The same steps as LoadConfig around another loading function. Here too takeStored has to follow
// the load, because it works on the values just read.
void frmMain::LoadConfigReg()
{
    ::LoadConfigReg(*loadSeam_);
    acquisition::takeStored(modValue);
    syncOptionItems();
    syncBars();
}

// ---- Command enabling ----

namespace {

// A button's own tip (its caption and key), and while it is greyed for the current channel why.
QString buttonTip(QAction *button, bool enabled)
{
    // The plain tip is kept in a property of the button at the first call. Later tips are built
    // from it, so greying twice does not add the reason twice: tip T becomes T with the reason on
    // a second line, and T again once enabled. The first call has to find the tip still unchanged.
    const char *kOwn = "ownToolTip";
    if (!button->property(kOwn).isValid())
        button->setProperty(kOwn, button->toolTip());
    const QString own = button->property(kOwn).toString();
    return enabled ? own : own + QLatin1Char('\n') + enabling::formaViewsTip();
}

} // namespace

void frmMain::RefreshToolbarMainMenu()
{
    // Turns a list of settings into the state of items, buttons and panels. A target that is not
    // found is passed over.
    auto apply = [this](const std::vector<enabling::Setting> &settings) {
        for (const enabling::Setting &s : settings) {
            switch (s.target) {
            case enabling::Target::MenuItem:
                setItemEnabled(s.name, s.index, s.enabled);
                // A greyed rotor-shape view says what it needs.
                if (enabling::isFormaView(s.name))
                    if (QAction *item = menuItem(s.name))
                        item->setToolTip(s.enabled ? QString() : enabling::formaViewsTip());
                break;
            case enabling::Target::ToolButton:
                for (QAction *a : ToolbarMain->actions())
                    if (a->objectName() == s.name) {
                        // A button needs both the setting and a command behind its menu item, the
                        // same rule setItemEnabled keeps for the menu.
                        a->setEnabled(s.enabled && commands::available(menuItemOfButton(s.name)));
                        if (enabling::isFormaView(s.name))
                            a->setToolTip(buttonTip(a, a->isEnabled()));
                    }
                break;
            case enabling::Target::StatusPanel:
                for (QWidget *panel : StatusBar->findChildren<QWidget *>(s.name))
                    panel->setEnabled(s.enabled);
                break;
            }
        }
    };
    // The order counts, because a later setting of the same item replaces the earlier one. The
    // running state comes last and so overrules what the channel type would allow.
    apply(enabling::byChannelType(modValue));
    RefreshToolbarMainMenuSolidBlock();
    const QAction *record = menuItem(QStringLiteral("mnuFileRecord"));
    apply(enabling::byRunningState(modValue, record && record->isChecked()));
    ToolbarMain->update();
}

// Takes true for idle, not for running: idle shows the start caption and releases the Record
// button, otherwise the stop caption and a pressed button. The menu item's own check mark is not
// changed here, though measurementRunning reads it.
void frmMain::ActivateElements(bool idle)
{
    const QString text = idle ? QStringLiteral("Пуск измерений") : QStringLiteral("Останов измерений");
    menuItem(QStringLiteral("mnuFileRecord"))->setText(text);
    for (QAction *a : ToolbarMain->actions())
        if (a->objectName() == QLatin1String("Record")) {
            a->setToolTip(text);
            if (a->isCheckable()) {
                // Blocked so that pressing or releasing the button from here is not reported as if
                // the user had done it.
                const QSignalBlocker block(a);
                a->setChecked(!idle);
            }
        }
    ToolbarMain->update();
}

// ---- Recent files and opening ----

void frmMain::ReadRecentFile()
{
    // The separator starts hidden and is shown again by the first entry in use, so an empty list
    // leaves no trace in the menu.
    QAction *line = menuItem(QStringLiteral("mnuFileLineRecent"));
    line->setVisible(false);
    for (int k = 1; k <= 9; ++k) {
        QAction *item = menuItem(QStringLiteral("mnuFileRecentFile"), k);
        const QString path = settings::GetSetting(kApp, QStringLiteral("Recent"), QString::number(k));
        // A gap in the stored list hides that entry but does not renumber the rest. Number k keeps
        // meaning the stored entry k, which is what mnuFileRecentFile_Click reads.
        if (path.isEmpty()) {
            item->setVisible(false);
            continue;
        }
        line->setVisible(true);
        item->setVisible(true);
        item->setText(filecmds::recentCaption(k, path));
    }
}

// Reads the stored list, moves PathFileData to its top and writes back the entries that changed.
// With A, B, C stored, using C gives C, A, B and three writes; using A again gives none.
void frmMain::AddNewRecentFile()
{
    const QString section = QStringLiteral("Recent");
    filecmds::RecentList list;
    for (int k = 1; k <= 9; ++k)
        list[k - 1] = settings::GetSetting(kApp, section, QString::number(k));
    const filecmds::RecentList after = filecmds::recentAfterUse(list, modValue.PathFileData);
    {
        // The inner block ends the batch before ReadRecentFile reads the list again.
        const settings::Batch batch;
        for (int k = 1; k <= 9; ++k)
            if (after[k - 1] != list[k - 1])
                store(section, QString::number(k), after[k - 1]);
    }
    ReadRecentFile();
}

// True means the opening has to stop, and the reason is then shown in the status bar for five
// seconds. No dialog is opened, so the measurement is not interrupted.
bool frmMain::openRefusedWhileMeasuring()
{
    if (!measurementRunning())
        return false;
    StatusBar->showMessage(QStringLiteral("Во время измерений файл не открывается"), 5000);
    return true;
}

namespace {

// The kind of the record just read: the program's own (by the name's last three letters, as the
// reader was chosen) and whether it is a continuous one.
acquisition::FileKind fileKindInMemory()
{
    const MeasurementState &s = modValue;
    // Compares the last three letters, not the part after the dot: "T1.VNX" gives "vnx". It looks
    // at DataFileInMemory, so OpenFile has to update that name before calling here.
    if (s.DataFileInMemory.right(3).toLower() != QLatin1String("vnx"))
        return acquisition::FileKind::Other;
    return s.SolidRecordLoaded ? acquisition::FileKind::OwnContinuous : acquisition::FileKind::OwnCyclic;
}

} // namespace

// Opens the file PathFileData names and returns true when its record is now in memory. Callers set
// the path first; on failure the path is set back, so they have nothing to undo.
bool frmMain::OpenFile()
{
    // Every door that opens a file ends here; while a measurement runs none may (the menu items are
    // disabled then; a drop or a file handed over is refused the same way). PathFileData names the
    // open file again.
    if (openRefusedWhileMeasuring()) {
        modValue.PathFileData = modValue.DataFileInMemory;
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        // Undoes the wait cursor on each way out, the failing returns included. Override cursors
        // are stacked, so one left behind would stay for good.
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;

    // The file goes to the top of the recent list whether or not it can be read.
    AddNewRecentFile();
    // Three outcomes: no value when no reader knows the format, false when a reader failed, true
    // when the record was read. The box below is for the first; both of the first two end the
    // opening.
    const std::optional<bool> read = commands::readDataFile(modValue.PathFileData);
    if (!read)
        dialogs::MsgBox(QStringLiteral("Файл неизвестного формата"), dialogs::vbExclamation, QStringLiteral("Внимание"));
    if (!read || !*read) {
        // Not read (the reader has said why): the samples in memory are still those of the file
        // opened before, and PathFileData names that file again. Nothing else changes: the stored
        // settings stay.
        modValue.PathFileData = modValue.DataFileInMemory;
        return false;
    }
    // The samples have been replaced by now, so from here on the new name is the one a later
    // failure goes back to.
    modValue.DataFileInMemory = modValue.PathFileData;
    // The samples in memory are now those of a file on disk, another record than before.
    modValue.DataSaved = true;
    modValue.RecordEmpty = false;
    // Raised with each record read, so opening the same file again still counts as a new record
    // although the name is unchanged.
    ++modValue.RecordSerial;
    // The new record is analysed whole from here on, as the oscillogram's reset below shows it, and
    // so also when no oscillogram is open: its values (the protocols' among them) and its marks do
    // not depend on the windows open, nor on a window left from the record before.
    modValue.SignalBegin = 1;
    modValue.SignalEnd = modValue.SignalDataN;
    commands::FindTachometerMarks();
    commands::callView(ViewMethod::SignalResetZoom);
    // A selection holds positions in the samples, and those of the old record mean nothing in the
    // new one. Zero for both ends clears it, as SetTypeCursorViewSignal does.
    modValue.SelectBegin = 0;
    modValue.SelectEnd = 0;
    commands::AccountRefreshBlock();
    RefreshToolbarMainMenu();
    RefreshToolbarChannels();
    RefreshStatusBar();
    // The handler flips the overlay, so it is called just when the item and modValue disagree, and
    // one call then makes them agree: item clear, Imposition true, and the handler switches on.
    if (menuItem(QStringLiteral("mnuViewImposition"))->isChecked() != modValue.Imposition)
        mnuViewImposition_Click();
    SetViewStyle();
    // The next open dialog starts from this file, through dialogStartPath and presetFileName. A
    // failed read returns earlier and keeps the old starting point.
    modValue.InitDirOpen = modValue.PathFileData;
    commands::FilesViewInitialDir();
    // The set-up the record was made with becomes the next measurement's when the recording setup
    // accepts it whole; the settings stored are the next measurement's set-up either way.
    acquisition::takeFromFile(modValue, fileKindInMemory());
    SaveConfig();
    // Comes after SetViewStyle, so the windows the style opened are there when the values are
    // computed.
    commands::RecountAll();
    return true;
}

void frmMain::mnuFileOpen_Click()
{
    // Tested before the question about unsaved data, so the user is not asked about an opening
    // that would be refused anyway.
    if (openRefusedWhileMeasuring())
        return;
    if (!askUnsavedData(QStringLiteral("Данные не сохранены, продолжить?")))
        return;
    const QString &last = modValue.InitDirOpen;
    const std::optional<QString> path =
        dialogs::OpenFileDialog(QString::fromUtf16(filecmds::kOpenTitle),
                                filecmds::dialogStartPath(last, filecmds::presetFileName(last, filecmds::openPatterns())),
                                filecmds::dialogFilter(filecmds::kOpenFilter));
    // A cancelled dialog ends here, before PathFileData is touched.
    if (!path || path->isEmpty())
        return;
    modValue.PathFileData = *path;
    OpenFile();
}

void frmMain::mnuFileRecentFile_Click(int index)
{
    // Settings hold entries 1 to 9, and other numbers are dropped without a message.
    if (index < 1 || index > 9 || openRefusedWhileMeasuring())
        return;
    if (!askUnsavedData(QStringLiteral("Данные не сохранены, продолжить?")))
        return;
    // Read from the settings and not from the menu text, because the caption has a number in front
    // and may have its middle cut out.
    const QString path = settings::GetSetting(kApp, QStringLiteral("Recent"), QString::number(index));
    // A missing file is reported and its entry stays in the list, so it works again when the file
    // or its drive is back.
    if (!fileExists(path)) {
        dialogs::MsgBox(QStringLiteral("Файл по указанному Вами пути отсутствует."), dialogs::vbCritical,
                        QStringLiteral("Открытие"));
        return;
    }
    modValue.PathFileData = path;
    OpenFile();
}

void frmMain::mnuFileExit_Click()
{
    // Goes through closeEvent, so leaving by the menu asks the same questions as the window's
    // close button.
    close();
}

// ---- View menu ----

void frmMain::mnuViewToolbarMain_Click()
{
    optionToggle("mnuViewToolbarMain");
}

void frmMain::mnuViewToolbarChannels_Click()
{
    optionToggle("mnuViewToolbarChannels");
}

void frmMain::mnuViewStatusBar_Click()
{
    optionToggle("mnuViewStatusBar");
}

void frmMain::mnuViewChannel_Click(int index)
{
    if (index >= 1 && index <= 32)
        SelectActiveChannel(index);
}

// Switches the overlay of several channels on or off from the item's present mark. Switching off
// clears the channels and shows the current one alone; switching on leaves the shown channels as
// they are and makes sure the current one is among them.
void frmMain::mnuViewImposition_Click()
{
    QAction *item = menuItem(QStringLiteral("mnuViewImposition"));
    const bool on = !item->isChecked();
    item->setChecked(on);
    modValue.Imposition = on;
    // One batch for up to 34 writes: the overlay flag, 32 channels and the current channel again.
    const settings::Batch batch;
    // The overlay and the channels shown of a record described by a table made up for it (a WAVE
    // file) are that table's: the store keeps the user's.
    const bool stored = !modValue.UserSetupHeld;
    if (stored)
        store(QStringLiteral("Config"), QStringLiteral("Imposition"), settingsText::boolText(on));
    if (!on)
        for (int i = 1; i <= inputCount(); ++i) {
            modValue.Active(i) = 0;
            if (stored)
                store(QStringLiteral("Channel"), QStringLiteral("Active%1").arg(i), QStringLiteral("0"));
            menuItem(QStringLiteral("mnuViewChannel"), i)->setChecked(false);
        }
    // Runs for on and off alike, after the clearing, so the current channel ends up shown either
    // way. With a current channel outside 1..32 none is added.
    const int current = modValue.FirstChannelActive;
    if (current >= 1 && current <= 32) {
        modValue.Active(current) = 1;
        if (stored)
            store(QStringLiteral("Channel"), QStringLiteral("Active%1").arg(current), QStringLiteral("1"));
        menuItem(QStringLiteral("mnuViewChannel"), current)->setChecked(true);
    }
    RefreshToolbarChannels();
    commands::RecountAll();
    if (on) {
        if (viewopt::viewOptions().isOn(u"mnuSignalViewColorProperty"))
            commands::showWindow(u"frmViewColorProperty", *this);
    } else if (modValue.ColorPropertyShown) {
        commands::closeWindow(u"frmViewColorProperty");
    }
    // The legend's item can be used only while the overlay is on, in step with the window opened
    // or closed above.
    setItemEnabled(QStringLiteral("mnuSignalViewColorProperty"), -1, on);
}

void frmMain::mnuViewStyle_Click(int index)
{
    modValue.ViewStyle = index;
    SetViewStyle();
}

// Closes the open views and opens those of modValue.ViewStyle in their arrangement. OpenFile and
// the load use it too, so a new file also rebuilds the windows. A style outside 0..7 checks no
// item and opens no view.
void frmMain::SetViewStyle()
{
    const int style = modValue.ViewStyle;
    for (int i = 0; i <= 7; ++i)
        menuItem(QStringLiteral("mnuViewStyle"), i)->setChecked(i == style);
    CloseAllViews();

    // Climbs from a view's widget to the child window that holds it. The result is null when the
    // view is not open or does not sit in such a window.
    auto subWindow = [](const char *window) -> QMdiSubWindow * {
        QWidget *w = commands::windowWidget(QString::fromLatin1(window));
        while (w && !qobject_cast<QMdiSubWindow *>(w))
            w = w->parentWidget();
        return qobject_cast<QMdiSubWindow *>(w);
    };
    // Opens the windows in the order given, which matters: tileSubWindows places them by order of
    // creation.
    auto showAll = [this](std::initializer_list<const char *> windows) {
        for (const char *w : windows)
            commands::showWindow(QString::fromLatin1(w), *this);
    };
    auto maximise = [&](const char *window) {
        showAll({window});
        if (QMdiSubWindow *s = subWindow(window))
            s->showMaximized();
    };
    // The rotor-shape views show the shape of the samples in memory: the shape found last may be
    // another record's or page's, or none, until the next recompute.
    if (style >= 4 && style <= 6)
        viewwin::FormaRotorAccount();
    switch (style) {
    case 0: maximise("frmViewSignal"); break;
    case 1:
    case 2:
    case 3:
        // The two are tiled alone first. For styles 2 and 3 the third window is opened afterwards
        // and the three are then arranged anew.
        showAll({"frmViewSpectr", "frmViewSignal"});
        tileSubWindows(true);
        if (style != 1) {
            // The spectrum and the oscillogram in the left third, the third window beside them.
            const char *third = style == 2 ? "frmViewSpectrum" : "frmViewTraectoria";
            showAll({third});
            // The list gives each window its role by position: spectrum, oscillogram, then the
            // third window, which has to be open before subWindow can find it.
            arranger_->arrange(mdilayout::Arrangement::ThreeWindows,
                               {subWindow("frmViewSpectr"), subWindow("frmViewSignal"), subWindow(third)});
        }
        break;
    case 4: maximise("frmViewFormaRotor"); break;
    case 5:
        showAll({"frmViewFormaRotorDiagram", "frmViewFormaRotor"});
        tileSubWindows(false);
        break;
    case 6:
        showAll({"frmViewSignal", "frmViewFormaRotor"});
        tileSubWindows(false);
        break;
    case 7: maximise("frmViewParameters"); break;
    default: break;
    }
    // Written at each call, so the load and each file opened store the style again as well as a
    // click does.
    store(QStringLiteral("Config"), QStringLiteral("ViewStyle"), QString::number(style));
}

void frmMain::mnuViewColorBack_Click(int index)
{
    if (index < 0 || index > 5)
        return;
    modValue.ColorBackKitSel = static_cast<int16_t>(index);
    for (int i = 0; i <= 5; ++i)
        menuItem(QStringLiteral("mnuViewColorBack"), i)->setChecked(i == index);
    if (index == 5) {
        // Never seeded: every run draws the same sequence of kits.
        static std::minstd_rand generator;
        // Six values, each a draw from 0 up to but not including 1, times 255 and rounded to a
        // whole number: a draw of 0.25 gives 63.75 and is kept as 64. Choosing the random kit
        // again draws six new ones.
        for (int j = 1; j <= 6; ++j)
            modValue.ColorBackKit(5, j) =
                static_cast<int32_t>(std::nearbyint(std::generate_canonical<double, 32>(generator) * 255.0));
    }
    {
        const settings::Batch batch;
        store(QStringLiteral("Config"), QStringLiteral("ColorBackKitSel"), QString::number(index));
        // For kit 0 just the selection is stored. The keys carry no kit number, so they hold the
        // values of the last other kit chosen.
        if (index != 0)
            for (int j = 1; j <= 6; ++j)
                store(QStringLiteral("Config"), QStringLiteral("ColorBackKit%1").arg(j),
                      QString::number(modValue.ColorBackKit(index, j)));
    }
    const std::pair<ViewMethod, ViewMethod> repaint[] = {
        {ViewMethod::SignalPaintBackground, ViewMethod::SignalBuild},
        {ViewMethod::SpectrPaintBackground, ViewMethod::SpectrBuild},
        {ViewMethod::SpectrumPaintBackground, ViewMethod::SpectrumBuild},
        {ViewMethod::TraectoriaPaintBackground, ViewMethod::TraectoriaBuild},
        {ViewMethod::FormaRotorPaintBackground, ViewMethod::FormaRotorBuild},
        {ViewMethod::FormaRotorDiagramPaintBackground, ViewMethod::FormaRotorDiagramBuild},
        {ViewMethod::FormaRotorSpectrPaintBackground, ViewMethod::FormaRotorSpectrBuild},
    };
    // The background is painted before the view is built, since painting it afterwards would cover
    // the drawing.
    for (const auto &[background, build] : repaint) {
        commands::callView(background);
        commands::callView(build);
    }
}

// ---- Window menu ----

std::vector<QMdiSubWindow *> frmMain::arrangedSubWindows(QMdiArea::WindowOrder order) const
{
    // Hidden and minimised windows take no part in an arrangement; counted in, they would leave
    // empty places.
    std::vector<QMdiSubWindow *> shown;
    for (QMdiSubWindow *w : mdi_->subWindowList(order))
        if (w->isVisible() && !w->isMinimized())
            shown.push_back(w);
    return shown;
}

void frmMain::tileSubWindows(bool horizontal)
{
    // By order of creation, so a window keeps its tile no matter which one is active at the
    // moment.
    arranger_->arrange(horizontal ? mdilayout::Arrangement::TileHorizontal : mdilayout::Arrangement::TileVertical,
                       arrangedSubWindows(QMdiArea::CreationOrder));
}

void frmMain::cascadeSubWindows()
{
    // Stacking order lists the topmost window last, so the windows come from the back to the
    // front.
    arranger_->arrange(mdilayout::Arrangement::Cascade, arrangedSubWindows(QMdiArea::StackingOrder));
}

void frmMain::mnuWindowArrange_Click(int index)
{
    switch (index) {
    case 0: cascadeSubWindows(); break;
    case 1: tileSubWindows(true); break;
    case 2: tileSubWindows(false); break;
    default: break;
    }
}

void frmMain::mnuWindowClose_Click()
{
    CloseAllViews();
}

// ---- Help menu ----

void frmMain::mnuHelpContents_Click()
{
    ShowHelp(this, help::HELP_CONTENTS);
}

void frmMain::mnuHelpSearch_Click()
{
    ShowHelp(this, help::HELP_PARTIALKEY);
}

void frmMain::mnuHelpOnHelp_Click()
{
    ShowHelp(this, help::HELP_HELPONHELP);
}

// ---- View options ----

void frmMain::optionCall(int redraw)
{
    // Carries out the redraw an option asks for. It changes no option, and the value has to be set
    // before the call because several cases read it.
    auto &options = viewopt::viewOptions();
    switch (static_cast<Redraw>(redraw)) {
    case Redraw::SignalFormResize: commands::callView(ViewMethod::SignalFormResize); break;
    case Redraw::SignalParameterBar:
        // The resize comes first, as the bar takes room from the view or gives it back. Filling is
        // needed just when the bar has been switched on.
        commands::callView(ViewMethod::SignalFormResize);
        if (options.isOn(u"mnuSignalStatusBarParameter"))
            parameterBarOn(ViewMethod::SignalOutStatusBarParameter);
        break;
    case Redraw::SignalBuild: commands::callView(ViewMethod::SignalBuild); break;
    case Redraw::SignalLegend:
        if (options.isOn(u"mnuSignalViewColorProperty"))
            commands::showWindow(u"frmViewColorProperty", *this);
        else
            commands::closeWindow(u"frmViewColorProperty");
        break;
    case Redraw::SpectrFormResize: commands::callView(ViewMethod::SpectrFormResize); break;
    case Redraw::SpectrParameterBar:
        commands::callView(ViewMethod::SpectrFormResize);
        if (options.isOn(u"mnuSpectrStatusBarParameter"))
            parameterBarOn(ViewMethod::SpectrOutStatusBarParameter);
        break;
    case Redraw::SpectrBuild: commands::callView(ViewMethod::SpectrBuild); break;
    case Redraw::SpectrumFormResize: commands::callView(ViewMethod::SpectrumFormResize); break;
    case Redraw::TraectoriaFormResize: commands::callView(ViewMethod::TraectoriaFormResize); break;
    case Redraw::TraectoriaBuild: commands::callView(ViewMethod::TraectoriaBuild); break;
    case Redraw::TraectoriaCursor:
        // The mouse cursor is set before the drawing is made, so both follow the new state of the
        // option.
        commands::callView(ViewMethod::TraectoriaSetTypeMouseCursor);
        commands::callView(ViewMethod::TraectoriaBuild);
        break;
    case Redraw::FormaRotorBuild: commands::callView(ViewMethod::FormaRotorBuild); break;
    case Redraw::FormaRotorDiagramBuild: commands::callView(ViewMethod::FormaRotorDiagramBuild); break;
    case Redraw::FormaRotorSpectrBuild: commands::callView(ViewMethod::FormaRotorSpectrBuild); break;
    case Redraw::MainBars: syncBars(); break;
    // Nothing is done for these four. Their commands, SetTypeCursorViewSignal,
    // SetTypeCursorViewSpectr, SpectrViewTypeChange and SpectrumViewTypeChange, do their own
    // redrawing.
    case Redraw::SignalCursor:
    case Redraw::SpectrCursor:
    case Redraw::SpectrViewType:
    case Redraw::SpectrumViewType: break;
    }
}

// Flips a view option, saves it and redraws what depends on it. The key has to be a known option,
// as the definition is used without a test.
void frmMain::optionToggle(const char *key)
{
    const viewopt::OptionDef *d = viewopt::findOption(QString::fromLatin1(key));
    auto &options = viewopt::viewOptions();
    const QString name = d->name();
    options.setOn(name, !options.isOn(name));
    // The copy in modValue is set before the redraw, so drawing code that reads it sees the new
    // value.
    if (name == QLatin1String("mnuTraectoriaOtmetchick"))
        modValue.TraectoriaOtmetchick = options.isOn(name);
    options.save(name);
    optionCall(static_cast<int>(d->redraw));
}

// Chooses one item of a group. When setValue returns false nothing is saved or redrawn. The key
// has to be a known option, as in optionToggle.
void frmMain::optionGroup(const char *key, int index)
{
    const viewopt::OptionDef *d = viewopt::findOption(QString::fromLatin1(key));
    auto &options = viewopt::viewOptions();
    const QString name = d->name();
    if (!options.setValue(name, index))
        return;
    options.save(name);
    optionCall(static_cast<int>(d->redraw));
}

// The handlers below mostly pass on their own item name as the option's key. The rest lead to
// methods that the view hosts also call, so a menu click and a request from a view take the same
// path.
void frmMain::mnuSignalStatusBarParameter_Click() { optionToggle("mnuSignalStatusBarParameter"); }
void frmMain::mnuSignalControl_Click() { optionToggle("mnuSignalControl"); }
void frmMain::mnuSignalStatusBar_Click() { optionToggle("mnuSignalStatusBar"); }
void frmMain::mnuSignalCursor_Click(int index) { SetTypeCursorViewSignal(static_cast<int16_t>(index)); }
void frmMain::mnuSignalScaleX_Click() { optionToggle("mnuSignalScaleX"); }
void frmMain::mnuSignalScaleY_Click() { optionToggle("mnuSignalScaleY"); }
void frmMain::mnuSignalLineCenter_Click() { SignalLineCenter(); }
void frmMain::mnuSignalLineZero_Click() { optionToggle("mnuSignalLineZero"); }
void frmMain::mnuSignalOtmetchickLine_Click() { optionToggle("mnuSignalOtmetchickLine"); }
void frmMain::mnuSignalBeginPoint_Click() { SignalBeginPoint(); }
void frmMain::mnuSignalOtmetchick_Click() { optionToggle("mnuSignalOtmetchick"); }
void frmMain::mnuSignalViewColorProperty_Click() { optionToggle("mnuSignalViewColorProperty"); }
void frmMain::mnuSpectrStatusBarParameter_Click() { optionToggle("mnuSpectrStatusBarParameter"); }
void frmMain::mnuSpectrStatusBar_Click() { optionToggle("mnuSpectrStatusBar"); }
void frmMain::mnuSpectrCursor_Click(int index) { SetTypeCursorViewSpectr(static_cast<int16_t>(index)); }
void frmMain::mnuSpectrGarmonicaN_Click(int index) { optionGroup("mnuSpectrGarmonicaN", index); }
void frmMain::mnuSpectrLinesProbeFreq_Click() { optionToggle("mnuSpectrLinesProbeFreq"); }
// Not through optionGroup, because modValue keeps a copy of this value that SpectrViewTypeChange
// has to set.
void frmMain::mnuSpectrViewType_Click(int index) { SpectrViewTypeChange(static_cast<int16_t>(index)); }
void frmMain::mnuSpectrumStatusBar_Click() { optionToggle("mnuSpectrumStatusBar"); }
void frmMain::mnuSpectrumViewType_Click(int index) { SpectrumViewTypeChange(static_cast<int16_t>(index)); }
void frmMain::mnuTraectoriaStatusBar_Click() { optionToggle("mnuTraectoriaStatusBar"); }
void frmMain::mnuTraectoriaCursor_Click() { TraectoriaCursorChange(); }
void frmMain::mnuTraectoriaFirstGarmonic_Click() { optionToggle("mnuTraectoriaFirstGarmonic"); }
void frmMain::mnuTraectoriaCenterRotor_Click() { optionToggle("mnuTraectoriaCenterRotor"); }
void frmMain::mnuTraectoriaOtmetchick_Click() { optionToggle("mnuTraectoriaOtmetchick"); }
void frmMain::mnuTraectoriaBeginPoint_Click() { TraectoriaBeginPointView(); }
void frmMain::mnuFormaView_Click(int index) { optionGroup("mnuFormaView", index); }
void frmMain::mnuFormaViewColor_Click() { optionToggle("mnuFormaViewColor"); }
void frmMain::mnuFormaViewScale_Click() { optionToggle("mnuFormaViewScale"); }
void frmMain::mnuFormaValue_Click() { optionToggle("mnuFormaValue"); }
void frmMain::mnuDiagramaViewType_Click(int index) { optionGroup("mnuDiagramaViewType", index); }
void frmMain::mnuDiagramaView_Click(int index) { optionGroup("mnuDiagramaView", index); }
void frmMain::mnuDiagramaViewColor_Click() { optionToggle("mnuDiagramaViewColor"); }
void frmMain::mnuDiagramaViewScale_Click() { optionToggle("mnuDiagramaViewScale"); }
void frmMain::mnuDiagramaValue_Click() { optionToggle("mnuDiagramaValue"); }
void frmMain::mnuSpectrFormsValue_Click() { optionToggle("mnuSpectrFormsValue"); }

void frmMain::mnuSpectrEvaluation_Click(int index)
{
    auto &options = viewopt::viewOptions();
    if (index < 1 || index > 3)
        return;
    // Clicking the checked item switches the choice off: with 2 checked, a click on 2 stores 0 and
    // a click on 3 stores 3.
    options.setValue(u"mnuSpectrEvaluation", options.itemChecked(u"mnuSpectrEvaluation", index) ? 0 : index);
    options.save(u"mnuSpectrEvaluation");
    commands::callView(ViewMethod::SpectrBuild);
}

// Chooses the oscillogram's cursor, or switches it off when the one chosen is picked again: with 1
// checked, picking 1 stores -1 and picking 0 stores 0.
void frmMain::SetTypeCursorViewSignal(int16_t index)
{
    if (index != 0 && index != 1)
        return;
    auto &options = viewopt::viewOptions();
    const bool was = options.itemChecked(u"mnuSignalCursor", index);
    options.setValue(u"mnuSignalCursor", was ? -1 : index);
    // Switching the cursor off also drops the selection. This stands before the redraw and the
    // recompute below, so both work without it.
    if (was) {
        modValue.SelectBegin = 0;
        modValue.SelectEnd = 0;
    }
    commands::callView(ViewMethod::SignalSetTypeMouseCursor);
    options.save(u"mnuSignalCursor");
    commands::callView(ViewMethod::SignalBuild);
    commands::RecountSpectr();
}

// The spectrum's counterpart: picking the checked cursor again stores -1. It has no selection to
// clear, so redrawing the view is enough and nothing is recomputed.
void frmMain::SetTypeCursorViewSpectr(int16_t index)
{
    if (index != 0 && index != 1)
        return;
    auto &options = viewopt::viewOptions();
    const bool was = options.itemChecked(u"mnuSpectrCursor", index);
    options.setValue(u"mnuSpectrCursor", was ? -1 : index);
    options.save(u"mnuSpectrCursor");
    commands::callView(ViewMethod::SpectrBuild);
}

// This method and the three below give the view hosts a name to call; the menu handlers use them
// as well, so both ways end in the same toggle.
void frmMain::SignalLineCenter()
{
    optionToggle("mnuSignalLineCenter");
}

void frmMain::SignalBeginPoint()
{
    optionToggle("mnuSignalBeginPoint");
}

void frmMain::TraectoriaBeginPointView()
{
    optionToggle("mnuTraectoriaBeginPoint");
}

void frmMain::TraectoriaCursorChange()
{
    optionToggle("mnuTraectoriaCursor");
}

// Called by the menu, by the spectrum view through its host and by the settings load. The copy in
// modValue changes only after the store has taken the value, so a refused index leaves both as
// they were.
void frmMain::SpectrViewTypeChange(int16_t index)
{
    auto &options = viewopt::viewOptions();
    if (!options.setValue(u"mnuSpectrViewType", index))
        return;
    modValue.SpectrViewType = index;
    options.save(u"mnuSpectrViewType");
    commands::callView(ViewMethod::SpectrBuild);
}

// Works as SpectrViewTypeChange does, with its own option and its own copy in modValue. The copy
// is set before the view is built, so the drawing can rely on it.
void frmMain::SpectrumViewTypeChange(int16_t index)
{
    auto &options = viewopt::viewOptions();
    if (!options.setValue(u"mnuSpectrumViewType", index))
        return;
    modValue.SpectrumViewType = index;
    options.save(u"mnuSpectrumViewType");
    commands::callView(ViewMethod::SpectrumBuild);
}
