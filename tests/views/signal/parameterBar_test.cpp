#include "tests/views/signal/signalFixture.h"
#include "views/signal/parameterBar.h"

using namespace signalview;

namespace {

QStringList shownTexts(const ParameterBarFill &f)
{
    QStringList texts;
    for (const ParameterPanel &p : f.panels)
        if (p.visible)
            texts << p.text;
    return texts;
}

} // namespace

class ParameterBarTest : public SignalStateTest {
protected:
    void SetUp() override
    {
        SignalStateTest::SetUp();
        showChannels({4});
    }
    static void type(int t) { modValue.ChannelType(4) = t; }
};

TEST_F(ParameterBarTest, RunoutChannel)
{
    MeasurementState &s = modValue;
    type(0);
    s.VolumeFieldMax(1) = 35;
    s.ProbeAmpl(0) = 12;
    s.ProbePhase(0) = 270;
    s.AccountOffset = true;
    s.ChannelZeroCode(4) = 1000;
    s.KS(4) = 600;
    s.Ku(4) = 8;
    ParameterBarFill f = parameterBarTexts(s, 4);
    EXPECT_EQ(f.shown, 3);
    EXPECT_EQ(shownTexts(f), (QStringList{QStringLiteral("ОУ (0-20Гц): 35мкм "), QStringLiteral("1 гарм.: 12мкм / 270° "),
                                          QStringLiteral("Смещение: 62мкм ")}));
    EXPECT_EQ(f.panels[0].toolTip, QStringLiteral("Общий уровень - максимальное значение"));
    EXPECT_EQ(f.panels[1].toolTip, QStringLiteral("Усредненная амплитуда 1 гармоники"));
    EXPECT_EQ(f.panels[2].toolTip, QStringLiteral("Смещение вала в сторону датчика"));
    EXPECT_FALSE(f.panels[3].visible);
    EXPECT_FALSE(f.panels[4].visible);
    EXPECT_EQ(f.parameterLine,
              QStringLiteral("ОУ (0-20Гц): 35мкм      1 гарм.: 12мкм / 270°      Смещение: 62мкм "));

    s.ChannelZeroCode(4) = 500; // -15.625 rounds down
    EXPECT_EQ(parameterBarTexts(s, 4).panels[2].text, QStringLiteral("Смещение: -16мкм "));
    s.AccountOffset = false;
    s.ChannelZeroCode(4) = 0;
    EXPECT_EQ(parameterBarTexts(s, 4).panels[2].text, QStringLiteral("Смещение: 0мкм "));
    s.ProbeAmpl(0) = 1;
    EXPECT_EQ(parameterBarTexts(s, 4).panels[1].text, QStringLiteral("1 гарм.: ?"));
    s.Ku(4) = 0; // no sensitivity: no offset to show
    EXPECT_EQ(parameterBarTexts(s, 4).panels[2].text, QStringLiteral("Смещение: ?мкм "));
}

TEST_F(ParameterBarTest, VibrationChannelMaximumAndMean)
{
    MeasurementState &s = modValue;
    type(1);
    s.VolumeFieldMax(0) = 120;
    s.VolumeFieldMean(0) = 95;
    s.VolumeFieldMax(3) = 7;
    s.VolumeFieldMean(3) = 5;
    s.ProbeAmpl(0) = 9;
    s.ProbePhase(0) = 0;
    s.SignalParameterMax = true;
    ParameterBarFill f = parameterBarTexts(s, 4);
    EXPECT_EQ(f.shown, 5);
    EXPECT_EQ(f.panels[0].text, QStringLiteral("ОУ (0-200Гц): 120 / 95мкм "));
    EXPECT_EQ(f.panels[0].toolTip, QStringLiteral("Общий уровень: максимальное / среднее значение"));
    EXPECT_EQ(f.panels[1].toolTip, QStringLiteral("НЧ: максимальное / среднее значение"));
    EXPECT_EQ(f.panels[3].text, QStringLiteral("30-200Гц: 7 / 5мкм "));
    EXPECT_EQ(f.panels[4].text, QStringLiteral("1 гарм.: 9мкм / 0° "));
    EXPECT_EQ(f.panels[4].toolTip, QStringLiteral("1 гармоника: амлитуда / фаза"));

    s.SignalParameterMax = false;
    f = parameterBarTexts(s, 4);
    EXPECT_EQ(f.panels[0].text, QStringLiteral("ОУ (0-200Гц): 95мкм "));
    EXPECT_EQ(f.panels[0].toolTip, QStringLiteral("Общий уровень: среднее значение"));
    EXPECT_EQ(f.panels[1].text, QStringLiteral("0-1Гц: 0мкм "));
    EXPECT_EQ(f.panels[2].toolTip, QStringLiteral("СЧ: среднее значение"));
    EXPECT_EQ(f.panels[3].toolTip, QStringLiteral("ВЧ: среднее значение"));
    EXPECT_EQ(f.parameterLine.count(QStringLiteral("мкм      ")), 4);
}

