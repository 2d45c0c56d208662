// The parts the settings dialogs repeat: the row of Apply, OK and Cancel, and the fields that take
// numbers (the keys they accept, the selection on focus, the number they hold).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

class QFileSystemModel;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTreeView;
class QWidget;

namespace dialogparts {

struct ButtonRow {
    QPushButton *apply = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QHBoxLayout *layout = nullptr; // the leading button, a stretch, then the three
};

struct ButtonHandlers {
    std::function<void()> apply, ok, cancel;
    // OK answers the Enter key; otherwise no button of the row does.
    bool okDefault = false;
};

// "Применить", "ОК" and "Отмена" of `dialog` (named cmdApply, cmdOK, cmdCancel), each wired to its
// handler, at the right of a row; `leading` (a dialog's own button, such as a reset) stands at its
// left.
ButtonRow buttonRow(QWidget *dialog, ButtonHandlers handlers, QPushButton *leading = nullptr);

// The same row for a dialog whose buttons are its members cmdApply, cmdOK and cmdCancel and whose
// handlers are cmdApply_Click, cmdOK_Click and cmdCancel_Click: sets the members, returns the row.
template <class Dialog>
QHBoxLayout *applyOkCancel(Dialog *dialog, QPushButton *leading = nullptr, bool okDefault = false)
{
    const ButtonRow row = buttonRow(dialog,
                                    {[dialog] { dialog->cmdApply_Click(); }, [dialog] { dialog->cmdOK_Click(); },
                                     [dialog] { dialog->cmdCancel_Click(); }, okDefault},
                                    leading);
    dialog->cmdApply = row.apply;
    dialog->cmdOK = row.ok;
    dialog->cmdCancel = row.cancel;
    return row.layout;
}

// The whole text of `field` is selected each time it gets the focus.
void selectAllOnFocus(QLineEdit *field);
// `field` takes numbers: only the keys FilterNumericKey lets through, and the whole text selected
// on focus.
void numberField(QLineEdit *field);

// The whole number a field holds: its text (decimal comma or point) rounded to a whole number, a
// half to the even neighbour; nothing for other text and for numbers outside lo..hi.
std::optional<int32_t> fieldWhole(const QString &text, int32_t lo = std::numeric_limits<int32_t>::min(),
                                  int32_t hi = std::numeric_limits<int32_t>::max());
// The number a field holds (decimal comma or point), or nothing.
std::optional<double> fieldNumber(const QString &text);

// A folder tree over a file system model keeps its chosen folder (its current index) in view: the
// model reads the folders in the background, so the rows above the chosen one come in (and are
// sorted) after it was chosen, and a tree that is hidden (on another tab, in a window not yet
// shown) has no height to scroll in. The tree scrolls the folder to its middle once it is shown or
// resized and whenever rows come in on the way to it, until the user scrolls, clicks or types in
// the tree.
void keepChosenFolderInView(QTreeView *tree, QFileSystemModel *model);
// Scrolls the tree to its chosen folder now, and keeps following it (after a folder was chosen
// from code).
void showChosenFolder(QTreeView *tree);

} // namespace dialogparts
