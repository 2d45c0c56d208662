/*
 * Checks that the toolbars, the channel menu, the status bar and the tray icon agree with the
 * shared measurement state. Some tests write that state, call the matching refresh method and read
 * the widgets; others click a widget and then check the state, the menu and the stored settings.
 * Commands and windows that would do real work are overridden with counters. The fixture sets up a
 * small, known choice of channels after the main window has loaded, so that loading cannot
 * overwrite it.
 */
#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "setup/frmSetupChannels.h"
#include "shell/frmMain.h"
#include "shell/statusbar.h"
#include "shell/toolbars.h"
#include "shell/trayicon.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempSettingsStore.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The stored text; `def` where none is stored (a value at its default need not be).
QString stored(const char *section, const QString &key, const QString &def = QStringLiteral("<none>"))
{
    return settings::GetSetting(kSettingsApp, QString::fromLatin1(section), key, def);
}

class ToolbarMainWindow : public MainWindowFixture {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        // Replaced before the main window is built, so that a recount asked for during its load
        // also lands in the counter.
        commands::overrideProcedure("RecountAll", [this] { ++recounts; });
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
        m().resize(1000, 600);

        // Channels 3, 5 and 9 are on; 5 is current and the only one shown.
        for (int i = 1; i <= 32; ++i) {
            s.ChannelOn(i) = (i == 3 || i == 5 || i == 9) ? 1 : 0;
            s.Active(i) = i == 5 ? 1 : 0;
            s.ChannelType(i) = 0;
        }
        // A type different from the other channels, so that selecting channel 9 changes the text
        // of the type panel.
        s.ChannelType(9) = 3;
        s.Imposition = false;
        s.VisibleChannels = false;
        // Has to name the channel made active above, otherwise the buttons and the current channel
        // would start out of step.
        s.FirstChannelActive = 5;
        m().RefreshToolbarChannels();
        m().RefreshStatusBar();
        // Cleared last, so that the tests count only the recounts they cause themselves.
        recounts = 0;
    }
    ChannelToolbar &channels() { return *qobject_cast<ChannelToolbar *>(m().ToolbarChannels); }
    MainToolbar &toolbar() { return *qobject_cast<MainToolbar *>(m().ToolbarMain); }
    MainStatusBar &status() { return *qobject_cast<MainStatusBar *>(m().StatusBar); }
    // A toolbar button is an action; a simulated mouse click needs the widget that the toolbar
    // created for it.
    QWidget *channelWidget(int i) { return channels().widgetForAction(channels().channelButton(i)); }
    bool itemChecked(int i) { return m().menuItem("mnuViewChannel", i)->isChecked(); }

    // A reference to the global state, not a copy: what a test writes here is what the main window
    // reads.
    MeasurementState &s = modValue;
    int recounts = 0;
};

} // namespace

TEST_F(ToolbarMainWindow, ChannelButtonsSelectShowAndStoreTheCurrentChannel)
{
    ASSERT_TRUE(channels().channelButton(5)->isChecked());
    EXPECT_TRUE(itemChecked(5));
    EXPECT_FALSE(channels().channelButton(4)->isEnabled());
    EXPECT_EQ(channels().channelButton(9)->toolTip(), "Отметчик:  ");

    // Without the overlay a left click replaces the selection: 9 goes on, 5 goes off, and button,
    // menu item, settings and type panel all have to follow.
    QTest::mouseClick(channelWidget(9), Qt::LeftButton);
    EXPECT_EQ(s.FirstChannelActive, 9);
    EXPECT_EQ(s.Active(9), 1);
    EXPECT_EQ(s.Active(5), 0);
    EXPECT_TRUE(channels().channelButton(9)->isChecked());
    EXPECT_FALSE(channels().channelButton(5)->isChecked());
    EXPECT_TRUE(itemChecked(9));
    EXPECT_FALSE(itemChecked(5));
    EXPECT_EQ(stored("Channel", "Active9"), "1");
    EXPECT_EQ(stored("Channel", "Active5", "0"), "0") << "not shown: the default, stored or not";
    EXPECT_EQ(stored("Config", "FirstChannelActive"), "9");
    EXPECT_EQ(status().panel("Type")->text(), "Отметчик ");
    EXPECT_EQ(recounts, 1);

    // Right button: upwards from 9 wraps to 3; with Shift downwards from 3 wraps to 9.
    QTest::mouseClick(channelWidget(9), Qt::RightButton);
    EXPECT_EQ(s.FirstChannelActive, 3);
    QTest::mouseClick(channelWidget(3), Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(s.FirstChannelActive, 9);
    // One recount for the left click and one for each of the two right clicks.
    EXPECT_EQ(recounts, 3);

    // With the overlay on, the right button steps nowhere and a click adds a channel.
    m().mnuViewImposition_Click();
    ASSERT_TRUE(s.Imposition);
    QTest::mouseClick(channelWidget(9), Qt::RightButton);
    EXPECT_EQ(s.FirstChannelActive, 9);
    QTest::mouseClick(channelWidget(3), Qt::LeftButton);
    // The clicked channel becomes the current one, while 9 keeps its button pressed because the
    // overlay shows both.
    EXPECT_EQ(s.FirstChannelActive, 3);
    EXPECT_TRUE(channels().channelButton(3)->isChecked());
    EXPECT_TRUE(channels().channelButton(9)->isChecked());
    EXPECT_TRUE(channels().button("Imposition")->isChecked());

    // With this option set, channels that are off disappear from the toolbar and the menu instead
    // of being merely disabled. The refresh applies it.
    s.VisibleChannels = true;
    m().RefreshToolbarChannels();
    EXPECT_FALSE(channels().channelButton(4)->isVisible());
    EXPECT_FALSE(m().menuItem("mnuViewChannel", 4)->isVisible());
    EXPECT_TRUE(m().menuItem("mnuViewChannel", 3)->isVisible());
}

TEST_F(ToolbarMainWindow, EnabledStatesByChannelTypeAndRunningState)
{
    struct Case {
        int type;
        bool running;
        const char *typeText;
    };
    // Every pairing of two types with both running states: the type decides only the panel text,
    // the running state only what is enabled.
    const Case cases[] = {{0, false, "Биение "}, {0, true, "Биение "}, {3, false, "Отметчик "}, {3, true, "Отметчик "}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " running " << c.running);
        s.ChannelType(5) = c.type;
        // The check mark on this menu item is what tells the refresh methods that a recording is
        // running.
        m().menuItem("mnuFileRecord")->setChecked(c.running);
        m().RefreshToolbarMainMenu();
        m().RefreshStatusBar();
        EXPECT_EQ(toolbar().button("Open")->isEnabled(), !c.running);
        EXPECT_EQ(status().panel("DateTime")->isEnabled(), !c.running);
        EXPECT_EQ(status().panel("FileData")->isEnabled(), !c.running);
        EXPECT_TRUE(status().panel("Station")->isEnabled());
        EXPECT_EQ(status().panel("Type")->text(), QString::fromUtf8(c.typeText));
        // Buttons whose commands nothing provides yet stay disabled whatever the rules say.
        for (const char *key : {"Save", "Spectr", "Record", "ADC"}) {
            // Asks the command table instead of assuming, so the check drops out for a key once
            // its command is provided.
            if (!commands::available(mainToolbarCommand(key)->command)) {
                EXPECT_FALSE(toolbar().button(key)->isEnabled()) << key;
            }
        }
    }
}

