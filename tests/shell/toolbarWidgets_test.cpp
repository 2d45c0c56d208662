/*
 * Puts the real toolbars, status bar and tray icon to the test, with windows shown and mouse
 * clicks simulated. State goes in through the rule functions, whose result is handed to a widget's
 * apply; what the widget then shows is read back, and its signals are caught by spies. The layout
 * has to run before sizes are read, so tests that depend on widths process events after a change.
 * The fixture resets the shared state before and after a test.
 */
#include "core/modLookup.h"
#include "core/modValue.h"
#include "shell/modIconToTask.h"
#include "shell/statusbar.h"
#include "shell/toolbars.h"
#include "shell/trayicon.h"

#include <QAction>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

class ToolbarWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        // The default colours are used here, since a test compares a drawn pixel with the palette.
        for (int t = 0; t <= 9; ++t)
            s.ColorTypeKit(t) = s.ColorTypeKitDefault(t);
        s.FirstChannelActive = 1;
    }
    void TearDown() override { resetMeasurementState(); }
    MeasurementState &s = modValue;
};

TEST_F(ToolbarWidgets, MainToolbarButtonsAreKeyedAndReportTheirKey)
{
    QMainWindow window;
    // The window is the parent and deletes the bar, so no test frees it.
    auto *bar = new MainToolbar(&window);
    window.addToolBar(bar);
    window.show();
    ASSERT_EQ(bar->actions().size(), 43);
    for (const ToolbarPosition &pos : mainToolbarLayout()) {
        // Positions count from 1, the action list from 0.
        QAction *a = bar->actions()[pos.position - 1];
        EXPECT_EQ(a->isSeparator(), pos.separator) << pos.position;
        // Some separators have a key as well, and looking it up must give that same action.
        if (!pos.key.isEmpty()) {
            EXPECT_EQ(bar->button(pos.key), a);
            EXPECT_EQ(a->toolTip(), pos.tooltip);
        }
    }
    EXPECT_TRUE(bar->button("Block2")->icon().isNull());
    EXPECT_FALSE(bar->button("Spectr")->icon().isNull());
    EXPECT_TRUE(bar->button("Record")->isCheckable());

    QSignalSpy clicks(bar, &MainToolbar::buttonClicked);
    QTest::mouseClick(bar->widgetForAction(bar->button("Open")), Qt::LeftButton);
    bar->button("Open")->setEnabled(false);
    // A disabled button reports nothing, so three clicks give two signals.
    QTest::mouseClick(bar->widgetForAction(bar->button("Open")), Qt::LeftButton);
    QTest::mouseClick(bar->widgetForAction(bar->button("WinVertical")), Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[0][0].toString(), "Open");
    EXPECT_EQ(clicks[1][0].toString(), "WinVertical");
}

TEST_F(ToolbarWidgets, ChannelToolbarShowsTheStateAndItsColours)
{
    QMainWindow window;
    auto *bar = new ChannelToolbar(&window);
    window.addToolBar(bar);
    window.show();
    ASSERT_EQ(bar->actions().size(), 38);

    s.ChannelDifferential = 1;
    s.ChannelOn(4) = 1;
    s.ChannelType(4) = 3;
    s.ColorTypeKit(3) = 41;
    s.Active(4) = 1;
    s.FirstChannelActive = 4;
    s.Imposition = true;
    // Set before apply on purpose: with differential inputs the state lists 16 channels, and apply
    // must leave the buttons beyond them alone.
    bar->channelButton(20)->setChecked(true);
    bar->channelButton(20)->setToolTip("kept");
    bar->apply(channelToolbarState(s), s);

    QAction *ch4 = bar->channelButton(4);
    EXPECT_TRUE(ch4->isChecked());
    EXPECT_TRUE(ch4->isEnabled());
    EXPECT_EQ(ch4->toolTip(), "Отметчик:  ");
    EXPECT_FALSE(bar->channelButton(5)->isEnabled());
    EXPECT_TRUE(bar->button("Imposition")->isChecked());
    EXPECT_EQ(bar->pictureOf(4), (41 - 1) * 32 + 2 + 4);
    EXPECT_TRUE(bar->channelButton(20)->isChecked()) << "inputs above 16 keep their state";
    EXPECT_EQ(bar->channelButton(20)->toolTip(), "kept");

    // The picture is filled with palette colour 41.
    const QImage img = ch4->icon().pixmap(QSize(24, 20)).toImage();
    // The palette value keeps red in its lowest byte, then green, then blue, so the bytes are
    // taken apart in that order for QColor.
    const int32_t bgr = s.PaletteRGB(41);
    EXPECT_EQ(img.pixelColor(3, 10).rgb(), QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF).rgb());

    QSignalSpy clicks(bar, &ChannelToolbar::buttonClicked);
    QSignalSpy ups(bar, &ChannelToolbar::mouseUp);
    // A left click reports the key and the position, 7 for channel 4, and sends no mouseUp: the
    // two counted below come from the right clicks.
    QTest::mouseClick(bar->widgetForAction(ch4), Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toString(), "Ch4");
    EXPECT_EQ(clicks[0][1].toInt(), 7);
    QTest::mouseClick(bar->widgetForAction(ch4), Qt::RightButton);
    // Modifiers add up, Shift as 1 and Ctrl as 2, which makes 3. This is the form steppedChannel
    // takes, with 2 for the right button.
    QTest::mouseClick(bar->widgetForAction(ch4), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_EQ(ups.size(), 2);
    EXPECT_EQ(ups[0][0].toInt(), 2);
    EXPECT_EQ(ups[0][1].toInt(), 0);
    EXPECT_EQ(ups[1][1].toInt(), 3);
    EXPECT_EQ(clicks.size(), 1) << "a right click selects nothing by itself";
}

