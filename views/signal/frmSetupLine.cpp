/*
 * Builds a modal dialog over the global modValue and keeps a working copy of one channel's colour
 * and two line widths until OK. Form_Load fills that copy; clicks on the palette cells reach
 * SelectColor through the event filter, and the spin boxes set the widths in their change
 * handlers. Both paths end in BuildLine, which redraws the previews and the colour code.
 * cmdOK_Click alone writes back to modValue.
 */
#include "views/signal/frmSetupLine.h"

#include "core/modValue.h"
#include "core/pictureBox.h"
#include "core/settingLimits.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace setupline {

// The index is split into three base-5 digits, one for each component, with red in the lowest
// byte. Index 37 gives a = 1, b = 2, c = 2, so red 64, green 128, blue 128. An index outside the
// palette is clamped to its nearest end.
int32_t cellColour(int index)
{
    index = std::clamp(index, 0, kCells - 1);
    const int a = index / 25;
    const int b = (index - 25 * a) / 5;
    const int c = index - 25 * a - 5 * b;
    auto part = [](int k) { return std::min(64 * k, 255); };
    return part(a) | (part(b) << 8) | (part(c) << 16);
}

// Puts the five 5 x 5 blocks of equal red side by side: a picks the block and c the column in it.
// Index 37 lands in column 7, and in row 2 by cellRow.
int cellColumn(int index)
{
    const int a = index / 25;
    const int c = index - 25 * a - 5 * ((index - 25 * a) / 5);
    return 5 * a + c;
}

int cellRow(int index)
{
    const int a = index / 25;
    return (index - 25 * a) / 5;
}

// The cells' colours all differ, so at most one matches. The match is exact: a colour between the
// palette steps gives no cell.
std::optional<int> cellOf(int32_t colour)
{
    for (int i = 0; i < kCells; ++i)
        if (cellColour(i) == colour)
            return i;
    return std::nullopt;
}

// The cast to unsigned keeps a minus sign out of the hexadecimal part. Red alone, 255, reads "255
// - H0000FF".
QString colourCode(int32_t colour)
{
    return QString::number(colour) + QStringLiteral(" - H") +
           QStringLiteral("%1").arg(static_cast<uint32_t>(colour), 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace setupline

namespace {

int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / 15.0));
}

QColor qcolour(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t channelOf(const MeasurementState &s)
{
    return std::clamp<int32_t>(s.LineChannel, 1, 32);
}

} // namespace

frmSetupLine::frmSetupLine(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Свойства линий"));
    setModal(true);
    setFixedSize(px(9480), px(4320));

    auto *frameColour = new QGroupBox(QStringLiteral("Цвет"), this);
    frameColour->setGeometry(px(120), px(60), px(9240), px(2160));
    lblColor.resize(setupline::kCells);
    for (int i = 0; i < setupline::kCells; ++i) {
        auto *cell = new QLabel(frameColour);
        cell->setGeometry(px(180 + 360 * setupline::cellColumn(i)), px(300 + 360 * setupline::cellRow(i)), px(255),
                          px(255));
        cell->setAutoFillBackground(true);
        QPalette pal = cell->palette();
        pal.setColor(QPalette::Window, qcolour(setupline::cellColour(i)));
        cell->setPalette(pal);
        cell->setCursor(Qt::PointingHandCursor);
        cell->installEventFilter(this);
        lblColor[static_cast<size_t>(i)] = cell;
    }

    auto *frameWidth = new QGroupBox(QStringLiteral("Толщина"), this);
    frameWidth->setGeometry(px(120), px(2280), px(6000), px(1440));
    // Builds one width row and hands its controls back through the reference parameters. The spin
    // box is 24 pixels high against the label's 20, so it starts 2 pixels (30 twips) higher to
    // share its centre line.
    auto row = [&](int y, const QString &caption, QSpinBox *&spin, QLabel *&value, PictureBox *&preview) {
        auto *label = new QLabel(caption, frameWidth);
        label->setGeometry(px(180), px(y), px(900), px(300));
        spin = new QSpinBox(frameWidth);
        spin->setRange(1, settinglimits::kLineWidthMax);
        spin->setSingleStep(1);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        spin->setGeometry(px(1140), px(y - 30), px(720), px(360));
        value = new QLabel(QStringLiteral("1"), frameWidth);
        value->setGeometry(px(1980), px(y), px(300), px(300));
        preview = new PictureBox(frameWidth);
        preview->setGeometry(px(2400), px(y - 30), px(3420), px(360));
        preview->setBackColor(Qt::white);
    };
    row(360, QStringLiteral("Сигнал"), scrLineSignal, lblLineSignal, pctLineSignal);
    row(900, QStringLiteral("Спектр"), scrLineSpectr, lblLineSpectr, pctLineSpectr);

    txtCodeColor = new QLineEdit(this);
    txtCodeColor->setGeometry(px(6300), px(2400), px(3060), px(330));
    txtCodeColor->setReadOnly(true);
    txtCodeColor->setToolTip(QStringLiteral("Цифровое значение (десятичное - шестнадцатеричное)"));

    cmdOK = new QPushButton(QStringLiteral("ОК"), this);
    cmdOK->setGeometry(px(6300), px(3240), px(1440), px(420));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    cmdCancel->setGeometry(px(7860), px(3240), px(1440), px(420));

    connect(cmdOK, &QPushButton::clicked, this, &frmSetupLine::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetupLine::cmdCancel_Click);
    connect(scrLineSignal, &QSpinBox::valueChanged, this, &frmSetupLine::scrLineSignal_Change);
    connect(scrLineSpectr, &QSpinBox::valueChanged, this, &frmSetupLine::scrLineSpectr_Change);

    // Comes last because it sets the spin boxes and draws into the preview boxes, which must exist
    // by then.
    Form_Load();
}

