#include "tests/views/signal/signalFixture.h"
#include "views/signal/signalDrawing.h"

#include <cmath>

using namespace signalview;

TEST_F(SignalStateTest, CodeIsDrawnAtItsValueOverTheScale)
{
    showChannels({1});
    MeasurementState &s = modValue;
    s.ChannelY(1) = 200; // middle of H = 400
    const double scale = channelScale(400, 100);
    const TraceMap m = traceMap(s, 1, scale);
    EXPECT_EQ(m.y(40), 100); // 50 units, 100 pixels above the zero line
    EXPECT_EQ(m.y(80), 0);   // 100 units: the picture's top
    EXPECT_EQ(m.y(0), 200);

    s.ChannelVolume(1) = 1; // gain 4: a code is 1.25 / 4 mV, 40 codes 12,5 units
    EXPECT_EQ(traceMap(s, 1, channelScale(400, 100)).y(40), 175);

    // The constant component and the zero setting move the trace.
    s.ChannelVolume(1) = 0;
    s.ChannelZeroCode(1) = 40;
    EXPECT_EQ(traceMap(s, 1, scale).y(40), 200);
    s.ChannelZeroCode(1) = 0;
    s.Zero(1) = 50; // mV
    EXPECT_EQ(traceMap(s, 1, scale).y(40), 200);

    EXPECT_FALSE(channelScaleSet(0.0f, 100));
    EXPECT_FALSE(channelScaleSet(1.0f, -1));
    EXPECT_FALSE(channelScaleSet(1.0f, 0));
    EXPECT_TRUE(channelScaleSet(1.0f, 10));
}

TEST(SignalDrawingGeometry, AmplitudeGridStepsAndValues)
{
    // Scale 1000: steps of 200 every 40 pixels, none on the zero line itself.
    const std::vector<AmplitudeGridLine> grid = amplitudeGrid(200, 400, 1000);
    ASSERT_EQ(grid.size(), 11u); // 160..-40 upward (6), 240..400 downward (5)
    EXPECT_EQ(grid[0].y, 160);
    EXPECT_EQ(grid[0].value, 200);
    EXPECT_EQ(grid[1].value, 400);
    EXPECT_EQ(grid[5].y, -40);
    EXPECT_EQ(grid[6].y, 240);
    EXPECT_EQ(grid[6].value, -200);
    EXPECT_EQ(grid.back().y, 400);
    EXPECT_EQ(grid.back().value, -1000);
    // Lines counted from the zero line on either side.
    EXPECT_EQ(grid[0].line, 1);
    EXPECT_EQ(grid[5].line, 6);
    EXPECT_EQ(grid[6].line, 1);
    EXPECT_EQ(grid.back().line, 5);

    // A zero line far below the picture: only lines on it, values counted from the zero line.
    const std::vector<AmplitudeGridLine> far = amplitudeGrid(2000000000, 400, 1000);
    ASSERT_FALSE(far.empty());
    EXPECT_LE(far.front().y, 400);
    EXPECT_EQ(far.front().value, 200.0 * ((2000000000 - far.front().y) / 40));
    EXPECT_EQ(far.front().line, (2000000000 - far.front().y) / 40);
    EXPECT_LE(far.size(), 12u);
}

TEST(SignalDrawingGeometry, TimeGridOnWholeStepsOfTheRecordTime)
{
    // 10 s at 1000 Hz on 1000 pixels: a line each second, labelled with its own time.
    const double pps = 1000.0 / 10000;
    EXPECT_DOUBLE_EQ(timeGridSpan(1000, 1000, pps), 10);
    const std::vector<TimeGridLine> grid = timeGrid(1000, 1000, pps, 1, 1.0);
    ASSERT_EQ(grid.size(), 11u);
    EXPECT_EQ(grid[0].x, 0);
    EXPECT_DOUBLE_EQ(grid[0].t, 0);
    EXPECT_EQ(grid[1].x, 100);
    EXPECT_DOUBLE_EQ(grid[1].t, 1);
    EXPECT_EQ(grid.back().x, 1000);

    // A window starting at 2.4 s: the first line (2 s) lies left of the picture, 3 s at 60.
    const std::vector<TimeGridLine> later = timeGrid(1000, 1000, pps, 2401, 1.0);
    ASSERT_GE(later.size(), 2u);
    EXPECT_EQ(later[0].x, -40);
    EXPECT_DOUBLE_EQ(later[0].t, 2);
    EXPECT_EQ(later[1].x, 60);
    EXPECT_DOUBLE_EQ(later[1].t, 3);

    // No step (a span above ten hours) or no rate: no grid, and no endless loop.
    EXPECT_TRUE(timeGrid(1000, 1000, 1e-8, 1, 0.0).empty());
    EXPECT_TRUE(timeGrid(1000, 0, pps, 1, 1.0).empty());
}

