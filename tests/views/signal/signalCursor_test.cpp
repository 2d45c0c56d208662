#include "core/modFormat.h"
#include "tests/views/signal/signalFixture.h"
#include "views/signal/signalCursor.h"

#include <QRegularExpression>

#include <functional>

using namespace signalview;

using SignalCursorTest = SignalStateTest;

namespace {

bool hasDigit(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("[0-9]")));
}

} // namespace

TEST_F(SignalCursorTest, SampleUnderTheCursorFollowsTheTimeBarAndStaysInTheWindow)
{
    EXPECT_EQ(cursorSampleAt(100, 2, 1, 1, 1, 1000), 51);
    EXPECT_EQ(cursorSampleAt(100, 2, 10, 31, 310, 1000), 360);
    // The right edge of a window of 100 samples magnified to 10 px each: 101 rounded, held at the end.
    EXPECT_EQ(cursorSampleAt(1000, 10, 1, 1, 1, 100), 100);
    EXPECT_EQ(cursorSampleAt(0, 10, 1, 1, 1, 100), 1);
    // Nothing drawn yet, or no samples: no sample.
    EXPECT_EQ(cursorSampleAt(100, 0, 1, 1, 1, 100), 0);
    EXPECT_EQ(cursorSampleAt(100, 2, 1, 1, 1, 0), 0);
}

TEST_F(SignalCursorTest, FreeCursorReadsTheCurrentChannelsGrid)
{
    showChannels({1, 2});
    MeasurementState &s = modValue;
    s.ChannelY(1) = 200;
    s.ChannelY(2) = 50; // another channel's zero line plays no part
    s.UnitDivisor = 1;
    s.UnitName = QStringLiteral("мкм");
    CursorTrackInput in;
    in.pixelsPerSample = 1;
    in.activeChannelScale = 2; // 2 px per micrometre
    in.x = 10;
    in.y = 200;
    CursorTrack t = trackCursor(s, in);
    EXPECT_EQ(t.cursorY, 200);
    EXPECT_EQ(t.cursorSample, 11);
    EXPECT_FALSE(hasDigit(t.valueText)) << t.valueText.toStdString();
    EXPECT_TRUE(t.valueText.endsWith(QStringLiteral(" мкм")));
    in.y = 99.5; // 50.25 above the line: floor 50
    t = trackCursor(s, in);
    EXPECT_EQ(t.valueText.trimmed(), QStringLiteral("50 мкм"));
    EXPECT_EQ(t.cursorY, 100);
    in.y = 300;
    EXPECT_EQ(trackCursor(s, in).valueText.trimmed(), QStringLiteral("-50 мкм"));
    // No scale yet: "?" and no cross below the picture's limits.
    in.activeChannelScale = 0;
    EXPECT_EQ(trackCursor(s, in).valueText.trimmed(), QStringLiteral("? мкм"));
}

TEST_F(SignalCursorTest, BoundCursorSitsOnTheTraceAndReadsEachCodeAtItsTrueSize)
{
    showChannels({1});
    MeasurementState &s = modValue;
    s.ChannelY(1) = 300;
    s.ChannelZeroCode(1) = 40;
    s.Zero(1) = 0;
    s.Ku(1) = 2;
    s.UnitDivisor = 1;
    s.UnitName = QStringLiteral("мкм");
    CursorTrackInput in;
    in.bound = true;
    in.pixelsPerSample = 1;
    in.activeChannelScale = 2;
    in.x = 5;
    in.y = 7; // the height plays no part
    for (int range = 0; range <= 3; ++range) {
        // The same 125 mV at every range: 100 x 4^range codes of 1.25 / 4^range mV above the
        // zero code, 125 / 2 = 62.5 units.
        s.ChannelVolume(1) = range;
        s.SignalData(1, 6) = static_cast<int16_t>(40 + 100 * (1 << (2 * range)));
        const CursorTrack t = trackCursor(s, in);
        EXPECT_EQ(t.cursorSample, 6);
        EXPECT_EQ(t.valueText.trimmed(), QStringLiteral("62 мкм")) << range;
        EXPECT_EQ(t.cursorY, 300 - 125) << range;
    }
    // Zero is in mV whatever the range: (100 x 1.25 / 4 - 10) / 2 at range 1.
    s.ChannelVolume(1) = 1;
    s.Zero(1) = 10;
    EXPECT_NEAR(*sampleValue(s, 1, 140), (100 * 1.25 / 4 - 10) / 2.0, 1e-12);
    // No sensitivity: "?" and the cross on the zero line.
    s.Ku(1) = 0;
    const CursorTrack t = trackCursor(s, in);
    EXPECT_EQ(t.valueText.trimmed(), QStringLiteral("? мкм"));
    EXPECT_EQ(t.cursorY, 300);
    // A zero line far off keeps the cross within its limits.
    s.Ku(1) = 1e-30f;
    EXPECT_LE(std::abs(trackCursor(s, in).cursorY), kCrossLimit);
}

