#include "library/Varnetrix.h"
#include "tests/library/kernels2_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int32_t Tach = 5; // the tachometer channel of most cases

struct MarkRun {
    int32_t result = -1;
    int32_t markCount = -7;
    std::vector<int32_t> marks = std::vector<int32_t>(10001, -5);
    double rpmStart = -1, rpmEnd = -1;
    int32_t pctStart = -1, pctEnd = -1;
    int32_t level = 100, direct = 1;
};

struct MarkArgs {
    int32_t rate = 100;
    double nominal = 60;
    int32_t autoMode = 0;
    int32_t begin = 1, end = 0; // end 0: the whole record
    int32_t selBegin = 0, selEnd = 0;
    int32_t dead = 10, noise = 100;
};

MarkRun runMarks(TestMatrix &m, const ChannelTable &on, const ChannelTable &types, MarkArgs a, int32_t level = 100,
                 int32_t direct = 1)
{
    MarkRun r;
    r.level = level;
    r.direct = direct;
    r.result = Otmetchick(m.data.data(), m.rows, on.data(), types.data(), &r.markCount, r.marks.data(), a.rate,
                          a.nominal, &r.rpmStart, &r.rpmEnd, &r.pctStart, &r.pctEnd, a.autoMode, &r.level,
                          &r.direct, a.begin, a.end ? a.end : m.rows, a.selBegin, a.selEnd, a.dead, a.noise);
    return r;
}

const ChannelTable OnTach = channelTable({{1, 1}, {Tach, 1}});
const ChannelTable TypesTach = channelTable({{1, 0}, {Tach, 3}}, 1);

// Pulses of the given height at the given rows, each `width` rows long, over a base of 0.
void pulses(TestMatrix &m, std::initializer_list<int32_t> rows, int32_t width = 5, int32_t height = 2000)
{
    for (int32_t start : rows)
        for (int32_t r = start; r < start + width && r < m.rows; ++r)
            m.at(r, Tach) = static_cast<int16_t>(height);
}

TEST(Otmetchick, AutomaticLevelAndPolarityFollowTheWave)
{
    // 0/2000 square wave, period 100 rows, high for 20 rows starting at row 50 of each period.
    for (bool inverted : {false, true}) {
        TestMatrix m(1000);
        m.fill(Tach, [&](int32_t r) {
            const bool high = r % 100 >= 50 && r % 100 < 70;
            return (high != inverted) ? 2000 : 0;
        });
        m.fill(1, [](int32_t r) { return 3000; }); // a second, non-tachometer channel is ignored
        MarkArgs a;
        a.autoMode = 1;
        const MarkRun r = runMarks(m, OnTach, TypesTach, a, 7, 7);
        SCOPED_TRACE(inverted);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.level, 1000);
        EXPECT_EQ(r.direct, inverted ? -1 : 1);
        ASSERT_EQ(r.markCount, 10);
        for (int32_t k = 0; k < 10; ++k)
            EXPECT_EQ(r.marks[k], 50 + 100 * k); // rising edges, or the falling ones when inverted
        EXPECT_DOUBLE_EQ(r.rpmStart, 60.0);
        EXPECT_DOUBLE_EQ(r.rpmEnd, 60.0);
        EXPECT_EQ(r.pctStart, 100);
        EXPECT_EQ(r.pctEnd, 100);
    }
}

