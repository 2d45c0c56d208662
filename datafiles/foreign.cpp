/*
 * Words the refusals of the foreign formats and holds the numeric and clearing helpers for loading
 * them. The helpers keep computed values within what the measurement's 16-bit codes and bounded
 * sample table can hold.
 */
#include "datafiles/foreign.h"

#include "core/modValue.h"
#include "core/settingsText.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace vnx {

QString foreignRefusalMessage(const ForeignRefusal &r, const QString &format, const QString &path)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString refused = QStringLiteral("Загрузка невозможна!");
    // The shared form for a bad value: the format and reason, the path, then the refusal, each on
    // its own line.
    auto damaged = [&](const QString &what) {
        return QStringLiteral("Файл %1 повреждён (%2)!").arg(format, what) + crlf + path + crlf + refused;
    };
    const QString value = settingsText::doubleText(r.value);
    switch (r.problem) {
    case ForeignProblem::None:
        return {};
    case ForeignProblem::CannotOpen:
        return QStringLiteral("Невозможно открыть файл!") + crlf + path;
    case ForeignProblem::ReadError:
        return QStringLiteral("Невозможно чтение файла!") + crlf + path;
    case ForeignProblem::Short:
        return QStringLiteral("Файл %1 короче своего заголовка и блоков данных!").arg(format) + crlf + path + crlf +
               refused;
    case ForeignProblem::NoBlock:
        return damaged(QStringLiteral("нет ни одного блока данных"));
    case ForeignProblem::ChannelNumber:
        return damaged(QStringLiteral("номер канала %1").arg(value));
    case ForeignProblem::ChannelType:
        return damaged(QStringLiteral("тип канала %1: %2").arg(r.channel).arg(value));
    case ForeignProblem::SampleCount:
        return damaged(QStringLiteral("число отсчётов %1").arg(value));
    case ForeignProblem::RotationFrequency:
        return damaged(QStringLiteral("частота вращения %1 Гц").arg(value));
    case ForeignProblem::Revolutions:
        return damaged(QStringLiteral("число оборотов %1").arg(value));
    case ForeignProblem::NominalSpeed:
        return damaged(QStringLiteral("номинальная частота вращения %1 об/мин").arg(value));
    case ForeignProblem::LineSpacing:
        return damaged(QStringLiteral("шаг спектральных линий %1 Гц").arg(value));
    case ForeignProblem::Derived:
        // A value that is infinite or not a number has no useful figure to show, so the text says
        // the rate is undefined.
        return damaged(std::isfinite(r.value) ? QStringLiteral("частота дискретизации %1 Гц").arg(value)
                                              : QStringLiteral("частота дискретизации не определена"));
    }
    return {};
}

int16_t saturatedCode(double x)
{
    // NaN must go first: it fails both range tests below and would reach the cast.
    if (std::isnan(x))
        return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limits are tested on the
    // double, since casting a value outside the 16-bit range is undefined; infinities end at the
    // limits too.
    const double r = std::nearbyint(x);
    if (r <= -32768.0)
        return -32768;
    if (r >= 32767.0)
        return 32767;
    return static_cast<int16_t>(r);
}

QString remarkSingle(float value)
{
    return settingsText::singleText(value);
}

bool sampleRateUsable(double freqDesc)
{
    return std::isfinite(freqDesc) && freqDesc >= 1.0 && freqDesc <= 2147483647.0;
}

void clearMeasurementForRecord(int32_t rows)
{
    using Samples = decltype(modValue.SignalData);
    // The rows ClearMeasurementData zeroes, bounded the same way.
    const auto cleared = static_cast<std::size_t>(std::clamp<long>(modValue.SignalDataN, 0, Samples::hi2));
    ClearMeasurementData();
    // `cleared` was taken before the call, so it does not depend on what the call leaves in
    // SignalDataN. With 1000 old rows and 1500 new ones, the memset below covers the 500 rows
    // after the first 1000; with 800 new ones it is skipped. Samples::rows is the number of codes
    // stored per sample row.
    const auto wanted = static_cast<std::size_t>(std::clamp<long>(rows, 0, Samples::hi2));
    if (wanted > cleared)
        std::memset(modValue.SignalData.data() + cleared * Samples::rows, 0, (wanted - cleared) * Samples::rows * sizeof(int16_t));
}

} // namespace vnx
