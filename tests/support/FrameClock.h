// The clock text the time read-outs give a frame of a record: hh:mm:ss, then "." and the
// milliseconds when they are not 0, counted from the record's first frame at `rate` frames a second,
// worked out apart from the program's formatters.
#pragma once

#include <QString>

#include <cmath>
#include <cstdint>

inline QString frameClockText(int64_t frame, int64_t rate)
{
    const auto ms = static_cast<int64_t>(std::nearbyint(static_cast<double>(frame) * 1000 / static_cast<double>(rate)));
    const int64_t secs = ms / 1000;
    QString text = QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(secs / 3600),
                                     static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    if (ms % 1000 != 0)
        text += QString::asprintf(".%03lld", static_cast<long long>(ms % 1000));
    return text;
}
