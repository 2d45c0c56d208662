#include "core/modFormat.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "views/spectral/orbitHost.h"
#include "tests/support/LayoutChecks.h"
#include "views/spectral/orbitModel.h"
#include "views/spectral/orbitRender.h"

#include <QFont>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>

using namespace orbit;

namespace {

QString u(const char *t) { return QString::fromUtf8(t); }

// Fixed text sizes: 7 px a character, 13 px a line.
TextMetrics fixedMetrics() { return TextMetrics{[](const QString &t) { return 7 * static_cast<int>(t.size()); }, 13}; }

class OrbitModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        s.FirstChannelActive = 1;
        s.ChannelType(1) = s.ChannelType(2) = 0;
        s.Direct(1) = u("ЛБ");
        s.Direct(2) = u("ВБ");
        // 1.25 / Ku = 1: one code is one micrometre.
        s.Ku(1) = s.Ku(2) = 1.25f;
        w.DrawWidth = 600;
        w.DrawHeight = 400;
        w.OriginX = 300;
        w.OriginY = 200;
    }
    void TearDown() override
    {
        orbitViewHost() = defaultOrbitViewHost();
        resetMeasurementState();
    }
    // A manual scale from the slider.
    void manualScale(int32_t scale)
    {
        const auto &steps = modValue.ScaleSteps;
        w.SliderPosition = static_cast<int>(std::find(steps.begin(), steps.end(), scale) - steps.begin());
        w.OrbitScale = scale;
    }
    Plan plan(const OrbitOptions &o = {}) { return planTraectoria(w, modValue, o, fixedMetrics()); }

    OrbitWindowState w;
};

// The label drawn at the left edge of each grid row, by the label's top.
std::map<int, QString> leftRowLabels(const Grid &g)
{
    std::map<int, QString> out;
    for (const GridText &l : g.labels)
        if (!l.column && l.x == 1)
            out[l.y] = l.text;
    return out;
}

} // namespace

TEST_F(OrbitModel, WindowBarsKeepEverySampleReachable)
{
    // 32768 samples at step 1: bars 1..32767, left at 1, right at 32767.
    WindowBars b = windowBarsAtOpen(32768, 1);
    EXPECT_EQ(b.minimum, 1);
    EXPECT_EQ(b.maximum, 32767);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.right, 32767);
    EXPECT_EQ(beginFromBar(1, 1), 1);
    EXPECT_EQ(beginFromBar(500, 1), 500);
    EXPECT_EQ(endFromBar(32767, 1), 32767);

    // Step 32: the first step begins with sample 1, not 1024.
    b = windowBarsAtOpen(1048576, 32);
    EXPECT_EQ(b.maximum, 32767);
    EXPECT_EQ(beginFromBar(b.minimum, 32), 1);
    EXPECT_EQ(beginFromBar(2, 32), 33);
    EXPECT_EQ(endFromBar(b.maximum, 32), 1048544);

    // An unset step counts as 1; 40000 samples do not overflow the bars.
    b = windowBarsAtOpen(40000, 0);
    EXPECT_EQ(b.maximum, 39999);
    EXPECT_EQ(beginFromBar(39999, 0), 39999);
    EXPECT_EQ(endFromBar(39999, 0), 39999);
    // A record of one sample still gives a usable bar.
    EXPECT_EQ(windowBarsAtOpen(1, 1).maximum, 1);
}

TEST_F(OrbitModel, TimeWindowFollowsARecordThatReplacedItsOwn)
{
    // Taken at opening on 32768 rows at step 1 of record 7, the oscillogram showing 1..32768.
    MeasurementState &s = modValue;
    s.SignalDataN = s.SignalEnd = 32768;
    s.SignalBegin = 1;
    s.SignalStep = 1;
    s.RecordSerial = 7;
    const TimeWindow opened = windowAtOpen(s);
    EXPECT_EQ(opened.begin, 1);
    EXPECT_EQ(opened.end, 32768);
    EXPECT_EQ(opened.bars.maximum, 32767);
    EXPECT_EQ(opened.record, (RecordExtent{32768, 1, 7}));

    struct Case {
        const char *what;
        int32_t rows, begin, end, step;
        uint32_t serial;
        bool retaken;
        int32_t barMaximum; // of the window taken anew
    };
    const Case cases[] = {
        {"the same record goes on (a tick)", 32768, 1, 32768, 1, 7, false, 0},
        {"the same record, the oscillogram scrolled", 32768, 4097, 8192, 1, 7, false, 0},
        {"an unset step is step 1", 32768, 1, 32768, 0, 7, false, 0},
        {"a stop that keeps 27136 rows", 27136, 1, 27136, 1, 8, true, 27135},
        {"another record of the same length", 32768, 1, 32768, 1, 8, true, 32767},
        {"rows changed under the same serial", 16384, 1, 16384, 1, 7, true, 16383},
        {"the bars' step changed", 32768, 1, 32768, 2, 7, true, 16383},
        {"a longer record at its own step", 1048576, 1, 1048576, 32, 9, true, 32767},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.SignalDataN = c.rows;
        s.SignalBegin = c.begin;
        s.SignalEnd = c.end;
        s.SignalStep = c.step;
        s.RecordSerial = c.serial;
        const std::optional<TimeWindow> t = windowForRecord(opened.record, s);
        ASSERT_EQ(t.has_value(), c.retaken);
        if (!t)
            continue;
        EXPECT_EQ(t->begin, c.begin);
        EXPECT_EQ(t->end, c.end);
        EXPECT_EQ(t->bars.minimum, 1);
        EXPECT_EQ(t->bars.maximum, c.barMaximum);
        EXPECT_EQ(t->bars.left, 1);
        EXPECT_EQ(t->bars.right, c.barMaximum);
        EXPECT_EQ(t->record, (RecordExtent{c.rows, std::max(c.step, 1), c.serial}));
        // Taken anew, the window belongs to the record in memory.
        EXPECT_FALSE(windowForRecord(t->record, s).has_value());
    }
}

