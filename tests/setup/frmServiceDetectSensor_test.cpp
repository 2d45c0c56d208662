// Sensor characteristic: segment sensitivities, the recommendation and spreads as plain functions,
// and the window reading the simulated module step by step, its fault stop and the report.
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "setup/frmServiceDetectSensor.h"
#include "shell/commandTable.h"
#include "tests/library/device_sim.h"
#include "tests/support/RecordingSound.h"
#include "tests/support/ScriptedDialogs.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace sc = sensorchar;

TEST(SensorCharacteristic, SegmentsAndRecommendation)
{
    // A code counts 1.25 mV: 3800 gives 4750.
    EXPECT_EQ(sc::levelText(4000), QStringLiteral("5000"));
    EXPECT_EQ(sc::levelText(3800), QStringLiteral("4750"));
    EXPECT_EQ(sc::levelText(3600), QStringLiteral("4500"));
    // The level drop is divided by the 500 µm between two gaps: 200 codes are 250 mV and give 0.5.
    // For k3, 280 codes are 350 mV, nominally 0.7, but cutting to two decimals in single precision
    // leaves 0.69.
    const float k1 = sc::segmentKu(4000, 3800), k2 = sc::segmentKu(3800, 3600), k3 = sc::segmentKu(3600, 3320);
    EXPECT_FLOAT_EQ(k1, 0.5f);
    EXPECT_FLOAT_EQ(k2, 0.5f);
    EXPECT_FLOAT_EQ(k3, 0.69f) << "nominally 0.7, cut on the single-precision value";
    // Each accepted segment adds 500 µm to the range, so two equal segments give 0-1000 with no
    // spread.
    sc::Recommendation r = sc::recommend({k1, k2}, 10);
    EXPECT_FLOAT_EQ(r.ku, 0.5f);
    EXPECT_EQ(r.range, 1000);
    EXPECT_EQ(r.spreads, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(sc::infoText(r, 10),
              QStringLiteral("Рекомендуемый Ку = 0,50,\r\nдля диапазона 0-1000 мкм\r\nпри допустимом отклонении: ±10%"));
    // The mean of all three is about 0.563, from which 0.69 lies 22% away, over the permitted 10.
    // The result stays with two segments, and the third one's spread is taken from 0.5: 0.19 / 0.5
    // is 38%.
    r = sc::recommend({k1, k2, k3}, 10);
    EXPECT_FLOAT_EQ(r.ku, 0.5f) << "i = 3 refused (-11, -11, 22)";
    EXPECT_EQ(r.range, 1000);
    EXPECT_EQ(r.spreads, (std::vector<int32_t>{0, 0, 38}));
    // One segment equals its own mean and passes even at 0. With both, the mean is 0.595 and each
    // lies about 16% off.
    r = sc::recommend({k1, k3}, -5); // a negative spread counts as 0: i = 1 still accepted
    EXPECT_FLOAT_EQ(r.ku, 0.5f);
    EXPECT_EQ(r.range, 500);
    // The limit lies between drops of 4 and 5 codes. Five are 6.25 mV over 500 µm, or 0.0125, cut
    // to 0.01 and still good; a rising level is faulty as well.
    struct {
        int drop;
        bool faulty;
    } drops[] = {{8, false}, {5, false}, {4, true}, {3, true}, {0, true}, {-10, true}};
    for (const auto &d : drops) {
        const float ku = sc::segmentKu(3000, static_cast<int16_t>(3000 - d.drop));
        EXPECT_EQ(sc::faulty(ku), d.faulty) << d.drop;
    }
    EXPECT_FLOAT_EQ(sc::segmentKu(3000, 2995), 0.01f);
}

namespace {

// Gives input 2 a new code by rewriting the module's file. Truncating removes the previous code
// along with the calibration, so the calibration has to be written again first.
void rewire(const SimulatedModule &module, int code)
{
    QFile f(QString::fromStdString(module.path()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kPlainCalibration);
    f.write(QStringLiteral("input2 = code %1\n").arg(code).toLatin1());
}

} // namespace

TEST(SensorCharacteristicWindow, StepsFaultAndReport)
{
    resetMeasurementState();
    InitLookupTables();
    // Clears what an earlier run may have stored, so the values read at the end must come from
    // this window's closing.
    settings::DeleteSetting(kSettingsApp, QStringLiteral("Sensor"));
    MeasurementState &s = modValue;
    // Name and permitted spread are set before Show, since the window takes them from the state
    // when it opens.
    s.SensorTestName = QStringLiteral("ДВ-3");
    s.RazbrosIOP = 10;
    SimulatedModule module;
    RecordingSound beeps;
    frmServiceDetectSensor &w = *frmServiceDetectSensor::Show(nullptr);
    EXPECT_EQ(w.panelInfo->text(), QStringLiteral("Установите зазор: 0 мкм"));
    EXPECT_FALSE(w.cmdCopy->isEnabled());
    // Index 1 is channel 2, the input that rewire() changes and the report names.
    w.cmbChannel->setCurrentIndex(1);
    // Each code stands for the sensor moved to the next gap, 0 to 1500 µm, with one reading per
    // gap. The codes are those of the plain function test, so the same results are expected.
    for (int code : {4000, 3800, 3600, 3320}) {
        rewire(module, code);
        w.cmdOK_Click();
    }
    // One tone for each successful reading.
    EXPECT_EQ(beeps.tones.size(), 4);
    EXPECT_EQ(beeps.tones.front(), std::make_pair(2000, 100));
    EXPECT_EQ(w.GapStep, 4);
    // The channel is locked once readings exist, so a table cannot mix two sensors.
    EXPECT_FALSE(w.cmbChannel->isEnabled());
    EXPECT_EQ(w.cell(1, 1), QStringLiteral("5000"));
    EXPECT_EQ(w.cell(3, 1), QStringLiteral("4500"));
    // A segment's factor stands in the row of its far end: row 4 is the gap 1500 and holds the
    // segment from 1000.
    EXPECT_EQ(w.cell(4, 2), QStringLiteral("0,69"));
    EXPECT_EQ(w.cell(4, 3), QStringLiteral("38"));
    EXPECT_EQ(w.cell(2, 3), QStringLiteral("0"));
    EXPECT_TRUE(w.txtInfo->toPlainText().contains(QStringLiteral("0-1000 мкм")));
    EXPECT_EQ(w.panelInfo->text(), QStringLiteral("Установите зазор: 2000 мкм"));

    w.CopyData();
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // Three head lines, eleven gaps from 0 to 5000, and one more piece after the last row.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Дата: ")));
    EXPECT_EQ(lines[1], QStringLiteral("Канал №2\tДатчик: ДВ-3"));
    EXPECT_EQ(lines[2], QStringLiteral("Зазор, мкм\tУровень, мВ\tКу, мВ/мкм\tРазброс, %"));
    EXPECT_EQ(lines[5], QStringLiteral("1000\t4500\t0,50\t0"));
    // The gap 2000 has not been measured: its fields are empty but the tabs stay, so the columns
    // keep their places when pasted.
    EXPECT_EQ(lines[7], QStringLiteral("2000\t\t\t"));

    // A level that does not fall: the sensor is faulty and only Reset leads on.
    rewire(module, 3320);
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Датчик неработает (Ку=0 мВ/мкм)!"));
    w.cmdOK_Click();
    // The refused reading does not count as a step, and OK stays disabled until Reset returns to
    // gap 0.
    EXPECT_EQ(w.GapStep, 4);
    EXPECT_FALSE(w.cmdOK->isEnabled());
    w.cmdReset_Click();
    EXPECT_EQ(w.GapStep, 0);
    EXPECT_TRUE(w.cmdOK->isEnabled());
    EXPECT_TRUE(w.cell(1, 1).isEmpty());

    // A failed reading leaves the step and the table.
    SimulatedModule::setFaults("OpenLDevice");
    boxes.expectMessage(QStringLiteral("Error #"));
    w.cmdOK_Click();
    // The fault is lifted before the checks, so it cannot reach later readings.
    SimulatedModule::setFaults("");
    EXPECT_EQ(w.GapStep, 0);
    EXPECT_TRUE(w.cell(1, 1).isEmpty());

    w.txtRazbros->setText(QStringLiteral("15"));
    // The new text reaches the state as soon as it is set, without a button.
    EXPECT_EQ(s.RazbrosIOP, 15);
    w.txtSensor->setText(QStringLiteral("ДВ-4"));
    // Closing the window writes the sensor name and the spread to the store, as the reads below
    // confirm.
    frmServiceDetectSensor::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Sensor"), QStringLiteral("SensorName")),
              QStringLiteral("ДВ-4"));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Sensor"), QStringLiteral("RazbrosIOP")),
              QStringLiteral("15"));
    EXPECT_TRUE(commands::available(u"mnuServiceDetectSensor"));
    resetMeasurementState();
}

