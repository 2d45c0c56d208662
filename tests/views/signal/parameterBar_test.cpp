/*
 * Checks the texts of the parameter bar for channel 4, whose type decides which panels appear and
 * what they say. Each test writes the measurement state and, for the band values, a ShownBands,
 * then passes both to parameterBarTexts, which returns the panels, how many are shown and the
 * joined line. fillParameterBar does the same without being told the channel, and sets the unit in
 * the state as well. The tests at the end cover the marks that stand in for a number: "?" for not
 * computed, "…" for still computing and "-" for nothing measured.
 */
#include "tests/views/signal/signalFixture.h"
#include "core/libraryBinding.h"
#include "views/signal/parameterBar.h"

using namespace signalview;

namespace {

// Keeps the visible panels in their order, so comparing the list with the expected texts also
// checks how many are shown and that the others are hidden.
QStringList shownTexts(const ParameterBarFill &f)
{
    QStringList texts;
    for (const ParameterPanel &p : f.panels)
        if (p.visible)
            texts << p.text;
    return texts;
}

// Band values as the read-outs get them: computed with `result`, band k's maximum and mean.
ShownBands bands(std::array<int32_t, 4> max, std::array<int32_t, 4> mean = {}, int32_t result = 0)
{
    ShownBands b;
    // Marks the values as ready; pending ones would read "…" whatever the numbers.
    b.pending = false;
    b.result = result;
    b.max = max;
    b.mean = mean;
    return b;
}

} // namespace

// Shows channel 4 alone, so it is also the one that fillParameterBar finds by itself; each test
// then only has to choose its type.
class ParameterBarTest : public SignalStateTest {
protected:
    void SetUp() override
    {
        SignalStateTest::SetUp();
        showChannels({4});
    }
    static void type(int t) { modValue.ChannelType(4) = t; }
};

// Type 0 shows the overall level, the first harmonic and the shaft offset; the offset is worked
// out here from the zero code, KS and Ku.
TEST_F(ParameterBarTest, RunoutChannel)
{
    MeasurementState &s = modValue;
    type(0);
    // For this type the overall level is taken from index 1, not from index 0 as for vibration.
    const ShownBands b = bands({0, 35, 0, 0});
    s.ProbeAmpl(0) = 12;
    s.ProbePhase(0) = 270;
    s.AccountOffset = true;
    // A code is 1.25 mV, so the offset is (1000 - 600) * 1.25 / 8 = 62.5, which is rounded down to
    // 62.
    s.ChannelZeroCode(4) = 1000;
    s.KS(4) = 600;
    s.Ku(4) = 8;
    ParameterBarFill f = parameterBarTexts(s, 4, b);
    EXPECT_EQ(f.shown, 3);
    EXPECT_EQ(shownTexts(f), (QStringList{QStringLiteral("ОУ (0-20Гц): 35мкм "), QStringLiteral("1 гарм.: 12мкм / 270° "),
                                          QStringLiteral("Смещение: 62мкм ")}));
    EXPECT_EQ(f.panels[0].toolTip, QStringLiteral("Общий уровень - максимальное значение"));
    EXPECT_EQ(f.panels[1].toolTip, QStringLiteral("Усредненная амплитуда 1 гармоники"));
    EXPECT_EQ(f.panels[2].toolTip, QStringLiteral("Смещение вала в сторону датчика"));
    EXPECT_FALSE(f.panels[3].visible);
    EXPECT_FALSE(f.panels[4].visible);
    // The line joins the panel texts with further spaces between them and none added after the
    // last.
    EXPECT_EQ(f.parameterLine,
              QStringLiteral("ОУ (0-20Гц): 35мкм      1 гарм.: 12мкм / 270°      Смещение: 62мкм "));

    // (500 - 600) * 1.25 / 8 = -15.625: rounding goes towards minus infinity, not towards zero.
    s.ChannelZeroCode(4) = 500; // -15.625 rounds down
    EXPECT_EQ(parameterBarTexts(s, 4, b).panels[2].text, QStringLiteral("Смещение: -16мкм "));
    // With the account off KS is left out, so a zero code of 0 gives 0; with it on, the result
    // would be -600 * 1.25 / 8 = -93.75.
    s.AccountOffset = false;
    s.ChannelZeroCode(4) = 0;
    EXPECT_EQ(parameterBarTexts(s, 4, b).panels[2].text, QStringLiteral("Смещение: 0мкм "));
    // An amplitude of 1 is too small to count as a harmonic and reads "?", without unit or phase.
    s.ProbeAmpl(0) = 1;
    EXPECT_EQ(parameterBarTexts(s, 4, b).panels[1].text, QStringLiteral("1 гарм.: ?"));
    // Ku is the divisor of the offset, so 0 has to be caught before the division; unlike the
    // harmonic, this panel keeps its unit after the "?".
    s.Ku(4) = 0; // no sensitivity: no offset to show
    EXPECT_EQ(parameterBarTexts(s, 4, b).panels[2].text, QStringLiteral("Смещение: ?мкм "));
}

