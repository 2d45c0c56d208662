#include "core/modLookup.h"
#include "core/modValue.h"
#include "tests/views/spectral/spectrTestKernels.h"
#include "views/spectral/spectrLayout.h"

#include <gtest/gtest.h>

using namespace spectrview;

class SpectrLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        spectrtest::reset();
    }
    void TearDown() override { resetMeasurementState(); }
};

TEST_F(SpectrLayout, FullScaleIsTheFirstStepAboveTheMaximum)
{
    struct Case {
        int32_t max;
        std::optional<int32_t> scale;
    };
    const Case cases[] = {{0, 10},        {1000, 2000},      {50, 100},   {49, 50},
                          {4999999, 5000000}, {5000000, {}}, {3200, 5000}, {-5, 10}};
    for (const Case &c : cases)
        EXPECT_EQ(spectrFullScale(c.max, modValue.ScaleSteps), c.scale) << c.max;
}

TEST_F(SpectrLayout, DecadeAxisAndGrid)
{
    const FreqAxis a = freqAxis(370, 37);
    EXPECT_DOUBLE_EQ(a.x(0), 0);
    EXPECT_DOUBLE_EQ(a.x(10), 100);
    EXPECT_DOUBLE_EQ(a.x(30), 120);
    EXPECT_DOUBLE_EQ(a.x(1000), 280);
    EXPECT_DOUBLE_EQ(a.x(10000), 370);
    // D1 and D come from whole products: 1000 x 10 / 28 and 1000 x 9 / 28.
    EXPECT_DOUBLE_EQ(freqAxis(1000, 28).x(100), 10000.0 / 28 + 9000.0 / 28);
    EXPECT_FALSE(freqAxis(370, 0).valid());

    const std::vector<GridLine> f = frequencyGrid(370, 37);
    ASSERT_EQ(f.size(), 38u);
    const int32_t labels[] = {0, 1, 9, 10, 20, 90, 100, 200, 900, 1000, 2000, 10000};
    const int at[] = {0, 1, 9, 10, 11, 18, 19, 20, 27, 28, 29, 37};
    for (std::size_t i = 0; i < std::size(at); ++i) {
        EXPECT_EQ(f[at[i]].value, labels[i]);
        EXPECT_DOUBLE_EQ(f[at[i]].pos, at[i] * 10.0);
    }

    const std::vector<GridLine> amp = amplitudeGrid(100, 10);
    ASSERT_EQ(amp.size(), 11u);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(amp[i], (GridLine{i * 10.0, 10 - i}));
    EXPECT_EQ(amplitudeGrid(100, 50)[1].value, 45);
    EXPECT_EQ(amplitudeGrid(100, 20)[9].value, 2);
}

TEST_F(SpectrLayout, HarmonicAndProbeLinesStopAboveTheTopFrequency)
{
    const std::vector<double> three = harmonicFrequencies(3, 1.38);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_DOUBLE_EQ(three[2], 3 * 1.38);
    const std::vector<double> twenty = harmonicFrequencies(20, 600);
    ASSERT_EQ(twenty.size(), 16u);
    EXPECT_DOUBLE_EQ(twenty.back(), 9600);
    EXPECT_TRUE(harmonicFrequencies(5, -1).empty());

    modValue.ProbeFreq.fill(-1);
    const float probes[] = {5, -1, 12000, 20};
    for (int k = 1; k <= 4; ++k)
        modValue.ProbeFreq(k, 7) = probes[k - 1];
    EXPECT_EQ(probeLineFrequencies(modValue, 7), std::vector<double>{5});
}

TEST_F(SpectrLayout, NormZonesOnTheAxis)
{
    // 370 pixels over 0-10 kHz, 200 high, one amplitude unit per pixel.
    const std::vector<ZoneLine> zones = zoneLines(freqAxis(370, 37), 200, 1.0);
    ASSERT_EQ(zones.size(), 5u);
    const std::vector<QPoint> red = {{0, 20}, {10, 20}, {100, 64}, {120, 160}};
    EXPECT_EQ(zones[0].points, red);
    EXPECT_EQ(zones[4].points, (std::vector<QPoint>{{120, 160}, {370, 160}}));
    EXPECT_EQ(zones[3].color, 0x00FF00);
}

