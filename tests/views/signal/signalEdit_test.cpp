/*
 * Drives the editing functions of the oscillogram on the global modValue, without a window:
 * changing a selection, copying sample values as text, and keeping the marker list. The editing
 * tests fill a record whose values tell row and channel, set SelectBegin and SelectEnd, call a
 * function and read samples and flags back. Steps within a test build on one another, because
 * results stay in the shared state until the fixture resets it around the next test.
 */
#include "core/modConfig.h"
#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "platform/settings/settings.h"
#include "shell/toolbarRules.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/views/signal/signalFixture.h"
#include "views/signal/signalEdit.h"

#include <QStringList>

using namespace signaledit;

class SignalEditTest : public SignalStateTest {
protected:
    // A record of n samples, channels 1 and 2 on; sample k of channel c holds 10 k + c.
    static void record(int32_t n)
    {
        showChannels({1, 2}, n);
        // Channel 3 is filled but not switched on here, so it can show that an edit leaves it
        // alone. A second call sets rate and current channel anew, but keeps selection and zero
        // codes.
        for (int c = 1; c <= 3; ++c)
            for (int k = 1; k <= n; ++k)
                modValue.SignalData(c, k) = static_cast<int16_t>(10 * k + c);
    }
    static std::vector<int> channel(int c, int from, int to)
    {
        std::vector<int> v;
        for (int k = from; k <= to; ++k)
            v.push_back(modValue.SignalData(c, k));
        return v;
    }
};

TEST_F(SignalEditTest, SelectionIsClippedToTheRecord)
{
    record(10);
    MeasurementState &s = modValue;
    s.SelectBegin = 4;
    s.SelectEnd = 20;
    EXPECT_EQ(usableSelection(s)->end, 10);
    // SelectEnd is still 20, so clipping 10..20 would leave row 10 alone. That is turned down,
    // while 10..10 below is accepted as a true single sample.
    s.SelectBegin = 10; // one left of a longer selection: another record's
    EXPECT_FALSE(usableSelection(s));
    s.SelectBegin = s.SelectEnd = 10; // one sample selected
    EXPECT_EQ(usableSelection(s)->length(), 1);
    s.SelectBegin = 11;
    s.SelectEnd = 15;
    EXPECT_FALSE(usableSelection(s));
    s.SelectBegin = s.SelectEnd = 0;
    EXPECT_FALSE(usableSelection(s));
}

// Cutting rows 3 and 4 does not shorten the record: the eight kept samples are spread over ten
// rows again, so N stays 10 and the rate rises to 1000 x 10 / 8 = 1250.
TEST_F(SignalEditTest, DeleteCutsEveryChannelOnAndStretchesTheRest)
{
    record(10);
    MeasurementState &s = modValue;
    s.DataSaved = true;
    s.SelectBegin = 3;
    s.SelectEnd = 4;
    ASSERT_TRUE(deleteSelection(s));
    // Kept: 1, 2, 5..10 (as 1..8); stretched back to 10 from the kept sample nearest k x 8 / 10.
    const int kept[] = {1, 2, 5, 6, 7, 8, 9, 10};
    // Row 3 gives 2.4 and takes kept sample 2, row 6 gives 4.8 and takes 5. Kept samples 2 and 6
    // come twice and so fill the two missing rows.
    const int source[] = {1, 2, 2, 3, 4, 5, 6, 6, 7, 8}; // kept sample under each row
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(s.SignalData(1, k), 10 * kept[source[k - 1] - 1] + 1) << k;
    EXPECT_EQ(s.SignalData(1, 10), 101); // the former sample 10
    EXPECT_EQ(s.SignalData(1, 1), 11);   // the former sample 1
    EXPECT_EQ(s.SignalData(2, 10), 102);
    EXPECT_EQ(channel(3, 1, 10), (std::vector<int>{13, 23, 33, 43, 53, 63, 73, 83, 93, 103})); // off: untouched
    EXPECT_EQ(s.FreqDesc, 1250);
    EXPECT_DOUBLE_EQ(s.StepDesc, 125);
    // The old row numbers no longer point at the same samples, so the selection is dropped.
    EXPECT_EQ(s.SelectBegin, 0);
    EXPECT_FALSE(s.DataSaved);
    EXPECT_EQ(s.SignalDataN, 10);
}

