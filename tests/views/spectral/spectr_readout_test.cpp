#include "core/modLookup.h"
#include "core/modValue.h"
#include "views/spectral/spectrLayout.h"
#include "views/spectral/spectrReadout.h"
#include "views/spectral/spectrRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

using namespace spectrview;

namespace {

class SpectrReadout : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        s.FirstChannelActive = 1;
        s.ChannelType(1) = 0; // runout: мкм, мм, ...
        s.BlockSizeFFT = 4096;
        s.SpectrGridCount = 37;
        s.StepDesc = 1;
        s.SpectrLines = 100;
    }
    void TearDown() override { resetMeasurementState(); }
};

} // namespace

TEST(SpectrCursorColumn, DecadesOfTheAxis)
{
    // 1000 pixels, 0-1 kHz (28 divisions): the boundary pixel belongs to the lower decade.
    const DecadeBounds b = decadeBounds(1000, 28);
    EXPECT_EQ(b.b1, 357);
    EXPECT_EQ(b.b2, 679);
    EXPECT_EQ(b.b3, 1000);
    const std::array<double, 4> none{};
    EXPECT_EQ(cursorColumn(357, 1000, 28, none).decade, 1);
    EXPECT_EQ(cursorColumn(358, 1000, 28, none).decade, 2);
    EXPECT_EQ(cursorColumn(679, 1000, 28, none).decade, 2);
    EXPECT_EQ(cursorColumn(1000, 1000, 28, none).decade, 3);
    for (int x = 1; x <= 1000; ++x)
        EXPECT_NE(cursorColumn(x, 1000, 28, none).decade, 4) << x;
    // 0-10 Hz: every column is in the first decade, read 0 to 10 Hz.
    for (int x = 1; x <= 1000; x += 37)
        EXPECT_EQ(cursorColumn(x, 1000, 10, none).decade, 1) << x;
    EXPECT_DOUBLE_EQ(cursorColumn(1000, 1000, 10, none).flo, 9.995);
    // Left of the first column: no decade, nothing snapped, no frequency.
    const CursorColumn left = cursorColumn(0.5, 1000, 28, {5, 5, 5, 5});
    EXPECT_EQ(left.decade, 0);
    EXPECT_DOUBLE_EQ(left.x, 0.5);
    EXPECT_EQ(left.flo, 0);
    EXPECT_EQ(left.fhi, 0);
}

TEST(SpectrCursorColumn, FrequenciesAndSnapping)
{
    // 370 pixels over 0-10 kHz: 100 pixels for 0-10 Hz, 90 for each further decade; 30 Hz at 120.
    const std::array<double, 4> none{};
    const CursorColumn c1 = cursorColumn(50, 370, 37, none);
    EXPECT_DOUBLE_EQ(c1.flo, 4.95);
    EXPECT_DOUBLE_EQ(c1.fhi, 5.05);
    const CursorColumn c2 = cursorColumn(120, 370, 37, none);
    EXPECT_EQ(c2.decade, 2);
    EXPECT_DOUBLE_EQ(c2.flo, 29.5);
    EXPECT_DOUBLE_EQ(c2.fhi, 30.5);
    EXPECT_DOUBLE_EQ(cursorColumn(280, 370, 37, none).flo, 995); // the boundary column stays in 100-1000 Hz

    // A pitch of 5 pixels: the cross moves in 5-pixel steps over the decade's lines, counted from
    // where its scale puts 0 Hz (the left edge in the first decade, a ninth of a decade left of its
    // start in the others: 1000 pixels, G = 37, decades of 270.27 and 243.24 pixels).
    const std::array<double, 4> five{5, 5, 5, 5};
    const double d1 = 10000.0 / 37, d = 9000.0 / 37;
    for (int x = 1; x <= 1000; ++x) {
        const CursorColumn c = cursorColumn(x, 1000, 37, five);
        const double origin = c.decade == 1 ? 0 : d1 + (c.decade - 2) * d - d / 9;
        EXPECT_EQ(c.cursorX, static_cast<int>(std::nearbyint(origin + std::floor((x - origin) / 5) * 5))) << x;
    }
    EXPECT_EQ(cursorColumn(999, 1000, 37, five).decade, 4);
    // A pitch below one pixel keeps X almost where it is; none, or one not computed, keeps it.
    EXPECT_EQ(cursorColumn(123, 1000, 37, {0.3, 0.3, 0.3, 0.3}).cursorX, 123);
    for (double p : {0.0, -2.0, std::nan("")})
        EXPECT_DOUBLE_EQ(cursorColumn(123.4, 1000, 37, {p, p, p, p}).x, 123.4);
}