// On a long record the tachometer column and its level are gathered in stripes of rows side by
// side; 2, 3 and 8 threads must find what the calling thread alone finds: the level and polarity
// (whose extremes lie in different stripes), every mark, the speeds. The pulses' heights vary, the
// highest and lowest codes in the middle and at the end of the record.
TEST(Otmetchick, LongRecordSpreadOverThreadsFindsWhatOneThreadFinds)
{
    TestMatrix m(1048576);
    m.fill(Tach, [](int32_t r) {
        if (r == 700001)
            return -900;
        if (r == 1048575)
            return 2900;
        return r % 3000 < 60 ? 2000 + (r / 3000) % 500 : (r * 7) % 50;
    });
    MarkArgs a;
    a.rate = 50000;
    a.nominal = 1000;
    a.autoMode = 1;
    a.begin = 5;
    a.end = 1000000;
    auto run = [&](int32_t threads) {
        const int32_t before = KernelThreads(threads);
        const MarkRun r = runMarks(m, OnTach, TypesTach, a);
        KernelThreads(before);
        return r;
    };
    const MarkRun one = run(1);
    ASSERT_EQ(one.result, 0);
    ASSERT_EQ(one.markCount, 351) << "350 pulses and the highest code, on the last row";
    EXPECT_EQ(one.level, 1000);
    for (int32_t threads : {2, 3, 8}) {
        const MarkRun spread = run(threads);
        EXPECT_EQ(spread.result, one.result) << threads << " threads";
        EXPECT_EQ(spread.markCount, one.markCount) << threads << " threads";
        EXPECT_EQ(spread.marks, one.marks) << threads << " threads";
        EXPECT_EQ(spread.level, one.level) << threads << " threads";
        EXPECT_EQ(spread.direct, one.direct) << threads << " threads";
        EXPECT_EQ(spread.rpmStart, one.rpmStart) << threads << " threads";
        EXPECT_EQ(spread.rpmEnd, one.rpmEnd) << threads << " threads";
    }
}

// A long record whose codes all lie above 0 (a pulse of 3000 over a base of 1000): the automatic
// level is halfway between its own extremes, whatever the threads the walk is spread over.
TEST(Otmetchick, AutomaticLevelOfALongRecordIsThatOfItsOwnExtremes)
{
    TestMatrix m(70000);
    m.fill(Tach, [](int32_t r) { return r % 700 < 50 ? 3000 : 1000; });
    MarkArgs a;
    a.rate = 7000;
    a.nominal = 600;
    a.autoMode = 1;
    for (int32_t threads : {1, 2, 8}) {
        const int32_t before = KernelThreads(threads);
        const MarkRun r = runMarks(m, OnTach, TypesTach, a);
        KernelThreads(before);
        EXPECT_EQ(r.result, 0) << threads << " threads";
        EXPECT_EQ(r.level, 2000) << threads << " threads";
        EXPECT_EQ(r.markCount, 100) << threads << " threads";
    }
}

