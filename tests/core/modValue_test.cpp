#include "core/modValue.h"
#include "core/oledate.h"

#include <gtest/gtest.h>

class MeasurementStateTest : public ::testing::Test {
protected:
    void SetUp() override { resetMeasurementState(); }
    void TearDown() override { resetMeasurementState(); }
};

TEST_F(MeasurementStateTest, LibraryArraysKeepBoundsAndMemoryOrder)
{
    MeasurementState &s = modValue;
    EXPECT_EQ(sizeof(s.SignalData.data()[0]) * s.SignalData.size(), 67108864u);
    // Sample s of channel c is element (s - 1) * 32 + (c - 1).
    EXPECT_EQ(s.SignalData.offset(3, 2), 32u + 2u);
    EXPECT_EQ(s.SpectrRe.size() * sizeof(double), 8388608u);
    EXPECT_EQ(s.SpectrAmp.size() * sizeof(double), 4194304u);
    const std::size_t formaBytes = (s.FormaPolusRms.size() + s.FormaPolusPercent.size() + s.FormaPercentMin.size() +
                                    s.FormaPercentMax.size() + s.FormaGarmonicAmpl.size() + s.FormaGarmonicPhase.size() +
                                    s.FormaRotorRpm.size() + s.FormaRmsMean.size() + s.FormaDistortion.size()) *
                                   sizeof(double);
    EXPECT_EQ(formaBytes, 341600u);
    EXPECT_EQ(s.Marks.size(), 10001u);
    EXPECT_EQ(s.ChannelZeroCode.size(), 33u);
    EXPECT_EQ(s.ProbeFreq.offset(2, 1), 1u); // k fastest
    EXPECT_EQ(s.ColorBackKit.offset(5, 6), 29u);

    s.DataBuildSignal.resize(640);
    s.DataBuildSignal(2, 640) = -5;
    EXPECT_EQ(s.DataBuildSignal.data()[2 * 640 - 1], -5);
    EXPECT_EQ(s.DataBuildSignal.hi2(), 640);
}

TEST_F(MeasurementStateTest, ProcessStartValues)
{
    MeasurementState &s = modValue;
    EXPECT_EQ(s.BlockNumber, 1);
    EXPECT_EQ(s.BlockScale, 1);
    EXPECT_TRUE(s.DataSaved);
    EXPECT_EQ(s.ChannelY(1), 0);
    EXPECT_EQ(s.ChannelYm(32), 0);
    EXPECT_EQ(s.MarkerN, 0);
    EXPECT_TRUE(s.DataBuildSignal.empty());
    s.Polus = 5;
    s.SignalData(32, 1048576) = 7;
    resetMeasurementState();
    EXPECT_EQ(modValue.Polus, 0);
    EXPECT_EQ(modValue.SignalData(32, 1048576), 0);
}

