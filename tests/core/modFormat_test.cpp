/*
 * Checks how numbers, times, byte counts and units become the texts shown to the user. Several of
 * the functions read the channel type, the sample rates or the page offset from the global
 * modValue, so a test sets those fields first and then calls the function. Most tests walk a table
 * of inputs and expected results, and a failing row prints its input.
 */
#include "core/modFormat.h"
#include "core/modValue.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

// Resets modValue before and after each test, so that a rate, unit or page offset set in one test
// can't change the texts in the next.
class Formatting : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        // With the C locale as default, the decimal commas expected below have to come from the
        // formatting code and not from the settings of the machine.
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override { resetMeasurementState(); }
};

TEST_F(Formatting, SelectUnitScaleFollowsTheTypeGroups)
{
    struct Case {
        int32_t type;
        int32_t value;
        const char *name;
        int32_t divisor;
    };
    // A limit belongs to the larger unit: for type 1 the value 4999 has divisor 1, 5000 has 1000,
    // 50000 has 10000 and 5000000 has 1000000. Type 2 has no step at 50000, so 4999999 still has
    // divisor 1000.
    const Case cases[] = {
        {1, 4999, "мкм", 1},         {1, 5000, "мм", 1000},        {1, 50000, "см", 10000},
        {1, 5000000, "м", 1000000},  {8, 49999, "мм", 1000},       {2, 4999, "г", 1},
        {2, 5000, "кг", 1000},       {2, 4999999, "кг", 1000},     {2, 5000000, "т", 1000000},
        {4, 60000, "В", 1000},       {5, 5000000, "кВ", 1000000},  {9, 5000, "кВт", 1000},
        {9, 5000000, "МВт", 1000000}, {6, 4999, "кгс/см2", 1},
        // Pressure and temperature keep their unit text, so their values are never divided.
        {6, 5000, "кгс/см2", 1},     {7, 6000000, "°C", 1},        {10, 5000, "", 1},
    };
    // SelectUnitScale gets only the value and finds the type through the current channel, so each
    // row writes its type into channel 3.
    modValue.FirstChannelActive = 3;
    for (const Case &c : cases) {
        modValue.ChannelType(3) = c.type;
        // Neither "x" nor 77 is a possible result, so a row passes only if both fields are
        // written, even when the unit is empty or the divisor is 1.
        modValue.UnitName = "x";
        modValue.UnitDivisor = 77;
        SelectUnitScale(c.value);
        EXPECT_EQ(modValue.UnitName, QString::fromUtf8(c.name)) << c.type << " " << c.value;
        EXPECT_EQ(modValue.UnitDivisor, c.divisor) << c.type << " " << c.value;
    }
    modValue.FirstChannelActive = 0; // no current channel: no unit, no division
    // The value is above the highest limit in the table, so a divisor of 1 shows that the missing
    // channel decides, not the size.
    SelectUnitScale(9000000);
    EXPECT_EQ(modValue.UnitName, QString());
    EXPECT_EQ(modValue.UnitDivisor, 1);
}

TEST_F(Formatting, ChannelUnitByType)
{
    const std::pair<int32_t, const char *> cases[] = {{0, "мкм"}, {2, "к"},       {3, "мВ"}, {6, "кгс/см2"},
                                                      {7, "°C"},  {9, "Вт"},       {11, ""}};
    for (const auto &[type, unit] : cases) {
        modValue.ChannelType(32) = type;
        EXPECT_EQ(ChannelUnit(32), QString::fromUtf8(unit)) << type;
    }
    // Channel 32, used above, is the last one. The numbers 0 and 33 just outside the range give an
    // empty text.
    EXPECT_EQ(ChannelUnit(0), QString());
    EXPECT_EQ(ChannelUnit(33), QString());
}

TEST_F(Formatting, TimeGridStepTable)
{
    // The upper limit of a span belongs to the finer step: 0.01 still gets 0.001 and 300 still
    // gets 30, while 0.011 and 301 move on. Beyond 36000 there is no step and the result is 0,
    // which a caller must not use as an increment.
    const std::pair<double, double> cases[] = {{0, 0.001},   {0.01, 0.001}, {0.011, 0.002}, {0.7, 0.1},
                                               {250, 30},    {300, 30},     {301, 60},      {2000, 300},
                                               {36000, 3600}, {36001, 0}};
    for (const auto &[span, step] : cases)
        EXPECT_DOUBLE_EQ(TimeGridStep(span), step) << span;
}

