#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/mainWindowPlace.h"
#include "tests/support/MainWindowFixture.h"
#include "views/signal/frmViewColorProperty.h"
#include "views/signal/readoutModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString stored(const char *key)
{
    return settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QString::fromLatin1(key),
                                QStringLiteral("<none>"));
}
void store(const char *key, const QString &text)
{
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QString::fromLatin1(key), text);
}

TEST(MainWindowPlace, FirstStartMaximisedThenAsLeftOnAScreenThatExists)
{
    const QRect primary(0, 0, 1366, 738);
    const QRect second(1366, 0, 1680, 1020);
    // The first start: maximised, its normal frame two thirds of the primary screen, centred.
    const mainplace::Place first = mainplace::startPlace(std::nullopt, {primary, second}, QSize(200, 150));
    EXPECT_TRUE(first.maximised);
    EXPECT_EQ(first.normal, QRect(228, 123, 910, 492));

    struct Case {
        const char *what;
        QRect stored;
        bool maximised;
        QList<QRect> screens;
        QRect expected;
    };
    const Case cases[] = {
        {"as left", QRect(100, 80, 900, 600), false, {primary, second}, QRect(100, 80, 900, 600)},
        {"maximised, kept", QRect(100, 80, 900, 600), true, {primary, second}, QRect(100, 80, 900, 600)},
        {"on the second screen", QRect(1500, 100, 1200, 800), false, {primary, second}, QRect(1500, 100, 1200, 800)},
        // The second screen is gone: moved onto the primary, shrunk to it.
        {"screen gone", QRect(1500, 100, 1200, 800), false, {primary}, QRect(166, 0, 1200, 738)},
        // Mostly on the second screen, reaching back over the first: moved wholly onto the second.
        {"across two", QRect(1300, 50, 800, 500), false, {primary, second}, QRect(1366, 50, 800, 500)},
        // Larger than the screen: as large as the screen, its title bar on it.
        {"too large", QRect(-50, -40, 1600, 900), false, {primary}, QRect(0, 0, 1366, 738)},
        // Smaller than the least size: grown to it.
        {"too small", QRect(10, 10, 50, 40), false, {primary}, QRect(10, 10, 200, 150)},
    };
    for (const Case &c : cases) {
        const mainplace::Place p = mainplace::startPlace(mainplace::Place{c.stored, c.maximised}, c.screens,
                                                         QSize(200, 150));
        EXPECT_EQ(p.normal, c.expected) << c.what;
        EXPECT_EQ(p.maximised, c.maximised) << c.what;
    }
}

TEST(MainWindowPlace, StoredInTwipsAndReadBack)
{
    TempSettingsStore temp;
    EXPECT_FALSE(mainplace::read());
    mainplace::save({QRect(100, 80, 900, 600), true});
    EXPECT_EQ(stored("MainLeft"), "1500");
    EXPECT_EQ(stored("MainTop"), "1200");
    EXPECT_EQ(stored("MainWidth"), "13500");
    EXPECT_EQ(stored("MainHeight"), "9000");
    EXPECT_EQ(stored("MainWindowState"), "2");
    const std::optional<mainplace::Place> back = mainplace::read();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->normal, QRect(100, 80, 900, 600));
    EXPECT_TRUE(back->maximised);
    // What is no rectangle is no place.
    store("MainWidth", "abc");
    EXPECT_FALSE(mainplace::read());
    store("MainWidth", "0");
    EXPECT_FALSE(mainplace::read());
}

class MainWindowPlaceTest : public MainWindowFixture {
protected:
    void SetUp() override { mainwindowstate::start(); }
    frmMain &load()
    {
        main_ = std::make_unique<frmMain>();
        commands::overrideProcedure("RecountAll", [] {});
        main_->MDIForm_Load();
        QCoreApplication::processEvents();
        return *main_;
    }
    // The main window restored to 900 x 650 at 50, 40 with channels 1..channels on and shown, and the
    // channel legend opened over it; nullptr when it did not open.
    frmViewColorProperty *openLegend(frmMain &main, int channels)
    {
        main.showNormal();
        main.setGeometry(50, 40, 900, 650);
        QCoreApplication::processEvents();
        for (int c = 1; c <= channels; ++c) {
            modValue.ChannelOn(c) = 1;
            modValue.Active(c) = 1;
        }
        viewopt::viewOptions().setOn(u"mnuSignalViewColorProperty", true);
        if (!commands::showWindow(u"frmViewColorProperty", main))
            return nullptr;
        QCoreApplication::processEvents();
        return frmViewColorProperty::instance();
    }
    // The main window's view area on the screen.
    QRect viewArea() const
    {
        QWidget *area = main_->mdiArea();
        return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
    }
};

