/*
 * Works on the rows of the channel table window and the MeasurementState behind them, with no
 * widget in reach. Edited rows go through checkRows, whose flags refusalText turns into one
 * message, and then through writeRows, which runs no check of its own. In the other direction,
 * rowLook, the text functions and printout derive what is shown from the stored state. State
 * accessors count channels from 1 and vectors from 0, hence the i - 1 conversions. Type colours
 * take one path everywhere: typeColour finds a palette number and paletteColour resolves it, for
 * applyKit and rowLook alike.
 */
#include "setup/channelTable.h"

#include "core/modValue.h"
#include "core/settingLimits.h"
#include "core/settingsText.h"

#include <algorithm>
#include <cmath>

namespace channeltable {

using settingsText::singleText;
using settingsText::wholeText;

bool factorUsable(const QString &text)
{
    const auto v = settingsText::toSingle(text);
    // An unreadable text gives no value, and the short circuit keeps the limit check from
    // dereferencing it.
    return v && settinglimits::factorUsable(*v);
}

Refusals checkRows(const std::vector<RowEdit> &rows)
{
    Refusals r;
    bool tachoSeen = false;
    for (const RowEdit &row : rows) {
        if (!row.on)
            continue;
        // Cleared by the first row that is on, so an empty vector counts as all off.
        r.allOff = false;
        if (!factorUsable(row.ku))
            r.kuZero = true;
        // The test stands before the flag is set, or the first mark would refuse itself. With
        // types 3, 0, 3 all on, row one sets tachoSeen and row three sets otmetchick.
        if (row.type == 3 && tachoSeen)
            r.otmetchick = true;
        if (row.type == 3)
            tachoSeen = true;
    }
    return r;
}

QString refusalText(const Refusals &r)
{
    // allOff excludes the other two flags, because checkRows skips an off row before it could set
    // them. The order therefore only decides between factor and marks.
    if (r.allOff)
        return QStringLiteral("Отключение всех каналов недопустимо!");
    if (r.kuZero)
        return QStringLiteral("Нулевое значения Ку недопустимо!");
    if (r.otmetchick)
        return QStringLiteral("Недопустимо включение нескольких отметчиков!");
    return QString();
}

void writeRows(const std::vector<RowEdit> &rows, MeasurementState &s)
{
    // Rows past 32 are ignored, and with fewer rows the remaining channels keep what they have.
    const long n = std::min<long>(static_cast<long>(rows.size()), 32);
    for (long i = 1; i <= n; ++i) {
        const RowEdit &row = rows[static_cast<size_t>(i - 1)];
        s.ChannelOn(i) = row.on ? 1 : 0;
        // A position outside the list, such as -1 for no selection, leaves the stored type alone.
        if (row.type >= 0 && row.type <= settinglimits::kChannelTypeMax)
            s.ChannelType(i) = row.type;
        s.Place(i) = row.place.trimmed();
        s.Direct(i) = row.direct.trimmed();
        // Reads the type back from the state instead of the row, so a row with type -1 over a
        // stored 3 still gets 1.0. The type must be written before this point.
        if (s.ChannelType(i) == 3) {
            s.Ku(i) = 1.0f;
        } else if (const auto ku = settingsText::toSingle(row.ku); ku && std::isfinite(*ku)) {
            // Zero is finite and is stored here; an off row may carry it, since checkRows does not
            // look at off rows.
            s.Ku(i) = *ku;
        }
        if (const auto zero = settingsText::toWhole(row.zero))
            s.Zero(i) = *zero;
        if (row.range >= 0 && row.range <= settinglimits::kInputRangeMax)
            s.ChannelVolume(i) = row.range;
        s.SensorName(i) = row.sensor.trimmed();
        // rowLook gives an off row no box colour, so its colour is not taken over and the stored
        // one survives switching the channel off and on.
        if (s.ChannelOn(i) == 1)
            s.ChannelColor(i) = row.color;
    }
}

QString factorText(float ku)
{
    return singleText(ku);
}

QString zeroText(int32_t zero)
{
    return wholeText(zero);
}

TypeDefault typeDefault(int type)
{
    // Only types 0, 1 and 5 bring a factor, while the zero setting goes back to "0" for every
    // type. Choosing type 1 gives "10" and "0"; choosing type 3 leaves the factor text as it
    // stands.
    switch (type) {
    case 0: return {QStringLiteral("2"), QStringLiteral("0")};
    case 1: return {QStringLiteral("10"), QStringLiteral("0")};
    case 5: return {QStringLiteral("1"), QStringLiteral("0")};
    default: return {std::nullopt, QStringLiteral("0")};
    }
}

const std::array<KitEntry, 8> &kits()
{
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const std::array<KitEntry, 8> k = {{
        {Kit::Black, "Black", "Черный"},
        {Kit::Red, "Red", "Красный"},
        {Kit::Blue, "Blue", "Синий"},
        {Kit::Cyan, "Cyan", "Голубой"},
        {Kit::White, "White", "Белый"},
        {Kit::Color, "Color", "Цветной"},
        {Kit::Rnd, "Rnd", "Случайный"},
        {Kit::Type, "Type", "Типовой"},
    }};
    return k;
}

std::optional<Kit> kitByText(const QString &text)
{
    // The match is exact and case-sensitive: "Черный" gives Kit::Black, "черный" gives none.
    for (const KitEntry &e : kits())
        if (text == QString::fromUtf8(e.text))
            return e.kit;
    return std::nullopt;
}

int32_t randomColour(double uniform)
{
    // Scales by 2^24, so 0.5 becomes 8388608. The clamp catches a draw of exactly 1.0, which would
    // give 16777216, one past the largest 24-bit colour.
    const double v = std::floor(uniform * 16777216.0);
    return static_cast<int32_t>(std::clamp(v, 0.0, 16777215.0));
}

namespace {
constexpr int32_t rgb(int r, int g, int b)
{
    // Red sits in the lowest byte and blue in the third: rgb(0, 255, 255) is 65280 + 16711680 =
    // 16776960.
    return r | (g << 8) | (b << 16);
}
} // namespace

void applyKit(Kit kit, int rows, const std::vector<int> &rowTypes, MeasurementState &s,
              const std::function<double()> &uniform)
{
    // Keeps the loops below within the 32 channels; a negative count becomes 0 and writes nothing.
    rows = std::clamp(rows, 0, 32);
    auto all = [&](int32_t colour) {
        for (long i = 1; i <= rows; ++i)
            s.ChannelColor(i) = colour;
    };
    switch (kit) {
    case Kit::Black: all(rgb(0, 0, 0)); break;
    case Kit::Red: all(rgb(255, 0, 0)); break;
    case Kit::Blue: all(rgb(0, 0, 255)); break;
    case Kit::Cyan: all(rgb(0, 255, 255)); break;
    case Kit::White: all(rgb(255, 255, 255)); break;
    case Kit::Color:
        // Ignores `rows` and covers the whole table. The default colours count from 0, the
        // channels from 1.
        for (long i = 1; i <= 32; ++i)
            s.ChannelColor(i) = s.DefaultChannelColors(i - 1);
        break;
    case Kit::Rnd:
        // Draws once per row. Without a generator every draw is 0.0, which makes all rows black.
        for (long i = 1; i <= rows; ++i)
            s.ChannelColor(i) = randomColour(uniform ? uniform() : 0.0);
        break;
    case Kit::Type:
        for (long i = 1; i <= rows; ++i) {
            const size_t k = static_cast<size_t>(i - 1);
            // A channel with no entry in rowTypes gets -1 and keeps its colour, instead of the
            // black typeColour would return.
            const int t = k < rowTypes.size() ? rowTypes[k] : -1;
            if (t >= 0 && t <= 9)
                s.ChannelColor(i) = typeColour(s, t);
        }
        break;
    }
}

int32_t paletteColour(const MeasurementState &s, int32_t number)
{
    return number >= 1 && number <= 64 ? s.PaletteRGB(number) : 0;
}

int32_t typeColour(const MeasurementState &s, int type)
{
    // Two lookups: the type selects a number in ColorTypeKit, and that number selects the palette
    // colour. Changing a palette entry thus recolours every type that points to it.
    return type >= 0 && type <= 9 ? paletteColour(s, s.ColorTypeKit(type)) : 0;
}

RowLook rowLook(bool on, int type, bool recordLock, int32_t channelColour, const MeasurementState &s)
{
    RowLook look{};
    look.checkEnabled = !recordLock;
    look.fieldsEnabled = on;
    look.kuEnabled = on && type != 3;
    // recordLock freezes the check box, the input range and the calibration; the other fields
    // depend on the row being on.
    look.volumeEnabled = on && !recordLock;
    look.setKuEnabled = on && type == 0 && !recordLock;
    if (on)
        look.boxColour = channelColour;
    // Does not depend on `on`: the fields of an off row keep the type colour and only the caption
    // turns grey. Without ColorType the text is black.
    look.textColour = s.ColorType && type != -1 ? typeColour(s, type) : 0;
    look.captionColour = on ? look.textColour : rgb(128, 128, 128);
    return look;
}

bool anyRunout(const std::vector<RowEdit> &rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const RowEdit &r) { return r.on && r.type == 0; });
}