bool frmSetupLine::ShowModal(QWidget *owner)
{
    frmSetupLine dialog(owner);
    return dialog.exec() == QDialog::Accepted;
}

void frmSetupLine::Form_Load()
{
    const MeasurementState &s = modValue;
    channel_ = channelOf(s);
    // The palette, the cell of the channel's colour marked.
    mark(setupline::cellOf(s.ChannelColor(channel_)).value_or(-1));
    // The widths; the change handlers draw the previews.
    const int sig = std::clamp<int32_t>(s.ChannelLineWidthSignal(channel_), 1, settinglimits::kLineWidthMax);
    const int spe = std::clamp<int32_t>(s.ChannelLineWidthSpectr(channel_), 1, settinglimits::kLineWidthMax);
    scrLineSignal->setValue(sig);
    scrLineSpectr->setValue(spe);
    // setValue signals only a changed value, and the boxes start at 1, so a stored width of 1
    // would leave the handlers unrun. The direct calls cover that case.
    scrLineSignal_Change();
    scrLineSpectr_Change();
    // The sample line in the channel's colour.
    selected_ = s.ChannelColor(channel_);
    BuildLine();
}

// Takes the border off the other cells as it sets the new one, so at most one cell carries it; -1
// clears them all.
void frmSetupLine::mark(int index)
{
    marked_ = index;
    for (int i = 0; i < setupline::kCells; ++i) {
        QLabel *cell = lblColor[static_cast<size_t>(i)];
        cell->setFrameStyle(i == index ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
        cell->setLineWidth(i == index ? 2 : 0);
    }
}

void frmSetupLine::drawPreview(PictureBox *picture, int width)
{
    picture->Cls();
    QImage &img = picture->image();
    QPainter g(&img);
    g.setPen(QPen(qcolour(selected_), width, Qt::SolidLine, Qt::FlatCap));
    const int y = img.height() / 2;
    g.drawLine(0, y, img.width(), y);
    g.end();
    picture->update();
}

void frmSetupLine::BuildLine()
{
    drawPreview(pctLineSignal, signal_width_);
    drawPreview(pctLineSpectr, spectr_width_);
    txtCodeColor->setText(setupline::colourCode(selected_));
}

void frmSetupLine::SelectColor(int index)
{
    // Checked here because cellColour would clamp a wrong index to a real cell.
    if (index < 0 || index >= setupline::kCells)
        return;
    mark(index);
    selected_ = setupline::cellColour(index);
    BuildLine();
}

void frmSetupLine::lblColor_Click(int index)
{
    SelectColor(index);
}

void frmSetupLine::lblColor_DblClick(int index)
{
    SelectColor(index);
    cmdOK_Click();
}

void frmSetupLine::scrLineSignal_Change()
{
    signal_width_ = scrLineSignal->value();
    lblLineSignal->setText(QString::number(signal_width_));
    BuildLine();
}

void frmSetupLine::scrLineSpectr_Change()
{
    spectr_width_ = scrLineSpectr->value();
    lblLineSpectr->setText(QString::number(spectr_width_));
    BuildLine();
}

void frmSetupLine::cmdOK_Click()
{
    MeasurementState &s = modValue;
    // Without a marked cell the channel's colour is not in the palette and no other was picked, so
    // it stays as stored.
    if (marked_ >= 0)
        s.ChannelColor(channel_) = setupline::cellColour(marked_);
    s.ChannelLineWidthSignal(channel_) = scrLineSignal->value();
    s.ChannelLineWidthSpectr(channel_) = scrLineSpectr->value();
    accept();
}

void frmSetupLine::cmdCancel_Click()
{
    reject();
}

// Labels have no click signal, so their mouse events are caught here and turned into a cell index
// by position in lblColor. Qt sends the first release before the double click, so the cell is
// already selected when lblColor_DblClick confirms it.
bool frmSetupLine::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
        const auto it = std::find(lblColor.begin(), lblColor.end(), watched);
        if (it != lblColor.end()) {
            const int index = static_cast<int>(it - lblColor.begin());
            if (event->type() == QEvent::MouseButtonDblClick)
                lblColor_DblClick(index);
            else
                lblColor_Click(index);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
