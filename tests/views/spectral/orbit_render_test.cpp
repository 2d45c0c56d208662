/*
 * Checks the orbit picture by sampling single pixels. The fixture fills the global measurement
 * state and a window state with a three-point path; draw() plans the picture from both and renders
 * the plan into an in-memory image, which the tests read through at(). State colours keep red in
 * the low byte and sampled pixels keep it in the high one, so a colour set as 0x0000FF is expected
 * back as 0xFF0000. Changes to the state, the window or the image must come before draw(), which
 * plans afresh on each call.
 */
#include "core/modLookup.h"
#include "core/modValue.h"
#include "views/spectral/orbitRender.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

using namespace orbit;

namespace {

class OrbitRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        s.FirstChannelActive = 1;
        s.Direct(1) = QString::fromUtf8("ЛБ");
        s.Direct(2) = QString::fromUtf8("ВБ");
        // At this factor a code of 10 comes out as 10 micrometres, so the codes below read
        // directly as pixel offsets from the origin.
        s.Ku(1) = s.Ku(2) = 1.25f;
        s.ColorGrid = 0x3F3F3F;
        s.ColorText = 0x3F3F3F;
        s.ChannelColor(1) = 0x0000FF; // red
        s.ColorLineOtmetchick = 0x00FFFF;
        s.ColorBeginPoint = 0xFF0000;
        s.SignalDataN = 3;
        // A path 310,200 -> 330,200 -> 330,180 (ЛБ right, ВБ up, one micrometre a pixel).
        s.SignalData(1, 1) = 10;
        s.SignalData(1, 2) = 30;
        s.SignalData(1, 3) = 30;
        s.SignalData(2, 3) = 20;
        w.DrawWidth = 600;
        w.DrawHeight = 400;
        w.OriginX = 300;
        w.OriginY = 200;
        // Position 4 puts 200 micrometres on half the smaller side: 400 / 2 = 200 pixels, hence
        // one micrometre a pixel.
        w.SliderPosition = 4;
        w.OrbitScale = 200;
        w.TraectoriaBegin = 1;
        w.TraectoriaEnd = 3;
        image = QImage(600, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    // The measurement state is global and would otherwise carry over into the next test.
    void TearDown() override { resetMeasurementState(); }

    Plan draw(const OrbitOptions &o = OrbitOptions{true, false, false, false, false})
    {
        // Planning measures text with the same font that rendering uses, so the planned text
        // positions fit the drawn letters.
        const Plan p = planTraectoria(w, modValue, o, metricsOf(font));
        renderPlan(image, font, p, modValue, false);
        return p;
    }
    // The mask drops the alpha byte, which an RGB32 image reports as 0xFF.
    QRgb at(int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }

    OrbitWindowState w;
    QImage image;
    QFont font;
};

} // namespace

TEST_F(OrbitRender, FrameAxesAndPath)
{
    draw();
    EXPECT_EQ(at(0, 0), 0x3F3F3Fu);
    EXPECT_EQ(at(599, 399), 0x3F3F3Fu);
    EXPECT_EQ(at(5, 200), 0x3F3F3Fu) << "horizontal axis";
    EXPECT_EQ(at(300, 390), 0x3F3F3Fu) << "vertical axis";
    // This pixel lies on the horizontal axis too, so red also shows that the path is painted over
    // the axis.
    EXPECT_EQ(at(320, 200), 0xFF0000u);
    EXPECT_EQ(at(330, 190), 0xFF0000u);
    EXPECT_EQ(at(330, 180), 0xFFFFFFu) << "the path's last point is left out";
}

TEST_F(OrbitRender, UnusablePairHasNoGrid)
{
    draw();
    bool dotted = false;
    // A dotted row leaves gaps, so one grid pixel is enough; the range keeps clear of the frame
    // and of the vertical axis at 300.
    for (int x = 20; x < 280; ++x)
        dotted |= at(x, 160) == 0x3F3F3Fu;
    EXPECT_TRUE(dotted) << "the grid row 40 px above the origin";

    modValue.ChannelType(2) = 1;
    image.fill(Qt::white);
    draw();
    for (int x = 20; x < 280; ++x)
        ASSERT_EQ(at(x, 160), 0xFFFFFFu) << x;
}