TEST_F(OrbitModel, LayoutRecentres)
{
    LayoutInput in{620, 480, 16, 30, 16, 16, 20, true};
    Layout l = orbitLayout(in);
    EXPECT_EQ(l.DrawWidth, 574);
    EXPECT_EQ(l.DrawHeight, 428);
    EXPECT_EQ(l.OriginX, 287);
    EXPECT_EQ(l.OriginY, 214);
    EXPECT_EQ(l.barL, QRect(0, 444, 287, 16));
    EXPECT_EQ(l.barR, QRect(287, 444, 287, 16));
    // The progress bar takes the window bars' row, the status bar the window's bottom.
    EXPECT_EQ(l.progress, QRect(0, 444, 574, 16));
    EXPECT_EQ(l.status, QRect(0, 460, 620, 20));
    // Shorter than its bars: no picture, and the status bar under the bars, not over them.
    in.innerHeight = 40;
    l = orbitLayout(in);
    EXPECT_EQ(l.DrawHeight, 0);
    EXPECT_EQ(l.barL.top(), 16);
    EXPECT_EQ(l.status, QRect(0, 32, 620, 20));
    in.innerHeight = 480;
    in.statusVisible = false;
    in.innerWidth = 621; // odd width: the half rounds to even
    l = orbitLayout(in);
    EXPECT_EQ(l.DrawHeight, 448);
    EXPECT_EQ(l.DrawWidth, 575);
    EXPECT_EQ(l.OriginX, 288);
}

TEST_F(OrbitModel, AutomaticScale)
{
    const auto &steps = modValue.ScaleSteps;
    const int32_t max = modValue.ScaleStepsMax;
    EXPECT_EQ(orbitAutoScale(120, 80, steps, max, -1), 200);
    EXPECT_EQ(orbitAutoScale(200, 80, steps, max, -1), 500); // strictly greater
    EXPECT_EQ(orbitAutoScale(6000000, 6000000, steps, max, 1000), 1000);
    // Nothing found while the scale is still automatic: the largest step, not -1.
    EXPECT_EQ(orbitAutoScale(6000000, 0, steps, max, -1), 5000000);

    EXPECT_EQ(orbitAmplitude(0, 96, 1.0f, false, 0), 120);
    EXPECT_EQ(orbitAmplitude(-500, 100, 1.25f, true, 0), 400); // |KS + peak|
    EXPECT_EQ(orbitAmplitude(0, 100, 0.0f, false, 0), 0);
    // At ±0,625 В a code is 1.25 / 16 mV: the peak of 1536 codes is 96 x 1.25 mV; the calibration
    // level stays a code read at ±10 В: |-500 x 1.25 + 1600 x 1.25 / 16| / 1.25 = 400.
    EXPECT_EQ(orbitAmplitude(0, 1536, 1.0f, false, 2), 120);
    EXPECT_EQ(orbitAmplitude(-500, 1600, 1.25f, true, 2), 400);

    // Through the drawing: window peaks 120 and 80 micrometres.
    modValue.SignalPeak(1) = 120;
    modValue.SignalPeak(2) = 80;
    plan();
    EXPECT_EQ(w.OrbitScale, 200);
    EXPECT_DOUBLE_EQ(w.UnitsPerPixel, 1.0);
    // A scale stored as something that is no scale is replaced while the slider stands at a step.
    w.SliderPosition = 3;
    w.OrbitScale = 0;
    plan();
    EXPECT_EQ(w.OrbitScale, 5000000);
    // While the slider's handler runs, the automatic choice waits.
    w.SliderPosition = -1;
    w.OrbitScale = 1000;
    w.ScaleChanging = true;
    plan();
    EXPECT_EQ(w.OrbitScale, 1000);
}

TEST_F(OrbitModel, SliderTexts)
{
    EXPECT_EQ(sliderChoice(-1).text, u("Авто"));
    EXPECT_EQ(sliderChoice(-1).scale, -1);
    SliderChoice c = sliderChoice(4);
    EXPECT_EQ(c.scale, 200);
    EXPECT_EQ(c.text, u("200 мкм"));
    EXPECT_EQ(sliderChoice(10).text, u("20 мм"));
    EXPECT_EQ(modValue.UnitDivisor, 1000);
}

TEST_F(OrbitModel, GridLabelsFollowTheScale)
{
    manualScale(200);
    Plan p = plan();
    ASSERT_EQ(p.outcome, Outcome::Raw);
    EXPECT_DOUBLE_EQ(w.UnitsPerPixel, 1.0);
    // Rows every 40 px from the origin, inside 0 < y <= H.
    std::vector<int> rows = p.grid.rows;
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{40, 80, 120, 160, 240, 280, 320, 360, 400}));
    // "ВБ" points up, so the values above the origin are positive. Each label stands beside its line
    // on the side away from the origin: above the rows above it, under those below.
    auto left = leftRowLabels(p.grid);
    EXPECT_EQ(left[160 - 13], "40");
    EXPECT_EQ(left[120 - 13], "80");
    EXPECT_EQ(left[80 - 13], "120");
    EXPECT_EQ(left[241], "-40");
    // The right-hand copy two pixels from the right edge, as "ЛБ"; columns: "ЛБ" to the right is
    // positive, and a column's label right of the origin stands right of its line.
    const auto right40 = std::find_if(p.grid.labels.begin(), p.grid.labels.end(),
                                      [](const GridText &l) { return l.y == 160 - 13 && l.x != 1; });
    ASSERT_NE(right40, p.grid.labels.end());
    EXPECT_EQ(right40->x, 600 - 14 - 2);
    const auto col = std::find_if(p.grid.labels.begin(), p.grid.labels.end(),
                                  [](const GridText &l) { return l.x == 342 && l.y == 0; });
    ASSERT_NE(col, p.grid.labels.end());
    EXPECT_EQ(col->text, "40");
    const auto colLeft = std::find_if(p.grid.labels.begin(), p.grid.labels.end(),
                                      [](const GridText &l) { return l.x == 260 - 1 - 21 && l.y == 0; });
    ASSERT_NE(colLeft, p.grid.labels.end());
    EXPECT_EQ(colLeft->text, "-40");

    // Scale 20000 is shown in millimetres: 4, 8, 12.
    manualScale(20000);
    p = plan();
    EXPECT_EQ(modValue.UnitName, u("мм"));
    left = leftRowLabels(p.grid);
    EXPECT_EQ(left[160 - 13], "4");
    EXPECT_EQ(left[120 - 13], "8");
    EXPECT_EQ(left[80 - 13], "12");
}