// ---- Synchronisation ----

QStringList inputModeNames()
{
    // The position in this list is the mode number syncDescription switches on. printout compares
    // against the first text word for word, so the two must change together.
    return {QStringLiteral("Отключена"), QStringLiteral("Цифровая"), QStringLiteral("Цифровая покадровая"),
            QStringLiteral("Аналоговая")};
}

QString syncDescription(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("Отсутствие какой-либо синхронизации ввода. В этом режиме работы, данные начинают "
                              "поступать сразу.");
    case 1:
        return QStringLiteral(
            "Цифровая синхронизация начала сбора. После запуска ОРТАН переходит в режим ожидания события (перехода "
            "из логической единицы в ноль) на цифровой линии ввода INT аналогового разьема. И только после "
            "обнаружения события, данные с ОРТАН начинают поступать в fifo-буфер модуля, а дальнейшая активность "
            "на линии INT игнорируется.");
    case 2:
        return QStringLiteral(
            "Цифровая покадровая синхронизация. После запуска ОРТАН переходит в режим ожидания события (перехода "
            "из логической единицы в ноль) на цифровой линии ввода INT аналогового разьема. После обнаружения "
            "события, считываются данные соответствующие одному кадру и ОРТАН сново переходит в режим ожидания "
            "события на линии INT. После обнаружения очередного события и до окончания сбора данных одного кадра "
            "отсчетов, вся активонсть на линии INT игнорируется.");
    case 3:
        return QStringLiteral(
            "Аналоговая синхронизация начала сбора. После запуска ОРТАН переходит в режим ожидания события на "
            "указанном канале. И только после обнаружения события, данные начинают поступать в fifo-буфер модуля, "
            "а дальнейшая активность в канале, выбранном для аналоговой синхронизацци, игнорируется.");
    default:
        return QString();
    }
}

