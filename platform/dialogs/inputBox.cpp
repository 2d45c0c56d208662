/*
 * Builds a modal dialog on the stack, runs it and turns its outcome into an optional text. The
 * prompt is first measured unwrapped, boxTextWidth turns that into a width the screen can hold,
 * and the label is fixed to it before the dialog is shown.
 */
#include "platform/dialogs/inputBox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

int boxTextWidth(int oneLineWidth, int screenWidth, int besideText)
{
    // On a 1920-pixel screen with 50 pixels beside the text, wrapAt is 960: a 300-pixel prompt
    // keeps 300, a 5000-pixel one wraps at 960. On a 600-pixel screen half is only 300, so 360 is
    // used.
    constexpr int kLeastWrapWidth = 360;
    const int room = std::max(1, screenWidth - besideText);
    const int wrapAt = std::min(std::max(screenWidth / 2, kLeastWrapWidth), room);
    return std::max(1, std::min(oneLineWidth, wrapAt));
}

std::optional<QString> showInputBox(const InputRequest &request, QWidget *parent)
{
    QDialog box(parent);
    box.setWindowTitle(request.title);
    QString prompt = request.prompt;
    // Done before the label is made and measured, so both see the same line breaks.
    prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto *label = new QLabel(prompt, &box);
    label->setObjectName(QStringLiteral("prompt"));
    // Keeps a prompt that contains tags from being shown as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto *entry = new QLineEdit(request.defaultText, &box);
    entry->setObjectName(QStringLiteral("entry"));
    entry->selectAll();
    auto *buttons = new QDialogButtonBox(&box);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    auto *layout = new QVBoxLayout(&box);
    layout->addWidget(label);
    layout->addWidget(entry);
    layout->addWidget(buttons);

    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const QMargins margins = layout->contentsMargins();
    // The box's margins and a window frame's borders on both sides.
    const int beside = margins.left() + margins.right() + 2 * 8;
    // No wrap flag is passed and the rectangle is over a million pixels wide, so only the prompt's
    // own line breaks split it.
    const int oneLine = label->fontMetrics().boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextExpandTabs, prompt).width();
    label->setFixedWidth(boxTextWidth(oneLine, screenWidth, beside));
    entry->setFocus();
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepting an empty entry gives an empty string, which differs from the empty optional of a
    // cancelled box.
    return entry->text();
}

} // namespace dialogs