// The direction codes always show; a grid label that would come within a character (7 pixels) of
// one of them or of a label before it is left out, while its line stays; the other end of its line
// loses its label too, so the scales at opposite edges show the same lines.
TEST_F(OrbitModel, GridLabelsGiveWayToTheDirectionCodes)
{
    manualScale(200);
    w.DrawWidth = w.DrawHeight = 200;
    w.OriginX = w.OriginY = 100;
    const Plan p = plan();
    ASSERT_EQ(p.outcome, Outcome::Raw);
    const TextMetrics tm = fixedMetrics();
    const auto box = [&tm](const QString &t, int x, int y) { return QRect(x, y, tm.width(t), tm.height); };
    // The codes by the font: "ПБ" and "ЛБ" end above the horizontal axis, "ЛБ" two pixels from the
    // right edge, "НБ" five pixels above the bottom.
    ASSERT_EQ(p.codes.size(), 4u);
    EXPECT_EQ(QPoint(p.codes[0].x, p.codes[0].y), QPoint(102, 0));
    EXPECT_EQ(QPoint(p.codes[1].x, p.codes[1].y), QPoint(1, 87));
    EXPECT_EQ(QPoint(p.codes[2].x, p.codes[2].y), QPoint(184, 87));
    EXPECT_EQ(QPoint(p.codes[3].x, p.codes[3].y), QPoint(102, 182));
    std::vector<QRect> labels, codes;
    for (const GridText &l : p.grid.labels)
        labels.push_back(box(l.text, l.x, l.y));
    for (const DirectionCode &c : p.codes)
        codes.push_back(box(c.text, c.x, c.y));
    expectLabelsReadable(labels, QSize(200, 200), 7, codes);
    const auto labelAt = [&p](int x, int y) {
        return std::any_of(p.grid.labels.begin(), p.grid.labels.end(),
                           [x, y](const GridText &l) { return l.x == x && l.y == y; });
    };
    // The column 20 pixels right of the origin: its label would come within 6 pixels of "ВБ"; its
    // line stays without labels, on both sides of the origin and at both edges, and every second
    // column from the origin keeps its labels on both sides.
    for (const QPoint at : {QPoint(122, 0), QPoint(122, 187), QPoint(80 - 1 - 21, 0), QPoint(80 - 1 - 21, 187)})
        EXPECT_FALSE(labelAt(at.x(), at.y())) << at.x() << "," << at.y();
    EXPECT_TRUE(std::count(p.grid.columns.begin(), p.grid.columns.end(), 120));
    EXPECT_TRUE(std::count(p.grid.columns.begin(), p.grid.columns.end(), 80));
    for (const QPoint at : {QPoint(142, 0), QPoint(142, 187), QPoint(60 - 1 - 21, 0), QPoint(60 - 1 - 21, 187)})
        EXPECT_TRUE(labelAt(at.x(), at.y())) << at.x() << "," << at.y();
    // The rows 20 pixels above and below the origin keep their labels at both edges: above its row
    // one stands clear of "ПБ" and "ЛБ", which stand above the axis.
    for (const QPoint at : {QPoint(1, 80 - 13), QPoint(200 - 14 - 2, 80 - 13), QPoint(1, 121), QPoint(200 - 21 - 2, 121)})
        EXPECT_TRUE(labelAt(at.x(), at.y())) << at.x() << "," << at.y();
    // A short wide orbit: the top and bottom scales read alike.
    w.DrawWidth = 900;
    w.DrawHeight = 160;
    w.OriginX = 450;
    w.OriginY = 80;
    const Plan wide = plan();
    QStringList top, bottom;
    for (const GridText &l : wide.grid.labels) {
        if (l.y == 0)
            top << l.text;
        if (l.y == 160 - 13)
            bottom << l.text;
    }
    EXPECT_FALSE(top.isEmpty());
    EXPECT_EQ(top, bottom);
    // Lines 16 pixels apart for labels up to 35 wide: every third line keeps its labels, the
    // values evenly spaced, multiples of three steps.
    const double step = std::nearbyint(wide.grid.rows.empty() ? 0 : w.OrbitScale / 5.0);
    ASSERT_GT(step, 0);
    for (const GridText &l : wide.grid.labels)
        if (l.column) {
            EXPECT_EQ(l.line % 3, 0) << l.text.toStdString();
            EXPECT_EQ(std::fmod(std::fabs(l.text.toDouble()), 3 * step / modValue.UnitDivisor), 0) << l.text.toStdString();
        }
}

// Short wide orbits, as the tiles of six views side by side (185 to 218 pixels high): the labels
// of the lines at the same distance left and right of the origin, and above and below it, stand
// alike, evenly spaced, none cut by an edge, on another label or a code. "ВБ" and "НБ" right of
// the vertical axis no longer take the first labelled column right of it ("400 ВБ -800" lacked
// its "-400").
TEST_F(OrbitModel, ScalesStandAlikeEitherSideOfTheAxes)
{
    const TextMetrics tm = fixedMetrics();
    const auto box = [&tm](const QString &t, int x, int y) { return QRect(x, y, tm.width(t), tm.height); };
    for (const int32_t scale : {500, 1000, 2000})
        for (const int H : {185, 200, 218}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << H << " high");
            manualScale(scale);
            w.DrawWidth = 1300;
            w.DrawHeight = H;
            w.OriginX = 650;
            w.OriginY = H / 2;
            const Plan p = plan();
            ASSERT_EQ(p.outcome, Outcome::Raw);
            std::vector<QRect> labels, codes;
            for (const GridText &l : p.grid.labels)
                labels.push_back(box(l.text, l.x, l.y));
            for (const DirectionCode &c : p.codes)
                codes.push_back(box(c.text, c.x, c.y));
            expectLabelsReadable(labels, QSize(1300, H), 7, codes);
            // The lines labelled on each side of each axis, by their number from the origin.
            std::set<int> left, right, above, below;
            for (const GridText &l : p.grid.labels) {
                if (l.column)
                    (l.x < w.OriginX ? left : right).insert(l.line);
                else
                    (l.y < w.OriginY ? above : below).insert(l.line);
            }
            ASSERT_FALSE(left.empty());
            ASSERT_FALSE(right.empty());
            ASSERT_FALSE(above.empty());
            ASSERT_FALSE(below.empty());
            // The lines as far out as both sides reach (the edges may cut a longer label on one).
            const auto near = [](const std::set<int> &lines, int reach) {
                std::set<int> out;
                std::copy_if(lines.begin(), lines.end(), std::inserter(out, out.end()), [reach](int n) { return n <= reach; });
                return out;
            };
            const int across = std::min(*left.rbegin(), *right.rbegin());
            EXPECT_EQ(near(left, across), near(right, across));
            EXPECT_GE(across, 10);
            const int shared = std::min(*above.rbegin(), *below.rbegin());
            EXPECT_EQ(near(above, shared), near(below, shared));
            // Evenly spaced: every k-th line from the origin, the first one included.
            for (const std::set<int> *lines : {&right, &above}) {
                const int k = *lines->begin();
                int expected = k;
                for (int n : *lines) {
                    EXPECT_EQ(n, expected);
                    expected += k;
                }
            }
        }
}

