/*
 * Checks the overload and clearance warning texts from two sides. A table hands warningLines a
 * ready result and channel flags, so only the wording, the switches and the differential limit
 * matter there. The other tests put codes and calibration into modValue and let
 * CheckOverloadClearance find the channels itself, catching the lines through notice hooks. Every
 * test works on the same global modValue, so each resets it before setting its own values. The
 * hooks capture locals of the test by reference, so the previous ones are put back before the test
 * returns.
 */
#include "core/modValue.h"
#include "reports/notice.h"
#include "shell/overload.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

// Channel numbers are used directly as indexes, so they must lie in 1..32. An empty list sets no
// flag, which the cases use for "no channel out of range".
Arr<int32_t, 1, 32> flags(std::initializer_list<long> channels)
{
    Arr<int32_t, 1, 32> f;
    for (long c : channels)
        f(c) = 1;
    return f;
}

// The leading space separates the text from the last channel number, as in "№3, 7" followed by
// this.
const QString kLow = " возможно задевание датчика о вал!";
const QString kHigh = " возможно вал находится вне измеряемого диапазона!";

} // namespace

TEST(OverloadClearance, WarningLines)
{
    struct Case {
        const char *what;
        int32_t result;
        std::initializer_list<long> low, high;
        bool overload, min, max;
        int32_t differential;
        // An expected value of {} leaves all three strings null, and QString compares null equal
        // to empty.
        modOverload::WarningLines expected;
    };
    const Case cases[] = {
        {"overload only", 1, {}, {}, true, true, true, 0, {"ПЕРЕГРУЗКА !!!", "", ""}},
        {"overload switched off", 1, {}, {}, false, true, true, 0, {}},
        {"two low gaps", 0, {3, 7}, {}, true, true, true, 0, {"", "В канале №3, 7" + kLow, ""}},
        {"one channel both low and high", 0, {5}, {5}, true, true, true, 0,
         {"", "В канале №5" + kLow, "В канале №5" + kHigh}},
        {"all three", 1, {1}, {2, 32}, true, true, true, 0,
         {"ПЕРЕГРУЗКА !!!", "В канале №1" + kLow, "В канале №2, 32" + kHigh}},
        {"gap lines switched off", 0, {3}, {4}, true, false, false, 0, {}},
        {"16 differential inputs: 17..32 never listed", 0, {16, 17}, {20}, true, true, true, 1,
         {"", "В канале №16" + kLow, ""}},
    };
    for (const Case &c : cases) {
        // Reset per case, so that switches and the differential mode of one row can't carry over
        // into the next.
        resetMeasurementState();
        modValue.ReminderOverload = c.overload;
        modValue.ReminderClearenceMin = c.min;
        modValue.ReminderClearenceMax = c.max;
        modValue.ChannelDifferential = c.differential;
        const modOverload::WarningLines got = modOverload::warningLines(c.result, flags(c.low), flags(c.high));
        EXPECT_EQ(got.overload, c.expected.overload) << c.what;
        EXPECT_EQ(got.low, c.expected.low) << c.what;
        EXPECT_EQ(got.high, c.expected.high) << c.what;
    }
}

