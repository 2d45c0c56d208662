#include "core/formaReport.h"
#include "core/modValue.h"
#include "tests/support/LayoutChecks.h"
#include "views/spectral/formaModel.h"
#include "views/spectral/formaRender.h"

#include <QFont>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace forma;

namespace {

QString u(const char *t) { return QString::fromUtf8(t); }

// Text metrics of the examples: "123" is 20 pixels wide.
TextMetrics metrics()
{
    TextMetrics tm;
    tm.width = [](const QString &t) { return t == QStringLiteral("123") ? 20 : 7 * static_cast<int>(t.size()); };
    tm.height = 12;
    return tm;
}

constexpr int32_t kGreen = 0x00FF00;

class PolarPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        modValue.ColorGrid = 0x404040;
        modValue.Polus = 72;
    }
    void TearDown() override { resetMeasurementState(); }
    PolarPlan plan(int V = 5, PolarOptions o = {}, Spokes sp = {8, 1, 1, 0}, int N = 0)
    {
        return planFormaRotor(modValue, 400, 300, N, V, o, sp, metrics());
    }
};

TEST(FormaStatus, TextsOfTheShapeIndex)
{
    resetMeasurementState();
    MeasurementState &s = modValue;
    s.FormaRotorCount = 3;
    s.FormaDistortion(0) = 2.5;
    s.FormaRotorRpm(0) = 1250;
    s.FormaDistortion(2) = 0.125;
    s.FormaRotorRpm(2) = 99.5;
    StatusTexts t = statusTexts(s, 0);
    EXPECT_EQ(t.form, u("Средняя форма"));
    EXPECT_EQ(t.distortion, u("2,50%"));
    EXPECT_EQ(t.speed, u("1 250,00 об/мин"));
    t = statusTexts(s, 2);
    EXPECT_EQ(t.form, u("Форма №2"));
    EXPECT_EQ(t.distortion, u("0,12%"));
    EXPECT_EQ(t.speed, u("99,50 об/мин"));
    // An index beyond the arrays reads their last shape, not past them.
    EXPECT_EQ(statusTexts(s, 250).form, u("Форма №99"));
    resetMeasurementState();
}

TEST(FormaFrame, BarsTakeTheirRoomFirstThePictureWhatIsLeft)
{
    FrameInput in{400, 300, 17, 17, 20};
    FrameLayout L = frameLayout(in);
    EXPECT_EQ(L.picture, QRect(0, 0, 383, 263));
    EXPECT_EQ(L.vScroll, QRect(383, 0, 17, 263));
    EXPECT_EQ(L.hScroll, QRect(0, 263, 383, 17));
    EXPECT_EQ(L.status, QRect(0, 280, 400, 20));
    // A status bar on two rows.
    in.statusHeight = 40;
    EXPECT_EQ(frameLayout(in).picture, QRect(0, 0, 383, 243));
    // Shrunk below its bars: no picture, the bars beside and under where it would be, none over
    // another (the window cuts the status bar off at its bottom).
    in = {10, 30, 17, 17, 20};
    L = frameLayout(in);
    EXPECT_TRUE(L.picture.isEmpty());
    EXPECT_EQ(L.vScroll, QRect(0, 0, 17, 0));
    EXPECT_EQ(L.hScroll, QRect(0, 0, 0, 17));
    EXPECT_EQ(L.status, QRect(0, 17, 10, 20));
}

