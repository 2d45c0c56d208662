#include "core/modLookup.h"
#include "core/modValue.h"
#include "tests/views/spectral/spectrTestKernels.h"
#include "core/axisLabels.h"
#include "views/spectral/spectrRender.h"
#include "views/signal/lineRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace spectrview;

namespace {

constexpr QRgb kBack = 0xFF808080;   // the gradient stand-in: mid grey
constexpr int32_t kChannel = 0x0000FF; // red (0x00BBGGRR)

} // namespace

class SpectrRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        spectrtest::smallSpectrum(2); // 370 px: 10 px per grid division; full scale 10 over 200 px
        MeasurementState &s = modValue;
        s.ChannelColor(2) = kChannel;
        s.FreqOneGarmonic = 15;
        s.ColorGrid = 0x3F3F3F;
        s.ColorText = 0x3F3F3F;
        s.ColorLinesGarmonic = 0x00FF00;
        s.ColorLinesProbeFreq = 0xFF00FF;
        s.ProbeFreq.fill(-1);
        in.background = QImage(370, 200, QImage::Format_RGB32);
        in.background.fill(kBack);
    }
    void TearDown() override { resetMeasurementState(); }

    SpectrDrawResult draw(QSize size = {370, 200})
    {
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        return renderSpectr(image, in, modValue, spectrtest::fakeKernels(), columns);
    }
    QRgb at(int x, int y) const { return image.pixel(x, y); }

    SpectrDrawInput in;
    QImage image;
    std::vector<int32_t> columns;
};

TEST_F(SpectrRender, EarlyStopsLeaveTheClearedBackground)
{
    MeasurementState &s = modValue;
    s.BlockSizeFFTa = 0;
    s.BlockSizeFFTr = 0;
    EXPECT_EQ(draw().stop, SpectrDrawResult::Stop::NoAnalysis);
    EXPECT_EQ(image, in.background);

    s.BlockSizeFFTr = 512;
    EXPECT_EQ(draw({370, 49}).stop, SpectrDrawResult::Stop::Small);
    EXPECT_EQ(at(0, 0), kBack);

    s.SpectrMax = 5000000;
    EXPECT_EQ(draw().stop, SpectrDrawResult::Stop::NoScale);
    EXPECT_EQ(image, in.background);

    s.SpectrMax = 5;
    s.SpectrGridCount = 0;
    EXPECT_EQ(draw().stop, SpectrDrawResult::Stop::NoAxis);
}

TEST_F(SpectrRender, FrameGridLinesAndSpectrum)
{
    in.options.garmonicaN = 1;
    const SpectrDrawResult r = draw();
    ASSERT_TRUE(r.complete());
    EXPECT_EQ(r.fullScale, 10);
    EXPECT_DOUBLE_EQ(r.amplitudePerPixel, 0.05);
    EXPECT_EQ(modValue.UnitName, "мкм");
    const QRgb grid = bgrColor(0x3F3F3F).rgb(), red = bgrColor(kChannel).rgb();
    EXPECT_EQ(at(0, 100), grid);
    EXPECT_EQ(at(369, 100), grid);
    EXPECT_EQ(at(150, 199), grid);
    // Line 3 at 3 Hz (x 30), amplitude 5 of 10 over 200 px: rows 99..198 above the frame row.
    EXPECT_EQ(at(30, 150), red);
    EXPECT_EQ(at(30, 99), red);
    EXPECT_NE(at(30, 98), red);
    EXPECT_NE(at(40, 150), red);
    // The first harmonic at 15 Hz: x 105, over the whole height.
    EXPECT_EQ(at(105, 50), bgrColor(0x00FF00).rgb());
    EXPECT_EQ(at(105, 1), bgrColor(0x00FF00).rgb());
}

TEST_F(SpectrRender, ZonesOnlyOnVibrationChannels)
{
    in.options.evaluation = 1;
    modValue.SpectrMax = 45; // full scale 50: 40 lies at y = 200 - 40 x 4 = 40
    draw();
    EXPECT_EQ(at(250, 40), bgrColor(0x0000FF).rgb());
    modValue.ChannelType(2) = 0;
    draw();
    EXPECT_NE(at(250, 40), bgrColor(0x0000FF).rgb());
    in.options.evaluation = 2;
    modValue.ChannelType(2) = 1;
    draw();
    EXPECT_NE(at(250, 40), bgrColor(0x0000FF).rgb());
}

TEST_F(SpectrRender, TachometerChannelGetsNoSpectrum)
{
    modValue.ChannelType(2) = 3;
    in.options.linesProbeFreq = true;
    modValue.ProbeFreq(1, 2) = 25; // x 100 + 15 = 115
    ASSERT_TRUE(draw().complete());
    EXPECT_NE(at(30, 150), bgrColor(kChannel).rgb());
    EXPECT_EQ(at(115, 150), bgrColor(0xFF00FF).rgb());
    EXPECT_EQ(at(0, 100), bgrColor(0x3F3F3F).rgb());
}