TEST(SpectrCursorPhase, ClockwiseWholeDegrees)
{
    struct Case {
        double re, im;
        int degrees;
    };
    const Case cases[] = {{1, -1, 45}, {-1, -1, 135}, {0, -1, 90}, {0, 1, 269}, {1, 1, 314},
                          {1, 0, 0},   {-1, 0, 179},  {0, 0, 0},  {1e-300, 1e300, 269}};
    for (const Case &c : cases) {
        const double phase = linePhase(c.re, c.im);
        EXPECT_EQ(static_cast<int>(std::floor(phase)), c.degrees) << c.re << ", " << c.im;
        EXPECT_GE(phase, 0);
        EXPECT_LT(phase, 360);
    }
}

TEST_F(SpectrReadout, BoundLineOfAColumn)
{
    MeasurementState &s = modValue;
    s.SpectrAmp(3) = 7;
    s.SpectrSaveRe(3) = 1;
    s.SpectrSaveIm(3) = -1;
    s.SpectrAmp(4) = 7;
    s.SpectrSaveRe(4) = -1;
    s.SpectrSaveIm(4) = -1;
    s.SpectrAmp(5) = 2;
    // Two equal largest amplitudes: the lower frequency, read at the line's own frequency.
    BoundLine line = boundLine(s, 2.6, 5.4);
    EXPECT_DOUBLE_EQ(line.f, 3.0);
    EXPECT_EQ(line.a, 7);
    EXPECT_EQ(static_cast<int>(line.phase), 45);
    // A column left of 0 Hz starts at 0; line 0 (the constant part) is never read.
    s.SpectrAmp(1) = 1;
    line = boundLine(s, -0.4, 0.4);
    EXPECT_EQ(line.a, 0);
    // Lines at or beyond SpectrLines are not read.
    s.SpectrLines = 4;
    EXPECT_EQ(boundLine(s, 3.6, 4.4).a, 0);
    // No usable line spacing: nothing is read (and the loop ends).
    s.SpectrLines = 100;
    for (double step : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        s.StepDesc = step;
        line = boundLine(s, 2.6, 5.4);
        EXPECT_EQ(line.f, 0);
        EXPECT_EQ(line.a, 0);
        EXPECT_EQ(line.phase, 0);
    }
    // A spacing too small to advance a frequency ends the loop too.
    s.StepDesc = 1e-300;
    EXPECT_EQ(boundLine(s, 1e10, 1e11).a, 0);
}

// A coarse spectrum (a small FFT block on a fast record: lines 16.54 Hz apart) as the window draws
// it: the bound cursor put anywhere between a line and the next lands on that line and reads its
// own frequency and amplitude (it read 22.40 Hz for the line at 16.54 Hz and 96.12 Hz for the one
// at 99.24 Hz).
TEST_F(SpectrReadout, BoundCursorOfACoarseSpectrumReadsItsLines)
{
    MeasurementState &s = modValue;
    constexpr double step = 16.54;
    s.StepDesc = step;
    s.SpectrLines = 503;
    for (int n = 1; n < 60; ++n) {
        s.SpectrAmp(n) = 1 + n % 7;
        s.SpectrSaveRe(n) = 1;
        s.SpectrSaveIm(n) = 0;
    }
    constexpr int W = 1000, G = 37;
    const double d1 = double(W) * 10 / G, d = double(W) * 9 / G;
    const auto axisX = [&](double f) {
        return f <= 10 ? d1 * f / 10 : f <= 100 ? d1 + (f - 10) * d / 90 : d1 + d + (f - 100) * d / 900;
    };
    std::array<double, 4> pitch{};
    const LinePitches placed = placeLines(d1, d, step, s.SpectrLines, 4, [](int32_t, double) {});
    for (int k = 0; k < 4; ++k)
        pitch[static_cast<std::size_t>(k)] = placed.set[static_cast<std::size_t>(k)] ? placed.pitch[static_cast<std::size_t>(k)] : 0;
    for (int n : {1, 2, 5, 6, 7, 20, 55}) {
        const double x = axisX(n * step);
        for (double past : {0.0, 0.3, 0.45}) {
            // A little past the line, less than to the next one (a boundary column of a decade
            // belongs to the lower one).
            const double next = axisX((n + 1) * step);
            const double X = std::floor(x + past * (next - x)) + (std::floor(x) == x ? 0 : 1);
            if (X >= next)
                continue;
            const CursorColumn c = cursorColumn(X, W, G, pitch);
            const BoundLine line = boundLine(s, c.flo, c.fhi);
            EXPECT_NEAR(line.f, n * step, 1e-9) << "line " << n << " at " << x << ", cursor at " << X;
            EXPECT_EQ(line.a, 1 + n % 7) << "line " << n << ", cursor at " << X;
            // The cross on the line, while the cursor is in the line's decade.
            const int lineDecade = n * step < 10 ? 1 : n * step < 100 ? 2 : 3;
            if (c.decade == lineDecade)
                EXPECT_NEAR(c.x, x, 1e-9) << "line " << n << ", cursor at " << X;
        }
    }
}

