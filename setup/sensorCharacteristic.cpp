/*
 * Turns level codes read at successive 500 µm gaps into segment sensitivities, and these into a
 * recommended sensitivity with the range it holds for. segmentKu yields the values that faulty
 * tests and recommend averages; infoText and report put results into Russian text with CR LF line
 * breaks. Nothing is kept between calls.
 */
#include "setup/sensorCharacteristic.h"

#include "core/modFormat.h"
#include "core/modValue.h"
#include "core/settingsText.h"

#include <algorithm>
#include <cmath>

namespace sensorchar {

// The sensitivity is positive when the level falls as the gap grows. A fall of 3210 codes gives
// 3210 x 1.25 / 500 = 8.025, cut to 8.02.
float segmentKu(int16_t previousLevel, int16_t level)
{
    // The levels are codes at ±10 V, as the module is read here.
    const float raw =
        static_cast<float>((static_cast<double>(previousLevel) - level) * kMilliVoltsPerCodeWidest / 500.0);
    return static_cast<float>(std::floor(static_cast<double>(raw) * 100.0) / 100.0);
}

bool faulty(float ku)
{
    return ku < 0.01f;
}

QString levelText(int16_t code)
{
    // floor goes towards minus infinity, so code 3 (3.75 mV) shows 3 and code -1 (-1.25 mV) shows
    // -2.
    return QString::number(static_cast<int64_t>(std::floor(code * kMilliVoltsPerCodeWidest)));
}

namespace {
// Whole percent by which ku differs from mean: 8 against 9 gives -11. The mean must not be zero,
// which the callers check.
int32_t deviation(float ku, float mean)
{
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(ku) / mean * 100.0 - 100.0));
}
} // namespace

Recommendation recommend(const std::vector<float> &kuSteps, int32_t spread)
{
    spread = std::max(spread, 0);
    Recommendation r{kuSteps.empty() ? 0.0f : kuSteps.front(), 500, {}};
    const size_t k = kuSteps.size();
    // A refused length does not end the search, since a longer run can pass again. With 10, 10, 8,
    // 8 and a spread of 12, three segments fail (8 is -14 % from 9.33), but four pass at ±11 %
    // from 9, giving ku 9 and range 2000.
    for (size_t i = 1; i <= k; ++i) {
        float sum = 0.0f;
        for (size_t j = 0; j < i; ++j)
            sum += kuSteps[j];
        const float mean = sum / static_cast<float>(i);
        bool refused = false;
        for (size_t j = 0; j < i && mean != 0.0f; ++j)
            if (std::abs(deviation(kuSteps[j], mean)) > spread)
                refused = true;
        if (!refused && mean != 0.0f) {
            r.ku = mean;
            r.range = static_cast<int32_t>(i) * 500;
        }
    }
    // Segments beyond the chosen range get a spread as well, so the list is as long as kuSteps.
    for (size_t j = 0; j < k; ++j)
        r.spreads.push_back(r.ku != 0.0f ? deviation(kuSteps[j], r.ku) : 0);
    return r;
}

QString infoText(const Recommendation &r, int32_t spread)
{
    return QStringLiteral("Рекомендуемый Ку = ") + formatStandard(r.ku) + QStringLiteral(",\r\n") +
           QStringLiteral("для диапазона 0-") + QString::number(r.range) + QStringLiteral(" мкм\r\n") +
           QStringLiteral("при допустимом отклонении: ±") + QString::number(spread) + QStringLiteral("%");
}

QString report(const QString &date, const QString &time, int channel, const QString &sensor,
               const std::array<std::array<QString, 4>, 12> &table, const QString &remark)
{
    const QString tab = QStringLiteral("\t"), crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("Дата: ") + date + tab + QStringLiteral("Время: ") + time + crlf;
    out += QStringLiteral("Канал №") + QString::number(channel) + tab + QStringLiteral("Датчик: ") + sensor + crlf;
    for (const auto &row : table) {
        QString ku = row[2];
        // Only cells that read as a number are reformatted; a caption or an empty cell stays as it
        // is.
        if (const auto v = settingsText::toDouble(ku))
            ku = formatStandard(*v);
        out += row[0] + tab + row[1] + tab + ku + tab + row[3] + crlf;
    }
    return out + remark;
}

} // namespace sensorchar
