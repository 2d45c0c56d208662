// The channel table's decisions without a window: Apply's checks and write pass, type defaults,
// colour kits, row looks, synchronisation texts, the printout lines and the channel command's fix-up.
#include "core/modLookup.h"
#include "core/modValue.h"
#include "setup/channelTable.h"

#include <gtest/gtest.h>

namespace ct = channeltable;

namespace {

class ChannelTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        // Gives every type its default colour, so the palette checks do not depend on stored
        // settings.
        for (int t = 0; t <= 9; ++t)
            modValue.ColorTypeKit(t) = modValue.ColorTypeKitDefault(t);
    }
    void TearDown() override { resetMeasurementState(); }

    // Builds a row the way the user would have typed it: factor and zero are text, so a test can
    // pass input that is not a number.
    static ct::RowEdit row(bool on, int type, const char *ku)
    {
        ct::RowEdit r;
        r.on = on;
        r.type = type;
        r.ku = QString::fromUtf8(ku);
        r.zero = QStringLiteral("0");
        r.range = 0;
        return r;
    }
};

} // namespace

// An enabled row is refused for a factor that is empty, zero, unreadable or beyond single
// precision; 1e39 exceeds the largest float, about 3.4e38. The factor refusal wins over the one
// for several tachometer marks, and switched-off rows count for neither.
TEST_F(ChannelTableTest, ApplyRefusalsInTheirOrder)
{
    struct Case {
        std::vector<ct::RowEdit> rows;
        const char *message;
    };
    const Case cases[] = {
        {{row(false, 0, "2"), row(false, 1, "10")}, "Отключение всех каналов недопустимо!"},
        {{row(true, 0, "")}, "Нулевое значения Ку недопустимо!"},
        {{row(true, 0, "0")}, "Нулевое значения Ку недопустимо!"},
        {{row(true, 0, "0,0")}, "Нулевое значения Ку недопустимо!"},
        {{row(true, 0, "-")}, "Нулевое значения Ку недопустимо!"},
        {{row(true, 0, "abc")}, "Нулевое значения Ку недопустимо!"},
        {{row(true, 0, "1e39")}, "Нулевое значения Ку недопустимо!"}, // not a single-precision number
        {{row(true, 3, "0")}, "Нулевое значения Ку недопустимо!"},    // tachometer marks are checked too
        {{row(true, 3, "1"), row(true, 3, "1")}, "Недопустимо включение нескольких отметчиков!"},
        {{row(true, 3, "1"), row(true, 3, "")}, "Нулевое значения Ку недопустимо!"}, // factor first
        {{row(true, 3, "1"), row(false, 3, "1")}, ""},
        {{row(true, 0, "-2,5"), row(false, 0, "0")}, ""}, // negative factors pass; off rows are not checked
    };
    for (const Case &c : cases) {
        const ct::Refusals r = ct::checkRows(c.rows);
        EXPECT_EQ(ct::refusalText(r), QString::fromUtf8(c.message)) << c.rows.front().ku.toStdString();
        // The flag and the text must agree: any() is true exactly when the expected message has a
        // first character.
        EXPECT_EQ(r.any(), *c.message != 0);
    }
}

// Rows are counted from 0 and channels from 1, so rows[0] is written to channel 1. The values
// stored beforehand in channels 2 and 3 reveal which fields an unusable entry leaves alone.
TEST_F(ChannelTableTest, WritePass)
{
    MeasurementState &s = modValue;
    s.Ku(2) = 7.0f;
    s.Zero(2) = 33;
    s.Zero(3) = 44;
    s.ChannelColor(2) = 0x123456;
    std::vector<ct::RowEdit> rows = {row(true, 3, "55"), row(false, 1, "x"), row(true, 5, "2,5")};
    // Place and sensor name are stored without surrounding spaces. The typed factor "55" is
    // dropped because the row is a tachometer mark.
    rows[0].place = QStringLiteral("  ВГП ");
    rows[0].sensor = QStringLiteral(" датчик ");
    rows[0].color = 255;
    rows[1].zero = QStringLiteral("-");
    rows[1].color = 0xFFFFFF;
    // Above 2147483647, so it is treated like text that is not a number and the stored zero of 44
    // survives.
    rows[2].zero = QStringLiteral("99999999999"); // beyond 32 bits
    rows[2].range = 2;
    ct::writeRows(rows, s);
    EXPECT_EQ(s.ChannelOn(1), 1);
    EXPECT_EQ(s.ChannelType(1), 3);
    EXPECT_FLOAT_EQ(s.Ku(1), 1.0f) << "a tachometer mark always gets 1.0";
    EXPECT_EQ(s.Place(1), QStringLiteral("ВГП"));
    EXPECT_EQ(s.SensorName(1), QStringLiteral("датчик"));
    EXPECT_EQ(s.ChannelColor(1), 255);
    EXPECT_EQ(s.ChannelOn(2), 0);
    EXPECT_FLOAT_EQ(s.Ku(2), 7.0f) << "a factor that is not a number leaves the stored one";
    EXPECT_EQ(s.Zero(2), 33);
    EXPECT_EQ(s.ChannelColor(2), 0x123456) << "an off channel keeps its colour";
    EXPECT_FLOAT_EQ(s.Ku(3), 2.5f);
    EXPECT_EQ(s.Zero(3), 44);
    EXPECT_EQ(s.ChannelVolume(3), 2);
}