TEST_F(SignalCursorTest, ReadOutTexts)
{
    struct Case {
        double v;
        int32_t divisor;
        const char *text;
    };
    const Case cases[] = {{-2.5, 1, "-3 мм"}, {2.7, 1, "2 мм"}, {0.5, 1000, "0,5 мм"}, {0.5, 0, "мм"},
                          {1234.5, 10, "1 234,5 мм"}};
    for (const Case &c : cases)
        EXPECT_EQ(cursorValueText(c.v, c.divisor, QStringLiteral("мм")).trimmed(), QString::fromUtf8(c.text))
            << c.v << " / " << c.divisor;
    EXPECT_EQ(cursorValueText(std::nullopt, 1, QStringLiteral("мм")), QStringLiteral("? мм"));
}

TEST_F(SignalCursorTest, LegendTextsOnlyFromTheBoundCursorWithTheLegendOpenForShownChannels)
{
    showChannels({1, 2, 3});
    MeasurementState &s = modValue;
    s.Active(3) = 0; // on, not shown
    s.ChannelOn(4) = 0;
    s.Active(4) = 1; // shown but off: holds nothing of this record
    s.Ku(2) = 0;
    s.UnitDivisor = 1000;
    s.UnitName = QStringLiteral("мм");
    for (int ch = 1; ch <= 4; ++ch)
        s.LegendText(ch) = QStringLiteral("old");
    s.SignalData(1, 3) = 400; // 500 um = 0,5 mm
    CursorTrackInput in;
    in.pixelsPerSample = 1;
    in.activeChannelScale = 1;
    in.x = 2;

    s.ColorPropertyShown = true;
    in.bound = false;
    EXPECT_FALSE(trackCursor(s, in).legendWritten);
    EXPECT_EQ(s.LegendText(1), QStringLiteral("old"));

    in.bound = true;
    s.ColorPropertyShown = false;
    EXPECT_FALSE(trackCursor(s, in).legendWritten);
    EXPECT_EQ(s.LegendText(1), QStringLiteral("old"));

    s.ColorPropertyShown = true;
    EXPECT_TRUE(trackCursor(s, in).legendWritten);
    EXPECT_EQ(s.LegendText(1).trimmed(), QStringLiteral("0,5"));
    EXPECT_EQ(s.LegendText(2), QStringLiteral("?"));
    EXPECT_EQ(s.LegendText(3), QStringLiteral("old"));
    EXPECT_EQ(s.LegendText(4), QStringLiteral("old"));

    // Nothing measured: no channel's value is read off the zeros in memory.
    s.RecordEmpty = true;
    EXPECT_TRUE(trackCursor(s, in).legendWritten);
    EXPECT_EQ(s.LegendText(1), QStringLiteral("-"));
    EXPECT_EQ(s.LegendText(2), QStringLiteral("-"));
}

