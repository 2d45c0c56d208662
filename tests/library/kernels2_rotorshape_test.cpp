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
// lead-in's negative half-waves, which may be made stronger.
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

// Half-waves of strengths that differ from pole to pole and from revolution to revolution.
double unevenPoles(int32_t r, int32_t q)
{
    return 900.0 + 3 * q + 17 * r + (q % 7) * 11;
}

// The coil's mean over the whole revolutions: the rows from the first mark up to the row before the
// last.
double wholeRevolutionsMean(const std::vector<int16_t> &coil, int32_t firstMark, int32_t lastMark)
{
    return std::accumulate(coil.begin() + firstMark, coil.begin() + lastMark, 0.0) / (lastMark - firstMark);
}

// The pole values the kernel must give for a record whose marks are `marks`: revolution r of N rows
// is cut into P poles, pole m (from 1, in time) covering the rows from the mark plus
// ((m - 1) N) div P up to the next pole's first row, and its value is the root of the squared
// deviations from the coil's mean over the whole revolutions summed over the section, times P / N.
// The first pole in time is pole number P. Element (r, p) at p x 100 + r.
std::vector<double> expectedPoleRms(TestMatrix &m, const std::vector<int32_t> &marks, int32_t P)
{
    const std::vector<int16_t> coil = m.column(CoilCh);
    const double mean = wholeRevolutionsMean(coil, marks.front(), marks.back());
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
    // The first half-wave in time of every revolution has 10 % more RMS: it is pole 72, about
    // +9.85 %, and the others about -0.14 %. That stronger positive half-wave gives each revolution
    // a mean of 0.88 codes, which the kernel subtracts (as it would on a real coil): the negative
    // half-waves come out a little stronger than their share (-0.03 %) and the positive ones a
    // little weaker (-0.25 %), pole 72 at 9.73 %.
    RotorRecord rec;
    rec.amplitude = [](int32_t, int32_t q) { return q == 0 ? 1100.0 : 1000.0; };
    TestMatrix m = rec.make();
    const Shape s = runShape(m, OnRotor, TypesRotor);
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.poles, 72);
    for (int32_t r = 0; r <= 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(s.pct(r, 72), 9.85, 0.15);
        double others = 0;
        for (int32_t p = 1; p < 72; ++p) {
            ASSERT_NEAR(s.pct(r, p), -0.14, 0.15) << p;
            others += s.pct(r, p) / 71;
        }
        EXPECT_NEAR(others, -0.14, 0.01);
        EXPECT_NEAR(s.distortion[r], 9.85, 0.15);
    }
    // Exactly, from the section sums written out about the mean of the three revolutions.
    std::vector<int32_t> marks;
    for (int32_t r = 0; r <= 3; ++r)
        marks.push_back(rec.lead() + r * rec.rowsPerRevolution());
    const std::vector<double> rms = expectedPoleRms(m, marks, 72);
    for (int32_t r = 1; r <= 3; ++r) {
        double mean = 0;
        for (int32_t p = 1; p <= 72; ++p)
            mean += rms[static_cast<std::size_t>(p) * 100 + r] / 72;
        for (int32_t p = 1; p <= 72; ++p)
            ASSERT_NEAR(s.pct(r, p), (rms[static_cast<std::size_t>(p) * 100 + r] - mean) / mean * 100, 1e-9)
                << r << " " << p;
    }
    EXPECT_NEAR(s.pct(1, 72), 9.73, 0.01);
    EXPECT_NEAR(s.pct(1, 71), -0.03, 0.01);
    EXPECT_NEAR(s.pct(1, 70), -0.25, 0.01);
    EXPECT_NEAR(s.percentMax[72], 9.85, 0.15);
    EXPECT_NEAR(s.percentMin[1], -0.14, 0.15);
    EXPECT_DOUBLE_EQ(s.percentMax[0], s.pct(0, 72));
    EXPECT_DOUBLE_EQ(s.percentMin[0], std::min(s.pct(0, 1), s.pct(0, 2)));
    EXPECT_NEAR(s.rms[72 * 100 + 2] / s.rms[1 * 100 + 2], 1.1, 0.003);
}

TEST(FormaRotorAccount, RowsOutsideTheWholeRevolutionsLeaveTheShapeAsItIs)
{
    // The coil's mean is that of the whole revolutions: a lead-in of stronger negative half-waves
    // and a record that ends part-way through a pole, 13 rows into it, change no pole value.
    RotorRecord plain;
    plain.amplitude = unevenPoles;
    TestMatrix m = plain.make();
    const Shape want = runShape(m, OnRotor, TypesRotor);
    ASSERT_EQ(want.result, 0);
    RotorRecord uneven = plain;
    uneven.leadNegative = 3000;
    uneven.tailRows = 4 * 2 * 40 + 13;
    TestMatrix u = uneven.make();
    const Shape got = runShape(u, OnRotor, TypesRotor);
    ASSERT_EQ(got.result, 0);
    ASSERT_EQ(got.poles, 72);
    EXPECT_EQ(got.rms, want.rms);
    EXPECT_EQ(got.percent, want.percent);
    EXPECT_EQ(got.harmAmpl, want.harmAmpl);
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
    // square (about the coil's mean over the three revolutions) over those rows, summed from the
    // first row on, bit for bit.
    RotorRecord rec;
    rec.amplitude = unevenPoles;
    TestMatrix m = rec.make();
    const Shape s = runShape(m, OnRotor, TypesRotor);
    ASSERT_EQ(s.result, 0);
    ASSERT_EQ(s.poles, 72);
    const std::vector<int16_t> coil = m.column(CoilCh);
    const double mean = wholeRevolutionsMean(coil, rec.lead(), rec.lead() + 3 * rec.rowsPerRevolution());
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
