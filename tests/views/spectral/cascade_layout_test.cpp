#include "core/modLookup.h"
#include "core/modValue.h"
#include "tests/views/spectral/spectrTestKernels.h"
#include "views/spectral/cascadeLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace spectrview;

class CascadeLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        spectrtest::reset();
    }
    void TearDown() override { resetMeasurementState(); }
};

TEST_F(CascadeLayout, ObliqueGeometryFromTheStoredRatios)
{
    const QPoint o = cascadeOrigin(800, 600, 1.4, 1.9);
    EXPECT_EQ(o, QPoint(571, 316));
    const CascadeGeometry g = cascadeGeometry(800, 600, 4, o);
    EXPECT_EQ(g.Lx, 541);
    EXPECT_EQ(g.Ly, 254);
    EXPECT_NEAR(g.dx, 66.33, 0.005);
    EXPECT_NEAR(g.dy, 95.33, 0.005);
    // The back frame touches the top and right margins; the front one runs from (30, Y0) to (X0, H - 30).
    EXPECT_EQ(g.frame(0), (FrameRect{229, 30, 770, 284}));
    EXPECT_EQ(g.frame(3), (FrameRect{30, 316, 571, 570}));
    EXPECT_EQ(g.left(3), 30);
    EXPECT_EQ(g.base(0), 29 + 254);
    const auto edges = cascadeDepthEdges(g);
    EXPECT_EQ(edges[3], QLine(571, 316, 770, 30));
    EXPECT_EQ(edges[0], QLine(571, 570, 770, 284));
}

TEST_F(CascadeLayout, OriginStaysInsideThePicture)
{
    // Missing, zero, negative or non-numeric ratios fall back to the defaults.
    for (std::optional<double> bad : {std::optional<double>{}, std::optional<double>{0.0},
                                      std::optional<double>{-2.0}, std::optional<double>{NAN}})
        EXPECT_EQ(cascadeOrigin(800, 600, bad, bad), QPoint(571, 316));
    // A ratio below 1 would put the origin outside; a huge one at 0.
    EXPECT_EQ(cascadeOrigin(800, 600, 0.5, 1e9), QPoint(799, 1));
    EXPECT_EQ(clampOrigin(QPoint(0, -4), 800, 600), QPoint(1, 1));
    const OriginRatios r = originRatios(800, 600, QPoint(0, 0));
    EXPECT_EQ(r.xc, 800.0);
    EXPECT_EQ(r.yc, 600.0);
    EXPECT_DOUBLE_EQ(originRatios(800, 600, QPoint(400, 300)).xc, 2.0);

    EXPECT_TRUE(originDragInside(31, 31, 800, 600));
    EXPECT_FALSE(originDragInside(30, 300, 800, 600));
    EXPECT_FALSE(originDragInside(400, 570, 800, 600));

    // An origin in the margin leaves no room for axes or spectra, and nothing loops.
    const CascadeGeometry g = cascadeGeometry(800, 600, 4, QPoint(10, 300));
    EXPECT_FALSE(g.drawable());
    EXPECT_TRUE(cascadeFrequencyTicks(g, 28).empty());
    EXPECT_TRUE(cascadeAmplitudeTicks(cascadeGeometry(800, 600, 4, QPoint(400, 590)), 100).empty());
}

TEST_F(CascadeLayout, AxesAndScale)
{
    const CascadeGeometry g = cascadeGeometry(800, 600, 4, QPoint(571, 316));
    const std::vector<GridLine> f = cascadeFrequencyTicks(g, 28);
    ASSERT_EQ(f.size(), 29u);
    EXPECT_NEAR(f.back().pos, 571, 1e-9);
    EXPECT_EQ(f.back().value, 1000);
    EXPECT_EQ(f[10].value, 10);

    EXPECT_EQ(spectrFullScale(95, modValue.ScaleSteps), 100);
    EXPECT_EQ(spectrFullScale(100, modValue.ScaleSteps), 200);
    EXPECT_EQ(spectrFullScale(380, modValue.ScaleSteps), 500);
    const std::vector<GridLine> a = cascadeAmplitudeTicks(g, 100);
    ASSERT_GE(a.size(), 10u);
    EXPECT_EQ(a[0], (GridLine{316, 100}));
    EXPECT_EQ(a[9].value, 10);
    EXPECT_NEAR(a[5].pos, 316 + 127, 1e-9);
}

