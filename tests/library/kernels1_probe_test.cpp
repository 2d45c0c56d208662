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
