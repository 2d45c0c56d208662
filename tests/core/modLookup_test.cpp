/*
 * Checks the tables that InitLookupTables fills in the global modValue: list sizes against their
 * stored upper indexes, and chosen names, colours and colour kits against literals. The fixture
 * resets that state and plants a few values before the initialisation, so each test reads freshly
 * filled tables. The tests only read, through a const reference, and the state is reset again
 * afterwards because other tests share it.
 */
#include "core/modLookup.h"
#include "core/modValue.h"

#include <gtest/gtest.h>

class LookupTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        // A reset state already has scale 1 and DataSaved true, so without these opposite values
        // the checks after the initialisation would pass even if it wrote neither. The 77 must
        // survive it. All three have to follow the reset, which would wipe them.
        modValue.BlockScale = 8;
        modValue.DataSaved = false;
        modValue.ColorBackKit(5, 1) = 77;
        InitLookupTables();
    }
    void TearDown() override { resetMeasurementState(); }
};

TEST_F(LookupTables, ListsHaveTheirUpperIndexAndSideEffects)
{
    const MeasurementState &s = modValue;
    struct Case {
        const char *name;
        qsizetype size;
        int32_t max;
    };
    const Case cases[] = {
        {"ScaleSteps", static_cast<qsizetype>(s.ScaleSteps.size()), s.ScaleStepsMax},
        {"TypeNames", s.TypeNames.size(), s.TypeNamesMax},
        {"RangeNames", s.RangeNames.size(), s.RangeNamesMax},
        {"RangeNames2", s.RangeNames2.size(), s.RangeNamesMax},
        {"PlaceNames", s.PlaceNames.size(), s.PlaceNamesMax},
        {"DirectNames", s.DirectNames.size(), s.DirectNamesMax},
        {"StationNames", s.StationNames.size(), s.StationNamesMax},
        {"ModeNames", s.ModeNames.size(), s.ModeNamesMax},
    };
    // Runs parallel to cases: the loop indexes both by i, so a new row there needs its value here
    // at the same position.
    const int32_t expectedMax[] = {17, 9, 3, 3, 16, 10, 10, 38};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].max, expectedMax[i]) << cases[i].name;
        // The maximum is the last valid index, not a count: 17 means 18 entries, 0 to 17. Both
        // range lists share one maximum and so must stay equally long.
        EXPECT_EQ(cases[i].size, cases[i].max + 1) << cases[i].name;
    }
    EXPECT_EQ(s.BlockScale, 1);
    EXPECT_TRUE(s.DataSaved);
    EXPECT_EQ(s.ColorBackKit(5, 1), 77) << "the user's set is left to the settings load";
    EXPECT_EQ(s.RangeNames, s.RangeNames2);
    EXPECT_EQ(s.ScaleSteps.front(), 10);
    EXPECT_EQ(s.ScaleSteps[8], 5000);
    EXPECT_EQ(s.ScaleSteps.back(), 5000000);
}

TEST_F(LookupTables, NamesSpotChecked)
{
    const MeasurementState &s = modValue;
    struct Case {
        QString actual;
        const char *expected;
    };
    // The texts are compared exactly, including the two spaces before the slash in the name of
    // colour 39.
    const Case cases[] = {
        {s.TypeNames[0], "Биение"},
        {s.TypeNames[3], "Отметчик"},
        {s.TypeNames[9], "Мощность"},
        {s.RangeNames[0], "±10.0В"},
        {s.RangeNames2[3], "±0.15625В"},
        {s.PlaceNames[0], "ВГП"},
        {s.PlaceNames[12], "Статор 6 стык"},
        {s.PlaceNames[16], "НК"},
        {s.DirectNames[7], "Горизонтальное"},
        {s.DirectNames[10], "Продольное"},
        {s.ModeNames[0], "Холостой ход без возбуждения"},
        {s.ModeNames[4], "Холостой ход 0,3Uв"},
        {s.ModeNames[8], "Разгон"},
        {s.ModeNames[9], "Параллельная работа с сетью при Р=10МВт"},
        {s.ModeNames[33], "Параллельная работа с сетью при Р=250МВт"},
        {s.ModeNames[34], "Холостой ход без возбуждения при n=0,7nном"},
        {s.ModeNames[38], "Холостой ход без возбуждения при n=1,1nном"},
        {s.PaletteName(1), "Черный / Black"},
        {s.PaletteName(5), "Cиний / Blue"},
        {s.PaletteName(32), "Международный (сигнальный) оранжевый / International orange (Safety orange)"},
        {s.PaletteName(37), "Пурпурный / Magenta"},
        {s.PaletteName(39), "Тёмно-синий  / Navy blue"},
        {s.PaletteName(54), "Пурпурный / Purple"},
        {s.PaletteName(59), "Cине - зелёный / Teal"},
        {s.PaletteName(64), "Жёлтый / Yellow"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    // Latin and Cyrillic look-alikes can't be told apart by eye in the literals above. If table
    // and literal were both retyped in the other alphabet, the comparison would still pass; these
    // checks would not.
    EXPECT_EQ(s.PaletteName(5).at(0), QChar('C')) << "Latin C";
    EXPECT_EQ(s.PaletteName(59).at(0), QChar('C')) << "Latin C";
    EXPECT_EQ(s.ModeNames[38].count(QChar('n')), 2) << "Latin n";
    EXPECT_EQ(s.ModeNames[4].at(16), QChar('U')) << "Latin U";
    EXPECT_EQ(s.ModeNames[9].at(s.ModeNames[9].indexOf('=') - 1), QChar(0x0420)) << "Cyrillic Р";
}

TEST_F(LookupTables, ColoursSpotChecked)
{
    const MeasurementState &s = modValue;
    struct Case {
        int32_t actual;
        int32_t expected;
    };
    // PaletteRGB packs a colour as red + 256 x green + 65536 x blue, so number 4 is red 61, green
    // 43, blue 31.
    const Case cases[] = {
        {s.PaletteRGB(1), 0},
        {s.PaletteRGB(2), 0xFFFFFF},
        {s.PaletteRGB(4), 61 + 256 * 43 + 65536 * 31},
        {s.PaletteRGB(5), 0xFF0000},   // blue in the high byte
        {s.PaletteRGB(37), 0xFF00FF},
        {s.PaletteRGB(54), 102 + 65536 * 153},
        {s.PaletteRGB(56), 0x0000FF},  // red in the low byte
        {s.PaletteRGB(64), 0x00FFFF},
        {s.ColorTypeKitDefault(0), 5},
        {s.ColorTypeKitDefault(1), 56},
        {s.ColorTypeKitDefault(4), 57},
        {s.ColorTypeKitDefault(6), 1},
        {s.ColorTypeKitDefault(9), 57},
        {s.DefaultChannelColors(0), 255},
        {s.DefaultChannelColors(4), 16776960},
        {s.DefaultChannelColors(21), 4210816},
        {s.DefaultChannelColors(30), 16711680},
        {s.DefaultChannelColors(31), 1110},
        {s.ColorBackKit(1, 1), 103},
        {s.ColorBackKit(1, 6), 124},
        {s.ColorBackKit(2, 4), 254},
        {s.ColorBackKit(3, 5), 221},
        {s.ColorBackKit(4, 3), 96},
        {s.ColorBackKit(4, 6), 222},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}