QStringList adTypeNames()
{
    return {QStringLiteral("Синхронизация по уровню сигнала (больше или меньше)"),
            QStringLiteral("Сихронизация по переходу сигнала (снизу-вверх или сверху-вниз)")};
}

QStringList subModeEntries(int adType)
{
    if (adType == 0)
        return {QStringLiteral("Синхронизация при обнаружении сигнала большего чем заданное пороговое значение"),
                QStringLiteral("Сихронизация при обнаружении сигнала меньшего чем заданное пороговое значение")};
    return {QStringLiteral("Синхронизация при обнаружении перехода сигнала снизу-вверх через пороговое значение"),
            QStringLiteral("Синхронизация при обнаружении перехода сигнала сверху-вниз через погоговое значентие")};
}

int syncChannelPosition(int storedChannel, int rows)
{
    if (rows <= 0)
        return -1;
    if (storedChannel < 1)
        return 0;
    // With 16 rows, stored channel 3 gives position 2 and stored channel 20 gives 15, the last
    // entry.
    return std::min(storedChannel, rows) - 1;
}

std::optional<int16_t> thresholdValue(const QString &text)
{
    return settingsText::toShort(text);
}

int initialTab(const QString &stored, int rows)
{
    const auto t = settingsText::toWhole(stored.isEmpty() ? QStringLiteral("0") : stored);
    if (!t || *t < 0 || *t > 2)
        return 0;
    // Only tab 1 depends on the row count: with 16 rows a stored "1" opens tab 0, but "2" still
    // opens tab 2.
    if (*t == 1 && rows < 32)
        return 0;
    return *t;
}

// ---- Printout ----