// Type 1 shows the overall level, three bands and the first harmonic. SignalParameterMax switches
// the first four between "maximum / mean" and the mean alone, and their tool tips change with it.
TEST_F(ParameterBarTest, VibrationChannelMaximumAndMean)
{
    MeasurementState &s = modValue;
    type(1);
    // Index 0 is the overall level and index 3 the 30-200 Hz band. Maximum and mean differ, so a
    // mix-up of the two would show.
    const ShownBands b = bands({120, 0, 0, 7}, {95, 0, 0, 5});
    s.ProbeAmpl(0) = 9;
    // A phase of 0 is a valid angle and is written out as 0°.
    s.ProbePhase(0) = 0;
    s.SignalParameterMax = true;
    ParameterBarFill f = parameterBarTexts(s, 4, b);
    EXPECT_EQ(f.shown, 5);
    EXPECT_EQ(f.panels[0].text, QStringLiteral("ОУ (0-200Гц): 120 / 95мкм "));
    EXPECT_EQ(f.panels[0].toolTip, QStringLiteral("Общий уровень: максимальное / среднее значение"));
    EXPECT_EQ(f.panels[1].toolTip, QStringLiteral("НЧ: максимальное / среднее значение"));
    EXPECT_EQ(f.panels[3].text, QStringLiteral("30-200Гц: 7 / 5мкм "));
    EXPECT_EQ(f.panels[4].text, QStringLiteral("1 гарм.: 9мкм / 0° "));
    EXPECT_EQ(f.panels[4].toolTip, QStringLiteral("1 гармоника: амлитуда / фаза"));

    s.SignalParameterMax = false;
    f = parameterBarTexts(s, 4, b);
    EXPECT_EQ(f.panels[0].text, QStringLiteral("ОУ (0-200Гц): 95мкм "));
    EXPECT_EQ(f.panels[0].toolTip, QStringLiteral("Общий уровень: среднее значение"));
    EXPECT_EQ(f.panels[1].text, QStringLiteral("0-1Гц: 0мкм ")) << "a measured 0 reads 0";
    EXPECT_EQ(f.panels[2].toolTip, QStringLiteral("СЧ: среднее значение"));
    EXPECT_EQ(f.panels[3].toolTip, QStringLiteral("ВЧ: среднее значение"));
    // Five panels have four gaps between them, and the pattern with its trailing spaces matches
    // only at a gap.
    EXPECT_EQ(f.parameterLine.count(QStringLiteral("мкм      ")), 4);
}

// Type 3 passes the speed text on as it stands and adds the number of revolutions and the first
// harmonic's frequency. It needs no band values, so the empty ones given here have no effect.
TEST_F(ParameterBarTest, TachometerChannel)
{
    MeasurementState &s = modValue;
    type(3);
    s.RotorSpeedText = QStringLiteral("83,33 об/мин (100%) ");
    s.MarkCount = 18;
    // One less than the marks, so the expected 17 shows which of the two numbers is displayed.
    s.NumberRotorRecord = 17;
    s.FreqOneGarmonic = 1.38;
    ParameterBarFill f = parameterBarTexts(s, 4, {});
    EXPECT_EQ(shownTexts(f), (QStringList{QStringLiteral("Частота вращения: 83,33 об/мин (100%) "),
                                          QStringLiteral("Количество оборотов: 17 "),
                                          QStringLiteral("Частота 1 гармоники: 1,38 Гц ")}));
    EXPECT_EQ(f.panels[1].toolTip, QStringLiteral("Количество оборотов"));
    // Too few marks to enclose a revolution do not change this: the number still comes from
    // NumberRotorRecord.
    for (int32_t marks : {0, 1}) {
        s.MarkCount = marks;
        s.NumberRotorRecord = 5;
        EXPECT_EQ(parameterBarTexts(s, 4, {}).panels[1].text, QStringLiteral("Количество оборотов: 5 "));
    }
    EXPECT_FALSE(f.parameterLine.isEmpty());
}

