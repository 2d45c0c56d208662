#include "library/Varnetrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kCh = 3;

struct Probe {
    Probe() : amp(1000, 0.0), saveRe(1000, 0.0), saveIm(1000, 0.0)
    {
        std::fill(std::begin(probeFreq), std::end(probeFreq), -1.0f);
        std::fill(std::begin(found), std::end(found), -9.0f);
        std::fill(std::begin(types), std::end(types), 1);
        std::fill(std::begin(ampl), std::end(ampl), -9);
        std::fill(std::begin(phase), std::end(phase), -9);
    }
    // amp[i] holds line i + 1; the complex lines are indexed by the line itself.
    void line(int j, double amplitude, double re, double im)
    {
        amp[j - 1] = amplitude;
        saveRe[j] = re;
        saveIm[j] = im;
    }
    float &probe(int k) { return probeFreq[(kCh - 1) * 7 + (k - 1)]; }
    float foundAt(int k) const { return found[(kCh - 1) * 7 + (k - 1)]; }
    void run(double f1, double step, int32_t lines)
    {
        AccountProbe(kCh, lines, ampl, phase, probeFreq, found, types, f1, step, amp.data(), saveRe.data(),
                     saveIm.data());
    }
    std::vector<double> amp, saveRe, saveIm;
    float probeFreq[32 * 7];
    float found[32 * 7];
    int32_t types[32];
    int32_t ampl[8];
    int32_t phase[8];
};

} // namespace

TEST(Kernels1Probe, PhaseIsTheNegativeAngleInWholeDegrees)
{
    struct Case {
        double re, im;
        int32_t phase;
    };
    const Case cases[] = {
        {0.0, 1.0, 270}, {0.0, -1.0, 90}, {1.0, 0.0, 0}, {-1.0, 0.0, 180}, {1.0, -1.0, 45}, {1.0, 1.0, 315},
        {-1.0, -1.0, 135},
    };
    for (const Case &c : cases) {
        Probe p;
        p.line(10, 50.0, c.re, c.im); // first harmonic 10 Hz at 1 Hz per line
        p.run(10.0, 1.0, 100);
        EXPECT_EQ(p.ampl[0], 50);
        EXPECT_EQ(p.phase[0], c.phase) << c.re << ", " << c.im;
    }
}

TEST(Kernels1Probe, SearchWindowAroundTheFirstHarmonic)
{
    // f1 1.38 Hz at 0.082 Hz per line: 16.83 lines up, half-width 8. The lines 8 .. 24 around the
    // line under it (16) are searched, and up to 8 lines above the nearest line (17): 8 .. 25. A
    // probe at 50 Hz lies 609.76 lines up: lines 601 .. 618.
    struct Case {
        int line;
        int32_t ampl;
    };
    for (const Case &c : {Case{7, 0}, Case{8, 30}, Case{16, 30}, Case{24, 30}, Case{25, 30}, Case{26, 0}}) {
        Probe p;
        p.amp[c.line - 1] = 30.4;
        p.run(1.38, 0.082, 100);
        EXPECT_EQ(p.ampl[0], c.ampl) << "line " << c.line;
    }
    for (const Case &c : {Case{600, 0}, Case{601, 30}, Case{610, 30}, Case{618, 30}, Case{619, 0}}) {
        Probe p;
        p.probe(1) = 50.0f;
        p.amp[c.line - 1] = 30.4;
        p.run(1.38, 0.082, 900);
        EXPECT_EQ(p.ampl[1], c.ampl) << "line " << c.line;
    }
}