TEST_F(PolarPlanTest, RingsAndLabels)
{
    const PolarPlan p = plan();
    ASSERT_TRUE(p.draw);
    EXPECT_EQ(QPoint(p.cx, p.cy), QPoint(200, 150));
    // Half the height less the margin ("123", 20 pixels) would be 130; pole 1's number stands
    // "00" (14 pixels) and half a line (6) above the outer ring, so a ring of 129 keeps it a pixel
    // clear of the frame.
    EXPECT_DOUBLE_EQ(p.Rmax, 129);
    EXPECT_DOUBLE_EQ(p.R, 21.5);
    EXPECT_EQ(p.R5, 108);
    const int radii[] = {129, 108, 86, 64, 43, 22, 0};
    const char *labels[] = {"5", "0", "-5", "-10", "-15", "-20", "-25"};
    // Right of the vertical line through the centre, clear of a spoke 3 pixels wide along it, under
    // its ring's line. The outline of a shape without deviations runs on the nominal ring: its "0"
    // stands three pixels lower, clear of the outline and of pole 2's point beside it (on the line
    // it would hide them). The centre's "-25" stands left of the line and under the centre, clear
    // of the first-harmonic mark's cross, there at an amplitude of 0.
    const QPoint places[] = {{203, 21}, {203, 45}, {203, 64}, {203, 86}, {203, 107}, {203, 128}, {200 - 2 - 21, 151}};
    ASSERT_EQ(p.rings.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(p.rings[i].radius, radii[i]) << i;
        EXPECT_EQ(p.rings[i].width, i == 1 ? 2 : 1) << i;
        EXPECT_EQ(p.ringLabels[i].text, QString::fromLatin1(labels[i])) << i;
        EXPECT_EQ(p.ringLabels[i].at, places[i]) << i;
    }
    EXPECT_EQ(p.frame.size(), 4u);
    EXPECT_EQ(p.frame[1].b, QPoint(399, 299));
}

TEST_F(PolarPlanTest, ToleranceRings)
{
    struct Case {
        int V;
        std::vector<std::pair<int, int32_t>> rings;
    };
    const Case cases[] = {
        {1, {{44, kYellow}}},
        {8, {{116, kYellow}, {100, kYellow}, {130, kRed}, {86, kRed}}},
    };
    PolarOptions o;
    o.tolerance = true;
    for (const Case &c : cases) {
        const PolarPlan p = plan(c.V, o);
        ASSERT_EQ(p.toleranceRings.size(), c.rings.size()) << c.V;
        for (std::size_t i = 0; i < c.rings.size(); ++i) {
            EXPECT_EQ(p.toleranceRings[i].radius, c.rings[i].first) << c.V << " " << i;
            EXPECT_EQ(p.toleranceRings[i].color, c.rings[i].second) << c.V << " " << i;
        }
    }
    EXPECT_TRUE(plan(8).toleranceRings.empty());
}

TEST_F(PolarPlanTest, DeviationsBeyondTheScaleSitOnTheOuterRingOrTheCentre)
{
    MeasurementState &s = modValue;
    s.FormaPolusPercent(0, 1) = 12;
    PolarPlan p = plan();
    EXPECT_EQ(p.polePoints[0], QPoint(200, 20));
    s.FormaPolusPercent(0, 1) = -40;
    p = plan();
    EXPECT_EQ(p.polePoints[0], QPoint(200, 150));
    // Not a number: drawn as 0 %, on the nominal ring.
    s.FormaPolusPercent(0, 1) = std::numeric_limits<double>::quiet_NaN();
    p = plan();
    EXPECT_EQ(p.polePoints[0], QPoint(200, 150 - 108));
}

TEST_F(PolarPlanTest, PoleAxesRunClockwiseFromTheTop)
{
    const PolarPlan p = plan();
    ASSERT_EQ(p.axes.size(), 72u);
    EXPECT_EQ(p.axes[0].b, QPoint(200, 21));  // pole 1 up
    EXPECT_EQ(p.axes[18].b, QPoint(329, 150)); // pole 19 right
    EXPECT_EQ(p.axes[36].b, QPoint(200, 279)); // pole 37 down
    EXPECT_EQ(p.axes[54].b, QPoint(71, 150));  // pole 55 left
    // 72 numbers round a ring of 129 pixels run into each other: those that would are left out, the
    // first pole's stays; round a larger ring all of them stand apart.
    ASSERT_EQ(p.poleNumbers.size(), 72u);
    EXPECT_EQ(p.poleNumbers[0].text, QStringLiteral("1"));
    EXPECT_TRUE(std::any_of(p.poleNumbers.begin(), p.poleNumbers.end(), [](const Text &t) { return t.text.isEmpty(); }));
    // Those kept are pole 1's and every k-th after it.
    std::vector<int> kept;
    for (const Text &t : p.poleNumbers)
        if (!t.text.isEmpty())
            kept.push_back(t.text.toInt());
    ASSERT_GE(kept.size(), 2u);
    for (int n : kept)
        EXPECT_EQ((n - 1) % (kept[1] - kept[0]), 0) << n;
    const PolarPlan large = planFormaRotor(modValue, 1200, 1000, 0, 5, {}, {8, 1, 1, 0}, metrics());
    for (int i = 0; i < 72; ++i)
        EXPECT_EQ(large.poleNumbers[i].text, QString::number(i + 1)) << i;
}

