// The main window's side of paging through a continuous record: the eight page and scale commands
// of the View > Блоки menu and the main toolbar, the page reader, and the page controls (the two
// fields on the main toolbar, the paging buttons and menu items). What they show and do is worked
// out in datafiles/paging.h; here it is applied to the widgets.
#include "shell/frmMain.h"

#include "core/modValue.h"
#include "datafiles/paging.h"
#include "shell/commandTable.h"
#include "shell/toolbars.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

QLineEdit *pagingField(const QString &name, int width, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(width);
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

} // namespace

void frmMain::buildPaging()
{
    auto *bar = qobject_cast<MainToolbar *>(ToolbarMain);
    txtBlock = pagingField(QStringLiteral("txtBlock"), 84, bar);
    txtSolidBlockM = pagingField(QStringLiteral("txtSolidBlockM"), 56, bar);
    txtBlockAction_ = bar->placeField(txtBlock, {QStringLiteral("Block1"), QStringLiteral("Block2"),
                                                 QStringLiteral("Block3")});
    txtSolidBlockMAction_ = bar->placeField(txtSolidBlockM, {QStringLiteral("Block5"), QStringLiteral("Block6")});
    RefreshToolbarMainMenuSolidBlock();
}

// ---- The commands ----

void frmMain::mnuViewBlockFirst_Click()
{
    paging::BlockFirst(modValue);
    SubReadSolidBlock();
}

void frmMain::mnuViewBlockPrevious_Click()
{
    paging::BlockPrevious(modValue);
    SubReadSolidBlock();
}

void frmMain::mnuViewBlockNext_Click()
{
    paging::BlockNext(modValue);
    SubReadSolidBlock();
}

void frmMain::mnuViewBlockLast_Click()
{
    paging::BlockLast(modValue);
    SubReadSolidBlock();
}

void frmMain::mnuViewBlockMin_Click()
{
    paging::BlockMin(modValue);
    SubReadSolidBlock();
}

void frmMain::mnuViewBlockMinus_Click()
{
    paging::BlockMinus(modValue);
    SubReadSolidBlock();
}

void frmMain::mnuViewBlockPlus_Click()
{
    paging::BlockPlus(modValue);
    SubReadSolidBlock();
}

void frmMain::mnuViewBlockMax_Click()
{
    paging::BlockMax(modValue);
    SubReadSolidBlock();
}

void frmMain::SubReadSolidBlock()
{
    paging::SubReadSolidBlock();
}

// ---- The page controls ----

void frmMain::RefreshToolbarMainMenuSolidBlock()
{
    auto *bar = qobject_cast<MainToolbar *>(ToolbarMain);
    if (!bar || !txtBlock)
        return;
    const QAction *record = menuItem(QStringLiteral("mnuFileRecord"));
    const paging::SolidBlockControls c = paging::solidBlockControls(modValue, record && record->isChecked());

    setItemEnabled(QStringLiteral("mnuFileSave"), -1, c.save);
    if (QAction *save = bar->button(QStringLiteral("Save")))
        save->setEnabled(c.save && commands::available(u"mnuFileSave"));

    const struct {
        const char *item;
        const char *key;
        bool enabled;
    } commandsOfPaging[] = {
        {"mnuViewBlockFirst", "BlockFirst", c.first},  {"mnuViewBlockPrevious", "BlockPrevious", c.previous},
        {"mnuViewBlockNext", "BlockNext", c.next},     {"mnuViewBlockLast", "BlockLast", c.last},
        {"mnuViewBlockMin", "BlockMin", c.min},        {"mnuViewBlockMinus", "BlockMinus", c.minus},
        {"mnuViewBlockPlus", "BlockPlus", c.plus},     {"mnuViewBlockMax", "BlockMax", c.max},
    };
    for (const auto &row : commandsOfPaging) {
        const QString item = QString::fromLatin1(row.item);
        setItemEnabled(item, -1, row.enabled);
        if (QAction *button = bar->button(QString::fromLatin1(row.key))) {
            button->setEnabled(row.enabled && commands::available(item));
            button->setVisible(c.visible);
        }
    }

    txtBlock->setEnabled(c.pageField);
    txtBlock->setText(c.pageText);
    txtBlockAction_->setVisible(c.visible);
    txtSolidBlockM->setEnabled(c.scaleField);
    txtSolidBlockM->setText(c.scaleText);
    txtSolidBlockMAction_->setVisible(c.visible);
    // The spacers "Block1" to "Block3", "Block5" and "Block6" stay hidden under the two fields.
    for (const char *separator : {"Block4", "Block7"})
        if (QAction *a = bar->button(QString::fromLatin1(separator)))
            a->setVisible(c.visible);

    if (QMenu *blocks = menu(QStringLiteral("mnuViewBlock")))
        blocks->menuAction()->setVisible(c.visible);
    if (QAction *statusFile = menuItem(QStringLiteral("mnuViewStatusFile")))
        statusFile->setVisible(c.visible);
}
