// The console: a top-level text window that shows the rotor-shape report for reading, selecting
// and copying (white on black, read-only), with a status bar naming what it shows. It exists once;
// OutToConsole is its only writer.
#pragma once

#include <QString>
#include <QWidget>

class PanelBar;
class QPlainTextEdit;

class frmViewConsole : public QWidget {
    Q_OBJECT

public:
    // The loaded window, or nullptr.
    static frmViewConsole *instance();
    // The loaded window, loaded first when there is none.
    static frmViewConsole *load();
    ~frmViewConsole() override;

    // ---- Event handlers ----
    void Form_Load();
    void Form_Resize();
    void Form_Unload();

    // ---- Controls ----
    QPlainTextEdit *txtConsole = nullptr;
    PanelBar *StatusBar = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    frmViewConsole();
    bool loaded_ = false;
};

// Brings the console up (the open one gets the focus, else it is shown, modeless and without an
// owner), replaces its text and puts the caption into its status bar.
void OutToConsole(const QString &caption, const QString &text);
// The rotor-shape report into the console, captioned "Форма ротора".
void ReportFormaRotor();
// An open console that shows a rotor-shape report gets the report of the record in memory, where it
// differs, without being brought up.
void RefreshFormaRotorConsole();