// The time labels and the amplitude labels of the current channel where the drawing puts them, as
// long as they stand apart and inside the picture; in a short or narrow picture those that would run
// into one before them are left out, and so are those the picture's edge would cut (their lines stay).
TEST(SignalDrawingGeometry, AxisLabelsThatWouldOverlapAreLeftOut)
{
    const auto width = [](const QString &t) { return 6 * static_cast<int>(t.size()); }; // 12 high
    const auto text = [](double t) { return QStringLiteral("t=") + QString::number(t); };
    // 1000 x 400: lines every 100 pixels, labels 18 wide; amplitude lines every 40 pixels.
    const std::vector<TimeGridLine> time = {{100, 1}, {200, 2}, {300, 3}};
    std::vector<AmplitudeGridLine> amplitude = amplitudeGrid(200, 400, 100);
    SignalAxisLabels tall = signalAxisLabels(1000, 400, time, text, amplitude, 1, width, 12);
    ASSERT_EQ(tall.time.size(), 3u);
    EXPECT_EQ(tall.time[0], (axislabels::Label{"t=1", QRect(101, 388, 18, 12)})); // 400 - 12 x 15 / 16 - 1
    ASSERT_EQ(tall.amplitude.size(), amplitude.size());
    EXPECT_EQ(tall.amplitude[0], (axislabels::Label{"20", QRect(0, 160, 12, 12)}));
    // Lines at -40 (above the picture) and 400 (its lower edge) would have their labels cut.
    ASSERT_EQ(amplitude.size(), 11u);
    EXPECT_EQ(amplitude[5].y, -40);
    EXPECT_EQ(amplitude[10].y, 400);
    EXPECT_EQ(tall.amplitudeShown, (std::vector<bool>{true, true, true, true, true, false, true, true, true, true, false}));
    EXPECT_EQ(tall.shown().size(), time.size() + amplitude.size() - 2);

    // 1000 x 60: amplitude lines 6 pixels apart for labels 12 high; every second line from the
    // zero line keeps its label (40 and 80 above it; -40 gives way to the time labels on the bottom
    // row, -80 and the line above the picture would be cut by its edges).
    const std::vector<TimeGridLine> left = {{0, 1}, {100, 2}};
    amplitude = amplitudeGrid(30, 60, 100);
    const SignalAxisLabels shortOne = signalAxisLabels(1000, 60, left, text, amplitude, 1, width, 12);
    EXPECT_EQ(shortOne.timeShown, (std::vector<bool>{true, true}));
    ASSERT_EQ(shortOne.amplitude.size(), 11u); // 24 .. -6 above the zero line, 36 .. 60 below it
    EXPECT_EQ(shortOne.amplitudeShown,
              (std::vector<bool>{false, true, false, true, false, false, false, false, false, false, false}));
    EXPECT_EQ(shortOne.amplitude[1].text, "40");
    EXPECT_EQ(shortOne.amplitude[7].text, "-40");
    EXPECT_EQ(shortOne.amplitude[7].box.y(), 42);
    const std::vector<axislabels::Label> shown = shortOne.shown();
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t k = i + 1; k < shown.size(); ++k)
            EXPECT_FALSE(axislabels::tooClose(shown[i].box, shown[k].box, 6)) << i << " " << k;
    // A narrow picture: time lines 20 pixels apart, labels 18 wide, one character (6 pixels) of air
    // needed: every second one stays; the last, at 90, would end past the right edge.
    const std::vector<TimeGridLine> dense = {{10, 1}, {30, 2}, {50, 3}, {70, 4}, {90, 5}};
    EXPECT_EQ(signalAxisLabels(100, 400, dense, text, {}, 1, width, 12).timeShown,
              (std::vector<bool>{true, false, true, false, false}));
    // Lines 23 pixels apart leave 5 pixels between labels: too few; 24 apart leave 6.
    for (int step : {23, 24}) {
        const std::vector<TimeGridLine> row = {{10, 1}, {10 + step, 2}};
        EXPECT_EQ(signalAxisLabels(200, 400, row, text, {}, 1, width, 12).timeShown,
                  (std::vector<bool>{true, step == 24}));
    }
    // A caption the picture writes in any case (a marker's remark) keeps the labels one character
    // off it.
    EXPECT_EQ(signalAxisLabels(1000, 400, time, text, {}, 1, width, 12, {QRect(120, 388, 30, 12)}).timeShown,
              (std::vector<bool>{false, true, true}));
}