// The bound cursor put on the pixel where the spectrum drew a line reads that line, whatever way
// its position rounded to the pixel (a 1X at 2.50 Hz drawn at a position a little right of its
// pixel read the line before it, 2.34 Hz and its leakage, until the pointer was 3 px further), and
// a pointer between two drawn lines reads the one at or left of it.
TEST_F(SpectrReadout, BoundCursorOnADrawnLineReadsThatLine)
{
    MeasurementState &s = modValue;
    struct Case {
        int W, G;
        double step;
    };
    // Lines 0.15625 Hz apart (a 1X of 2.5 Hz on line 16) on pictures of the two screens' tilings,
    // steps that put lines in two and three decades, and one whose third decade holds more lines
    // than pixels.
    const Case cases[] = {{733, 28, 0.15625}, {1001, 37, 0.15625}, {560, 19, 0.3125}, {1290, 28, 1.953125},
                          {820, 37, 3.0517578125}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + " px, G " + std::to_string(c.G) + ", step " + std::to_string(c.step));
        s.SpectrGridCount = c.G;
        s.StepDesc = c.step;
        s.SpectrLines = static_cast<int32_t>(std::min(1000 / c.step, 2000.0));
        for (int n = 1; n <= s.SpectrLines; ++n) {
            s.SpectrAmp(n) = 1 + n % 3; // small lines all along, so that a wrong line reads as one
            s.SpectrSaveRe(n) = 1;
            s.SpectrSaveIm(n) = 0;
        }
        SpectrTraceInput in;
        in.W = c.W;
        in.H = 400;
        in.amplitudePerPixel = 1;
        std::vector<int32_t> columnTop;
        const SpectrTrace placed = spectrumTrace(in, s, SpectrKernels{}, columnTop);
        ASSERT_FALSE(placed.dense);
        SpectrCursorInput cursor;
        cursor.W = c.W;
        cursor.H = 400;
        cursor.Y = 10;
        cursor.amplitudePerPixel = 1;
        cursor.kind = SpectrCursorKind::Bound;
        for (std::size_t d = 0; d < 4; ++d)
            cursor.pitch[d] = placed.pitches.set[d] ? placed.pitches.pitch[d] : 0;
        // Where the drawing put each line: the column of its bar when it alone stands out.
        std::map<int, int> drawnAt;
        for (int n = 1; n < s.SpectrLines; ++n) {
            const double saved = s.SpectrAmp(n);
            s.SpectrAmp(n) = 300;
            const SpectrTrace t = spectrumTrace(in, s, SpectrKernels{}, columnTop);
            s.SpectrAmp(n) = saved;
            const auto tall = std::find_if(t.bars.begin(), t.bars.end(), [](const Bar &b) { return b.base - b.top > 250; });
            if (tall != t.bars.end() && tall->x >= 1 && tall->x <= c.W)
                drawnAt[n] = tall->x;
        }
        ASSERT_GT(drawnAt.size(), 50u);
        // A pen 1, 2 or 3 pixels wide covers the columns x - w / 2 .. x + (w - 1) / 2 of a line
        // drawn at x: on any of them the cursor reads the line, its cross on x.
        for (int w : {1, 2, 3}) {
            SCOPED_TRACE(w);
            s.ChannelLineWidthSpectr(1) = w;
            int between = 0;
            for (auto it = drawnAt.begin(); it != drawnAt.end(); ++it) {
                const auto [n, x] = *it;
                s.SpectrAmp(n) = 300;
                for (int X = x - w / 2; X <= x + (w - 1) / 2; ++X) {
                    if (X < 1 || X > c.W)
                        continue;
                    cursor.X = X;
                    const SpectrCursorReadout r = spectrCursorMove(cursor);
                    EXPECT_EQ(r.cursorX, x) << "line " << n << ": the cross on the drawn line, pointer at " << X;
                    EXPECT_EQ(r.levelText, "300,00 мкм / 0°") << "line " << n << " drawn at " << x << ", pointer at " << X;
                }
                if (w == 1) {
                    const CursorColumn col = cursorColumn(x, c.W, c.G, cursor.pitch, c.step);
                    EXPECT_NEAR(boundLineOf(s, col.firstLine, col.lastLine).f, n * c.step, 1e-9) << "line " << n;
                }
                // Right of this line's pen, left of the next line's: still this line.
                const auto next = std::next(it);
                const int gap = next != drawnAt.end() ? next->second - w / 2 - 1 : 0;
                if (next != drawnAt.end() && next->first == n + 1 && gap > x + (w - 1) / 2) {
                    cursor.X = gap;
                    EXPECT_EQ(spectrCursorMove(cursor).levelText, "300,00 мкм / 0°") << "line " << n << " at " << gap;
                    ++between;
                }
                s.SpectrAmp(n) = 1 + n % 3;
            }
            EXPECT_GT(between, 5);
        }
        s.ChannelLineWidthSpectr(1) = 1;
    }
}

