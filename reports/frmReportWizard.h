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
    // Up and Down swap in the shared array and rebuild (steps 2, 3) or swap in the list (step 4).
    virtual void swapEntries(int a, int b);
    // Remove writes the list back into the shared array (steps 2, 3) or not (step 4).
    virtual void storeList(const QStringList &) {}
    // Whether Next stays enabled when the list opens empty.
    virtual bool nextWhenEmpty() const { return false; }
};

class frmReport02SelectFiles : public ReportListStep {
    Q_OBJECT
public:
    explicit frmReport02SelectFiles(QWidget *owner = nullptr);
    void BuildList() override;
    // Opens the first file; a file not read keeps the step open.
    void cmbNext_Click() override;

protected:
    void swapEntries(int a, int b) override;
    void storeList(const QStringList &list) override;
};

class frmReport03SelectChannels : public ReportListStep {
    Q_OBJECT
public:
    explicit frmReport03SelectChannels(QWidget *owner = nullptr);
    void BuildList() override;

protected:
    void swapEntries(int a, int b) override;
    void storeList(const QStringList &list) override;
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