TEST_F(ToolbarWidgets, StatusBarPanelsPathAndClicks)
{
    QMainWindow window;
    auto *bar = new MainStatusBar(&window);
    window.setStatusBar(bar);
    window.resize(900, 300);
    window.show();
    s.ChannelType(1) = 0;
    s.Station = "Братская";
    // Panels whose text is empty are hidden, so the station shows and the date does not.
    bar->apply(statusBarPanels(s));
    EXPECT_TRUE(bar->panel("Station")->isVisible());
    EXPECT_EQ(bar->panel("Station")->text(), "Братская ");
    EXPECT_FALSE(bar->panel("DateTime")->isVisible());
    EXPECT_FALSE(bar->panel("Start")->isVisible());
    EXPECT_EQ(bar->panel("Agregat")->toolTip(), "Гидроагрегат ст. №");

    // Long enough not to fit at either window width, so the path must be shortened in both.
    const QString path = "/home/engineer/measurements/2023/bratskaya/unit7/" + QString(200, 'x') + ".vnx";
    bar->showPath(path);
    QCoreApplication::processEvents();
    StatusPanel *fileData = bar->panel("FileData");
    EXPECT_TRUE(fileData->isVisible());
    // The expected text is worked out from the panel's present width, so the check does not hang
    // on the font or style in use.
    EXPECT_EQ(fileData->text(), shortenedPath(path, bar->pathPanelWidthTwips()));
    EXPECT_TRUE(fileData->text().contains(" ... "));
    const qsizetype wide = fileData->text().size();
    // The full path has to be kept by the bar, as it is fitted anew to the narrower panel without
    // another showPath.
    window.resize(600, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(fileData->text(), shortenedPath(path, bar->pathPanelWidthTwips()));
    EXPECT_LT(fileData->text().size(), wide);
    bar->showPath("");
    EXPECT_FALSE(fileData->isVisible());

    QSignalSpy clicks(bar, &MainStatusBar::panelClicked);
    QTest::mouseClick(bar->panel("Station"), Qt::LeftButton);
    bar->panel("Station")->setEnabled(false);
    QTest::mouseClick(bar->panel("Station"), Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toString(), "Station");
}

TEST_F(ToolbarWidgets, TrayIconAnimatesWhileTheTimerRuns)
{
    QTimer timerIcon;
    int32_t iconFrame = 2;
    // The tray icon works on the caller's timer and frame counter, not on copies. Both are
    // declared before it and so outlive it.
    TrayIcon tray(timerIcon, iconFrame);
    int about = 0, menus = 0;
    tray.onAbout = [&] { ++about; };
    tray.onFileMenu = [&](const QPoint &) { ++menus; };
    tray.AddIconToTask(1, 12, 379);
    EXPECT_EQ(tray.tip(), "Varnetrix v1.12.379");
    EXPECT_EQ(tray.shownPicture(), 1);

    // Ticks are made by direct calls; no event loop runs here, so the started timer adds none of
    // its own.
    tray.TimerIcon_Timer();
    EXPECT_EQ(tray.shownPicture(), 1) << "no animation while the timer is stopped";
    timerIcon.start(100);
    for (int tick = 0; tick < 5; ++tick)
        tray.TimerIcon_Timer();
    // Five ticks show frames 2 to 6 and leave 7 waiting.
    EXPECT_EQ(tray.shownPicture(), 6);
    timerIcon.stop();
    // Restoring shows picture 1 again but leaves the frame counter alone, so the next run goes on
    // at 7, not at 2.
    tray.RestoreIconToTask();
    EXPECT_EQ(tray.shownPicture(), 1);
    timerIcon.start(100);
    tray.TimerIcon_Timer();
    EXPECT_EQ(tray.shownPicture(), 7);
    EXPECT_EQ(iconFrame, 8);

    tray.Picture1_MouseMove(513);
    tray.Picture1_MouseMove(514);
    tray.Picture1_MouseMove(515);
    tray.Picture1_MouseMove(517);
    EXPECT_EQ(about, 1);
    EXPECT_EQ(menus, 1);
    // Pictures are compared as images, so resting and running icons must really look different.
    EXPECT_NE(TrayIcon::picture(1).pixmap(32).toImage(), TrayIcon::picture(2).pixmap(32).toImage());
    EXPECT_NE(TrayIcon::picture(2).pixmap(32).toImage(), TrayIcon::picture(3).pixmap(32).toImage());
}

TEST(StatusPanelText, OneLineOfAtMostItsStartAndAQuarterOfTheBar)
{
    // Each control character becomes one space, so the line break, being two characters, gives
    // two.
    EXPECT_EQ(statusPanelLine(QStringLiteral("ГЭС\r\nпервая\tочередь")), QStringLiteral("ГЭС  первая очередь"));
    // The text is cut to 512 characters, which bounds the work of measuring and drawing however
    // long it is.
    EXPECT_EQ(statusPanelLine(QString(100000, QLatin1Char('x'))).size(), 512);
    EXPECT_EQ(statusPanelWidth(100, 1366), 100);
    EXPECT_EQ(statusPanelWidth(900, 1366), 341); // a quarter of the bar
    EXPECT_EQ(statusPanelWidth(900, 200), 80);   // never below 80 pixels
    EXPECT_EQ(statusPanelWidth(60, 200), 60);
    // The least width is the text's own, but no more than an eighth of the bar or 60 pixels,
    // whichever is larger: 926 / 8 gives 115, while 300 / 8 is below 60.
    EXPECT_EQ(statusPanelLeast(50, 926), 50);   // short: whole
    EXPECT_EQ(statusPanelLeast(231, 926), 115); // long: down to an eighth of the bar
    EXPECT_EQ(statusPanelLeast(231, 300), 60);
}

// A station name of 3 MB, with line breaks: its panel shows one line elided to a quarter of the
// bar, the others keep their texts whole, and the main window still fits an ordinary screen.
TEST_F(ToolbarWidgets, LongStatusTextsAreElidedInTheirPanel)
{
    QMainWindow window;
    auto *bar = new MainStatusBar(&window);
    window.setStatusBar(bar);
    window.resize(1366, 700);
    window.show();
    s.ChannelType(1) = 0;
    s.Place(1) = "Турбинный подшипник";
    QString station;
    for (int i = 0; i < 100000; ++i)
        station += QStringLiteral("Станция номер %1\r\n").arg(i);
    s.Station = station;
    s.Mode = "Холостой ход";
    bar->apply(statusBarPanels(s));
    QCoreApplication::processEvents();
    StatusPanel *p = bar->panel("Station");
    // text() gives the full string and shownText() what is drawn, so eliding loses nothing.
    EXPECT_EQ(p->text(), station + " "); // the whole text is kept
    EXPECT_LE(p->width(), bar->width() / 4);
    EXPECT_EQ(p->height(), bar->panel("Mode")->height()); // one line
    EXPECT_TRUE(p->shownText().startsWith("Станция номер 0  Станция номер 1"));
    EXPECT_TRUE(p->shownText().endsWith(QChar(0x2026)));
    for (const char *key : {"Mode", "Type", "Place"})
        EXPECT_EQ(bar->panel(key)->shownText(), bar->panel(key)->text())
            << key << " " << bar->panel(key)->width() << " of " << bar->panel(key)->sizeHint().width();
    // A window cannot be made narrower than its minimum, so a long text must not push that beyond
    // the screen.
    EXPECT_LE(window.minimumSizeHint().width(), 1366);
    EXPECT_LE(bar->height(), 2 * p->fontMetrics().height() + 12);

    // A narrow window: the long texts give way, the short ones stay whole.
    s.Agregat = 1;
    // Another panel is added before the window shrinks, so more texts compete for less room.
    bar->apply(statusBarPanels(s));
    window.resize(926, 500);
    QCoreApplication::processEvents();
    // Only the short texts are held to be whole at this width; the mode and the place may be
    // elided too.
    for (const char *key : {"Agregat", "Type"})
        EXPECT_EQ(bar->panel(key)->shownText(), bar->panel(key)->text()) << key;
    EXPECT_TRUE(p->shownText().endsWith(QChar(0x2026)));
    EXPECT_LE(window.minimumSizeHint().width(), 926);
}
