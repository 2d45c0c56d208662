/*
 * Drives a whole main window: the tests load it, run its commands and compare menu marks, modValue
 * fields, stored settings and open windows. Recounts, file readers and some views are replaced
 * through the overrides in commands, which count calls or record paths. Message and file boxes go
 * through ScriptedDialogs, which is told beforehand what to expect and what to answer. The window,
 * modValue, the view options and the settings store share state, so a test that loads a second
 * window calls fresh in between. It also needs GoodRun at 1 before each load, from a normal close
 * or stored by hand, or the load asks about the protected mode.
 */
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "reports/protocolOutput.h"
#include "shell/commandTable.h"
#include "platform/help/help.h"
#include "setup/frmDigitalLines.h"
#include "setup/frmSetupObject.h"
#include "shell/frmMain.h"
#include "shell/toolbars.h"
#include "views/signal/frmViewColorProperty.h"
#include "views/spectral/frmViewConsole.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/RecordingHelp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "views/spectral/frmViewTraectoria.h"
#include "views/spectral/orbitHost.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString stored(const char *section, const QString &key)
{
    return settings::GetSetting(kSettingsApp, QString::fromLatin1(section), key, QStringLiteral("<none>"));
}
void store(const char *section, const QString &key, const QString &text)
{
    settings::SaveSetting(kSettingsApp, QString::fromLatin1(section), key, text);
}

class MainWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        fresh();
        store("Config", "GoodRun", "1"); // the last run ended normally: no protected-mode question
    }
    void fresh()
    {
        // The old window is destroyed before the shared state is left and prepared anew, so it
        // does not live on while that state changes under it.
        main_.reset();
        mainwindowstate::leave();
        InitLookupTables();
        commands::overrideProcedure("RecountAll", [this] { ++recounts; });
        commands::overrideProcedure("RecountSpectr", [this] { ++spectrRecounts; });
        commands::overrideProcedure("FindTachometerMarks", [this] { ++markSearches; });
    }
    frmMain &load(const QStringList &arguments = {})
    {
        // The new window is built before the assignment destroys the old one. Calling fresh first
        // keeps two main windows from existing at the same time.
        main_ = std::make_unique<frmMain>();
        // The arguments must be set before the load, because the load is what opens the file named
        // in them.
        main_->setCommandLine(arguments);
        main_->MDIForm_Load();
        return *main_;
    }
    // Makes an empty file in the temporary folder and returns its path. The tests that open such
    // files replace the reader, so the name and the existence of the file count, not its content.
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    QString makeFile(const QString &name)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    // The folder and the files in it are removed together with the fixture object, at the end of
    // each test.
    QTemporaryDir files;
    // Raised by the overrides set in fresh, which does not put them back to zero. A load may raise
    // them too, so a test that counts its own calls remembers the value or clears the counter
    // after loading.
    int recounts = 0, spectrRecounts = 0, markSearches = 0;
};