TEST_F(MeasurementStateTest, ClearMeasurementDataResetsOnlyItsMembers)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 4;
    s.Polus = 72;
    s.NumberRotorRecord = 17;
    s.StepDesc = 0.5;
    s.RecordDuration = 12;
    s.Station = "ГЭС";
    s.Mode = "Выбег";
    s.Agregat = 3;
    s.Imposition = true;
    s.FirstChannelActive = 5;
    s.FreqDesc = 2677;
    s.MarkerN = 2;
    for (long c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = 1;
        s.Active(c) = 1;
        s.ChannelType(c) = 4;
        s.Place(c) = "ВГП";
        s.Direct(c) = "ВБ";
        s.Ku(c) = 10;
        s.ChannelColor(c) = 255;
        s.Zero(c) = 9;
        s.SensorName(c) = "Д";
        for (long n = 1; n <= 5; ++n)
            s.SignalData(c, n) = 100;
        s.ProbeFreq(7, c) = 3;
        s.Filter(4, c) = 2;
    }
    const double before = oledate::now();
    ClearMeasurementData();

    EXPECT_EQ(s.Polus, 0);
    EXPECT_EQ(s.NumberRotorRecord, 0);
    EXPECT_EQ(s.StepDesc, 0);
    EXPECT_EQ(s.RecordDuration, 0);
    EXPECT_TRUE(s.Station.isEmpty());
    EXPECT_TRUE(s.Mode.isEmpty());
    EXPECT_EQ(s.Agregat, 0);
    EXPECT_GE(s.FileDateTime, before);
    EXPECT_LT(s.FileDateTime - before, 1.0 / 24);
    EXPECT_FALSE(s.Imposition);
    EXPECT_EQ(s.FirstChannelActive, 0);
    EXPECT_EQ(s.Remark(0), "0");
    EXPECT_EQ(s.Remark(27), "0");
    for (long c : {1L, 17L, 32L}) {
        EXPECT_EQ(s.ChannelOn(c), 0);
        EXPECT_EQ(s.Active(c), 0);
        EXPECT_EQ(s.ChannelType(c), 0);
        EXPECT_TRUE(s.Place(c).isEmpty());
        EXPECT_TRUE(s.Direct(c).isEmpty());
        EXPECT_EQ(s.Ku(c), 0);
        EXPECT_EQ(s.ChannelColor(c), 0);
        EXPECT_EQ(s.SignalData(c, 4), 0);
        EXPECT_EQ(s.SignalData(c, 5), 100) << "rows beyond SignalDataN keep their codes";
        EXPECT_EQ(s.ProbeFreq(1, c), -1);
        EXPECT_EQ(s.ProbeFreq(7, c), -1);
        EXPECT_EQ(s.Filter(4, c), -1);
        EXPECT_EQ(s.Zero(c), 9);
        EXPECT_EQ(s.SensorName(c), "Д");
    }
    EXPECT_EQ(s.SignalDataN, 4);
    EXPECT_EQ(s.FreqDesc, 2677);
    EXPECT_EQ(s.MarkerN, 2);
}

// The record setup's clearing: an empty record of no file, with nothing left that said which record
// was in memory and nothing to ask about before it is replaced; the channel table, the object data
// and the row count set up stay.
TEST_F(MeasurementStateTest, ClearRecordInMemoryLeavesNothingOfTheRecordBefore)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 2048;
    s.SignalData(1, 1) = 5;
    s.SignalData(32, 1048576) = -7;
    s.RecordSerial = 41;
    s.PathFileData = s.DataFileInMemory = QStringLiteral("/data/record.vnx");
    s.SolidRecordLoaded = true;
    s.PageRowsHeld = 300;
    s.ShortRecordN = 1000;
    s.LiveWindowN = 4096;
    s.SelectBegin = 10;
    s.SelectEnd = 20;
    s.MarkCount = 12;
    s.RpmStart = s.RpmEnd = 150;
    s.RpmStartPct = s.RpmEndPct = 100;
    s.RotorSpeedText = QStringLiteral("150,00 об/мин (100%) ");
    s.E140SerialNumber = QStringLiteral("4E01234");
    s.FileDateTime = 45123.75;
    s.DataSaved = false;
    s.ReminderFileSave = true;
    s.Station = QStringLiteral("ГЭС");
    s.ChannelOn(3) = 1;
    s.ChannelType(3) = 3;
    const double before = oledate::now();
    ClearRecordInMemory();

    EXPECT_EQ(s.SignalData(1, 1), 0);
    EXPECT_EQ(s.SignalData(32, 1048576), 0) << "the whole matrix";
    EXPECT_EQ(s.RecordSerial, 42u);
    EXPECT_TRUE(s.PathFileData.isEmpty());
    EXPECT_TRUE(s.DataFileInMemory.isEmpty());
    EXPECT_FALSE(s.SolidRecordLoaded);
    EXPECT_EQ(s.PageRowsHeld, kEveryRowHeld);
    EXPECT_EQ(s.ShortRecordN, 0);
    EXPECT_EQ(s.LiveWindowN, 0);
    EXPECT_EQ(s.SelectBegin, 0);
    EXPECT_EQ(s.SelectEnd, 0);
    EXPECT_EQ(s.MarkCount, 0);
    EXPECT_EQ(s.RpmStart, 0);
    EXPECT_EQ(s.RpmEndPct, 0);
    EXPECT_TRUE(s.RotorSpeedText.isEmpty());
    EXPECT_TRUE(s.E140SerialNumber.isEmpty());
    EXPECT_GE(s.FileDateTime, before);
    EXPECT_LT(s.FileDateTime - before, 1.0 / 24);
    EXPECT_TRUE(s.DataSaved) << "the empty record holds nothing to lose";
    EXPECT_FALSE(unsavedDataAtRisk(s));
    EXPECT_EQ(s.SignalDataN, 2048);
    EXPECT_EQ(s.Station, QStringLiteral("ГЭС"));
    EXPECT_EQ(s.ChannelType(3), 3);
}