TEST_F(ChannelTableTest, TypeDefaults)
{
    struct {
        int type;
        // No value means the type brings no factor of its own, which differs from a default of
        // zero; the zero level is "0" for all the types listed.
        std::optional<QString> ku;
    } cases[] = {{0, QStringLiteral("2")}, {1, QStringLiteral("10")}, {5, QStringLiteral("1")},
                 {2, std::nullopt},        {3, std::nullopt},         {9, std::nullopt}};
    for (const auto &c : cases) {
        const ct::TypeDefault d = ct::typeDefault(c.type);
        EXPECT_EQ(d.ku, c.ku) << c.type;
        EXPECT_EQ(d.zero, QStringLiteral("0"));
    }
}

TEST_F(ChannelTableTest, ColourKits)
{
    MeasurementState &s = modValue;
    for (long i = 1; i <= 32; ++i)
        s.ChannelColor(i) = 0x010101;
    // The second argument is the number of rows in use. Colours keep red in the lowest byte, so
    // pure red is 255 and (0, 255, 255) is 0xFFFF00.
    ct::applyKit(ct::Kit::Red, 16, {}, s, {});
    EXPECT_EQ(s.ChannelColor(1), 255);
    EXPECT_EQ(s.ChannelColor(16), 255);
    EXPECT_EQ(s.ChannelColor(17), 0x010101) << "rows beyond those in use keep theirs";
    ct::applyKit(ct::Kit::Cyan, 32, {}, s, {});
    EXPECT_EQ(s.ChannelColor(32), 0xFFFF00); // (0, 255, 255)
    // Unlike the single-colour kits, this one ignores the row count: 16 is passed, yet channel 32
    // changes too. Default colours are counted from 0, hence index 31 for channel 32.
    ct::applyKit(ct::Kit::Color, 16, {}, s, {});
    EXPECT_EQ(s.ChannelColor(32), s.DefaultChannelColors(31)) << "all 32 default colours";
    std::vector<int> types(32, 1);
    types[0] = 0;
    // Takes the types from the vector passed in and not from the stored channel types, so types[0]
    // decides the colour of channel 1.
    ct::applyKit(ct::Kit::Type, 32, types, s, {});
    EXPECT_EQ(s.ChannelColor(1), s.PaletteRGB(5)) << "runout: palette 5";
    EXPECT_EQ(s.ChannelColor(2), s.PaletteRGB(56)) << "vibration: palette 56";
    // A random value just below 1 must end at 16777215, or 0xFFFFFF, the largest colour that fits
    // three bytes.
    ct::applyKit(ct::Kit::Rnd, 2, {}, s, [] { return 0.99999999999; });
    EXPECT_EQ(s.ChannelColor(1), 16777215) << "never 16777216";
    EXPECT_EQ(ct::randomColour(0.0), 0);
    EXPECT_EQ(ct::randomColour(0.5), 8388608);
    EXPECT_EQ(ct::kitByText(QStringLiteral("Случайный")), ct::Kit::Rnd);
    // A text that names no kit gives an empty result, so the caller can tell it from a real
    // choice.
    EXPECT_FALSE(ct::kitByText(QStringLiteral("Цветовые наборы")));
}