namespace {
QString padded(const QString &text, qsizetype width)
{
    // A text longer than the width is left whole, since max keeps the count of spaces from going
    // negative.
    return text + QString(std::max<qsizetype>(0, width - text.size()), QLatin1Char(' '));
}
QString listText(const QStringList &list, int index)
{
    // A stored type or range without a name prints as blanks instead of indexing outside the list.
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}
} // namespace

std::vector<PrintLine> printout(const MeasurementState &s, bool differential, const SyncTexts &sync)
{
    // The first pass measures the widest text of each column, the second pads to it. Both must
    // skip the same channels and build texts the same way, or the columns shift. With type names
    // of 6 and 9 characters, the shorter one gets 3 spaces.
    qsizetype wType = 0, wPlace = 0, wDirect = 0, wKu = 0, wZero = 0, wRange = 0;
    for (long i = 1; i <= 32; ++i) {
        if (s.ChannelOn(i) == 0)
            continue;
        wType = std::max(wType, listText(s.TypeNames, s.ChannelType(i)).size());
        wPlace = std::max(wPlace, s.Place(i).size());
        wDirect = std::max(wDirect, s.Direct(i).size());
        wKu = std::max(wKu, factorText(s.Ku(i)).size());
        wZero = std::max(wZero, zeroText(s.Zero(i)).size());
        wRange = std::max(wRange, listText(s.RangeNames, s.ChannelVolume(i)).size());
    }

    std::vector<PrintLine> out;
    out.push_back({QStringLiteral("Настройка каналов"), true});
    out.push_back({QString(), true});
    if (differential) {
        out.push_back({QStringLiteral("Дифференциальный режим"), true});
        out.push_back({QString(), true});
    }
    for (long i = 1; i <= 32; ++i) {
        if (s.ChannelOn(i) == 0)
            continue;
        // Two digits with a leading zero, so channel 7 prints as "07" and lines up with channel
        // 12.
        QString line = QStringLiteral("Канал №") + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        line += QStringLiteral(" Тип:") + padded(listText(s.TypeNames, s.ChannelType(i)), wType);
        line += QStringLiteral(" Место:") + padded(s.Place(i), wPlace);
        line += QStringLiteral(" Направление: ") + padded(s.Direct(i), wDirect);
        line += QStringLiteral(" Кпр:") + padded(factorText(s.Ku(i)), wKu);
        line += QStringLiteral(" К0:") + padded(zeroText(s.Zero(i)), wZero);
        line += QStringLiteral(" Диапазон:") + padded(listText(s.RangeNames, s.ChannelVolume(i)), wRange);
        // The last column needs no padding, so its width is not measured.
        line += QStringLiteral(" Датчик:") + s.SensorName(i);
        out.push_back({line, false});
    }
    out.push_back({QString(), false});
    out.push_back({QString(), false});
    out.push_back({QStringLiteral("Зазор: ") + wholeText(s.Clearance) + QStringLiteral(" мкм"), false});
    out.push_back({QString(), false});
    // Decided by the displayed text, not a mode number; any other text, even an empty one, prints
    // the block.
    if (sync.mode != QStringLiteral("Отключена")) {
        out.push_back({QStringLiteral("Синхронизация:") + sync.mode, false});
        out.push_back({QStringLiteral("(") + sync.info + QStringLiteral(")"), false});
        out.push_back({QStringLiteral("Тип:") + sync.type, false});
        out.push_back({QStringLiteral("Подрежим:") + sync.subMode, false});
        out.push_back({QStringLiteral("Номер канала:") + sync.channel, false});
        out.push_back({QStringLiteral("Порог:") + sync.threshold, false});
        out.push_back({QString(), false});
    }
    return out;
}

// ---- Channel command ----

std::optional<int32_t> channelAfterSetup(const MeasurementState &s)
{
    const int32_t current = s.FirstChannelActive;
    // The range test comes first so that a current channel such as 0 is never looked up, but goes
    // straight to the search.
    if (current >= 1 && current <= 32 && s.ChannelOn(current) != 0)
        return std::nullopt;
    // Differential mode searches channels 1 to 16 only.
    const long last = s.ChannelDifferential == 1 ? 16 : 32;
    for (long i = 1; i <= last; ++i)
        if (s.ChannelOn(i) == 1)
            return static_cast<int32_t>(i);
    return std::nullopt;
}

} // namespace channeltable