TEST_F(MainWindowTest, LoadBuildsTheMenusAndHidesThePopups)
{
    frmMain &m = load();
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Varnetrix v1.12.379 (вибродиагностика гидроагрегатов)"));
    EXPECT_EQ(m.IconFrame, 2);
    EXPECT_EQ(m.menuItem("mnuFileRecord")->text(), QStringLiteral("Пуск измерений"));
    EXPECT_EQ(m.menuItem("mnuFileRecord")->shortcut(), QKeySequence(QStringLiteral("F9")));
    EXPECT_EQ(m.menuItem("mnuViewStyle", 7)->shortcut(), QKeySequence(QStringLiteral("Shift+F8")));
    EXPECT_EQ(m.menuItem("mnuViewChannel", 32)->text(), QStringLiteral("Канал №32"));
    EXPECT_EQ(m.menuItem("mnuViewColorBack", 5)->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    // These menus exist and can be looked up by name, but they have no place in the menu bar; the
    // second loop names the menus that do.
    for (const char *popup : {"mnuSignal", "mnuSpectr", "mnuSpectrum", "mnuTraectoria", "mnuFormaRotorS",
                              "mnuFormaRotorDiagrams", "mnuFormaRotorSpectrs"})
        EXPECT_FALSE(m.menu(popup)->menuAction()->isVisible()) << popup;
    for (const char *shown : {"mnuFile", "mnuView", "mnuReport", "mnuSetup", "mnuService", "mnuWindow", "mnuHelp"})
        EXPECT_TRUE(m.menu(shown)->menuAction()->isVisible()) << shown;
    EXPECT_FALSE(m.menuItem("mnuSignalDelete")->isEnabled());
    EXPECT_FALSE(m.menuItem("mnuSignalPaste")->isEnabled());
    // The mark is 0 while the program runs and becomes 1 at an accepted close. A run that breaks
    // off leaves 0 behind, which is how the next start knows.
    EXPECT_EQ(stored("Config", "GoodRun"), "0");
    // A lower bound, since the load may recount more than once.
    EXPECT_GE(recounts, 1);
}

TEST_F(MainWindowTest, EnablingFollowsTheCurrentChannelAndTheRunningState)
{
    frmMain &m = load();
    // The refresh finds buttons and panels by object name, so a button named Open and a label
    // named DateTime, added by the test, must follow the rules as well.
    QAction *openButton = m.ToolbarMain->addAction(QStringLiteral("open"));
    openButton->setObjectName(QStringLiteral("Open"));
    auto *datePanel = new QLabel(m.StatusBar);
    datePanel->setObjectName(QStringLiteral("DateTime"));
    QAction *threshold = m.menuItem("mnuSignalOtmetchick");

    modValue.FirstChannelActive = 4;
    // Type 3 is a tachometer channel, which enables the threshold item. Type 2 then gives no
    // settings and leaves it enabled, and type 1 disables it.
    modValue.ChannelType(4) = 3;
    m.RefreshToolbarMainMenu();
    EXPECT_TRUE(threshold->isEnabled());
    modValue.ChannelType(4) = 2; // strain: the previous states stay
    m.RefreshToolbarMainMenu();
    EXPECT_TRUE(threshold->isEnabled());
    modValue.ChannelType(4) = 1;
    m.RefreshToolbarMainMenu();
    EXPECT_FALSE(threshold->isEnabled());

    EXPECT_TRUE(m.menuItem("mnuFileOpen")->isEnabled());
    EXPECT_TRUE(openButton->isEnabled());
    EXPECT_TRUE(datePanel->isEnabled());
    // The checked Record item is what tells the window that a measurement runs. Checking it
    // changes no other item by itself; the refresh applies the rules.
    m.menuItem("mnuFileRecord")->setChecked(true);
    m.RefreshToolbarMainMenu();
    // The recent files are looked up by index, here the first one; -1 asks for an item without an
    // index.
    for (const char *item : {"mnuFileOpen", "mnuFileExit", "mnuFileRecentFile"})
        EXPECT_FALSE(m.menuItem(item, QString(item) == "mnuFileRecentFile" ? 1 : -1)->isEnabled()) << item;
    EXPECT_FALSE(m.menu("mnuReport")->menuAction()->isEnabled());
    EXPECT_FALSE(openButton->isEnabled());
    EXPECT_FALSE(datePanel->isEnabled());

    // Whatever the rules say, a command that nothing provides yet stays disabled.
    m.menuItem("mnuFileRecord")->setChecked(false);
    m.RefreshToolbarMainMenu();
    for (QMenu *menu : m.findChildren<QMenu *>())
        for (QAction *a : menu->actions()) {
            // The object name of an item with an index has the index in brackets after it. Cutting
            // at the bracket gives the name that the option and command tables know.
            const QString name = a->objectName().section(QLatin1Char('('), 0, 0);
            // Separators, submenus, unnamed items and view options are passed over, the last
            // because they work without an entry in the command table.
            if (!a->isSeparator() && !a->menu() && !name.isEmpty() && !viewopt::findOption(name) &&
                !commands::available(name)) {
                EXPECT_FALSE(a->isEnabled()) << name.toStdString();
            }
        }
}

// The main window's shortcuts work while the channel legend or a tool window has the focus (after a
// click on a legend row, Shift+F8 changes the layout), and a command disabled while measuring stays
// disabled there too; the editing keys (copy, select all) stay with the window that has the focus.
TEST_F(MainWindowTest, ShortcutsWorkFromTheLegendAndTheToolWindows)
{
    // A legend an earlier test left open belongs to a main window that is gone.
    frmViewColorProperty::Unload();
    // A deleteLater is carried out when control returns to the event loop, which does not happen
    // inside a test body. Running the pending deletes here makes sure that the old legend is gone
    // before a new one is asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmMain &m = load();
    struct {
        const char *item;
        int index;
        Qt::ShortcutContext context;
    } items[] = {{"mnuFileRecord", -1, Qt::ApplicationShortcut}, {"mnuViewStyle", 7, Qt::ApplicationShortcut},
                 {"mnuFileOpen", -1, Qt::ApplicationShortcut},   {"mnuSetupChannels", -1, Qt::ApplicationShortcut},
                 {"mnuFileCopy", -1, Qt::WindowShortcut},        {"mnuViewColorBack", 5, Qt::WindowShortcut}};
    // A window shortcut fires in its own window alone, an application shortcut in the other
    // windows of the program too. Copy and Ctrl+A must be of the first kind, or they would be
    // taken from the window that has the focus.
    for (const auto &i : items)
        EXPECT_EQ(m.menuItem(i.item, i.index)->shortcutContext(), i.context) << i.item;

    for (int c = 1; c <= 3; ++c) {
        modValue.ChannelOn(c) = 1;
        modValue.Active(c) = 1;
    }
    viewopt::viewOptions().setOn(u"mnuSignalViewColorProperty", true);
    // The legend (shown while channels are overlaid) and a tool window, each opened again as needed.
    const std::function<QWidget *()> opens[] = {
        [&m] {
            commands::showWindow(u"frmViewColorProperty", m);
            return static_cast<QWidget *>(frmViewColorProperty::instance());
        },
        [&m] {
            m.runCommand("mnuServiceDigitalLines");
            return static_cast<QWidget *>(frmDigitalLines::instance());
        }};
    // Opens the window, waits until it is active and sends the key to its focused child, or to the
    // window itself when no child has the focus. Shortcuts are matched against the active window,
    // so a key sent too early would prove nothing. A failed ASSERT leaves this lambda but not the
    // test.
    auto pressIn = [](const std::function<QWidget *()> &open, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget *w = open();
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << w->windowTitle().toStdString();
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, key, modifiers);
    };
    // The two rounds use different keys: Shift+F8 in the legend gives layout 7, then Shift+F1 in
    // the tool window gives layout 0. With the same key twice, the second round would pass on the
    // value left by the first.
    int style = 7;
    for (const auto &open : opens) {
        pressIn(open, style == 7 ? Qt::Key_F8 : Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_EQ(modValue.ViewStyle, style);
        style = style == 7 ? 0 : 7;

        // While measuring Open is disabled in every door: Ctrl+O opens no dialog (a box would fail).
        {
            ScriptedDialogs boxes;
            m.menuItem("mnuFileRecord")->setChecked(true);
            m.RefreshToolbarMainMenu();
            // Sent to the same window as the allowed Ctrl+O further down, so the disabled item is
            // the difference between the two.
            pressIn(open, Qt::Key_O, Qt::ControlModifier);
            m.menuItem("mnuFileRecord")->setChecked(false);
            m.RefreshToolbarMainMenu();
        }
        ScriptedDialogs boxes;
        boxes.expectFile(std::nullopt); // not measuring: the open dialog comes up, and is cancelled
        pressIn(open, Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(boxes.allUsed());
    }
    // Both are windows of their own and would otherwise still be open when the next test loads its
    // main window.
    frmDigitalLines::Unload();
    commands::closeWindow(u"frmViewColorProperty");
}

TEST_F(MainWindowTest, CloseIsRefusedSilentlyWhileAMeasurementRuns)
{
    frmMain &m = load();
    ScriptedDialogs boxes; // no box may appear
    // Two signs of a measurement are tried one after the other: the checked Record item and the
    // running Timer1. Either of them alone must refuse the close, the second through the menu
    // command.
    m.menuItem("mnuFileRecord")->setChecked(true);
    EXPECT_FALSE(m.close());
    m.menuItem("mnuFileRecord")->setChecked(false);
    m.Timer1.start(1000);
    m.mnuFileExit_Click();
    EXPECT_TRUE(m.isVisible());
    // A refused close must not leave the mark of a normal end, since the program goes on running.
    EXPECT_EQ(stored("Config", "GoodRun"), "0");

    m.Timer1.stop();
    EXPECT_TRUE(m.close());
    EXPECT_EQ(stored("Config", "GoodRun"), "1");
}

TEST_F(MainWindowTest, UnsavedDataQuestionAtClose)
{
    // The question comes when the data is unsaved, the reminder is on and no solid record is
    // loaded. The last three cases each turn one of these conditions round and expect a close
    // without a question.
    struct Case {
        bool saved, reminder, solid;
        std::optional<dialogs::Answer> answer; // nothing: no question
        bool closes;
    };
    const Case cases[] = {
        {false, true, false, dialogs::vbNo, false},
        {false, true, false, dialogs::vbYes, true},
        {true, true, false, std::nullopt, true},
        {false, false, false, std::nullopt, true},
        {false, true, true, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.saved << c.reminder << c.solid);
        // A case that refuses the close leaves GoodRun at 0, and the load of the next case would
        // then ask about the protected mode.
        store("Config", "GoodRun", "1");
        frmMain &m = load();
        modValue.DataSaved = c.saved;
        modValue.ReminderFileSave = c.reminder;
        modValue.SolidRecordLoaded = c.solid;
        {
            ScriptedDialogs boxes;
            if (c.answer)
                boxes.expectMessage(QStringLiteral("Данные не сохранены, закончить работу с программой?"), *c.answer);
            // Without an expected message this also checks the silence: a box nobody announced
            // fails the test.
            EXPECT_EQ(m.close(), c.closes);
            if (c.answer) {
                ASSERT_EQ(boxes.messages().size(), 1);
                EXPECT_EQ(boxes.messages().front().title, QStringLiteral("Внимание"));
                EXPECT_EQ(boxes.messages().front().style, dialogs::vbYesNo + dialogs::vbExclamation);
            }
        }
        EXPECT_EQ(stored("Config", "GoodRun"), c.closes ? "1" : "0");
        EXPECT_EQ(m.isVisible(), !c.closes);
        // Destroys the window even when it refused to close, so that the next case starts without
        // it.
        fresh();
    }
}

TEST_F(MainWindowTest, OptionsAreStoredAtOnceAndComeBackAtTheNextLoad)
{
    {
        frmMain &m = load();
        auto &o = viewopt::viewOptions();
        m.menuItem("mnuSignalLineZero")->trigger(); // on -> off
        EXPECT_FALSE(m.menuItem("mnuSignalLineZero")->isChecked());
        m.menuItem("mnuSpectrGarmonicaN", 5)->trigger();
        m.menuItem("mnuSpectrGarmonicaN", 5)->trigger(); // a group: stays checked
        EXPECT_TRUE(m.menuItem("mnuSpectrGarmonicaN", 5)->isChecked());
        // Run twice, item 2 is first checked and then unchecked, which stores 0. The harmonic
        // group above behaves differently and keeps its item on the second click.
        m.runCommand("mnuSpectrEvaluation", 2);
        m.runCommand("mnuSpectrEvaluation", 2); // a switchable group: off again
        EXPECT_EQ(stored("Spectr", "Evaluation"), "0");
        m.runCommand("mnuSpectrEvaluation", 3);
        m.runCommand("mnuDiagramaViewType", 2);
        // The value is refused, so both the option and the stored text stay at 2, as checked
        // below.
        m.runCommand("mnuDiagramaViewType", 0); // not an item of the group
        m.runCommand("mnuTraectoriaOtmetchick");
        EXPECT_FALSE(modValue.TraectoriaOtmetchick);
        m.SpectrViewTypeChange(0);
        m.runCommand("mnuViewToolbarChannels");
        // isHidden tells whether the toolbar itself was hidden, whatever the state of the window
        // around it.
        EXPECT_TRUE(m.ToolbarChannels->isHidden());

        EXPECT_EQ(stored("Signal", "LineZero"), "False");
        EXPECT_EQ(stored("Spectr", "ViewGarmonic"), "5");
        EXPECT_EQ(stored("Spectr", "Evaluation"), "3");
        EXPECT_EQ(stored("FormaRotor", "DiagramaViewType"), "2");
        EXPECT_EQ(stored("Traectoria", "TraectoriaOtmetchick"), "False");
        EXPECT_EQ(stored("Spectr", "SpectrViewType"), "0");
        EXPECT_EQ(stored("Config", "ViewToolbarChannels"), "False");
        EXPECT_EQ(o.value(u"mnuDiagramaViewType"), 2);
        EXPECT_TRUE(m.close());
    }
    // The first window is gone from here on, and the second load has to fetch the options from the
    // settings store.
    fresh();
    frmMain &m = load();
    auto &o = viewopt::viewOptions();
    EXPECT_FALSE(o.isOn(u"mnuSignalLineZero"));
    EXPECT_FALSE(m.menuItem("mnuSignalLineZero")->isChecked());
    EXPECT_TRUE(m.menuItem("mnuSignalScaleX")->isChecked());
    // Goes through the whole group from 0 to 20, so a second checked item would be noticed, not
    // merely a missing check on item 5.
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(m.menuItem("mnuSpectrGarmonicaN", i)->isChecked(), i == 5);
    EXPECT_TRUE(m.menuItem("mnuSpectrEvaluation", 3)->isChecked());
    EXPECT_FALSE(m.menuItem("mnuSpectrEvaluation", 2)->isChecked());
    EXPECT_TRUE(m.menuItem("mnuDiagramaViewType", 2)->isChecked());
    EXPECT_FALSE(m.menuItem("mnuTraectoriaOtmetchick")->isChecked());
    EXPECT_FALSE(modValue.TraectoriaOtmetchick);
    EXPECT_TRUE(m.menuItem("mnuSpectrViewType", 0)->isChecked());
    EXPECT_EQ(modValue.SpectrViewType, 0);
    EXPECT_FALSE(m.menuItem("mnuViewToolbarChannels")->isChecked());
    EXPECT_TRUE(m.ToolbarChannels->isHidden());
    EXPECT_FALSE(m.ToolbarMain->isHidden());
}

// Settings that cannot be had, from the start (a store folder where none can be made, under a file:
// root passes any file mode, not that) or only when the program ends (the folder replaced by a file
// just before the close). From the start, the one message while the program runs is that the
// settings could not be read (how the last run ended is not known: no question); the program goes on
// with what it stored. As it ends, a message says that the changes are lost, whether or not a message
// was shown before.
TEST_F(MainWindowTest, SettingsThatCannotBeWrittenAreSaidOnceAndKeptInMemory)
{
    InstallSettingsWriteNotice();
    for (const bool fromStart : {true, false}) {
        SCOPED_TRACE(fromStart ? "from the start" : "at the end");
        // The notice remembers that it was shown. Without this reset the second round would
        // inherit that from the first.
        resetSettingsWriteNotice();
        fresh();
        // In the first round the folder would lie under blocker, which is a file, so it cannot be
        // made. In the second it is an ordinary folder that works until a file takes its place.
        const QString folder = files.filePath(fromStart ? QStringLiteral("blocker/store") : QStringLiteral("store"));
        // The file to remove after the round: the parent in the first, the folder's own name in
        // the second.
        const QString blocker = fromStart ? files.filePath(QStringLiteral("blocker")) : folder;
        if (fromStart)
            makeFile(QStringLiteral("blocker"));
        settings::setStoreFolder(folder);
        {
            ScriptedDialogs boxes;
            if (fromStart) {
                boxes.expectMessage(settingsNotReadText(folder));
            } else {
                // Here the settings can be read, so GoodRun must be 1 to keep the load from
                // asking. In the other round the store cannot be read and the message about that
                // takes the question's place.
                store("Config", "GoodRun", "1");
            }
            frmMain &m = load();
            m.menuItem("mnuSignalLineZero")->trigger(); // on -> off
            EXPECT_EQ(stored("Signal", "LineZero"), "False") << "the store keeps it for the session";
            m.menuItem("mnuSignalScaleX")->trigger(); // a second write: no second message
            EXPECT_EQ(stored("Signal", "ScaleX"), "False");
            EXPECT_EQ(boxes.messages().size(), fromStart ? 1 : 0);
            if (!fromStart) {
                // The folder goes, and a file takes its name.
                ASSERT_TRUE(QDir(folder).removeRecursively());
                makeFile(QStringLiteral("store"));
            }
            // Announced right before the close, so the same message at an earlier moment would
            // count as unexpected.
            boxes.expectMessage(settingsLostText(folder));
            EXPECT_TRUE(m.close());
            EXPECT_EQ(stored("Config", "GoodRun"), "1") << "the mark of a normal end, in memory";
            EXPECT_TRUE(boxes.allUsed());
            // The first round has the message at the start and the one at the end, which makes 2;
            // the second has the one at the end.
            ASSERT_EQ(boxes.messages().size(), fromStart ? 2 : 1) << "one message about the settings at the end";
            EXPECT_EQ(boxes.messages().back().text, settingsLostText(folder));
            EXPECT_EQ(boxes.messages().back().title, QStringLiteral("Внимание"));
            EXPECT_EQ(boxes.messages().back().icon(), dialogs::vbExclamation);
        }
        // The settings go back to the temporary store before the blocking file is removed, so the
        // next round and the later tests write there again.
        settings::setStoreFolder(temp.path());
        QFile::remove(blocker);
    }
    // The handler is global and would go on showing boxes in later tests.
    settings::setWriteFailureHandler({});
    resetSettingsWriteNotice();
}

TEST_F(MainWindowTest, CursorPanelCyclesNoneFreeBoundNone)
{
    frmMain &m = load();
    // View overrides are called while the view counts as shown, so the flag has to be set for the
    // two counters to move.
    modValue.SignalViewShown = true;
    int builds = 0, pointers = 0;
    commands::overrideView(commands::ViewMethod::SignalBuild, [&] { ++builds; });
    commands::overrideView(commands::ViewMethod::SignalSetTypeMouseCursor, [&] { ++pointers; });
    auto &o = viewopt::viewOptions();
    // A selection to watch: it must survive both kinds of cursor, and its start is cleared when
    // the cursor goes.
    modValue.SelectBegin = 10;
    modValue.SelectEnd = 20;
    spectrRecounts = 0; // the layout's spectrum window recomputed once on opening
    for (int expected : {0, 1, -1}) {
        // Works out the index that is passed on from the state before the call. With no cursor it
        // is 0, which turns on item 0. With item 0 checked it is 1, which turns on item 1. With
        // item 1 checked it is 1 again, and the repeated choice switches the cursor off, giving
        // -1.
        const int16_t index = o.itemChecked(u"mnuSignalCursor", 0) || o.itemChecked(u"mnuSignalCursor", 1) ? 1 : 0;
        m.SetTypeCursorViewSignal(index);
        EXPECT_EQ(o.value(u"mnuSignalCursor"), expected);
        EXPECT_EQ(stored("Signal", "Cursor"), QString::number(expected));
        EXPECT_EQ(m.menuItem("mnuSignalCursor", 0)->isChecked(), expected == 0);
        EXPECT_EQ(m.menuItem("mnuSignalCursor", 1)->isChecked(), expected == 1);
        EXPECT_EQ(modValue.SelectBegin, expected == -1 ? 0 : 10);
    }
    // Three steps, each with one rebuild, one change of the pointer and one recount of the
    // spectrum.
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(pointers, 3);
    EXPECT_EQ(spectrRecounts, 3);

    modValue.SignalViewShown = false; // a closed view is not called
    m.runCommand("mnuSignalScaleY");
    EXPECT_EQ(builds, 3);
}

TEST_F(MainWindowTest, StoredOverlayIsAppliedByTheLoad)
{
    for (bool overlay : {true, false}) {
        store("Config", "Imposition", overlay ? "True" : "False");
        frmMain &m = load();
        EXPECT_EQ(m.menuItem("mnuViewImposition")->isChecked(), overlay);
        EXPECT_EQ(modValue.Imposition, overlay);
        // The legend item can be used while the channels are overlaid, so it follows the same
        // stored setting.
        EXPECT_EQ(m.menuItem("mnuSignalViewColorProperty")->isEnabled(), overlay);
        fresh();
        // fresh destroys the window without closing it, so the mark is still 0 and has to be set
        // by hand before the next load.
        store("Config", "GoodRun", "1");
    }
}

TEST_F(MainWindowTest, FileNamedOnTheCommandLineElseTheLastFile)
{
    const QString named = makeFile(QStringLiteral("named.vnx"));
    const QString last = makeFile(QStringLiteral("last.vnx"));
    QStringList read;
    // The reader notes the path at the moment it is called, so the list shows which file was read
    // and how often. It is installed anew after each fresh, before the load that may need it.
    auto reader = [&] {
        commands::overrideReader(QStringLiteral("vnx"), [&] {
            read << modValue.PathFileData;
            return true;
        });
    };
    store("Parameters", "FileLastLoad", "True");
    // The setting to load the last file is on and that file exists, so the first load has two
    // candidates and the named one must win.
    store("Config", "PathFileData", last);

    reader();
    // The quotes around the path are not part of the name and must be gone by the time the reader
    // and the recent list see it.
    load({QLatin1Char('"') + named + QLatin1Char('"')});
    EXPECT_EQ(read, QStringList{named});
    EXPECT_EQ(markSearches, 1);
    EXPECT_EQ(stored("Recent", "1"), named);
    EXPECT_EQ(modValue.InitDirOpen, named);

    fresh();
    store("Config", "GoodRun", "1");
    store("Config", "PathFileData", last);
    read.clear();
    reader();
    // The named file does not exist, so the load falls back to the last file instead of stopping
    // or asking.
    load({files.filePath(QStringLiteral("missing.vnx"))});
    EXPECT_EQ(read, QStringList{last});

    fresh();
    store("Config", "GoodRun", "1");
    // The last file is missing as well and no argument is given: nothing is read, and the start
    // stays silent.
    store("Config", "PathFileData", files.filePath(QStringLiteral("deleted.vnx")));
    read.clear();
    reader();
    ScriptedDialogs boxes; // no message
    load();
    EXPECT_TRUE(read.isEmpty());
}

TEST_F(MainWindowTest, DroppedFiles)
{
    frmMain &m = load();
    const QString a = makeFile(QStringLiteral("a.vnx")), b = makeFile(QStringLiteral("b.vnx"));
    QStringList read;
    commands::overrideReader(QStringLiteral("vnx"), [&] {
        read << modValue.PathFileData;
        return true;
    });
    // Calls the handler with plain paths, so no drag and drop event has to be made up.
    auto drop = [&m](const QStringList &paths) { m.MDIForm_OLEDragDrop(paths); };

    drop({a});
    EXPECT_EQ(read, QStringList{a});
    EXPECT_EQ(modValue.PathFileData, a);
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Невозможно загрузить больше одного файла!"));
        // Two files at once are refused as a whole. Neither is read, and the path of the file
        // dropped before stays.
        drop({a, b});
        ASSERT_EQ(boxes.messages().size(), 1);
        EXPECT_EQ(boxes.messages().front().title, QStringLiteral("DragDrop"));
    }
    EXPECT_EQ(read, QStringList{a});
    EXPECT_EQ(modValue.PathFileData, a);
}

TEST_F(MainWindowTest, OrbitWindowFromTheViewMenuReadsItsOptionsHere)
{
    frmMain &m = load();
    m.runCommand("mnuViewTraectoia");
    frmViewTraectoria *orbitView = frmViewTraectoria::instance();
    ASSERT_NE(orbitView, nullptr);
    EXPECT_TRUE(modValue.TraectoriaViewShown);
    m.runCommand("mnuViewTraectoia"); // brought to the front, not opened twice
    // Other views may lie in the same area, so the windows are counted by their type, not in
    // total.
    const auto subWindows = m.mdiArea()->subWindowList();
    EXPECT_EQ(std::count_if(subWindows.begin(), subWindows.end(),
                            [](QMdiSubWindow *sub) { return qobject_cast<frmViewTraectoria *>(sub->widget()); }),
              1);

    m.runCommand("mnuTraectoriaCenterRotor");
    // The view asks its host for the option. The command turned it off in the shared option store,
    // and the host must see the same value.
    EXPECT_FALSE(orbit::orbitViewHost().optionOn(QStringLiteral("mnuTraectoriaCenterRotor")));
    // The same switch reached from the view's side: the mark in the main menu has to follow it.
    orbit::orbitViewHost().TraectoriaBeginPointView(); // the status panel's command
    EXPECT_FALSE(m.menuItem("mnuTraectoriaBeginPoint")->isChecked());

    // Acts on the active inner window, which is the orbit, since the command above brought it to
    // the front.
    m.runCommand("mnuWindowClose");
    EXPECT_FALSE(modValue.TraectoriaViewShown);
}

TEST_F(MainWindowTest, F1OpensTheHelpContentsFromTheMainWindowAndItsWindows)
{
    // Records the calls for help, so no viewer opens and the command and the file can be compared.
    RecordingHelp help;
    frmMain &m = load();
    m.runCommand("mnuViewTraectoia");        // a view inside the main window
    m.runCommand("mnuServiceDigitalLines");  // a tool window
    m.runCommand("mnuSetupObject");          // a setup dialog
    const QList<QWidget *> windows{&m, frmViewTraectoria::instance(), frmDigitalLines::instance(),
                                   frmSetupObject::instance()};
    for (QWidget *w : windows) {
        ASSERT_NE(w, nullptr);
        // The key goes to the child with the focus, as it would for a user, so a child that
        // swallowed F1 would be noticed.
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1);
    }
    m.runCommand("mnuHelpContents"); // what F1 stands for
    // Four windows with one key press each and the menu command make five calls. A window that
    // passed the key on and also answered it itself would give more.
    ASSERT_EQ(help.calls.size(), windows.size() + 1);
    for (const RecordingHelp::Call &call : help.calls) {
        EXPECT_EQ(call.command, help::HELP_CONTENTS);
        EXPECT_EQ(call.file, help::programHelpFile());
    }
    frmDigitalLines::Unload();
    frmSetupObject::Unload();
}