// Goes through the types whose panels show values in the chosen unit. A value is code * 1.25 / Ku
// in mV, less the zero setting, then divided by UnitDivisor. Only the current value keeps its
// fraction of a millivolt; the others are rounded down to whole ones first.
TEST_F(ParameterBarTest, ValuesOfVoltageLikeChannels)
{
    MeasurementState &s = modValue;
    type(5);
    s.Ku(4) = 3;
    s.UnitDivisor = 1;
    s.UnitName = QStringLiteral("мВ");
    // Peak and last have the same code, 1001 * 1.25 / 3 = 417.083, so the different texts, 417,00
    // and 417,08, come from the rounding alone.
    s.SignalPeak(4) = 1001;
    s.SignalLast(4) = 1001;
    s.SignalMean(4) = -6; // -2.5 rounds down to -3
    // The first sample gives 30 * 1.25 / 3 = 12.5, shown as 12,00; the last one gives 60 * 1.25 /
    // 3 = 25.
    s.SignalData(4, 1) = 30;
    s.SignalData(4, s.SignalDataN) = 60;
    s.SignalBegin = 100; // initial and final ignore the window
    ParameterBarFill f = parameterBarTexts(s, 4, {});
    EXPECT_EQ(f.shown, 5);
    EXPECT_EQ(f.panels[0].text, QStringLiteral("Начальное: 12,00 мВ"));
    EXPECT_EQ(f.panels[1].text, QStringLiteral("Конечное: 25,00 мВ"));
    EXPECT_EQ(f.panels[2].text, QStringLiteral("Максимальное: 417,00 мВ"));
    EXPECT_EQ(f.panels[3].text, QStringLiteral("Среднее: -3,00 мВ"));
    EXPECT_EQ(f.panels[4].text, QStringLiteral("Текущее: 417,08 мВ"));
    EXPECT_EQ(f.panels[4].toolTip, QStringLiteral("Текущее"));
    // These types fill panels only; the joined line stays empty.
    EXPECT_TRUE(f.parameterLine.isEmpty());

    // At ±2,5 В a code is 1.25 / 4 mV; the zero setting is in mV whatever the range:
    // (1001 x 1.25 / 4 - 100) / 3 = 70.9375.
    s.Zero(4) = 100;
    // Selects the ±2,5 V range, in which a code is worth a quarter as much; the zero setting is
    // not scaled with it.
    s.ChannelVolume(4) = 1;
    f = parameterBarTexts(s, 4, {});
    EXPECT_EQ(f.panels[2].text, QStringLiteral("Максимальное: 70,00 мВ"));
    EXPECT_EQ(f.panels[4].text, QStringLiteral("Текущее: 70,94 мВ"));

    s.Zero(4) = 0;
    s.ChannelVolume(4) = 0;
    // In volts the peak is rounded down to 417 mV before the division, giving 0.417, and the
    // current value gives 0.41708; with two decimals both read 0,42.
    s.UnitDivisor = 1000;
    s.UnitName = QStringLiteral("В");
    f = parameterBarTexts(s, 4, {});
    EXPECT_EQ(f.panels[2].text, QStringLiteral("Максимальное: 0,42 В"));
    EXPECT_EQ(f.panels[4].text, QStringLiteral("Текущее: 0,42 В"));

    // Type 7 has the same values without the current one, and type 4 below has the maximum only.
    type(7);
    f = parameterBarTexts(s, 4, {});
    EXPECT_EQ(f.shown, 4);
    EXPECT_FALSE(f.panels[4].visible);
    type(4);
    f = parameterBarTexts(s, 4, {});
    EXPECT_EQ(f.shown, 1);
    EXPECT_EQ(f.panels[0].toolTip, QStringLiteral("Максимальное"));
    // These types have nothing to show: no panel is visible and the line is empty.
    for (int t : {2, 8, 9, 12}) {
        type(t);
        f = parameterBarTexts(s, 4, {});
        EXPECT_EQ(f.shown, 0);
        EXPECT_TRUE(f.parameterLine.isEmpty());
    }
}

