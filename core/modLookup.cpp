/*
 * Fills the fixed tables of the global state modValue, through which codes and indexes become
 * names, colours and scale values. Constant arrays hold the numbers, the text lists are written
 * out in the one public function, and that function copies both into the state. Position carries
 * the meaning: an entry's place in its list is the code by which it is found, so reordering
 * changes what stored codes stand for. The constant arrays count from 0, while the palette and
 * background sets in the state count from 1.
 */
#include "core/modLookup.h"

#include "core/modValue.h"

namespace {

// Colour from red, green and blue in the stored form 0x00BBGGRR.
constexpr int32_t rgb(int32_t r, int32_t g, int32_t b)
{
    // Each component must be 0..255, or it would spill into the next byte. Amber (255, 191, 0)
    // gives 255 + 256 x 191 = 49151.
    return r + 256 * g + 65536 * b;
}

struct PaletteEntry {
    const char *name;
    int32_t r, g, b;
};

// Entries 5 and 59 begin with a Latin C and entry 39 has two blanks before the slash, as the
// stored colour names have always been written.
const PaletteEntry kPalette[64] = {
    {"Черный / Black", 0, 0, 0}, // 1
    {"Белый / White", 255, 255, 255}, // 2
    {"Янтарный / Amber", 255, 191, 0}, // 3
    {"Бистр / Bistre", 61, 43, 31}, // 4
    {"Cиний / Blue", 0, 0, 255}, // 5
    {"Латунный / Brass", 181, 166, 66}, // 6
    {"Ярко-зелёный / Bright green", 102, 255, 0}, // 7
    {"Ярко-бирюзовый / Bright turquoise", 8, 232, 222}, // 8
    {"Ярко-фиолетовый / Bright violet", 205, 0, 205}, // 9
    {"Бронзовый / Bronze", 205, 127, 50}, // 10
    {"Коричневый / Brown", 150, 75, 0}, // 11
    {"Бургундский / Burgundy", 128, 0, 32}, // 12
    {"Защитный / Camouflage green", 120, 134, 107}, // 13
    {"Рыжий / Carrot", 237, 145, 33}, // 14
    {"Лазурный / Cerulean", 0, 123, 167}, // 15
    {"Каштановый / Chestnut", 205, 92, 92}, // 16
    {"Коричный / Cinnamon", 123, 63, 0}, // 17
    {"Медный / Copper", 184, 115, 51}, // 18
    {"Кукурузный / Corn", 251, 236, 93}, // 19
    {"Васильковый / Cornflower blue", 100, 149, 237}, // 20
    {"Малиновый / Crimson", 220, 20, 60}, // 21
    {"Голубой / Cyan", 0, 255, 255}, // 22
    {"Изумрудный / Emerald", 80, 200, 120}, // 23
    {"Баклажановый / Eggplant", 153, 0, 102}, // 24
    {"Розовый Маунтбэттена / Mountbatten pink", 153, 122, 141}, // 25
    {"Гуммигут / Gamboge", 228, 155, 15}, // 26
    {"Золотой / Gold", 255, 215, 0}, // 27
    {"Серый / Gray", 128, 128, 128}, // 28
    {"Зелёный / Green", 0, 255, 0}, // 29
    {"Гелиотроп / Heliotrope", 223, 115, 255}, // 30
    {"Индиго / Indigo", 75, 0, 130}, // 31
    {"Международный (сигнальный) оранжевый / International orange (Safety orange)", 255, 79, 0}, // 32
    {"Нефритовый / Jade", 0, 168, 107}, // 33
    {"Хаки / Khaki", 195, 176, 145}, // 34
    {"Лимонный / Lemon", 253, 233, 16}, // 35
    {"Сиреневый / Lilac", 200, 162, 200}, // 36
    {"Пурпурный / Magenta", 255, 0, 255}, // 37
    {"Горчичный / Mustard", 255, 219, 88}, // 38
    {"Тёмно-синий  / Navy blue", 0, 0, 128}, // 39
    {"Охра / Ochre", 204, 119, 34}, // 40
    {"Оливковый / Olive", 128, 128, 0}, // 41
    {"Оранжевый / Orange", 255, 165, 0}, // 42
    {"Орхидея / Orchid", 218, 112, 214}, // 43
    {"Лиловый / Pale red-violet", 219, 112, 147}, // 44
    {"Панг / Pang", 199, 252, 236}, // 45
    {"Персиковый / Peach", 255, 229, 180}, // 46
    {"Грушевый / Pear", 209, 226, 49}, // 47
    {"Барвинок / Periwinkle", 204, 204, 255}, // 48
    {"Розовый / Pink", 255, 192, 203}, // 49
    {"Сливовый / Plum", 102, 0, 102}, // 50
    {"Синяя пыль / Powder blue", 0, 51, 153}, // 51
    {"Берлинская лазурь / Prussian blue", 0, 49, 83}, // 52
    {"Тыква / Pumpkin", 255, 117, 24}, // 53
    {"Пурпурный / Purple", 102, 0, 153}, // 54
    {"Умбра / Raw umber", 115, 74, 18}, // 55
    {"Красный / Red", 255, 0, 0}, // 56
    {"Сапфировый / Sapphire", 8, 37, 103}, // 57
    {"Сепия / Sepia", 112, 66, 20}, // 58
    {"Cине - зелёный / Teal", 0, 128, 128}, // 59
    {"Бирюзовый / Turquoise", 48, 213, 200}, // 60
    {"Ультрамариновый / Ultramarine", 18, 10, 143}, // 61
    {"Фиолетовый / Violet", 139, 0, 255}, // 62
    {"Глициния / Wisteria", 201, 160, 220}, // 63
    {"Жёлтый / Yellow", 255, 255, 0}, // 64
};

// Indexed by type code 0..9; the values are palette numbers counted from 1, so type 0 takes 5
// (Blue) and type 1 takes 56 (Red). Moving a palette entry changes the colour these numbers pick.
const int32_t kColorTypeKitDefault[10] = {5, 56, 33, 41, 57, 9, 1, 53, 4, 57};

// Already packed, channel 1 first: 33023 is 255 + 256 x 128, that is red 255, green 128, blue 0.
const int32_t kDefaultChannelColors[32] = {
    255,      65280,    65535,    33023,    16776960, 16711935, 192,      16576,
    49344,    49152,    12632064, 12582912, 12583104, 128,      16512,    32896,
    32768,    8421376,  8388608,  8388736,  64,       4210816,  16448,    16384,
    4210688,  4194304,  8421631,  8438015,  8454143,  8454016,  16711680, 1110,
};

// Built-in background gradient sets 1..4: start red, green, blue, change of red, green, blue.
const int32_t kColorBackKit[4][6] = {
    {103, 111, 131, 152, 144, 124},
    {193, 194, 163, 254, 254, 242},
    {8, 57, 25, 58, 221, 116},
    {3, 39, 96, 48, 250, 222},
};

// Keeps the order of the items, because the lists are looked up by position. The literals are
// decoded as UTF-8, which the Cyrillic text needs.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

} // namespace

