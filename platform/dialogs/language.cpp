#include "platform/dialogs/language.h"

#include "platform/dialogs/dialogs.h"

#include <QLocale>

namespace dialogs {

void useProgramLanguage()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    loadQtTranslations();
}

QStringView countForm(int64_t n, QStringView one, QStringView few, QStringView many)
{
    // The last two digits decide; 11 to 14 take the form of "many" whatever their last digit.
    const int64_t size = n < 0 ? -(n % 100) : n % 100;
    if (size >= 11 && size <= 14)
        return many;
    switch (size % 10) {
    case 1: return one;
    case 2:
    case 3:
    case 4: return few;
    default: return many;
    }
}

QString countText(int64_t n, QStringView one, QStringView few, QStringView many)
{
    return QString::number(n) + QLatin1Char(' ') + countForm(n, one, few, many).toString();
}

} // namespace dialogs