TEST_F(ParameterBarTest, TachometerChannel)
{
    MeasurementState &s = modValue;
    type(3);
    s.RotorSpeedText = QStringLiteral("83,33 об/мин (100%) ");
    s.MarkCount = 18;
    s.NumberRotorRecord = 17;
    s.FreqOneGarmonic = 1.38;
    ParameterBarFill f = parameterBarTexts(s, 4);
    EXPECT_EQ(shownTexts(f), (QStringList{QStringLiteral("Частота вращения: 83,33 об/мин (100%) "),
                                          QStringLiteral("Количество оборотов: 17 "),
                                          QStringLiteral("Частота 1 гармоники: 1,38 Гц ")}));
    EXPECT_EQ(f.panels[1].toolTip, QStringLiteral("Количество оборотов"));
    for (int32_t marks : {0, 1}) {
        s.MarkCount = marks;
        s.NumberRotorRecord = 5;
        EXPECT_EQ(parameterBarTexts(s, 4).panels[1].text, QStringLiteral("Количество оборотов: 5 "));
    }
    EXPECT_FALSE(f.parameterLine.isEmpty());
}

TEST_F(ParameterBarTest, ValuesOfVoltageLikeChannels)
{
    MeasurementState &s = modValue;
    type(5);
    s.Ku(4) = 3;
    s.UnitDivisor = 1;
    s.UnitName = QStringLiteral("мВ");
    s.SignalPeak(4) = 1001;
    s.SignalLast(4) = 1001;
    s.SignalMean(4) = -6; // -2.5 rounds down to -3
    s.SignalData(4, 1) = 30;
    s.SignalData(4, s.SignalDataN) = 60;
    s.SignalBegin = 100; // initial and final ignore the window
    ParameterBarFill f = parameterBarTexts(s, 4);
    EXPECT_EQ(f.shown, 5);
    EXPECT_EQ(f.panels[0].text, QStringLiteral("Начальное: 12,00 мВ"));
    EXPECT_EQ(f.panels[1].text, QStringLiteral("Конечное: 25,00 мВ"));
    EXPECT_EQ(f.panels[2].text, QStringLiteral("Максимальное: 417,00 мВ"));
    EXPECT_EQ(f.panels[3].text, QStringLiteral("Среднее: -3,00 мВ"));
    EXPECT_EQ(f.panels[4].text, QStringLiteral("Текущее: 417,08 мВ"));
    EXPECT_EQ(f.panels[4].toolTip, QStringLiteral("Текущее"));
    EXPECT_TRUE(f.parameterLine.isEmpty());

    // At ±2,5 В a code is 1.25 / 4 mV; the zero setting is in mV whatever the range:
    // (1001 x 1.25 / 4 - 100) / 3 = 70.9375.
    s.Zero(4) = 100;
    s.ChannelVolume(4) = 1;
    f = parameterBarTexts(s, 4);
    EXPECT_EQ(f.panels[2].text, QStringLiteral("Максимальное: 70,00 мВ"));
    EXPECT_EQ(f.panels[4].text, QStringLiteral("Текущее: 70,94 мВ"));

    s.Zero(4) = 0;
    s.ChannelVolume(4) = 0;
    s.UnitDivisor = 1000;
    s.UnitName = QStringLiteral("В");
    f = parameterBarTexts(s, 4);
    EXPECT_EQ(f.panels[2].text, QStringLiteral("Максимальное: 0,42 В"));
    EXPECT_EQ(f.panels[4].text, QStringLiteral("Текущее: 0,42 В"));

    type(7);
    f = parameterBarTexts(s, 4);
    EXPECT_EQ(f.shown, 4);
    EXPECT_FALSE(f.panels[4].visible);
    type(4);
    f = parameterBarTexts(s, 4);
    EXPECT_EQ(f.shown, 1);
    EXPECT_EQ(f.panels[0].toolTip, QStringLiteral("Максимальное"));
    for (int t : {2, 8, 9, 12}) {
        type(t);
        f = parameterBarTexts(s, 4);
        EXPECT_EQ(f.shown, 0);
        EXPECT_TRUE(f.parameterLine.isEmpty());
    }
}