TEST_F(SpectrLayout, SparseLinesFollowTheDecades)
{
    // 1 Hz lines on 370 pixels over 0-10 kHz: 10 px per line up to 10 Hz, then 90 px over
    // lines 10..98, 90 px over 99..1000 and 90 px over the rest.
    std::vector<std::pair<int32_t, double>> placed;
    const LinePitches p =
        placeLines(100, 90, 1.0, 5000, 4, [&](int32_t n, double x) { placed.emplace_back(n, x); });
    EXPECT_DOUBLE_EQ(p.pitch[0], 10);
    EXPECT_DOUBLE_EQ(p.pitch[1], 90.0 / (99 - 10));
    EXPECT_DOUBLE_EQ(p.pitch[2], 90.0 / (1000 - 99));
    EXPECT_DOUBLE_EQ(p.pitch[3], 90.0 / (10000 - 1000)); // N4 before its cap, N3 after it
    ASSERT_EQ(placed.size(), 4999u);                      // lines 1..4999
    for (std::size_t i = 0; i < placed.size(); ++i)
        ASSERT_EQ(placed[i].first, static_cast<int32_t>(i + 1));
    EXPECT_DOUBLE_EQ(placed[0].second, 10);
    EXPECT_DOUBLE_EQ(placed[9].second, 100);              // line 10 on the 10 Hz line
    EXPECT_NEAR(placed[98].second, 190, 1e-9);            // line 99 on the 100 Hz line
    EXPECT_NEAR(placed[999].second, 280, 1e-9);               // line 1000 on the 1000 Hz line
    EXPECT_NEAR(placed[1000].second, 280 + 90.0 / 901, 1e-9); // the last third-decade step

    // Caps: 50 lines end the spectrum inside the second decade.
    placed.clear();
    placeLines(100, 90, 1.0, 50, 4, [&](int32_t n, double x) { placed.emplace_back(n, x); });
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed.back().first, 49);

    // A second decade of a single line ends the spectrum.
    placed.clear();
    const LinePitches wide = placeLines(100, 90, 45.0, 5000, 4, [&](int32_t n, double x) { placed.emplace_back(n, x); });
    EXPECT_TRUE(placed.empty());
    EXPECT_FALSE(wide.set[1]);

    // A step that is not a positive number places nothing.
    for (double bad : {0.0, -1.0, std::nan("")})
        EXPECT_FALSE(placeLines(100, 90, bad, 5000, 4, [&](int32_t, double) { FAIL(); }).set[0]);
}

TEST_F(SpectrLayout, RegimeByTheFirstDecadePitch)
{
    MeasurementState &s = modValue;
    s.StepDesc = 0.082;
    s.SpectrLines = 50000;
    s.SpectrGridCount = 28;
    EXPECT_EQ(firstDecadeLines(0.082, 50000), 122);
    EXPECT_EQ(firstDecadeLines(0.082, 100), 100);
    EXPECT_EQ(firstDecadeLines(100, 100), 1);
    std::vector<int32_t> columns;
    const SpectrKernels k = spectrtest::fakeKernels();

    SpectrTrace t = spectrumTrace({560, 200, 1.0, false}, s, k, columns);
    EXPECT_FALSE(t.dense);
    EXPECT_NEAR(t.pitches.pitch[0], 200.0 / 122, 1e-12);
    EXPECT_TRUE(spectrtest::buildCalls.empty());

    t = spectrumTrace({200, 200, 1.0, false}, s, k, columns);
    EXPECT_TRUE(t.dense);
    EXPECT_EQ(spectrtest::buildCalls.size(), 1u);
}