// A caption takes the first of its places that the picture's edges do not cut.
TEST(SignalDrawingGeometry, CaptionsGoWhereNoEdgeCutsThem)
{
    const QRect above(300, -5, 90, 12), below(300, 20, 90, 12), right(380, 0, 40, 12), left(339, 0, 40, 12);
    struct Case {
        std::vector<QRect> places;
        std::optional<QRect> chosen;
    };
    const Case cases[] = {
        {{QRect(300, 5, 90, 12), below}, QRect(300, 5, 90, 12)}, // above its line, as drawn first
        {{above, below}, below},                                 // the top would cut it
        {{right, left}, left},                                   // the right edge would
        {{right, QRect(-2, 0, 40, 12)}, std::nullopt},           // cut everywhere: left out
        {{QRect(0, 188, 400, 12)}, QRect(0, 188, 400, 12)},      // as large as the picture allows
        {{QRect(0, 189, 400, 12)}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(captionPlace(c.places, 400, 200), c.chosen);
}

// The captions of marker and threshold lines, 6 pixels a character, 12 high, in a picture 400 x 200:
// a remark right of its marker's line (left of it by the right edge, on the row its shift gives);
// a threshold's caption ending 15 pixels (scaled by 15 / 16) from the right edge, its foot 3 pixels
// (and 15 / 16 of a line) above its line, below the line where the top would cut it.
TEST(SignalDrawingGeometry, MarkerAndThresholdCaptions)
{
    const auto width = [](const QString &t) { return 6 * static_cast<int>(t.size()); };
    const QString start = QStringLiteral("Пуск");
    const std::vector<MarkerLine> markers = {
        {100, 0, start.leftJustified(50), 0x0000FF},
        {390, 1, start, 0x00FF00},
        {200, 0, QString(50, QLatin1Char(' ')), 0xFF0000}, // a blank remark writes nothing
    };
    // 30 pixels wide: x = 400 - 30 x 15 / 16 - 15 = 356.875; above: y - 12 x 15 / 16 - 3.
    const QString level = QStringLiteral("Порог");
    const std::vector<ThresholdLine> thresholds = {{5, 100, level, 1}, {5, 5, level, 2}, {5, 195, level, 3}};
    EXPECT_EQ(signalCaptions(markers, thresholds, 400, 200, width, 12),
              (std::vector<SignalCaption>{{start, QRect(101, 0, 24, 12), 0x0000FF},
                                          {start, QRect(366, 12, 24, 12), 0x00FF00},
                                          {level, QRect(357, 86, 30, 12), 1},  // 85.75
                                          {level, QRect(357, 8, 30, 12), 2},   // -9.25 cut: below, 5 + 3
                                          {level, QRect(357, 181, 30, 12), 3}})); // 180.75
    // A picture too narrow for the caption at either place.
    EXPECT_TRUE(signalCaptions({}, {{5, 100, level, 1}}, 40, 200, width, 12).empty());
}

TEST(SignalDrawingGeometry, MarkersCentreMarksAndBand)
{
    const double pps = 800.0 / 32768;
    const double day = 1.0 / 86400;
    EXPECT_EQ(markerSeconds(45000.5, 45000.5 + 2 * day), 2);
    EXPECT_EQ(markerSeconds(45000.5, 45000.5 + 3723.4 * day), 3723);
    EXPECT_EQ(markerSeconds(45000.5, 45000.5 - 588 * day), -588); // before the record: not its mirror
    EXPECT_EQ(markerSeconds(45000.5, std::nan("")), std::nullopt);
    EXPECT_EQ(markerX(2, 1000, 1, 0.0, pps, 800), static_cast<int>(std::nearbyint(1999 * pps)));
    EXPECT_EQ(markerX(0, 1000, 1, 0.0, pps, 800), std::nullopt); // left of the window
    EXPECT_EQ(markerX(40, 1000, 1, 0.0, pps, 800), std::nullopt); // right of it
    // The second page of a continuous record counts the first page's samples.
    EXPECT_EQ(markerX(34, 1000, 1, 32.768, pps, 800), static_cast<int>(std::nearbyint((34000 - 1 - 32768) * pps)));

    EXPECT_EQ(centerLineX(16385, 1, 32768, 800), 400);
    EXPECT_EQ(centerLineX(5, 10, 9, 800), std::nullopt);
    EXPECT_EQ(markLineX(101, 1, 2.0), 200);
    EXPECT_EQ(thresholdY(200, 100, 0.5), 150);
    // 2 pixels per unit at ±2,5 В: a code of 1.25 / 4 mV taken at 1.25 mV per unit, 0.5 pixels.
    EXPECT_EQ(thresholdY(200, 100, thresholdScale(2.0, 1)), 150);
    EXPECT_EQ(beginPointY(200, 80.0f, 2.0, 1.0f), 0);

    // One sample, or anything narrower than 2 pixels: a single line; either order gives one band.
    const SelectionBand one = selectionBand(100, 100, 1, 1000, 500);
    EXPECT_TRUE(one.line);
    EXPECT_EQ(one.x1, 50);
    const SelectionBand a = selectionBand(101, 301, 1, 1000, 500);
    const SelectionBand b = selectionBand(301, 101, 1, 1000, 500);
    EXPECT_FALSE(a.line);
    EXPECT_FALSE(b.line);
    EXPECT_EQ(std::min(a.x1, a.x2), std::min(b.x1, b.x2));
    EXPECT_EQ(std::max(a.x1, a.x2), std::max(b.x1, b.x2));
}

// A marker is drawn only where its time lies on the rows in memory. A marker set at 8:18:52 in a
// record started at 8:28:40 lies 9 min 48 s before it (it was drawn at 00:09:48, the difference's
// hours, minutes and seconds whatever its sign); markers after the end, across midnight, on the
// empty rows of a continuous record's last page and on another page of it.
TEST_F(SignalStateTest, MarkersOutsideTheRecordAreNotDrawnNorItsOwn)
{
    MeasurementState &s = modValue;
    showChannels({1}, 32768); // 32.767 s at 1000 Hz
    const double day = 1.0 / 86400;
    const double start = 46000 + (8 * 3600 + 28 * 60 + 40) * day;
    s.FileDateTime = start;
    const int W = 32768; // one pixel a row
    const double pps = 1;
    const auto placeOf = [&](double date) -> std::optional<int> {
        s.MarkerN = 1;
        s.MarkerOn(1) = 1;
        s.MarkerDate(1) = date;
        const std::vector<MarkerLine> lines = markerLines(s, pps, W);
        EXPECT_LE(lines.size(), 1u);
        if (lines.empty())
            return std::nullopt;
        return lines.front().x;
    };
    // Seconds after the start as the drawing places them: t x rate samples from the
    // window's first row.
    EXPECT_EQ(placeOf(start + 2 * day), 1999);
    EXPECT_EQ(placeOf(start + 32 * day), 31999);
    EXPECT_TRUE(markerInRecord(s, 1));
    EXPECT_EQ(placeOf(start - 588 * day), std::nullopt); // 8:18:52, another record's
    EXPECT_FALSE(markerInRecord(s, 1));
    EXPECT_EQ(placeOf(start + 33 * day), std::nullopt); // after the last row
    EXPECT_FALSE(markerInRecord(s, 1));
    EXPECT_EQ(placeOf(start + 1 + 2 * day), std::nullopt); // a day later
    EXPECT_EQ(placeOf(start - 1 + 2 * day), std::nullopt); // a day before

    // A record started at 23:59:50: a marker 20 s on lies after midnight and is drawn there; one at
    // 23:59:45 the day before lies before the start.
    s.FileDateTime = 46000 + (86400 - 10) * day;
    EXPECT_EQ(placeOf(46001 + 10 * day), 19999);
    EXPECT_TRUE(markerInRecord(s, 1));
    EXPECT_EQ(placeOf(46000 + (86400 - 15) * day), std::nullopt);
    EXPECT_FALSE(markerInRecord(s, 1));

    // A continuous record of 3 pages of 32,768 rows at 1000 Hz, 80,000 frames in all: its last
    // page holds rows 1..14,464 (65.536 s to 79.999 s of the record).
    s.FileDateTime = start;
    s.SolidRecordLoaded = true;
    s.FreqADC = 1000;
    s.ChannelOnCount = 1;
    s.SolidSamples = 80000;
    s.PageFirstFrame = 65536;
    s.PageRowsHeld = 14464;
    EXPECT_EQ(placeOf(start + 70 * day), 70000 - 65536 - 1);
    EXPECT_EQ(placeOf(start + 79 * day), 79000 - 65536 - 1);
    EXPECT_EQ(placeOf(start + 81 * day), std::nullopt); // on the page's empty rows, past the record
    EXPECT_FALSE(markerInRecord(s, 1));
    EXPECT_EQ(placeOf(start + 40 * day), std::nullopt); // the record's, on the page before
    EXPECT_TRUE(markerInRecord(s, 1));
    EXPECT_EQ(recordSeconds(s), 79.999);
    // While the record runs its file is not sized yet: the frames recorded so far count.
    s.SolidSamples = 0;
    EXPECT_DOUBLE_EQ(recordSeconds(s), (65536 + 14464 - 1) / 1000.0);
}

TEST(SignalDrawingGeometry, RotorSpeedText)
{
    EXPECT_EQ(rotorSpeedText(83.3333, 83.3333, 100, 100), QStringLiteral("83,33 об/мин (100%) "));
    EXPECT_EQ(rotorSpeedText(80, 85, 96, 102), QStringLiteral("80,00-85,00 об/мин (96-102%) "));
    EXPECT_EQ(rotorSpeedText(1500, 1500, 100, 100), QStringLiteral("1 500,00 об/мин (100%) "));
}

TEST_F(SignalStateTest, TracePathsStayInsideTheRecord)
{
    showChannels({1}, 100);
    MeasurementState &s = modValue;
    s.ChannelY(1) = 50;
    for (int j = 1; j <= 100; ++j)
        s.SignalData(1, j) = static_cast<int16_t>(j);
    // Window 91..110 reaches past the 100 samples: the steps stop at sample 100.
    s.SignalBegin = 91;
    s.SignalEnd = 110;
    const TraceMap m = traceMap(s, 1, 1.25 / 1.25); // one pixel per code
    const std::vector<QPoint> points = pointTrace(s, 1, m, 10.0);
    ASSERT_EQ(points.size(), 2u + 2u * 9u);
    EXPECT_EQ(points[0], QPoint(0, m.y(91)));
    EXPECT_EQ(points[1], QPoint(5, m.y(91)));
    EXPECT_EQ(points[2], QPoint(5, m.y(92)));
    EXPECT_EQ(points[3], QPoint(15, m.y(92)));
    EXPECT_EQ(points.back(), QPoint(95, m.y(100)));

    s.SignalBegin = 101; // a window starting past the record draws nothing
    EXPECT_TRUE(pointTrace(s, 1, m, 10.0).empty());

    // The envelope: a column without samples breaks the line.
    const int32_t table[] = {10, 5, 12, 8, 65536, 65536, 20, 15};
    const auto runs = envelopeTrace(table, 4);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (std::vector<QPoint>{{0, 10}, {1, 10}, {1, 5}, {2, 12}, {2, 8}}));
    EXPECT_EQ(runs[1], (std::vector<QPoint>{{3, 20}, {4, 20}, {4, 15}}));
}
