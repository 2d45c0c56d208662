/*
 * Moves 16 input and 16 output check boxes to and from the library as one packed word. Reading
 * goes from the library word through wordToBoxes to the input boxes; writing goes from the output
 * boxes through boxesToWord to the library. The slots that call the library keep its result in
 * status_ and show a message when it is not 0. The input boxes are a snapshot of the last
 * successful read and do not follow the lines by themselves.
 */
#include "setup/frmDigitalLines.h"

#include "core/libraryBinding.h"
#include "core/modError.h"
#include "setup/deviceTools.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmDigitalLines::frmDigitalLines(QWidget *owner) : QWidget(owner, Qt::Dialog)
{
    // The window is deleted once closed, so a pointer kept from Show must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Цифровые линии"));
    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Both frames lay out their 16 boxes alike, channels 1-8 in the first column and 9-16 in the
    // second, so that the columns of "Вход" and "Выход" line up; the frame's other controls take
    // a row of their own below the boxes, across both columns, and widen neither of them.
    auto frame = [&](const QString &title, std::vector<QCheckBox *> &boxes) {
        auto *box = new QGroupBox(title, this);
        auto *grid = new QGridLayout(box);
        boxes.resize(16);
        for (int i = 0; i < 16; ++i) {
            boxes[static_cast<size_t>(i)] = new QCheckBox(QStringLiteral("Канал №") + QString::number(i + 1), box);
            // Down first, then across: i = 10 (channel 11) goes to row 2, column 1.
            grid->addWidget(boxes[static_cast<size_t>(i)], i % 8, i / 8);
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        auto *row = new QHBoxLayout;
        // Row 8 is the first below the boxes. Controls added to this layout become children of the
        // group box, although they are created with the window as parent.
        grid->addLayout(row, 8, 0, 1, 2);
        outer->addWidget(box);
        return row;
    };
    QHBoxLayout *in = frame(QStringLiteral("Вход"), chkCnannelIn);
    cmdRead = new QPushButton(QStringLiteral("Чтение"), this);
    in->addStretch(1);
    in->addWidget(cmdRead);
    QHBoxLayout *out = frame(QStringLiteral("Выход"), chkCnannelOut);
    chkDigitalLinesEnable = new QCheckBox(QStringLiteral("Высокоимпендансное состояние"), this);
    out->addWidget(chkDigitalLinesEnable);
    out->addStretch(1);
    cmdRecord = new QPushButton(QStringLiteral("Запись"), this);
    out->addWidget(cmdRecord);
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    outer->addLayout(buttons);

    connect(cmdRead, &QPushButton::clicked, this, &frmDigitalLines::cmdRead_Click);
    connect(cmdRecord, &QPushButton::clicked, this, &frmDigitalLines::cmdRecord_Click);
    // clicked comes from the user and not from setChecked, so setting this box from code does not
    // reach the library.
    connect(chkDigitalLinesEnable, &QCheckBox::clicked, this, &frmDigitalLines::chkDigitalLinesEnable_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmDigitalLines::cmdClose_Click);
}

frmDigitalLines *frmDigitalLines::Show(QWidget *owner)
{
    return showOne([owner] { return new frmDigitalLines(owner); });
}

void frmDigitalLines::cmdRead_Click()
{
    int32_t word = 0;
    status_ = dll::DigitalLinesTtlIn(&word);
    if (status_ != 0) {
        // A failed read leaves the input boxes as they were.
        modError::ShowLibraryError(status_);
        return;
    }
    const std::array<bool, 16> boxes = devicetools::wordToBoxes(word);
    for (int i = 0; i < 16; ++i)
        chkCnannelIn[static_cast<size_t>(i)]->setChecked(boxes[static_cast<size_t>(i)]);
}

void frmDigitalLines::cmdRecord_Click()
{
    std::array<bool, 16> boxes{};
    for (int i = 0; i < 16; ++i)
        boxes[static_cast<size_t>(i)] = chkCnannelOut[static_cast<size_t>(i)]->isChecked();
    // All 16 states go out in one word, so changing one line also resends the other fifteen as
    // they are ticked now.
    status_ = dll::DigitalLinesTtlOut(devicetools::boxesToWord(boxes));
    if (status_ != 0)
        modError::ShowLibraryError(status_);
}

void frmDigitalLines::chkDigitalLinesEnable_Click()
{
    status_ = dll::DigitalLinesEnableTtlOut(chkDigitalLinesEnable->isChecked() ? -1 : 0);
    if (status_ != 0)
        modError::ShowLibraryError(status_);
}

void frmDigitalLines::cmdClose_Click()
{
    close();
}
