#include "library/Varnetrix.h"
#include "tests/library/kernels2_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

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

// A generator whose revolutions last `lengths` rows each, so that a pole passes in N / P rows, a
// fraction of a row more or less than a whole number. Pole q (0-based in time) of every revolution
// is the half-wave gain(q) x 1000 sin(pi u P / N) over the revolution's rows u = 0..N-1: the coil
// is exactly 0 at each revolution's first row, which is therefore its mark, and a tachometer pulse
// lies a few rows before it. Lead and tail continue the pattern of the first and last revolution
// over about six poles each, so that the positive and negative half-waves stay in balance.
struct UnevenRecord {
    int32_t poles = 72;
    std::vector<int32_t> lengths;
    std::function<double(int32_t)> gain = [](int32_t) { return 1.0; };

    int32_t rowsOfSixPoles(int32_t n) const { return (6 * n + poles / 2) / poles; }
    std::vector<int32_t> starts() const
    {
        std::vector<int32_t> v{rowsOfSixPoles(lengths.front())};
        for (int32_t n : lengths)
            v.push_back(v.back() + n);
        return v;
    }

    TestMatrix make() const
    {
        const std::vector<int32_t> start = starts();
        const int32_t lead = start.front();
        TestMatrix m(start.back() + rowsOfSixPoles(lengths.back()));
        const double pi = 3.14159265358979;
        for (int32_t row = 0; row < m.rows; ++row) {
            std::size_t j = 0;
            while (j + 1 < start.size() && row >= start[j + 1])
                ++j;
            int32_t n = row < lead ? lengths.front() : (j < lengths.size() ? lengths[j] : lengths.back());
            const int32_t u = row < lead ? row - lead + n : row - start[j];
            const double x = static_cast<double>(u) * poles / n;
            const int32_t q = static_cast<int32_t>(x);
            m.at(row, CoilCh) = static_cast<int16_t>(1000 * gain(q) * std::sin(pi * x));
        }
        for (int32_t s : start)
            for (int32_t row = s - 5; row < s - 2; ++row)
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

namespace {

// The pole values the kernel must give for a record whose marks are `marks`: revolution r of N rows
// is cut into P poles, pole m (from 1, in time) covering the rows from the mark plus
// ((m - 1) N) div P up to the next pole's first row, and its value is the root of the squared
// deviations from the coil's mean summed over the section, times P / N. The first pole in time is
// pole number P. Element (r, p) at p x 100 + r.
std::vector<double> expectedPoleRms(TestMatrix &m, const std::vector<int32_t> &marks, int32_t P)
{
    const std::vector<int16_t> coil = m.column(CoilCh);
    const double mean = std::accumulate(coil.begin(), coil.end(), 0.0) / static_cast<double>(coil.size());
    std::vector<double> rms(100 * 200, 0.0);
    for (std::size_t r = 1; r < marks.size(); ++r) {
        const int64_t N = marks[r] - marks[r - 1];
        for (int64_t m1 = 0; m1 < P; ++m1) {
            long double sum = 0;
            for (int64_t row = marks[r - 1] + m1 * N / P; row < marks[r - 1] + (m1 + 1) * N / P; ++row) {
                const long double d = coil[static_cast<std::size_t>(row)] - static_cast<long double>(mean);
                sum += d * d;
            }
            const int32_t pole = P - static_cast<int32_t>(m1);
            rms[static_cast<std::size_t>(pole) * 100 + r] = static_cast<double>(std::sqrt(sum * P / N));
        }
    }
    return rms;
}

TEST(FormaRotorAccount, PolesCutAtTheirTrueBoundariesWhenARevolutionIsNoWholeNumberOfPoles)
{
    // Pole gains that differ from pole to pole, so a section that strays into its neighbour shows.
    auto gain = [](int32_t q) { return 1 + 0.03 * std::sin(2 * 3.14159265358979 * 5 * q / 72.0) + 0.02 * (q % 3); };
    struct Case {
        const char *name;
        int32_t poles;
        std::vector<int32_t> lengths;
        bool balanced; // the positive and negative half-waves are as strong: the coil's mean is 0
    };
    const Case cases[] = {
        // 26.76 and 26.78 rows a pole: the program's default rate with the simulated unit.
        {"26.77 rows a pole", 72, {1927, 1928, 1927, 1928}, true},
        {"100.37 rows a pole", 72, {7227, 7226, 7227}, true},
        {"10 poles of 26.3 to 26.7 rows", 10, {263, 267, 265}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnevenRecord rec;
        rec.poles = c.poles;
        rec.lengths = c.lengths;
        rec.gain = gain;
        TestMatrix m = rec.make();
        const Shape s = runShape(m, OnRotor, TypesRotor);
        ASSERT_EQ(s.result, 0);
        ASSERT_EQ(s.poles, c.poles);
        const int32_t R = static_cast<int32_t>(c.lengths.size());
        ASSERT_EQ(s.revolutions, R);
        const std::vector<double> expected = expectedPoleRms(m, rec.starts(), c.poles);
        for (int32_t r = 1; r <= R; ++r) {
            EXPECT_DOUBLE_EQ(s.rpm[r], 2880 * 60.0 / c.lengths[static_cast<std::size_t>(r - 1)]);
            for (int32_t p = 1; p <= c.poles; ++p) {
                const double want = expected[static_cast<std::size_t>(p) * 100 + r];
                ASSERT_NEAR(s.rms[static_cast<std::size_t>(p) * 100 + r], want, want * 1e-12) << r << " " << p;
            }
        }
        // Cut at their boundaries, the poles come out as the generator made them: pole p is the
        // half-wave P - p in time, and its share of the mean matches its gain within a tenth of a
        // percentage point (where the coil's mean is not 0, the kernel's subtraction of it makes
        // the half-waves of one sign a little weaker than the others).
        if (!c.balanced)
            continue;
        double gainMean = 0;
        for (int32_t q = 0; q < c.poles; ++q)
            gainMean += gain(q) / c.poles;
        for (int32_t p = 1; p <= c.poles; ++p)
            EXPECT_NEAR(s.pct(0, p), (gain(c.poles - p) - gainMean) / gainMean * 100, 0.1) << p;
    }
}

TEST(FormaRotorAccount, WholeRowsAPoleKeepTheSectionsOwnLength)
{
    // 40 rows a pole: every section is 40 rows from the mark and its value the root of its mean
    // square over those rows, summed from the first row on, bit for bit.
    RotorRecord rec;
    rec.amplitude = [](int32_t r, int32_t q) { return 900.0 + 3 * q + 17 * r + (q % 7) * 11; };
    TestMatrix m = rec.make();
    const Shape s = runShape(m, OnRotor, TypesRotor);
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.poles, 72);
    const std::vector<int16_t> coil = m.column(CoilCh);
    int64_t total = 0;
    for (int16_t v : coil)
        total += v;
    const double mean = static_cast<double>(total) / m.rows;
    for (int32_t r = 1; r <= 3; ++r) {
        const int32_t mark = rec.lead() + (r - 1) * rec.rowsPerRevolution();
        for (int32_t m1 = 0; m1 < 72; ++m1) {
            double squares = 0;
            for (int32_t row = mark + m1 * 40; row < mark + (m1 + 1) * 40; ++row) {
                const double v = coil[static_cast<std::size_t>(row)] - mean;
                squares += v * v;
            }
            const double want = std::sqrt(squares / 40);
            ASSERT_EQ(s.rms[static_cast<std::size_t>(72 - m1) * 100 + r], want) << r << " " << m1;
        }
    }
}

} // namespace
