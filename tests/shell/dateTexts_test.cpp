// The record's date as every window shows it: the status bar, the file properties, the rotor-shape
// console, the copied pictures' headers and the copied values. One text, its seconds the whole
// seconds of the time, and no text at all for a record without a date (never 30.12.1899).
#include "core/formaReport.h"
#include "core/modValue.h"
#include "datafiles/frmViewFileProperty.h"
#include "shell/copyCommand.h"
#include "shell/toolbarRules.h"
#include "views/signal/signalEdit.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 14.12.2026 is day 46370 after 30.12.1899.
constexpr double kDay = 46370;
double at(int h, int m, double s) { return kDay + (h * 3600 + m * 60 + s) / 86400; }

class DateTexts : public ::testing::Test {
protected:
    void SetUp() override { resetMeasurementState(); }
    void TearDown() override { resetMeasurementState(); }
    MeasurementState &s = modValue;
};

} // namespace

TEST_F(DateTexts, EveryWindowShowsTheRecordDateAlike)
{
    const struct {
        double date;
        const char *text;
    } cases[] = {
        {at(14, 59, 49.669), "14.12.2026 14:59:49"}, // the seconds are not rounded up
        {at(14, 59, 50), "14.12.2026 14:59:50"},     // a whole second stays whole
        {at(8, 5, 7.999), "14.12.2026 8:05:07"},
        {at(23, 59, 59.9), "14.12.2026 23:59:59"},   // still the same day
        {kDay, "14.12.2026"},                        // midnight: the date alone
        {0, ""},                                     // no date
    };
    for (const auto &c : cases) {
        s.FileDateTime = c.date;
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);

        const StatusPanelState panel = statusBarPanels(s).front();
        EXPECT_EQ(panel.key, "DateTime");
        EXPECT_EQ(panel.visible, !text.isEmpty());
        if (panel.visible) {
            EXPECT_EQ(panel.text, text + " ");
        }
        EXPECT_EQ(fileProperty::fields(QString(), s).dateCreate, text);

        const QString report = formaRotorReport(s);
        EXPECT_TRUE(report.startsWith(QStringLiteral("Дата: ") + text + QStringLiteral("\r\n")))
            << report.left(40).toStdString();
        EXPECT_EQ(copycmd::copyHeaderLines(s, QStringLiteral("Спектр"), QString()).at(3).text,
                  QStringLiteral("Дата и время: ") + text);
        EXPECT_TRUE(copycmd::signalMeasurementBlock(s, false).endsWith(QStringLiteral("Дата и время: ") + text));
        EXPECT_TRUE(signaledit::copyValuesText(s).contains(QStringLiteral("Дата и время: ") + text + QLatin1Char('\n')));
        for (const QString &shown : {report, panel.text, signaledit::copyValuesText(s)})
            EXPECT_FALSE(shown.contains(QStringLiteral("1899")));
    }
}

TEST_F(DateTexts, TheFileChangeDateFollowsTheSameRule)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.vnx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    ASSERT_TRUE(f.flush()); // the write would set the time again
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(14, 59, 49, 669)), QFileDevice::FileModificationTime));
    f.close();
    s.FileDateTime = at(14, 59, 49.669);
    const fileProperty::Fields fields = fileProperty::fields(path, s);
    EXPECT_EQ(fields.dateEdit, QStringLiteral("14.12.2026 14:59:49"));
    EXPECT_EQ(fields.dateCreate, fields.dateEdit);
}
