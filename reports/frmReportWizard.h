// The report wizard's five modal steps and the command that runs them ("Мастер протокола"): a
// folder and its data files, their order, the channels of the first file and their order, the
// parameters of each channel, a summary; then the protocol is written into a workbook, saved where
// the user chose on confirming the summary and opened in the spreadsheet application.
//
// Each step is left by Next (or OK), which sets WizardOK; by Back, which sets WizardOK and
// WizardBack; or by Cancel or closing, which sets neither. What the steps show and how their lists
// change comes from reports/reportWizard.h.
#pragma once

#include "reports/reportWizard.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

// Step 1: the folder whose data files the protocol covers.
class frmReport01Files : public QDialog {
    Q_OBJECT
public:
    explicit frmReport01Files(QWidget *owner = nullptr);

    void Form_Load();
    void cmbTypeFiles_Click();
    void drvReport_Change();
    void dirListReport_Change();
    void cmbNext_Click();
    void cmdCancel_Click();

    // The folder list's path, and choosing a folder in it.
    QString folder() const { return folder_; }
    void setFolder(const QString &path);

    QLabel *lblInfo = nullptr;
    QComboBox *drvReport = nullptr;
    QTreeView *dirListReport = nullptr;
    QListWidget *filListReport = nullptr;
    QComboBox *cmbTypeFiles = nullptr;
    QPushButton *cmbNext = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void fillFiles();

    QFileSystemModel *folders_ = nullptr;
    QString folder_;
};

// Steps 2 to 4: a list to order and trim.
class ReportListStep : public QDialog {
    Q_OBJECT
public:
    // The list's entries as the step's load puts them in.
    virtual void BuildList() = 0;

    void Form_Load();
    void lstList_Click();
    void cmdUp_Click();
    void cmdDown_Click();
    void cmdRemove_Click();
    void cmdPrevious_Click();
    virtual void cmbNext_Click();
    void cmdCancel_Click();

    QStringList entries() const;

    QLabel *lblInfo = nullptr;
    QListWidget *lstList = nullptr;
    QPushButton *cmdUp = nullptr;
    QPushButton *cmdDown = nullptr;
    QPushButton *cmdRemove = nullptr;
    QPushButton *cmdPrevious = nullptr;
    QPushButton *cmbNext = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    ReportListStep(QWidget *owner, const QString &caption, const QString &info);
    void fill(const QStringList &entries);
    // Up, Down and Remove hand the changed list here: steps 2 and 3 write it into the shared state
    // at once, step 4 only when Next is pressed.
    virtual void storeList(const QStringList &) {}
    // Whether Next stays enabled when the list opens empty.
    virtual bool nextWhenEmpty() const { return false; }

private:
    void swapEntries(int a, int b);
};

// Steps 2 and 3: a list the shared state keeps (the files, the channels), read by the load and
// written back by every change.
class ReportStoredListStep : public ReportListStep {
    Q_OBJECT
public:
    void BuildList() override;

protected:
    using Read = QStringList (*)(const MeasurementState &);
    using Write = void (*)(MeasurementState &, const QStringList &);
    // Builds the step and loads it.
    ReportStoredListStep(QWidget *owner, const char *name, const QString &caption, const QString &info, Read read,
                         Write write);
    void storeList(const QStringList &list) override;

private:
    Read read_;
    Write write_;
};

class frmReport02SelectFiles : public ReportStoredListStep {
    Q_OBJECT
public:
    explicit frmReport02SelectFiles(QWidget *owner = nullptr);
    // Opens the first file; a file not read keeps the step open.
    void cmbNext_Click() override;
};

class frmReport03SelectChannels : public ReportStoredListStep {
    Q_OBJECT
public:
    explicit frmReport03SelectChannels(QWidget *owner = nullptr);
};

class frmReport04SelectParameters : public ReportListStep {
    Q_OBJECT
public:
    explicit frmReport04SelectParameters(QWidget *owner = nullptr);
    void BuildList() override;
    // Stores the list as the channel's chosen names.
    void cmbNext_Click() override;

protected:
    bool nextWhenEmpty() const override { return true; }
};

class frmReport05OK : public QDialog {
    Q_OBJECT
public:
    explicit frmReport05OK(QWidget *owner = nullptr);

    void Form_Load();
    void cmdPrevious_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    QPlainTextEdit *txtInfo = nullptr;
    QPushButton *cmdPrevious = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
};

namespace wizard {

// Shows a step modal, owned by `owner`, and tells how it was left.
Outcome showStep(Step step, QWidget *owner);

// The command "Мастер протокола": refused while a measurement or a report runs; the unsaved-data
// question; the steps (through `show`, the modal windows when unset), the protocol's file asked on
// OK in step 5 (Cancel there shows step 5 again); then the protocol with its progress in the wait
// window, saved and opened, and "Протокол успешно сформирован." when it was written whole (with
// where it was written when no application opens it). ReportRunning is cleared on every way out.
void ReportMaster(QWidget *owner, const std::function<Outcome(Step)> &show = {});

} // namespace wizard
