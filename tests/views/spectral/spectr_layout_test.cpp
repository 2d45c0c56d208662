#include "core/modLookup.h"
#include "core/modValue.h"
#include "tests/views/spectral/spectrTestKernels.h"
#include "views/spectral/spectrLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// Every line lies where its frequency lies on the decade axis (100 pixels for 0-10 Hz, 90 for each
// further decade), the fine spectrum of a whole record as the coarse one of a small FFT block on a
// fast record, whose first lines lie tens of hertz apart (a 16.54 Hz step drew its first line on
// the 10 Hz tick; a 50.8 Hz step drew none). Positions written out from the axis' own scale.
TEST_F(SpectrLayout, SparseLinesLieAtTheirFrequencies)
{
    const auto axisX = [](double f) {
        if (f <= 10)
            return 10 * f;
        if (f <= 100)
            return 100 + (f - 10);
        if (f <= 1000)
            return 190 + (f - 100) / 10;
        return 280 + (f - 1000) / 100;
    };
    struct Case {
        double step;
        int32_t lines;
        int decades;
    };
    const Case cases[] = {{1.0, 5000, 4}, {0.082, 200000, 4}, {5.23, 256, 4}, {16.54, 503, 4},
                          {50.79, 164, 4}, {195.3, 256, 3},   {1.0, 50, 4},   {3.3, 5000, 2}};
    for (const Case &c : cases) {
        std::vector<std::pair<int32_t, double>> placed;
        const LinePitches p =
            placeLines(100, 90, c.step, c.lines, c.decades, [&](int32_t n, double x) { placed.emplace_back(n, x); });
        const double top = std::pow(10.0, c.decades);
        int32_t expected = 0;
        while (expected + 1 < c.lines && (expected + 1) * c.step < top)
            ++expected;
        ASSERT_EQ(placed.size(), static_cast<std::size_t>(expected)) << c.step;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            ASSERT_EQ(placed[i].first, static_cast<int32_t>(i + 1)) << c.step;
            ASSERT_NEAR(placed[i].second, axisX((i + 1) * c.step), 1e-9) << c.step << " Hz, line " << i + 1;
        }
        // A decade's pitch is the pixels between its lines; one that holds none has none.
        const double widthPerHz[] = {10, 1, 0.1, 0.01};
        for (int d = 0; d < 4; ++d) {
            const double lo = d == 0 ? 0 : std::pow(10.0, d), hi = std::pow(10.0, d + 1);
            const bool holds = d < c.decades && std::any_of(placed.begin(), placed.end(), [&](const auto &l) {
                                   return l.first * c.step >= lo && l.first * c.step < hi;
                               });
            EXPECT_EQ(p.set[d], holds) << c.step << " Hz, decade " << d + 1;
            if (holds)
                EXPECT_NEAR(p.pitch[d], c.step * widthPerHz[d], 1e-12) << c.step << " Hz, decade " << d + 1;
        }
    }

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
    EXPECT_NEAR(t.pitches.pitch[0], 0.082 * 200 / 10, 1e-12); // the pixels between lines 0.082 Hz apart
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
