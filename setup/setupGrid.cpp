/*
 * Works out what the probe and filter grids display and what their typed texts mean, without
 * touching any widget. listedChannels decides which channels have rows, and the row functions
 * build on it: row 0 holds captions, row 1 is "Все", channels start at row 2. Entries are stored
 * in hertz as float with -1 for none, whatever unit is shown; cellText converts them for display,
 * and applyGrid converts back through readCell, returning its result instead of writing to the
 * state.
 */
#include "setup/setupGrid.h"

#include "core/modFormat.h"

#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace setupgrid {

namespace {

QStringList numbered(const char *prefix, const char *suffix, int count)
{
    // Numbers run from 1. The parts are decoded as UTF-8 because the hertz suffix is Cyrillic.
    QStringList out;
    for (int k = 1; k <= count; ++k)
        out << QString::fromUtf8(prefix) + QString::number(k) + QString::fromUtf8(suffix);
    return out;
}

// A typed value in hertz: as it stands, or harmonic number v of the nominal speed.
double toHertz(double v, Unit unit, double freqRotorN)
{
    // The nominal speed counts per minute, hence the 60: harmonic 2 at 3000 is 100 Hz.
    return unit == Unit::Harmonic ? v * freqRotorN / 60 : v;
}

} // namespace

const TableTraits &probeSpec()
{
    // Built on the first call and kept for the program's life, so callers may hold the reference.
    static const TableTraits traits = [] {
        TableTraits t;
        t.entries = 7;
        t.harmonicCaptions = numbered("N", "", 7);
        t.hertzCaptions = numbered("F", ", Гц", 7);
        t.labelWidth = 4185;
        t.entryWidth = 600;
        // The label column plus seven entries, 4185 + 7 x 600 = 8385, and 15 twips over.
        t.gridWidth = 8400;
        t.nonPositiveIsNone = true;
        return t;
    }();
    return traits;
}

const TableTraits &filterSpec()
{
    static const TableTraits traits = [] {
        TableTraits t;
        t.entries = 4;
        t.harmonicCaptions = {QStringLiteral("ФВЧ"), QStringLiteral("ФНЧ"), QStringLiteral("Фикс"),
                              QStringLiteral("Тунель")};
        t.hertzCaptions = {QStringLiteral("ФВЧ, Гц"), QStringLiteral("ФНЧ, Гц"), QStringLiteral("Фикс, Гц"),
                           QStringLiteral("Тунель, Гц")};
        t.labelWidth = 2985;
        t.entryWidth = 900;
        // The same sum as for the probe table: 2985 + 4 x 900 + 15.
        t.gridWidth = 6600;
        t.nonPositiveIsNone = false;
        t.allLabelRight = true;
        return t;
    }();
    return traits;
}

int inputCount(const MeasurementState &s)
{
    return s.ChannelDifferential == 1 ? 16 : 32;
}

std::vector<int> listedChannels(const MeasurementState &s)
{
    std::vector<int> out;
    // Ascending order matters: rowOfChannel counts positions in this list, and handOverRow relies
    // on the last match being the nearest.
    for (int ch = 1; ch <= inputCount(s); ++ch)
        if (!s.VisibleChannels || s.ChannelOn(ch) == 1)
            out.push_back(ch);
    return out;
}

int rowCount(const MeasurementState &s)
{
    return 2 + static_cast<int>(listedChannels(s).size());
}

int rowOfChannel(const MeasurementState &s, int ch)
{
    const std::vector<int> listed = listedChannels(s);
    const auto it = std::find(listed.begin(), listed.end(), ch);
    // The row follows the position in the list, not the channel number: with 1, 3 and 5 listed,
    // channel 5 is in row 4. 0 can stand for "no row" because that is the caption row.
    return it == listed.end() ? 0 : 2 + static_cast<int>(it - listed.begin());
}

