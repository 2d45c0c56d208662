/*
 * Draws a small cascade of two spectra into an 800 x 600 image and checks result codes and single
 * pixels. The fixture puts a known sine into the global modValue and fills the drawing input
 * except for cascadeMax and origin, which a test sets before it calls draw(). The measurement is
 * shared by the whole program, so it is reset before and after each test.
 */
#include "core/modLookup.h"
#include "core/modValue.h"
#include "views/spectral/cascadeRender.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace spectrview;

// With the library's own kernels.
class CascadeRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        s.FirstChannelActive = 1;
        s.ChannelType(1) = 1;
        s.Ku(1) = 1.25f;
        // The low byte is red: this colour is checked below as QColor(255, 0, 0).
        s.ChannelColor(1) = 0x0000FF;
        s.ChannelLineWidthSpectr(1) = 1;
        s.ColorCarsetSpectrum = 0xC0C0C0;
        s.ColorGrid = 0x3F3F3F;
        // Tick 19 stands at 100 Hz, so the 50 Hz line falls inside the axis.
        s.SpectrGridCount = 19;
        s.SignalDataN = 8192;
        s.BlockSizeFFT = 8192;
        s.FreqDesc = 8192; // two blocks of 4096: 2 Hz lines
        // 50 Hz, 1000 codes: 2 x 1000 x 1.25 / Ku = 2000 in each block.
        for (int i = 1; i <= 8192; ++i)
            s.SignalData(1, i) = static_cast<int16_t>(std::lround(1000 * std::sin(2 * M_PI * 50 * (i - 1) / 8192.0)));
        in.N = 2;
        in.blockLength = 4096;
        in.background = QImage(800, 600, QImage::Format_RGB32);
        in.background.fill(Qt::white);
    }
    void TearDown() override { resetMeasurementState(); }

    CascadeDrawResult draw()
    {
        return renderCascade(image, in, modValue, libraryKernels(), work);
    }

    CascadeDrawInput in;
    QImage image{800, 600, QImage::Format_RGB32};
    CascadeBlockSpectrum work;
};

TEST_F(CascadeRender, SpectraOfTheBlocksLeaveTheSharedResultsAlone)
{
    MeasurementState &s = modValue;
    in.cascadeMax = cascadeMaximum(s, libraryKernels(), 1, 2, work);
    EXPECT_NEAR(in.cascadeMax, 2000, 1);
    in.origin = cascadeOrigin(800, 600, 1.4, 1.9);

    // Marks set after the maximum search, so the checks below cover the drawing alone.
    s.SpectrAmp(25) = 123;
    s.SpectrMax = 321;
    s.SpectrLines = 77;
    s.StepDesc = 0.25;
    s.SignalDataN = 8192;
    const CascadeDrawResult r = draw();
    ASSERT_EQ(r.stop, CascadeDrawResult::Stop::None);
    // A maximum that reaches a scale step takes the next one: 2000 gives 5000, as 100 gives 200.
    EXPECT_EQ(r.fullScale, 5000);
    EXPECT_EQ(s.SpectrAmp(25), 123);
    EXPECT_EQ(s.SpectrMax, 321);
    EXPECT_EQ(s.SpectrLines, 77);
    EXPECT_EQ(s.StepDesc, 0.25);
    EXPECT_EQ(s.SignalDataN, 8192);

    // The 50 Hz line (line 25) of the front spectrum: 2000 of 5000 over Ly = 254 px.
    const CascadeGeometry g = cascadeGeometry(800, 600, 2, in.origin);
    CascadeBlockSpectrum front;
    ASSERT_TRUE(front.computeBlock(s, libraryKernels(), 1, 1, in.blockLength));
    const SpectrTrace t = cascadeBlockTrace(g, 1, 19, front, 5000.0 / 254, false);
    // y grows downwards, so the highest bar has the smallest top.
    auto peak = std::min_element(t.bars.begin(), t.bars.end(),
                                 [](const Bar &a, const Bar &b) { return a.top < b.top; });
    ASSERT_NE(peak, t.bars.end());
    EXPECT_NEAR(g.base(1) - peak->top, 2000 * 254 / 5000.0, 1.0);
    const QRgb red = QColor(255, 0, 0).rgb();
    EXPECT_EQ(image.pixel(peak->x, peak->top + 1), red);
    EXPECT_EQ(image.pixel(peak->x, g.base(1)), red);
    EXPECT_NE(image.pixel(peak->x, peak->top - 2), red);
    // The frame in the grid colour, the back spectrum's frame in the frame colour.
    EXPECT_EQ(image.pixel(0, 300), QColor(0x3F, 0x3F, 0x3F).rgb());
    // x = 769 is the last column of the back frame, which ends at 770, 30 pixels from the
    // picture's edge.
    EXPECT_EQ(image.pixel(769, 100), QColor(0xC0, 0xC0, 0xC0).rgb());
}

TEST_F(CascadeRender, StopsAndDegenerateOrigins)
{
    MeasurementState &s = modValue;
    in.cascadeMax = 2000;
    in.origin = QPoint(571, 316);

    QImage small(49, 600, QImage::Format_RGB32);
    // Black, unlike the white background, shows that not even the background was copied.
    small.fill(Qt::black);
    EXPECT_EQ(renderCascade(small, in, s, libraryKernels(), work).stop, CascadeDrawResult::Stop::Small);
    EXPECT_EQ(small.pixel(10, 10), QColor(Qt::black).rgb()); // untouched

    // The unary plus turns each lambda into a plain function pointer; without it the three types
    // differ and the list cannot be deduced.
    for (auto setup : {+[](MeasurementState &m) { m.ChannelType(1) = 3; },
                       +[](MeasurementState &m) { m.Imposition = true; },
                       +[](MeasurementState &m) { m.BlockSizeFFT = 0; }}) {
        // Undoes the case before, so that one condition alone causes the stop.
        SetUp();
        in.cascadeMax = 2000;
        setup(modValue);
        EXPECT_EQ(draw().stop, CascadeDrawResult::Stop::Nothing);
        EXPECT_EQ(image.pixel(300, 300), QColor(Qt::white).rgb());
    }

    SetUp();
    in.cascadeMax = 5000000;
    EXPECT_EQ(draw().stop, CascadeDrawResult::Stop::NoScale);

    // An origin in a corner or on the margins draws frame and edges without spectra or loops.
    in.cascadeMax = 2000;
    // With Lx = X0 - 30 and Ly = 570 - Y0, each origin leaves an axis without length: (10, 300)
    // gives Lx = -20, (30, 30) gives Lx = 0, (400, 590) gives Ly = -20.
    for (QPoint o : {QPoint(0, 0), QPoint(10, 300), QPoint(400, 590), QPoint(799, 599), QPoint(30, 30)}) {
        in.origin = o;
        EXPECT_EQ(draw().stop, CascadeDrawResult::Stop::None);
    }
    // Blocks too short for a transform: frame and axes only.
    s.SignalDataN = 3;
    in.N = 4;
    // 3 / 4 rounds to one sample, whose transform length is 0; cascadeMax is still 2000, so a
    // scale is found.
    in.blockLength = cascadeBlockLength(3, 4);
    in.origin = QPoint(571, 316);
    EXPECT_EQ(draw().stop, CascadeDrawResult::Stop::None);
}
