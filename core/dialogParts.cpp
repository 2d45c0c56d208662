#include "core/dialogParts.h"

#include "core/modHelpers.h"
#include "core/settingsText.h"

#include <QEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

namespace dialogparts {

namespace {

class SelectAllFilter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                // After the field's own focus handling, which would drop the selection.
                QMetaObject::invokeMethod(edit, [edit] { edit->selectAll(); }, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

ButtonRow buttonRow(QWidget *dialog, ButtonHandlers handlers, QPushButton *leading)
{
    ButtonRow row;
    row.apply = new QPushButton(QStringLiteral("Применить"), dialog);
    row.ok = new QPushButton(QStringLiteral("ОК"), dialog);
    row.cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    row.apply->setObjectName(QStringLiteral("cmdApply"));
    row.ok->setObjectName(QStringLiteral("cmdOK"));
    row.cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton *b : {leading, row.apply, row.ok, row.cancel})
        if (b && !(b == row.ok && handlers.okDefault))
            b->setAutoDefault(false);
    if (handlers.okDefault)
        row.ok->setDefault(true);
    QObject::connect(row.apply, &QPushButton::clicked, dialog, std::move(handlers.apply));
    QObject::connect(row.ok, &QPushButton::clicked, dialog, std::move(handlers.ok));
    QObject::connect(row.cancel, &QPushButton::clicked, dialog, std::move(handlers.cancel));

    row.layout = new QHBoxLayout;
    if (leading)
        row.layout->addWidget(leading);
    row.layout->addStretch(1);
    row.layout->addWidget(row.apply);
    row.layout->addWidget(row.ok);
    row.layout->addWidget(row.cancel);
    return row;
}

void selectAllOnFocus(QLineEdit *field)
{
    static SelectAllFilter filter;
    field->installEventFilter(&filter);
}

void numberField(QLineEdit *field)
{
    field->installEventFilter(numericKeyFilter());
    selectAllOnFocus(field);
}

std::optional<int32_t> fieldWhole(const QString &text, int32_t lo, int32_t hi)
{
    const std::optional<int32_t> v = settingsText::toWhole(text);
    if (!v || *v < lo || *v > hi)
        return std::nullopt;
    return v;
}

std::optional<double> fieldNumber(const QString &text)
{
    return settingsText::toDouble(text);
}

namespace {

// Keeps its tree's chosen folder in view while the model reads the folders on the way to it (rows
// come in and are sorted above it after it was chosen), and when the tree is shown or resized,
// until the user scrolls or clicks the tree himself.
class ChosenFolderWatch final : public QObject {
public:
    ChosenFolderWatch(QTreeView *tree, QFileSystemModel *model) : QObject(tree), tree_(tree), model_(model)
    {
        setObjectName(QStringLiteral("chosenFolderWatch"));
        for (QObject *watched : std::initializer_list<QObject *>{tree, tree->viewport(), tree->verticalScrollBar(),
                                                                   tree->horizontalScrollBar()})
            watched->installEventFilter(this);
        connect(model, &QFileSystemModel::rowsInserted, this, [this](const QModelIndex &parent) {
            if (onTheWay(parent))
                follow();
        });
        connect(model, &QFileSystemModel::layoutChanged, this, [this] { follow(); });
        connect(model, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
            if (onTheWay(model_->index(path)))
                follow();
        });
    }

    // The chosen folder was set from code: follow it again, and show it now.
    void restart()
    {
        following_ = true;
        reveal();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            if (watched == tree_)
                follow();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            following_ = false; // the user moves in the tree: it is his now
            break;
        default: break;
        }
        return false;
    }

private:
    // Whether `parent` is the chosen folder or a folder above it.
    bool onTheWay(const QModelIndex &parent) const
    {
        for (QModelIndex i = tree_->currentIndex(); i.isValid(); i = i.parent())
            if (i == parent)
                return true;
        return !parent.isValid() && tree_->currentIndex().isValid();
    }
    // Scrolls once the events in hand (more rows, a layout) have been handled.
    void follow()
    {
        if (!following_ || pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            if (following_)
                reveal();
        });
    }
    void reveal()
    {
        const QModelIndex chosen = tree_->currentIndex();
        if (chosen.isValid() && tree_->isVisible())
            tree_->scrollTo(chosen, QAbstractItemView::PositionAtCenter);
    }

    QTreeView *tree_;
    QFileSystemModel *model_;
    bool following_ = true;
    bool pending_ = false;
};

} // namespace

void showChosenFolder(QTreeView *tree)
{
    if (!tree)
        return;
    if (auto *watch = tree->findChild<ChosenFolderWatch *>(QStringLiteral("chosenFolderWatch"), Qt::FindDirectChildrenOnly))
        watch->restart();
    else if (tree->currentIndex().isValid() && tree->isVisible())
        tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void keepChosenFolderInView(QTreeView *tree, QFileSystemModel *model)
{
    if (tree && model)
        new ChosenFolderWatch(tree, model);
}

} // namespace dialogparts
