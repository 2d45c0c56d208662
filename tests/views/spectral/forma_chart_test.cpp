#include "core/modValue.h"
#include "tests/support/LayoutChecks.h"
#include "views/spectral/formaChartModel.h"
#include "views/spectral/formaRender.h"

#include <QFont>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace forma;

namespace {

// "12345" is 30 pixels wide, "123456" 40, any other text 6 pixels a character; 12 pixels high.
TextMetrics metrics()
{
    TextMetrics tm;
    tm.width = [](const QString &t) {
        if (t == QStringLiteral("12345"))
            return 30;
        if (t == QStringLiteral("123456"))
            return 40;
        return 6 * static_cast<int>(t.size());
    };
    tm.height = 12;
    return tm;
}

constexpr int32_t kGreen = 0x00FF00;

// The pixels a box's outline covers with a one-pixel pen: its two corners and all between.
QRect outline(const Box &b)
{
    return QRect(QPoint(std::min(b.a.x(), b.b.x()), std::min(b.a.y(), b.b.y())),
                 QPoint(std::max(b.a.x(), b.b.x()), std::max(b.a.y(), b.b.y())));
}

class ChartPlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        modValue.ColorGrid = 0x404040;
        modValue.Polus = 72;
    }
    void TearDown() override { resetMeasurementState(); }
    DiagramPlan chart(int S = 5, DiagramOptions o = {}, int k = 0)
    {
        return planFormaRotorDiagram(modValue, 700, 400, k, S, o, metrics());
    }
    SpectrFormsPlan spectrum(int k = 0, bool values = false)
    {
        return planFormaSpectrForms(modValue, 600, 400, k, values, metrics());
    }
};

TEST_F(ChartPlan, ScaleAndPitch)
{
    const DiagramPlan p = chart();
    ASSERT_TRUE(p.draw);
    EXPECT_EQ(p.yc, 200);
    EXPECT_DOUBLE_EQ(p.u, 34);
    const int ys[] = {30, 64, 98, 132, 166, 200, 234, 268, 302, 336, 370};
    const char *labels[] = {"5", "4", "3", "2", "1", "0", "-1", "-2", "-3", "-4", "-5"};
    ASSERT_EQ(p.scaleLines.size(), 11u);
    ASSERT_EQ(p.scaleLabels.size(), 22u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(p.scaleLines[i].a, QPoint(30, ys[i])) << i;
        EXPECT_EQ(p.scaleLines[i].b, QPoint(670, ys[i])) << i;
        EXPECT_EQ(p.scaleLabels[2 * i].text, QString::fromLatin1(labels[i])) << i;
        EXPECT_EQ(p.scaleLabels[2 * i + 1].text, QString::fromLatin1(labels[i])) << i;
        EXPECT_EQ(p.scaleLabels[2 * i + 1].at.x(), 670 + p.scaleLabels[2 * i].at.x()) << i;
    }
    EXPECT_EQ(p.scaleLabels[0].at, QPoint(12, 24));
    EXPECT_NEAR(p.pitch, 8.83, 0.005);
    ASSERT_EQ(p.bars.size(), 72u);
    EXPECT_EQ(p.bars[0].a, QPoint(34, 200));
    EXPECT_EQ(p.bars[0].b.x(), 39);
    EXPECT_EQ(p.bars[71].b.x(), 666);
    EXPECT_EQ(p.poleNumbers[0].text, QStringLiteral("1"));
    // Under the plot area (its lower edge at 370), centred under pole 1's bar: x0 + p/4 - 3.
    EXPECT_EQ(p.poleNumbers[0].at, QPoint(34, 374));
    EXPECT_EQ(p.axes[0].a, QPoint(30, 30));
    EXPECT_EQ(p.axes[1].b, QPoint(670, 370));
}

