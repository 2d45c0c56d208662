#include "library/Varnetrix.h"
#include "tests/library/kernels2_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr int32_t CoilCh = 3;
constexpr int32_t TachCh = 7;
constexpr double Untouched = -777.0;

// A generator with `poles` half-waves per revolution of `rowsPerPole` rows each, alternating in
// sign, and a tachometer pulse a few rows before every revolution starts. amplitude(r, q) gives
// the half-wave q (0-based, in time) of revolution r (from 1); lead-in and tail use 1000, but for the
// lead-in's negative half-waves, which may be made stronger to keep the coil's mean at 0.
struct RotorRecord {
    int32_t poles = 72;
    int32_t rowsPerPole = 40;
    int32_t revolutions = 3;
    int32_t pulses = -1;     // tachometer pulses; -1: one per revolution start and one at the end
    int32_t tailRows = -1;   // rows after the last revolution; -1: four half-wave pairs, at least 200
    std::function<double(int32_t, int32_t)> amplitude = [](int32_t, int32_t) { return 1000.0; };
    double leadNegative = 1000.0;

    int32_t lead() const { return 4 * rowsPerPole; }
    int32_t rowsPerRevolution() const { return poles * rowsPerPole; }

    TestMatrix make() const
    {
        const int32_t tail = tailRows >= 0 ? tailRows : std::max(8 * rowsPerPole, 200);
        TestMatrix m(lead() + revolutions * rowsPerRevolution() + tail);
        const double pi = 3.14159265358979;
        for (int32_t row = 0; row < m.rows; ++row) {
            const int32_t t = row - lead();
            const int32_t u = ((t % (2 * rowsPerPole)) + 2 * rowsPerPole) % (2 * rowsPerPole);
            const int32_t r = t >= 0 ? t / rowsPerRevolution() + 1 : 0;
            double a = r >= 1 && r <= revolutions ? amplitude(r, (t % rowsPerRevolution()) / rowsPerPole) : 1000.0;
            if (t < 0 && u >= rowsPerPole)
                a = leadNegative;
            m.at(row, CoilCh) = static_cast<int16_t>(a * std::sin(pi * u / rowsPerPole));
        }
        const int32_t count = pulses >= 0 ? pulses : revolutions + 1;
        for (int32_t j = 0; j < count; ++j)
            for (int32_t row = lead() + j * rowsPerRevolution() - 5; row < lead() + j * rowsPerRevolution() - 2; ++row)
                m.at(row, TachCh) = 2000;
        return m;
    }
};

struct Shape {
    int32_t result = -1;
    int32_t poles = 55, revolutions = -1;
    std::vector<double> rpm = std::vector<double>(100, Untouched);
    std::vector<double> rms = std::vector<double>(100 * 200, Untouched);
    std::vector<double> percent = std::vector<double>(100 * 200, Untouched);
    std::vector<double> rmsMean = std::vector<double>(100, Untouched);
    std::vector<double> distortion = std::vector<double>(100, Untouched);
    std::vector<double> percentMin = std::vector<double>(200, Untouched);
    std::vector<double> percentMax = std::vector<double>(200, Untouched);
    std::vector<double> harmAmpl = std::vector<double>(100 * 10, 0.0);
    std::vector<double> harmPhase = std::vector<double>(100 * 10, 0.0);
    double harmMax = Untouched;

    double pct(int32_t r, int32_t p) const { return percent[p * 100 + r]; }
    double ampl(int32_t r, int32_t h) const { return harmAmpl[h * 100 + r]; }
    double phase(int32_t r, int32_t h) const { return harmPhase[h * 100 + r]; }
    bool arraysUntouched() const
    {
        auto clean = [](const std::vector<double> &v) {
            return std::all_of(v.begin(), v.end(), [](double x) { return x == Untouched; });
        };
        return clean(rpm) && clean(rms) && clean(percent) && clean(rmsMean) && clean(distortion) &&
               clean(percentMin) && clean(percentMax) && harmMax == Untouched;
    }
};