TEST_F(SpectrReadout, CursorTexts)
{
    EXPECT_EQ(cursorFrequencyText(4.14, 1.38), "3 гарм. (4,14 Гц) - 248,40 об/мин ");
    EXPECT_EQ(cursorFrequencyText(2.96, 1), "3 гарм. (2,96 Гц) - 177,60 об/мин ");
    EXPECT_EQ(cursorFrequencyText(2.94, 1), "2,94 Гц - 176,40 об/мин ");
    EXPECT_EQ(cursorFrequencyText(0.04, 1), "0,04 Гц - 2,40 об/мин ");
    EXPECT_EQ(cursorFrequencyText(25, 0), "25,00 Гц - 1 500,00 об/мин "); // no rotation frequency
    EXPECT_EQ(cursorFrequencyText(1234.5, 1.1), "1 234,50 Гц - 74 070,00 об/мин ");

    EXPECT_EQ(cursorLevelText(6000, false, 0), "6,00 мм");
    EXPECT_EQ(modValue.UnitName, "мм");
    EXPECT_EQ(cursorLevelText(4999, false, 0), "4 999,00 мкм");
    EXPECT_EQ(cursorLevelText(45.2, true, 123.9), "45,20 мкм / 123°");
    // An amplitude beyond 32 bits is held there for the unit choice.
    EXPECT_TRUE(cursorLevelText(1e12, false, 0).endsWith(" м"));
    // With nothing measured the bound cursor has no line to read; the free one reads its height.
    modValue.RecordEmpty = true;
    EXPECT_EQ(cursorLevelText(0, true, 0), "-");
    EXPECT_EQ(cursorLevelText(45.2, false, 0), "45,20 мкм");
    modValue.RecordEmpty = false;
    EXPECT_EQ(cursorLevelText(0, true, 0), "0,00 мкм / 0°") << "a measured 0 reads 0";
}

