/*
 * Fills a grid of numbers per channel from the measurement state, lets key presses edit the cell
 * texts, and on Apply has those texts checked before the derived table stores them. Loading and
 * reloading share one fill, which fixes the channel list; from then on grid row 2 + i stands for
 * entry i of that list. Captions, values and Apply read the unit from the radio buttons each time.
 * Typed text lives only in the grid until Apply accepts it, so whatever rewrites the cells
 * discards it.
 */
#include "setup/setupGridDialog.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/windowPlace.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "views/spectral/spectrLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

using namespace setupgrid;

namespace {

// Design sizes are in twips, 15 to a pixel at 96 dpi: 225 gives 15 pixels and 1095 gives 73.
int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / 15.0));
}

// The hourglass for the length of Apply.
struct WaitPointer {
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time, and Qt keeps override cursors on a stack that
    // needs one restore per set.
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;
};

} // namespace

// Keeps a reference to the traits, so they must outlive the dialog. Only the controls are made
// here; rows and values wait for Form_Load, because filling calls virtual methods that the derived
// table supplies.
SetupGridDialog::SetupGridDialog(const TableTraits &traits, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), traits_(traits)
{
    // Closing also destroys the dialog, so nobody may hold on to its pointer after close().
    setAttribute(Qt::WA_DeleteOnClose);
    MSFlexGrid1 = new QTableWidget(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    MSFlexGrid1->horizontalHeader()->hide();
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setColumnCount(1 + traits.entries);
    MSFlexGrid1->installEventFilter(this);

    chkSave = new QCheckBox(QStringLiteral("Сохранение настроек как общих"), this);
    optType.push_back(new QRadioButton(QStringLiteral("Гармоника"), this));
    optType.push_back(new QRadioButton(QStringLiteral("Частота"), this));
    optType[0]->setChecked(true);
    // The clicked signal comes from the user and not from setChecked, so fill can set the unit
    // without saving it or redrawing the cells.
    for (int i = 0; i < 2; ++i)
        connect(optType[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] { optType_Click(i); });
    cmdClear = new QPushButton(QStringLiteral("Очистка"), this);
    cmdApply = new QPushButton(QStringLiteral("Применить"), this);
    cmdOK = new QPushButton(QStringLiteral("ОК"), this);
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    cmdOK->setDefault(true);
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

SetupGridDialog::~SetupGridDialog() = default;

Unit SetupGridDialog::unit() const
{
    return optType[1]->isChecked() ? Unit::Hertz : Unit::Harmonic;
}

QString SetupGridDialog::cellText(int row, int col) const
{
    const QTableWidgetItem *item = MSFlexGrid1->item(row, col);
    return item ? item->text() : QString();
}

// Creates the item on first use and hands it to the grid. Callers rely on this: they write a text,
// even an empty one, before they set a cell's colour or alignment.
void SetupGridDialog::setCellText(int row, int col, const QString &text)
{
    QTableWidgetItem *item = MSFlexGrid1->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        MSFlexGrid1->setItem(row, col, item);
    }
    item->setText(text);
}

// ---- Load, reload and unload ----

void SetupGridDialog::Form_Load()
{
    fill();
    openFlag() = true;
}

void SetupGridDialog::Reload()
{
    fill();
}

// Rebuilds the whole window from the state. The order matters: the channel list sets the row
// count, the unit must be chosen before captions and values are written in it, and the layout
// comes last because it measures the finished texts.
void SetupGridDialog::fill()
{
    const MeasurementState &s = modValue;
    MSFlexGrid1->clearContents();
    // A snapshot: a later change of the listed channels does not shift the row numbers until the
    // next fill.
    rowChannels_ = listedChannels(s);
    // The "Все" row, and a row per listed channel.
    MSFlexGrid1->setRowCount(2 + static_cast<int>(rowChannels_.size()));
    setCellText(1, 0, QStringLiteral("Все"));
    if (traits_.allLabelRight)
        MSFlexGrid1->item(1, 0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 1; c <= traits_.entries; ++c) {
        setCellText(1, c, QString());
        MSFlexGrid1->item(1, c)->setBackground(QColor(0xE0, 0xE0, 0xE0));
        MSFlexGrid1->item(1, c)->setForeground(Qt::black);
    }
    for (std::size_t i = 0; i < rowChannels_.size(); ++i) {
        const int ch = rowChannels_[i];
        const int row = 2 + static_cast<int>(i);
        const QColor color = spectrview::bgrColor(rowColor(s, ch));
        setCellText(row, 0, rowLabel(s, ch));
        // Starts at the label column so that it takes the channel's colour too. OutData later
        // changes only the texts, so the colours stay.
        for (int c = 0; c <= traits_.entries; ++c) {
            if (c > 0)
                setCellText(row, c, QString());
            MSFlexGrid1->item(row, c)->setForeground(color);
        }
    }
    // The first "Все" cell.
    MSFlexGrid1->setCurrentCell(1, 1);
    // The common-store box and the unit.
    chkSave->setChecked(savedAsCommon());
    // Only "1", with or without blanks around it, selects hertz; a missing or different value
    // means harmonic numbers.
    const QString stored = settings::GetSetting(kSettingsApp, QStringLiteral("Config"), unitKey(), QStringLiteral("0"));
    optType[stored.trimmed() == QLatin1String("1") ? 1 : 0]->setChecked(true);
    // The column captions and the values.
    OutCaptionCol();
    OutData();
    layOut();
}

void SetupGridDialog::layOut()
{
    // The design sizes in twips, grown where the font needs more room: rows at least as high as a
    // line of text and the grid as large as its rows and columns, so it needs no scroll bars.
    const QFontMetrics metrics = MSFlexGrid1->fontMetrics();
    // With a font 17 pixels high a row gets max(15, 21) = 21 pixels.
    const int rowHeight = std::max(px(225), metrics.height() + 4);
    // Columns at least as wide as their design and as their widest text.
    for (int c = 0; c <= traits_.entries; ++c) {
        int widest = px(c == 0 ? traits_.labelWidth : traits_.entryWidth);
        for (int r = 0; r < MSFlexGrid1->rowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(cellText(r, c)) + 10);
        MSFlexGrid1->setColumnWidth(c, widest);
    }
    for (int r = 0; r < MSFlexGrid1->rowCount(); ++r)
        MSFlexGrid1->setRowHeight(r, rowHeight);
    const int frame = 2 * MSFlexGrid1->frameWidth();
    int columns = 0;
    for (int c = 0; c < MSFlexGrid1->columnCount(); ++c)
        columns += MSFlexGrid1->columnWidth(c);
    int gridWidth = std::max(px(traits_.gridWidth), columns + frame);
    // Five rows (captions, "Все", three channels) have a design height of 1140 twips = 76 pixels;
    // at 21 pixels a row with a 1-pixel frame they need 107, so 107 is used.
    int gridHeight = std::max(px(MSFlexGrid1->rowCount() * 225 + 15), MSFlexGrid1->rowCount() * rowHeight + frame);
    // The window stays wholly on its owner's screen: on a low screen the grid is as high as the room
    // left beside the options and buttons, and scrolls.
    const int buttonHeight = std::max(px(375), cmdOK->sizeHint().height());
    // Top margin 8, gap 9, options row 24 and button strip 32 make 73 pixels with buttons 25 high.
    // These terms must match the positions and the window height set below, or the room for the
    // grid comes out wrong.
    const int besideGrid = px(120) + px(135) + px(360) + std::max(px(480), buttonHeight + px(105));
    const QMargins windowFrame = windowplace::frameMargins(this, windowplace::ownerOf(this));
    const int room = windowplace::toolWindowArea(windowplace::ownerOf(this)).height() - windowFrame.top() -
                     windowFrame.bottom() - besideGrid;
    const bool scrolls = room > 0 && gridHeight > room;
    if (scrolls) {
        // Keeps at least four rows in view, even when the room is smaller than that.
        gridHeight = std::max(room, 4 * rowHeight + frame);
        // Widens the grid by the scroll bar, which would otherwise cover part of the last column.
        gridWidth += MSFlexGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MSFlexGrid1);
    }
    MSFlexGrid1->setGeometry(px(120), px(120), gridWidth, gridHeight);
    MSFlexGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MSFlexGrid1->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

    const int right = px(120) + gridWidth;
    const int rowTop = px(120) + gridHeight + px(135);
    const int buttonsTop = rowTop + px(360);
    const auto wide = [](QWidget *w, int designTwips) { return std::max(px(designTwips), w->sizeHint().width()); };
    chkSave->setGeometry(px(120), rowTop, wide(chkSave, 2895), px(255));
    // The unit options and the buttons keep their order and end at the grid's right edge.
    int x = right;
    // Placed from right to left, hertz first. With the right edge at 500 and both 81 wide, hertz
    // starts at 419 and harmonic at 419 - 7 - 81 = 331.
    for (int i = 1; i >= 0; --i) {
        QRadioButton *o = optType[static_cast<std::size_t>(i)];
        const int w = wide(o, 1215);
        x -= w;
        o->setGeometry(x, rowTop, w, px(255));
        x -= px(105);
    }
    x = right;
    QPushButton *buttons[] = {cmdCancel, cmdOK, cmdApply, cmdClear};
    for (QPushButton *button : buttons) {
        const int w = wide(button, 1095);
        x -= w;
        button->setGeometry(x, buttonsTop, w, std::max(px(375), button->sizeHint().height()));
        x -= px(105);
    }
    // Reads the height of cmdOK, so it must follow the loop that sizes the buttons. The least
    // width is 577 pixels for seven entries and 457 otherwise.
    setFixedSize(std::max(px(traits_.entries == 7 ? 8655 : 6855), right + px(135)),
                 buttonsTop + std::max(px(480), cmdOK->height() + px(105)));
}

