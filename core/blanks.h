// Fields typed in the dialogs and texts stored in records pad with blanks (0x20 only): these lose
// their leading and trailing blanks; tabs, line ends and blanks inside stay as they are.
// Header only, so that the file readers built on their own need no further source.
#pragma once

#include <QString>

namespace blanks {

inline QString trimBlanks(const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

} // namespace blanks