int handOverRow(const MeasurementState &s)
{
    int row = 1;
    // Each listed channel up to the current one replaces the row before. With 1, 3 and 5 listed
    // and channel 4 current, channel 3's row 3 remains.
    for (int ch : listedChannels(s))
        if (ch <= s.FirstChannelActive)
            row = rowOfChannel(s, ch);
    return row;
}

QString rowLabel(const MeasurementState &s, int ch)
{
    if (ch < 1 || ch > 32)
        return QString();
    const int type = s.ChannelType(ch);
    // A type without a name leaves the name empty instead of indexing outside the list.
    const QString typeName = type >= 0 && type < s.TypeNames.size() ? s.TypeNames.at(type) : QString();
    return QStringLiteral("Канал №") + QString::number(ch) + QStringLiteral(" (") + typeName + QStringLiteral(": ") +
           s.Place(ch) + QLatin1Char(' ') + s.Direct(ch) + QLatin1Char(')');
}

int32_t rowColor(const MeasurementState &s, int ch)
{
    if (ch < 1 || ch > 32)
        return 0;
    // Grey is decided before the type colour, so a channel that is off stays grey even when rows
    // are coloured by type.
    if (!s.VisibleChannels && s.ChannelOn(ch) != 1)
        return 0x808080;
    if (s.ColorType) {
        const int type = s.ChannelType(ch);
        if (type >= 0 && type <= 9) {
            // Both the type and its palette number are range-checked before use; anything outside
            // falls through to black.
            const int kit = s.ColorTypeKit(type);
            if (kit >= 1 && kit <= 64)
                return s.PaletteRGB(kit);
        }
    }
    return 0;
}

bool harmonicUsable(double freqRotorN)
{
    return freqRotorN > 0 && std::isfinite(freqRotorN);
}

QString cellText(float value, Unit unit, double freqRotorN)
{
    // Exact comparison works because -1 is the marker itself, stored as a float without rounding.
    if (value == -1.0f)
        return QString();
    if (unit == Unit::Hertz)
        return formatStandard(value);
    if (!harmonicUsable(freqRotorN))
        return QStringLiteral("?");
    // At 3000, 100 Hz gives harmonic 2, and 90 Hz (1.8) also shows as 2. A tiny speed can push the
    // quotient to infinity, which the next check turns into "?".
    const double h = std::nearbyint(static_cast<double>(value) * 60 / freqRotorN);
    if (!std::isfinite(h))
        return QStringLiteral("?");
    return QString::number(h, 'f', 0);
}

QString plainNumber(double value)
{
    return numberText(value);
}

// An empty cell is a result of its own, distinct from a bad one. "1 234,5" gives 1234.5, while
// "1.5" is Invalid because only a comma may separate decimals.
CellNumber readCell(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    if (t.isEmpty())
        return {};
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)$"));
    if (!number.match(t).hasMatch())
        return {CellNumber::Invalid, 0};
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Entries end up as float, so a number beyond its range is refused before it is narrowed.
    if (!ok || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
        return {CellNumber::Invalid, 0};
    return {CellNumber::Number, v};
}