TEST_F(ChannelTableTest, RowLook)
{
    MeasurementState &s = modValue;
    // Type colours apply only while this flag is set; without it the text colour is 0, as checked
    // further down.
    s.ColorType = true;
    const int32_t vibration = s.PaletteRGB(s.ColorTypeKit(1));
    ct::RowLook on = ct::rowLook(true, 1, false, 0x00FF00, s);
    EXPECT_TRUE(on.fieldsEnabled && on.kuEnabled && on.volumeEnabled && on.checkEnabled);
    EXPECT_FALSE(on.setKuEnabled) << "calibration only for runout";
    EXPECT_EQ(on.boxColour, 0x00FF00);
    EXPECT_EQ(on.textColour, vibration);
    EXPECT_EQ(on.captionColour, vibration);
    ct::RowLook off = ct::rowLook(false, 1, false, 0x00FF00, s);
    EXPECT_FALSE(off.fieldsEnabled || off.kuEnabled || off.boxColour);
    EXPECT_EQ(off.captionColour, 0x808080) << "grey caption while off";
    EXPECT_FALSE(ct::rowLook(true, 3, false, 0, s).kuEnabled) << "tachometer factor is fixed";
    // Type 0 would normally allow calibration, so the disabled button can only come from the third
    // argument. Text fields stay editable in this state.
    const ct::RowLook locked = ct::rowLook(true, 0, true, 0, s);
    EXPECT_FALSE(locked.volumeEnabled || locked.setKuEnabled || locked.checkEnabled);
    EXPECT_TRUE(locked.fieldsEnabled);
    s.ColorType = false;
    EXPECT_EQ(ct::rowLook(true, 1, false, 0, s).textColour, 0);
    s.ColorTypeKit(1) = 99; // a hand-edited store
    // The flag must be on again here, otherwise the 0 would come from the flag and say nothing
    // about palette index 99, which has to give 0 as well.
    s.ColorType = true;
    EXPECT_EQ(ct::rowLook(true, 1, false, 0, s).textColour, 0);
}

TEST_F(ChannelTableTest, SynchronisationTexts)
{
    EXPECT_EQ(ct::inputModeNames().at(3), QStringLiteral("Аналоговая"));
    EXPECT_TRUE(ct::syncDescription(0).startsWith(QStringLiteral("Отсутствие какой-либо синхронизации ввода.")));
    // An index of -1 yields an empty description, but the sub-mode list below still returns
    // entries for it.
    EXPECT_TRUE(ct::syncDescription(-1).isEmpty());
    EXPECT_EQ(ct::subModeEntries(0).at(1),
              QStringLiteral("Сихронизация при обнаружении сигнала меньшего чем заданное пороговое значение"));
    EXPECT_EQ(ct::subModeEntries(-1).at(0),
              QStringLiteral("Синхронизация при обнаружении перехода сигнала снизу-вверх через пороговое значение"));
    // The position is the channel number minus 1, held within the list: 32 with 16 rows gives 15,
    // and 0 gives 0 and not -1.
    EXPECT_EQ(ct::syncChannelPosition(5, 32), 4);
    EXPECT_EQ(ct::syncChannelPosition(32, 16), 15) << "the last entry with 16 inputs";
    EXPECT_EQ(ct::syncChannelPosition(0, 32), 0);
    // The threshold must fit 16 signed bits, so 40000 is refused for exceeding 32767 and is not
    // wrapped to a negative number.
    EXPECT_EQ(ct::thresholdValue(QStringLiteral("9000")), int16_t(9000));
    EXPECT_FALSE(ct::thresholdValue(QStringLiteral("40000")));
    EXPECT_FALSE(ct::thresholdValue(QStringLiteral("-")));
    struct {
        const char *stored;
        // Tab 1 is accepted only with 32 rows. Anything out of range or unreadable falls back to
        // tab 0.
        int rows, tab;
    } tabs[] = {{"2", 32, 2}, {"1", 32, 1}, {"1", 16, 0}, {"7", 32, 0}, {"-1", 32, 0}, {"x", 32, 0}, {"", 32, 0}};
    for (const auto &t : tabs)
        EXPECT_EQ(ct::initialTab(QString::fromLatin1(t.stored), t.rows), t.tab) << t.stored << " " << t.rows;
}