// The legend's values belong to the data they were read from: when the data change they are read
// again at the same sample while it holds a sample of the same record (a measurement's next tick,
// another page of a record), and go when another record replaces it (a file, a new measurement) or
// the sample lies past the rows the record holds.
TEST_F(SignalCursorTest, LegendValuesFollowOrClearWhenTheDataChange)
{
    showChannels({1, 2}, 4096);
    MeasurementState &s = modValue;
    s.UnitDivisor = 1;
    s.ColorPropertyShown = true;
    s.SignalData(1, 11) = 80; // 100 um
    s.SignalData(2, 11) = -8; // -10 um
    CursorTrackInput in;
    in.bound = true;
    in.pixelsPerSample = 1;
    in.activeChannelScale = 1;
    in.x = 10;
    ASSERT_TRUE(trackCursor(s, in).legendWritten);
    ASSERT_EQ(s.LegendText(1).trimmed(), QStringLiteral("100,0"));
    ASSERT_EQ(s.LegendText(2).trimmed(), QStringLiteral("-10,0"));

    struct Case {
        const char *what;
        std::function<void()> change;
        const char *first, *second; // the texts afterwards; empty: cleared
    } cases[] = {
        {"the next tick of the same record", [&] { s.SignalData(1, 11) = 40; }, "50,0", "-10,0"},
        {"a unit chosen by another read-out meanwhile", [&] { s.UnitDivisor = 1000; }, "50,0", "-10,0"},
        {"another record", [&] { ++s.RecordSerial; }, "", ""},
    };
    for (const Case &c : cases) {
        c.change();
        followLegendValues(s);
        EXPECT_EQ(s.LegendText(1).trimmed(), QString::fromLatin1(c.first)) << c.what;
        EXPECT_EQ(s.LegendText(2).trimmed(), QString::fromLatin1(c.second)) << c.what;
    }
    EXPECT_EQ(s.LegendSample, 0);

    // A page of a continuous record that ends before the sample under the cursor.
    s.UnitDivisor = 1;
    ASSERT_TRUE(trackCursor(s, in).legendWritten);
    ASSERT_FALSE(s.LegendText(1).isEmpty());
    s.SolidRecordLoaded = true;
    s.PageRowsHeld = 10;
    followLegendValues(s);
    EXPECT_TRUE(s.LegendText(1).isEmpty());
    EXPECT_TRUE(s.LegendText(2).isEmpty());
    // And the cursor over those rows reads no value there.
    EXPECT_FALSE(trackCursor(s, in).legendWritten);
}

TEST_F(SignalCursorTest, DragSelection)
{
    // Either direction between the same points gives the same selection.
    const auto right = dragSelection(300, 100, 1000, 1, 1000);
    const auto left = dragSelection(100, 300, 1000, 1, 1000);
    ASSERT_TRUE(right && left);
    EXPECT_EQ(right->selectBegin, 101);
    EXPECT_EQ(right->selectEnd, 301);
    EXPECT_EQ(left->selectBegin, right->selectBegin);
    EXPECT_EQ(left->selectEnd, right->selectEnd);
    EXPECT_EQ(left->dragBegin, right->dragBegin);
    EXPECT_EQ(*right->centerSample, 201);
    // Past the right edge: the selection stops at the window's end, the drag keeps going.
    const auto past = dragSelection(1200, 500, 1000, 1, 1000);
    EXPECT_EQ(past->selectEnd, 1000);
    EXPECT_EQ(past->dragEnd, 1201);
    // A long window on a wide picture: n x anchor beyond 32 bits.
    const auto wide = dragSelection(1000, 3000, 4000, 1, 1048576);
    EXPECT_EQ(wide->selectEnd, 786433);
    EXPECT_EQ(wide->selectBegin, 262145);
    // No picture width: no selection.
    EXPECT_FALSE(dragSelection(10, 5, 0, 1, 1000));
}

TEST_F(SignalCursorTest, PanSteps)
{
    // Zoom 0: the time bar does not move.
    EXPECT_FALSE(panTimeBar(100, 200, 0, 1, 1, 5, 1, 10));
    // No drag, no move or nothing drawn: none either.
    EXPECT_FALSE(panTimeBar(100, -1, 3, 1, 1, 5, 1, 10));
    EXPECT_FALSE(panTimeBar(100, 100, 3, 1, 1, 5, 1, 10));
    EXPECT_FALSE(panTimeBar(100, 200, 3, 0, 1, 5, 1, 10));
    // The hand moves right: the window toward the start; the bar stops at its ends.
    EXPECT_EQ(panTimeBar(103, 100, 3, 1, 1, 5, 1, 10), 2);
    EXPECT_EQ(panTimeBar(1000, 100, 3, 1, 1, 5, 1, 10), 1);
    EXPECT_EQ(panTimeBar(0, 1000, 3, 1, 1, 5, 1, 10), 10);
    EXPECT_EQ(panTimeBar(0, 62, 3, 2, 31, 100, 1, 1000), 101); // 62 px / 2 px / 31 samples

    // The zero-line bar: inside its range, then growing it to the 16-bit limits.
    const auto inside = panZeroBar(120, 100, 250, 0, 400);
    EXPECT_EQ(inside->value, 270);
    EXPECT_EQ(inside->max, 400);
    const auto grown = panZeroBar(300, 100, 250, 0, 400);
    EXPECT_EQ(grown->max, 450);
    EXPECT_EQ(grown->value, 450);
    const auto up = panZeroBar(0, 300, 10, 0, 400);
    EXPECT_EQ(up->min, -290);
    EXPECT_EQ(up->value, -290);
    EXPECT_FALSE(panZeroBar(39850, 100, 250, 0, 400)); // q 40000
    EXPECT_FALSE(panZeroBar(100, 100, 250, 0, 400));
    EXPECT_FALSE(panZeroBar(120, -1, 250, 0, 400));
}