TEST_F(MainWindowPlaceTest, OpensMaximisedFirstThenAsItWasLeft)
{
    frmMain &first = load();
    EXPECT_TRUE(first.isMaximized());
    // Restored and placed by the user, then closed.
    first.showNormal();
    first.setGeometry(40, 30, 700, 500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.close());
    EXPECT_EQ(stored("MainLeft"), QString::number(40 * 15));
    EXPECT_EQ(stored("MainWidth"), QString::number(700 * 15));
    EXPECT_EQ(stored("MainWindowState"), "0");

    frmMain &second = load();
    EXPECT_FALSE(second.isMaximized());
    EXPECT_EQ(second.geometry(), QRect(40, 30, 700, 500));
    // Maximised when closed: maximised again, restoring to the normal frame it had.
    second.showMaximized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(second.close());
    EXPECT_EQ(stored("MainWindowState"), "2");
    EXPECT_EQ(stored("MainLeft"), QString::number(40 * 15));
    EXPECT_EQ(stored("MainHeight"), QString::number(500 * 15));
    frmMain &third = load();
    EXPECT_TRUE(third.isMaximized());
    third.showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(third.geometry(), QRect(40, 30, 700, 500));
}

TEST(LegendPlace, AnchoredToTheNearerSideOfTheViewArea)
{
    const QRect area(10, 100, 800, 500); // right 809, bottom 599
    // In the left half: from the left edge; in the right half: from the right edge.
    const legend::AreaAnchor left = legend::anchorIn(QRect(30, 120, 200, 80), area);
    EXPECT_FALSE(left.fromRight);
    EXPECT_EQ(left.dx, 20);
    EXPECT_EQ(left.dy, 20);
    const legend::AreaAnchor right = legend::anchorIn(QRect(597, 112, 200, 80), area);
    EXPECT_TRUE(right.fromRight);
    EXPECT_EQ(right.dx, 13);
    EXPECT_EQ(right.dy, 12);
    // The area moved and grew: the legend keeps its distance from its side.
    const QRect moved(110, 150, 1000, 600); // right 1109
    EXPECT_EQ(legend::placeInArea({200, 80}, moved, left), QRect(130, 170, 200, 80));
    EXPECT_EQ(legend::placeInArea({200, 80}, moved, right), QRect(897, 162, 200, 80));
    // A smaller area: wholly inside it; larger than the area: its left and top edges on the area's.
    EXPECT_EQ(legend::placeInArea({200, 80}, QRect(0, 0, 150, 300), left), QRect(0, 20, 200, 80));
    EXPECT_EQ(legend::placeInArea({200, 80}, QRect(0, 0, 300, 90), right), QRect(87, 10, 200, 80));
    EXPECT_EQ(legend::placeInArea({200, 80}, QRect(0, 0, 300, 60), left), QRect(20, 0, 200, 80));
    // Room for it: the area as large as the legend or larger, in both directions.
    EXPECT_TRUE(legend::roomInArea({200, 80}, QRect(5, 5, 200, 80)));
    EXPECT_FALSE(legend::roomInArea({200, 80}, QRect(0, 0, 300, 79)));
    EXPECT_FALSE(legend::roomInArea({200, 80}, QRect(0, 0, 199, 300)));
}