TEST_F(SpectrReadout, CursorMovement)
{
    MeasurementState &s = modValue;
    s.FreqOneGarmonic = 1;
    s.SpectrAmp(3) = 50;
    s.SpectrSaveRe(3) = 0;
    s.SpectrSaveIm(3) = 1;
    SpectrCursorInput in;
    in.W = 370;
    in.H = 200;
    in.pitch = {10, 1, 0.1, 0.01}; // 10 lines over the first 100 pixels
    in.amplitudePerPixel = 0.5;
    in.kind = SpectrCursorKind::Free;
    in.X = 35;
    in.Y = 150;

    // Free: the column's lower frequency and the level at the mouse's height; no phase.
    SpectrCursorReadout r = spectrCursorMove(in);
    ASSERT_TRUE(r.moved);
    EXPECT_EQ(r.cursorX, 30);
    EXPECT_EQ(r.cursorY, 150);
    EXPECT_EQ(r.cursorText, "3 гарм. (2,95 Гц) - 177,00 об/мин "); // 2.95 / 1 Hz rounds to 3.0
    EXPECT_EQ(r.levelText, "25,00 мкм");
    EXPECT_FALSE(r.levelText.contains(" / "));

    // Bound: the line of the column at its own frequency, its amplitude sets the cross's row.
    in.kind = SpectrCursorKind::Bound;
    r = spectrCursorMove(in);
    EXPECT_EQ(r.cursorText, "3 гарм. (3,00 Гц) - 180,00 об/мин ");
    EXPECT_EQ(r.levelText, "50,00 мкм / 269°");
    EXPECT_EQ(r.cursorY, 200 - 100 - 1);

    // A column without a line: 0 Hz, 0 and 0 degrees on the bottom row.
    in.X = 75;
    r = spectrCursorMove(in);
    EXPECT_EQ(r.cursorText, "0,00 Гц - 0,00 об/мин ");
    EXPECT_EQ(r.levelText, "0,00 мкм / 0°");
    EXPECT_EQ(r.cursorY, 199);

    // No complete drawing yet (no amplitude scale): level 0, the cross on the bottom row.
    in.X = 35;
    in.amplitudePerPixel = 0;
    r = spectrCursorMove(in);
    EXPECT_EQ(r.cursorY, 199);
    in.kind = SpectrCursorKind::Free;
    EXPECT_EQ(spectrCursorMove(in).levelText, "0,00 мкм");
    // A tiny scale keeps the cross's row within reach.
    in.kind = SpectrCursorKind::Bound;
    in.amplitudePerPixel = 1e-300;
    EXPECT_EQ(spectrCursorMove(in).cursorY, -(1 << 20));

    // The guard: only inside the picture, with a cursor, an analysis and no tachometer channel.
    in.amplitudePerPixel = 0.5;
    ASSERT_TRUE(spectrCursorMove(in).moved);
    for (auto [x, y] : {std::pair{0.0, 10.0}, {371.0, 10.0}, {10.0, 0.0}, {10.0, 201.0}}) {
        SpectrCursorInput out = in;
        out.X = x;
        out.Y = y;
        EXPECT_FALSE(spectrCursorMove(out).moved) << x << ", " << y;
    }
    in.kind = SpectrCursorKind::None;
    EXPECT_FALSE(spectrCursorMove(in).moved);
    in.kind = SpectrCursorKind::Bound;
    s.BlockSizeFFT = 0;
    EXPECT_FALSE(spectrCursorMove(in).moved);
    s.BlockSizeFFT = 4096;
    s.ChannelType(1) = 3;
    EXPECT_FALSE(spectrCursorMove(in).moved);
    s.ChannelType(1) = 0;
    s.FirstChannelActive = 0;
    EXPECT_FALSE(spectrCursorMove(in).moved);
}

TEST(SpectrCursorFigure, InvertsTwoLinesAndASquareReversibly)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(10, 200, 30));
    const QImage before = image;
    invertSpectrCursor(image, 10, 8, 30, 20);
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_EQ(image.pixel(10, 0), black);
    EXPECT_EQ(image.pixel(10, 19), black);
    EXPECT_EQ(image.pixel(29, 8), black);
    EXPECT_EQ(image.pixel(0, 0), before.pixel(0, 0));
    EXPECT_EQ(image.pixel(7, 5), black);   // the square's corners: (x - 3, y - 3) ..
    EXPECT_EQ(image.pixel(13, 11), black); // .. (x + 3, y + 3)
    EXPECT_EQ(image.pixel(14, 12), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(10, 8), qRgb(255, 255, 255)); // both lines cross: inverted twice
    EXPECT_EQ(image.pixel(10, 5), qRgb(255, 255, 255)); // column and square edge
    invertSpectrCursor(image, 10, 8, 30, 20);
    EXPECT_EQ(image, before);
    // Near the edges and far outside: nothing is touched out of the picture.
    invertSpectrCursor(image, 0, -(1 << 20), 30, 20);
    invertSpectrCursor(image, 0, -(1 << 20), 30, 20);
    invertSpectrCursor(image, 29, 19, 300, 200);
    invertSpectrCursor(image, 29, 19, 300, 200);
    EXPECT_EQ(image, before);
}