class InfoBarTest : public SignalStateTest {
protected:
    void SetUp() override
    {
        SignalStateTest::SetUp();
        showChannels({1}, 32768);
        modValue.ChannelY(1) = 200;
        in.pictureHeight = 400;
    }
    QString text(const InfoBarFill &f, InfoPanel p) const { return f.panels[p - 1].text.value_or("<kept>"); }
    bool enabled(const InfoBarFill &f, InfoPanel p) const { return f.panels[p - 1].enabled; }
    InfoBarInput in;
};

TEST_F(InfoBarTest, PanelTexts)
{
    MeasurementState &s = modValue;
    s.FreqDesc = 2677;
    InfoBarFill f = infoBarFill(s, in);
    ASSERT_TRUE(f.filled);
    EXPECT_EQ(text(f, PanelScale), QStringLiteral("M: 1:1 "));
    EXPECT_EQ(text(f, PanelWindow), QStringLiteral("W: 00:00:00.000 - 00:00:12.240 "));
    EXPECT_EQ(text(f, PanelSignalDataN), QStringLiteral("N: 32768 "));
    EXPECT_EQ(text(f, PanelDimension), QStringLiteral("D: 100 мкм "));
    EXPECT_EQ(text(f, PanelCursor), QStringLiteral("C0: - "));
    EXPECT_EQ(text(f, PanelLevel), QStringLiteral("V: - "));
    EXPECT_FALSE(enabled(f, PanelLevel));
    EXPECT_EQ(text(f, PanelSelect), QStringLiteral("S: - "));
    EXPECT_EQ(text(f, PanelSelectLen), QStringLiteral("L: - "));
    EXPECT_FALSE(enabled(f, PanelSelect));
    EXPECT_FALSE(f.selectionItems);
    EXPECT_EQ(text(f, PanelBeginPoint), QStringLiteral("BP: - ")); // a vibration channel
    EXPECT_FALSE(enabled(f, PanelBeginPoint));
    EXPECT_FALSE(f.beginPointItems);

    in.zoom = 10;
    EXPECT_EQ(text(infoBarFill(s, in), PanelScale), QStringLiteral("M: 1024:1 "));

    s.ChannelYm(1) = 20000; // millimetres: 20
    EXPECT_EQ(text(infoBarFill(s, in), PanelDimension), QStringLiteral("D: 20 мм "));
}

