/*
 * Passes the store's folder to the shared warning when a write failed.
 */
#include "setup/storeWarning.h"

#include "core/modConfig.h"
#include "platform/settings/settings.h"

namespace storeWarning {

void showUnless(bool stored)
{
    if (!stored)
        ShowSettingsNotWritten(settings::storeFolder());
}

} // namespace storeWarning