TEST_F(PolarPlanTest, Spokes)
{
    const PolarPlan axes = plan();
    PolarPlan p = plan(5, {}, {4, 1, 1, 1});
    ASSERT_EQ(p.spokes.size(), 4u);
    const int poles[] = {1, 19, 37, 55};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(p.spokes[j].b, axes.axes[poles[j] - 1].b) << j;
        EXPECT_EQ(p.spokes[j].width, 3);
        EXPECT_EQ(p.spokes[j].color, kWhite);
        EXPECT_EQ(p.spokeNumbers[j].text, QString::number(j + 1));
        EXPECT_EQ(p.spokeNumbers[j].color, kBlack);
    }
    p = plan(5, {}, {4, 1, 0, 1});
    EXPECT_EQ(p.spokes[1].b, axes.axes[54].b);
    p = plan(5, {}, {4, 80, 1, 1});
    EXPECT_EQ(p.spokes[0].b, axes.axes[7].b);
    EXPECT_TRUE(plan(5, {}, {4, 1, 1, 0}).spokes.empty());
}

// Ring labels, pole numbers and spoke numbers that can be read at every size: inside the picture,
// one character (7 pixels here) apart side by side, apart from the mark's value, and neither the
// ring labels nor the pole numbers under a spoke or the mark's cross.
TEST_F(PolarPlanTest, LabelsStandClearOfSpokesMarkAndEachOther)
{
    MeasurementState &s = modValue;
    s.FormaGarmonicAmpl(0, 1) = 1.5;
    s.FormaGarmonicPhase(0, 1) = 200;
    for (const QSize size : {QSize(400, 300), QSize(160, 120), QSize(90, 80), QSize(1666, 58), QSize(1666, 60),
                             QSize(316, 600), QSize(60, 400)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const PolarPlan p = planFormaRotor(s, size.width(), size.height(), 0, 5, {}, {8, 1, 1, 1}, metrics());
        ASSERT_EQ(p.spokes.size(), 8u);
        std::vector<QRect> labels, spokeNumbers;
        for (const std::vector<Text> *group : {&p.ringLabels, &p.poleNumbers})
            for (const Text &t : *group)
                if (!t.text.isEmpty())
                    labels.push_back(textBox(t, metrics()));
        for (const Text &t : p.spokeNumbers)
            if (!t.text.isEmpty())
                spokeNumbers.push_back(textBox(t, metrics()));
        EXPECT_FALSE(labels.empty());
        std::vector<PictureLine> lines;
        for (const std::vector<Line> *group : {&p.spokes, &p.markerLines})
            for (const Line &l : *group)
                lines.push_back({QLine(l.a, l.b), l.width});
        const QRect mark = p.markerText.text.isEmpty() ? QRect() : textBox(p.markerText, metrics());
        std::vector<QRect> texts = spokeNumbers;
        if (!mark.isNull())
            texts.push_back(mark);
        expectLabelsReadable(labels, size, 7, texts, {}, lines);
        expectLabelsReadable(spokeNumbers, size, 7, mark.isNull() ? std::vector<QRect>{} : std::vector<QRect>{mark});
        // Inside the frame, a pixel of air between it and every label.
        const QRect inside(1, 1, size.width() - 2, size.height() - 2);
        for (const std::vector<QRect> *group : {&labels, &spokeNumbers})
            for (const QRect &r : *group)
                EXPECT_TRUE(inside.contains(r)) << r.x() << "," << r.y();
        if (!mark.isNull()) {
            EXPECT_TRUE(inside.contains(mark));
        }
    }
    // Large enough, every spoke keeps its number.
    const PolarPlan large = planFormaRotor(s, 400, 300, 0, 5, {}, {8, 1, 1, 1}, metrics());
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(large.spokeNumbers[j].text, QString::number(j + 1)) << j;
}

// Where the plot has no room for them, the labels within it give way rather than cover it: in a
// tile 58 pixels high the mark's value ("1,16" was written over a plot 15 pixels across), the
// spoke numbers that do not lie between the innermost ring and the outer one (a number at its
// spoke's end, not over the middle of the plot) and the ring labels beyond its square. The
// plot keeps at least a text line's radius, where the pole numbers above and below it give way,
// some beside it stay. In a tile 316 pixels wide the pole numbers left and right of the plot (55
// and 19 of 72) stand inside the frame with a pixel of air (they touched it).
TEST_F(PolarPlanTest, LabelsGiveWayWhereThePlotHasNoRoom)
{
    MeasurementState &s = modValue;
    s.FormaGarmonicAmpl(0, 1) = 1.16;
    s.FormaGarmonicPhase(0, 1) = 200;
    const auto kept = [](const std::vector<Text> &texts, const char *text) {
        return std::any_of(texts.begin(), texts.end(), [text](const Text &t) { return t.text == QLatin1String(text); });
    };
    for (const int H : {58, 60}) {
        SCOPED_TRACE(H);
        const PolarPlan p = planFormaRotor(s, 1666, H, 0, 5, {}, {8, 1, 1, 1}, metrics());
        ASSERT_TRUE(p.draw);
        EXPECT_EQ(p.Rmax, 12); // a text line
        EXPECT_TRUE(p.markerText.text.isEmpty());
        // No spoke number over the middle of the plot: none is left.
        for (const Text &t : p.spokeNumbers)
            EXPECT_TRUE(t.text.isEmpty()) << t.text.toStdString();
        const QRect square(p.cx - 12, p.cy - 12, 25, 25);
        for (const Text &t : p.ringLabels)
            if (!t.text.isEmpty()) {
                EXPECT_TRUE(square.contains(textBox(t, metrics()))) << t.text.toStdString();
            }
        EXPECT_FALSE(kept(p.poleNumbers, "1"));
        EXPECT_FALSE(kept(p.poleNumbers, "37"));
        EXPECT_GE(std::count_if(p.poleNumbers.begin(), p.poleNumbers.end(), [](const Text &t) { return !t.text.isEmpty(); }),
                  2);
    }
    // A plot of its usual size keeps the mark's value and every spoke number.
    const PolarPlan large = planFormaRotor(s, 400, 300, 0, 5, {}, {8, 1, 1, 1}, metrics());
    EXPECT_EQ(large.markerText.text, QStringLiteral("1,16"));
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(large.spokeNumbers[j].text, QString::number(j + 1)) << j;

    const PolarPlan narrow = planFormaRotor(s, 316, 600, 0, 5, {}, {8, 1, 1, 0}, metrics());
    EXPECT_TRUE(kept(narrow.poleNumbers, "19"));
    EXPECT_TRUE(kept(narrow.poleNumbers, "55"));
    for (const Text &t : narrow.poleNumbers)
        if (t.text == QLatin1String("19") || t.text == QLatin1String("55")) {
            const QRect r = textBox(t, metrics());
            EXPECT_GE(r.left(), 1) << t.text.toStdString();
            EXPECT_LE(r.right(), 316 - 2) << t.text.toStdString();
        }
}

TEST_F(PolarPlanTest, FirstHarmonicMarker)
{
    MeasurementState &s = modValue;
    s.FormaGarmonicAmpl(0, 1) = 2;
    s.FormaGarmonicPhase(0, 1) = 0;
    PolarPlan p = plan();
    EXPECT_EQ(p.marker, QPoint(200, 141));
    EXPECT_EQ(p.markerText.text, QStringLiteral("2,00"));
    EXPECT_EQ(p.markerText.at, QPoint(210, 141));
    EXPECT_EQ(p.markerLines[0].color, kGreen);
    s.FormaGarmonicPhase(0, 1) = 90;
    EXPECT_EQ(plan().marker, QPoint(191, 150));
    // A huge amplitude stays within reach of the pixel type.
    s.FormaGarmonicAmpl(0, 1) = 1e30;
    p = plan();
    EXPECT_LE(std::abs(p.marker.x()), 1 << 20);
    EXPECT_LE(std::abs(p.marker.y()), 1 << 20);
}

TEST_F(PolarPlanTest, OutlineColours)
{
    MeasurementState &s = modValue;
    s.Polus = 4;
    for (int i = 1; i <= 4; ++i)
        s.FormaPolusPercent(0, i) = i % 2 ? 2.5 : -3.0;
    PolarOptions stepped;
    stepped.stepped = true;
    PolarPlan p = plan(5, stepped);
    // Chord 1, then join + chord for poles 2..4, then the closing line.
    ASSERT_EQ(p.outline.size(), 8u);
    for (const Line &l : p.outline)
        EXPECT_EQ(l.color, kGreen);

    s.FormaPolusPercent(0, 3) = 9;
    p = plan(5, stepped);
    const int32_t expected[] = {kGreen, kGreen, kGreen, kRed, kRed, kRed, kGreen, kGreen};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.outline[i].color, expected[i]) << i;
    // The join from chord 2 ends where chord 3 starts: a radial step.
    EXPECT_EQ(p.outline[3].b, p.outline[4].a);

    PolarOptions lines;
    p = plan(5, lines);
    ASSERT_EQ(p.outline.size(), 4u);
    EXPECT_EQ(p.outline[1].color, kRed); // 2 -> 3
    EXPECT_EQ(p.outline[2].color, kRed); // 3 -> 4
    EXPECT_EQ(p.outline[0].color, kGreen);
    ASSERT_EQ(p.dots.size(), 4u);
    EXPECT_EQ(p.dots[2].color, kRed);
    EXPECT_EQ(p.dots[2].radius, 2);

    PolarOptions mono;
    mono.monotone = true;
    s.FormaGarmonicAmpl(0, 1) = 12;
    p = plan(5, mono);
    for (const Line &l : p.outline)
        EXPECT_EQ(l.color, kCyan);
    for (const Circle &c : p.dots)
        EXPECT_EQ(c.color, kCyan);
    EXPECT_EQ(p.markerLines[0].color, kCyan);
}