TEST_F(SpectrRender, CopyModeMasksTheLinesIntoThePicture)
{
    in.options.garmonicaN = 1;
    in.background.fill(QColor(255, 0, 255)); // magenta AND green is black
    draw();
    EXPECT_EQ(at(105, 50), QColor(0, 255, 0).rgb());
    modValue.SpectrCopyMode = true;
    draw();
    EXPECT_EQ(at(105, 50), QColor(0, 0, 0).rgb());
}

// A narrow picture leaves out the frequency labels that would run together ("1020304050"), and
// amplitude labels that would meet them; its grid lines stay. A wide one shows every label but
// those the picture's edges would cut.
TEST_F(SpectrRender, LabelsThatWouldRunTogetherAreLeftOut)
{
    modValue.UnitDivisor = 1;
    modValue.SpectrGridCount = 28;
    const QFontMetrics fm{QFont()};
    const auto box = [&fm](const SpectrLabel &l) {
        return QRect(l.topLeft, QSize(fm.horizontalAdvance(l.text), fm.height()));
    };
    const std::vector<SpectrLabel> all = spectrLabels(modValue, 295, 103, 200, fm.height());
    const std::vector<SpectrLabel> shown = spectrShownLabels(modValue, 295, 103, 200, axislabels::TextMeasures(QFont()));
    EXPECT_LT(shown.size(), all.size());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().text, "0");
    EXPECT_EQ(shown.front().topLeft, all.front().topLeft);
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t k = i + 1; k < shown.size(); ++k)
            EXPECT_FALSE(axislabels::tooClose(box(shown[i]), box(shown[k]), fm.horizontalAdvance(QStringLiteral("0"))))
                << shown[i].text.toStdString() << " " << shown[k].text.toStdString();
    // 103 pixels high: lines 10.3 pixels apart, too close for labels one above the other; the
    // values shown are evenly spaced (every k-th line from the foot).
    std::vector<int> values;
    for (const SpectrLabel &l : shown)
        if (l.topLeft.x() == 2)
            values.push_back(l.text.toInt());
    ASSERT_GE(values.size(), 2u);
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_EQ(values[i - 1] - values[i], values[0] - values[1]) << values[i];
    EXPECT_EQ(values.back() % (values[0] - values[1]), 0);
    // The same 28 divisions over 3000 pixels: every label at its own place.
    const std::vector<SpectrLabel> wide = spectrShownLabels(modValue, 3000, 400, 200, axislabels::TextMeasures(QFont()));
    std::vector<SpectrLabel> everyOne = spectrLabels(modValue, 3000, 400, 200, fm.height());
    // The amplitude 0 sits on the lower edge: wholly below the picture.
    ASSERT_EQ(everyOne.back().text, "0");
    EXPECT_EQ(everyOne.back().topLeft.y(), 400);
    const auto outside = [&](const SpectrLabel &l) { return !QRect(0, 0, 3000, 400).contains(box(l)); };
    const std::size_t before = everyOne.size();
    everyOne.erase(std::remove_if(everyOne.begin(), everyOne.end(), outside), everyOne.end());
    EXPECT_GE(before - everyOne.size(), 1u);
    EXPECT_LE(before - everyOne.size(), 2u);
    ASSERT_EQ(wide.size(), everyOne.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        EXPECT_EQ(wide[i].text, everyOne[i].text);
        EXPECT_EQ(wide[i].topLeft, everyOne[i].topLeft);
    }
    // The last frequency's line is the right edge: its label would lie past it.
    EXPECT_TRUE(std::none_of(wide.begin(), wide.end(), [](const SpectrLabel &l) { return l.text == "1000"; }));
}