TEST_F(SignalEditTest, DeleteRefusesToKeepNothingAndReadsNoRowBelowOne)
{
    record(10);
    MeasurementState &s = modValue;
    s.SelectBegin = 1;
    s.SelectEnd = 10;
    EXPECT_TRUE(deleteRefusal(s));
    EXPECT_FALSE(deleteSelection(s));
    EXPECT_EQ(s.FreqDesc, 1000);
    EXPECT_EQ(s.SelectEnd, 10);
    // Keeping a fifth: the stretch's lowest rows take sample 1, never row 0.
    s.SelectBegin = 2;
    s.SelectEnd = 9;
    ASSERT_TRUE(deleteSelection(s));
    // Only samples 1 and 10 are kept, and row k asks for k x 2 / 10. Rows 1 and 2 give 0.2 and
    // 0.4, which would round to row 0 and are raised to 1; row 7 gives 1.4 and still takes the
    // first, row 8 gives 1.6 and takes the second.
    EXPECT_EQ(channel(1, 1, 10), (std::vector<int>{11, 11, 11, 11, 11, 11, 11, 101, 101, 101}));
    EXPECT_EQ(s.FreqDesc, 5000);
    // A rate beyond 32 bits is refused.
    record(1000);
    // Cutting half of the rows would double this to 4000000000, above the signed 32-bit limit
    // 2147483647.
    s.FreqDesc = 2000000000;
    s.SelectBegin = 1;
    s.SelectEnd = 500;
    EXPECT_TRUE(deleteRefusal(s));
}

TEST_F(SignalEditTest, SmoothZeroMemoryPaste)
{
    record(10);
    MeasurementState &s = modValue;
    s.SelectBegin = s.SelectEnd = 4;
    ASSERT_TRUE(smoothSelection(s));
    EXPECT_EQ(s.SignalData(1, 4), 41);
    EXPECT_EQ(s.SelectBegin, 0);

    // The line starts at the first selected value and rises by the difference over the number of
    // selected samples: (100 - 0) / 5 = 20. The last row therefore ends at 80, one step below its
    // old 100.
    s.SignalData(1, 2) = 0;
    s.SignalData(1, 6) = 100;
    s.SelectBegin = 2;
    s.SelectEnd = 6;
    ASSERT_TRUE(smoothSelection(s));
    EXPECT_EQ(channel(1, 2, 6), (std::vector<int>{0, 20, 40, 60, 80}));
    EXPECT_FALSE(s.DataSaved);

    // A zero code other than 0 shows that zeroing writes the plain sample value 0, not the
    // channel's zero code.
    s.ChannelZeroCode(1) = 500;
    s.SelectBegin = 7;
    s.SelectEnd = 8;
    ASSERT_TRUE(zeroSelection(s));
    EXPECT_EQ(channel(1, 6, 9), (std::vector<int>{80, 0, 0, 91}));
    EXPECT_EQ(s.SelectBegin, 7); // kept

    // Nothing kept yet: nothing pasted.
    EXPECT_FALSE(pasteBuffer(s, {}));
    record(200);
    s.SelectBegin = 1;
    s.SelectEnd = 100;
    const auto buffer = copySelection(s);
    ASSERT_EQ(buffer->size(), 100u);
    // The samples came from channel 1, current after record; paste writes to the channel that is
    // current now.
    s.FirstChannelActive = 2;
    s.SelectBegin = s.SelectEnd = 191; // N - 9
    ASSERT_TRUE(pasteBuffer(s, *buffer));
    // Only ten of the 100 samples fit into rows 191..200; the rest is dropped, and row 190 keeps
    // its 1902.
    EXPECT_EQ(channel(2, 190, 200), (std::vector<int>{1902, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101}));
}

