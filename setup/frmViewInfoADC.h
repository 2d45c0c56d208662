// The device information window "Информация АЦП": the library's version and the module's eight
// description texts, read once when the window opens, in one read-only text box. Modeless, one
// instance; closing all views closes it too.
#pragma once

#include <QWidget>

class QPlainTextEdit;

class frmViewInfoADC : public QWidget {
    Q_OBJECT

public:
    static frmViewInfoADC *Show(QWidget *owner);
    static frmViewInfoADC *instance();
    static void Unload();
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