TEST_F(OrbitModel, GridFollowsAShiftedOrigin)
{
    manualScale(200);
    w.OriginX = -1000; // dragged far to the left
    Plan p = plan();
    EXPECT_FALSE(p.grid.columns.empty());
    EXPECT_EQ(*std::max_element(p.grid.columns.begin(), p.grid.columns.end()), 600);
    EXPECT_EQ(*std::min_element(p.grid.columns.begin(), p.grid.columns.end()), 40);
    EXPECT_EQ(p.codes[0].x, -998); // "ВБ" moves with the origin
}

TEST_F(OrbitModel, AxesOfEveryDirectionPair)
{
    struct Case {
        const char *d1, *d2;
        int32_t axisX, axisY;
        int sX, sY;
    };
    const Case cases[] = {
        {"ВБ", "ЛБ", 6, 5, +1, -1}, {"ВБ", "ПБ", 6, 5, -1, -1}, {"НБ", "ЛБ", 6, 5, +1, +1},
        {"НБ", "ПБ", 6, 5, -1, +1}, {"ЛБ", "ВБ", 5, 6, +1, -1}, {"ЛБ", "НБ", 5, 6, +1, +1},
        {"ПБ", "ВБ", 5, 6, -1, -1}, {"ПБ", "НБ", 5, 6, -1, +1},
    };
    for (const Case &c : cases) {
        const Axes a = orbitAxes(u(c.d1), u(c.d2), 5, 0, 0);
        EXPECT_TRUE(a.perpendicular) << c.d1 << c.d2;
        EXPECT_EQ(a.axisX, c.axisX) << c.d1 << c.d2;
        EXPECT_EQ(a.axisY, c.axisY) << c.d1 << c.d2;
        EXPECT_EQ(a.sX, c.sX) << c.d1 << c.d2;
        EXPECT_EQ(a.sY, c.sY) << c.d1 << c.d2;
    }
    // d1 alone decides the axis channels; an unknown d1 keeps the earlier ones.
    Axes a = orbitAxes(u("ВБ"), u("ВБ"), 5, 0, 0);
    EXPECT_FALSE(a.perpendicular);
    EXPECT_EQ(a.axisY, 5);
    EXPECT_EQ(a.sY, -1);
    EXPECT_EQ(a.sX, 0);
    a = orbitAxes(u("X"), u("ЛБ"), 5, 7, 8);
    EXPECT_FALSE(a.perpendicular);
    EXPECT_EQ(a.axisX, 7);
    EXPECT_EQ(a.axisY, 8);
}

TEST_F(OrbitModel, DirectionsNotPerpendicular)
{
    modValue.Direct(1) = u("ВБ");
    modValue.Direct(2) = u("ВБ");
    manualScale(200);
    w.OrbitCentreX = 11;
    Plan p = plan();
    EXPECT_EQ(p.outcome, Outcome::NotPerpendicular);
    EXPECT_TRUE(p.controlsEnabled);
    EXPECT_FALSE(p.grid.rows.empty());
    const QString message = u("Траекторию невозможно построить по направлениям: ВБ-ВБ");
    EXPECT_EQ(p.message, message);
    ASSERT_EQ(p.messageLines.size(), 1u);
    EXPECT_EQ(QPoint(p.messageLines[0].x, p.messageLines[0].y), QPoint((600 - 7 * message.size()) / 2, 129)); // (400 - 13) / 3 = 129
    EXPECT_EQ(p.caption, u("Траектория движения вала (ВБ-ВБ)"));
    EXPECT_EQ(w.OrbitCentreX, 11);
    // Only the known sense labels its axis; the other carries no numbers (they could only read 0).
    EXPECT_EQ(leftRowLabels(p.grid)[160 - 13], "40");
    for (const GridText &l : p.grid.labels)
        EXPECT_NE(l.text, "0") << l.x << "," << l.y;
}

// A picture narrower than the message: it is written in lines of whole words inside the picture,
// one character of air at each side, and the codes and labels that would stand on a line give way.
// A word wider than the picture, or the lines past its height, are cut short with "…".
TEST_F(OrbitModel, MessageWrapsToANarrowPicture)
{
    struct Case {
        int W, H;
        QString d1, d2;
        bool cut;
    };
    const Case cases[] = {
        {240, 120, u("ВБ"), u("ВБ"), false},
        {80, 200, u("ВБ"), u("ВБ"), true},                     // "Траекторию": 70 px of 66
        {120, 60, u("Горизонтальное"), u("Вертикальное"), true}, // four lines of the seven
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        modValue.Direct(1) = c.d1;
        modValue.Direct(2) = c.d2;
        manualScale(200);
        w.DrawWidth = c.W;
        w.DrawHeight = c.H;
        w.OriginX = c.W / 2;
        w.OriginY = c.H / 2;
        const Plan p = plan();
        ASSERT_EQ(p.outcome, Outcome::NotPerpendicular);
        ASSERT_GE(p.messageLines.size(), 2u);
        QStringList words;
        for (const GridText &l : p.messageLines) {
            const int width = 7 * static_cast<int>(l.text.size());
            EXPECT_GE(l.x, 7) << l.text.toStdString();
            EXPECT_LE(l.x + width, c.W - 7) << l.text.toStdString();
            EXPECT_GE(l.y, 0);
            EXPECT_LE(l.y + 13, c.H);
            words += l.text.split(QLatin1Char(' '));
            const QRect line(l.x - 7, l.y, width + 14, 13);
            for (const DirectionCode &d : p.codes)
                EXPECT_FALSE(line.intersects(QRect(d.x, d.y, 7 * static_cast<int>(d.text.size()), 13)))
                    << d.text.toStdString();
            for (const GridText &g : p.grid.labels)
                EXPECT_FALSE(line.intersects(QRect(g.x, g.y, 7 * static_cast<int>(g.text.size()), 13)))
                    << g.text.toStdString();
        }
        const QString joined = words.join(QLatin1Char(' '));
        if (c.cut)
            EXPECT_TRUE(joined.contains(QChar(0x2026))) << joined.toStdString();
        else
            EXPECT_EQ(joined, p.message);
    }
}

