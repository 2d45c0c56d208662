#include "tests/views/signal/signalFixture.h"
#include "core/axisLabels.h"
#include "views/signal/lineRaster.h"
#include "views/signal/signalRender.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

using namespace signalview;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    return image;
}

int countColour(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

class SignalRenderTest : public SignalStateTest {
protected:
    void SetUp() override
    {
        SignalStateTest::SetUp();
        MeasurementState &s = modValue;
        s.ColorGrid = 0x3F3F3F;
        s.ColorText = 0x3F3F3F;
        s.ColorLineY0Signal = 0x00FF00;
        showChannels({1});
    }
    SignalDrawResult render(QImage &image, int zoom = 0)
    {
        in.zoom = zoom;
        return renderOscillogram(image, in, modValue, fakeKernels());
    }
    SignalDrawInput in;
};

TEST_F(SignalRenderTest, PictureBelowFiftyPixelsIsLeftAlone)
{
    QImage narrow = canvas(49, 200);
    const QImage before = narrow;
    EXPECT_FALSE(render(narrow).drawn);
    EXPECT_EQ(narrow, before);
    EXPECT_TRUE(kernelCalls().empty());

    QImage least = canvas(50, 50);
    EXPECT_TRUE(render(least).drawn);
    EXPECT_EQ(least.pixel(25, 10), kWhite);
    EXPECT_EQ(least.pixel(25, 25), qRgb(255, 0, 0)); // the trace on its zero line in the middle
    EXPECT_EQ(modValue.ChannelY(1), 25);
}

TEST_F(SignalRenderTest, ZeroLineFrameAndTracePixels)
{
    MeasurementState &s = modValue;
    s.SignalDataN = s.SignalEnd = 400; // at most one sample per pixel: the point path
    s.ChannelY(1) = 200;
    for (int j = 1; j <= 400; ++j)
        s.SignalData(1, j) = 40; // 50 units: 100 pixels above the zero line
    in.options.lineZero = true;
    QImage image = canvas(400, 400);
    const SignalDrawResult r = render(image);
    ASSERT_TRUE(r.drawn);
    EXPECT_DOUBLE_EQ(r.pixelsPerSample, 1.0);
    EXPECT_DOUBLE_EQ(*r.activeChannelScale, 2.0);
    EXPECT_EQ(image.pixel(200, 200), qRgb(0, 255, 0));   // zero line
    EXPECT_EQ(image.pixel(200, 100), qRgb(255, 0, 0));   // the trace, 100 pixels above it
    EXPECT_EQ(image.pixel(200, 150), kWhite);
    for (QPoint p : {QPoint(0, 0), QPoint(399, 17), QPoint(50, 399), QPoint(0, 300)})
        EXPECT_EQ(image.pixel(p), qRgb(0x3F, 0x3F, 0x3F)) << p.x() << "," << p.y();
    EXPECT_TRUE(kernelCalls().empty());
}

// The amplitude grid labels its lines (20, 40 ... up, -20, -40 ... down for ChannelYm 100) and
// writes nothing on the zero line.
TEST_F(SignalRenderTest, AmplitudeGridLabelsEveryLineButTheZeroLine)
{
    MeasurementState &s = modValue;
    s.SignalDataN = s.SignalEnd = 400;
    s.ChannelY(1) = 200;
    s.ColorText = 0xFF0000; // blue labels
    for (int j = 1; j <= 400; ++j)
        s.SignalData(1, j) = 40; // the trace 100 pixels above the zero line, away from the labels
    in.options.scaleY = true;
    QImage image = canvas(400, 400);
    ASSERT_TRUE(render(image).drawn);
    ASSERT_EQ(s.ChannelY(1), 200);
    // Label pixels (blue, or blended towards it) below a line at y, in the labels' column.
    const auto labelPixels = [&image](int y) {
        int n = 0;
        for (int row = y + 1; row < y + 35; ++row)
            for (int x = 1; x < 30; ++x) {
                const QColor c = image.pixelColor(x, row);
                n += c.blue() > c.red() + 40 && c.blue() > c.green() + 40;
            }
        return n;
    };
    EXPECT_GT(labelPixels(160), 0) << "the line of 20 carries its label";
    EXPECT_GT(labelPixels(240), 0) << "the line of -20 carries its label";
    EXPECT_EQ(labelPixels(200), 0) << "the zero line carries none";
}

// A trace right through the label of the line of 20 (the label's box from row 160 down): the label
// is written over it on the picture's ground, the trace running on either side of it.
TEST_F(SignalRenderTest, AxisLabelsAreWrittenOverTheTrace)
{
    MeasurementState &s = modValue;
    s.SignalDataN = s.SignalEnd = 400;
    s.ChannelY(1) = 200;
    s.ColorText = 0xFF0000; // blue labels
    const QFontMetrics fm(in.font);
    const int y = 160 + fm.ascent() / 2; // through the digits' middle: 2 pixels a unit, 1.25 units a code
    for (int j = 1; j <= 400; ++j)
        s.SignalData(1, j) = static_cast<int16_t>((200 - y) / 2.0 / 1.25);
    in.options.scaleY = true;
    QImage image = canvas(400, 400);
    ASSERT_TRUE(render(image).drawn);
    const QRgb red = qRgb(255, 0, 0);
    int row = -1;
    for (int r = 150; r < 200 && row < 0; ++r)
        if (image.pixel(200, r) == red)
            row = r;
    ASSERT_GT(row, 160);
    ASSERT_LT(row, 160 + fm.height());
    QImage ground(400, 400, QImage::Format_RGB32);
    ground.fill(Qt::white);
    const QRect box(0, 160, fm.horizontalAdvance(QStringLiteral("20")), fm.height());
    const QRect patch = axislabels::groundOf(ground, fm, box, QStringLiteral("20")).rect;
    ASSERT_TRUE(patch.contains(5, row));
    int blue = 0;
    for (int r = patch.top(); r <= patch.bottom(); ++r)
        for (int x = patch.left(); x <= patch.right(); ++x) {
            EXPECT_NE(image.pixel(x, r), red) << x << "," << r;
            const QColor c = image.pixelColor(x, r);
            blue += c.blue() > c.red() + 40 && c.blue() > c.green() + 40;
        }
    EXPECT_GT(blue, 0);
    EXPECT_EQ(image.pixel(patch.right() + 1, row), red);
}

// A marker 21 pixels from the right edge: its remark, too long for the room right of its line,
// is written left of it, whole.
TEST_F(SignalRenderTest, MarkerRemarkTheEdgeWouldCutGoesLeftOfItsLine)
{
    MeasurementState &s = modValue;
    s.SignalDataN = s.SignalEnd = 400; // one pixel a sample
    s.FreqDesc = 190;
    s.FileDateTime = 45000.0;
    s.MarkerN = 1;
    s.MarkerOn(1) = 1;
    s.MarkerDate(1) = 45000.0 + 2.0 / 86400; // sample 380: x = 379
    s.MarkerRemark(1) = QStringLiteral("Пуск").leftJustified(50);
    s.MarkerColor(1) = 0x00FF00;
    s.MarkerShift(1) = 0;
    for (int j = 1; j <= 400; ++j)
        s.SignalData(1, j) = -40; // the trace well below the remark
    QImage image = canvas(400, 200);
    ASSERT_TRUE(render(image).drawn);
    const QRgb green = qRgb(0, 255, 0);
    const int rows = QFontMetrics(in.font).height();
    int left = 0, right = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 400; ++x)
            if (image.pixel(x, y) == green) {
                left += x < 379;
                right += x > 379;
            }
    EXPECT_GT(left, 5);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(image.pixel(379, 100), green); // the marker's line
}