TEST_F(ChartPlan, ToleranceLinesByScale)
{
    struct Case {
        int S;
        size_t lines;
        std::vector<std::pair<int, int32_t>> tolerance;
    };
    const Case cases[] = {
        {2, 5, {}},
        {5, 11, {{98, kYellow}, {302, kYellow}}},
        {8, 17, {{136, kYellow}, {264, kYellow}, {30, kRed}, {370, kRed}}},
    };
    DiagramOptions o;
    o.tolerance = true;
    for (const Case &c : cases) {
        const DiagramPlan p = chart(c.S, o);
        EXPECT_EQ(p.scaleLines.size(), c.lines) << c.S;
        ASSERT_EQ(p.toleranceLines.size(), c.tolerance.size()) << c.S;
        for (size_t i = 0; i < c.tolerance.size(); ++i) {
            EXPECT_EQ(p.toleranceLines[i].a.y(), c.tolerance[i].first) << c.S << " " << i;
            EXPECT_EQ(p.toleranceLines[i].color, c.tolerance[i].second) << c.S << " " << i;
        }
    }
    EXPECT_TRUE(chart(8).toleranceLines.empty());
}

TEST_F(ChartPlan, ValuesBeyondTheScaleAndColours)
{
    MeasurementState &s = modValue;
    s.Polus = 6;
    const double v[] = {6.5, 3.0, 3.01, 8.0, -8.0, 1e300};
    for (int i = 0; i < 6; ++i)
        s.FormaPolusPercent(0, i + 1) = v[i];
    DiagramOptions o;
    o.values = true;
    DiagramPlan p = chart(5, o);
    EXPECT_EQ(p.ends[0], 30);
    EXPECT_EQ(p.bars[0].b.y(), 30);
    EXPECT_EQ(p.values[0].text, QStringLiteral("6,50"));
    EXPECT_EQ(p.values[0].at.y(), 24); // centred on the plot area's edge
    const int32_t colours[] = {kYellow, kGreen, kYellow, kRed, kRed, kRed};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.bars[i].fill, colours[i]) << i;
        EXPECT_EQ(p.bars[i].pen, colours[i]) << i;
    }
    EXPECT_EQ(p.ends[4], 370);
    EXPECT_EQ(p.ends[5], 30);
    s.FormaPolusPercent(0, 1) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(chart().ends[0], 200);

    o.monotone = true;
    o.tolerance = true;
    p = chart(8, o);
    for (const Box &b : p.bars)
        EXPECT_EQ(b.fill, kCyan);
    EXPECT_EQ(p.toleranceLines[0].color, kYellow);
    EXPECT_EQ(p.toleranceLines[2].color, kRed);
}

TEST_F(ChartPlan, ExtendedViewAndPolyline)
{
    MeasurementState &s = modValue;
    s.Polus = 4;
    s.FormaPercentMax(2) = 2;
    s.FormaPercentMin(2) = -4;
    DiagramOptions o;
    o.extended = true;
    EXPECT_EQ(chart(5, o, 0).ranges.size(), 4u);
    EXPECT_TRUE(chart(5, o, 1).ranges.empty());
    const DiagramPlan bars = chart(5, o, 0);
    EXPECT_EQ(bars.ranges[1].a.y(), 132);
    EXPECT_EQ(bars.ranges[1].b.y(), 336);
    EXPECT_FALSE(bars.ranges[1].filled);
    EXPECT_EQ(bars.frame[0].width, 1);

    o.bars = false;
    DiagramPlan line = chart(5, o, 0);
    EXPECT_TRUE(line.bars.empty());
    ASSERT_EQ(line.polyline.size(), 4u);
    EXPECT_EQ(line.polyline[0].a, line.polyline[0].b); // starts on pole 1's point
    EXPECT_EQ(line.polyline[1].a, line.polyline[0].b);
    EXPECT_EQ(line.polyline[0].color, kCyan);
    EXPECT_EQ(line.points.size(), 12u); // the point, the maximum and the minimum of each pole
    EXPECT_EQ(line.points[4].a.y(), 132 - 2);
    EXPECT_TRUE(line.points[4].ellipse);
    EXPECT_EQ(line.frame[0].width, 2);
    EXPECT_EQ(chart(5, o, 1).points.size(), 4u);
}

TEST_F(ChartPlan, PoleCountsAndSmallPictures)
{
    MeasurementState &s = modValue;
    s.Polus = 500;
    EXPECT_EQ(chart().bars.size(), 199u);
    s.Polus = 0;
    DiagramOptions line;
    line.bars = false;
    EXPECT_TRUE(chart(5, line).polyline.empty());
    EXPECT_EQ(chart().frame.size(), 4u);
    EXPECT_FALSE(planFormaRotorDiagram(s, 49, 400, 0, 5, {}, metrics()).draw);
    EXPECT_FALSE(planFormaSpectrForms(s, 600, 49, 0, false, metrics()).draw);
}

