#include "library/Varnetrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kCh = 3;

struct Probe {
    Probe() : amp(200, 0.0), saveRe(200, 0.0), saveIm(200, 0.0)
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
    // f1 1.38 Hz at 0.082 Hz per line: half-width 8, centre 16, candidates amp[7] .. amp[23].
    struct Case {
        int index;
        int32_t ampl;
    };
    for (const Case &c : {Case{6, 0}, Case{7, 30}, Case{23, 30}, Case{24, 0}}) {
        Probe p;
        p.amp[c.index] = 30.4;
        p.run(1.38, 0.082, 100);
        EXPECT_EQ(p.ampl[0], c.ampl) << c.index;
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