// Checks fillParameterBar's effect on the state, and how the width of the bar is divided among the
// shown panels.
TEST_F(ParameterBarTest, FillSetsTheUnitAndWidthsShareTheBar)
{
    MeasurementState &s = modValue;
    type(0);
    // An unset divisor, which parameterBarTexts could not divide by; filling the bar for a type 0
    // channel sets it to 1.
    s.UnitDivisor = 0;
    const ParameterBarFill f = fillParameterBar(s, bands({0, 44, 0, 0}));
    EXPECT_EQ(s.UnitDivisor, 1);
    EXPECT_EQ(f.panels[0].text, QStringLiteral("ОУ (0-20Гц): 44мкм "));

    // 1000 / 3 = 333.3 is rounded to the nearest whole number.
    EXPECT_EQ(parameterPanelWidth(1000, 3), 333);
    EXPECT_EQ(parameterPanelWidth(10, 4), 2); // 2.5 to the even neighbour
    EXPECT_EQ(parameterPanelWidth(1000, 1), 1000);
}

// Band values the library could not compute (no memory for the bands: result 3; nothing computed:
// 4; or no library to call) read "?" as the first harmonic does, never the 0 left in their place;
// the swing of the samples keeps its number only where it was computed (3). Values still being
// computed read "…" whatever their result.
TEST_F(ParameterBarTest, BandsNotComputedReadAsNotComputed)
{
    MeasurementState &s = modValue;
    s.SignalParameterMax = true;
    // Keeps the first harmonic at "?" in each case, so the texts differ only through the result
    // and the pending flag.
    s.ProbeAmpl(0) = 0;
    // As the library leaves them: the samples' swing written, the bands 0; nothing at all for 4.
    const auto left = [](int type, int32_t result) {
        std::array<int32_t, 4> v{};
        // Results 0 and 3 leave the swing written: 119 at index 1 for type 0 and 120 at index 0
        // otherwise. The two numbers differ, so a value read from the wrong index would be
        // noticed.
        if (result == 0 || result == 3)
            v[type == 0 ? 1 : 0] = 120 - (type == 0 ? 1 : 0);
        // The same array serves as maximum and mean, hence "120 / 120" in the expected texts.
        ShownBands b = bands(v, v, result);
        return b;
    };
    struct Case {
        int type;
        int32_t result;
        bool pending;
        QStringList texts;
    };
    // The first two cases have the same numbers in memory and differ only in the result: with 3
    // the zero bands read "?", with 0 they are true zeros. The pending cases carry result 0, so
    // "…" has to win over a good result.
    const Case cases[] = {
        {1, 3, false,
         {QStringLiteral("ОУ (0-200Гц): 120 / 120мкм "), QStringLiteral("0-1Гц: ?"), QStringLiteral("1-30Гц: ?"),
          QStringLiteral("30-200Гц: ?"), QStringLiteral("1 гарм.: ?")}},
        {1, 0, false,
         {QStringLiteral("ОУ (0-200Гц): 120 / 120мкм "), QStringLiteral("0-1Гц: 0 / 0мкм "),
          QStringLiteral("1-30Гц: 0 / 0мкм "), QStringLiteral("30-200Гц: 0 / 0мкм "), QStringLiteral("1 гарм.: ?")}},
        {1, dll::kNotBound, false,
         {QStringLiteral("ОУ (0-200Гц): ?"), QStringLiteral("0-1Гц: ?"), QStringLiteral("1-30Гц: ?"),
          QStringLiteral("30-200Гц: ?"), QStringLiteral("1 гарм.: ?")}},
        {1, 4, false,
         {QStringLiteral("ОУ (0-200Гц): ?"), QStringLiteral("0-1Гц: ?"), QStringLiteral("1-30Гц: ?"),
          QStringLiteral("30-200Гц: ?"), QStringLiteral("1 гарм.: ?")}},
        {1, 0, true,
         {QStringLiteral("ОУ (0-200Гц): …"), QStringLiteral("0-1Гц: …"), QStringLiteral("1-30Гц: …"),
          QStringLiteral("30-200Гц: …"), QStringLiteral("1 гарм.: ?")}},
        {0, 3, false, {QStringLiteral("ОУ (0-20Гц): 119мкм "), QStringLiteral("1 гарм.: ?")}},
        {0, 4, false, {QStringLiteral("ОУ (0-20Гц): ?"), QStringLiteral("1 гарм.: ?")}},
        {0, dll::kNotBound, false, {QStringLiteral("ОУ (0-20Гц): ?"), QStringLiteral("1 гарм.: ?")}},
        {0, 0, true, {QStringLiteral("ОУ (0-20Гц): …"), QStringLiteral("1 гарм.: ?")}},
    };
    for (const Case &c : cases) {
        type(c.type);
        ShownBands b = left(c.type, c.result);
        // Set afterwards because bands() always clears it.
        b.pending = c.pending;
        const ParameterBarFill f = fillParameterBar(s, b);
        // Only as many texts as the case lists are compared: for type 0 the offset panel follows,
        // and it does not depend on the bands.
        EXPECT_EQ(shownTexts(f).mid(0, c.texts.size()), c.texts) << c.type << " " << c.result << " " << c.pending;
    }
}