// A short chart: scale lines 6 pixels apart for labels 12 high. The zero line keeps its labels,
// then outward by turns every line whose labels stand clear of those kept; every line is drawn.
// Pole numbers 8.8 pixels apart keep those that stand clear too.
TEST_F(ChartPlan, LabelsThatWouldOverlapAreLeftOut)
{
    const DiagramPlan p = planFormaRotorDiagram(modValue, 700, 120, 0, 5, {}, metrics());
    ASSERT_TRUE(p.draw);
    EXPECT_EQ(p.scaleLines.size(), 11u);
    QStringList left, right;
    for (std::size_t i = 0; i < p.scaleLabels.size(); ++i)
        (i % 2 ? right : left) << p.scaleLabels[i].text;
    const QStringList shown = {"", "4", "", "2", "", "0", "", "-2", "", "-4", ""};
    EXPECT_EQ(left, shown);
    EXPECT_EQ(right, shown);
    ASSERT_EQ(p.poleNumbers.size(), 72u);
    EXPECT_EQ(p.poleNumbers[0].text, QStringLiteral("1"));
    std::vector<QRect> kept;
    for (const Text &t : p.poleNumbers)
        if (!t.text.isEmpty())
            kept.push_back(textBox(t, metrics()));
    EXPECT_LT(kept.size(), 72u);
    for (std::size_t i = 1; i < kept.size(); ++i)
        EXPECT_GE(kept[i].left() - kept[i - 1].right() - 1, 6) << i; // one character between neighbours
    // Evenly spaced: pole 1 and every k-th after it.
    std::vector<int> numbers;
    for (const Text &t : p.poleNumbers)
        if (!t.text.isEmpty())
            numbers.push_back(t.text.toInt());
    ASSERT_GE(numbers.size(), 2u);
    const int k = numbers[1] - numbers[0];
    EXPECT_GT(k, 1);
    for (int n : numbers)
        EXPECT_EQ((n - 1) % k, 0) << n;
    // Wide enough: every pole keeps its number.
    const DiagramPlan wide = planFormaRotorDiagram(modValue, 2000, 400, 0, 5, {}, metrics());
    for (int i = 0; i < 72; ++i)
        EXPECT_EQ(wide.poleNumbers[i].text, QString::number(i + 1)) << i;
}

// Short tiles (about 60 pixels of picture): the chart keeps its plot the right way up, a text line
// either side of the zero line, a bar of a positive value above it; the pole numbers stand whole
// under the plot inside the picture, evenly spaced, on no line; the scale labels can be read.
TEST_F(ChartPlan, ShortChartStaysTheRightWayUp)
{
    MeasurementState &s = modValue;
    s.Polus = 24;
    for (int i = 1; i <= 24; ++i)
        s.FormaPolusPercent(0, i) = i % 2 ? 2.0 : -2.0;
    for (const int H : {50, 58, 60, 80}) {
        SCOPED_TRACE(H);
        const DiagramPlan p = planFormaRotorDiagram(s, 1666, H, 0, 5, {}, metrics());
        ASSERT_TRUE(p.draw);
        EXPECT_GT(p.u, 0);
        EXPECT_EQ(p.e, H > 50 ? 12 : 8); // at 50 pixels the pole numbers need all the margin
        EXPECT_LT(p.bars[0].b.y(), p.yc);
        EXPECT_GT(p.bars[1].b.y(), p.yc);
        std::vector<PictureLine> lines;
        for (const std::vector<Line> *group : {&p.axes, &p.scaleLines})
            for (const Line &l : *group)
                lines.push_back({QLine(l.a, l.b), l.width});
        std::vector<QRect> numbers, labels;
        std::vector<int> shown;
        for (const Text &t : p.poleNumbers)
            if (!t.text.isEmpty()) {
                numbers.push_back(textBox(t, metrics()));
                shown.push_back(t.text.toInt());
                EXPECT_GT(numbers.back().top(), p.yc + p.e) << t.text.toStdString();
            }
        EXPECT_EQ(shown.size(), 24u);
        for (const Text &t : p.scaleLabels)
            if (!t.text.isEmpty())
                labels.push_back(textBox(t, metrics()));
        EXPECT_FALSE(labels.empty());
        expectLabelsReadable(numbers, QSize(1666, H), 6, labels, {}, lines);
        expectLabelsReadable(labels, QSize(1666, H), 6);
    }
}

