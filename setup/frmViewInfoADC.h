// The device information window "Информация АЦП": the library's version and the module's eight
// description texts, read once when the window opens, in one read-only text box. Modeless, one
// instance; closing all views closes it too.
#pragma once

#include "views/toolWindow.h"

#include <QWidget>

class QPlainTextEdit;

class frmViewInfoADC : public QWidget, public ToolWindow<frmViewInfoADC> {
    Q_OBJECT

public:
    static frmViewInfoADC *Show(QWidget *owner);
    ~frmViewInfoADC() override;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();

    QPlainTextEdit *txtInfo = nullptr;
    // The text built at opening (lines broken by CR LF).
    QString text() const { return text_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmViewInfoADC(QWidget *owner);
    QString text_;
};