TEST_F(SpectrReadout, InformationBarTexts)
{
    MeasurementState &s = modValue;
    s.UnitName = "мкм";
    s.ScaleSpectr = 2;
    s.BlockSizeFFT = 32768;
    s.SignalDataN = 65536;
    InfoBarTexts t = infoBarTexts(SpectrCursorKind::None, true, "x", "y");
    EXPECT_EQ(t.dimension, "D: мкм ");
    EXPECT_EQ(t.scale, "М: 0-1кГц ");
    EXPECT_EQ(s.SpectrGridCount, 28);
    EXPECT_EQ(t.cursor, "C0: - ");
    EXPECT_EQ(t.level, "L: - ");
    EXPECT_EQ(t.typeDiagram, "G: Гистограмма ");
    EXPECT_EQ(t.blockSize, "FFT: 32768 ");
    EXPECT_FALSE(t.warning);

    s.BlockSizeFFT = 65536;
    t = infoBarTexts(SpectrCursorKind::Free, false, "5,00 Гц", "1,00 мкм");
    EXPECT_EQ(t.cursor, "C1: 5,00 Гц ");
    EXPECT_EQ(t.level, "L: 1,00 мкм ");
    EXPECT_EQ(t.typeDiagram, "G: График ");
    EXPECT_EQ(t.blockSize, "FFT: 65536 ");
    EXPECT_TRUE(t.warning);
    t = infoBarTexts(SpectrCursorKind::Bound, false, "a", "b / 0°");
    EXPECT_EQ(t.cursor, "C2: a ");
    EXPECT_EQ(t.level, "L: b / 0° ");
    s.SignalDataN = 32768;
    EXPECT_FALSE(infoBarTexts(SpectrCursorKind::Bound, false, "", "").warning);

    const QImage icon = fftWarningIcon();
    EXPECT_EQ(icon.size(), QSize(12, 13));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(icon.pixel(5, 4), qRgb(255, 255, 255));
    EXPECT_GT(qRed(icon.pixel(2, 6)), 150);
    EXPECT_LT(qGreen(icon.pixel(2, 6)), 80);

    struct Case {
        int32_t scale;
        int button;
        int32_t after;
    };
    for (const Case c : {Case{3, 1, 3}, {1, 1, 2}, {0, 2, 0}, {2, 2, 1}, {2, 4, 2}, {2, 0, 2}})
        EXPECT_EQ(scaleAfterClick(c.scale, c.button), c.after) << c.scale << " " << c.button;
}

TEST(SpectrProbeBar, HarmonicNumbers)
{
    struct Case {
        double h;
        const char *text;
    };
    for (const Case c : {Case{2.5, "2,5"}, {2.55, "2,55"}, {2.5549, "2,55"}, {3, "3"}, {2.54, "2,54"}, {0.1, "0,1"},
                         {1.9999999930869, "2"}})
        EXPECT_EQ(probeHarmonicText(c.h), c.text) << c.h;
    EXPECT_EQ(probeHarmonicText(std::nan("")), "?");
}