// Bars, marks and the polyline reach anywhere in the plot area and the points two pixels past it:
// the pole numbers stand under it, on none of them, each one character from its neighbours.
TEST_F(ChartPlan, PoleNumbersStandClearOfTheChart)
{
    MeasurementState &s = modValue;
    s.Polus = 24;
    for (int i = 1; i <= 24; ++i) {
        s.FormaPolusPercent(0, i) = (i % 2 ? 1 : -1) * 0.4 * i; // up to +-9.6 %: past the scale
        s.FormaPercentMin(i) = -7;
        s.FormaPercentMax(i) = 7;
    }
    struct Case {
        bool bars, extended;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(c.bars * 10 + c.extended);
        DiagramOptions o;
        o.bars = c.bars;
        o.extended = c.extended;
        const DiagramPlan p = chart(5, o);
        std::vector<QRect> drawn;
        for (const std::vector<Box> *boxes : {&p.bars, &p.ranges, &p.points})
            for (const Box &b : *boxes)
                drawn.push_back(outline(b).adjusted(-1, -1, 1, 1)); // with the widest pen
        int lowest = 0;
        for (const QRect &d : drawn)
            lowest = std::max(lowest, d.bottom());
        for (const Line &l : p.polyline)
            lowest = std::max({lowest, l.a.y() + 1, l.b.y() + 1}); // 2 pixels wide
        EXPECT_GE(lowest, 370);
        int shown = 0;
        QRect before;
        for (const Text &t : p.poleNumbers) {
            if (t.text.isEmpty())
                continue;
            ++shown;
            const QRect box = textBox(t, metrics());
            EXPECT_GT(box.top(), lowest) << t.text.toStdString();
            EXPECT_LE(box.bottom(), 399) << t.text.toStdString();
            for (const QRect &d : drawn)
                EXPECT_FALSE(box.intersects(d)) << t.text.toStdString();
            if (!before.isNull()) {
                EXPECT_GE(box.left() - before.right() - 1, 6) << t.text.toStdString();
            }
            before = box;
        }
        EXPECT_EQ(shown, 24);
    }
}

// At every width and height of a range (the tiles of eight views side by side and one above the
// other), in the examples' metrics and in the pictures' own font, with the values shown: the scale
// labels, the values and the pole numbers stand inside the picture, none on another or closer than
// a character beside it; the pole numbers stand off every bar, point and line of the plot.
TEST_F(ChartPlan, ValuesAndNumbersGiveWayAtEverySize)
{
    MeasurementState &s = modValue;
    for (int i = 1; i <= 72; ++i)
        s.FormaPolusPercent(0, i) = static_cast<float>(-6 + 12 * std::fabs(std::sin(i * 0.37)));
    std::vector<QSize> sizes;
    for (int n = 50; n <= 400; ++n)
        for (const int other : {60, 170, 700})
            sizes.insert(sizes.end(), {QSize(n, other), QSize(other, n)});
    const TextMetrics font = metricsOf(QFont());
    for (const bool bars : {true, false})
        for (const TextMetrics &tm : {metrics(), font})
            for (const QSize size : sizes) {
                SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << (bars ? " bars" : " line")
                                                << (&tm == &font ? ", font" : ""));
                DiagramOptions o;
                o.bars = bars;
                o.values = true;
                const DiagramPlan p = planFormaRotorDiagram(s, size.width(), size.height(), 0, 5, o, tm);
                ASSERT_TRUE(p.draw);
                std::vector<QRect> labels, numbers;
                for (const std::vector<Text> *group : {&p.scaleLabels, &p.values, &p.poleNumbers})
                    for (const Text &t : *group)
                        if (!t.text.isEmpty())
                            labels.push_back(textBox(t, tm));
                for (const Text &t : p.poleNumbers)
                    if (!t.text.isEmpty())
                        numbers.push_back(textBox(t, tm));
                expectLabelsReadable(labels, size, axislabels::characterGap(tm.width));
                std::vector<QRect> drawn;
                for (const std::vector<Box> *boxes : {&p.bars, &p.points})
                    for (const Box &b : *boxes)
                        drawn.push_back(outline(b).adjusted(-(b.width / 2), -(b.width / 2), b.width / 2, b.width / 2));
                std::vector<PictureLine> lines;
                for (const std::vector<Line> *group : {&p.axes, &p.scaleLines, &p.polyline})
                    for (const Line &l : *group)
                        lines.push_back({QLine(l.a, l.b), l.width});
                expectLabelsReadable(numbers, size, axislabels::characterGap(tm.width), {}, drawn, lines);
            }
}