TEST_F(MainWindowTest, CommandLineArgument)
{
    struct Case {
        QStringList arguments;
        QString path;
    };
    // A pair of quotes and outer blanks are taken off, while a blank inside the path stays. A
    // single quote is no pair and comes back unchanged. No argument, or more than one, gives an
    // empty path.
    const Case cases[] = {
        {{QStringLiteral("\"/data/a b.vnx\"")}, QStringLiteral("/data/a b.vnx")},
        {{QStringLiteral("  /data/a.vnx ")}, QStringLiteral("/data/a.vnx")},
        {{QStringLiteral("\"")}, QStringLiteral("\"")},
        {{}, QString()},
        {{QStringLiteral("a"), QStringLiteral("b")}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commandLineDataFile(c.arguments), c.path) << c.arguments.join('|').toStdString();
}

TEST_F(MainWindowTest, OpeningAFileOfUnknownFormat)
{
    frmMain &m = load();
    // The load has already recounted, so the number is kept here and compared at the end; a
    // refused file must not cause another recount.
    const int before = recounts;
    // The file is not created, yet the message is about the format and not about a missing file.
    const QString notes = files.filePath(QStringLiteral("notes.txt"));
    modValue.PathFileData = notes;
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Файл неизвестного формата"));
        m.OpenFile();
        EXPECT_EQ(boxes.messages().front().title, QStringLiteral("Внимание"));
    }
    // The path enters the recent list even though the file was refused.
    EXPECT_EQ(stored("Recent", "1"), notes);
    EXPECT_EQ(modValue.PathFileData, QString()); // still the file in memory: none
    EXPECT_TRUE(m.menuItem("mnuFileRecentFile", 1)->isVisible());
    EXPECT_EQ(recounts, before);
}