TEST_F(SignalRenderTest, SelectionBandInvertsAndASecondInversionUndoesIt)
{
    MeasurementState &s = modValue;
    s.ChannelY(1) = 10000; // trace off the picture
    s.SelectBegin = 8193;
    s.SelectEnd = 16385; // columns 100..199 of 400
    QImage image = canvas(400, 100);
    render(image);
    EXPECT_EQ(image.pixel(150, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(100, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(200, 50), kWhite);
    EXPECT_EQ(image.pixel(99, 50), kWhite);
    const QImage drawn = image;
    invertSelectionBand(image, s);
    EXPECT_EQ(image.pixel(150, 50), kWhite);
    invertSelectionBand(image, s);
    EXPECT_EQ(image, drawn);

    // A selection narrower than two pixels is one inverted column.
    s.SelectEnd = s.SelectBegin;
    render(image);
    EXPECT_EQ(image.pixel(100, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(101, 50), kWhite);
}

TEST_F(SignalRenderTest, EnvelopeWhenSamplesOutnumberPixels)
{
    MeasurementState &s = modValue;
    s.ChannelY(1) = 100;
    for (int j = 1; j <= 32768; ++j)
        s.SignalData(1, j) = static_cast<int16_t>(j % 64 - 32);
    QImage image = canvas(800, 200);
    render(image, 0);
    ASSERT_EQ(kernelCalls().size(), 1u);
    const EnvelopeCall c = kernelCalls()[0];
    EXPECT_EQ(c.width, 800);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.first, 1);
    EXPECT_EQ(c.last, 32768);
    EXPECT_EQ(c.y0, 100);
    EXPECT_NEAR(c.xStep, 0.0244, 1e-4);
    EXPECT_EQ(s.DataBuildSignal.hi2(), 800);
    EXPECT_GT(countColour(image, qRgb(255, 0, 0)), 800);

    // Zoom 6: 512 samples on 800 pixels, point by point.
    kernelCalls().clear();
    s.SignalBegin = 1;
    s.SignalEnd = 512;
    render(image, 6);
    EXPECT_TRUE(kernelCalls().empty());
    EXPECT_GT(countColour(image, qRgb(255, 0, 0)), 800);
}

TEST_F(SignalRenderTest, EnvelopeIsNeverAskedPastTheRecord)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 1000000;
    s.SignalBegin = 750014;
    s.SignalEnd = 1000013;
    QImage image = canvas(800, 200);
    render(image, 2);
    ASSERT_EQ(kernelCalls().size(), 1u);
    EXPECT_EQ(kernelCalls()[0].first, 750014);
    EXPECT_EQ(kernelCalls()[0].last, 1000000);
}

TEST_F(SignalRenderTest, ChannelWithoutSensitivityOrScaleDrawsNoTrace)
{
    MeasurementState &s = modValue;
    s.ChannelY(1) = 100;
    showChannels({1, 2});
    s.ChannelY(2) = 100;
    s.ChannelColor(2) = 0xFF0000;
    s.Ku(1) = 0;
    s.ChannelYm(2) = -1;
    for (auto zoom : {0, 6}) {
        QImage image = canvas(800, 200);
        render(image, zoom);
        EXPECT_EQ(countColour(image, qRgb(255, 0, 0)), 0);
        EXPECT_EQ(countColour(image, qRgb(0, 0, 255)), 0);
    }
    EXPECT_TRUE(kernelCalls().empty());
}

TEST_F(SignalRenderTest, WorkersBuildTheSameEnvelopesAsOneThread)
{
    MeasurementState &s = modValue;
    showChannels({1, 2, 3, 4, 5});
    for (int ch = 1; ch <= 5; ++ch) {
        s.ChannelColor(ch) = 0x101010 * ch;
        s.ChannelY(ch) = 30 * ch;
        for (int j = 1; j <= 32768; ++j)
            s.SignalData(ch, j) = static_cast<int16_t>((j * (ch + 3)) % 97 - 48);
    }
    setEnvelopeThreads(1);
    QImage one = canvas(700, 300);
    render(one);
    setEnvelopeThreads(8);
    QImage many = canvas(700, 300);
    render(many);
    EXPECT_EQ(kernelCalls().size(), 10u);
    EXPECT_EQ(one, many);
}

TEST(LineRaster, StepsFromStartToEndAndJoinsSplitBetweenTwoColumns)
{
    // A trace of horizontal and vertical steps, some reaching far off the picture: each step from
    // its start pixel up to, not including, its end pixel, in either direction.
    const std::vector<QPoint> steps{{0, 40},  {7, 40},  {7, -900000}, {19, -900000}, {19, 55}, {33, 55},
                                    {33, 80}, {60, 80}, {60, 2},      {61, 2},       {61, 900000}};
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb red = qRgb(255, 0, 0);
    rasterPolyline(image, steps.data(), static_cast<int>(steps.size()), red);
    EXPECT_EQ(countColour(image, red), 7 + 41 + 55 + 14 + 9 + 61 + 1 + 62);
    for (QPoint p : {QPoint(0, 40), QPoint(7, 40), QPoint(7, 0), QPoint(19, 0), QPoint(19, 55), QPoint(33, 55),
                     QPoint(33, 63), QPoint(60, 63), QPoint(60, 2), QPoint(61, 2), QPoint(61, 63)})
        EXPECT_EQ(image.pixel(p), red) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(7, 41), QPoint(8, 40), QPoint(60, 1), QPoint(62, 2)})
        EXPECT_EQ(image.pixel(p), kWhite) << p.x() << "," << p.y();

    // A join one column wide: the first half of its rows in the start column, the end left out.
    QImage join(20, 30, QImage::Format_RGB32);
    join.fill(Qt::white);
    rasterLine(join, {10, 10}, {11, 20}, qRgb(0, 0, 0));
    EXPECT_EQ(countColour(join, qRgb(0, 0, 0)), 10);
    EXPECT_EQ(join.pixel(10, 14), qRgb(0, 0, 0));
    EXPECT_EQ(join.pixel(11, 15), qRgb(0, 0, 0));
    EXPECT_EQ(join.pixel(11, 20), kWhite);
    // Any other slope: one pixel a step, inside its box.
    rasterLine(join, {0, 0}, {10, 3}, qRgb(0, 0, 255));
    EXPECT_EQ(countColour(join, qRgb(0, 0, 255)), 10);
    EXPECT_EQ(join.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(join.pixel(10, 3), kWhite);

    // Steps wholly right or left of the picture (a zoomed trace runs on past its edge) draw nothing
    // and write nowhere, in either direction.
    QImage narrow(50, 10, QImage::Format_RGB32);
    narrow.fill(Qt::white);
    for (auto [a, b] : {std::pair{QPoint(60, 5), QPoint(124, 5)}, std::pair{QPoint(124, 5), QPoint(60, 5)},
                        std::pair{QPoint(-90, 5), QPoint(-10, 5)}, std::pair{QPoint(-10, 5), QPoint(-90, 5)}})
        rasterLine(narrow, a, b, qRgb(0, 0, 0));
    EXPECT_EQ(countColour(narrow, qRgb(0, 0, 0)), 0);
}

