// The object data dialog "Описание режима": the station, the unit number, the operating regime, 27
// readings of the unit's state and a free-text note, which every data file written carries. Apply
// stores them (SaveConfig) and shows station, unit and regime in the main status bar.
//
// Modeless, one instance, owned by the main window; opened from the setup menu and from the status
// bar's station, unit and regime panels, which also choose the field that gets the focus each time the
// window becomes active (SetupObjectFocus).
#pragma once

#include "core/blanks.h"
#include "views/toolWindow.h"

#include <QString>
#include <QStringList>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace setupObject {

inline constexpr int kReadings = 27; // Remark(0..26); Remark(27) is the note

// The captions of the readings 0..26.
QStringList readingCaptions();
// The unit items "1" .. "23".
QStringList unitItems();
// The unit a text gives: the number rounded to a whole number (a half to the even neighbour); 0 for
// text that is no number or lies outside 32 bits.
int32_t unitOf(const QString &text);
// The unit field's text: empty for 0.
QString unitText(int32_t unit);
// A text without leading and trailing blanks (blanks inside stay).
using blanks::trimBlanks;

} // namespace setupObject

class frmSetupObject : public QDialog, public ToolWindow<frmSetupObject> {
    Q_OBJECT
public:
    struct Host {
        std::function<void()> RefreshStatusBar;
    };

    static frmSetupObject *Show(QWidget *owner, Host host = {});
    static void Unload();

    // ---- Event handlers ----
    void Form_Load();
    void Form_Activate();
    void cmdClear_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // ---- Controls ----
    QComboBox *cmbStation = nullptr;
    QComboBox *cmbAgregat = nullptr;
    QComboBox *cmbMode = nullptr;
    std::vector<QLineEdit *> txtData;     // 0..26
    QPlainTextEdit *txtNote = nullptr;    // txtData(27)
    QPushButton *cmdClear = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QLabel *Image1 = nullptr; // the window's icon

    // Every way of closing (OK, Cancel, Esc, the title bar) ends here.
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmSetupObject(QWidget *owner, Host host);
    Host host_;
};