TEST_F(MainWindowTest, AFileThatCannotBeReadLeavesTheStoredSettings)
{
    frmMain &m = load();
    bool ok = false;
    // ok is captured by reference, so the same reader fails at first and succeeds once the flag is
    // turned.
    commands::overrideReader(QStringLiteral("vnx"), [&] { return ok; });
    const QString broken = makeFile(QStringLiteral("broken.vnx"));
    modValue.PathFileData = broken;
    m.OpenFile();
    // After a failed read the path must not be stored as the last file, or the next start would
    // try the broken file again. The recent list gets its entry either way.
    EXPECT_EQ(stored("Config", "PathFileData"), "<none>");
    EXPECT_EQ(stored("Recent", "1"), broken);
    ok = true;
    // Set again because OpenFile takes its file from this field, and a refused open can put the
    // earlier path back.
    modValue.PathFileData = broken;
    m.OpenFile();
    EXPECT_EQ(stored("Config", "PathFileData"), modValue.PathFileData);
}

// Closing the main window (File > Выход, Alt+F4, its close button all end in its close) closes every
// other window with it: the channel legend that the overlay button opens and the console, which have
// no owner, and the owned tool windows. No window is left on screen to keep the program running.
TEST_F(MainWindowTest, ClosingTheMainWindowLeavesNoWindowOpen)
{
    ScriptedDialogs boxes; // no box may appear
    frmMain &m = load();
    modValue.PathFileData = makeFile(QStringLiteral("shown.vnx")); // for File > Свойства
    viewopt::viewOptions().setOn(u"mnuSignalViewColorProperty", true); // "Окно каналов"
    qobject_cast<ChannelToolbar *>(m.ToolbarChannels)->button(QStringLiteral("Imposition"))->trigger();
    // A QPointer turns null when its object is deleted, so the end of the test can ask about the
    // legend without touching freed memory.
    const QPointer<frmViewColorProperty> legend = frmViewColorProperty::instance();
    ASSERT_TRUE(legend && legend->isVisible()) << "the overlay button opens the legend";
    EXPECT_EQ(legend->parentWidget(), nullptr) << "a window of its own";
    const QPointer<frmViewConsole> console = frmViewConsole::load();
    console->show();
    m.runCommand("mnuServiceLineka");
    m.runCommand("mnuFileProperty");
    QStringList open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != &m)
            open << w->objectName();
    // The legend, the console and the two windows opened by commands make four. Without this check
    // the test could pass with nothing open to close.
    ASSERT_GE(open.size(), 4) << open.join(u' ').toStdString();

    m.mnuFileExit_Click();
    EXPECT_FALSE(m.isVisible());
    // Lists what is still visible, with the class name beside the object name, because a window
    // may have no name and the message should still tell which one it was.
    QStringList left;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            left << w->objectName() + QLatin1Char('(') + QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(')');
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    // These flags are what the rest of the program reads to see whether a window is open, so they
    // must fall together with the windows.
    EXPECT_FALSE(modValue.ColorPropertyShown);
    EXPECT_FALSE(modValue.ConsoleShown);
    EXPECT_FALSE(modValue.LinekaShown);
    EXPECT_FALSE(modValue.FilePropertyShown);
    EXPECT_EQ(stored("Config", "GoodRun"), "1");
    // Closing leaves the delete itself to the event loop. It is run here so that the pointer can
    // be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(legend.isNull()) << "closed windows are gone";
}