TEST_F(SpectrReadout, ProbePanels)
{
    MeasurementState &s = modValue;
    s.FirstChannelActive = 2;
    for (int k = 1; k <= 7; ++k)
        for (int c = 1; c <= 32; ++c)
            s.ProbeFreq(k, c) = -1;
    // All empty: every panel hidden, no summary, each width the picture's.
    ProbeBarTexts t = probeBarTexts(s, 600);
    ASSERT_TRUE(t.valid);
    for (const ProbePanelText &p : t.panels)
        EXPECT_FALSE(p.visible);
    EXPECT_TRUE(t.summary.isEmpty());
    EXPECT_EQ(t.width, 600 * 15);

    s.FreqOneGarmonic = 1.38;
    s.ProbeFreq(2, 2) = 2.76f;
    s.ProbeAmpl(2) = 45;
    s.ProbePhase(2) = 120;
    s.ProbeFreq(4, 2) = 3.45f;
    s.ProbeAmpl(4) = 1; // not above 1: no amplitude
    s.ProbeFreq(7, 2) = 100;
    s.ProbeFreqFound(7, 2) = 4.14f; // the peak found is read
    s.ProbeAmpl(7) = 2;
    s.ProbePhase(7) = 0;
    s.ProbeFreq(5, 1) = 7; // another channel's
    t = probeBarTexts(s, 600);
    EXPECT_EQ(t.width, 3000);
    EXPECT_TRUE(t.panels[1].visible);
    EXPECT_EQ(t.panels[1].text, "2 гарм.: 45мкм / 120° ");
    EXPECT_EQ(t.panels[1].toolTip, "2 гарм. (2,76Гц): 45мкм / 120° ");
    EXPECT_EQ(t.panels[3].text, "2,5 гарм.: ?");
    EXPECT_EQ(t.panels[3].toolTip, "2,5 гарм. (3,45Гц): ?");
    EXPECT_FALSE(t.panels[4].visible);
    EXPECT_EQ(t.panels[6].text, "3 гарм.: 2мкм / 0° ");
    EXPECT_EQ(t.panels[6].toolTip, "3 гарм. (4,14Гц): 2мкм / 0° ");
    EXPECT_EQ(t.summary, "2 гарм. (2,76Гц): 45мкм / 120°      2,5 гарм. (3,45Гц): ?     3 гарм. (4,14Гц): 2мкм / 0° ");
    EXPECT_EQ(ProbeSummary(s), t.summary);
    // The set frequency when no peak was found.
    s.ProbeFreqFound(7, 2) = 0;
    EXPECT_EQ(probeBarTexts(s, 600).panels[6].toolTip, "72,46 гарм. (100,00Гц): 2мкм / 0° ");
    // No rotation frequency: the harmonic number is unknown.
    s.FreqOneGarmonic = 0;
    EXPECT_EQ(probeBarTexts(s, 600).panels[1].text, "? гарм.: 45мкм / 120° ");
    EXPECT_EQ(probeBarTexts(s, 601).width, 3005);
    // No current channel: nothing to show.
    s.FirstChannelActive = 33;
    EXPECT_FALSE(probeBarTexts(s, 600).valid);

    // Nothing measured: no amplitude of any probe, whatever is in memory; the harmonic number (of
    // the set frequencies) stays.
    s.FirstChannelActive = 2;
    s.FreqOneGarmonic = 1.38;
    s.RecordEmpty = true;
    t = probeBarTexts(s, 600);
    EXPECT_EQ(t.panels[1].text, "2 гарм.: -");
    EXPECT_EQ(t.panels[3].text, "2,5 гарм.: -");
    EXPECT_EQ(t.panels[6].toolTip, "72,46 гарм. (100,00Гц): -");
}

namespace {

// The pixels the spectrum picture paints for each of a set of peaks: the picture with the peaks
// against the one without them, in the upper half of the peaks (a bar, or a graph's tip and the
// steep flanks next to it: lower down a flank runs between two lines), each pixel given to the
// peak whose line lies nearest by frequency along the axis.
std::map<int, std::set<int>> peakColumns(MeasurementState &s, int W, int H, const std::vector<int> &peaks,
                                         const QImage &without, SpectrDrawResult &drawn)
{
    SpectrDrawInput in;
    in.backColor = Qt::white;
    std::vector<int32_t> columns;
    for (int n : peaks)
        s.SpectrAmp(n) = 300 + n % 7; // a different amplitude each, so that a read-out tells them apart
    QImage with(W, H, QImage::Format_RGB32);
    drawn = renderSpectr(with, in, s, libraryKernels(), columns);
    const FreqAxis axis = freqAxis(W, s.SpectrGridCount);
    std::map<int, std::set<int>> out;
    const int half = H - 1 - static_cast<int>(std::ceil(150 / drawn.amplitudePerPixel));
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < W; ++x) {
            if (with.pixel(x, y) == without.pixel(x, y) || with.pixel(x, y) != qRgb(255, 0, 0))
                continue;
            int best = -1;
            double nearest = 1e9;
            for (int n : peaks)
                if (const double d = std::abs(axis.x(n * s.StepDesc) - x); d < nearest) {
                    nearest = d;
                    best = n;
                }
            out[best].insert(x);
        }
    return out;
}

} // namespace

