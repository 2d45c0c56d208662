#include "core/dialogParts.h"

#include "core/modHelpers.h"
#include "core/settingsText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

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

} // namespace dialogparts
