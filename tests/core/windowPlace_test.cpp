#include "core/windowPlace.h"

#include <QMainWindow>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

using windowplace::Anchor;
using windowplace::Request;
using windowplace::toolWindowPlace;

namespace {

// A frame as a window manager draws it: borders and a title bar.
const QMargins kFrame(4, 26, 4, 4);
const QRect kSmall(0, 0, 1366, 768);
const QRect kLarge(0, 0, 1680, 1050);

} // namespace

TEST(WindowPlace, ToolWindowOpensWhollyOnTheScreen)
{
    struct Case {
        const char *what;
        Request request;
        QRect inner;
    };
    const Case cases[] = {
        {"design size centred over a maximised main window",
         {QSize(560, 267), std::nullopt, kFrame, kSmall, kSmall, {}}, QRect(403, 250, 560, 267)},
        {"a stored place past the bottom right corner of 1366 x 768 is moved inside",
         {QSize(560, 267), QPoint(1200, 700), kFrame, kSmall, kSmall, {}}, QRect(802, 497, 560, 267)},
        {"the same on 1680 x 1050",
         {QSize(560, 267), QPoint(1500, 1000), kFrame, kLarge, kLarge, {}}, QRect(1116, 779, 560, 267)},
        {"a place kept from a wider screen", {QSize(500, 80), QPoint(2000, 300), kFrame, kSmall, kSmall, {}},
         QRect(862, 300, 500, 80)},
        {"a stored place that fits stays", {QSize(500, 80), QPoint(300, 500), kFrame, kSmall, kSmall, {}},
         QRect(300, 500, 500, 80)},
        {"a fixed window higher than the screen keeps its title bar on it",
         {QSize(700, 900), std::nullopt, kFrame, kSmall, kSmall, QSize(700, 900)}, QRect(333, 26, 700, 900)},
        {"a window larger than the screen is made as large as the screen",
         {QSize(1500, 900), std::nullopt, kFrame, QRect(), kSmall, QSize(200, 100)}, QRect(4, 26, 1358, 738)},
        {"on the second screen, where the main window is",
         {QSize(392, 50), std::nullopt, kFrame, QRect(1500, 100, 1200, 800), QRect(1366, 0, 1680, 1050), {}},
         QRect(1904, 475, 392, 50)},
        {"a panel at the top of the screen is left free",
         {QSize(300, 200), QPoint(10, 0), kFrame, kSmall, QRect(0, 30, 1366, 738), {}}, QRect(10, 56, 300, 200)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect inner = toolWindowPlace(c.request);
        EXPECT_EQ(inner, c.inner);
        if (!c.request.minimum.isValid() || c.request.minimum.height() + 30 <= c.request.available.height())
            EXPECT_TRUE(c.request.available.contains(inner.marginsAdded(kFrame)));
    }
}

TEST(WindowPlace, TopRightOfTheMainWindowsViewArea)
{
    Request r{QSize(250, 100), std::nullopt, QMargins(), QRect(0, 80, 1366, 650), kSmall, {}};
    r.anchor = Anchor::OwnerTopRight;
    r.inset = QPoint(12, 12);
    EXPECT_EQ(toolWindowPlace(r), QRect(1104, 92, 250, 100));
    // A stored place wins over the corner.
    r.at = QPoint(40, 500);
    EXPECT_EQ(toolWindowPlace(r), QRect(40, 500, 250, 100));
}

TEST(WindowPlace, FitInsideMovesRightAndBottomFirst)
{
    EXPECT_EQ(windowplace::fitInside(QRect(700, 500, 300, 200), QRect(0, 0, 800, 600)), QRect(500, 400, 300, 200));
    EXPECT_EQ(windowplace::fitInside(QRect(-50, -20, 300, 200), QRect(0, 0, 800, 600)), QRect(0, 0, 300, 200));
    EXPECT_EQ(windowplace::fitInside(QRect(100, 50, 900, 200), QRect(0, 0, 800, 600)), QRect(0, 50, 800, 200));
    EXPECT_EQ(windowplace::fitInside(QRect(100, 50, 900, 200), QRect(0, 0, 800, 600), QSize(850, 0)),
              QRect(0, 50, 850, 200));
}

TEST(WindowPlace, WindowOpensOverItsOwnerAndFramelessWindowsHaveNoFrame)
{
    QMainWindow owner;
    owner.setCentralWidget(new QWidget(&owner));
    owner.setGeometry(60, 40, 600, 400);
    owner.show();
    QWidget tool(&owner, Qt::Tool);
    tool.resize(200, 100);
    windowplace::placeWindow(&tool);
    const QRect area = windowplace::availableArea(&owner);
    EXPECT_TRUE(area.contains(tool.frameGeometry()));
    EXPECT_LE(std::abs(tool.geometry().center().x() - owner.frameGeometry().center().x()), 1 + kFrame.right());

    QWidget legend(nullptr, Qt::Window | Qt::FramelessWindowHint);
    legend.resize(120, 60);
    EXPECT_EQ(windowplace::frameMargins(&legend, &owner), QMargins());
    windowplace::placeWindow(&legend, std::nullopt, &owner, Anchor::OwnerTopRight, QPoint(12, 12));
    const QRect view(owner.centralWidget()->mapToGlobal(QPoint(0, 0)), owner.centralWidget()->size());
    EXPECT_EQ(legend.geometry().topRight(), view.topRight() + QPoint(-12, 12));
}

TEST(WindowPlace, ToolWindowsOpenAboveTheStatusBarOfAMaximisedMainWindow)
{
    struct Case {
        const char *what;
        QRect statusBar;
        QRect area;
    };
    const Case cases[] = {
        {"a maximised main window's bar", QRect(0, 746, 1366, 22), QRect(0, 0, 1366, 746)},
        {"a main window reaching down to the bottom", QRect(200, 742, 900, 22), QRect(0, 0, 1366, 742)},
        {"a bar in the middle of the screen leaves the screen below it", QRect(200, 500, 900, 22), kSmall},
        {"no bar", QRect(), kSmall},
        {"too little room above it", QRect(0, 200, 1366, 568), kSmall},
    };
    for (const Case &c : cases)
        EXPECT_EQ(windowplace::areaAboveStatusBar(kSmall, c.statusBar), c.area) << c.what;

    // A place kept from below the bar is moved above it.
    const Request r{QSize(560, 267), QPoint(700, 480), kFrame, kSmall,
                    windowplace::areaAboveStatusBar(kSmall, QRect(0, 746, 1366, 22)), {}};
    EXPECT_EQ(toolWindowPlace(r), QRect(700, 475, 560, 267));
}

TEST(WindowPlace, AWindowOverTheStatusBarOfAHigherMainWindowMovesUpOffIt)
{
    // The main window's bar 40 px above the screen's bottom; a place kept low at the right.
    Request r{QSize(700, 350), QPoint(1400, 900), kFrame, kLarge, kLarge, {}};
    r.keepClear = QRect(10, 990, 1660, 22);
    const QRect inner = toolWindowPlace(r);
    EXPECT_EQ(inner, QRect(976, 636, 700, 350));
    EXPECT_FALSE(inner.marginsAdded(kFrame).intersects(r.keepClear));
    // No room above the bar: left where it is.
    r.at = QPoint(100, 100);
    r.keepClear = QRect(0, 300, 1680, 22);
    EXPECT_EQ(toolWindowPlace(r), QRect(100, 100, 700, 350));
}

// A window that must leave the main window's menu, toolbars and status bar free (the recording-status
// window over the Stop button): a place counts as free when it meets the main window only inside its
// view area; it opens in the lower right corner of that area, or beside the main window when the area
// is too small for it.
TEST(WindowPlace, AWindowThatLeavesTheMainWindowsBarsFree)
{
    const QSize size(367, 124);
    const int inset = 12;
    // A maximised main window at 1366 x 768: menu and toolbars above y = 112, the status bar below 742.
    const QRect frame(0, 0, 1366, 768);
    const QRect area(0, 112, 1366, 630);
    struct {
        const char *what;
        QRect place, frame, area;
        bool free;
    } places[] = {
        {"the screen's top left corner, over the menu and the toolbar", {QPoint(0, 0), size}, frame, area, false},
        {"the view area's lower right corner", {QPoint(987, 606), size}, frame, area, true},
        {"lower, over the status bar", {QPoint(987, 700), size}, frame, area, false},
        // A main window with 4-pixel borders: its view area from x = 104 to 695.
        {"beside a smaller main window", {QPoint(800, 100), size}, QRect(100, 100, 600, 400),
         QRect(104, 160, 592, 300), true},
        {"over the right border of a smaller main window", {QPoint(500, 200), size}, QRect(100, 100, 600, 400),
         QRect(104, 160, 592, 300), false},
    };
    for (const auto &p : places)
        EXPECT_EQ(windowplace::leavesBarsFree(p.place, p.frame, p.area), p.free) << p.what;

    const QRect screen(0, 0, 1366, 768);
    struct {
        const char *what;
        QRect frame, area;
        QPoint topLeft;
    } opens[] = {
        // 1366 - 12 - 367 = 987; 112 + 630 - 12 - 124 = 606.
        {"in the view area's lower right corner", frame, area, QPoint(987, 606)},
        // 1680 - 12 - 367 = 1301; 95 + 900 - 12 - 124 = 859.
        {"the same on 1680 x 1050", QRect(0, 0, 1680, 1050), QRect(0, 95, 1680, 900), QPoint(1301, 859)},
        // The area is 380 wide (less than 367 + 2 x 12): below the main window, at its right edge
        // (479 - 366 = 113), from the row below its bottom (359 + 1).
        {"below a main window too small for it", QRect(100, 100, 380, 260), QRect(100, 160, 380, 160),
         QPoint(113, 360)},
        // No room below a main window that reaches the screen's bottom: right of it, its bottom on the
        // main window's bottom (767 - 123 = 644).
        {"right of it when there is no room below", QRect(100, 500, 380, 268), QRect(100, 560, 380, 160),
         QPoint(480, 644)},
    };
    for (const auto &o : opens) {
        const QRect r = windowplace::barsFreePlace(size, o.frame, o.area, screen, inset);
        EXPECT_EQ(r, QRect(o.topLeft, size)) << o.what;
        EXPECT_TRUE(windowplace::leavesBarsFree(r, o.frame, o.area)) << o.what;
    }
}
