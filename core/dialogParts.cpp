#include "core/dialogParts.h"

#include "core/modHelpers.h"
#include "core/settingsText.h"

#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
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

// Scrolls its tree to the chosen folder when the tree is shown or resized (once the layout has
// settled).
class ChosenFolderWatch final : public QObject {
public:
    explicit ChosenFolderWatch(QTreeView *tree) : QObject(tree), tree_(tree) { tree->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == tree_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
            QTimer::singleShot(0, this, [this] { showChosenFolder(tree_); });
        return false;
    }

private:
    QTreeView *tree_;
};

} // namespace

void showChosenFolder(QTreeView *tree)
{
    const QModelIndex chosen = tree ? tree->currentIndex() : QModelIndex();
    if (chosen.isValid() && tree->isVisible())
        tree->scrollTo(chosen, QAbstractItemView::PositionAtCenter);
}

void keepChosenFolderInView(QTreeView *tree, QFileSystemModel *model)
{
    if (!tree || !model)
        return;
    new ChosenFolderWatch(tree);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, [tree, model](const QString &loaded) {
        const QString chosen = model->filePath(tree->currentIndex());
        QString folder = QDir::cleanPath(loaded);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        if (!chosen.isEmpty() && (chosen + QLatin1Char('/')).startsWith(folder))
            showChosenFolder(tree);
    });
}

} // namespace dialogparts