// The unsaved-data question is asked only where something would be lost: samples that are not
// saved, of a record that holds some (not the empty one of a start or a clearing), not a page of a
// continuous record on disk, with the reminder on.
TEST_F(MeasurementStateTest, OnlyUnsavedSamplesOfARecordAreAtRisk)
{
    struct {
        bool saved, reminder, page, empty, atRisk;
    } cases[] = {
        {false, true, false, false, true},  {true, true, false, false, false}, {false, false, false, false, false},
        {false, true, true, false, false},  {false, true, false, true, false}, {true, true, false, true, false},
    };
    for (const auto &c : cases) {
        MeasurementState &s = modValue;
        s.DataSaved = c.saved;
        s.ReminderFileSave = c.reminder;
        s.SolidRecordLoaded = c.page;
        s.RecordEmpty = c.empty;
        EXPECT_EQ(unsavedDataAtRisk(s), c.atRisk) << c.saved << c.reminder << c.page << c.empty;
    }
    // A record cleared is the empty one again; one whose emptiness is not known counts as data.
    modValue.RecordEmpty = false;
    ClearRecordInMemory();
    EXPECT_TRUE(modValue.RecordEmpty);
    modValue.DataSaved = false; // a setting changed over it
    modValue.ReminderFileSave = true;
    EXPECT_FALSE(unsavedDataAtRisk(modValue));
    resetMeasurementState();
    EXPECT_FALSE(modValue.RecordEmpty);
}

// The revolutions a protocol states: a cut's, else those between the first and the last mark of
// the analysed range, else the revolutions to record; a clearing leaves no cut behind.
TEST_F(MeasurementStateTest, RevolutionsOfTheRecord)
{
    MeasurementState &s = modValue;
    s.NumberRotorRecord = 32;
    struct {
        int32_t cut, marks, range, record;
    } cases[] = {{0, 395, 394, 394}, {0, 2, 1, 1}, {0, 1, 32, 32}, {0, 0, 32, 32}, {12, 395, 394, 12}, {12, 0, 32, 12}};
    for (const auto &c : cases) {
        s.NumberRotorCut = c.cut;
        s.MarkCount = c.marks;
        EXPECT_EQ(revolutionsInRange(s), c.range) << c.cut << " " << c.marks;
        EXPECT_EQ(recordRevolutions(s), c.record) << c.cut << " " << c.marks;
    }
    ClearRecordInMemory();
    EXPECT_EQ(s.NumberRotorCut, 0);
    EXPECT_EQ(recordRevolutions(s), 32);
}

// The user's set-up held apart: exchanged whole with the state's, and put back in force once.
TEST_F(MeasurementStateTest, UserSetupHeldApartIsExchangedWhole)
{
    MeasurementState &s = modValue;
    for (int c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = c <= 8 ? 1 : 0;
        s.ChannelType(c) = c % 4;
        s.Ku(c) = 2.5f * c;
        s.Place(c) = QStringLiteral("ВБ%1").arg(c);
        s.SensorName(c) = QStringLiteral("Д-%1").arg(c);
    }
    s.ChannelOnCount = 8;
    s.ChannelDifferential = 1;
    s.SignalDataN = 32768;
    s.FreqDesc = 2677;
    s.ViewStyle = 3;
    s.FreqADC = 64000; // not part of the set-up held apart
    const UserSetup user = userSetupOf(s);
    EXPECT_EQ(setupChannelsOn(s), 8);

    // A record with a table made up for it: two voltage channels with factor 1.
    s.UserSetupHeld = user;
    for (int c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = c <= 2 ? 1 : 0;
        s.ChannelType(c) = 5;
        s.Ku(c) = 1;
        s.Place(c).clear();
        s.SensorName(c).clear();
    }
    s.ChannelOnCount = 2;
    s.ChannelDifferential = 0;
    s.SignalDataN = 65536;
    s.FreqDesc = 65536;
    s.ViewStyle = 1;
    const UserSetup shown = userSetupOf(s);
    EXPECT_EQ(setupChannelsOn(s), 8) << "the next measurement's channels";

    exchangeUserSetup(*s.UserSetupHeld, s);
    EXPECT_EQ(userSetupOf(s).Ku, user.Ku);
    EXPECT_EQ(s.UserSetupHeld->Ku, shown.Ku);
    exchangeUserSetup(*s.UserSetupHeld, s);
    EXPECT_EQ(s.ChannelOnCount, 2);

    restoreUserSetup(s);
    EXPECT_FALSE(s.UserSetupHeld);
    const UserSetup back = userSetupOf(s);
    EXPECT_EQ(back.ChannelOn, user.ChannelOn);
    EXPECT_EQ(back.ChannelType, user.ChannelType);
    EXPECT_EQ(back.Ku, user.Ku);
    EXPECT_EQ(back.Place, user.Place);
    EXPECT_EQ(back.SensorName, user.SensorName);
    EXPECT_EQ(s.ChannelOnCount, 8);
    EXPECT_EQ(s.ChannelDifferential, 1);
    EXPECT_EQ(s.SignalDataN, 32768);
    EXPECT_EQ(s.FreqDesc, 2677);
    EXPECT_EQ(s.ViewStyle, 3);
    EXPECT_EQ(s.FreqADC, 64000);
    restoreUserSetup(s); // nothing held: nothing changes
    EXPECT_EQ(s.ChannelOnCount, 8);
}