TEST_F(MainWindowTest, MinimisingHidesTheChannelLegend)
{
    frmMain &m = load();
    QWidget legend(&m, Qt::Tool);
    legend.show();
    // Gives the window table a plain widget as the legend, with no functions to open or close it,
    // so the main window works on a legend whose opacity the test can read.
    commands::overrideWindow(QStringLiteral("frmViewColorProperty"), nullptr, nullptr, [&] { return &legend; });
    modValue.ColorPropertyShown = true;
    m.setWindowState(Qt::WindowMinimized);
    // The legend is made fully transparent instead of being hidden, so its opacity is checked and
    // not its visibility.
    EXPECT_DOUBLE_EQ(legend.windowOpacity(), 0.0);
    m.setWindowState(Qt::WindowNoState);
    // 128 / 255 is about 0.502; the tolerance leaves room for rounding when the opacity is stored
    // and read back.
    EXPECT_NEAR(legend.windowOpacity(), 128 / 255.0, 0.01);
}

TEST_F(MainWindowTest, RecentFileList)
{
    for (int k = 1; k <= 9; ++k)
        store("Recent", QString::number(k), QStringLiteral("/f%1.vnx").arg(k));
    // One slash and 79 letters make 80 characters. The menu shows the first 10, five for the dots
    // with their blanks, and the last 36, which is 51 after the number. The stored path stays
    // whole.
    const QString longPath = QStringLiteral("/") + QString(79, QLatin1Char('x'));
    store("Recent", "9", longPath);
    frmMain &m = load();
    EXPECT_EQ(m.menuItem("mnuFileRecentFile", 9)->text(),
              QStringLiteral("&9 ") + longPath.left(10) + QStringLiteral(" ... ") + longPath.right(36));

    modValue.PathFileData = QStringLiteral("/f4.vnx");
    // /f4.vnx is already in fourth place, so it moves to the front and the three before it go down
    // by one. The entries from the fifth on keep their places, and no path appears twice.
    m.AddNewRecentFile();
    const QStringList expected = {"/f4.vnx", "/f1.vnx", "/f2.vnx", "/f3.vnx", "/f5.vnx",
                                  "/f6.vnx", "/f7.vnx", "/f8.vnx", longPath};
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(stored("Recent", QString::number(k)), expected[k - 1]);
    modValue.PathFileData = QStringLiteral("/new.vnx");
    // A path not yet in the list pushes the others down by one. The long path in ninth place drops
    // out, and /f8.vnx takes the last place.
    m.AddNewRecentFile();
    EXPECT_EQ(stored("Recent", "1"), "/new.vnx");
    EXPECT_EQ(stored("Recent", "9"), "/f8.vnx");
    EXPECT_EQ(m.menuItem("mnuFileRecentFile", 1)->text(), QStringLiteral("&1 /new.vnx"));

    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Файл по указанному Вами пути отсутствует."));
    // /new.vnx exists in the list but not on disk, so choosing it must bring the message.
    m.runCommand("mnuFileRecentFile", 1);
}

