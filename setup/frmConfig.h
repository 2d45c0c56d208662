// Named configurations "Конфигурации": the whole settings store of the program saved under a name
// the user chooses, one file per name in the folder `Configs` beside the program, and restored from
// it, which reloads the program's state. modReg holds the save and restore of the store.
//
// Modeless, one instance, owned by the main window.
#pragma once

#include "core/settingLimits.h"
#include "views/toolWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QListWidget;
class QPushButton;

namespace modReg {

// The whole store of application `keyPath` written to `fileName` (replaced only once the new file is
// complete), with the mark that tells a configuration (key ConfigurationFile of section Config, the
// application's name) set in the store first; false when it could not be written.
bool SaveRegistryKey(const QString &keyPath, const QString &fileName);
// The store of application `keyPath` replaced by the file's content; false, with the store untouched,
// for a file that is not a saved configuration (see isConfigurationFile) or holds an invalid value,
// which then goes to `invalid` (when given; reset otherwise).
bool RestoreRegistryKey(const QString &keyPath, const QString &fileName,
                        std::optional<settinglimits::Entry> *invalid = nullptr);
// Whether the file is a configuration of the program: store text throughout (UTF-8 lines of section
// headers and key=value entries, at most 16 MiB) holding the mark Save writes or, for one saved
// before the mark existed, the key GoodRun of section Config that every run writes.
bool isConfigurationFile(const QString &fileName);
// The first value of the configuration file that no dialog of the program sets (settinglimits), or
// none; RestoreRegistryKey refuses a file that holds one.
std::optional<settinglimits::Entry> invalidSetting(const QString &fileName);

} // namespace modReg

namespace configs {

// The folder of the configurations: `Configs` beside the program, unless pointed elsewhere (tests).
QString folder();
void setFolder(const QString &folder); // empty: beside the program again

// A name that may name a file in the folder: not empty, not "." or "..", no "/", "\", "*", "?" and no
// control character.
bool nameAllowed(const QString &name);
QString nameRefusal();

// The configurations in the folder: its regular files, sorted by name.
QStringList list(const QString &folder);

} // namespace configs

class frmConfig : public QWidget, public ToolWindow<frmConfig> {
    Q_OBJECT
public:
    struct Host {
        // After a configuration is restored: LoadConfigReg, RefreshToolbarMainMenu,
        // RefreshToolbarChannels, RefreshStatusBar, SetViewStyle, in this order.
        std::function<void()> reload;
    };

    static frmConfig *Show(QWidget *owner, Host host = {});

    // ---- Public methods ----
    void ConfigData();

    // ---- Event handlers ----
    void Form_Load();
    void cmdOpen_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void cmdRename_Click();
    void cmdClose_Click();

    // ---- Controls ----
    QListWidget *lstConfig = nullptr;
    QPushButton *cmdOpen = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdRename = nullptr;
    QPushButton *cmdClose = nullptr;

    QString folderPath() const { return folder_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    frmConfig(QWidget *owner, Host host);
    // The record in memory goes once a configuration is restored over it (see cmdOpen_Click).
    void openedOverRecord();
    QString selected() const;

    Host host_;
    QString folder_;
};
