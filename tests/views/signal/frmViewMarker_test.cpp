/*
 * Drives the marker table window through its buttons and cell double clicks, and checks the
 * results in the global modValue, the grid and the stored settings. The window lists what modValue
 * holds when it opens, so tests that need given markers fill them in first. Questions are answered
 * by scripted dialogs, whose answers are queued before the click that asks. Rows passed to
 * cellText and setCurrentCell count the header as row 0, while the grid's own item() starts at the
 * first marker.
 */
#include "core/modConfig.h"
#include "core/modValue.h"
#include "core/oledate.h"
#include "platform/settings/settings.h"
#include "reports/frmEditDateTime.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "views/signal/frmViewMarker.h"
#include "views/signal/signalEdit.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// Each test starts from a reset modValue with its own settings store and dialog script. The
// window's callback captures the fixture, so the window has to be gone before the fixture is.
class MarkerTableTest : public ::testing::Test {
protected:
    void SetUp() override { resetMeasurementState(); }
    void TearDown() override
    {
        // Closing comes before the reset, while the store and the scripted dialogs still exist;
        // the event loop then gets a turn to finish what the closing left pending.
        frmViewMarker::Unload();
        QApplication::processEvents();
        resetMeasurementState();
    }
    frmViewMarker &open()
    {
        frmViewMarker *w = frmViewMarker::Show(nullptr, [this] { ++statusRefreshes; });
        return *w;
    }
    TempSettingsStore store;
    ScriptedDialogs boxes;
    int statusRefreshes = 0;
};