TEST_F(MainWindowTest, BackgroundKits)
{
    frmMain &m = load();
    m.runCommand("mnuViewColorBack", 5);
    // Keeps the six numbers of the first choice; the array counts from 0, the kit from 1.
    int first[6];
    for (int j = 1; j <= 6; ++j) {
        first[j - 1] = modValue.ColorBackKit(5, j);
        EXPECT_GE(first[j - 1], 0);
        EXPECT_LE(first[j - 1], 255);
        EXPECT_EQ(stored("Config", QStringLiteral("ColorBackKit%1").arg(j)), QString::number(first[j - 1]));
    }
    // Choosing kit 5 again must give new numbers.
    m.runCommand("mnuViewColorBack", 5);
    bool differs = false;
    // One differing number out of six is enough, since a single one may come out the same by
    // chance.
    for (int j = 1; j <= 6; ++j)
        differs |= modValue.ColorBackKit(5, j) != first[j - 1];
    EXPECT_TRUE(differs);

    const QString kit5 = stored("Config", "ColorBackKit1");
    m.runCommand("mnuViewColorBack", 0); // "Белый" stores only the choice
    EXPECT_EQ(stored("Config", "ColorBackKitSel"), "0");
    EXPECT_EQ(stored("Config", "ColorBackKit1"), kit5);
    // Unlike kit 0, this kit writes its numbers to the store, replacing those that kit 5 left
    // there.
    m.runCommand("mnuViewColorBack", 1);
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(m.menuItem("mnuViewColorBack", i)->isChecked(), i == 1);
    EXPECT_EQ(stored("Config", "ColorBackKit1"), QString::number(modValue.ColorBackKit(1, 1)));
}

