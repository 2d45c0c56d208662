/*
 * Drives the date editor through its own widgets and click handlers and checks what reaches the
 * shared modValue: FileDateTime, the DataSaved flag and the number of refresh callbacks. The tests
 * set FileDateTime first, because Show fills the calendar and the time labels from it, and then
 * finish with OK or Cancel or only read the widgets. modValue and the editor outlive a single
 * test, so the fixture unloads the window and resets the state around each one.
 */
#include "core/modValue.h"
#include "platform/dialogs/language.h"
#include "reports/frmEditDateTime.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QScrollBar>
#include <gtest/gtest.h>

class DateEditorTest : public ::testing::Test {
protected:
    void SetUp() override { resetMeasurementState(); }
    void TearDown() override
    {
        // The window goes first and waiting events are run before the reset, so a late event
        // cannot change the state the next test starts from.
        frmEditDateTime::Unload();
        QApplication::processEvents();
        resetMeasurementState();
    }
    int refreshes = 0;
};

TEST_F(DateEditorTest, OkAtOnceKeepsTheDateToTheSecond)
{
    MeasurementState &s = modValue;
    // The date is a double counted in days, so one second is 1/86400. OK puts the time together
    // from whole hours, minutes and seconds, which drops the 0.4 s and leaves exactly 14:07:09.
    const double date = editdatetime::compose(QDate(2024, 3, 5), 14, 7, 9) + 0.4 / 86400; // and 0.4 s
    s.FileDateTime = date;
    s.DataSaved = true;
    frmEditDateTime *e = frmEditDateTime::Show(nullptr, [this] { ++refreshes; });
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Дата и время"));
    EXPECT_EQ(e->lblHour->text(), QStringLiteral("14"));
    EXPECT_EQ(e->lblMinutes->text(), QStringLiteral("7"));
    EXPECT_EQ(e->lblSeconds->text(), QStringLiteral("9"));
    EXPECT_EQ(e->MonthView1->selectedDate(), QDate(2024, 3, 5));
    EXPECT_EQ(frmEditDateTime::Show(nullptr, {}), e); // one modeless editor
    e->cmdOK_Click();
    EXPECT_DOUBLE_EQ(s.FileDateTime, editdatetime::compose(QDate(2024, 3, 5), 14, 7, 9));
    EXPECT_NEAR(s.FileDateTime, date, 1.0 / 86400);
    EXPECT_FALSE(s.DataSaved);
    // The second Show passed an empty callback, so a count of 1 also proves that the callback of
    // the first Show stays in force.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(DateEditorTest, LastSecondOfTheYearAndCancel)
{
    MeasurementState &s = modValue;
    s.FileDateTime = 45000;
    frmEditDateTime *e = frmEditDateTime::Show(nullptr, [this] { ++refreshes; });
    e->MonthView1->setSelectedDate(QDate(2025, 12, 31));
    e->fsbHour->setValue(23);
    e->fsbMinutes->setValue(59);
    e->fsbSeconds->setValue(59);
    EXPECT_EQ(e->lblSeconds->text(), QStringLiteral("59"));
    e->cmdOK_Click();
    EXPECT_EQ(editdatetime::dayOf(s.FileDateTime), QDate(2025, 12, 31));
    // The last second is 86399/86400, about 0.999988 of a day. Any rounding up there would carry
    // into 1 January 2026 at 00:00:00.
    const editdatetime::TimeOfDay t = editdatetime::timeOf(s.FileDateTime);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    QApplication::processEvents();

    const double kept = s.FileDateTime;
    s.DataSaved = true;
    e = frmEditDateTime::Show(nullptr, [this] { ++refreshes; });
    e->fsbHour->setValue(3);
    e->cmdCancel_Click();
    EXPECT_DOUBLE_EQ(s.FileDateTime, kept);
    EXPECT_TRUE(s.DataSaved);
    // The single refresh comes from the earlier OK; Cancel adds none.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(DateEditorTest, ATimeNeverSetOpensAtThePresentNotIn1899)
{
    modValue.FileDateTime = 0; // a marker or a record without a date
    // The clock is read on both sides of Show, since midnight may pass between the readings and
    // either day is then right.
    const QDateTime before = QDateTime::currentDateTime();
    frmEditDateTime *e = frmEditDateTime::Show(nullptr, {});
    const QDateTime after = QDateTime::currentDateTime();
    const QDate day = e->MonthView1->selectedDate();
    EXPECT_TRUE(day == before.date() || day == after.date()) << day.toString().toStdString();
    const QTime shown(e->lblHour->text().toInt(), e->lblMinutes->text().toInt(), e->lblSeconds->text().toInt());
    // The labels hold whole seconds: opened at 10:15:30.700 they show 10:15:30, which is earlier
    // than the raw reading. The lower bound therefore loses its milliseconds.
    EXPECT_GE(QDateTime(day, shown), before.addMSecs(-before.time().msec())); // to the whole second
    EXPECT_LE(QDateTime(day, shown), after);
}

TEST_F(DateEditorTest, CalendarNamesTheMonthInRussianWhateverTheSystemLocale)
{
    // Under a Russian system locale the names below would be right even without
    // useProgramLanguage, and the test would prove nothing.
    ASSERT_EQ(QLocale::system().language(), QLocale::C) << "the tests run with the system locale C";
    dialogs::useProgramLanguage();
    modValue.FileDateTime = editdatetime::compose(QDate(2026, 12, 14), 5, 30, 0);
    frmEditDateTime *e = frmEditDateTime::Show(nullptr, {});
    // This is the object name Qt gives the button inside its calendar. findChild returns null if
    // no such child exists, hence the check before it is used.
    const auto *month = e->MonthView1->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text().toLower(), QStringLiteral("декабрь"));
    EXPECT_EQ(e->MonthView1->locale().dayName(1, QLocale::ShortFormat).toLower(), QStringLiteral("пн"));
    // Numbers the program writes keep their own form: no grouping blank, a point where it writes one.
    EXPECT_EQ(QString::number(12345.5), QStringLiteral("12345.5"));
}