// On a page of a continuous record the bar counts and times only the rows the page holds: the
// last page of a record (458,752 of 1,048,576 rows), a page still filling, one past the end.
TEST_F(InfoBarTest, WindowAndCountOfThePageRowsHeld)
{
    MeasurementState &s = modValue;
    s.FreqDesc = 32000;
    s.SignalDataN = 1048576;
    s.SolidRecordLoaded = true;
    struct Case {
        int32_t begin, end, held;
        const char *window;
        const char *count;
    };
    const Case cases[] = {
        {1, 1048576, 458752, "W: 00:00:00.000 - 00:00:14.336 ", "N: 458752 "},
        {1, 1048576, kEveryRowHeld, "W: 00:00:00.000 - 00:00:32.768 ", "N: 1048576 "},
        {400001, 500000, 458752, "W: 00:00:12.500 - 00:00:14.336 ", "N: 58752 "},
        {1, 32768, 458752, "W: 00:00:00.000 - 00:00:01.024 ", "N: 32768 "},
        {500001, 600000, 458752, "W: - ", "N: 0 "},
        {1, 1048576, 0, "W: - ", "N: 0 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        s.SignalBegin = c.begin;
        s.SignalEnd = c.end;
        s.PageRowsHeld = c.held;
        const InfoBarFill f = infoBarFill(s, in);
        EXPECT_EQ(text(f, PanelWindow), QString::fromUtf8(c.window));
        EXPECT_EQ(text(f, PanelSignalDataN), QString::fromUtf8(c.count));
    }
    // Without a continuous record every row of the window counts.
    s.SolidRecordLoaded = false;
    s.SignalBegin = 1;
    s.SignalEnd = 1048576;
    EXPECT_EQ(text(infoBarFill(s, in), PanelSignalDataN), QStringLiteral("N: 1048576 "));
}

TEST_F(InfoBarTest, CursorAndSelection)
{
    MeasurementState &s = modValue;
    in.freeCursor = true;
    in.cursorSample = 1501;
    in.cursorValueText = QStringLiteral("5 мкм");
    InfoBarFill f = infoBarFill(s, in);
    EXPECT_EQ(text(f, PanelCursor), QStringLiteral("C1: ") + FormatSignalTime(1.5) + QLatin1Char(' '));
    EXPECT_EQ(text(f, PanelLevel), QStringLiteral("V: 5 мкм "));
    EXPECT_TRUE(enabled(f, PanelLevel));
    in.freeCursor = false;
    in.boundCursor = true;
    EXPECT_TRUE(text(infoBarFill(s, in), PanelCursor).startsWith(QStringLiteral("C2: ")));

    s.SelectBegin = 101;
    s.SelectEnd = 201;
    in.dragSelectBegin = 101;
    in.dragSelectEnd = 201;
    f = infoBarFill(s, in);
    EXPECT_EQ(text(f, PanelSelect), QStringLiteral("S: 00:00:00.100 - 00:00:00.200 "));
    EXPECT_EQ(text(f, PanelSelectLen), QStringLiteral("L: 00:00:00.100 "));
    EXPECT_TRUE(enabled(f, PanelSelect));
    EXPECT_TRUE(enabled(f, PanelSelectLen));
    EXPECT_TRUE(f.selectionItems);
}

// A cursor is shown only on rows that hold samples of the record in memory: one left from a longer
// record before (20.477 s at 8 kHz, then a cyclic record of 12.24 s at 2677 Hz) or on the empty rows
// of a page reads "-" for its time and value; one inside the rows held reads its time, and the bound
// cursor reads its value there again once the samples have changed.
TEST_F(InfoBarTest, CursorOffTheRowsHeldIsNotShownAndTheBoundOneReadsItsSampleAgain)
{
    MeasurementState &s = modValue;
    s.FreqDesc = 2677;
    s.ChannelYm(1) = 100;
    s.SignalData(1, 20000) = 40; // 50 мкм at Ku 1 on range 0
    in.boundCursor = true;
    in.cursorSample = 163817;  // 20.477 s at 8 kHz: past the 32,768 rows of this record
    in.cursorValueText = QStringLiteral("7 мкм");
    in.readBoundValue = true;
    InfoBarFill f = infoBarFill(s, in);
    EXPECT_EQ(text(f, PanelCursor), QStringLiteral("C2: - "));
    EXPECT_EQ(text(f, PanelLevel), QStringLiteral("V: - "));
    EXPECT_FALSE(f.cursorValueText);
    in.freeCursor = true;
    in.boundCursor = false;
    EXPECT_EQ(text(infoBarFill(s, in), PanelCursor), QStringLiteral("C1: - "));
    EXPECT_EQ(text(infoBarFill(s, in), PanelLevel), QStringLiteral("V: - "));
    in.cursorSample = 0; // no cursor tracked yet
    EXPECT_EQ(text(infoBarFill(s, in), PanelCursor), QStringLiteral("C1: - "));

    // Inside the rows: the time, and the bound cursor's value read from the samples now in memory
    // (the text of the record before is not kept).
    in.freeCursor = false;
    in.boundCursor = true;
    in.cursorSample = 20000;
    f = infoBarFill(s, in);
    EXPECT_EQ(text(f, PanelCursor), QStringLiteral("C2: ") + FormatSignalTime(19999.0 / 2677) + QLatin1Char(' '));
    const QString fifty = cursorValueText(50.0, 1, s.UnitName);
    EXPECT_TRUE(fifty.endsWith(QStringLiteral("50 мкм")));
    EXPECT_EQ(text(f, PanelLevel), QStringLiteral("V: ") + fifty + QLatin1Char(' '));
    ASSERT_TRUE(f.cursorValueText);
    EXPECT_EQ(*f.cursorValueText, fifty);
    // Without a change of the samples the value stands as read by the mouse.
    in.readBoundValue = false;
    EXPECT_EQ(text(infoBarFill(s, in), PanelLevel), QStringLiteral("V: 7 мкм "));

    // The last page of a continuous record holds 1000 of its 32,768 rows: a cursor on the empty
    // rows stands on no data.
    s.SolidRecordLoaded = true;
    s.PageRowsHeld = 1000;
    in.readBoundValue = true;
    in.cursorSample = 1001;
    f = infoBarFill(s, in);
    EXPECT_EQ(text(f, PanelCursor), QStringLiteral("C2: - "));
    EXPECT_EQ(text(f, PanelLevel), QStringLiteral("V: - "));
    in.cursorSample = 1000;
    EXPECT_TRUE(text(infoBarFill(s, in), PanelCursor).startsWith(QStringLiteral("C2: 00:00:00.373")));
    EXPECT_EQ(boundValueText(s, 1001), std::nullopt);
    EXPECT_EQ(boundValueText(s, 0), std::nullopt);

    // Nothing measured: the bound cursor reads no value off the zeros in memory.
    s.SolidRecordLoaded = false;
    s.RecordEmpty = true;
    EXPECT_EQ(text(infoBarFill(s, in), PanelLevel), QStringLiteral("V: - "));
    EXPECT_EQ(boundValueText(s, 1000), QStringLiteral("-"));
}

// The zoom centre "F:" lies within the rows held, as "W:" does: on the last page of a record (rows
// 1..106,496 of 1,048,576 at 6250 Hz) the page's own middle is replaced by the middle of the rows
// the window holds; a centre on a row that holds samples stays, wherever the window stands.
TEST_F(InfoBarTest, CentreOfAPageFilledInPartIsThatOfItsRowsHeld)
{
    MeasurementState &s = modValue;
    s.FreqDesc = 6250;
    s.SignalDataN = 1048576;
    s.SolidRecordLoaded = true;
    s.PageRowsHeld = 106496; // 17.039 s
    struct Case {
        int32_t begin, end, centre;
        std::optional<int32_t> shown;
    };
    const Case cases[] = {
        {1, 1048576, 524288, 53248},       // the page's middle: the middle of rows 1..106,496
        {1, 1048576, 1000, 1000},          // a selection's centre on the rows held
        {100001, 200000, 150000, 103248},  // the window reaches past the rows held
        {200001, 300000, 250000, std::nullopt}, // a window on empty rows only
        {200001, 300000, 5000, 5000},      // panned away from a centre that holds a sample
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.centre);
        s.SignalBegin = c.begin;
        s.SignalEnd = c.end;
        in.centerSample = c.centre;
        EXPECT_EQ(centreOfRowsHeld(s, c.centre), c.shown);
        const QString expected =
            c.shown ? QStringLiteral("F: ") + FormatSampleTime(*c.shown) + QLatin1Char(' ') : QStringLiteral("F: - ");
        EXPECT_EQ(text(infoBarFill(s, in), PanelCenter), expected);
    }
    EXPECT_EQ(text(infoBarFill(s, in), PanelWindow), QStringLiteral("W: - "));
    // Every row held: the centre as it stands.
    s.PageRowsHeld = kEveryRowHeld;
    EXPECT_EQ(centreOfRowsHeld(s, 524288), 524288);
}