TEST_F(Formatting, ClockTexts)
{
    // Zero gives no text at all, and milliseconds appear only when there is a fraction. Hours run
    // on past a day: 90000.25 s is 25 hours and 0.25 s.
    const std::pair<double, const char *> timeMs[] = {
        {0, ""},
        {61.5, "00:01:01.500"},
        {3600, "01:00:00"},
        {0.001, "00:00:00.001"},
        // A fraction that rounds to a whole second carries into the seconds, minutes and hours.
        {59.9996, "00:01:00"},
        {3599.9999, "01:00:00"},
        {90000.25, "25:00:00.250"},
    };
    for (const auto &[t, text] : timeMs)
        EXPECT_EQ(FormatTimeMs(t), QString::fromUtf8(text)) << t;

    // Output starts at the largest unit that isn't zero and then shows all smaller ones, so 86400
    // lists its zero hours, minutes and seconds. Fractions are cut, not rounded: 75.9 stays at 15
    // seconds.
    const std::pair<double, const char *> durations[] = {
        {0, ""},
        {5, "05 сек"},
        {75, "01 мин 15 сек"},
        {3600, "01 час 00 мин 00 сек"},
        {90061, "01 сут 01 час 01 мин 01 сек"},
        {86400, "01 сут 00 час 00 мин 00 сек"},
        {75.9, "01 мин 15 сек"},
    };
    for (const auto &[t, text] : durations)
        EXPECT_EQ(FormatDuration(t), QString::fromUtf8(text)) << t;
}

TEST_F(Formatting, TimeFromSecondsCountsWholeDays)
{
    // The result is in days with the time of day as fraction: 90000 s is one day and 3600 s, or 1
    // + 3600 / 86400.
    EXPECT_DOUBLE_EQ(TimeFromSeconds(0), 0);
    EXPECT_DOUBLE_EQ(TimeFromSeconds(3661), 3661.0 / 86400);
    EXPECT_DOUBLE_EQ(TimeFromSeconds(86399), 86399.0 / 86400);
    EXPECT_DOUBLE_EQ(TimeFromSeconds(90000), 1 + 3600.0 / 86400);
    EXPECT_DOUBLE_EQ(TimeFromSeconds(2 * 86400), 2);
}

TEST_F(Formatting, SampleAndSignalTimes)
{
    // Samples are numbered from 1, so the time is (number - 1) / FreqDesc: sample 7501 gives 7500
    // / 5000 = 1.5 s. Unlike FormatTimeMs, the first sample shows zeros.
    modValue.FreqDesc = 5000;
    EXPECT_EQ(FormatSampleTime(1), "00:00:00.000");
    EXPECT_EQ(FormatSampleTime(5001), "00:00:01.000");
    EXPECT_EQ(FormatSampleTime(7501), "00:00:01.500");
    modValue.FreqDesc = 0; // nothing loaded: no time instead of a division by zero
    EXPECT_EQ(FormatSampleTime(1), QString());

    EXPECT_EQ(FormatSignalTime(61.5), "00:01:01.500");
    EXPECT_EQ(FormatSignalTime(3), "00:00:03");
    modValue.ViewRealTime = true;
    modValue.FileDateTime = 45000.5; // noon
    EXPECT_EQ(FormatSignalTime(61.5), "12:01:01.500");
    modValue.ViewRealTime = false;

    // Page 3 of pages of 1048576 rows of a continuous record at 100000 Hz over one channel:
    // 2 * 1048576 / 100000 = 20.97152 s before its first row, to the millisecond.
    modValue.SolidRecordLoaded = true;
    modValue.FreqADC = 100000;
    modValue.ChannelOnCount = 1;
    modValue.PageFirstFrame = solidPageFirstFrame(3, 1, 1048576);
    // The signal time is added to the page offset: 20.97152 + 0.25 = 21.22152 s, shown as 21.222.
    EXPECT_EQ(FormatSignalTime(0.25), "00:00:21.222");
    // Page 3 of pages of 16384 rows: 2 * 16384 / 100000 = 0.32768 s.
    modValue.PageFirstFrame = solidPageFirstFrame(3, 1, 16384);
    EXPECT_EQ(FormatSignalTime(0.25), "00:00:00.578");
    // At scale 4 page 2 begins 4 pages in: 4 * 16384 / 100000 = 0.65536 s.
    modValue.PageFirstFrame = solidPageFirstFrame(2, 4, 16384);
    EXPECT_EQ(FormatSignalTime(0), "00:00:00.655");
    // A page starting more than a day into the record: 8299 * 1048576 / 100000 = 87021.322 s.
    modValue.PageFirstFrame = solidPageFirstFrame(8300, 1, 1048576);
    // The first frame, 8299 * 1048576 = 8702132224, needs more than 32 bits. The clock starts
    // again after 24 hours: 87021.322 - 86400 = 621.322 s, or 10 minutes 21.322 s.
    EXPECT_EQ(FormatSignalTime(0), "00:10:21.322"); // 1 day + 621.322 s
    modValue.FreqADC = 0;                           // no rate: no page offset
    EXPECT_EQ(FormatSignalTime(1), "00:00:01");
    modValue.FreqADC = 100000;
    modValue.SolidRecordLoaded = false; // a cyclic record has no pages before it
    EXPECT_EQ(FormatSignalTime(1), "00:00:01");
}