TEST_F(ChartPlan, SpectrumOfShapes)
{
    MeasurementState &s = modValue;
    s.FormaGarmonicMax = 4;
    s.FormaGarmonicAmpl(2, 1) = 4;
    s.FormaGarmonicAmpl(0, 3) = 4;
    s.FormaGarmonicAmpl(1, 2) = 1.25;
    s.FormaGarmonicPhase(1, 2) = 37.8;
    SpectrFormsPlan p = spectrum();
    ASSERT_TRUE(p.draw);
    EXPECT_EQ(p.b, 359);
    EXPECT_EQ(p.base, 360);
    const int ys[] = {359, 295, 231, 168, 104, 40};
    ASSERT_EQ(p.scaleLines.size(), 6u);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(p.scaleLines[j].a, QPoint(40, ys[j])) << j;
        EXPECT_EQ(p.scaleLabels[2 * j].text, QString::number(20 * j)) << j;
    }
    ASSERT_EQ(p.middles.size(), 9u);
    for (int h = 0; h < 9; ++h)
        EXPECT_EQ(p.middles[h], 92 + 52 * h) << h;
    EXPECT_EQ(p.bars[0].a, QPoint(75, 360));
    EXPECT_EQ(p.bars[0].b.x(), 109);
    EXPECT_EQ(p.bars[0].fill, kCyan);
    EXPECT_EQ(p.bars[0].pen, 0x404040);
    EXPECT_EQ(p.bars[2].b.y(), 40); // the average shape's harmonic 3 at the full height
    // The numbers one row under the base line, which the bars' outline covers; the caption a text
    // line lower.
    EXPECT_EQ(p.numbers[0].at, QPoint(89, 361));
    EXPECT_EQ(p.caption.text, QStringLiteral("Номер гармоники"));
    EXPECT_EQ(p.caption.at, QPoint(255, 373));
    for (const Text &t : p.numbers)
        for (const Box &b : p.bars)
            EXPECT_FALSE(textBox(t, metrics()).intersects(outline(b))) << t.text.toStdString();
    EXPECT_EQ(spectrum(2).bars[0].b.y(), 40);

    p = spectrum(1, true);
    EXPECT_EQ(p.values[1].text, QStringLiteral("1,25/37°"));
    EXPECT_EQ(p.values[1].at, QPoint(144 - 24, 260 - 12));
    EXPECT_EQ(p.bars[0].b.y(), 360); // no amplitude: a flat bar
    EXPECT_EQ(p.values[0].at.y(), 348);
    EXPECT_TRUE(spectrum(1).values.empty());

    for (double max : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        s.FormaGarmonicMax = max;
        p = spectrum(2, true);
        EXPECT_EQ(p.scaleLines.size(), 6u);
        for (const Box &b : p.bars)
            EXPECT_EQ(b.b.y(), 360);
    }
}

