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

} // namespace
