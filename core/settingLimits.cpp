#include "core/settingLimits.h"

#include "core/fftBlockSizes.h"
#include "core/settingsText.h"

#include <QHash>

#include <cfloat>
#include <cmath>

namespace settinglimits {

namespace {

constexpr double kWholeMax = std::numeric_limits<int32_t>::max();
constexpr double kShortMin = std::numeric_limits<int16_t>::min();
constexpr double kShortMax = std::numeric_limits<int16_t>::max();
// A positive value: the smallest normal double above 0.
constexpr double kPositive = DBL_MIN;

constexpr Rule kRules[] = {
    // The spectrum's four frequency ranges; the type colours from the palette.
    {"Config", "ScaleSpectr", Form::Plain, 0, 0, Read::Whole, 0, 3, false},
    {"Config", "ColorTypeKit", Form::Indexed, 0, 9, Read::Whole, 1, kPaletteColours, false},
    // The channel table: a type and a range of its lists, a conversion factor, a zero offset code,
    // a colour; the line settings' widths. A channel's on/off and shown states and the input mode
    // take any whole number (only 1 means on, shown or differential).
    {"Channel", "Type", Form::Channel, 1, 32, Read::Whole, 0, kChannelTypeMax, false},
    {"Channel", "Ku", Form::Channel, 1, 32, Read::Single, -FLT_MAX, FLT_MAX, false},
    {"Channel", "KS", Form::Channel, 1, 32, Read::Single, -FLT_MAX, FLT_MAX, false},
    {"Channel", "Volume", Form::Channel, 1, 32, Read::Whole, 0, kInputRangeMax, false},
    {"ProbeFreq", "ProbeFreq", Form::Table, 1, 7, Read::Single, kPositive, FLT_MAX, true},
    {"Filter", "Filter", Form::Table, 1, 4, Read::Single, -FLT_MAX, FLT_MAX, false},
    {"Channel", "ChannelColor", Form::Channel, 1, 32, Read::Leading, 0, kColourMax, false},
    {"Channel", "ChannelLineWidthSignal", Form::Channel, 1, 32, Read::Leading, 1, kLineWidthMax, false},
    {"Channel", "ChannelLineWidthSpectr", Form::Channel, 1, 32, Read::Leading, 1, kLineWidthMax, false},
    // The record: its rows, the spectrum-analyser's sizes ("Нет" to the largest), the sound
    // player's rate, the rotor and mains (recording setup: whole numbers from 1), the rates (files
    // bring any rate from 1 Hz; the converter's aggregate rate is the recording setup's range).
    {"Config", "SignalDataN", Form::Plain, 0, 0, Read::Whole, 1, kRowsMax, false},
    {"Config", "BlockSizeFFTa", Form::Plain, 0, 0, Read::Whole, 0, fftBlockSizes::sizeOf(fftBlockSizes::kItems - 1), false},
    {"Config", "BlockSizeFFTr", Form::Plain, 0, 0, Read::Whole, 0, fftBlockSizes::sizeOf(fftBlockSizes::kItems - 1), false},
    {"Config", "FreqDescWaveN", Form::Plain, 0, 0, Read::Whole, 0, kSoundRateItemMax, false},
    {"Config", "Polus", Form::Plain, 0, 0, Read::Whole, 1, kWholeMax, false},
    {"Config", "FreqSety", Form::Plain, 0, 0, Read::Whole, 1, kWholeMax, false},
    {"Config", "FreqRotorN", Form::Plain, 0, 0, Read::Real, kPositive, DBL_MAX, false},
    {"Config", "FreqOneGarmonic", Form::Plain, 0, 0, Read::Real, kPositive, DBL_MAX, false},
    {"Config", "NumberRotorRecord", Form::Plain, 0, 0, Read::Whole, 1, kWholeMax, false},
    {"Config", "StepDesc", Form::Plain, 0, 0, Read::Real, 0, DBL_MAX, false},
    {"Config", "FreqDesc", Form::Plain, 0, 0, Read::Whole, 1, kWholeMax, false},
    {"Config", "FreqDescR", Form::Plain, 0, 0, Read::Whole, 1, kWholeMax, false},
    {"Config", "TimeRefresh", Form::Plain, 0, 0, Read::Single, kPositive, FLT_MAX, false},
    {"Config", "FreqADC", Form::Plain, 0, 0, Read::Whole, kRateMin, kRateMax, false},
    {"Config", "FirstChannelActive", Form::Plain, 0, 0, Read::Whole, 1, 32, false},
    {"Config", "ViewStyle", Form::Plain, 0, 0, Read::Whole, 0, 7, false},
    // The spectrum views' kinds.
    {"Spectr", "SpectrViewType", Form::Plain, 0, 0, Read::Short, 0, 1, false},
    {"Spectrum", "SpectrumViewType", Form::Plain, 0, 0, Read::Short, 0, 1, false},
    // The parameters dialog's switch.
    {"Parameters", "SolidClerData", Form::Plain, 0, 0, Read::Whole, 0, 1, false},
    // The channel table's synchronisation lists and its threshold.
    {"Synchro", "InputMode", Form::Plain, 0, 0, Read::Short, 0, 3, false},
    {"Synchro", "SynchroAdType", Form::Plain, 0, 0, Read::Short, 0, 1, false},
    {"Synchro", "SynchroAdMode", Form::Plain, 0, 0, Read::Short, 0, 1, false},
    {"Synchro", "SynchroAdChannel", Form::Plain, 0, 0, Read::Short, 1, 32, false},
    {"Synchro", "SynchroAdPorog", Form::Plain, 0, 0, Read::Short, kShortMin, kShortMax, false},
    // The background kits of the view menu.
    {"Config", "ColorBackKitSel", Form::Plain, 0, 0, Read::Short, 0, 5, false},
    // The tachometer-mark settings: automatic or not, one of the two polarities.
    {"Otmetchick", "OtmetchickAuto", Form::Plain, 0, 0, Read::Whole, 0, 1, false},
    {"Otmetchick", "OtmetchickDirect", Form::Plain, 0, 0, Read::Whole, 1, 1, true},
    // The spoke settings.
    {"FormaRotor", "SpicaN", Form::Plain, 0, 0, Read::Whole, 1, kSpokesMax, false},
    {"FormaRotor", "SpicaP", Form::Plain, 0, 0, Read::Whole, 1, kSpokePoleMax, false},
    {"FormaRotor", "SpicaD", Form::Plain, 0, 0, Read::Whole, 0, 1, false},
    // The marker table.
    {"Marker", "MarkerN", Form::Plain, 0, 0, Read::Whole, 0, kMarkersMax, false},
};

// The whole number that follows a key's name from `at` on (digits only, no sign, no leading zero
// but "0" itself); -1 when there is none. `end` receives where it ends.
int numberAt(const QString &key, qsizetype at, qsizetype &end)
{
    end = at;
    while (end < key.size() && key[end].isDigit() && key[end].unicode() < 128)
        ++end;
    const qsizetype digits = end - at;
    if (digits == 0 || digits > 4 || (digits > 1 && key[at] == QLatin1Char('0')))
        return -1;
    return key.mid(at, digits).toInt();
}

// Whether `key` names the rule's key; its channel into `channel`.
bool matches(const Rule &r, const QString &key, int &channel)
{
    channel = 0;
    const QLatin1StringView name(r.key);
    if (!key.startsWith(name, Qt::CaseInsensitive))
        return false;
    if (r.form == Form::Plain)
        return key.size() == name.size();
    qsizetype end = 0;
    const int n = numberAt(key, name.size(), end);
    switch (r.form) {
    case Form::Plain:
        break;
    case Form::Channel:
        channel = n;
        return end == key.size() && n >= 1 && n <= 32;
    case Form::Indexed:
        return end == key.size() && n >= r.first && n <= r.last;
    case Form::Table: {
        if (n < r.first || n > r.last || end >= key.size() || key[end].toUpper() != QLatin1Char('N'))
            return false;
        qsizetype last = 0;
        channel = numberAt(key, end + 1, last);
        return last == key.size() && channel >= 1 && channel <= 32;
    }
    }
    return false;
}

} // namespace

std::span<const Rule> rules()
{
    return kRules;
}

const Rule *ruleFor(const QString &section, const QString &key, int *channel)
{
    int ch = 0;
    for (const Rule &r : kRules) {
        if (section.compare(QLatin1String(r.section), Qt::CaseInsensitive) != 0)
            continue;
        if (matches(r, key, ch)) {
            if (channel)
                *channel = ch;
            return &r;
        }
    }
    if (channel)
        *channel = 0;
    return nullptr;
}

std::optional<double> readValue(const Rule &rule, const QString &text)
{
    using namespace settingsText;
    const auto widened = [](const auto &v) { return v ? std::optional<double>(*v) : std::nullopt; };
    switch (rule.read) {
    case Read::Whole: return widened(toWhole(text));
    case Read::Short: return widened(toShort(text));
    case Read::Single: return widened(toSingle(text));
    case Read::Real: return widened(toDouble(text));
    case Read::Leading: return widened(leadingWhole(text));
    }
    return std::nullopt;
}

bool accepts(const Rule &rule, double value)
{
    if (!std::isfinite(value))
        return false;
    if (rule.minusOne && value == -1.0)
        return true;
    return value >= rule.lo && value <= rule.hi;
}

bool factorUsable(double ku)
{
    return std::isfinite(ku) && ku != 0.0;
}

std::optional<Entry> firstInvalid(const std::vector<Entry> &store)
{
    // Each key once, by its section and name in lower case, as the store finds it.
    QHash<QString, const Entry *> byKey;
    for (const Entry &e : store)
        byKey.insert(e.section.toLower() + QLatin1Char('/') + e.key.toLower(), &e);
    auto find = [&](const char *section, const QString &key) -> const Entry * {
        return byKey.value(QString::fromLatin1(section).toLower() + QLatin1Char('/') + key.toLower(), nullptr);
    };

    for (const Entry &e : store) {
        const Rule *rule = ruleFor(e.section, e.key);
        if (!rule)
            continue;
        const std::optional<double> v = readValue(*rule, e.text);
        if (!v || !accepts(*rule, *v))
            return e;
    }
    // A channel that is on (its key missing: on) with the factor 0 (missing: 10).
    for (int ch = 1; ch <= 32; ++ch) {
        const QString number = QString::number(ch);
        const Entry *on = find("Channel", QStringLiteral("Channel") + number);
        const Entry *ku = find("Channel", QStringLiteral("Ku") + number);
        if (!ku)
            continue;
        const bool channelOn = !on || settingsText::toWhole(on->text) == 1;
        const std::optional<float> factor = settingsText::toSingle(ku->text);
        if (channelOn && (!factor || !factorUsable(*factor)))
            return *ku;
    }
    return std::nullopt;
}

QString invalidMessage(const Entry &entry)
{
    return QStringLiteral("Конфигурация содержит недопустимое значение:") + QLatin1Char('\n') + QLatin1Char('[') +
           entry.section + QStringLiteral("] ") + entry.key + QStringLiteral(" = ") + entry.text + QLatin1Char('\n') +
           QStringLiteral("Конфигурация не открыта, настройки не изменены.");
}

} // namespace settinglimits