// The numbers under the frequency ticks and beside the amplitude ticks where the drawing puts them;
// where ticks stand too close for their numbers, those that would run into one before them are
// left out.
TEST_F(CascadeLayout, AxisNumbersThatWouldRunTogetherAreLeftOut)
{
    const auto width = [](const QString &t) { return 6 * static_cast<int>(t.size()); }; // 12 high
    const auto frequencies = [](const std::vector<axislabels::Label> &labels, int H) {
        QStringList out;
        for (const axislabels::Label &l : labels)
            if (l.box.y() == H - 12)
                out << l.text;
        return out.join(QLatin1Char(' '));
    };
    // Ticks 19.3 pixels apart: the hundreds (18 wide) would stand 1.3 pixels apart, and the first
    // of them 4.3 from the "90" (12 wide); one character (6 pixels) of air is needed.
    const CascadeGeometry g = cascadeGeometry(800, 600, 4, QPoint(571, 316));
    const std::vector<axislabels::Label> labels = cascadeLabels(g, 28, 100, 1, width, 12);
    EXPECT_EQ(frequencies(labels, 600),
              "0 1 2 3 4 5 6 7 8 9 10 20 30 40 50 60 70 80 90 200 400 600 800 1000");
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0].box, QRect(27, 588, 6, 12)); // centred on x = 30
    const auto amplitude = [](const std::vector<axislabels::Label> &l) {
        return std::count_if(l.begin(), l.end(), [](const axislabels::Label &x) { return x.box.y() != 588; });
    };
    // 100 .. 0 every 25 pixels; the base line's own "0" would fall on the last of them.
    EXPECT_EQ(amplitude(labels), 11);
    // Twice as wide: every number stays.
    const std::vector<axislabels::Label> wide = cascadeLabels(cascadeGeometry(1600, 600, 4, QPoint(1142, 316)), 28,
                                                              100, 1, width, 12);
    EXPECT_EQ(frequencies(wide, 600).split(QLatin1Char(' ')).size(), 29);
}

TEST_F(CascadeLayout, BlocksAndTheirTransforms)
{
    EXPECT_EQ(cascadeBlockLength(32768, 4), 8192);
    EXPECT_EQ(cascadeBlockLength(1000, 32), 31);
    EXPECT_EQ(cascadeBlockLength(1000, 16), 62); // 62.5 to the even neighbour
    EXPECT_EQ(cascadeTransformLength(1024, 512), 512);
    EXPECT_EQ(cascadeTransformLength(8192, 65536), 8192);
    EXPECT_EQ(cascadeTransformLength(31, 65536), 16); // not a power of two: the largest that fits
    EXPECT_EQ(cascadeTransformLength(1, 65536), 0);
    EXPECT_EQ(cascadeTransformLength(1024, 0), 0);
}