// The check on a sample matrix: the notice opens with the lines, and closes on the first tick with
// nothing to report.
TEST(OverloadClearance, NoticeFollowsTheSamples)
{
    resetMeasurementState();
    MeasurementState &s = modValue;
    s.SignalDataN = 64;
    s.Clearance = 1000;
    s.ValueClearenceMin = 200;
    s.ValueClearenceMax = 1800;
    s.ReminderOverload = s.ReminderClearenceMin = s.ReminderClearenceMax = true;
    // Gap = 1000 - code (KS 0, Ku 1.25): code 900 is a gap of 100, code -900 one of 1900.
    for (long c : {3, 5, 7}) {
        s.ChannelOn(c) = 1;
        s.ChannelType(c) = 0;
        s.Ku(c) = 1.25f;
    }
    s.ChannelOn(1) = 1;
    s.ChannelType(1) = 1;
    for (int32_t i = 1; i <= s.SignalDataN; ++i) {
        s.SignalData(3, i) = 900;
        s.SignalData(7, i) = 900;
        // Odd samples give a gap of 100 (below 200), even ones 1900 (above 1800), so channel 5
        // belongs in both lines. Its mean code is 0, a gap of 1000 within the limits, so a check
        // on the mean would miss it.
        s.SignalData(5, i) = i % 2 ? 900 : -900;
    }
    // The overload line comes from this peak on channel 1. Lowering it to 100 later removes that
    // line alone, while the gap lines stay.
    s.SignalPeak(1) = 8191;

    QStringList shown;
    int opened = 0, closed = 0;
    const NoticeHooks previous = setNoticeHooks(
        {[&] { ++opened; }, [&](const QString &a, const QString &b, const QString &c) { shown << a << b << c; },
         [&] { ++closed; }, {}});
    modOverload::CheckOverloadClearance();
    EXPECT_EQ(shown, QStringList({"ПЕРЕГРУЗКА !!!", "В канале №3, 5, 7" + kLow, "В канале №5" + kHigh}));
    EXPECT_TRUE(s.NoticeShown);

    // Emptied so that the next comparison sees only the three strings of the second call.
    shown.clear();
    s.SignalPeak(1) = 100;
    modOverload::CheckOverloadClearance();
    EXPECT_EQ(shown, QStringList({"", "В канале №3, 5, 7" + kLow, "В канале №5" + kHigh}));
    EXPECT_EQ(opened, 1) << "an open notice is only given the new lines";

    // Code 0 is a gap of 1000, inside 200..1800. With the peak already lowered, no line is left
    // and the notice has to close.
    for (int32_t i = 1; i <= s.SignalDataN; ++i)
        for (long c : {3, 5, 7})
            s.SignalData(c, i) = 0;
    modOverload::CheckOverloadClearance();
    EXPECT_FALSE(s.NoticeShown);
    EXPECT_EQ(closed, 1);
    modOverload::CheckOverloadClearance();
    EXPECT_EQ(closed, 1) << "nothing to close";
    setNoticeHooks(previous);
}

// The same gap read at every input range: probes 1..4 at ranges 0..3 and 5..8 again at ranges
// 0..3, all at 0.12 V (800 x 4^r codes a volt), Кпр 1 mV/µm, calibrated at a gap of 1000 µm;
// probes 5..8 read 40 codes there, taken at ±10 В (50 mV). Gap = 1000 - (120 mV - KS x 1.25) / 1:
// 880 µm for probes 1..4 (below 900: the low line), 930 µm for 5..8 (none).
TEST(OverloadClearance, GapsAtEveryInputRange)
{
    resetMeasurementState();
    MeasurementState &s = modValue;
    s.SignalDataN = 16;
    s.Clearance = 1000;
    // The limit of 900 lies between the two expected gaps. Were KS wrongly read at the probe's own
    // range, probe 6 would subtract 40 x 0.3125 = 12.5 mV instead of 50, giving 892.5 µm and
    // joining the low line.
    s.ValueClearenceMin = 900;
    s.ValueClearenceMax = 2000;
    s.ReminderOverload = s.ReminderClearenceMin = s.ReminderClearenceMax = true;
    for (long c = 1; c <= 8; ++c) {
        const int range = static_cast<int>((c - 1) % 4);
        s.ChannelOn(c) = 1;
        s.ChannelType(c) = 0;
        s.ChannelVolume(c) = range;
        s.Ku(c) = 1;
        s.KS(c) = c <= 4 ? 0 : 40;
        // The codes are 96, 384, 1536 and 6144 for ranges 0..3, all within int16_t.
        for (int32_t i = 1; i <= s.SignalDataN; ++i)
            s.SignalData(c, i) = static_cast<int16_t>(std::lround(0.12 * 800 * (1 << (2 * range))));
    }
    QStringList shown;
    const NoticeHooks previous = setNoticeHooks(
        {[] {}, [&](const QString &a, const QString &b, const QString &c) { shown << a << b << c; }, [] {}, {}});
    modOverload::CheckOverloadClearance();
    EXPECT_EQ(shown, QStringList({"", "В канале №1, 2, 3, 4" + kLow, ""}));
    setNoticeHooks(previous);
    resetMeasurementState();
}