// Short and narrow pictures, as the tiles of six views (about 60 pixels of picture, 1666 wide):
// the margins above and below shrink to what their labels need, so the plot stays the right way
// up, its bars between the base line and the 100 line; the harmonic numbers that fit stand whole
// under the base line, inside the frame, on no line or bar, evenly spaced (the first and every
// k-th after it); the scale labels too (the 0 line's and every k-th line's); the caption only
// where there is room for it.
TEST_F(ChartPlan, ShortSpectrumOfShapesKeepsItsNumbersWhole)
{
    MeasurementState &s = modValue;
    s.FormaGarmonicMax = 4;
    for (int h = 1; h <= 9; ++h)
        s.FormaGarmonicAmpl(0, h) = 4.0 * h / 9; // harmonic 9 at the full height
    struct Case {
        int W, H;
        int numbers;  // harmonic numbers shown
        bool caption; // "Номер гармоники" shown
    };
    const Case cases[] = {
        {1666, 58, 9, false}, {1666, 60, 9, false}, {1666, 80, 9, true}, {600, 100, 9, true},
        {600, 400, 9, true},  {150, 60, 5, false},  {120, 300, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        for (const bool values : {false, true}) {
            const SpectrFormsPlan p = planFormaSpectrForms(s, c.W, c.H, 0, values, metrics());
            ASSERT_TRUE(p.draw);
            EXPECT_LT(p.top, p.b);
            EXPECT_EQ(p.base, p.b + 1);
            for (const Box &b : p.bars) {
                EXPECT_EQ(b.a.y(), p.base);
                EXPECT_GE(b.b.y(), p.top);
                EXPECT_LE(b.b.y(), p.base);
            }
            EXPECT_EQ(p.bars[8].b.y(), p.top);
            std::vector<PictureLine> lines;
            for (const std::vector<Line> *group : {&p.axes, &p.scaleLines, &p.frame})
                for (const Line &l : *group)
                    lines.push_back({QLine(l.a, l.b), l.width});
            std::vector<QRect> drawn, labels, texts, valueBoxes;
            for (const Box &b : p.bars)
                drawn.push_back(outline(b));
            std::vector<int> shown, scale;
            for (const Text &t : p.numbers)
                if (!t.text.isEmpty()) {
                    labels.push_back(textBox(t, metrics()));
                    shown.push_back(t.text.toInt());
                    EXPECT_GT(labels.back().top(), p.base);
                }
            for (const Text &t : p.scaleLabels)
                if (!t.text.isEmpty()) {
                    labels.push_back(textBox(t, metrics()));
                    scale.push_back(t.text.toInt());
                }
            for (const Text &t : p.values)
                if (!t.text.isEmpty())
                    valueBoxes.push_back(textBox(t, metrics()));
            if (!p.caption.text.isEmpty())
                texts.push_back(textBox(p.caption, metrics()));
            EXPECT_EQ(!p.caption.text.isEmpty(), c.caption);
            // Inside the frame: a pixel of air between it and each label.
            for (const QRect &r : labels)
                EXPECT_TRUE(QRect(1, 1, c.W - 2, c.H - 2).contains(r));
            for (const QRect &r : texts)
                EXPECT_TRUE(QRect(1, 1, c.W - 2, c.H - 2).contains(r));
            expectLabelsReadable(labels, QSize(c.W, c.H), 6, texts, drawn, lines);
            // The values over the bars lie on the scale lines, as on a tall chart, but whole, apart
            // and on no bar.
            std::vector<QRect> others = labels;
            others.insert(others.end(), texts.begin(), texts.end());
            for (const QRect &r : valueBoxes)
                EXPECT_TRUE(QRect(1, 1, c.W - 2, c.H - 2).contains(r));
            expectLabelsReadable(valueBoxes, QSize(c.W, c.H), 6, others, drawn);
            if (values && c.W > 500) {
                EXPECT_EQ(valueBoxes.size(), 9u);
            }
            if (!values) {
                ASSERT_EQ(static_cast<int>(shown.size()), c.numbers);
                const int k = shown.size() > 1 ? shown[1] - shown[0] : 1;
                for (std::size_t i = 0; i < shown.size(); ++i)
                    EXPECT_EQ(shown[i], 1 + static_cast<int>(i) * k);
                // Scale labels in pairs, from the 0 line, every k-th line.
                ASSERT_GE(scale.size(), 2u);
                EXPECT_EQ(scale[0], 0);
                const int step = scale.size() > 2 ? scale[2] - scale[0] : 100;
                for (std::size_t i = 0; i < scale.size(); ++i)
                    EXPECT_EQ(scale[i], static_cast<int>(i / 2) * step);
            }
        }
    }
}

} // namespace