// The message that no orbit can be drawn stands on a patch of the background, as the codes and
// labels do: neither the vertical axis, which runs through its middle, nor a dotted grid line
// crosses its letters (a short wide tile, and a narrow one where it takes three lines).
TEST_F(OrbitRender, MessageStandsOnTheBackground)
{
    MeasurementState &s = modValue;
    // Both channels now share one direction, which gives the NotPerpendicular outcome.
    s.Direct(2) = QString::fromUtf8("ЛБ");
    // Grid and text share one grey in the fixture; distinct colours let a grid pixel be told from
    // a letter.
    s.ColorGrid = 0x00FF00; // green
    s.ColorText = 0x0000FF; // red
    for (const QSize size : {QSize(1300, 218), QSize(150, 300)}) {
        SCOPED_TRACE(size.width());
        w.DrawWidth = size.width();
        w.DrawHeight = size.height();
        w.OriginX = size.width() / 2;
        w.OriginY = size.height() / 2;
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        const Plan p = draw();
        ASSERT_EQ(p.outcome, Outcome::NotPerpendicular);
        ASSERT_FALSE(p.messageLines.empty());
        const QFontMetrics fm(font);
        bool crossed = false;
        for (const GridText &l : p.messageLines) {
            // The tight rectangle is relative to the baseline, so the ascent is added to the
            // line's top.
            const QRect ink = fm.tightBoundingRect(l.text).translated(l.x, l.y + fm.ascent());
            // Without the axis column inside the letters' box, the scan below would prove nothing
            // about the axis.
            ASSERT_TRUE(ink.contains(w.OriginX, ink.center().y())) << l.text.toStdString();
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                for (int x = ink.left(); x <= ink.right(); ++x)
                    ASSERT_NE(at(x, y), 0x00FF00u) << l.text.toStdString() << " at " << x << "," << y;
            // The axis runs on right above and under the line's letters.
            crossed |= at(w.OriginX, ink.top() - 3) == 0x00FF00u || at(w.OriginX, ink.bottom() + 3) == 0x00FF00u;
        }
        EXPECT_TRUE(crossed);
    }
}

TEST_F(OrbitRender, MarksCentreAndBeginPoint)
{
    MeasurementState &s = modValue;
    s.TraectoriaOtmetchick = true;
    s.MarkCount = 1;
    s.Marks(0) = 2; // at (330, 200)
    s.SignalMean(1) = 10;
    s.SignalMean(2) = 0; // centre (310, 200)
    s.KS(1) = -50;       // begin point (250, 200)
    draw(OrbitOptions{true, false, false, true, true});
    // The mark is 20 pixels from the centre, so the ray reaches about x = 350, and 340 lies past
    // the mark.
    EXPECT_EQ(at(340, 200), 0xFFFF00u) << "the ray runs on to twice the distance";
    EXPECT_EQ(at(310, 195), 0xFF0000u) << "centre cross in the orbit's colour";
    EXPECT_EQ(at(250, 195), 0x0000FFu) << "begin-point cross";
}

TEST_F(OrbitRender, FarPointStillDrawsThroughThePicture)
{
    // A code of 2000 now lands 20,000,000 pixels above the origin.
    modValue.Ku(2) = 1.25e-4f; // ten thousand pixels a micrometre on the vertical axis
    modValue.SignalData(2, 3) = 2000;
    draw();
    // From (330, 200) straight up to a point far above the picture.
    EXPECT_EQ(at(330, 100), 0xFF0000u);
    EXPECT_EQ(at(330, 1), 0xFF0000u);
}

TEST_F(OrbitRender, DartAndLabel)
{
    // The origin at y = -50 is above the picture, so the dart points up from inside it.
    const auto d = directionDart(600, 400, 300, -50, metricsOf(font));
    ASSERT_TRUE(d);
    renderDart(image, font, *d);
    EXPECT_EQ(at(290, 228), 0x00FFFFu) << "left side of the shaft";
    EXPECT_EQ(at(310, 228), 0x00FFFFu) << "right side of the shaft";
    EXPECT_EQ(at(300, 240), 0xFFFFFFu) << "nothing behind the tail";
}

TEST_F(OrbitRender, InvertedCrossIsUndoneExactly)
{
    draw();
    const QImage before = image.copy();
    invertCross(image, 320, 200, 600, 400);
    EXPECT_EQ(at(320, 50), 0x000000u);
    // 0x3F3F3F inverted is 0xC0C0C0; inverting again restores it, so the second call needs the
    // same coordinates.
    EXPECT_EQ(at(100, 200), 0xC0C0C0u) << "the axis inverted";
    invertCross(image, 320, 200, 600, 400);
    EXPECT_EQ(image, before);
}