TEST_F(ParameterBarTest, FillRecomputesBandsAndWidthsShareTheBar)
{
    MeasurementState &s = modValue;
    type(0);
    static int calls;
    static int32_t channel;
    calls = 0;
    SignalKernels k;
    k.AccountVolumeField = [](int32_t ch, const float *, const int32_t *, int32_t, int32_t, int32_t, int32_t,
                              const int16_t *, int32_t *volMax, int32_t *, int32_t, double *, double *, const double *,
                              const double *, double, int32_t, double, int32_t, int32_t, const int32_t *) -> int32_t {
        ++calls;
        channel = ch;
        volMax[1] = 44;
        return 0;
    };
    s.UnitDivisor = 0;
    const ParameterBarFill f = fillParameterBar(s, k);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(channel, 4);
    EXPECT_EQ(s.UnitDivisor, 1);
    EXPECT_EQ(f.panels[0].text, QStringLiteral("ОУ (0-20Гц): 44мкм "));

    EXPECT_EQ(parameterPanelWidth(1000, 3), 333);
    EXPECT_EQ(parameterPanelWidth(10, 4), 2); // 2.5 to the even neighbour
    EXPECT_EQ(parameterPanelWidth(1000, 1), 1000);
}

// Band values the library could not compute (no memory for the bands: result 3; nothing computed:
// 4; or no call made at all) read "?" as the first harmonic does, never the 0 or the earlier value
// left in their place; the swing of the samples keeps its number only where it was computed (3).
TEST_F(ParameterBarTest, BandsNotComputedReadAsNotComputed)
{
    MeasurementState &s = modValue;
    static int32_t result;
    SignalKernels k;
    k.AccountVolumeField = [](int32_t ch, const float *, const int32_t *types, int32_t, int32_t, int32_t, int32_t,
                              const int16_t *, int32_t *volMax, int32_t *volMean, int32_t, double *, double *,
                              const double *, const double *, double, int32_t, double, int32_t, int32_t,
                              const int32_t *) -> int32_t {
        // As the library leaves them: the samples' swings written, the bands 0; with nothing
        // computed (4) the arrays keep what the call before wrote.
        if (result == 4)
            return result;
        const int swing = types[ch - 1] == 0 ? 1 : 0;
        for (int b = 0; b <= 3; ++b)
            volMax[b] = volMean[b] = b == swing ? 120 - b : 0;
        return result;
    };
    s.SignalParameterMax = true;
    s.ProbeAmpl(0) = 0;
    struct Case {
        int type;
        int32_t result;
        QStringList texts;
    };
    const Case cases[] = {
        {1, 3,
         {QStringLiteral("ОУ (0-200Гц): 120 / 120мкм "), QStringLiteral("0-1Гц: ?"), QStringLiteral("1-30Гц: ?"),
          QStringLiteral("30-200Гц: ?"), QStringLiteral("1 гарм.: ?")}},
        {1, 0,
         {QStringLiteral("ОУ (0-200Гц): 120 / 120мкм "), QStringLiteral("0-1Гц: 0 / 0мкм "),
          QStringLiteral("1-30Гц: 0 / 0мкм "), QStringLiteral("30-200Гц: 0 / 0мкм "), QStringLiteral("1 гарм.: ?")}},
        {1, dll::kNotBound,
         {QStringLiteral("ОУ (0-200Гц): ?"), QStringLiteral("0-1Гц: ?"), QStringLiteral("1-30Гц: ?"),
          QStringLiteral("30-200Гц: ?"), QStringLiteral("1 гарм.: ?")}},
        {1, 4,
         {QStringLiteral("ОУ (0-200Гц): ?"), QStringLiteral("0-1Гц: ?"), QStringLiteral("1-30Гц: ?"),
          QStringLiteral("30-200Гц: ?"), QStringLiteral("1 гарм.: ?")}},
        {0, 3, {QStringLiteral("ОУ (0-20Гц): 119мкм "), QStringLiteral("1 гарм.: ?")}},
        {0, 4, {QStringLiteral("ОУ (0-20Гц): ?"), QStringLiteral("1 гарм.: ?")}},
        {0, dll::kNotBound, {QStringLiteral("ОУ (0-20Гц): ?"), QStringLiteral("1 гарм.: ?")}},
    };
    for (const Case &c : cases) {
        type(c.type);
        result = c.result;
        const ParameterBarFill f = fillParameterBar(s, k);
        EXPECT_EQ(s.VolumeFieldResult, c.result);
        EXPECT_EQ(shownTexts(f).mid(0, c.texts.size()), c.texts) << c.type << " " << c.result;
    }
}