TEST_F(MarkerTableTest, EmptyListAddUpToAHundredAndDelete)
{
    frmViewMarker &w = open();
    EXPECT_TRUE(modValue.MarkerViewShown);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Маркеры"));
    // Rows counts the header and the empty row at the end, so it is MarkerN + 2: 2 for no markers,
    // 3 after the first.
    EXPECT_EQ(w.Rows(), 2);
    EXPECT_FALSE(w.cmdDelete->isEnabled());
    EXPECT_FALSE(w.cmdClear->isEnabled());
    EXPECT_TRUE(w.cmdAdd->isEnabled());
    EXPECT_EQ(w.MSFlexGrid1->horizontalHeaderItem(2)->text(), QStringLiteral("Описание"));

    const double before = oledate::now();
    w.cmdAdd_Click();
    EXPECT_EQ(modValue.MarkerN, 1);
    EXPECT_EQ(w.Rows(), 3);
    // The slack of 1e-6 day is about 0.09 s.
    EXPECT_GE(modValue.MarkerDate(1), before - 1e-6);
    EXPECT_EQ(w.cellText(1, 2), QStringLiteral("Маркер №1"));
    EXPECT_EQ(w.cellText(1, 3), QStringLiteral("да"));
    EXPECT_EQ(w.MSFlexGrid1->item(0, 0)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Marker", "MarkerN", ""), "1");
    EXPECT_TRUE(w.cmdDelete->isEnabled());

    // A hundred markers is the limit; Add goes grey there and comes back once one is deleted.
    while (modValue.MarkerN < 100)
        w.cmdAdd_Click();
    EXPECT_FALSE(w.cmdAdd->isEnabled());
    // The empty row of a full list has no slot: a double click does nothing.
    w.setCurrentCell(101, 2);
    w.MSFlexGrid1_DblClick();

    w.setCurrentCell(2, 1);
    // Cancel must leave all 100 markers; the same question answered with OK then removes one.
    boxes.expectMessage(QStringLiteral("удалить маркер"), dialogs::vbCancel);
    w.cmdDelete_Click();
    EXPECT_EQ(modValue.MarkerN, 100);
    boxes.expectMessage(QStringLiteral("удалить маркер"), dialogs::vbOK);
    w.cmdDelete_Click();
    EXPECT_EQ(modValue.MarkerN, 99);
    EXPECT_TRUE(w.cmdAdd->isEnabled());
    // The rows are numbered anew after a deletion: the marker that was third now stands in row 2
    // as number 2.
    EXPECT_EQ(w.cellText(2, 0), QStringLiteral("2"));

    boxes.expectMessage(QStringLiteral("очистить все маркеры"), dialogs::vbOK);
    w.cmdClear_Click();
    EXPECT_EQ(modValue.MarkerN, 0);
    EXPECT_EQ(w.Rows(), 2);
    EXPECT_FALSE(w.cmdClear->isEnabled());
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(MarkerTableTest, CellEditsOfTheEmptyRowPrepareTheNextMarker)
{
    frmViewMarker &w = open();
    // With no markers, row 1 is the empty row. What is entered there is kept for the next marker,
    // and Add takes it over.
    w.setCurrentCell(1, 0);
    boxes.expectColor(0x00FF00);
    w.MSFlexGrid1_DblClick();
    ASSERT_EQ(boxes.colors().size(), 1);
    EXPECT_EQ(boxes.colors()[0].title, QStringLiteral("Цвет маркера"));
    w.setCurrentCell(1, 2);
    boxes.expectInput(QStringLiteral("описание маркера"), QString(60, QLatin1Char('x')));
    w.MSFlexGrid1_DblClick();
    w.cmdAdd_Click();
    EXPECT_EQ(modValue.MarkerColor(1), 0x00FF00);
    // Of the 60 characters entered, the first 50 are kept.
    EXPECT_EQ(modValue.MarkerRemark(1), QString(50, QLatin1Char('x')));

    // Shown toggles; an offset that is not a whole number keeps the old one; an empty answer changes nothing.
    w.setCurrentCell(1, 3);
    w.MSFlexGrid1_DblClick();
    // A new marker starts as shown, so one double click turns it off.
    EXPECT_EQ(modValue.MarkerOn(1), 0);
    EXPECT_EQ(w.cellText(1, 3), QStringLiteral("нет"));
    w.setCurrentCell(1, 4);
    boxes.expectInput(QStringLiteral("вертикального сдвига"), QStringLiteral("120"));
    w.MSFlexGrid1_DblClick();
    EXPECT_EQ(modValue.MarkerShift(1), 120);
    boxes.expectInput(QStringLiteral("вертикального сдвига"), QStringLiteral("много"));
    w.MSFlexGrid1_DblClick();
    EXPECT_EQ(modValue.MarkerShift(1), 120);
    w.setCurrentCell(1, 0);
    // No value stands for a colour dialog that was cancelled.
    boxes.expectColor(std::nullopt);
    w.MSFlexGrid1_DblClick();
    EXPECT_EQ(modValue.MarkerColor(1), 0x00FF00);
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(MarkerTableTest, TimeEditLeavesTheRecordDate)
{
    frmViewMarker &w = open();
    w.cmdAdd_Click();
    // The fraction .25 of a day is 6:00, the hour the editor must open with.
    modValue.MarkerDate(1) = 45000.25;
    modValue.FileDateTime = 44000.5;
    modValue.DataSaved = true;
    // The editor opens modal; it is answered with OK after moving the hour to 7.
    QTimer::singleShot(0, [] {
        // The editor is created inside the double click, so the test has no pointer to it and
        // looks for it among the top-level windows.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<frmEditDateTime *>(top); editor && editor->isVisible()) {
                EXPECT_EQ(editor->fsbHour->value(), 6);
                editor->fsbHour->setValue(7);
                // OK ends the modal loop; without it the double click below would not return.
                editor->cmdOK_Click();
            }
    });
    w.setCurrentCell(1, 1);
    w.MSFlexGrid1_DblClick();
    EXPECT_DOUBLE_EQ(modValue.FileDateTime, 44000.5);
    // Only the hour moves: day 45000 stays and the fraction becomes 7 / 24.
    EXPECT_NEAR(modValue.MarkerDate(1), 45000 + 7 / 24.0, 1e-9);
    EXPECT_GE(statusRefreshes, 2); // the editor's, then the record's own time again
}

TEST_F(MarkerTableTest, PlaceIsKeptAndAppliedOnlyOnTheScreen)
{
    // Places are stored in twips, 15 to a pixel: 1500 and 3000 give the point (100, 200), 6000 and
    // 4500 the size 400 x 300.
    settings::SaveSetting(kSettingsApp, "Config", "ViewMarkerX", "1500");
    settings::SaveSetting(kSettingsApp, "Config", "ViewMarkerY", "3000");
    settings::SaveSetting(kSettingsApp, "Config", "ViewMarkerW", "6000");
    settings::SaveSetting(kSettingsApp, "Config", "ViewMarkerH", "4500");
    frmViewMarker &w = open();
    w.Form_Activate();
    // The stored rectangle is the inner one (without the window manager's frame).
    EXPECT_EQ(w.geometry().topLeft(), QPoint(100, 200));
    EXPECT_EQ(w.size(), QSize(400, 300));
    frmViewMarker::Unload();
    QApplication::processEvents();
    EXPECT_FALSE(modValue.MarkerViewShown);
    // The size survives the way to pixels and back: 400 * 15 = 6000.
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Config", "ViewMarkerW", ""), "6000");

    // This is over six million pixels to the right, off the screen, so activation must leave the
    // window where it opened.
    settings::SaveSetting(kSettingsApp, "Config", "ViewMarkerX", "99999999");
    frmViewMarker &again = open();
    const QPoint at = again.pos();
    again.Form_Activate();
    EXPECT_EQ(again.pos(), at);
}

TEST_F(MarkerTableTest, ReopenedWhereAndAsLargeAsItWasClosed)
{
    frmViewMarker &w = open();
    w.Form_Activate();
    const QRect closed(130, 110, 620, 300);
    w.setGeometry(closed);
    frmViewMarker::Unload();
    QApplication::processEvents();
    // Several rounds, because a small shift at each closing, such as the frame's thickness, would
    // add up.
    for (int reopening = 1; reopening <= 3; ++reopening) {
        frmViewMarker &again = open();
        again.Form_Activate();
        EXPECT_EQ(again.geometry(), closed) << "reopening " << reopening;
        frmViewMarker::Unload();
        QApplication::processEvents();
    }
}

TEST_F(MarkerTableTest, ColumnsAreAsWideAsTheirTexts)
{
    MeasurementState &s = modValue;
    s.MarkerN = 2;
    s.MarkerDate(1) = oledate::fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(15, 55, 55)));
    s.MarkerDate(2) = oledate::fromDateTime(QDateTime(QDate(2026, 12, 28), QTime(5, 0, 1)));
    s.MarkerRemark(1) = QStringLiteral("Пуск агрегата после ремонта подпятника, холостой ход");
    s.MarkerRemark(2) = QStringLiteral("Маркер №2");
    s.MarkerOn(1) = s.MarkerOn(2) = 1;
    // A long negative offset makes the cell's text count for the column's width as well as the
    // header's.
    s.MarkerShift(1) = -12345;
    frmViewMarker &w = open();
    const QFontMetrics metrics = w.MSFlexGrid1->fontMetrics();
    int columns = 0;
    for (int c = 0; c < 5; ++c) {
        int widest = metrics.horizontalAdvance(w.MSFlexGrid1->horizontalHeaderItem(c)->text());
        for (int row = 1; row <= 2; ++row)
            widest = std::max(widest, metrics.horizontalAdvance(w.cellText(row, c)));
        // Strictly greater, since a column exactly as wide as its text leaves no room for the
        // cell's margins.
        EXPECT_GT(w.MSFlexGrid1->columnWidth(c), widest) << "column " << c;
        columns += w.MSFlexGrid1->columnWidth(c);
    }
    EXPECT_EQ(w.cellText(1, 1), QStringLiteral("14.12.2026 15:55:55"));
    // The window opens as wide as its columns.
    EXPECT_GE(w.MSFlexGrid1->viewport()->width(), columns);
}