// Channel cells are read first, then the "Все" row is laid over them. The first bad cell ends the
// work with a message and ok still false; values and shown may by then be partly filled, so
// callers must test ok before using them.
ApplyResult applyGrid(const TableTraits &traits, const GridCells &cells, Unit unit, double freqRotorN,
                      const QStringList &captions)
{
    ApplyResult r;
    const auto caption = [&](int k) { return k < captions.size() ? captions.at(k) : QString::number(k + 1); };
    if (unit == Unit::Harmonic && !harmonicUsable(freqRotorN)) {
        r.message = QStringLiteral("Номинальная частота вращения не задана: номера гармоник нельзя перевести в "
                                   "герцы. Задайте её или перейдите к вводу частот. Таблица не изменена.");
        return r;
    }
    // Every cell is read and checked before anything is written.
    const auto read = [&](const QString &text, const QString &where, int k, CellNumber &out) {
        out = readCell(text);
        if (out.kind == CellNumber::Invalid) {
            r.message = where + QStringLiteral(", столбец \"") + caption(k) + QStringLiteral("\": \"") + text.trimmed() +
                        QStringLiteral("\" не является числом. Таблица не изменена.");
            return false;
        }
        if (out.kind == CellNumber::Number) {
            // A harmonic that fits a float can still exceed it once in hertz, so the converted
            // value is checked too.
            const double hz = toHertz(out.value, unit, freqRotorN);
            if (!std::isfinite(hz) || std::fabs(hz) > FLT_MAX) {
                r.message = where + QStringLiteral(", столбец \"") + caption(k) + QStringLiteral("\": \"") +
                            text.trimmed() + QStringLiteral("\" слишком велико. Таблица не изменена.");
                return false;
            }
        }
        return true;
    };
    const auto stored = [&](double v) {
        const auto hz = static_cast<float>(toHertz(v, unit, freqRotorN));
        // Written as !(hz > 0) on the float, so a positive number too small for a float, which
        // becomes 0, also counts as no entry in the probe table.
        return traits.nonPositiveIsNone && !(hz > 0) ? -1.0f : hz;
    };

    r.shown = cells;
    for (const auto &[ch, texts] : cells.channels) {
        std::vector<float> values(static_cast<std::size_t>(traits.entries), -1.0f);
        for (int k = 0; k < traits.entries; ++k) {
            // A row with fewer texts than entries is read as if the rest were empty, which leaves
            // -1.
            const QString text = k < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(k)] : QString();
            CellNumber n;
            if (!read(text, QStringLiteral("Канал №") + QString::number(ch), k, n))
                return r;
            if (n.kind == CellNumber::Number)
                values[static_cast<std::size_t>(k)] = stored(n.value);
        }
        r.values[ch] = std::move(values);
    }
    // The "Все" row is blank after Apply. Its texts are still read below from cells, not from this
    // copy.
    r.shown.all.assign(static_cast<std::size_t>(traits.entries), QString());
    for (int k = 0; k < traits.entries; ++k) {
        const QString text = k < static_cast<int>(cells.all.size()) ? cells.all[static_cast<std::size_t>(k)] : QString();
        CellNumber n;
        if (!read(text, QStringLiteral("Строка \"Все\""), k, n))
            return r;
        // An empty "Все" cell leaves its column as the channels have it.
        if (n.kind != CellNumber::Number)
            continue;
        // The "Все" row overrides what the channel cells of its column held.
        const bool clears = traits.nonPositiveIsNone && !(n.value > 0);
        // A "Все" entry of 0 clears the column in the probe table (-1, blank text) but is stored
        // as 0 in the filter table. The shown text stays in the typed unit: harmonic 2 shows "2"
        // while 100 Hz is stored at 3000.
        for (auto &[ch, values] : r.values) {
            values[static_cast<std::size_t>(k)] = clears ? -1.0f : stored(n.value);
            std::vector<QString> &shown = r.shown.channels[ch];
            shown.resize(static_cast<std::size_t>(traits.entries));
            shown[static_cast<std::size_t>(k)] = clears ? QString() : plainNumber(n.value);
        }
    }
    r.ok = true;
    return r;
}

int32_t filterRate(int32_t freqDesc, int32_t blockScale)
{
    // The lower limit of 1 also prevents a division by zero. 10000 over 3 gives 3333.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(freqDesc) / std::max(blockScale, 1)));
}

int tachometerToAsk(const MeasurementState &s)
{
    for (int ch = 1; ch <= inputCount(s); ++ch) {
        if (s.ChannelType(ch) != 3 || s.ChannelOn(ch) != 1)
            continue;
        // A tachometer whose four entries are all -1 is passed over, and the search goes on to the
        // next input.
        for (int k = 1; k <= 4; ++k)
            if (s.Filter(k, ch) != -1.0f)
                return ch;
    }
    return 0;
}

} // namespace setupgrid