Shape runShape(TestMatrix &m, const ChannelTable &on, const ChannelTable &types, int32_t rate = 2880)
{
    Shape s;
    s.result = FormaRotorAccount(0, m.data.data(), m.rows, on.data(), types.data(), rate, &s.poles, &s.revolutions,
                                 s.rpm.data(), s.rms.data(), s.percent.data(), s.rmsMean.data(), s.distortion.data(),
                                 s.percentMin.data(), s.percentMax.data(), s.harmAmpl.data(), s.harmPhase.data(),
                                 &s.harmMax);
    return s;
}

const ChannelTable OnRotor = channelTable({{1, 1}, {CoilCh, 1}, {TachCh, 1}});
const ChannelTable TypesRotor = channelTable({{1, 0}, {CoilCh, 4}, {TachCh, 3}});

TEST(FormaRotorAccount, EqualPolesGiveAFlatShape)
{
    RotorRecord rec;
    TestMatrix m = rec.make();
    const Shape s = runShape(m, OnRotor, TypesRotor);
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.poles, 72);
    EXPECT_EQ(s.revolutions, 3);
    // 2880 rows per revolution at 2880 rows per second.
    for (int32_t r = 0; r <= 3; ++r)
        EXPECT_DOUBLE_EQ(s.rpm[r], 60.0) << r;
    EXPECT_NEAR(s.rmsMean[1], 1000 / std::sqrt(2.0), 2.0);
    for (int32_t r = 0; r <= 3; ++r) {
        for (int32_t p = 1; p <= 72; ++p)
            ASSERT_NEAR(s.pct(r, p), 0, 1e-9) << r << " " << p;
        EXPECT_NEAR(s.distortion[r], 0, 1e-9);
        for (int32_t h = 1; h <= 9; ++h)
            EXPECT_NEAR(s.ampl(r, h), 0, 1e-9);
    }
    EXPECT_NEAR(s.harmMax, 0, 1e-9);
}

TEST(FormaRotorAccount, OneStrongerPole)
{
    // The first half-wave in time of every revolution has 10 % more RMS: it is pole 72.
    RotorRecord rec;
    rec.amplitude = [](int32_t, int32_t q) { return q == 0 ? 1100.0 : 1000.0; };
    rec.leadNegative = 1150; // the two half-waves balance the three stronger ones
    TestMatrix m = rec.make();
    const Shape s = runShape(m, OnRotor, TypesRotor);
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.poles, 72);
    for (int32_t r = 0; r <= 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(s.pct(r, 72), 9.85, 0.02);
        for (int32_t p = 1; p < 72; ++p)
            ASSERT_NEAR(s.pct(r, p), -0.14, 0.01) << p;
        EXPECT_NEAR(s.distortion[r], 9.85, 0.02);
    }
    EXPECT_NEAR(s.percentMax[72], 9.85, 0.02);
    EXPECT_NEAR(s.percentMin[1], -0.14, 0.01);
    EXPECT_DOUBLE_EQ(s.percentMax[0], s.pct(0, 72));
    EXPECT_DOUBLE_EQ(s.percentMin[0], s.pct(0, 1));
    EXPECT_NEAR(s.rms[72 * 100 + 2] / s.rms[1 * 100 + 2], 1.1, 0.002);
}

TEST(FormaRotorAccount, SinusoidalShapeIsTheFirstHarmonic)
{
    RotorRecord rec;
    rec.amplitude = [](int32_t, int32_t q) { return 1000.0 * (1 + 0.05 * std::sin(2 * 3.14159265358979 * q / 72)); };
    TestMatrix m = rec.make();
    const Shape s = runShape(m, OnRotor, TypesRotor);
    ASSERT_EQ(s.result, 0);
    for (int32_t r = 0; r <= 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(s.ampl(r, 1), 5.0, 0.05);
        for (int32_t h = 2; h <= 9; ++h)
            EXPECT_LT(s.ampl(r, h), 0.05) << h;
        // Poles run against time, so the shape is -5 sin, shifted by half a pole: 92.5 degrees.
        EXPECT_NEAR(s.phase(r, 1), 92.5, 1.0);
    }
    EXPECT_NEAR(s.harmMax, 5.0, 0.05);
    EXPECT_NEAR(s.distortion[0], 5.0, 0.1);
}

