#include "platform/dialogs/language.h"

#include "platform/dialogs/dialogs.h"

#include <QLocale>

namespace dialogs {

void useProgramLanguage()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    loadQtTranslations();
}

} // namespace dialogs