TEST_F(PolarPlanTest, ValuesAreTheTrueOnesAtThePoints)
{
    MeasurementState &s = modValue;
    s.Polus = 2;
    s.FormaPolusPercent(0, 1) = 12.5;
    PolarOptions o;
    o.values = true;
    const PolarPlan p = plan(5, o);
    ASSERT_EQ(p.values.size(), 2u);
    EXPECT_EQ(p.values[0].text, QStringLiteral("12,50"));
    EXPECT_EQ(p.values[0].at, QPoint(182, 14)); // centred on pole 1's point (200, 20), drawn on the outer ring
    EXPECT_TRUE(plan().values.empty());
}

TEST_F(PolarPlanTest, PoleCountsOutsideTheArrays)
{
    MeasurementState &s = modValue;
    s.Polus = 0;
    PolarPlan p = plan(5, {}, {4, 1, 1, 1});
    EXPECT_TRUE(p.draw);
    EXPECT_EQ(p.rings.size(), 7u);
    EXPECT_TRUE(p.axes.empty());
    EXPECT_TRUE(p.spokes.empty());
    EXPECT_TRUE(p.outline.empty());
    EXPECT_EQ(p.markerLines.size(), 2u);
    EXPECT_EQ(p.frame.size(), 4u);
    s.Polus = 250;
    s.FormaRotorCount = 250;
    p = planFormaRotor(s, 400, 300, 250, 5, {}, {8, 1, 1, 1}, metrics());
    EXPECT_EQ(p.axes.size(), 199u);
    s.Polus = -3;
    EXPECT_TRUE(plan().axes.empty());
}