TEST_F(MainWindowTest, LayoutWithThreeWindows)
{
    frmMain &m = load();
    m.resize(900, 700);
    // The pointers turn null when a window is deleted, so the override that looks a window up
    // reports it as closed without further bookkeeping.
    std::map<QString, QPointer<QMdiSubWindow>> open;
    for (const char *name : {"frmViewSignal", "frmViewSpectr", "frmViewSpectrum"}) {
        const QString window = QString::fromLatin1(name);
        // Plain widgets take the place of the three views, so the layout can be checked by itself.
        // The name is captured by value because the loop variable is gone when the functions run;
        // the map is captured by reference and outlives the calls made below.
        commands::overrideWindow(
            window,
            [&open, window](frmMain &main) {
                open[window] = main.mdiArea()->addSubWindow(new QWidget);
                open[window]->show();
            },
            [&open, window] { delete open[window]; },
            [&open, window]() -> QWidget * { return open[window] ? open[window]->widget() : nullptr; });
    }
    modValue.ViewStyle = 2;
    m.SetViewStyle();
    EXPECT_TRUE(m.menuItem("mnuViewStyle", 2)->isChecked());
    EXPECT_FALSE(m.menuItem("mnuViewStyle", 1)->isChecked());
    EXPECT_EQ(stored("Config", "ViewStyle"), "2");
    ASSERT_TRUE(open["frmViewSignal"] && open["frmViewSpectr"] && open["frmViewSpectrum"]);
    // The inner windows lie in the viewport, so its size is the one their frames have to fill.
    const QSize area = m.mdiArea()->viewport()->size();
    // The spectrum over the oscillogram in the left third, the cascade beside them.
    const QRect signal = open["frmViewSignal"]->geometry();
    EXPECT_EQ(signal.width(), area.width() / 3);
    EXPECT_EQ(open["frmViewSpectr"]->geometry().width(), area.width() / 3);
    EXPECT_EQ(open["frmViewSpectr"]->geometry().height() + signal.height(), area.height());
    // The cascade takes what the division leaves: a width of 901 gives 300 on the left and 601
    // here, so no strip stays uncovered.
    EXPECT_EQ(open["frmViewSpectrum"]->geometry(),
              QRect(area.width() / 3, 0, area.width() - area.width() / 3, area.height()));
}

} // namespace