TEST_F(SpectrLayout, DenseColumnsComeFromTheLibraryReduction)
{
    MeasurementState &s = modValue;
    s.StepDesc = 0.001;
    s.SpectrLines = 524288;
    s.SpectrGridCount = 37;
    // Wider than the fixed 10001-entry buffer once was: the reduction writes W + 1 entries.
    const int W = 12000, H = 300;
    spectrtest::columnTops = {{0, 250}, {5, 10}, {W - 1, 100}};
    std::vector<int32_t> columns;
    SpectrTrace t = spectrumTrace({W, H, 2.5, false}, s, spectrtest::fakeKernels(), columns);
    ASSERT_EQ(spectrtest::buildCalls.size(), 1u);
    const spectrtest::BuildSpectrCall &c = spectrtest::buildCalls[0];
    EXPECT_EQ(c.width, W);
    EXPECT_EQ(c.height, H - 1);
    EXPECT_EQ(c.scale, 2.5);
    EXPECT_EQ(c.lines, 524288);
    EXPECT_EQ(c.gridCount, 37);
    EXPECT_EQ((std::vector<int32_t>(c.divs, c.divs + 4)), (std::vector<int32_t>{10, 9, 9, 9}));
    EXPECT_EQ(columns.size(), static_cast<std::size_t>(W + 1));
    EXPECT_TRUE(t.dense);
    EXPECT_EQ(t.pitches.pitch[3], 0.0625);
    // Bars only where a line reached; the empty columns stay on the base row and paint nothing.
    EXPECT_EQ(t.bars, (std::vector<Bar>{{0, H - 1, 250}, {5, H - 1, 10}, {W - 1, H - 1, 100}}));

    // The graph walks every column from the base row at the left edge.
    t = spectrumTrace({W, H, 2.5, true}, s, spectrtest::fakeKernels(), columns);
    ASSERT_GE(t.points.size(), 4u);
    EXPECT_EQ(t.points[0], QPoint(0, H - 1));
    EXPECT_EQ(t.points[1], QPoint(0, 250));
    EXPECT_EQ(t.points.back(), QPoint(W - 1, 100));

    // Without the reduction's pitches for the decades it did not reach, the earlier ones stay.
    s.SpectrGridCount = 19;
    t = spectrumTrace({W, H, 2.5, false}, s, spectrtest::fakeKernels(), columns);
    EXPECT_TRUE(t.pitches.set[1]);
    EXPECT_FALSE(t.pitches.set[2]);
}

TEST_F(SpectrLayout, SparseBarsAndGraphShareTheirPoints)
{
    MeasurementState &s = modValue;
    s.StepDesc = 1;
    s.SpectrLines = 20;
    s.SpectrGridCount = 10;
    for (int n = 1; n <= 20; ++n)
        s.SpectrAmp(n) = n * 10;
    std::vector<int32_t> columns;
    // 0-10 Hz over 370 px: 37 px per line; amplitude 1 per pixel; base row 199.
    const SpectrTrace bars = spectrumTrace({370, 200, 1.0, false}, s, spectrtest::fakeKernels(), columns);
    ASSERT_EQ(bars.bars.size(), 9u); // lines 1..9; line 0 and line 10 (10 Hz) are not in the first decade
    EXPECT_EQ(bars.bars[0], (Bar{37, 199, 199 - 10 - 1}));
    EXPECT_EQ(bars.bars[8], (Bar{333, 199, 199 - 90 - 1}));
    const SpectrTrace graph = spectrumTrace({370, 200, 1.0, true}, s, spectrtest::fakeKernels(), columns);
    ASSERT_EQ(graph.points.size(), 10u);
    EXPECT_EQ(graph.points[0], QPoint(0, 199));
    EXPECT_EQ(graph.points[1], QPoint(37, 189));
}

TEST_F(SpectrLayout, ColumnsSharedByManyLinesKeepWhatShows)
{
    SpectrTrace t;
    TraceCollector c(t);
    c.bar(3, 99, 90);
    c.bar(3, 99, 40);
    c.bar(3, 99, 70);
    c.bar(4, 99, 80);
    c.finish();
    EXPECT_EQ(t.bars, (std::vector<Bar>{{3, 99, 40}, {4, 99, 80}}));

    SpectrTrace g;
    TraceCollector d(g);
    for (QPoint p : {QPoint(0, 99), QPoint(1, 50), QPoint(1, 90), QPoint(1, 20), QPoint(1, 60), QPoint(2, 70)})
        d.point(p);
    d.finish();
    EXPECT_EQ(g.points, (std::vector<QPoint>{{0, 99}, {1, 50}, {1, 90}, {1, 20}, {1, 60}, {2, 70}}));

    SpectrTrace h;
    TraceCollector e(h);
    for (int y : {50, 55, 52, 90, 91, 30, 60})
        e.point({1, y});
    e.finish();
    EXPECT_EQ(h.points, (std::vector<QPoint>{{1, 50}, {1, 91}, {1, 30}, {1, 60}}));
}

TEST_F(SpectrLayout, PixelsStayPaintable)
{
    EXPECT_EQ(pixel(2.5), 2);
    EXPECT_EQ(pixel(3.5), 4);
    EXPECT_EQ(pixel(-0.5), 0);
    EXPECT_EQ(pixel(std::nan("")), 0);
    EXPECT_EQ(pixel(1e300), 1 << 24);
    EXPECT_EQ(pixel(-INFINITY), -(1 << 24));
}