// The line nearest the frequency asked for, and its neighbours, are always searched, wherever the
// frequency falls between two lines: a single peak there is found, with its amplitude and phase,
// for the first harmonic and for a probe at the same frequency.
TEST(Kernels1Probe, NearestLineAndItsNeighboursAreAlwaysFound)
{
    const double linesUp[] = {0.6,   0.999, 1.001, 1.3,    1.7,    1.998, 2.002, 2.45, 2.55,  2.999, 3.001,
                              4.5001, 7.49, 9.999, 10.001, 19.999, 20.5,  33.3,  39.6, 39.999, 40.0};
    const double step = 0.25;
    int k = 0;
    for (const double x : linesUp) {
        const int nearest = static_cast<int>(std::lround(x));
        for (const int line : {nearest - 1, nearest, nearest + 1}) {
            if (line < 1)
                continue;
            // A phase of theta degrees: the line's value is cos theta - i sin theta.
            const double theta = 5.37 + std::fmod(37.1 * ++k, 170.0);
            const double rad = theta * 3.14159265358979 / 180.0;
            Probe p;
            const double f1 = x * step;
            p.probe(2) = static_cast<float>(f1);
            p.line(line, 37.6, std::cos(rad), -std::sin(rad));
            p.run(f1, step, 100);
            const auto where = [&] { return testing::Message() << x << " lines up, peak on line " << line; };
            EXPECT_EQ(p.ampl[0], 37) << where();
            EXPECT_EQ(p.phase[0], static_cast<int32_t>(std::floor(theta))) << where();
            EXPECT_EQ(p.ampl[2], 37) << where();
            EXPECT_EQ(p.phase[2], static_cast<int32_t>(std::floor(theta))) << where();
            EXPECT_FLOAT_EQ(p.foundAt(2), static_cast<float>(line * step)) << where();
        }
    }
}

TEST(Kernels1Probe, LaterValueAboveTheTruncatedBestTakesOver)
{
    // 5.2 on line 50, then 5.1 on line 51: the second wins, with amplitude 5.
    Probe p;
    p.probe(1) = 50.0f;
    p.line(50, 5.2, 1.0, 0.0);
    p.line(51, 5.1, -1.0, 0.0);
    p.run(10.0, 1.0, 150);
    EXPECT_EQ(p.ampl[1], 5);
    EXPECT_FLOAT_EQ(p.foundAt(1), 51.0f);
    EXPECT_EQ(p.phase[1], 180);
}

TEST(Kernels1Probe, WeakEmptyAndForeignProbes)
{
    Probe p;
    p.probe(1) = 20.0f;
    p.line(20, 1.7, 0.0, 1.0); // truncates to 1: not found
    p.probe(3) = 40.0f;
    p.line(40, 9.0, 0.0, -1.0);
    p.run(10.0, 1.0, 150);
    EXPECT_EQ(p.ampl[1], 1);
    EXPECT_EQ(p.phase[1], 0);
    EXPECT_FLOAT_EQ(p.foundAt(1), 20.0f);
    EXPECT_EQ(p.ampl[2], 0); // empty
    EXPECT_FLOAT_EQ(p.foundAt(2), -1.0f);
    EXPECT_EQ(p.ampl[3], 9);
    EXPECT_EQ(p.phase[3], 90);

    // A tachometer channel: zeros, and the nominal frequencies.
    Probe t;
    t.types[kCh - 1] = 3;
    t.probe(3) = 40.0f;
    t.line(40, 9.0, 0.0, -1.0);
    t.run(10.0, 1.0, 150);
    EXPECT_EQ(std::count(std::begin(t.ampl), std::end(t.ampl), 0), 8);
    EXPECT_EQ(std::count(std::begin(t.phase), std::end(t.phase), 0), 8);
    EXPECT_FLOAT_EQ(t.foundAt(3), 40.0f);
    EXPECT_FLOAT_EQ(t.foundAt(1), -1.0f);
}

TEST(Kernels1Probe, PeakOnTheLineBeyondTheSavedOnesHasPhaseZero)
{
    // 60 saved lines (0..59): a peak on line 60 has no complex value, whatever lies there.
    Probe p;
    p.probe(1) = 58.0f;
    p.line(60, 40.0, 3.0, 5.0);
    p.run(10.0, 1.0, 60);
    EXPECT_EQ(p.ampl[1], 40);
    EXPECT_FLOAT_EQ(p.foundAt(1), 60.0f);
    EXPECT_EQ(p.phase[1], 0);
}