TEST_F(SignalEditTest, ShiftAngles)
{
    struct Case {
        const char *answer;
        ShiftAngle::Kind kind;
        int degrees;
    };
    // Rounding comes before the range check, and halves go to the even neighbour: 2,5 gives 2,
    // -360,5 gives -360 and passes, 360,6 becomes 361 and is out of range. Text that is no number
    // counts as no answer, whereas 1e20 is a number too large.
    const Case cases[] = {{"", ShiftAngle::None, 0},         {"abc", ShiftAngle::None, 0},
                          {"90", ShiftAngle::Angle, 90},     {" -360 ", ShiftAngle::Angle, -360},
                          {"2,5", ShiftAngle::Angle, 2},     {"400", ShiftAngle::OutOfRange, 0},
                          {"1e20", ShiftAngle::OutOfRange, 0}, {"0", ShiftAngle::Angle, 0},
                          {"360,4", ShiftAngle::Angle, 360}, {"-360,5", ShiftAngle::Angle, -360},
                          {"360,6", ShiftAngle::OutOfRange, 0}};
    for (const Case &c : cases) {
        const ShiftAngle a = parseShiftAngle(QString::fromLatin1(c.answer));
        EXPECT_EQ(a.kind, c.kind) << c.answer;
        EXPECT_EQ(a.degrees, c.degrees) << c.answer;
    }
    EXPECT_EQ(shiftPreset("0"), QString());
    EXPECT_EQ(shiftPreset("90"), QStringLiteral("90"));
    EXPECT_EQ(shiftPreset("x"), QString());
}