// Two channels with texts of different lengths test the columns. Place takes 12 characters, so
// "НГП12" gets 7 spaces of padding plus the separator, and the positions of later labels are
// compared between the two lines.
TEST_F(ChannelTableTest, PrintoutLines)
{
    MeasurementState &s = modValue;
    for (long i = 1; i <= 32; ++i)
        s.ChannelOn(i) = 0;
    s.ChannelOn(7) = 1;
    s.ChannelType(7) = 0;
    s.Place(7) = QStringLiteral("НГП12");        // 5 characters
    s.Direct(7) = QStringLiteral("ВБ");
    s.Ku(7) = 2.5f;
    s.Zero(7) = 0;
    s.ChannelVolume(7) = 1;
    s.SensorName(7) = QStringLiteral("ДВ-1");
    s.ChannelOn(10) = 1;
    s.ChannelType(10) = 1;
    s.Place(10) = QStringLiteral("Крестовина 1"); // 12 characters
    s.Direct(10) = QStringLiteral("Горизонтальное");
    s.Ku(10) = 10.0f;
    s.Zero(10) = -15;
    s.ChannelVolume(10) = 0;
    s.Clearance = 1500;
    ct::SyncTexts off;
    off.mode = QStringLiteral("Отключена");

    const std::vector<ct::PrintLine> lines = ct::printout(s, false, off);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Настройка каналов"));
    EXPECT_TRUE(lines[0].bold);
    EXPECT_TRUE(lines[2].text.startsWith(QStringLiteral("Канал №07 Тип:Биение   Место:НГП12        Направление: ВБ")));
    EXPECT_FALSE(lines[2].bold);
    EXPECT_EQ(lines[3].text, QStringLiteral("Канал №10 Тип:Вибрация Место:Крестовина 1 Направление: Горизонтальное Кпр:10  "
                                            "К0:-15 Диапазон:±10.0В Датчик:"));
    EXPECT_EQ(lines[2].text.indexOf(QStringLiteral(" Направление: ")), lines[3].text.indexOf(QStringLiteral(" Направление: ")));
    EXPECT_EQ(lines[2].text.indexOf(QStringLiteral(" Датчик:")), lines[3].text.indexOf(QStringLiteral(" Датчик:")));
    EXPECT_EQ(lines[6].text, QStringLiteral("Зазор: 1500 мкм"));
    EXPECT_EQ(lines.back().text, QString()) << "nothing after the gap line with synchronisation off";

    ct::SyncTexts analog{QStringLiteral("Аналоговая"), QStringLiteral("описание"), QStringLiteral("тип"),
                         QStringLiteral("подрежим"), QStringLiteral("5"), QStringLiteral("1000")};
    // The second argument selects differential mode, which inserts a bold line at index 2, where
    // the first channel stood in the previous printout.
    const std::vector<ct::PrintLine> withSync = ct::printout(s, true, analog);
    EXPECT_EQ(withSync[2].text, QStringLiteral("Дифференциальный режим"));
    EXPECT_TRUE(withSync[2].bold);
    const QStringList tail = [&] {
        QStringList t;
        // The tail is counted from the end because the extra line shifts everything before it: six
        // synchronisation lines and the closing empty one.
        for (size_t k = withSync.size() - 7; k < withSync.size(); ++k)
            t << withSync[k].text;
        return t;
    }();
    EXPECT_EQ(tail, (QStringList{QStringLiteral("Синхронизация:Аналоговая"), QStringLiteral("(описание)"),
                                 QStringLiteral("Тип:тип"), QStringLiteral("Подрежим:подрежим"),
                                 QStringLiteral("Номер канала:5"), QStringLiteral("Порог:1000"), QString()}));
}

// A result appears only when the current channel is off and another usable one is on; the lowest
// such channel is chosen, here 5 and not 9. An empty result tells the caller to keep the current
// channel.
TEST_F(ChannelTableTest, CurrentChannelAfterTheChannelCommand)
{
    MeasurementState &s = modValue;
    for (long i = 1; i <= 32; ++i)
        s.ChannelOn(i) = 0;
    s.FirstChannelActive = 3;
    EXPECT_FALSE(ct::channelAfterSetup(s)) << "no channel on: left as it is";
    s.ChannelOn(5) = 1;
    s.ChannelOn(9) = 1;
    EXPECT_EQ(ct::channelAfterSetup(s), 5);
    s.FirstChannelActive = 9;
    EXPECT_FALSE(ct::channelAfterSetup(s)) << "the current channel is on";
    s.FirstChannelActive = 3;
    s.ChannelOn(5) = 0;
    s.ChannelOn(9) = 0;
    s.ChannelOn(20) = 1;
    // Differential mode leaves 16 inputs, so channel 20, although on, is no candidate and the
    // result is the same as with no channel on.
    s.ChannelDifferential = 1;
    EXPECT_FALSE(ct::channelAfterSetup(s)) << "17 to 32 are never chosen with 16 inputs";
}