TEST_F(MeasurementStateTest, ClearMeasurementDataStaysInsideTheMatrix)
{
    modValue.SignalDataN = 2000000000;
    ClearMeasurementData();
    EXPECT_EQ(modValue.SignalData(32, 1048576), 0);
    modValue.SignalDataN = -3;
    ClearMeasurementData();
    EXPECT_EQ(modValue.ChannelOn(1), 0);
}

// One code is 1.25 mV at ±10 В and 1.25 / 4^r mV at range code r (gain 4^r). The kernels take
// Ku x 4^r, so that their 1.25 / ku is the true units per code; the calibration level, read at
// ±10 В, is KS x 4^r codes of the channel's range. A code outside 0..3 counts as ±10 В.
TEST_F(MeasurementStateTest, CodeSizeAtEachInputRange)
{
    struct Case {
        int32_t range;
        int32_t gain;
    };
    const Case cases[] = {{0, 1}, {1, 4}, {2, 16}, {3, 64}, {4, 1}, {-1, 1}};
    MeasurementState &s = modValue;
    int32_t ch = 0;
    for (const Case &c : cases) {
        ++ch;
        s.ChannelVolume(ch) = c.range;
        s.Ku(ch) = 2.5f + ch;
        s.KS(ch) = -1000.5f * ch;
        const double mv = 1.25 / c.gain;
        EXPECT_EQ(inputRangeGain(c.range), c.gain) << c.range;
        EXPECT_DOUBLE_EQ(milliVoltsPerCode(c.range), mv) << c.range;
        EXPECT_DOUBLE_EQ(milliVoltsPerCode(s, ch), mv) << c.range;
        EXPECT_FLOAT_EQ(kernelKu(s)[static_cast<std::size_t>(ch - 1)], (2.5f + ch) * c.gain) << c.range;
        EXPECT_DOUBLE_EQ(calibrationCode(s, ch), -1000.5 * ch * c.gain) << c.range;
        EXPECT_FLOAT_EQ(kernelKS(s)[static_cast<std::size_t>(ch - 1)], -1000.5f * ch * c.gain) << c.range;
        // The library's units per code are the true ones.
        EXPECT_DOUBLE_EQ(1.25 / kernelKu(s)[static_cast<std::size_t>(ch - 1)], mv / (2.5 + ch)) << c.range;
    }
    EXPECT_DOUBLE_EQ(milliVoltsPerCode(s, 0), 1.25);
    EXPECT_DOUBLE_EQ(calibrationCode(s, 33), 0);
}

TEST(OleDate, RoundTripsAndEpoch)
{
    EXPECT_EQ(oledate::toDateTime(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    const QDateTime t(QDate(2021, 3, 25), QTime(18, 0));
    EXPECT_DOUBLE_EQ(oledate::fromDateTime(t), 44280.75);
    EXPECT_EQ(oledate::toDateTime(44280.75), t);
    // Before the epoch the fraction still counts forward within the day.
    EXPECT_EQ(oledate::toDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(oledate::fromDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}