// Markers whose time lies outside the record in memory are listed as not the record's: greyed,
// with a tip; they follow the record when the recompute step asks (ShowRecordMarkers).
TEST_F(MarkerTableTest, MarkersOutsideTheRecordAreNotListedAsItsOwn)
{
    MeasurementState &s = modValue;
    // This is one second as a fraction of a day, so 10 * day is ten seconds.
    const double day = 1.0 / 86400;
    s.SignalDataN = 32768;
    s.FreqDesc = 1000; // 32.767 s
    s.FileDateTime = 46000.5;
    s.MarkerN = 3;
    s.MarkerDate(1) = 46000.5 + 10 * day;  // in the record
    s.MarkerDate(2) = 46000.5 - 588 * day; // before it
    s.MarkerDate(3) = 46000.5 + 40 * day;  // after it
    frmViewMarker &w = open();
    const auto tip = [&](int row) { return w.MSFlexGrid1->item(row - 1, 2)->toolTip(); };
    const auto grey = [&](int row) {
        return w.MSFlexGrid1->item(row - 1, 1)->foreground().color() ==
               w.MSFlexGrid1->palette().color(QPalette::Disabled, QPalette::Text);
    };
    EXPECT_EQ(tip(1), QString());
    // No brush means that the cell has no colour of its own and is drawn in the table's normal
    // text colour.
    EXPECT_EQ(w.MSFlexGrid1->item(0, 1)->foreground().style(), Qt::NoBrush);
    EXPECT_EQ(tip(2), frmViewMarker::outsideRecordTip());
    EXPECT_TRUE(grey(2));
    EXPECT_EQ(tip(3), frmViewMarker::outsideRecordTip());
    EXPECT_EQ(w.cellText(2, 2), s.MarkerRemark(2).trimmed()); // still listed, for editing

    // Another record, 60 s long: marker 3 is now its own.
    s.SignalDataN = 60001;
    // Changing modValue does not touch the open table; this call compares the markers with the new
    // length. Marker 3, at 40 s, now lies within the 60 s, while marker 2 is before the start
    // whatever the length.
    w.ShowRecordMarkers();
    EXPECT_EQ(tip(3), QString());
    // The grey must be taken off again along with the tip, not just left out for new rows.
    EXPECT_EQ(w.MSFlexGrid1->item(2, 1)->foreground().style(), Qt::NoBrush);
    EXPECT_EQ(tip(2), frmViewMarker::outsideRecordTip());
}