// A spectrum rising at 1 Hz (x 10) to half the full scale (rows 99..198): the amplitude labels at
// the left edge that it runs through are left out, those above it stay. The frequency labels at the
// foot stand on the picture's ground, the spectral lines there giving way to them.
TEST_F(SpectrRender, AmplitudeLabelsGiveWayToTheSpectrumFrequencyLabelsStandOnTheGround)
{
    MeasurementState &s = modValue;
    s.UnitDivisor = 1;
    const QFontMetrics fm(in.font);
    const auto amplitudeLabels = [&](const SpectrTrace &trace) {
        std::vector<QString> texts;
        for (const SpectrLabel &l : spectrShownLabels(s, 370, 200, 10, axislabels::TextMeasures(in.font), &trace, 1))
            if (l.topLeft.x() == 2)
                texts.push_back(l.text);
        return texts;
    };
    // Labels every 20 rows from the top ("10" at 0 .. "0" at 200), fm.height() rows high, those
    // the trace leaves clear.
    const auto expectedLabels = [&](const std::function<bool(QRect)> &clear) {
        std::vector<QString> texts;
        for (int k = 0; k <= 10; ++k) {
            const int y = 20 * k;
            const QRect box(2, y, fm.horizontalAdvance(QString::number(10 - k)), fm.height());
            const bool inside = box.bottom() < 200 - fm.height(); // above the frequency labels' row
            if (clear(box) && inside && (k == 0 || y - 20 * (k - 1) >= fm.height()))
                texts.push_back(QString::number(10 - k));
        }
        return texts;
    };
    SpectrTrace trace;
    trace.bars = {{10, 199, 99}};
    const std::vector<QString> expected =
        expectedLabels([](QRect box) { return box.bottom() < 99 || box.right() < 10; });
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(amplitudeLabels(trace), expected);
    // As a graph: a level stretch across the picture on row 50 (the labels on it give way), and a
    // peak far right of the labels (nothing gives way to it).
    SpectrTrace graph;
    graph.graph = true;
    graph.points = {{0, 50}, {300, 50}, {310, 5}, {320, 50}, {369, 50}};
    const std::vector<QString> level = expectedLabels([](QRect box) { return box.top() > 50 || box.bottom() < 50; });
    ASSERT_NE(level.size(), expectedLabels([](QRect) { return true; }).size());
    EXPECT_EQ(amplitudeLabels(graph), level);

    // A line at 2 Hz (x 20), under the frequency label "2".
    s.SpectrAmp(2) = 5;
    ASSERT_TRUE(draw().complete());
    const QRgb red = bgrColor(kChannel).rgb();
    const std::vector<SpectrLabel> shown = spectrShownLabels(s, 370, 200, 10, axislabels::TextMeasures(in.font));
    const auto two = std::find_if(shown.begin(), shown.end(), [](const SpectrLabel &l) { return l.text == "2"; });
    ASSERT_NE(two, shown.end());
    EXPECT_EQ(two->topLeft.x(), 20);
    const axislabels::Ground ground = axislabels::groundOf(in.background, fm, labelBox(*two, axislabels::TextMeasures(in.font)), two->text);
    ASSERT_FALSE(ground.rect.isEmpty());
    EXPECT_TRUE(ground.rect.contains(20, ground.rect.center().y()));
    for (int y = ground.rect.top(); y <= ground.rect.bottom(); ++y)
        for (int x = ground.rect.left(); x <= ground.rect.right(); ++x)
            EXPECT_NE(at(x, y), red) << x << "," << y;
    EXPECT_EQ(at(20, ground.rect.top() - 1), red); // the line runs on above the label
    EXPECT_EQ(at(20, 120), red);
}

TEST_F(SpectrRender, LabelsReadTheScaleInTheChosenUnit)
{
    modValue.UnitDivisor = 1;
    const std::vector<SpectrLabel> labels = spectrLabels(modValue, 370, 200, 10, 12);
    ASSERT_EQ(labels.size(), 38u + 11u);
    EXPECT_EQ(labels[0].topLeft, QPoint(0, 188));
    EXPECT_EQ(labels[37].text, "10000");
    EXPECT_EQ(labels[38].text, "10");
    EXPECT_EQ(labels[38].topLeft, QPoint(2, 0));
    EXPECT_EQ(labels.back().text, "0");
    modValue.UnitDivisor = 1000;
    EXPECT_EQ(spectrLabels(modValue, 370, 200, 5000, 12)[39].text, "4,5");
}

// One-pixel bars written straight into the picture cover the pixels a flat-capped one-pixel pen
// covers: upward and downward bars, bars of one pixel, none, and bars that run off the picture.
TEST(SpectrBars, WrittenStraightAreThePensBars)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(-3, 123), y(-40, 140);
    QImage painted(120, 100, QImage::Format_RGB32), straight(120, 100, QImage::Format_RGB32);
    painted.fill(Qt::white);
    straight.fill(Qt::white);
    std::vector<std::pair<QPoint, QPoint>> bars = {{{5, 50}, {5, 50}}, {{6, 50}, {6, 49}}, {{7, 49}, {7, 50}},
                                                   {{8, 99}, {8, 0}},  {{9, 0}, {9, 99}},  {{10, 150}, {10, -20}}};
    for (int i = 0; i < 400; ++i) {
        const int at = x(random);
        bars.push_back({QPoint(at, y(random)), QPoint(at, y(random))});
    }
    QPainter p(&painted);
    QPen pen(QColor(200, 30, 60));
    pen.setWidth(1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    for (const auto &[from, to] : bars) {
        drawLineExclusive(p, from, to);
        signalview::rasterLine(straight, from, to, QColor(200, 30, 60).rgb());
    }
    p.end();
    EXPECT_EQ(painted, straight);
}
