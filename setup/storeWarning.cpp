#include "setup/storeWarning.h"

#include "platform/dialogs/dialogs.h"

namespace storeWarning {

QString message()
{
    return QStringLiteral("Не удалось записать настройки: изменения действуют только до выхода из программы.");
}

void showUnless(bool stored)
{
    if (!stored)
        dialogs::MsgBox(message(), dialogs::vbExclamation, QStringLiteral("Внимание"));
}

} // namespace storeWarning