TEST_F(PolarPlanTest, SmallPicturesAndWideMargins)
{
    EXPECT_FALSE(planFormaRotor(modValue, 49, 300, 0, 5, {}, {}, metrics()).draw);
    EXPECT_FALSE(planFormaRotor(modValue, 300, 49, 0, 5, {}, {}, metrics()).draw);
    TextMetrics wide = metrics();
    wide.width = [](const QString &) { return 400; };
    const PolarPlan p = planFormaRotor(modValue, 60, 60, 0, 5, {}, {}, wide);
    EXPECT_TRUE(p.draw);
    EXPECT_TRUE(p.erase);
    EXPECT_TRUE(p.rings.empty());
    EXPECT_TRUE(p.frame.empty());
}

// At every size of a range (tiles down to 50 pixels, the 83 to 88 pixel pictures of short tiles and
// the 300 to 316 pixel wide ones), in the examples' metrics and in the pictures' own font, with a
// trace that runs over the whole plot (deviations from far below the scale to beyond it, values,
// spokes, tolerance rings and the mark shown): every label stands inside the frame with a pixel of
// air (its box's own), none on another or closer than a character beside it, none but a pole's own value on the
// outline or its points (written on the picture's ground, it would hide the trace), none on a
// spoke but a spoke's number; a ring label on its own ring's line, beside the vertical line
// through the centre.
TEST_F(PolarPlanTest, LabelsGiveWayAtEverySize)
{
    MeasurementState &s = modValue;
    s.FormaGarmonicAmpl(0, 1) = 1.16;
    s.FormaGarmonicPhase(0, 1) = 200;
    for (int i = 1; i <= 72; ++i)
        s.FormaPolusPercent(0, i) = static_cast<float>(-27 + 34 * std::fabs(std::sin(i * 0.37)));
    PolarOptions o;
    o.values = true;
    o.tolerance = true;
    std::vector<QSize> sizes;
    for (int n = 50; n <= 330; ++n)
        for (const int other : {88, 316, 600})
            sizes.insert(sizes.end(), {QSize(n, other), QSize(other, n)});
    for (int n = 83; n <= 88; ++n)
        sizes.push_back(QSize(n, n));
    const TextMetrics font = metricsOf(QFont());
    for (const TextMetrics &tm : {metrics(), font})
        for (const QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << (&tm == &font ? ", font" : ""));
            const PolarPlan p = planFormaRotor(s, size.width(), size.height(), 0, 5, o, {8, 1, 1, 1}, tm);
            ASSERT_TRUE(p.draw);
            std::vector<QRect> labels;
            std::vector<QRect> offTrace, offSpokes;
            const auto take = [&](const Text &t, bool trace, bool spokes) {
                if (t.text.isEmpty())
                    return;
                labels.push_back(textBox(t, tm));
                if (trace)
                    offTrace.push_back(labels.back());
                if (spokes)
                    offSpokes.push_back(labels.back());
            };
            for (const Text &t : p.ringLabels)
                take(t, true, true);
            for (const Text &t : p.poleNumbers)
                take(t, true, true);
            for (const Text &t : p.spokeNumbers)
                take(t, true, false);
            take(p.markerText, true, true);
            for (const Text &t : p.values)
                take(t, false, false);
            const int gap = axislabels::characterGap(tm.width);
            // Inside the frame (columns and rows 0 and W - 1, H - 1).
            for (const QRect &r : labels)
                EXPECT_TRUE(QRect(1, 1, size.width() - 2, size.height() - 2).contains(r))
                    << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            expectLabelsReadable(labels, size, gap);
            std::vector<PictureLine> trace, spokes;
            for (const Line &l : p.outline)
                trace.push_back({QLine(l.a, l.b), l.width});
            std::vector<QRect> dots;
            for (const Circle &c : p.dots)
                dots.push_back(QRect(c.centre - QPoint(c.radius, c.radius), c.centre + QPoint(c.radius, c.radius)));
            for (const std::vector<Line> *group : {&p.spokes, &p.markerLines})
                for (const Line &l : *group)
                    spokes.push_back({QLine(l.a, l.b), l.width});
            expectLabelsReadable(offTrace, size, gap, {}, dots, trace);
            expectLabelsReadable(offSpokes, size, gap, {}, {}, spokes);
            for (const Text &t : p.ringLabels)
                if (!t.text.isEmpty()) {
                    const QRect r = textBox(t, tm);
                    EXPECT_TRUE(r.left() == p.cx + 3 || r.right() == p.cx - 3) << t.text.toStdString();
                }
        }
}

} // namespace