// The table as the window shows it: the four headings on screen ("Зазор, мкм" over the gap column
// too), every column a quarter of the table and wide enough for its heading and its texts.
TEST(SensorCharacteristicWindow, TableShowsEveryHeadingAndFitsItsTexts)
{
    resetMeasurementState();
    InitLookupTables();
    frmServiceDetectSensor &w = *frmServiceDetectSensor::Show(nullptr);
    w.show();
    // Column widths and visibility are settled only after the shown window has processed its
    // events.
    QCoreApplication::processEvents();
    QTableWidget *grid = w.MSFlexGrid;
    QHeaderView *header = grid->horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    ASSERT_EQ(grid->columnCount(), 4);
    const QStringList headings = {QStringLiteral("Зазор, мкм"), QStringLiteral("Уровень, мВ"),
                                  QStringLiteral("Ку, мВ/мкм"), QStringLiteral("Разброс, %")};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), headings[c]);
        // Row 0 of cell() is the heading, so data row r of cell() is row r - 1 of the table
        // widget.
        EXPECT_EQ(w.cell(0, c), headings[c]);
        EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(headings[c]) + 8) << c;
        // The width seldom divides by four exactly, so one pixel of difference is allowed.
        EXPECT_NEAR(header->sectionSize(c), grid->viewport()->width() / 4, 1) << c;
    }
    // The gap column: "0" to "5000", whole, and never selected.
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    for (int r = 1; r <= 11; ++r) {
        // Eleven rows in steps of 500: row 1 is gap 0 and row 11 is gap 5000.
        EXPECT_EQ(w.cell(r, 0), QString::number((r - 1) * 500));
        EXPECT_FALSE(grid->item(r - 1, 0)->flags() & Qt::ItemIsSelectable);
    }
    // Measured in the table's own font, which may differ from the heading's font used above.
    EXPECT_GE(header->sectionSize(0), grid->fontMetrics().horizontalAdvance(QStringLiteral("5000")) + 8);
    // All of the table in sight, no column scrolled away.
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    // Reset empties the readings, not the gaps.
    w.Reset();
    EXPECT_EQ(w.cell(11, 0), QStringLiteral("5000"));
    frmServiceDetectSensor::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetMeasurementState();
}