TEST_F(SignalRenderTest, LibraryEnvelopeDrawsAsItsContractSays)
{
    MeasurementState &s = modValue;
    showChannels({1, 2, 3});
    for (int ch = 1; ch <= 3; ++ch) {
        s.ChannelY(ch) = 50 * ch;
        s.ChannelZeroCode(ch) = ch - 2;
        s.ChannelVolume(ch) = ch - 1;
        s.Zero(ch) = 3 * ch;
        s.Ku(ch) = 0.7f * ch;
        for (int j = 1; j <= 32768; ++j)
            s.SignalData(ch, j) = static_cast<int16_t>((j * (2 * ch + 5)) % 181 - 90);
    }
    QImage contract = canvas(777, 200);
    render(contract);
    QImage library = canvas(777, 200);
    SignalKernels k;
    k.AccountDataBuildSignal = libraryKernels().AccountDataBuildSignal;
    renderOscillogram(library, in, s, k);
    EXPECT_EQ(library, contract);
}

// The program's table draws every trace's envelope from one library call for all of them; the
// picture (and the current channel's columns kept in DataBuildSignal) must be those the library's
// envelopes one trace at a time give. 32 traces over a record of 1048576 samples (the call runs on
// a worker beside the painting and the library walks the rows in stripes) and of 32768 samples
// (the call runs before the painting); the scales, gains and constant components differ per trace.
TEST_F(SignalRenderTest, LibraryEnvelopesOfAllTracesAtOnceDrawAsOneAtATime)
{
    for (int32_t n : {1048576, 32768}) {
        SetUp();
        MeasurementState &s = modValue;
        showChannels({3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                      27, 28, 29, 30, 31, 32},
                     n);
        for (int ch = 1; ch <= 32; ++ch) {
            s.ChannelY(ch) = 20 * ch;
            s.ChannelYm(ch) = 50 * ch;
            s.ChannelZeroCode(ch) = 3 * ch - 40;
            s.ChannelVolume(ch) = ch % 4;
            s.Zero(ch) = ch - 16;
            s.Ku(ch) = 0.3f * ch;
            s.ChannelColor(ch) = 0x030507 * ch;
        }
        for (int j = 1; j <= n; ++j)
            for (int ch = 1; ch <= 32; ++ch)
                s.SignalData(ch, j) = static_cast<int16_t>((int64_t(j) * (7 * ch + 11)) % (200 * ch + 1) - 100 * ch);
        auto columns = [&s] {
            return std::vector<int32_t>(s.DataBuildSignal.data(), s.DataBuildSignal.data() + s.DataBuildSignal.size());
        };
        SignalKernels oneAtATime;
        oneAtATime.AccountDataBuildSignal = libraryKernels().AccountDataBuildSignal;
        QImage expected = canvas(901, 640);
        renderOscillogram(expected, in, s, oneAtATime);
        const std::vector<int32_t> expectedColumns = columns();
        SignalKernels allAtOnce;
        allAtOnce.AccountDataBuildSignals = libraryKernels().AccountDataBuildSignals;
        QImage got = canvas(901, 640);
        s.DataBuildSignal.resize(0);
        renderOscillogram(got, in, s, allAtOnce);
        EXPECT_EQ(got, expected) << n << " samples";
        EXPECT_EQ(columns(), expectedColumns) << n << " samples";
        EXPECT_FALSE(expectedColumns.empty()) << n << " samples";
    }
}