// Every pixel the picture paints for a spectral line reads that line under the bound cursor, as
// the drawing itself placed it: a cyclic record of 32,768 rows at 2677 Hz (its 1X of 1.389 Hz on
// line 17) at each frequency range, on pictures of both screens' tilings (a dense spectrum among
// them, whose columns the library's reduction fills), pens 1 to 3 pixels wide, bars and graph.
// Before, the graph's flank next to a peak's tip (its left pixel) read the line before it.
TEST_F(SpectrReadout, BoundCursorOnEveryPixelOfADrawnLineReadsThatLine)
{
    MeasurementState &s = modValue;
    s.ChannelType(1) = 1;
    s.ChannelColor(1) = 0x0000FF;
    s.BlockSizeFFT = s.BlockSizeFFTa = 32768;
    s.StepDesc = 2677.0 / 32768;
    s.SpectrLines = 16384;
    s.SpectrMax = 400;
    s.FreqOneGarmonic = 17 * s.StepDesc;
    const auto flatten = [&] {
        for (int n = 1; n < s.SpectrLines; ++n) {
            s.SpectrAmp(n) = 1 + n % 3;
            s.SpectrSaveRe(n) = 1;
            s.SpectrSaveIm(n) = 0;
        }
    };
    flatten();
    int checked = 0, dense = 0;
    for (int G : {10, 19, 28, 37})
        for (int W : {262, 331, 452, 563, 682, 1010, 1290})
            for (int width : {1, 2, 3})
                for (int graph : {0, 1}) {
                    SCOPED_TRACE("W " + std::to_string(W) + ", G " + std::to_string(G) + ", pen " +
                                 std::to_string(width) + (graph ? ", graph" : ", bars"));
                    s.SpectrGridCount = G;
                    s.ChannelLineWidthSpectr(1) = width;
                    s.SpectrViewType = graph;
                    const int H = 300;
                    SpectrDrawInput in;
                    in.backColor = Qt::white;
                    std::vector<int32_t> columns;
                    QImage without(W, H, QImage::Format_RGB32);
                    ASSERT_TRUE(renderSpectr(without, in, s, libraryKernels(), columns).complete());
                    // Peaks some ten pixels apart, in three sets, one of them through the 1X.
                    const double pitch = freqAxis(W, G).D1 * s.StepDesc / 10;
                    const int spacing = std::max(6, static_cast<int>(std::ceil(10 / pitch)));
                    for (int phase : {0, 1, spacing / 2}) {
                        std::vector<int> peaks;
                        for (int n = 1; n * s.StepDesc < 10; ++n)
                            if ((n - 17 - phase) % spacing == 0)
                                peaks.push_back(n);
                        SpectrDrawResult drawn;
                        const auto pixels = peakColumns(s, W, H, peaks, without, drawn);
                        ASSERT_TRUE(drawn.complete());
                        dense += drawn.dense;
                        SpectrCursorInput cursor;
                        cursor.W = W;
                        cursor.H = H;
                        cursor.Y = H / 2.0;
                        cursor.amplitudePerPixel = drawn.amplitudePerPixel;
                        cursor.kind = SpectrCursorKind::Bound;
                        for (std::size_t d = 0; d < 4; ++d)
                            cursor.pitch[d] = drawn.pitches.set[d] ? drawn.pitches.pitch[d] : 0;
                        EXPECT_GE(pixels.size(), peaks.size() - 1);
                        for (const auto &[n, columnsOfLine] : pixels)
                            for (int X : columnsOfLine) {
                                if (X < 1)
                                    continue; // the picture's first column reads nothing
                                cursor.X = X;
                                const SpectrCursorReadout r = spectrCursorMove(cursor);
                                EXPECT_EQ(r.cursorText, cursorFrequencyText(n * s.StepDesc, s.FreqOneGarmonic))
                                    << "line " << n << " drawn in column " << X;
                                // (The frame is drawn over the picture's last column.)
                                EXPECT_TRUE(columnsOfLine.count(r.cursorX) || r.cursorX == W - 1)
                                    << "line " << n << ": the cross at " << r.cursorX << " off its drawn columns";
                                ++checked;
                            }
                        flatten();
                    }
                }
    EXPECT_GT(checked, 5000);
    EXPECT_GT(dense, 0);
}