// Why a record has no rotor shape, in any picture of the three views: in lines of whole words that
// fit its width with a character's air at each side, centred, together the whole reason wherever
// the picture is high enough for them (a rotor view tiled small at 1366 x 768 among them); a picture
// too low for all keeps as many lines as fit, the last ending in "…".
TEST(FormaNotice, EveryReasonIsWholeInAnyPictureHighEnough)
{
    resetMeasurementState();
    MeasurementState &s = modValue;
    s.ColorGrid = 0x404040;
    const TextMetrics tm = metrics(); // 7 pixels a character, 12 a line
    const int gap = 7;
    for (int code = 1; code <= 7; ++code) {
        s.FormaRotorResult = code;
        s.FormaRotorRecord = s.RecordSerial;
        const QString reason = formaRotorResultText(code);
        for (const int W : {50, 90, 160, 250, 330, 420, 800}) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", " << W << " pixels wide");
            const std::optional<Notice> n = missingShapeNotice(s, W, 300, tm);
            ASSERT_TRUE(n);
            EXPECT_EQ(n->text, reason);
            QStringList lines;
            for (const Text &t : n->lines) {
                EXPECT_LE(tm.width(t.text), W - 2 * gap) << t.text.toStdString();
                EXPECT_GE(t.at.x(), gap - 1);
                EXPECT_LE(std::abs((W - t.at.x() - tm.width(t.text)) - t.at.x()), 1) << "centred";
                EXPECT_EQ(t.color, 0x404040);
                lines << t.text;
            }
            // Whole words, all of them, wherever the longest word fits.
            const QStringList words = reason.split(QLatin1Char(' '));
            const bool wordsFit = std::all_of(words.begin(), words.end(),
                                              [&](const QString &w) { return tm.width(w) <= W - 2 * gap; });
            if (wordsFit) {
                EXPECT_EQ(lines.join(QLatin1Char(' ')), reason);
            }
            // One line below another, the block in the middle.
            for (std::size_t i = 1; i < n->lines.size(); ++i)
                EXPECT_EQ(n->lines[i].at.y() - n->lines[i - 1].at.y(), tm.height);
            const int block = static_cast<int>(n->lines.size()) * tm.height;
            EXPECT_LE(std::abs(n->lines.front().at.y() - (300 - block) / 2), 1);
        }
        // Too low for every line: as many as fit, the last one cut short with "…".
        const std::optional<Notice> low = missingShapeNotice(s, 90, 25, tm);
        ASSERT_TRUE(low);
        ASSERT_EQ(low->lines.size(), 2u) << code;
        EXPECT_TRUE(low->lines.back().text.endsWith(QChar(0x2026)));
    }
    // A shape of the record in memory: no notice.
    s.FormaRotorResult = 0;
    EXPECT_FALSE(missingShapeNotice(s, 330, 300, metrics()));
}