TEST_F(OrbitModel, DirectionsOutsideTheCodesGiveAPlainGrid)
{
    modValue.Direct(1) = u("Горизонтальное");
    modValue.Direct(2) = u("Вертикальное");
    manualScale(200);
    const Plan p = plan();
    EXPECT_EQ(p.outcome, Outcome::NotPerpendicular);
    EXPECT_EQ(p.message, u("Траекторию невозможно построить по направлениям: Горизонтальное-Вертикальное"));
    EXPECT_FALSE(p.grid.rows.empty());
    EXPECT_FALSE(p.grid.columns.empty());
    EXPECT_TRUE(p.grid.labels.empty());
}

// A static offset of the shaft or an uncalibrated probe puts the raw orbit far from the origin:
// the automatic scale covers the farthest drawn sample (and the begin point when it is shown),
// where the window's peak alone would leave the orbit outside the picture. One code is one
// micrometre here; the orbit is a circle of 50 about its centre.
TEST_F(OrbitModel, AutomaticScaleCoversAStaticOffset)
{
    struct Case {
        const char *what;
        bool accountOffset, filterConst, beginPoint, firstGarmonic;
        float ks;
        int32_t centre; // codes
        int32_t scale;
    };
    const Case cases[] = {
        // Offset correction on, probes not calibrated: drawn 800 + 50 from the origin.
        {"offset +800, not calibrated", true, true, false, false, 0.0f, 800, 1000},
        {"1000 gap before calibration", true, false, false, false, 0.0f, 1000, 2000},
        // Calibrated at the centre: the orbit about the origin, and the window's amplitude as the
        // offset option takes it (|KS + peak|) decides.
        {"calibrated", true, true, false, false, 800.0f, 800, 1000},
        // Constant component removed: the orbit about the origin; its begin point 800 away.
        {"begin point hidden", false, true, false, false, 0.0f, 800, 100},
        {"begin point shown", false, true, true, false, 0.0f, 800, 1000},
        // The first-harmonic ellipse is drawn about the origin: the peak decides.
        {"ellipse", true, true, false, true, 0.0f, 800, 100},
    };
    MeasurementState &s = modValue;
    s.SignalDataN = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.AccountOffset = c.accountOffset;
        s.StatusFilterConst = c.filterConst;
        // The samples about the centre; the window's peak from the constant component when it is
        // measured, else from 0.
        for (int ch = 1; ch <= 2; ++ch) {
            s.KS(ch) = c.ks;
            s.ChannelZeroCode(ch) = c.filterConst ? c.centre : 0;
            for (int i = 1; i <= 1000; ++i) {
                const double t = 6.283185307 * i / 100;
                const double base = ch == 1 ? std::cos(t) : std::sin(t);
                s.SignalData(ch, i) = static_cast<int16_t>(c.centre + std::lround(50 * base));
            }
        }
        s.SignalPeak(1) = s.SignalPeak(2) = c.filterConst ? 50 : c.centre + 50;
        w.SliderPosition = -1;
        w.OrbitScale = -1;
        w.TraectoriaBegin = 1;
        w.TraectoriaEnd = 1000;
        OrbitOptions o;
        o.beginPoint = c.beginPoint;
        o.firstGarmonic = c.firstGarmonic;
        const Plan p = plan(o);
        EXPECT_EQ(w.OrbitScale, c.scale);
        if (p.outcome == Outcome::Raw) {
            // Every point of the path inside the picture.
            for (int32_t i = p.first; i <= p.last; ++i) {
                const QPoint q = samplePoint(s, p.mapping, i);
                ASSERT_TRUE(QRect(0, 0, 600, 400).contains(q)) << i << ": " << q.x() << "," << q.y();
            }
        }
    }
    EXPECT_EQ(drawnExtent(s, 1, 1, 1000, false), 850); // the last case's samples: 800 + 50
    EXPECT_EQ(drawnExtent(s, 1, 990, 5000, false), drawnExtent(s, 1, 990, 1000, false)); // within the record
    // Both channels of the pair in one walk give what each gives alone.
    for (const bool begin : {false, true})
        EXPECT_EQ(drawnExtents(s, 1, 2, 1, 1000, begin),
                  std::make_pair(drawnExtent(s, 1, 1, 1000, begin), drawnExtent(s, 2, 1, 1000, begin)));
    s.Ku(1) = 0;
    EXPECT_EQ(drawnExtent(s, 1, 1, 1000, true), 0);
}