// The legend over the main window lies in its view area, never over the menu bar or toolbars; it
// moves with the main window, comes back inside when the area shrinks, and opens again at its
// place in the area.
TEST_F(MainWindowPlaceTest, TheLegendStaysInTheViewAreaOfTheMainWindow)
{
    frmMain &main = load();
    frmViewColorProperty *legend = openLegend(main, 3);
    ASSERT_TRUE(legend);
    EXPECT_TRUE(viewArea().contains(legend->geometry()));
    // In the top right corner of the area, clear of the menu bar and toolbars.
    EXPECT_EQ(legend->geometry().topRight(), viewArea().topRight() + QPoint(-12, 12));

    // The main window moves: the legend with it.
    const QPoint before = legend->pos();
    main.move(main.pos() + QPoint(60, 25));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(legend->pos(), before + QPoint(60, 25));
    // Dragged to the left of the area, then the area shrinks: the legend inside it.
    legend->move(viewArea().topLeft() + QPoint(300, 200));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(legend->pos() + QPoint(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(legend, &press);
    QMouseEvent drag(QEvent::MouseMove, QPointF(5, 5), QPointF(legend->pos() + QPoint(5, 5) - QPoint(2000, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(legend, &drag);
    EXPECT_EQ(legend->x(), viewArea().left()); // not dragged out of the area
    main.resize(500, 320);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewArea().contains(legend->geometry()))
        << legend->x() << "," << legend->y() << " in " << viewArea().x() << "," << viewArea().y() << " "
        << viewArea().width() << "x" << viewArea().height();
    // Its place is stored from the area's corner and taken again there.
    const QPoint inArea = legend->pos() - viewArea().topLeft();
    commands::closeWindow(u"frmViewColorProperty");
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("ViewColorPropertyX"), QString::number(inArea.x() * 15));
    EXPECT_EQ(stored("ViewColorPropertyY"), QString::number(inArea.y() * 15));
    main.move(main.pos() + QPoint(100, 50));
    QCoreApplication::processEvents();
    ASSERT_TRUE(commands::showWindow(u"frmViewColorProperty", main));
    legend = frmViewColorProperty::instance();
    QCoreApplication::processEvents();
    EXPECT_EQ(legend->pos(), viewArea().topLeft() + inArea);
}

// A view area lower than the legend: the legend hides rather than lie over the status bar, stays
// open, and comes back inside the area once the area has room for it.
TEST_F(MainWindowPlaceTest, TheLegendHidesWhileTheViewAreaIsTooSmallForIt)
{
    // A legend an earlier test left open belongs to a main window that is gone.
    frmViewColorProperty::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmMain &main = load();
    frmViewColorProperty *legend = openLegend(main, 16);
    ASSERT_TRUE(legend);
    ASSERT_TRUE(legend->isVisible());

    // The main window lower by all but 40 pixels of the legend's height over the area.
    main.resize(900, main.height() - (viewArea().height() - legend->height()) - 40);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_LT(viewArea().height(), legend->height());
    EXPECT_FALSE(legend->isVisible());
    EXPECT_TRUE(modValue.ColorPropertyShown) << "hidden, not closed";
    EXPECT_EQ(frmViewColorProperty::instance(), legend);

    main.resize(900, 650);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(legend->isVisible());
    EXPECT_TRUE(viewArea().contains(legend->geometry()));
    commands::closeWindow(u"frmViewColorProperty");
}

// Every window of the program shows the program's icon: the main window, its views and dialogs.
TEST_F(MainWindowPlaceTest, EveryWindowShowsTheProgramsIcon)
{
    frmMain &main = load();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(main.windowIcon().cacheKey(), icon.cacheKey());
    QWidget dialog(&main, Qt::Dialog);
    EXPECT_EQ(dialog.windowIcon().cacheKey(), icon.cacheKey());
    QMdiSubWindow *sub = main.mdiArea()->addSubWindow(new QWidget);
    sub->show();
    EXPECT_EQ(sub->windowIcon().cacheKey(), icon.cacheKey());
}

} // namespace

namespace {

// The exit path: closing the main window closes every other window of the program (the legend, a
// tool window), and what they store is stored with the main window's place and the mark of a
// normal end.
TEST_F(MainWindowPlaceTest, ClosingTheMainWindowClosesEveryWindowAndStoresTheirPlaces)
{
    frmMain &main = load();
    main.showNormal();
    main.setGeometry(60, 50, 800, 600);
    QCoreApplication::processEvents();
    modValue.ChannelOn(1) = 1;
    modValue.Active(1) = 1;
    viewopt::viewOptions().setOn(u"mnuSignalViewColorProperty", true);
    ASSERT_TRUE(commands::showWindow(u"frmViewColorProperty", main));
    main.runCommand(QStringLiteral("mnuHelpAbout"));
    QCoreApplication::processEvents();
    store("GoodRun", QStringLiteral("0"));
    store("ViewColorPropertyX", QStringLiteral("-1"));
    EXPECT_TRUE(main.close());
    QCoreApplication::processEvents();
    EXPECT_EQ(frmViewColorProperty::instance(), nullptr);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_TRUE(w == &main || !w->isVisible()) << w->windowTitle().toStdString();
    EXPECT_EQ(stored("GoodRun"), "1");
    EXPECT_NE(stored("ViewColorPropertyX"), "-1");
    EXPECT_EQ(stored("MainLeft"), QString::number(60 * 15));
    EXPECT_EQ(stored("MainWindowState"), "0");
}

} // namespace