TEST_F(Formatting, ByteCounts)
{
    // Here an exact limit stays in the smaller unit, so 1024 is still bytes and 1048576 is 1024
    // Кб. Halves round to the even number: both 1.5 and 2.5 Кб become 2.
    const std::pair<double, const char *> coarse[] = {
        {1023, "1023 байт"}, {1024, "1024 байт"},         {1536, "2 Кб"},           {2560, "2 Кб"},
        {1048576, "1024 Кб"}, {3.0 * 1048576, "3 Мб"},    {1.5 * 1073741824, "2 Гб"},
    };
    for (const auto &[b, text] : coarse)
        EXPECT_EQ(FormatBytes(b), QString::fromUtf8(text)) << b;

    // Here an exact limit moves to the larger unit, with one decimal. Гб is the last unit, so
    // larger amounts just grow to 5000,0.
    const std::pair<double, const char *> fine[] = {
        {1023, "1023 байт"},    {512.5, "512,5 байт"},        {1024, "1,0 Кб"},  {1536, "1,5 Кб"},
        {1048576, "1,0 Мб"},    {1073741824, "1,0 Гб"},       {5.0 * 1073741824 * 1000, "5000,0 Гб"},
    };
    for (const auto &[b, text] : fine)
        EXPECT_EQ(FormatBytesFine(b), QString::fromUtf8(text)) << b;
}

TEST_F(Formatting, PicturePatterns)
{
    struct Case {
        double value;
        const char *pattern;
        const char *text;
    };
    // A # without a digit leaves nothing, but the blanks of the picture stay, hence " 5" and " ".
    // Surplus digits go in front of the first group, as in "1234 567". The point becomes a comma,
    // halves go to the even digit (2.5 gives 2, 3.5 gives 4), and a value that rounds to zero
    // loses its minus sign.
    const Case cases[] = {
        {1234567, "### ###", "1234 567"},
        {123456, "### ###", "123 456"},
        {5, "### ###", " 5"},
        {0, "### ###", " "},
        {-5, "### ###", " -5"},
        {1234567890, "### ### ### ###", "1 234 567 890"},
        {12.5, "### ### ##0.0##", "  12,5"},
        {1234.5678, "### ### ##0.0##", " 1 234,568"},
        {0.04, "### ### ##0.0##", "  0,04"},
        {2.5, "0", "2"},
        {3.5, "0", "4"},
        {7, "00", "07"},
        {123, "00", "123"},
        {5, "000", "005"},
        {1.5, "###.0", "1,5"},
        {0.5, "###.0", ",5"},
        {-0.5, "###.0", "-,5"},
        {-0.04, "0.0", "0,0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatPattern(c.value, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text))
            << c.value << " " << c.pattern;
    // Odd pictures and values give some text, never a crash.
    for (const char *pattern : {"", ".", "#.#.#", "0 0.", "##0.0000000000000000000###"})
        for (double v : {0.0, -1e-300, 1e300, -12345.678, std::nan(""), HUGE_VAL})
            (void)formatPattern(v, QString::fromUtf8(pattern));
    // An empty picture still prints the number, while a value that is no number gives an empty
    // text.
    EXPECT_EQ(formatPattern(5, u""), "5");
    EXPECT_EQ(formatPattern(std::nan(""), u"0"), QString());
    // Plain blanks, never the no-break space of the Russian locale.
    EXPECT_FALSE(formatPattern(1234567, u"### ###").contains(QChar(0x00A0)));

    EXPECT_EQ(formatStandard(1234567.891), "1 234 567,89");
    EXPECT_EQ(formatStandard(-1234.5), "-1 234,50");
    EXPECT_EQ(formatStandard(0.004), "0,00");
    EXPECT_EQ(numberText(0.5), "0,5");
    EXPECT_EQ(numberText(1023), "1023");
}
