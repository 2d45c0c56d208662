/*
 * Turns the result and per-channel flags of one ControlClearance call into warning texts for the
 * notice window. CheckOverloadClearance runs the kernel on the samples and settings in modValue,
 * warningLines chooses the texts, and channelList names the channels in them. No flags are kept
 * between calls, so each check reports only its own.
 */
#include "shell/overload.h"

#include "core/libraryBinding.h"
#include "core/modValue.h"
#include "reports/notice.h"

#include <QStringList>

namespace modOverload {

namespace {

// Only a flag equal to 1 counts: flags 3 and 7 give "3, 7". With none set the string is empty,
// which warningLines takes as no warning.
QString channelList(const Arr<int32_t, 1, 32> &flags)
{
    const long last = modValue.ChannelDifferential == 1 ? 16 : 32;
    QStringList numbers;
    for (long c = 1; c <= last; ++c)
        if (flags(c) == 1)
            numbers << QString::number(c);
    return numbers.join(QStringLiteral(", "));
}

} // namespace

// The gap lines don't depend on result: with result 0 and low(5) = 1, the low line still appears
// if its reminder is on.
WarningLines warningLines(int32_t result, const Arr<int32_t, 1, 32> &low, const Arr<int32_t, 1, 32> &high)
{
    const MeasurementState &s = modValue;
    WarningLines lines;
    if (result == 1 && s.ReminderOverload)
        lines.overload = QStringLiteral("ПЕРЕГРУЗКА !!!");
    if (s.ReminderClearenceMin) {
        const QString list = channelList(low);
        if (!list.isEmpty())
            lines.low = QStringLiteral("В канале №") + list + QStringLiteral(" возможно задевание датчика о вал!");
    }
    if (s.ReminderClearenceMax) {
        const QString list = channelList(high);
        if (!list.isEmpty())
            lines.high = QStringLiteral("В канале №") + list
                         + QStringLiteral(" возможно вал находится вне измеряемого диапазона!");
    }
    return lines;
}

void CheckOverloadClearance()
{
    MeasurementState &s = modValue;
    Arr<int32_t, 1, 32> low, high;
    // The gap of each code at its true size: the calibration level and Ku in the codes of the
    // channel's range.
    const int32_t r = dll::ControlClearance(rowsHeld(s), s.SignalData.data(), s.ChannelOn.data(),
                                            s.ChannelType.data(), kernelKS(s).data(), kernelKu(s).data(), s.Clearance,
                                            low.data(), high.data(), s.SignalPeak.data(), s.ValueClearenceMin,
                                            s.ValueClearenceMax);
    const WarningLines lines = warningLines(r, low, high);
    // Also true when flags are set but their reminders are off, so switching the reminders off
    // closes the notice at the next check.
    if (lines.empty()) {
        CloseNotice();
        return;
    }
    UpdateNotice(lines.overload, lines.low, lines.high);
}

} // namespace modOverload
