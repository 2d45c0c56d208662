/*
 * Checks where the tool windows appear in relation to the screen and the main window. Every test
 * gets a freshly loaded main window, opens tool windows through the command table or their own
 * Show, and compares their geometry with the available screen area or the view area. The tests
 * close what they open, so that one window does not affect the next check.
 */
#include "core/windowPlace.h"
#include "reports/frmPlayerSound.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QTableWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ToolWindowPlaces : public MainWindowFixture {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
    }
    // Returns the widget registered under that name, or null if there is none, so callers assert
    // on it before use.
    QWidget *open(const char *window)
    {
        commands::showWindow(QString::fromLatin1(window), m());
        return commands::windowWidget(QString::fromLatin1(window));
    }
    // Used for failure messages only; Qt rectangles have no stream output for gtest.
    static QString text(const QRect &r)
    {
        return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
};

TEST_F(ToolWindowPlaces, EachOpensWhollyOnTheScreenThatHoldsTheMainWindow)
{
    const QRect area = windowplace::availableArea(&m());
    // The main window low at the right, partly past the screen's corner.
    m().setGeometry(area.right() - 350, area.bottom() - 250, 600, 400);
    ScriptedDialogs boxes;
    boxes.expectFile(std::nullopt); // the import asks for its source file as it opens
    struct Tool {
        const char *name;
        std::function<QWidget *()> open;
        std::function<void()> close;
    };
    // The inner functions run after this lambda has returned, so they copy `name`; the string
    // literals it points to last for the whole program.
    const auto byName = [this](const char *name) {
        return Tool{name, [this, name] { return open(name); },
                    [name] { commands::closeWindow(QString::fromLatin1(name)); }};
    };
    const Tool tools[] = {
        byName("frmViewMarker"),
        {"frmPlayerSound",
         [this]() -> QWidget * {
             frmPlayerSound::Show(&m());
             return frmPlayerSound::instance();
         },
         [] { frmPlayerSound::Unload(); }},
        byName("frmImport"),
        byName("frmViewFileProperty"),
        byName("frmSetupProbe"), // 34 rows: higher than this screen, so its grid scrolls
        byName("frmServiceLineka"),
        byName("frmViewColorProperty"),
    };
    for (const Tool &tool : tools) {
        SCOPED_TRACE(tool.name);
        QWidget *w = tool.open();
        ASSERT_NE(w, nullptr);
        // Lets pending show and layout events run, so that the geometry measured below is settled.
        QApplication::processEvents();
        // frameGeometry includes the title bar and borders, so the decoration has to fit as well.
        EXPECT_TRUE(area.contains(w->frameGeometry()))
            << text(w->frameGeometry()).toStdString() << " on " << text(area).toStdString();
        // Over the main window, as far as the screen lets it be.
        EXPECT_TRUE(w->frameGeometry().intersects(m().frameGeometry())) << text(w->frameGeometry()).toStdString();
        // Closed before the next tool opens, and the events are run again so that the closing can
        // finish.
        tool.close();
        QApplication::processEvents();
    }
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(ToolWindowPlaces, ProbeTableFitsTheScreenAndEveryRowStaysReachable)
{
    QWidget *probe = open("frmSetupProbe");
    ASSERT_NE(probe, nullptr);
    auto *grid = probe->findChild<QTableWidget *>(QStringLiteral("MSFlexGrid1"));
    ASSERT_NE(grid, nullptr);
    const QRect area = windowplace::availableArea(&m());
    EXPECT_LE(probe->frameGeometry().height(), area.height());
    // The height the grid would need without scrolling: both frame edges plus every row. With a
    // frame of 1 and 34 rows of 20 pixels that is 2 + 680 = 682; a lower grid must have its scroll
    // bar on.
    int rows = 2 * grid->frameWidth();
    for (int r = 0; r < grid->rowCount(); ++r)
        rows += grid->rowHeight(r);
    // All rows shown, or a scroll bar to reach them (this screen is lower than the 34 rows).
    if (grid->height() < rows)
        EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    else
        EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    commands::closeWindow(u"frmSetupProbe");
}

TEST_F(ToolWindowPlaces, LegendFirstOpensInTheTopRightCornerOfTheViewArea)
{
    // Placed away from the screen's edges, so that the corner position is not shifted to fit the
    // screen.
    m().setGeometry(40, 30, 700, 500);
    QWidget *legend = open("frmViewColorProperty");
    ASSERT_NE(legend, nullptr);
    const QWidget *view = m().centralWidget();
    // The legend is a window of its own with global coordinates, so the view area has to be
    // converted before the two can be compared.
    const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
    EXPECT_TRUE(area.contains(legend->geometry())) << text(legend->geometry()).toStdString();
    // QRect::right() is x + width - 1 on both sides, so the gap is exactly 12: an area ending at
    // 739 puts the legend's right edge at 727.
    EXPECT_EQ(legend->geometry().right(), area.right() - 12);
    EXPECT_EQ(legend->geometry().top(), area.top() + 12);
    // Owned by the main window, so that it stays above it.
    ASSERT_NE(legend->windowHandle(), nullptr);
    EXPECT_EQ(legend->windowHandle()->transientParent(), m().windowHandle());
    commands::closeWindow(u"frmViewColorProperty");
}

} // namespace