TEST_F(CascadeLayout, BlockSpectraUseTheirOwnBuffers)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 32768;
    s.BlockSizeFFT = 512;
    s.FreqDesc = 5120;
    s.Ku(3) = 2.0f;
    for (int i = 1; i <= 32768; ++i)
        s.SignalData(3, i) = static_cast<int16_t>(i % 1000);
    // The shared spectrum results the other views show.
    s.SpectrAmp(1) = 11;
    s.SpectrMax = 77;
    s.SpectrLines = 123;
    s.StepDesc = 0.5;
    s.SpectrRe(0) = 5;

    CascadeBlockSpectrum b;
    ASSERT_TRUE(b.computeBlock(s, spectrtest::fakeKernels(), 3, 2, cascadeBlockLength(32768, 32)));
    // Block 2 of 32: samples 2049.. of 1024-sample blocks; only the first 512 enter the transform.
    ASSERT_EQ(spectrtest::copyCalls.size(), 1u);
    EXPECT_EQ(spectrtest::copyCalls[0].first, 2049);
    EXPECT_EQ(spectrtest::copyCalls[0].last, 2560);
    EXPECT_EQ(spectrtest::fftCounts, std::vector<int32_t>{512});
    EXPECT_EQ(spectrtest::spectrLengths, std::vector<int32_t>{512});
    EXPECT_EQ(b.lines(), 256);
    EXPECT_DOUBLE_EQ(b.step(), 10.0);
    EXPECT_EQ(b.amp(1), 2050 % 1000);
    EXPECT_EQ(s.SpectrAmp(1), 11);
    EXPECT_EQ(s.SpectrMax, 77);
    EXPECT_EQ(s.SpectrLines, 123);
    EXPECT_EQ(s.StepDesc, 0.5);
    EXPECT_EQ(s.SpectrRe(0), 5);

    // The overall maximum runs over every block, over what enters each transform.
    for (int i = 1; i <= 32768; ++i)
        s.SignalData(3, i) = 1;
    s.SignalData(3, 2 * 8192 + 1 + 7) = 900;  // line 7 of block 2
    s.SignalData(3, 1 * 8192 + 1 + 600) = 1000; // beyond block 1's 512 transformed samples
    spectrtest::reset();
    EXPECT_EQ(cascadeMaximum(s, spectrtest::fakeKernels(), 3, 4, b), 900);
    EXPECT_EQ(spectrtest::copyCalls.size(), 4u);
    EXPECT_EQ(spectrtest::copyCalls[3].first, 3 * 8192 + 1);
    s.BlockSizeFFT = 0;
    EXPECT_EQ(cascadeMaximum(s, spectrtest::fakeKernels(), 3, 4, b), 0);

    // A last block running past the samples in use reads only those.
    s.BlockSizeFFT = 65536;
    s.SignalDataN = 1023; // blocks of 512 (511.5 to even): the second ends at 1024
    spectrtest::reset();
    ASSERT_TRUE(b.computeBlock(s, spectrtest::fakeKernels(), 3, 1, cascadeBlockLength(1023, 2)));
    EXPECT_EQ(spectrtest::copyCalls[0].first, 513);
    EXPECT_EQ(spectrtest::copyCalls[0].last, 1023);
    EXPECT_EQ(spectrtest::fftCounts, std::vector<int32_t>{512});
}

TEST_F(CascadeLayout, BlockTraceFollowsTheDecadesUpTo1000Hz)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 8192;
    s.BlockSizeFFT = 8192;
    s.FreqDesc = 8192; // two blocks of 4096: 2 Hz lines, 2048 of them, up to 4 kHz
    for (int i = 1; i <= 8192; ++i)
        s.SignalData(1, i) = 100;
    CascadeBlockSpectrum b;
    const CascadeGeometry g = cascadeGeometry(800, 600, 2, QPoint(571, 316));
    ASSERT_TRUE(b.computeBlock(s, spectrtest::fakeKernels(), 1, 1, cascadeBlockLength(8192, 2)));
    // Line k of block 1 reads sample 4096 + 1 + k: 100 everywhere, so 100 / 2 = 50 px high.
    const SpectrTrace bars = cascadeBlockTrace(g, 1, 37, b, 2.0, false);
    const SpectrTrace graph = cascadeBlockTrace(g, 1, 37, b, 2.0, true);
    ASSERT_FALSE(bars.bars.empty());
    EXPECT_EQ(graph.points.front(), QPoint(g.left(1), g.base(1)));
    // Bars and graph reach the same points; nothing lies beyond the 1000 Hz tick at X0.
    ASSERT_EQ(graph.points.size(), bars.bars.size() + 1);
    for (std::size_t i = 0; i < bars.bars.size(); ++i) {
        EXPECT_EQ(graph.points[i + 1], QPoint(bars.bars[i].x, bars.bars[i].top));
        EXPECT_EQ(bars.bars[i].top, g.base(1) - 50);
    }
    EXPECT_LE(bars.bars.back().x, g.left(1) + g.Lx);
    EXPECT_FALSE(bars.pitches.set[3]);
    // Five lines to 10 Hz: lines 1..4 at Lx x 10 / 37 / 5 apart, line 5 on the 10 Hz tick.
    EXPECT_EQ(bars.bars[0].x, pixel(g.left(1) + 541.0 * 10 / 37 / 5));
    EXPECT_EQ(bars.bars[4].x, pixel(g.left(1) + 541.0 * 10 / 37));

    // 0-10 Hz only: nothing beyond the first decade.
    const SpectrTrace first = cascadeBlockTrace(g, 1, 10, b, 2.0, false);
    EXPECT_EQ(first.bars.size(), 4u);
}
