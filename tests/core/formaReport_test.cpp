#include "core/formaReport.h"
#include "core/modValue.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *t) { return QString::fromUtf8(t); }

class FormaReport : public ::testing::Test {
protected:
    void SetUp() override { resetMeasurementState(); }
    void TearDown() override { resetMeasurementState(); }
};

TEST_F(FormaReport, TwoRevolutionsThreePoles)
{
    MeasurementState &s = modValue;
    s.FormaRotorCount = 2;
    s.Polus = 3;
    s.PathFileData = QStringLiteral("/data/unit2.vnx");
    s.FormaPolusRms(1, 1) = 12.5;
    s.FormaPolusRms(2, 1) = 13.5;
    s.FormaPolusPercent(1, 2) = -0.138;
    s.FormaRotorRpm(1) = 150;
    s.FormaRotorRpm(2) = 151;
    s.FormaRotorRpm(0) = 1150.5;
    s.FormaGarmonicAmpl(2, 3) = 1.25;
    s.FormaGarmonicPhase(2, 3) = 37;
    const QString t = formaRotorReport(s);
    EXPECT_TRUE(t.startsWith(u("Дата: ")));
    EXPECT_TRUE(t.contains(u("\r\n/data/unit2.vnx\r\n\r\nСКЗ ЭДС полюсов\r\n")));
    EXPECT_TRUE(t.contains(u("СКЗ ЭДС полюсов\r\nПолюс\t1ф\t2ф\t\r\n№01\t12\t14\t\r\n")));
    EXPECT_TRUE(t.contains(u("\r\nСреднее\t0\t0\t\r\n\r\n")));
    EXPECT_TRUE(t.contains(u("Полюс\t1ф\t2ф\tСредн\tМин\tМакс\tРазбр\r\n")));
    EXPECT_TRUE(t.contains(u("№02\t-0,14\t0,00\t0,00\t0,00\t0,00\t0,00\r\n")));
    EXPECT_TRUE(t.contains(u("Степень искажения форм\r\n\t1ф\t2ф\tСредн\r\np, %\t0,00\t0,00\t0,00\r\n\r\n")));
    EXPECT_TRUE(t.contains(u("Гармоники спектра форм\r\n\t1ф\t\t2ф\t\t\r\nГарм\tАмпл\tФаза\tАмпл\tФаза\t\r\n")));
    EXPECT_TRUE(t.contains(u("\r\n3\t0,00\t0\t1,25\t37\t\r\n")));
    EXPECT_TRUE(t.endsWith(u("Частоты вращения (об/мин)\r\n\t1ф\t2ф\tСредн\r\nn\t150,00\t151,00\t1 150,50\t")));
}

// The pole RMS values are codes at ±10 В whatever range the coil is read at: at ±0,625 В the same
// EMF gives 16 times the codes, each 1.25 / 16 mV.
TEST_F(FormaReport, PoleRmsValuesTheSameAtEveryRange)
{
    MeasurementState &s = modValue;
    s.FormaRotorCount = 1;
    s.Polus = 2;
    s.ChannelOn(4) = 1;
    s.ChannelType(4) = 4;
    for (int range = 0; range <= 3; ++range) {
        const double gain = 1 << (2 * range);
        s.ChannelVolume(4) = range;
        s.FormaPolusRms(1, 1) = 12.5 * gain;
        s.FormaPolusRms(1, 2) = 47.75 * gain;
        s.FormaRmsMean(1) = 30.125 * gain;
        const QString t = formaRotorReport(s);
        EXPECT_TRUE(t.contains(u("Полюс\t1ф\t\r\n№01\t12\t\r\n№02\t48\t\r\nСреднее\t30\t\r\n"))) << range;
    }
}

TEST_F(FormaReport, NothingComputedGivesHeadingsAndLabelsOnly)
{
    MeasurementState &s = modValue;
    const QString t = formaRotorReport(s);
    EXPECT_TRUE(t.contains(u("СКЗ ЭДС полюсов\r\nПолюс\t\r\nСреднее\t\r\n\r\n")));
    EXPECT_FALSE(t.contains(u("№01")));
    EXPECT_TRUE(t.endsWith(u("\tСредн\r\nn\t0,00\t")));
    // Counts beyond the result arrays read as far as the arrays reach.
    s.FormaRotorCount = 250;
    s.Polus = 500;
    const QString full = formaRotorReport(s);
    EXPECT_TRUE(full.contains(u("№199\t")));
    EXPECT_FALSE(full.contains(u("№200")));
    EXPECT_TRUE(full.contains(u("\t99ф\t")));
    EXPECT_FALSE(full.contains(u("100ф")));
}

// A record whose rotor shape could not be computed (or was not computed for it): the report says
// why under its heading and holds none of the values in the arrays, which another record left.
TEST_F(FormaReport, ARecordWithoutAShapeSaysWhyAndShowsNoOldValues)
{
    const std::pair<int32_t, const char *> cases[] = {
        {1, "Форма ротора не рассчитана: нет включенного канала витка"},
        {2, "Форма ротора не рассчитана: нет включенного канала отметчика"},
        {3, "Форма ротора не рассчитана: сигнал отметчика не достигает порога"},
        {4, "Форма ротора не рассчитана: сигнал витка не меняет знак до конца записи"},
        {5, "Форма ротора не рассчитана: в записи нет ни одного полного оборота"},
        {6, "Форма ротора не рассчитана: в записи больше 99 оборотов"},
        {7, "Форма ротора не рассчитана: больше 199 полюсов"},
    };
    MeasurementState &s = modValue;
    // The shape of the record before: 48 poles, 125 rpm.
    s.RecordSerial = 4;
    s.FormaRotorCount = 2;
    s.Polus = 48;
    s.FormaPolusRms(1, 1) = 777;
    s.FormaRotorRpm(0) = 125;
    s.PathFileData = QStringLiteral("/data/nocoil.vnx");
    keepFormaRotorResult(s, 0);
    ASSERT_TRUE(formaRotorShapeCurrent(s));
    ASSERT_TRUE(formaRotorMissingText(s).isEmpty());
    for (const auto &[code, text] : cases) {
        keepFormaRotorResult(s, code);
        EXPECT_FALSE(formaRotorShapeCurrent(s));
        EXPECT_EQ(formaRotorMissingText(s), u(text));
        const QString report = formaRotorReport(s);
        EXPECT_TRUE(report.startsWith(u("Дата: "))) << code;
        EXPECT_TRUE(report.endsWith(u("\r\n/data/nocoil.vnx\r\n\r\n") + u(text))) << code;
        for (const char *old : {"777", "125,00", "№48", "СКЗ"})
            EXPECT_FALSE(report.contains(u(old))) << code << " " << old;
    }
    // A shape computed on another record belongs to that one.
    keepFormaRotorResult(s, 0);
    ++s.RecordSerial;
    EXPECT_FALSE(formaRotorShapeCurrent(s));
    EXPECT_EQ(formaRotorMissingText(s), u("Форма ротора не рассчитана"));
}

} // namespace