// Acts once per window: a repeated close must not clear the open flag or the instance again, since
// by then they may belong to a new window.
void SetupGridDialog::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    openFlag() = false;
    forgetInstance();
}

void SetupGridDialog::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

// ---- Captions and cells ----

void SetupGridDialog::OutCaptionCol()
{
    const QStringList &captions = unit() == Unit::Hertz ? traits_.hertzCaptions : traits_.harmonicCaptions;
    for (int c = 1; c <= traits_.entries; ++c) {
        // value() gives an empty caption when the list is shorter than the number of entries.
        setCellText(0, c, captions.value(c - 1));
        MSFlexGrid1->item(0, c)->setTextAlignment(Qt::AlignCenter);
    }
}

// Overwrites the channel rows with stored values, dropping unapplied typing there; the "Все" row
// is left alone.
void SetupGridDialog::OutData()
{
    const MeasurementState &s = modValue;
    for (std::size_t i = 0; i < rowChannels_.size(); ++i)
        for (int k = 1; k <= traits_.entries; ++k)
            setCellText(2 + static_cast<int>(i), k,
                        setupgrid::cellText(storedValue(k, rowChannels_[i]), unit(), s.FreqRotorN));
}

// The "Все" row is blanked where no text is given, but a channel missing from the cells, or
// entries beyond its list, keep what the grid shows.
void SetupGridDialog::showCells(const GridCells &cells)
{
    for (int k = 1; k <= traits_.entries; ++k)
        setCellText(1, k, cells.all.size() >= static_cast<std::size_t>(k) ? cells.all[static_cast<std::size_t>(k - 1)]
                                                                          : QString());
    for (std::size_t i = 0; i < rowChannels_.size(); ++i) {
        const auto it = cells.channels.find(rowChannels_[i]);
        if (it == cells.channels.end())
            continue;
        for (int k = 1; k <= traits_.entries && k <= static_cast<int>(it->second.size()); ++k)
            setCellText(2 + static_cast<int>(i), k, it->second[static_cast<std::size_t>(k - 1)]);
    }
}

