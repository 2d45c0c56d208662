// The channel import window "Импорт": copies one channel, its samples and its settings, from
// another data file of the program's own format into a chosen channel of the measurement in
// memory, so that one record can be assembled from channels measured in separate runs.
#pragma once

#include "core/modValue.h"
#include "datafiles/channelImport.h"
#include "datafiles/header.h"
#include "views/toolWindow.h"

#include <QString>
#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;


class frmImport : public QWidget, public ToolWindow<frmImport> {
    Q_OBJECT
public:
    struct Host {
        std::function<bool()> running;          // a measurement runs: nothing is imported
        std::function<void()> refresh;          // main menu, channel bar and status bar
    };

    static frmImport *Show(QWidget *owner, Host host);

    void ListBuild();
    void Form_Load();
    void cmdOpen_Click();
    void cmdOK_Click();
    void cmdClose_Click();

    QListWidget *lstSource = nullptr;
    QListWidget *lstDestination = nullptr;
    QPushButton *cmdOpen = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdClose = nullptr;

    // The source file opened last with success (empty before).
    QString sourcePath() const { return source_path_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    frmImport(QWidget *owner, Host host);
    void failureEnd();
    void updateImportEnabled();
    bool refusedForContinuousMemory();
    Host host_;
    vnx::HeaderRecord source_{};
    QString source_path_;
    bool opened_ = false;
};