TEST_F(SignalRenderTest, ChannelOffInTheRecordIsNeverDrawnInOverlay)
{
    // Overlay on: channels 1 and 4 shown, but channel 4 is off in the file loaded (its rows hold
    // nothing of this record).
    MeasurementState &s = modValue;
    s.Imposition = true;
    showChannels({1, 4}, 400);
    s.ChannelOn(4) = 0;
    s.ChannelColor(4) = 0xFF0000; // blue
    s.ChannelY(1) = 100;
    s.ChannelY(4) = 300;
    for (int j = 1; j <= 400; ++j)
        s.SignalData(4, j) = 40;
    for (auto zoom : {0, 6}) {
        QImage image = canvas(400, 400);
        render(image, zoom);
        EXPECT_GT(countColour(image, qRgb(255, 0, 0)), 0) << "channel 1 is drawn";
        EXPECT_EQ(countColour(image, qRgb(0, 0, 255)), 0) << "channel 4 is not";
    }
    for (const EnvelopeCall &call : kernelCalls())
        EXPECT_NE(call.index, 3);
}

// Dotted grid lines written straight into the pixels are those a one-pixel dotted pen draws (the
// spectrum's and the orbit's pens), forward and backward, clipped at the far end, on both sides of
// the dot pattern's period; the lines the views draw (from the picture's edge, forward or from
// just past it backward) are all written straight.
TEST(LineRaster, DottedLinesAreThePensDots)
{
    const int W = 41, H = 23;
    QPen flat(QColor(90, 20, 200));
    flat.setWidth(1);
    flat.setStyle(Qt::DotLine);
    flat.setCapStyle(Qt::FlatCap);
    QPen cosmetic(QColor(90, 20, 200), 1, Qt::DotLine, Qt::FlatCap, Qt::MiterJoin);
    cosmetic.setCosmetic(true);
    int written = 0;
    for (const QPen &pen : {flat, cosmetic})
        for (int vertical = 0; vertical < 2; ++vertical)
            for (int from = -3; from <= (vertical ? H : W) + 3; ++from)
                for (int to = -3; to <= (vertical ? H : W) + 3; ++to)
                    for (int across : {-1, 0, 5, vertical ? W - 1 : H - 1, vertical ? W : H}) {
                        const QPoint a = vertical ? QPoint(across, from) : QPoint(from, across);
                        const QPoint b = vertical ? QPoint(across, to) : QPoint(to, across);
                        QImage straight(W, H, QImage::Format_RGB32);
                        straight.fill(Qt::white);
                        if (!rasterDottedLine(straight, a, b, pen.color().rgb()))
                            continue;
                        ++written;
                        QImage painted(W, H, QImage::Format_RGB32);
                        painted.fill(Qt::white);
                        QPainter p(&painted);
                        p.setPen(pen);
                        p.drawLine(a, b);
                        p.end();
                        ASSERT_EQ(straight, painted) << "from " << a.x() << ',' << a.y() << " to " << b.x() << ','
                                                     << b.y();
                    }
    EXPECT_GT(written, 2000);
    QImage picture(W, H, QImage::Format_RGB32);
    for (auto [a, b] : {std::pair{QPoint(0, 4), QPoint(W, 4)}, std::pair{QPoint(4, 0), QPoint(4, H)},
                        std::pair{QPoint(W, 4), QPoint(0, 4)}, std::pair{QPoint(4, H), QPoint(4, 0)}})
        EXPECT_TRUE(rasterDottedLine(picture, a, b, 0));
    QImage indexed(W, H, QImage::Format_Indexed8);
    EXPECT_FALSE(rasterDottedLine(indexed, QPoint(0, 4), QPoint(W, 4), 0));
}