TEST(Kernels1Probe, CandidatesStopAtTheLastLine)
{
    // 60 lines: a first harmonic at 59.6 Hz (half-width 29) and a probe at 59.7 Hz search up to
    // line 60 and no further, whatever lies in the amplitudes above it.
    Probe p;
    p.probe(1) = 59.7f;
    p.line(57, 30.0, 1.0, 0.0);
    for (int line = 61; line <= 120; ++line)
        p.amp[static_cast<std::size_t>(line - 1)] = 900.0;
    p.run(59.6, 1.0, 60);
    EXPECT_EQ(p.ampl[0], 30);
    EXPECT_EQ(p.ampl[1], 30);
    EXPECT_FLOAT_EQ(p.foundAt(1), 57.0f);
}

namespace {

constexpr double kTruePi = 3.14159265358979323846;

// A sample matrix of `rows` rows holding channel kCh only, and the arrays the spectrum needs, for
// the first harmonic of a unit without marks (or with them) over a window that need not hold whole
// revolutions.
struct Unit {
    Unit(int32_t rows, int32_t rate) : rows(rows), rate(rate)
    {
        capacity = 2;
        while (capacity < 2 * rows)
            capacity *= 2;
        samples.assign(static_cast<std::size_t>(capacity) * 32, 0);
        re.assign(capacity, 0.0);
        im.assign(capacity, 0.0);
        saveRe.assign(capacity, 0.0);
        saveIm.assign(capacity, 0.0);
        amp.assign(capacity / 2 + 1, 0.0);
        std::fill(std::begin(types), std::end(types), 1);
        std::fill(std::begin(ku), std::end(ku), 10.0f);
        std::fill(std::begin(probeFreq), std::end(probeFreq), -1.0f);
    }
    int16_t &at(int32_t row) { return samples[static_cast<std::size_t>(row - 1) * 32 + (kCh - 1)]; }
    // The spectrum of the window begin..end, the peaks, then the fit: ampl[0] and phase[0].
    void analyse(int32_t begin, int32_t end, double f1, const std::vector<int32_t> &marks = {})
    {
        std::vector<int32_t> m = marks;
        m.resize(10001, 0);
        const int32_t markCount = static_cast<int32_t>(marks.size());
        AccountSpectrFull(re.data(), im.data(), saveRe.data(), saveIm.data(), amp.data(), 0, 0, begin, end, capacity,
                          rows, samples.data(), kCh, zeroCode, types, -1, capacity, &step, rate, &lines, &max, ku,
                          markCount, m.data(), -1);
        AccountProbe(kCh, lines, ampl, phase, probeFreq, found, types, f1, step, amp.data(), saveRe.data(),
                     saveIm.data());
        lineAmpl = ampl[0];
        linePhaseValue = phase[0];
        // The same fit in two steps, the range's codes copied beforehand.
        std::vector<int16_t> copied(static_cast<std::size_t>(rows));
        copiedRows = -1;
        CopyFirstHarmonicRows(kCh, samples.data(), rows, capacity, begin, end, 0, 0, markCount, m.data(),
                              copied.data(), rows, &copiedRows);
        int32_t twoStepAmpl[8], twoStepPhase[8];
        std::copy(std::begin(ampl), std::end(ampl), twoStepAmpl);
        std::copy(std::begin(phase), std::end(phase), twoStepPhase);
        AccountFirstHarmonicRows(kCh, ku, types, copied.data(), copiedRows, rate, f1, step, lines, amp.data(),
                                 twoStepAmpl, twoStepPhase);
        AccountFirstHarmonic(kCh, ku, types, samples.data(), rows, capacity, begin, end, 0, 0, markCount, m.data(),
                             rate, f1, step, lines, amp.data(), ampl, phase);
        EXPECT_EQ(twoStepAmpl[0], ampl[0]) << "in two steps";
        EXPECT_EQ(twoStepPhase[0], phase[0]) << "in two steps";
    }
    int32_t rows, rate, capacity = 0;
    std::vector<int16_t> samples;
    std::vector<double> re, im, saveRe, saveIm, amp;
    int32_t types[32];
    float ku[32];
    float probeFreq[32 * 7];
    float found[32 * 7] = {};
    int32_t zeroCode[32] = {};
    double step = 0;
    int32_t lines = 0, max = 0;
    int32_t ampl[8] = {}, phase[8] = {};
    int32_t lineAmpl = 0, linePhaseValue = 0;
    int32_t copiedRows = 0; // the codes the two steps' copy gave
};

// The least-squares fit of c + a cos + b sin at frequency f over rows begin..end of the channel,
// time from row begin: peak-to-peak in units (ku 10 mV per unit, 1.25 mV per code) and the phase
// of the line such a wave makes, the negative of the angle of (a, -b), in degrees 0..360.
struct Fit {
    double peakToPeak, phase;
};
Fit referenceFit(Unit &u, int32_t begin, int32_t end, double f)
{
    // Normal equations, solved by elimination with the full value of pi.
    double m[3][4] = {};
    for (int32_t r = begin; r <= end; ++r) {
        const double t = static_cast<double>(r - begin) / u.rate;
        const double basis[3] = {1.0, std::cos(2 * kTruePi * f * t), std::sin(2 * kTruePi * f * t)};
        const double x = u.at(r);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m[i][j] += basis[i] * basis[j];
            m[i][3] += basis[i] * x;
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
            const double q = m[k][i] / m[i][i];
            for (int j = i; j < 4; ++j)
                m[k][j] -= q * m[i][j];
        }
    double sol[3];
    for (int i = 2; i >= 0; --i) {
        double v = m[i][3];
        for (int j = i + 1; j < 3; ++j)
            v -= m[i][j] * sol[j];
        sol[i] = v / m[i][i];
    }
    const double a = sol[1], b = sol[2];
    double phase = -std::atan2(-b, a) * 180.0 / kTruePi;
    if (phase < 0)
        phase += 360.0;
    return {2.0 * 1.25 * std::hypot(a, b) / 10.0, phase};
}

double angleApart(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

// Without marks the window need not hold whole revolutions: the first harmonic is that of a sine
// fitted at its frequency, within 3 % and a few degrees, where the nearest line read up to a third
// low. Slow units of 66 and 90 rpm and a faster one, windows of 3 to 6.5 revolutions starting
// anywhere in the wave, with a constant, a second and a third harmonic and a slow drift beside it.
TEST(Kernels1Probe, FirstHarmonicWithoutMarksIsTheFittedWave)
{
    struct Case {
        double rpm;
        int32_t rate;
        double revolutions;
        double startPhase; // degrees
    };
    const Case cases[] = {
        {66, 1000, 3.0, 0},   {66, 1000, 3.5, 40},  {66, 1000, 6.5, 0},   {66, 1000, 6.5, 130}, {66, 2677, 4.25, 75},
        {90, 1000, 3.0, 200}, {90, 1000, 3.5, 300}, {90, 2048, 6.5, 10},  {83.3, 2677, 5.7, 0},
        {600, 2677, 3.5, 90}, {600, 2677, 6.5, 250}, {600, 2677, 40.3, 33},
        {66, 2677, 112.6, 20}, // some 274000 rows: the frequency is looked for over block means
    };
    bool lineReadLow = false;
    for (const Case &c : cases) {
        const double f1 = c.rpm / 60.0;
        const auto windowRows = static_cast<int32_t>(std::lround(c.revolutions * c.rate / f1));
        const int32_t lead = 137;
        Unit u(windowRows + 2 * lead, c.rate);
        const double phi = c.startPhase * kTruePi / 180.0;
        for (int32_t r = 1; r <= u.rows; ++r) {
            const double t = static_cast<double>(r - 1 - lead) / c.rate;
            const double w = 2 * kTruePi * f1 * t + phi;
            const double x = 400 + 1500 * std::cos(w) + 300 * std::cos(2 * w + 1.0) + 120 * std::sin(3 * w) +
                             200 * t / (c.revolutions / f1);
            u.at(r) = static_cast<int16_t>(std::lround(x));
        }
        const int32_t begin = lead + 1, end = lead + windowRows;
        u.analyse(begin, end, f1);
        const Fit ref = referenceFit(u, begin, end, f1);
        SCOPED_TRACE(testing::Message() << c.rpm << " rpm at " << c.rate << " Hz, " << c.revolutions << " rev.");
        EXPECT_NEAR(u.ampl[0], ref.peakToPeak, 0.03 * ref.peakToPeak) << "line " << u.lineAmpl;
        EXPECT_LE(angleApart(u.phase[0], ref.phase), 3.0) << u.phase[0] << " for " << ref.phase;
        if (u.lineAmpl < 0.9 * ref.peakToPeak)
            lineReadLow = true;
    }
    EXPECT_TRUE(lineReadLow) << "the cases include windows whose nearest line reads low";
}

// A unit turning 0.4 % faster than set, over a long window (some 110 revolutions): the first
// harmonic is fitted at the frequency where the wave is, not at the one set, where a fit would lose
// over a quarter of it (the wave turns by some 160 degrees against it over the window).
TEST(Kernels1Probe, FirstHarmonicOfAUnitOffItsSetSpeedIsFittedWhereTheWaveIs)
{
    const double f1 = 1.1, actual = f1 * 1.004;
    const int32_t rate = 1000;
    const int32_t rows = static_cast<int32_t>(110.3 * rate / actual);
    Unit u(rows, rate);
    for (int32_t r = 1; r <= rows; ++r) {
        const double w = 2 * kTruePi * actual * (r - 1) / rate + 0.4;
        u.at(r) = static_cast<int16_t>(std::lround(250 + 1500 * std::cos(w) + 300 * std::cos(2 * w)));
    }
    u.analyse(1, rows, f1);
    const Fit there = referenceFit(u, 1, rows, actual);
    const Fit set = referenceFit(u, 1, rows, f1);
    EXPECT_NEAR(u.ampl[0], there.peakToPeak, 0.01 * there.peakToPeak);
    EXPECT_LE(angleApart(u.phase[0], there.phase), 3.0) << u.phase[0] << " for " << there.phase;
    EXPECT_LT(set.peakToPeak, 0.8 * there.peakToPeak);
}

// With two marks bounding the range, the first harmonic stays the line's, as AccountProbe gives
// it; a channel of another type is left alone too.
TEST(Kernels1Probe, FirstHarmonicWithMarksStaysTheLines)
{
    const double f1 = 1.1;
    const int32_t rate = 1000;
    Unit u(8000, rate);
    for (int32_t r = 1; r <= u.rows; ++r)
        u.at(r) = static_cast<int16_t>(std::lround(1000 * std::sin(2 * kTruePi * f1 * (r - 1) / rate + 0.3)));
    // Marks one revolution apart from row 100: the range runs 100..100 + 6 revolutions.
    std::vector<int32_t> marks;
    for (int k = 0; k < 7; ++k)
        marks.push_back(100 + static_cast<int32_t>(std::lround(k * rate / f1)));
    u.analyse(1, 7000, f1, marks);
    EXPECT_EQ(u.ampl[0], u.lineAmpl);
    EXPECT_EQ(u.phase[0], u.linePhaseValue);
    EXPECT_GT(u.ampl[0], 200);
    EXPECT_EQ(u.copiedRows, 0) << "nothing to fit between marks";

    // Without them the same window is fitted; a tachometer channel is not.
    u.analyse(1, 7000, f1);
    EXPECT_NEAR(u.ampl[0], referenceFit(u, 1, 7000, f1).peakToPeak, 1.0);
    EXPECT_EQ(u.copiedRows, 7000);
    std::vector<int16_t> copied(7000);
    int32_t count = -1;
    CopyFirstHarmonicRows(kCh, u.samples.data(), u.rows, u.capacity, 1, 7000, 0, 0, 0, nullptr, copied.data(), 6999,
                          &count);
    EXPECT_EQ(count, 0) << "no room for the range";
    u.types[kCh - 1] = 3;
    u.ampl[0] = -5;
    AccountFirstHarmonic(kCh, u.ku, u.types, u.samples.data(), u.rows, u.capacity, 1, 7000, 0, 0, 0, nullptr, rate,
                         f1, u.step, u.lines, u.amp.data(), u.ampl, u.phase);
    EXPECT_EQ(u.ampl[0], -5);
}