// Collects the raw texts without checking them. Each listed channel gets exactly one text per
// entry, empty cells included, with entry k at index k - 1.
GridCells SetupGridDialog::readCells() const
{
    GridCells cells;
    for (int k = 1; k <= traits_.entries; ++k)
        cells.all.push_back(cellText(1, k));
    for (std::size_t i = 0; i < rowChannels_.size(); ++i) {
        std::vector<QString> &texts = cells.channels[rowChannels_[i]];
        for (int k = 1; k <= traits_.entries; ++k)
            texts.push_back(cellText(2 + static_cast<int>(i), k));
    }
    return cells;
}

// ---- Unit and keys ----

void SetupGridDialog::optType_Click(int Index)
{
    if (Index < 0 || Index > 1)
        return;
    optType[static_cast<std::size_t>(Index)]->setChecked(true);
    OutCaptionCol();
    OutData();
    layOut();
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), unitKey(), QString::number(Index));
}

void SetupGridDialog::MSFlexGrid1_KeyPress(int KeyAscii)
{
    const int row = MSFlexGrid1->currentRow();
    const int col = MSFlexGrid1->currentColumn();
    // Also covers a grid without a current cell, where row and column are -1.
    if (row < 1 || col < 1)
        return;
    const QString text = cellText(row, col);
    // Backspace drops the last character, so "12.5" becomes "12."; a cell holding only blanks is
    // left as it is.
    if (KeyAscii == 8) {
        if (!text.trimmed().isEmpty())
            setCellText(row, col, text.left(text.size() - 1));
        return;
    }
    const int key = FilterNumericKey(KeyAscii);
    // Control keys pass the filter but put no character into a cell.
    if (key >= 32)
        setCellText(row, col, text + QChar(static_cast<char16_t>(key)));
}