// With nothing measured (a fresh start, a restart, the record cleared) every measured value reads
// "-", whatever the zeros in memory and the values computed from them; what the settings give (the
// first harmonic's frequency) still reads. Once anything is measured the same zeros read 0.
TEST_F(ParameterBarTest, NothingMeasuredReadsADash)
{
    MeasurementState &s = modValue;
    // Sensitivity, unit and some values are set on purpose: the 17 revolutions and the amplitude
    // of 5 would read as numbers if the dash did not come before them.
    s.Ku(4) = 8;
    s.UnitDivisor = 1;
    s.UnitName = QStringLiteral("мВ");
    s.FreqOneGarmonic = 1.38;
    s.NumberRotorRecord = 17;
    s.RotorSpeedText = QStringLiteral("0,00 об/мин (0%) ");
    s.ProbeAmpl(0) = 5;
    s.SignalParameterMax = true;
    const ShownBands zeros = bands({0, 0, 0, 0}, {0, 0, 0, 0});
    // The expected texts for one channel type, with the record empty and with something measured,
    // from the same state.
    struct Case {
        int type;
        QStringList nothing, measured;
    };
    // Type 3 shows the difference within one bar: the speed and the revolutions turn into dashes,
    // while 1,38 Hz stays in both lists.
    const Case cases[] = {
        {0,
         {"ОУ (0-20Гц): -", "1 гарм.: -", "Смещение: -"},
         {"ОУ (0-20Гц): 0мкм ", "1 гарм.: 5мкм / 0° ", "Смещение: 0мкм "}},
        {1,
         {"ОУ (0-200Гц): -", "0-1Гц: -", "1-30Гц: -", "30-200Гц: -", "1 гарм.: -"},
         {"ОУ (0-200Гц): 0 / 0мкм ", "0-1Гц: 0 / 0мкм ", "1-30Гц: 0 / 0мкм ", "30-200Гц: 0 / 0мкм ",
          "1 гарм.: 5мкм / 0° "}},
        {3,
         {"Частота вращения: -", "Количество оборотов: -", "Частота 1 гармоники: 1,38 Гц "},
         {"Частота вращения: 0,00 об/мин (0%) ", "Количество оборотов: 17 ", "Частота 1 гармоники: 1,38 Гц "}},
        {4, {"Максимальное: -"}, {"Максимальное: 0,00 мВ"}},
        {5,
         {"Начальное: -", "Конечное: -", "Максимальное: -", "Среднее: -", "Текущее: -"},
         {"Начальное: 0,00 мВ", "Конечное: 0,00 мВ", "Максимальное: 0,00 мВ", "Среднее: 0,00 мВ", "Текущее: 0,00 мВ"}},
        {7,
         {"Начальное: -", "Конечное: -", "Максимальное: -", "Среднее: -"},
         {"Начальное: 0,00 мВ", "Конечное: 0,00 мВ", "Максимальное: 0,00 мВ", "Среднее: 0,00 мВ"}},
    };
    for (const Case &c : cases) {
        type(c.type);
        for (const bool nothing : {true, false}) {
            // The only thing changed between the two passes; the numbers in the state stay the
            // same.
            s.RecordEmpty = nothing;
            // An empty record is tried with finished zeros and with a default ShownBands, so the
            // dash has to come before the "…" of pending values too.
            for (const ShownBands &b : {zeros, ShownBands{}}) {
                // Once something is measured, pending bands read "…" and not the numbers listed,
                // so this pairing is left out.
                if (!nothing && b.pending)
                    continue;
                const ParameterBarFill f = parameterBarTexts(s, 4, b);
                EXPECT_EQ(shownTexts(f), nothing ? c.nothing : c.measured) << c.type << (nothing ? " nothing" : " measured");
            }
        }
    }
}