// Assigns whole lists instead of appending to those in the state, so a second call gives the same
// tables.
void InitLookupTables()
{
    MeasurementState &s = modValue;

    s.BlockScale = 1;

    // The Max fields hold the last valid index, not the count: 18 steps give 17. They are written
    // by hand, so a longer or shorter list needs its Max changed with it.
    s.ScaleStepsMax = 17;
    s.ScaleSteps = {10,     20,     50,     100,     200,     500,     1000,    2000,    5000,
                    10000,  20000,  50000,  100000,  200000,  500000,  1000000, 2000000, 5000000};

    s.TypeNamesMax = 9;
    // The position is the type code. bandComputed treats type 0 apart and kColorTypeKitDefault
    // follows the same order, so a reordering must be carried through both.
    s.TypeNames = texts({"Биение", "Вибрация", "Тензометрия", "Отметчик", "Виток", "Напряжение", "Давление",
                         "Температура", "Перемещение", "Мощность"});

    // By range code 0..3, each range a quarter of the one before, matching the factor 4 per code
    // in inputRangeGain.
    s.RangeNames = texts({"±10.0В", "±2.5В", "±0.625В", "±0.15625В"});

    for (long i = 1; i <= 64; ++i) {
        // Palette entries count from 1 in the state, so entry 64 comes from kPalette[63].
        const PaletteEntry &e = kPalette[i - 1];
        s.PaletteRGB(i) = rgb(e.r, e.g, e.b);
        s.PaletteName(i) = QString::fromUtf8(e.name);
    }

    for (long t = 0; t <= 9; ++t)
        s.ColorTypeKitDefault(t) = kColorTypeKitDefault[t];

    s.RangeNamesMax = 3;
    // Stands for the same range codes as RangeNames, so the two lists have to change together.
    s.RangeNames2 = texts({"±10.0В", "±2.5В", "±0.625В", "±0.15625В"});

    s.PlaceNamesMax = 16;
    s.PlaceNames = texts({"ВГП", "НГП", "ГП", "ТП", "КТ", "ПП", "Статор", "Статор 1 стык", "Статор 2 стык",
                          "Статор 3 стык", "Статор 4 стык", "Статор 5 стык", "Статор 6 стык", "Фланец", "Стенд",
                          "ВК", "НК"});

    s.DirectNamesMax = 10;
    s.DirectNames = texts({"ВБ", "НБ", "ЛБ", "ПБ", "Лево", "Право", "Вертикальное", "Горизонтальное", "Осевое",
                           "Поперечное", "Продольное"});

    s.StationNamesMax = 10;
    s.StationNames = texts({"Саяно-Шушенская ГЭС", "Красноярская ГЭС", "Братская ГЭС", "Усть-Илимская ГЭС",
                            "Богучанская ГЭС", "Волжская ГЭС", "Жигулёвская ГЭС", "Бурейская ГЭС", "Зейская ГЭС",
                            "Чебоксарская ГЭС", "Саратовская ГЭС"});

    for (long c = 0; c <= 31; ++c)
        s.DefaultChannelColors(c) = kDefaultChannelColors[c];

    // The letters n and U of the regimes are Latin, every other letter Cyrillic.
    QStringList modes = texts({"Холостой ход без возбуждения", "Сброс нагрузки", "Синхронный компенсатор",
                               "Трехфазное КЗ", "Холостой ход 0,3Uв", "Холостой ход 0,6Uв",
                               "Холостой ход с номинальным возбуждением", "Выбег", "Разгон"});
    // Adds 25 regimes behind the nine fixed ones. Power P lands at index 8 + P / 10: 10 at index
    // 9, 250 at index 33.
    for (int power = 10; power <= 250; power += 10)
        modes << QString::fromUtf8("Параллельная работа с сетью при Р=") + QString::number(power) +
                     QString::fromUtf8("МВт");
    modes << texts({"Холостой ход без возбуждения при n=0,7nном", "Холостой ход без возбуждения при n=0,8nном",
                    "Холостой ход без возбуждения при n=0,9nном", "Холостой ход без возбуждения при n=1,0nном",
                    "Холостой ход без возбуждения при n=1,1nном"});
    s.ModeNames = modes;
    // 9 + 25 + 5 = 39 regimes, so the last index is 38.
    s.ModeNamesMax = 38;

    s.DataSaved = true;

    // Writes rows 1..4 only; row 5, the user's own set, keeps what it held. Set 4, column 6 reads
    // kColorBackKit[3][5], which is 222.
    for (long set = 1; set <= 4; ++set)
        for (long col = 1; col <= 6; ++col)
            s.ColorBackKit(set, col) = kColorBackKit[set - 1][col - 1];
}
