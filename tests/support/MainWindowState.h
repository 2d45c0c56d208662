// The state a test of the main window starts from and leaves behind. Start: no command overrides,
// the default view options, a fresh measurement state with its lookup tables, and a store (the
// test's own TempSettingsStore) that says the last run ended well, so no recovery question comes.
// Leave: the same resets without the store, for the next test.
#pragma once

#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"

namespace mainwindowstate {

inline void leave()
{
    commands::clearOverrides();
    viewopt::viewOptions().resetToDefaults();
    resetMeasurementState();
}

inline void start()
{
    leave();
    InitLookupTables();
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("GoodRun"), QStringLiteral("1"));
}

} // namespace mainwindowstate