TEST_F(InfoBarTest, SelectionReadsNoTimeOutsideTheRecord)
{
    // 32768 samples at 1000 Hz: the record ends at 32.767 s.
    MeasurementState &s = modValue;
    s.SelectBegin = 1;
    s.SelectEnd = 1;
    struct Case {
        int32_t dragBegin, dragEnd;
        const char *select, *length;
    };
    const Case cases[] = {
        {30001, 40000, "S: 00:00:30.000 - 00:00:32.767 ", "L: 00:00:02.767 "}, // past the end
        {-499, 251, "S: 00:00:00.000 - 00:00:00.250 ", "L: 00:00:00.250 "},     // before the start
        {-10, 40000, "S: 00:00:00.000 - 00:00:32.767 ", "L: 00:00:32.767 "},    // both
        {20001, 30001, "S: 00:00:20.000 - 00:00:30.000 ", "L: 00:00:10.000 "},  // inside the record
    };
    for (const Case &c : cases) {
        in.dragSelectBegin = c.dragBegin;
        in.dragSelectEnd = c.dragEnd;
        const InfoBarFill f = infoBarFill(s, in);
        EXPECT_EQ(text(f, PanelSelect), QString::fromLatin1(c.select)) << c.dragBegin << ".." << c.dragEnd;
        EXPECT_EQ(text(f, PanelSelectLen), QString::fromLatin1(c.length)) << c.dragBegin << ".." << c.dragEnd;
    }
}