TEST(Otmetchick, FailuresZeroTheResults)
{
    struct Case {
        const char *name;
        ChannelTable on, types;
        int32_t swing;
        int32_t expected;
    };
    const Case cases[] = {
        {"no tachometer channel on", channelTable({{Tach, 0}}, 1), TypesTach, 2000, 1},
        {"two tachometer channels", channelTable({{Tach, 1}, {9, 1}}), channelTable({{Tach, 3}, {9, 3}}), 2000, 2},
        {"swing below the noise", OnTach, TypesTach, 50, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestMatrix m(400);
        m.fill(Tach, [&](int32_t r) { return r % 100 < 10 ? c.swing : 0; });
        MarkArgs a;
        a.autoMode = 1;
        const MarkRun r = runMarks(m, c.on, c.types, a, 7, 7);
        EXPECT_EQ(r.result, c.expected);
        EXPECT_EQ(r.markCount, 0);
        EXPECT_EQ(r.rpmStart, 0);
        EXPECT_EQ(r.rpmEnd, 0);
        EXPECT_EQ(r.pctStart, 0);
        EXPECT_EQ(r.pctEnd, 0);
        EXPECT_EQ(r.level, 7); // level and polarity untouched
        EXPECT_EQ(r.direct, 7);
    }
}

TEST(Otmetchick, MarkCountLimits)
{
    // No pulse, one pulse, and 10000 pulses one every two rows.
    TestMatrix none(100);
    EXPECT_EQ(runMarks(none, OnTach, TypesTach, {}).result, 4);

    TestMatrix one(100);
    pulses(one, {40});
    const MarkRun single = runMarks(one, OnTach, TypesTach, {});
    EXPECT_EQ(single.result, 5);
    EXPECT_EQ(single.markCount, 0);

    for (int32_t count : {9999, 10000}) {
        TestMatrix many(2 * count);
        many.fill(Tach, [](int32_t r) { return r % 2 == 0 ? 2000 : 0; });
        MarkArgs a;
        a.dead = 0;
        a.rate = 1; // 30 rpm between marks two rows apart
        const MarkRun r = runMarks(many, OnTach, TypesTach, a);
        EXPECT_EQ(r.result, count == 9999 ? 0 : 3) << count;
        EXPECT_EQ(r.markCount, count == 9999 ? 9999 : 0);
    }
}

TEST(Otmetchick, DeadTimeSwallowsABounce)
{
    // A pulse at rows 100..104, a bounce at 107..108, the next pulse at 300.
    TestMatrix m(500);
    pulses(m, {100, 300});
    pulses(m, {107}, 2);
    for (auto [dead, expected] : {std::pair{10, std::vector<int32_t>{100, 300}},
                                  std::pair{0, std::vector<int32_t>{100, 107, 300}}}) {
        MarkArgs a;
        a.dead = dead;
        a.nominal = 1000;
        const MarkRun r = runMarks(m, OnTach, TypesTach, a, 1000, 1);
        ASSERT_EQ(r.markCount, static_cast<int32_t>(expected.size())) << dead;
        EXPECT_EQ(std::vector<int32_t>(r.marks.begin(), r.marks.begin() + r.markCount), expected);
    }
}

TEST(Otmetchick, SpeedsOfTheWindowOrSelection)
{
    struct Case {
        const char *name;
        std::initializer_list<int32_t> marks;
        int32_t begin, end, selBegin, selEnd;
        double nominal;
        int32_t result;
        double rpmStart, rpmEnd;
        int32_t pctStart, pctEnd;
    };
    const double s1936 = 2677 * 60.0 / 1936, s1938 = 2677 * 60.0 / 1938, s2000 = 2677 * 60.0 / 2000;
    const Case cases[] = {
        // 99.60 % rounds half up to 100, 99.49 % truncates to 99, and the end speed within 1 % of
        // the start is reported equal to it.
        {"pairs 1936 and 1938 rows apart", {10, 1946, 3884}, 1, 6000, 0, 0, 83.3, 0, s1936, s1936, 100, 99},
        {"speeds 3 % apart stay apart", {10, 1946, 3946}, 1, 6000, 0, 0, 83.3, 0, s1936, s2000, 100, 96},
        // The selection holds the second pair only, as row indexes compared with sample numbers.
        {"selection over the window", {10, 1946, 3884}, 1, 6000, 1946, 3884, 83.3, 0, s1938, s1938, 99, 99},
        {"no full pair in the window", {10, 1946, 3884}, 1, 1000, 0, 0, 83.3, 0, 0, 0, 0, 0},
        {"no pair and a nominal speed of 0", {10, 1946, 3884}, 1, 1000, 0, 0, 0, 0, 0, 0, 0, 0},
        {"a speed over a nominal speed of 0", {10, 1946, 3884}, 1, 6000, 0, 0, 0, 7, 0, 0, 0, 0},
        {"start speed above 10 x nominal", {10, 1946, 3884}, 1, 6000, 0, 0, 8.2, 7, 0, 0, 0, 0},
        {"end speed above 10 x nominal", {10, 4000, 4100}, 1, 6000, 0, 0, 8.2, 8, 0, 0, 0, 0},
        {"start speed above 10000 rpm", {10, 12, 4100}, 1, 6000, 0, 0, 10000, 6, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestMatrix m(6000);
        pulses(m, c.marks, 1);
        MarkArgs a;
        a.rate = 2677;
        a.nominal = c.nominal;
        a.begin = c.begin;
        a.end = c.end;
        a.selBegin = c.selBegin;
        a.selEnd = c.selEnd;
        a.dead = 0;
        const MarkRun r = runMarks(m, OnTach, TypesTach, a, 1000, 1);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.markCount, c.result == 0 ? 3 : 0);
        EXPECT_DOUBLE_EQ(r.rpmStart, c.rpmStart);
        EXPECT_DOUBLE_EQ(r.rpmEnd, c.rpmEnd);
        EXPECT_EQ(r.pctStart, c.pctStart);
        EXPECT_EQ(r.pctEnd, c.pctEnd);
    }
}

TEST(CutSignal, ResamplesWholeRevolutions)
{
    TestMatrix m(4096);
    m.fill(2, [](int32_t r) { return r; });
    m.fill(3, [](int32_t r) { return -r; });
    const ChannelTable on = channelTable({{2, 1}, {3, 2}});
    const int32_t marks[] = {100, 1100, 2100};
    int32_t revolutions = -1, rate = 2560;
    double step = -1, f1 = -1, duration = -1;
    EXPECT_EQ(CutSignal(m.data.data(), m.rows, on.data(), 3, marks, &revolutions, &rate, 9999, &step, &f1, 83.3,
                        &duration),
              0);
    EXPECT_EQ(revolutions, 2);
    EXPECT_EQ(rate, 5240);
    EXPECT_DOUBLE_EQ(step, 5240.0 / 4096);
    EXPECT_DOUBLE_EQ(f1, 2 * 5240.0 / 4096);
    EXPECT_EQ(duration, 0);

    // Row i comes from row 100 + i x 2001/4096; the channel that is not on keeps its samples.
    const double d = 2001.0 / 4096;
    for (int32_t i : {0, 1, 2, 3, 2048, 4094, 4095})
        EXPECT_NEAR(m.at(i, 2), 100 + i * d, 1.0) << i;
    EXPECT_EQ(m.at(0, 2), 100);
    EXPECT_EQ(m.at(4095, 2), 2100);
    for (int32_t i = 1; i < 4096; ++i)
        ASSERT_GE(m.at(i, 2), m.at(i - 1, 2));
    EXPECT_EQ(m.at(4095, 3), -4095);
}

TEST(CutSignal, WithoutUsableMarksOnlyResetsTheRate)
{
    struct Case {
        const char *name;
        int32_t count;
        std::vector<int32_t> marks;
    };
    const Case cases[] = {
        {"one mark", 1, {100}},
        {"last mark beyond the record", 2, {100, 5000}},
        {"marks out of order", 2, {300, 100}},
        {"negative mark", 2, {-5, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestMatrix m(4096);
        m.fill(2, [](int32_t r) { return r; });
        const std::vector<int16_t> before = m.data;
        const ChannelTable on = channelTable({{2, 1}});
        int32_t revolutions = -1, rate = 777;
        double step = -1, f1 = -1, duration = -1;
        EXPECT_EQ(CutSignal(m.data.data(), m.rows, on.data(), c.count, c.marks.data(), &revolutions, &rate, 2048,
                            &step, &f1, 90, &duration),
                  1);
        EXPECT_EQ(revolutions, c.count - 1);
        EXPECT_EQ(rate, 2048);
        EXPECT_DOUBLE_EQ(step, 0.5);
        EXPECT_DOUBLE_EQ(f1, 1.5);
        EXPECT_EQ(duration, 2);
        EXPECT_EQ(m.data, before);
    }
    // A zero acquisition rate gives no duration instead of a division by zero.
    TestMatrix m(16);
    const ChannelTable on = channelTable({{2, 1}});
    const int32_t mark = 3;
    int32_t revolutions, rate = 5;
    double step, f1, duration = -1;
    EXPECT_EQ(CutSignal(m.data.data(), m.rows, on.data(), 1, &mark, &revolutions, &rate, 0, &step, &f1, 60, &duration),
              1);
    EXPECT_EQ(duration, 0);
}

TEST(ShiftSignal, RotatesOneChannelByTheAngle)
{
    struct Case {
        int32_t markCount, angle;
        int32_t shift; // rows later (negative: earlier)
    };
    const Case cases[] = {
        {9, 90, 90},     // 360 rows per revolution, one row per degree
        {9, -90, -90},
        {9, 360, 360},
        {0, 360, 0},     // 3600 rows per revolution: a full turn is the whole record
        {0, 400, 400},   // beyond a full turn: the remainder, not a read past the record
        {9, 0, 0},
        {9999, 90, 0},   // fewer than 360 rows per revolution: no whole row per degree
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.markCount << " marks, angle " << c.angle);
        TestMatrix m(3600);
        m.fill(4, [](int32_t r) { return r; });
        m.fill(5, [](int32_t r) { return 7; });
        int32_t cleared = 55;
        EXPECT_EQ(ShiftSignal(m.data.data(), m.rows, 4, c.angle, c.markCount, &cleared), 0);
        EXPECT_EQ(cleared, 0);
        for (int32_t i = 0; i < 3600; i += 7)
            ASSERT_EQ(m.at(i, 4), ((i - c.shift) % 3600 + 3600) % 3600) << i;
        EXPECT_EQ(m.column(5), std::vector<int16_t>(3600, 7));
    }
}

} // namespace