// The extents of the pair come from the library's window-values kernel (in stripes over the cores
// on a long window) or from the orbit's own walk: the same for every reference and window.
TEST_F(OrbitModel, PairExtentsAreTheSameFromTheLibraryKernelAndTheOwnWalk)
{
    MeasurementState &s = modValue;
    const int32_t rows = 200000;
    s.SignalDataN = rows;
    uint32_t seed = 7;
    for (int32_t i = 1; i <= rows; ++i)
        for (int ch = 5; ch <= 6; ++ch) {
            seed = seed * 1664525u + 1013904223u;
            s.SignalData(ch, i) = static_cast<int16_t>((ch == 5 ? 1200 : -300) + static_cast<int>(seed >> 22) - 512);
        }
    s.SignalData(6, 150000) = -8000; // one far sample in the second half
    s.Ku(5) = 8;
    s.Ku(6) = -2.5f;
    struct Reference {
        const char *what;
        bool accountOffset, filterConst;
        float ks;
        int32_t zero;
    };
    const Reference refs[] = {{"none", false, false, 0, 0},
                              {"constant component", false, true, 0, 1100},
                              {"calibration level", true, false, -2500.4f, 0},
                              {"calibration level far away", true, false, 3.0e9f, 0}};
    const std::pair<int32_t, int32_t> windows[] = {{1, rows}, {140000, 160000}, {1, 1}, {190000, 900000}, {0, 99}, {500, 400}};
    for (const Reference &r : refs)
        for (const auto &[first, last] : windows)
            for (const bool begin : {false, true}) {
                SCOPED_TRACE(std::string(r.what) + " " + std::to_string(first) + ".." + std::to_string(last));
                s.AccountOffset = r.accountOffset;
                s.StatusFilterConst = r.filterConst;
                s.KS(5) = s.KS(6) = r.ks;
                s.ChannelZeroCode(5) = s.ChannelZeroCode(6) = r.zero;
                orbitViewHost() = defaultOrbitViewHost();
                ASSERT_TRUE(orbitViewHost().farthestCodes);
                const auto kernel = drawnExtents(s, 5, 6, first, last, begin);
                orbitViewHost().farthestCodes = nullptr;
                const auto walked = drawnExtents(s, 5, 6, first, last, begin);
                EXPECT_EQ(kernel, walked);
                EXPECT_EQ(walked, std::make_pair(drawnExtent(s, 5, first, last, begin), drawnExtent(s, 6, first, last, begin)));
            }
    // The far sample decides the second channel's extent: 8000 codes from 0, times 1.25 / 2.5.
    s.AccountOffset = false;
    s.StatusFilterConst = false;
    orbitViewHost() = defaultOrbitViewHost();
    EXPECT_EQ(drawnExtents(s, 5, 6, 1, rows, false).second, 4000); // 8000 x 1.25 / 2.5
}

TEST_F(OrbitModel, UnusablePairs)
{
    MeasurementState &s = modValue;
    struct Case {
        int32_t ch;
        int32_t differential;
        int type2;
    };
    const Case cases[] = {{32, 0, 0}, {16, 1, 0}, {1, 0, 1}, {0, 0, 0}};
    for (const Case &c : cases) {
        s.FirstChannelActive = c.ch;
        s.ChannelDifferential = c.differential;
        s.ChannelType(2) = c.type2;
        w.UnitsPerPixel = 7;
        Plan p = plan();
        EXPECT_EQ(p.outcome, Outcome::PairUnusable) << c.ch;
        EXPECT_FALSE(p.controlsEnabled);
        EXPECT_EQ(p.caption, u("Траектория движения вала"));
        EXPECT_EQ(p.message, u("Построение траектории невозможно"));
        EXPECT_TRUE(p.grid.rows.empty());
        EXPECT_EQ(w.UnitsPerPixel, 7); // nothing of the window state changes
    }
    // Channel 31 and 32 of single-ended inputs do form a pair.
    s.FirstChannelActive = 31;
    s.ChannelDifferential = 0;
    s.ChannelType(31) = s.ChannelType(32) = 1;
    EXPECT_TRUE(pairUsable(s, 31));
}

TEST_F(OrbitModel, TooSmallPictureDrawsNothing)
{
    w.DrawWidth = 49;
    w.DrawHeight = 300;
    w.CrossX = 5;
    Plan p = plan();
    EXPECT_EQ(p.outcome, Outcome::TooSmall);
    EXPECT_EQ(w.CrossX, 5);
    w.DrawWidth = 50;
    w.DrawHeight = 50;
    w.OriginX = w.OriginY = 25;
    EXPECT_NE(plan().outcome, Outcome::TooSmall);
    EXPECT_EQ(w.CrossX, -1); // a drawing wipes the cross
}

TEST_F(OrbitModel, FirstHarmonicEllipse)
{
    manualScale(200);
    std::vector<int32_t> calls;
    orbitViewHost().RecountChannelProbe = [&](int32_t ch) {
        calls.push_back(ch);
        modValue.ProbeAmpl(0) = ch == 1 ? 100 : 60;
        modValue.ProbePhase(0) = 0;
    };
    Plan p = plan(OrbitOptions{true, false, true, true, true});
    ASSERT_EQ(p.outcome, Outcome::Ellipse);
    // Horizontal channel, vertical channel, then the current channel once more.
    EXPECT_EQ(calls, (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(modValue.ProbeAmpl(0), 100);
    ASSERT_GE(p.ellipse.size(), 1001u);
    EXPECT_EQ(p.ellipse.front().x(), 300);
    int minX = 1 << 30, maxX = -(1 << 30), minY = minX, maxY = maxX;
    for (QPoint q : p.ellipse) {
        minX = std::min(minX, q.x());
        maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y());
        maxY = std::max(maxY, q.y());
    }
    EXPECT_EQ(minX, 250);
    EXPECT_EQ(maxX, 350);
    EXPECT_EQ(minY, 170);
    EXPECT_EQ(maxY, 230);
    EXPECT_EQ(w.OrbitCentreX, 300);
    EXPECT_EQ(w.OrbitCentreY, 200);
}

TEST_F(OrbitModel, RawOrbitPointsCentreBeginPointAndMarks)
{
    MeasurementState &s = modValue;
    manualScale(200);
    s.SignalDataN = 8;
    for (int i = 1; i <= 8; ++i) {
        s.SignalData(1, i) = static_cast<int16_t>(1000 + 10 * i);
        s.SignalData(2, i) = static_cast<int16_t>(2000 - 5 * i);
    }
    s.KS(1) = 1000;
    s.KS(2) = 2000;
    s.SignalMean(1) = 1040;
    s.SignalMean(2) = 1990;
    s.AccountOffset = true;
    s.TraectoriaOtmetchick = true;
    s.MarkCount = 3;
    s.Marks(0) = 2;
    s.Marks(1) = 5;
    s.Marks(2) = 20; // outside the orbit's window
    w.TraectoriaBegin = 1;
    w.TraectoriaEnd = 100; // beyond the record: held at its last sample
    Plan p = plan();
    ASSERT_EQ(p.outcome, Outcome::Raw);
    EXPECT_EQ(p.first, 1);
    EXPECT_EQ(p.last, 8);
    // "ЛБ" to the right, "ВБ" up; the offset option measures from KS.
    EXPECT_EQ(samplePoint(s, p.mapping, 1), QPoint(310, 205));
    EXPECT_EQ(samplePoint(s, p.mapping, 8), QPoint(380, 240));
    EXPECT_EQ(p.beginPoint, QPoint(300, 200));
    EXPECT_EQ(p.centre, QPoint(340, 210));
    EXPECT_EQ(w.OrbitCentreX, 340);
    EXPECT_EQ(p.marks, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(rayEnd(p.centre, samplePoint(s, p.mapping, 2)), QPoint(300, 210));

    // The constant component as reference when the offset option is off.
    s.AccountOffset = false;
    s.StatusFilterConst = true;
    s.ChannelZeroCode(1) = 1080;
    s.ChannelZeroCode(2) = 1960;
    p = plan();
    EXPECT_EQ(samplePoint(s, p.mapping, 8), QPoint(300, 200));

    // A probe without sensitivity draws no path and leaves nothing to point at.
    s.Ku(2) = 0;
    p = plan();
    EXPECT_FALSE(p.mapping.valid);
    EXPECT_EQ(w.OrbitCentreX, w.OriginX);
}

TEST_F(OrbitModel, ProgressRange)
{
    modValue.SignalStep = 32;
    modValue.SignalDataN = 1048576;
    w.ProgressShown = true;
    w.TraectoriaBegin = 1;
    w.TraectoriaEnd = 32768;
    Plan p = plan();
    EXPECT_TRUE(p.progressRange);
    EXPECT_EQ(p.progressMinimum, 0);
    EXPECT_EQ(p.progressMaximum, 1024);
    w.TraectoriaEnd = 1;
    EXPECT_FALSE(plan().progressRange);
}

TEST_F(OrbitModel, DirectionDart)
{
    const TextMetrics tm = fixedMetrics();
    // Centre straight above: the arrow points up, tail 30 px below the middle, tip 30 px above.
    auto d = directionDart(600, 400, 300, -50, tm);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->angle, 0);
    EXPECT_EQ(d->A, QPoint(300, 230));
    EXPECT_EQ(d->T, QPoint(300, 170));
    EXPECT_EQ(d->P1, QPoint(290, 230)); // left side first
    EXPECT_EQ(d->P2, QPoint(290, 190));
    EXPECT_EQ(d->P3, QPoint(280, 190));
    EXPECT_EQ(d->Q3, QPoint(320, 190));
    EXPECT_EQ(d->label, QPoint(300 - 56, 194)); // 16 characters, centred on the middle

    // Far to the right at the middle's height: 270 degrees, tip at the middle + 30.
    d = directionDart(600, 400, 100000, 200, tm);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->angle, 270);
    EXPECT_EQ(d->T, QPoint(330, 200));
    EXPECT_EQ(d->A, QPoint(270, 200));

    // On the edge counts as inside.
    EXPECT_FALSE(directionDart(600, 400, 600, 200, tm));
    EXPECT_FALSE(directionDart(600, 400, 0, 0, tm));
    EXPECT_TRUE(directionDart(600, 400, 601, 200, tm));
}

