// The file properties window "Свойства": the kind of the file whose data are in memory, where it
// comes from, its name, folder, format version, size, dates, the recording module's serial number
// and the kind of record. Modeless; the recompute refreshes it, so it follows each file opened.
#pragma once

#include "views/toolWindow.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
struct MeasurementState;

namespace fileProperty {

// The row of a known file kind; empty key for an ending the window does not know.
struct KindTexts {
    QString key;         // icon key: "vnx", "znt", "tvl", "wav"
    QString fileType;    // txtFileType
    QString application; // txtApplication
    QString system;      // txtSystem
};
// By the last three characters of the file name, in lower case.
KindTexts kindTexts(const QString &fileName);

// "1 234 567 байт".
QString sizeText(int64_t bytes);

// Everything the window shows but the kind texts. A path naming no file keeps its name and folder
// and leaves size and dates empty.
struct Fields {
    QString fileName, fileDir, version, size, dateCreate, dateEdit, serial, recordKind;
};
Fields fields(const QString &path, const MeasurementState &s);

} // namespace fileProperty

class frmViewFileProperty : public QWidget, public ToolWindow<frmViewFileProperty> {
    Q_OBJECT
public:
    static frmViewFileProperty *Show(QWidget *owner);
    ~frmViewFileProperty() override;

    void OutData();
    void Form_Load();
    void Form_Unload();
    void cmdClose_Click();

    QLabel *imgTypeFile = nullptr;
    QLineEdit *txtFileType = nullptr;
    QLineEdit *txtApplication = nullptr;
    QLineEdit *txtSystem = nullptr;
    QLineEdit *txtFileName = nullptr;
    QLineEdit *txtFileDir = nullptr;
    QLineEdit *txtVersion = nullptr;
    QLineEdit *txtFileSize = nullptr;
    QLineEdit *txtDateCreate = nullptr;
    QLineEdit *txtDateEdit = nullptr;
    QLineEdit *txtE140sn = nullptr;
    QLineEdit *txtSolidFile = nullptr;
    QPushButton *cmdClose = nullptr;

    QString iconKey() const { return icon_key_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmViewFileProperty(QWidget *owner);
    // Widens the fields (and the window) to their texts.
    void fitFieldsToTexts();
    QString icon_key_;
    bool unloaded_ = false;
};