TEST_F(SignalEditTest, CopyValuesText)
{
    record(3);
    MeasurementState &s = modValue;
    s.TypeNames = QStringList{QStringLiteral("Биение"), QStringLiteral("Вибрация")};
    s.Place(1) = QStringLiteral("Подпятник");
    s.Direct(1) = QStringLiteral("X");
    s.Station = QStringLiteral("ГЭС");
    s.Agregat = 3;
    s.Mode = QStringLiteral("ХХ");
    s.RotorSpeedText = QStringLiteral("150 об/мин");
    s.FileDateTime = 45000.5;
    s.SignalData(1, 2) = 1100;
    s.ChannelZeroCode(1) = 1000;
    s.Ku(1) = 8;
    s.Active(1) = 0; // hidden, but the current channel: copied without Imposition
    const ProgramVersion v = programVersion();
    const QString text = copyValuesText(s);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("Varnetrix v%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision));
    EXPECT_EQ(lines[1], QStringLiteral("Станция: ГЭС"));
    EXPECT_EQ(lines[2], QStringLiteral("Гидроагрегат №3"));
    EXPECT_EQ(lines[3], QStringLiteral("Режим: ХХ"));
    // Date and speed are joined by a bare line feed, so splitting at CR LF leaves them in one
    // element and the header takes eight elements, 0 to 7.
    EXPECT_EQ(lines[4], QStringLiteral("Дата и время: ") + generalDateText(45000.5) + QStringLiteral("\nЧастота вращения: 150 об/мин"));
    EXPECT_EQ(lines[5], QStringLiteral("Тип измерения: Вибрация"));
    EXPECT_EQ(lines[6], QStringLiteral("Место: Подпятник"));
    EXPECT_EQ(lines[7], QStringLiteral("Направление: X"));
    // Row 2 follows the eight header elements and row 1: (1100 - 1000) x 1.25 / 8 = 15.625,
    // written with a decimal comma.
    EXPECT_EQ(lines[9], QStringLiteral("15,625"));
    EXPECT_EQ(lines.size(), 12); // three rows and the empty rest after the last line end
    // At ±0,625 В a code is 1.25 / 16 mV: (1100 - 1000) x 1.25 / 16 / 8.
    s.ChannelVolume(1) = 2;
    EXPECT_EQ(copyValuesText(s).split(QStringLiteral("\r\n"))[9], QStringLiteral("0,9765625"));
    s.ChannelVolume(1) = 0;

    // Imposition with no channel shown: empty header and row lines.
    s.Imposition = true;
    s.Active(2) = 0;
    const QStringList none = copyValuesText(s).split(QStringLiteral("\r\n"));
    EXPECT_EQ(none[5], QString());
    EXPECT_EQ(none[8], QString());
    EXPECT_EQ(none.size(), 12);
    // Two shown channels, one without a sensitivity: an empty field, never "inf".
    s.Active(1) = s.Active(2) = 1;
    s.Ku(2) = 0;
    const QStringList two = copyValuesText(s).split(QStringLiteral("\r\n"));
    EXPECT_EQ(two[6], QStringLiteral("Место: Подпятник\tМесто: "));
    EXPECT_EQ(two[9], QStringLiteral("15,625\t"));
}

TEST_F(SignalEditTest, CopyValuesChunksCoverTheRecordAndStopOnCancel)
{
    for (int32_t n : {512, 1536, 2048}) {
        record(n);
        // Eight header elements and the empty one after the last line end are not rows, hence 9.
        const int rows = copyValuesText(modValue).split(QStringLiteral("\r\n")).size() - 9;
        EXPECT_EQ(rows, n) << n;
    }
    EXPECT_EQ(copyChunkCount(512), 1);
    EXPECT_EQ(copyChunkCount(1536), 2);
    EXPECT_EQ(copyChunkCount(4096), 4);

    record(4096);
    int chunks = 0;
    CopyCallbacks cancelAfterFirst;
    cancelAfterFirst.chunkDone = [&] { ++chunks; };
    // True as soon as one chunk is finished. The copy then stops between chunks and returns the
    // 1024 rows it already has.
    cancelAfterFirst.cancelled = [&] { return chunks >= 1; };
    const int rows = copyValuesText(modValue, cancelAfterFirst).split(QStringLiteral("\r\n")).size() - 9;
    EXPECT_EQ(rows, 1024);
    EXPECT_EQ(chunks, 1);
}

TEST_F(SignalEditTest, MarkerList)
{
    MeasurementState &s = modValue;
    EXPECT_FALSE(markerDelete(s, 1));
    // Prepared colour and caption taken; otherwise 255 and "Маркер №n".
    s.MarkerColor(1) = 0x00FF00;
    // With no markers, slot 1 is the empty row: slot MarkerN + 1 can be prepared, and markerAdd
    // takes over what it finds there.
    s.MarkerRemark(1) = markerRemarkField(QStringLiteral("Пуск"));
    ASSERT_TRUE(markerAdd(s, 45000.25));
    ASSERT_TRUE(markerAdd(s, 45000.5));
    EXPECT_EQ(s.MarkerColor(1), 0x00FF00);
    EXPECT_EQ(s.MarkerRemark(1).trimmed(), QStringLiteral("Пуск"));
    EXPECT_EQ(s.MarkerRemark(1).size(), 50);
    EXPECT_EQ(s.MarkerColor(2), 255);
    EXPECT_EQ(s.MarkerRemark(2).trimmed(), QStringLiteral("Маркер №2"));
    EXPECT_EQ(s.MarkerOn(2), 1);
    EXPECT_DOUBLE_EQ(s.MarkerDate(2), 45000.5);
    ASSERT_TRUE(markerAdd(s, 45001));
    s.MarkerColor(4) = 0x123456; // prepared

    // Deleting 2 of 3: the third becomes the second, the prepared colour stays prepared.
    ASSERT_TRUE(markerDelete(s, 2));
    // The slots above move down one, the prepared row included, so slot 4's colour is now in slot
    // 3. The caption moves as text and is not renumbered.
    EXPECT_EQ(s.MarkerN, 2);
    EXPECT_EQ(s.MarkerRemark(2).trimmed(), QStringLiteral("Маркер №3"));
    EXPECT_DOUBLE_EQ(s.MarkerDate(2), 45001);
    EXPECT_EQ(s.MarkerColor(3), 0x123456);
    EXPECT_EQ(s.MarkerOn(3), 0);
    EXPECT_FALSE(markerDelete(s, 3)); // the empty row

    // 100 markers: no more, no slot behind the empty row, Delete of the last keeps inside 1..100.
    while (s.MarkerN < 100)
        ASSERT_TRUE(markerAdd(s, 45002));
    EXPECT_FALSE(markerAdd(s, 45003));
    EXPECT_FALSE(markerEditSlot(s, 101));
    // Slot 100 is a marker here; after the delete below it is the empty row again, and both can be
    // edited.
    EXPECT_EQ(markerEditSlot(s, 100), 100);
    ASSERT_TRUE(markerDelete(s, 100));
    EXPECT_EQ(s.MarkerN, 99);
    EXPECT_EQ(markerEditSlot(s, 100), 100);
    ASSERT_TRUE(markerDelete(s, 1));
    EXPECT_TRUE(markerClear(s));
    EXPECT_EQ(s.MarkerN, 0);
    EXPECT_EQ(s.MarkerColor(1), 0);

    EXPECT_EQ(markerRemarkField(QString(60, QLatin1Char('a'))), QString(50, QLatin1Char('a')));
    EXPECT_EQ(markerShiftValue(" 12,5 "), 12);
    EXPECT_EQ(markerShiftValue("-7"), -7);
    EXPECT_FALSE(markerShiftValue("abc"));
    EXPECT_FALSE(markerShiftValue("3e12"));
}

TEST_F(SignalEditTest, SaveMarkerWritesTheListsKeys)
{
    TempSettingsStore store;
    MeasurementState &s = modValue;
    markerAdd(s, 45000.5);
    markerAdd(s, 45001);
    s.MarkerShift(2) = -15;
    s.MarkerOn(1) = 0;
    settings::SaveSetting(kSettingsApp, "Marker", "MarkerRemark3", "old");
    saveMarkers(s);
    // The fallback "none" matches no expected value, so a missing key fails its check.
    auto get = [](const char *key) { return settings::GetSetting(kSettingsApp, "Marker", key, "none"); };
    EXPECT_EQ(get("MarkerN"), "2");
    EXPECT_EQ(get("MarkerDate1"), generalDateText(45000.5));
    EXPECT_EQ(get("MarkerRemark2"), markerRemarkField(QStringLiteral("Маркер №2")));
    EXPECT_EQ(get("MarkerColor2"), "255");
    EXPECT_EQ(get("MarkerOn1"), "0");
    EXPECT_EQ(get("MarkerShift2"), "-15");
    EXPECT_EQ(get("MarkerRemark3"), "old"); // above MarkerN: neither written nor removed
}

TEST_F(SignalEditTest, CopiedValuesAreThePlainNumberTexts)
{
    record(64);
    MeasurementState &s = modValue;
    s.ChannelZeroCode(1) = 7;
    // The expectation divides by the same float: 0.3f is not exactly 0.3, and a double 0.3 would
    // give other digits.
    for (const float ku : {8.0f, 1.25f, 0.3f, 3e-5f, 7.77f}) {
        s.Ku(1) = ku;
        for (int k = 1; k <= 64; ++k)
            s.SignalData(1, k) = static_cast<int16_t>(k * 517 - 16000);
        const QStringList lines = copyValuesText(s).split(QStringLiteral("\r\n"));
        for (int k = 1; k <= 64; ++k)
            ASSERT_EQ(lines[7 + k], numberText((s.SignalData(1, k) - 7) * 1.25 / ku)) << ku << " " << k;
    }
}