TEST_F(ToolbarMainWindow, StatusPanelsOpenTheirEditorsAndShowThePath)
{
    int dateEditors = 0;
    // The replacement counts the openings, so no real editor appears and takes the input.
    commands::overrideWindow("frmEditDateTime", [&](frmMain &) { ++dateEditors; }, [] {});
    s.FileDateTime = 45000.5;
    s.Station = "Братская";
    s.Agregat = 7;
    s.Place(5) = "Нижний";
    s.Direct(5) = "+X";
    // Over 300 characters, more than the panel can show, which forces the shortening checked
    // below.
    s.PathFileData = "/data/" + QString(300, 'p') + ".vnx";
    m().RefreshStatusBar();
    // Lets the layout run first: the expected text depends on the panel's final width.
    QCoreApplication::processEvents();
    EXPECT_EQ(status().panel("Agregat")->text(), "г/а №7 ");
    StatusPanel *path = status().panel("FileData");
    EXPECT_TRUE(path->isVisible());
    // The width is passed at 15 units to a pixel, so a panel 200 pixels wide gives 3000.
    EXPECT_EQ(path->text(), shortenedPath(s.PathFileData, path->width() * 15.0));
    EXPECT_TRUE(path->text().contains(" ... "));

    QTest::mouseClick(status().panel("DateTime"), Qt::LeftButton);
    EXPECT_EQ(dateEditors, 1);
    QTest::mouseClick(status().panel("Agregat"), Qt::LeftButton);
    // A click on a panel also records which field its editor should focus; for this panel that is
    // 2.
    EXPECT_EQ(s.SetupObjectFocus, 2);
    // The direction panel opens the channel table, whose activation takes the field to focus.
    QTest::mouseClick(status().panel("Direction"), Qt::LeftButton);
    ASSERT_NE(frmSetupChannels::instance(), nullptr);
    EXPECT_EQ(s.SetupChannelsFocus, 0);
    frmSetupChannels::Unload();
    // Carries out pending deleteLater calls now, since no event loop runs here to do it before the
    // main window goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ToolbarMainWindow, TrayIconTipAnimationAndMouse)
{
    TrayIcon *tray = m().findChild<TrayIcon *>();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->added());
    EXPECT_EQ(tray->tip(), QStringLiteral("Varnetrix v1.12.379"));
    EXPECT_EQ(m().IconFrame, 2);
    // The timer has to be running for the animation, but the ticks are called by hand so that the
    // test does not wait for real time. From frame 2, two ticks leave picture 3 showing.
    m().TimerIcon.start(100);
    m().TimerIcon_Timer();
    m().TimerIcon_Timer();
    EXPECT_EQ(tray->shownPicture(), 3);
    m().TimerIcon.stop();
    // Ending the animation is not enough; this call brings back the resting picture, number 1.
    m().RestoreIconToTask();
    EXPECT_EQ(tray->shownPicture(), 1);

    int abouts = 0;
    commands::overrideWindow("frmAbout", [&](frmMain &) { ++abouts; }, [] {});
    // The two codes together must open the about window once, not twice.
    m().Picture1_MouseMove(514);
    m().Picture1_MouseMove(515);
    EXPECT_EQ(abouts, 1);
    QMenu *file = m().menu("mnuFile");
    m().Picture1_MouseMove(517);
    EXPECT_TRUE(file->isVisible());
    // The menu is a popup and would stay open over the steps that follow.
    file->hide();
    m().DeleteIconFromTask();
    EXPECT_FALSE(tray->added());
}