TEST_F(OrbitModel, MouseReadOutAndPanning)
{
    EXPECT_EQ(cursorValue(300, 260, 1.0), "40");
    EXPECT_EQ(cursorValue(300, 301, 2.5), "-3"); // rounded down
    EXPECT_EQ(cursorValue(300, 300, 1.0), "0");

    PanBar b = panBar(30, 300, 0, 600);
    EXPECT_EQ(b.value, 330);
    EXPECT_EQ(b.maximum, 600);
    b = panBar(30, 590, 0, 600);
    EXPECT_EQ(b.value, 620);
    EXPECT_EQ(b.maximum, 620);
    b = panBar(-100000, 0, 0, 600);
    EXPECT_EQ(b.value, -32768);
    EXPECT_EQ(b.minimum, -32768);
}

TEST_F(OrbitModel, StatusTexts)
{
    MeasurementState &s = modValue;
    s.FreqDesc = 1000;
    s.SignalDataN = 2000;
    s.KS(1) = 803;
    s.KS(2) = -803;
    s.Ku(1) = s.Ku(2) = 1.0f;
    manualScale(200);
    w.TraectoriaBegin = 1;
    w.TraectoriaEnd = 1501;
    plan();
    w.CursorValueX = "40";
    w.CursorValueY = "-3";
    StatusTexts t = statusTexts(w, s, false);
    EXPECT_EQ(t.dimension, u("D: 200 мкм "));
    EXPECT_EQ(t.window, u("W: 00:00:00.000 - 00:00:01.500 "));
    EXPECT_EQ(t.cursor, u("C0 "));
    EXPECT_EQ(t.beginPoint, u("BP = X: 1003мкм Y: -1004мкм ")); // rounded down
    // The calibration level is read at ±10 V: 803 x 1.25 whatever the channels' ranges.
    s.ChannelVolume(1) = 2;
    s.ChannelVolume(2) = 3;
    EXPECT_EQ(statusTexts(w, s, false).beginPoint, u("BP = X: 1003мкм Y: -1004мкм "));
    s.ChannelVolume(1) = s.ChannelVolume(2) = 0;
    EXPECT_EQ(statusTexts(w, s, true).cursor, u("C1 = X: 40мкм Y: -3мкм "));
    // Before any drawing chose the axes: no level, no crash.
    OrbitWindowState fresh;
    EXPECT_EQ(statusTexts(fresh, s, false).beginPoint, u("BP = X: - Y: - "));
    EXPECT_EQ(statusTexts(fresh, s, false).dimension, u("D: - "));
}