TEST_F(MainWindowTest, ReportWizardIsRefusedWhileMeasuringAndOpensFilesAsFileOpenDoes)
{
    frmMain &m = load();
    EXPECT_TRUE(commands::available(u"mnuReportMaster"));
    {
        ScriptedDialogs boxes; // while measuring no box may appear: the wizard does not start
        m.menuItem("mnuFileRecord")->setChecked(true);
        m.RefreshToolbarMainMenu();
        EXPECT_FALSE(m.menu("mnuReport")->menuAction()->isEnabled());
        // The handler is called directly, past the disabled menu, so it has to refuse by itself
        // while measuring.
        m.mnuReportMaster_Click();
        EXPECT_FALSE(modValue.ReportRunning);
        m.menuItem("mnuFileRecord")->setChecked(false);
    }
    {
        // The first step opens at once (where the protocol goes is asked after the last one); Cancel
        // there ends the wizard.
        ScriptedDialogs boxes;
        QString shown;
        // The click below does not return until the wizard's modal dialog ends. The timer is
        // therefore set first and fires inside the dialog's own event loop, where it notes the
        // title and cancels. Without it the test would hang.
        QTimer::singleShot(0, [&shown] {
            if (auto *step = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown = step->windowTitle();
                step->reject();
            }
        });
        m.mnuReportMaster_Click();
        EXPECT_EQ(shown, "Мастер протокола (Шаг 1)");
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_FALSE(modValue.ReportRunning);
    }
    // The wizard opens its files through the main window and learns whether they were read.
    ScriptedDialogs boxes;
    boxes.expectMessage("Файл неизвестного формата");
    // The main window shows its usual message for an unknown format, and the wizard gets false
    // back, so it knows that there is no new data to report on.
    EXPECT_FALSE(reports::loadReportFile(makeFile("notes.txt")));
}