TEST_F(InfoBarTest, ZeroLineAndBeginPoint)
{
    MeasurementState &s = modValue;
    const std::pair<int32_t, const char *> lines[] = {{200, "Y0: 0% "}, {0, "Y0: -50% "}, {400, "Y0: 50% "}};
    for (const auto &[y, expected] : lines) {
        s.ChannelY(1) = y;
        EXPECT_EQ(text(infoBarFill(s, in), PanelY0), QString::fromLatin1(expected));
    }

    s.ChannelType(1) = 0; // runout
    s.KS(1) = 800;
    s.Ku(1) = 8;
    // 800 x 1.25 / 8 at every input range: the calibration level is read at ±10 V.
    for (int32_t range = 3; range >= 0; --range) {
        s.ChannelVolume(1) = range;
        EXPECT_EQ(text(infoBarFill(s, in), PanelBeginPoint), QStringLiteral("BP: 125 мкм ")) << range;
    }
    InfoBarFill f = infoBarFill(s, in);
    EXPECT_TRUE(enabled(f, PanelBeginPoint));
    EXPECT_TRUE(f.beginPointItems);
    for (bool *correction : {&s.AccountOffset, &s.StatusFilterConst}) {
        *correction = true;
        f = infoBarFill(s, in);
        EXPECT_EQ(text(f, PanelBeginPoint), QStringLiteral("BP: - "));
        EXPECT_FALSE(f.beginPointItems);
        *correction = false;
    }
}

TEST_F(InfoBarTest, FailingArithmeticKeepsThatPanelsText)
{
    MeasurementState &s = modValue;
    s.FreqDesc = 0;
    in.freeCursor = true;
    s.SelectBegin = 1;
    in.dragSelectBegin = 1;
    in.dragSelectEnd = 5;
    in.pictureHeight = 0;
    s.ChannelType(1) = 0;
    s.Ku(1) = 0;
    const InfoBarFill f = infoBarFill(s, in);
    for (InfoPanel p : {PanelWindow, PanelCenter, PanelCursor, PanelSelect, PanelSelectLen, PanelY0, PanelBeginPoint})
        EXPECT_FALSE(f.panels[p - 1].text) << p;
    // The rest of the fill goes on.
    EXPECT_EQ(text(f, PanelSignalDataN), QStringLiteral("N: 32768 "));
    EXPECT_TRUE(enabled(f, PanelLevel));

    s.FirstChannelActive = 0;
    EXPECT_FALSE(infoBarFill(s, in).filled);
}

TEST_F(SignalCursorTest, PanelClicks)
{
    EXPECT_EQ(zeroLineClick(200, 400), 400);
    EXPECT_EQ(zeroLineClick(400, 400), 0);
    EXPECT_EQ(zeroLineClick(0, 400), 200);
    EXPECT_EQ(zeroLineClick(37, 401), 200);
    EXPECT_EQ(sliderClickStep(2, 5, -1, 5), std::nullopt);
    EXPECT_EQ(sliderClickStep(2, 4, -1, 5), 5);
    EXPECT_EQ(sliderClickStep(1, -1, -1, 5), std::nullopt);
    EXPECT_EQ(sliderClickStep(1, 0, -1, 5), -1);
    EXPECT_EQ(sliderClickStep(4, 0, -1, 5), std::nullopt);
    EXPECT_EQ(cursorClickItem(true, false), 1);
    EXPECT_EQ(cursorClickItem(false, true), 1);
    EXPECT_EQ(cursorClickItem(false, false), 0);
    EXPECT_EQ(infoClickFor(QStringLiteral("Y0")), InfoClick::ZeroLine);
    EXPECT_EQ(infoClickFor(QStringLiteral("Window")), InfoClick::Nothing);
}