// Without an orbit the status bar shows none of its values, those of the pair before included,
// and no arrow points at a centre; the window ends where the rows that hold samples end.
TEST_F(OrbitModel, NoOrbitNoValuesNoArrow)
{
    MeasurementState &s = modValue;
    s.FreqDesc = 1000;
    s.SignalDataN = 2000;
    s.KS(1) = 202;
    s.KS(2) = 197;
    s.Ku(1) = s.Ku(2) = 1.0f;
    s.SignalMean(1) = s.SignalMean(2) = 100000; // a centre far off the picture: an arrow
    manualScale(200);
    w.TraectoriaBegin = 1;
    w.TraectoriaEnd = 2000;
    ASSERT_EQ(plan().outcome, Outcome::Raw);
    EXPECT_TRUE(w.OrbitShown);
    EXPECT_TRUE(directionDart(w.DrawWidth, w.DrawHeight, w.OrbitCentreX, w.OrbitCentreY, fixedMetrics()));
    EXPECT_EQ(statusTexts(w, s, false).beginPoint, u("BP = X: 252мкм Y: 246мкм "));

    // The next pair cannot form an orbit: the values of the pair before go.
    s.ChannelType(2) = 1;
    ASSERT_EQ(plan().outcome, Outcome::PairUnusable);
    EXPECT_FALSE(w.OrbitShown);
    StatusTexts t = statusTexts(w, s, true);
    EXPECT_EQ(t.beginPoint, u("BP = X: - Y: - "));
    EXPECT_EQ(t.dimension, u("D: - "));
    EXPECT_EQ(t.cursor, u("C1 = X: - Y: - "));
    EXPECT_EQ(t.window, u("W: 00:00:00.000 - 00:00:01.999 "));

    // Directions that are not perpendicular: the grid and its scale, but no orbit, no begin point
    // and no arrow toward the centre of the orbit drawn before.
    s.ChannelType(2) = 0;
    ASSERT_EQ(plan().outcome, Outcome::Raw);
    s.Direct(2) = u("-");
    ASSERT_EQ(plan().outcome, Outcome::NotPerpendicular);
    EXPECT_FALSE(w.OrbitShown);
    t = statusTexts(w, s, false);
    EXPECT_EQ(t.dimension, u("D: 200 мкм "));
    EXPECT_EQ(t.beginPoint, u("BP = X: - Y: - "));

    // A continuous record of 23.593 s on a page of 1,048,576 rows: the window ends at its last row
    // held; a page with no row held has neither a window, nor a path, nor a centre to point at.
    s.Direct(2) = u("ВБ");
    s.SignalDataN = 1048576;
    s.SolidRecordLoaded = true;
    s.PageRowsHeld = 23594;
    w.TraectoriaEnd = 1048576;
    ASSERT_EQ(plan().outcome, Outcome::Raw);
    EXPECT_EQ(statusTexts(w, s, false).window, u("W: 00:00:00.000 - 00:00:23.593 "));
    s.PageRowsHeld = 0;
    const Plan p = plan();
    EXPECT_EQ(p.last, -1);
    EXPECT_FALSE(p.showCentre);
    EXPECT_FALSE(w.OrbitShown);
    EXPECT_FALSE(directionDart(w.DrawWidth, w.DrawHeight, w.OrbitCentreX, w.OrbitCentreY, fixedMetrics()));
    EXPECT_EQ(statusTexts(w, s, false).window, u("W: - "));
    EXPECT_EQ(statusTexts(w, s, false).beginPoint, u("BP = X: 252мкм Y: 246мкм ")); // the probes' levels
}

// At every size of a range (the tiles of four to eight views, side by side and one above the
// other), in the examples' metrics and in the pictures' own font, with an orbit and with the
// message that none can be drawn: the message lines, the direction codes and the grid labels stand
// inside the picture, none on another or closer than a character beside it; and the scales are
// symmetric: a line's labels on one side of the origin stand with those of the line as far on the
// other side wherever that one fits beside its line (a row's box may take its line's row).
TEST_F(OrbitModel, LabelsGiveWayAtEverySize)
{
    MeasurementState &s = modValue;
    std::vector<QSize> sizes;
    for (int n = 50; n <= 330; ++n) {
        for (const int other : {60, 147, 229})
            sizes.push_back(QSize(n, other));
        for (const int other : {229, 1600})
            sizes.push_back(QSize(other, n));
    }
    const TextMetrics font = metricsOf(QFont());
    for (const bool message : {false, true}) {
        s.Direct(1) = message ? QString() : u("ЛБ");
        s.Direct(2) = message ? QString() : u("ВБ");
        for (const TextMetrics &tm : {fixedMetrics(), font})
            for (const QSize size : sizes) {
                const int W = size.width(), H = size.height();
                SCOPED_TRACE(testing::Message() << W << " x " << H << (message ? ", message" : "")
                                                << (&tm == &font ? ", font" : ""));
                manualScale(2000);
                w.DrawWidth = W;
                w.DrawHeight = H;
                w.OriginX = static_cast<int>(std::nearbyint(W / 2.0));
                w.OriginY = static_cast<int>(std::nearbyint(H / 2.0));
                const Plan p = planTraectoria(w, s, {}, tm);
                ASSERT_EQ(p.outcome, message ? Outcome::NotPerpendicular : Outcome::Raw);
                const auto box = [&tm](const QString &t, int x, int y) { return QRect(x, y, tm.width(t), tm.height); };
                std::vector<QRect> labels, texts;
                for (const GridText &l : p.grid.labels)
                    labels.push_back(box(l.text, l.x, l.y));
                for (const DirectionCode &c : p.codes)
                    texts.push_back(box(c.text, c.x, c.y));
                EXPECT_EQ(!p.messageLines.empty(), message);
                for (const GridText &l : p.messageLines) {
                    const QRect r = box(l.text, l.x, l.y);
                    EXPECT_TRUE(QRect(0, 0, W, H).contains(r)) << l.text.toStdString();
                    texts.push_back(r);
                }
                expectLabelsReadable(texts, size, 0);
                expectLabelsReadable(labels, size, tm.width(QStringLiteral("0")), texts);

                const double step = std::min(W, H) / 10.0;
                std::set<int> above, below, left, right;
                for (const GridText &l : p.grid.labels) {
                    if (l.column)
                        (l.x < w.OriginX ? left : right).insert(l.line);
                    else
                        (l.y < w.OriginY ? above : below).insert(l.line);
                }
                const auto has = [](const std::set<int> &lines, int n) { return lines.count(n) > 0; };
                for (int n = 1; n * step < std::max(W, H); ++n) {
                    const int up = pixel(w.OriginY - n * step), down = pixel(w.OriginY + n * step);
                    if (up > 0 && down <= H && up + 1 >= tm.height && down + tm.height <= H) {
                        EXPECT_EQ(has(above, n), has(below, n)) << "row " << n;
                    }
                    const int l = pixel(w.OriginX - n * step), r = pixel(w.OriginX + n * step);
                    // "ЛБ"-"ВБ": negative values left of the origin, positive right of it.
                    const int leftWidth = tm.width(numberText(-400.0 * n)), rightWidth = tm.width(numberText(400.0 * n));
                    if (l > 0 && r <= W && l - 1 - leftWidth > 0 && r + 2 + rightWidth < W) {
                        EXPECT_EQ(has(left, n), has(right, n)) << "column " << n;
                    }
                }
            }
    }
}