TEST(FormaRotorAccount, RevolutionsFromTheTachometerPulses)
{
    struct Case {
        const char *name;
        int32_t pulses, tailRows;
        int32_t revolutions;
    };
    const Case cases[] = {
        {"three pulses", 3, 200, 2},
        {"last pulse within the last 99 rows", 3, 94, 1}, // the pulse starts 99 rows before the end
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RotorRecord rec;
        rec.revolutions = 2;
        rec.pulses = c.pulses;
        rec.tailRows = c.tailRows;
        TestMatrix m = rec.make();
        const Shape s = runShape(m, OnRotor, TypesRotor);
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.revolutions, c.revolutions);
    }
}

TEST(FormaRotorAccount, FailureCodes)
{
    struct Case {
        const char *name;
        std::function<void(RotorRecord &, TestMatrix &, ChannelTable &, ChannelTable &)> setup;
        int32_t result;
        int32_t poles; // the pole setting afterwards
    };
    const Case cases[] = {
        {"no coil channel on", [](RotorRecord &, TestMatrix &, ChannelTable &on, ChannelTable &) { on[CoilCh - 1] = 2; },
         1, 55},
        {"no tachometer channel", [](RotorRecord &, TestMatrix &, ChannelTable &, ChannelTable &types) {
             types[TachCh - 1] = 1;
         }, 2, 55},
        {"flat tachometer", [](RotorRecord &, TestMatrix &m, ChannelTable &, ChannelTable &) { m.fill(TachCh, [](int32_t) { return 0; }); },
         3, 55},
        {"coil keeps its sign", [](RotorRecord &, TestMatrix &m, ChannelTable &, ChannelTable &) { m.fill(CoilCh, [](int32_t) { return 300; }); },
         4, 55},
        {"one pulse", [](RotorRecord &rec, TestMatrix &m, ChannelTable &, ChannelTable &) { rec.pulses = 1; m = rec.make(); },
         5, 55},
        {"101 pulses", [](RotorRecord &rec, TestMatrix &m, ChannelTable &, ChannelTable &) {
             rec.poles = 2;
             rec.rowsPerPole = 10;
             rec.revolutions = 100;
             m = rec.make();
         }, 6, 55},
        {"200 poles", [](RotorRecord &rec, TestMatrix &m, ChannelTable &, ChannelTable &) {
             rec.poles = 200;
             rec.rowsPerPole = 6;
             m = rec.make();
         }, 7, 200},
        {"no pole in the first revolution", [](RotorRecord &rec, TestMatrix &m, ChannelTable &, ChannelTable &) {
             rec.amplitude = [](int32_t r, int32_t) { return r == 1 ? 100.0 : 1000.0; };
             m = rec.make();
         }, 8, 55},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RotorRecord rec;
        TestMatrix m = rec.make();
        ChannelTable on = OnRotor, types = TypesRotor;
        c.setup(rec, m, on, types);
        const Shape s = runShape(m, on, types);
        EXPECT_EQ(s.result, c.result);
        EXPECT_EQ(s.poles, c.poles);
        EXPECT_TRUE(s.arraysUntouched());
    }
    // 100 revolutions is one too many; 99 are accepted.
    RotorRecord most;
    most.poles = 2;
    most.rowsPerPole = 10;
    most.revolutions = 99;
    TestMatrix m = most.make();
    const Shape s = runShape(m, OnRotor, TypesRotor);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.revolutions, 99);
    EXPECT_EQ(s.poles, 2);
}

} // namespace
