// Points the settings store at a fresh temporary folder for the life of the object, so no test
// reads or writes the user's own settings; the previous folder comes back afterwards.
#pragma once

#include "platform/settings/settings.h"

#include <QTemporaryDir>

class TempSettingsStore {
public:
    TempSettingsStore() : previous_(settings::storeFolder()) { settings::setStoreFolder(dir_.path()); }
    ~TempSettingsStore() { settings::setStoreFolder(previous_); }
    TempSettingsStore(const TempSettingsStore &) = delete;
    TempSettingsStore &operator=(const TempSettingsStore &) = delete;

    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};