// 46 is the code eventFilter passes for Delete; it empties the whole cell, not one character.
void SetupGridDialog::MSFlexGrid1_KeyUp(int KeyCode, int)
{
    if (KeyCode != 46)
        return;
    const int row = MSFlexGrid1->currentRow();
    const int col = MSFlexGrid1->currentColumn();
    if (row >= 1 && col >= 1)
        setCellText(row, col, QString());
}

// Sees the grid's keys before the grid does. Returning true consumes a key; arrows, Enter and Ctrl
// combinations fall through, so moving between cells still works.
bool SetupGridDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MSFlexGrid1) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Backspace) {
                MSFlexGrid1_KeyPress(8);
                return true;
            }
            if (key->key() == Qt::Key_Delete)
                return true; // acts on release
            const QString text = key->text();
            if (text.size() == 1 && text.at(0).unicode() >= 32 && !(key->modifiers() & Qt::ControlModifier)) {
                MSFlexGrid1_KeyPress(text.at(0).unicode());
                return true;
            }
        } else if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            // A held key sends repeated releases; only the real one clears the cell.
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat()) {
                MSFlexGrid1_KeyUp(46, 0);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Buttons ----

void SetupGridDialog::cmdClear_Click()
{
    for (int r = 1; r < MSFlexGrid1->rowCount(); ++r)
        for (int c = 1; c <= traits_.entries; ++c)
            setCellText(r, c, QString());
}

void SetupGridDialog::cmdApply_Click()
{
    apply();
}

// Reads, checks, shows and then stores. A refused grid gives its message and returns before any
// cell is rewritten; the return value tells cmdOK_Click whether it may close.
bool SetupGridDialog::apply()
{
    const QStringList &captions = unit() == Unit::Hertz ? traits_.hertzCaptions : traits_.harmonicCaptions;
    const ApplyResult result = applyGrid(traits_, readCells(), unit(), modValue.FreqRotorN, captions);
    if (!result.ok) {
        dialogs::MsgBox(result.message, dialogs::vbExclamation, windowTitle());
        return false;
    }
    // Set after the message box, so that the hourglass does not cover it, and restored on every
    // way out of the method.
    const WaitPointer wait;
    showCells(result.shown);
    return applyResult(result);
}

void SetupGridDialog::cmdOK_Click()
{
    // A refused Apply keeps the window open, with what the user typed.
    if (apply())
        close();
}

// Discards unapplied typing, but does not undo an earlier Apply.
void SetupGridDialog::cmdCancel_Click()
{
    close();
}
