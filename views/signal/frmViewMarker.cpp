/*
 * Shows the markers held in modValue as a table and lets the user add, edit and delete them. A
 * change goes to modValue first; then SetDataFlexGrid rebuilds the whole table from it, SaveMarker
 * stores it and redrawSignal repaints the signal view if that is shown. The current cell tells the
 * delete and double-click handlers what to act on. Grid rows are counted with the header as row 0,
 * so row r shows marker r. The window's place is read back on the first activation and stored once
 * at unload.
 */
#include "views/signal/frmViewMarker.h"

#include "core/modConfig.h"
#include "core/modValue.h"
#include "core/oledate.h"
#include "core/settingsText.h"
#include "core/windowPlace.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "reports/frmEditDateTime.h"
#include "shell/toolbarRules.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/signalDrawing.h"
#include "views/signal/signalEdit.h"
#include "views/signal/signalRender.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>

#include <cmath>

using namespace signaledit;

namespace {

constexpr int kTwips = 15;
// Both arrays go by column, 0 to 4. The loops over columns, setRow and the double-click handler
// use the same numbers, so a new column means a change in each of them.
const char *const kHeaders[] = {"№", "Время", "Описание", "Вид", "Сдвиг"};
const int kWidths[] = {300, 1650, 4650, 600, 600}; // twips

int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / static_cast<double>(kTwips)));
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment align)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A column as wide as its design and as its widest text, the header's included.
int columnWidthForTexts(const QTableWidget *grid, int column, int design)
{
    const QFontMetrics metrics = grid->fontMetrics();
    // The room a cell keeps on both sides of its text, and the grid line.
    const int room = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 4;
    // The design width is the floor for short texts. Cells without an item, as in the empty last
    // row, are passed over.
    int widest = std::max(design, grid->horizontalHeader()->sectionSizeHint(column));
    for (int r = 0; r < grid->rowCount(); ++r)
        if (const QTableWidgetItem *item = grid->item(r, column))
            widest = std::max(widest, metrics.horizontalAdvance(item->text()) + room);
    return widest;
}

QColor fromBgr(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

frmViewMarker::frmViewMarker(QWidget *owner, std::function<void()> refreshStatusBar)
    : QWidget(owner, Qt::Tool), refreshStatusBar_(std::move(refreshStatusBar))
{
    setObjectName(QStringLiteral("frmViewMarker"));
    setWindowTitle(QStringLiteral("Маркеры"));
    setAttribute(Qt::WA_DeleteOnClose);

    MSFlexGrid1 = new QTableWidget(1, 5, this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setWordWrap(false);
    for (int c = 0; c < 5; ++c)
        MSFlexGrid1->setColumnWidth(c, px(kWidths[c]));
    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->resize(px(1095), px(375));
        return b;
    };
    cmdAdd = button("cmdAdd", "Добавить");
    cmdDelete = button("cmdDelete", "Удалить");
    cmdClear = button("cmdClear", "Очистить");
    cmdClose = button("cmdClose", "Закрыть");
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    // The signal's row and column are not used: the mouse press has already made that cell
    // current, and the handler reads the current cell.
    connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { MSFlexGrid1_DblClick(); });
    resize(px(8400), px(4000));
    Form_Load();
}

// When the owner deletes the window without closing it, closeEvent does not run, so the place is
// stored here.
frmViewMarker::~frmViewMarker()
{
    if (!unloaded_)
        Form_Unload();
}

frmViewMarker *frmViewMarker::Show(QWidget *owner, std::function<void()> refreshStatusBar)
{
    return showOne([owner, &refreshStatusBar] { return new frmViewMarker(owner, std::move(refreshStatusBar)); });
}

// ---- Load, activation, size, unload ----

void frmViewMarker::Form_Load()
{
    // The table comes first: the column widths summed below are the ones fitted to its texts.
    SetDataFlexGrid();
    // The window opens as wide as its columns need.
    int columns = 2 * MSFlexGrid1->frameWidth() + MSFlexGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < 5; ++c)
        columns += MSFlexGrid1->columnWidth(c);
    if (columns > width())
        resize(columns, height());
    modValue.MarkerViewShown = true;
    firstActivation_ = true;
}

void frmViewMarker::Form_Activate()
{
    if (!firstActivation_)
        return;
    // Cleared before the window is placed, so that an activation during the move does not start
    // this again.
    firstActivation_ = false;
    // A missing entry, or one that is not a whole number, reads as -1, which the checks below
    // reject.
    auto read = [](const char *key) {
        return settingsText::toWhole(
                   settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QString::fromLatin1(key), QStringLiteral("-1")))
            .value_or(-1);
    };
    const int32_t x = read("ViewMarkerX"), y = read("ViewMarkerY"), w = read("ViewMarkerW"), h = read("ViewMarkerH");
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int64_t sw = static_cast<int64_t>(area.width()) * kTwips;
    const int64_t sh = static_cast<int64_t>(area.height()) * kTwips;
    // The stored place is the inner rectangle, as the unload stores it.
    QRect place = geometry();
    // Position and size are judged apart, so a bad one leaves the other in use. The top left
    // corner must lie more than 600 twips (40 pixels) before the right and bottom edges: on a
    // screen 1920 pixels wide, x must be below 28200 twips, or pixel 1880.
    if (x >= 0 && y >= 0 && x < sw - 600 && y < sh - 600)
        place.moveTopLeft(QPoint(px(x), px(y)));
    if (w >= 0 && h >= 0 && w < sw && h < sh)
        place.setSize(QSize(px(w), px(h)));
    // Wholly on the screen, whatever was stored.
    windowplace::placeWindow(this, place);
}

// Keeps the buttons in the bottom right corner and gives the table the rest. The 615 twips left
// under it are 41 pixels: an 8 pixel gap, the 25 pixel buttons and 8 pixels below them. A window
// 560 pixels wide puts cmdAdd at 240 and cmdClose at 480.
void frmViewMarker::Form_Resize()
{
    const int w = width() * kTwips;
    const int h = height() * kTwips;
    MSFlexGrid1->resize(px(w), MSFlexGrid1->height());
    if (h - 615 > 0)
        MSFlexGrid1->resize(px(w), px(h - 615));
    const int top = h - 495;
    const std::pair<QPushButton *, int> lefts[] = {{cmdAdd, w - 4800}, {cmdDelete, w - 3600}, {cmdClear, w - 2400},
                                                   {cmdClose, w - 1200}};
    // In a window too small for a button's place, its last position stays, judged for each
    // direction by itself.
    for (const auto &[b, left] : lefts)
        b->move(left > 0 ? px(left) : b->x(), top > 0 ? px(top) : b->y());
}

void frmViewMarker::Form_Unload()
{
    // Tells the destructor that the place is already stored, so that closing and the later
    // deletion save it once.
    unloaded_ = true;
    settings::Batch batch;
    // The inner rectangle: the first activation restores it as such (the window manager's frame is
    // not known before the window has been framed, so it is neither added nor taken off).
    const QRect g = geometry();
    // Stored in twips, as Form_Activate expects: 120 pixels are saved as 1800 and read back as
    // 120.
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ViewMarkerX"), QString::number(g.x() * kTwips));
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ViewMarkerY"), QString::number(g.y() * kTwips));
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ViewMarkerW"), QString::number(g.width() * kTwips));
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ViewMarkerH"), QString::number(g.height() * kTwips));
    modValue.MarkerViewShown = false;
}

bool frmViewMarker::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(event);
}

void frmViewMarker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmViewMarker::closeEvent(QCloseEvent *event)
{
    // Gone at once: a Show before the deferred deletion opens a new table.
    releaseInstance();
    if (!unloaded_)
        Form_Unload();
    event->accept();
}

// ---- Grid ----

int frmViewMarker::Rows() const
{
    return MSFlexGrid1->rowCount() + 1;
}

// Gives 0 when no cell is current, since Qt reports row -1 then.
int frmViewMarker::currentGridRow() const
{
    return MSFlexGrid1->currentRow() + 1;
}

void frmViewMarker::setCurrentCell(int row, int column)
{
    MSFlexGrid1->setCurrentCell(row - 1, column);
}

QString frmViewMarker::cellText(int row, int column) const
{
    const QTableWidgetItem *item = MSFlexGrid1->item(row - 1, column);
    return item ? item->text() : QString();
}

// Fills one table row from the marker of the same number; setItem deletes the item it replaces.
// showRecordRow has to come last because it styles the items just placed.
void frmViewMarker::setRow(int row)
{
    const MeasurementState &s = modValue;
    const int t = row - 1;
    QTableWidgetItem *number = cell(QString::number(row), Qt::AlignHCenter);
    number->setBackground(fromBgr(s.MarkerColor(row)));
    MSFlexGrid1->setItem(t, 0, number);
    MSFlexGrid1->setItem(t, 1, cell(generalDateText(s.MarkerDate(row)), Qt::AlignHCenter));
    MSFlexGrid1->setItem(t, 2, cell(s.MarkerRemark(row).trimmed(), Qt::AlignLeft));
    MSFlexGrid1->setItem(t, 3, cell(s.MarkerOn(row) != 0 ? QStringLiteral("да") : QStringLiteral("нет"), Qt::AlignHCenter));
    MSFlexGrid1->setItem(t, 4, cell(QString::number(s.MarkerShift(row)), Qt::AlignHCenter));
    showRecordRow(row);
}

QString frmViewMarker::outsideRecordTip()
{
    return QStringLiteral("Время маркера вне записи");
}

// Greys a marker whose time is outside the record and sets it back when it is inside again: an
// empty brush restores the default text colour. Column 0, which carries the marker's own colour,
// gets only the tip.
void frmViewMarker::showRecordRow(int row)
{
    const bool inRecord = signalview::markerInRecord(modValue, row);
    const QBrush text = inRecord ? QBrush() : MSFlexGrid1->palette().brush(QPalette::Disabled, QPalette::Text);
    const QString tip = inRecord ? QString() : outsideRecordTip();
    for (int c = 1; c < 5; ++c)
        if (QTableWidgetItem *item = MSFlexGrid1->item(row - 1, c)) {
            item->setForeground(text);
            item->setToolTip(tip);
        }
    if (QTableWidgetItem *number = MSFlexGrid1->item(row - 1, 0))
        number->setToolTip(tip);
}

// Refreshes the look of the rows without a rebuild, so the current cell stays. The count is held
// to the rows present, as the table may have been built for fewer markers.
void frmViewMarker::ShowRecordMarkers()
{
    const int n = std::clamp(modValue.MarkerN, 0, std::min(kMarkerSlots, MSFlexGrid1->rowCount()));
    for (int r = 1; r <= n; ++r)
        showRecordRow(r);
}

void frmViewMarker::setButtons()
{
    const int n = modValue.MarkerN;
    cmdDelete->setEnabled(n > 0);
    cmdClear->setEnabled(n > 0);
    cmdAdd->setEnabled(n < kMarkerSlots);
}

void frmViewMarker::SetDataFlexGrid()
{
    const MeasurementState &s = modValue;
    MSFlexGrid1->clearContents();
    QStringList headers;
    for (const char *h : kHeaders)
        headers << QString::fromUtf8(h);
    MSFlexGrid1->setHorizontalHeaderLabels(headers);
    const int n = std::clamp(s.MarkerN, 0, kMarkerSlots);
    // One row more than there are markers: with 3 markers the table has 4 rows, and table index 3
    // is the empty one. With all slots taken that row is there too, but stays without items.
    MSFlexGrid1->setRowCount(n + 1);
    for (int r = 1; r <= n; ++r)
        setRow(r);
    // The empty row shows what is prepared for the next marker (its colour and caption).
    if (n < kMarkerSlots) {
        auto *number = cell(QString(), Qt::AlignHCenter);
        if (s.MarkerColor(n + 1) != 0)
            number->setBackground(fromBgr(s.MarkerColor(n + 1)));
        MSFlexGrid1->setItem(n, 0, number);
        MSFlexGrid1->setItem(n, 2, cell(s.MarkerRemark(n + 1).trimmed(), Qt::AlignLeft));
    }
    fitColumns();
    setButtons();
}

// Starts from the design width each time, so a column shrinks again once its longest text is gone.
// The rows must be filled before this, as it measures their texts.
void frmViewMarker::fitColumns()
{
    for (int c = 0; c < 5; ++c)
        MSFlexGrid1->setColumnWidth(c, columnWidthForTexts(MSFlexGrid1, c, px(kWidths[c])));
}

void frmViewMarker::SaveMarker()
{
    saveMarkers(modValue);
}

void frmViewMarker::redrawSignal()
{
    if (modValue.SignalViewShown)
        if (frmViewSignal *view = frmViewSignal::instance())
            view->BuildSignal();
}

// ---- Buttons ----

void frmViewMarker::cmdAdd_Click()
{
    if (!markerAdd(modValue, oledate::now()))
        return;
    SetDataFlexGrid();
    SaveMarker();
    redrawSignal();
}

void frmViewMarker::cmdDelete_Click()
{
    const int r = currentGridRow();
    // Shuts out both the empty last row and the 0 of no current cell: with 3 markers, only rows 1
    // to 3 go on.
    if (r < 1 || r > modValue.MarkerN)
        return;
    if (dialogs::MsgBox(QStringLiteral("Вы действительно хотите удалить маркер?"), dialogs::vbOKCancel + dialogs::vbExclamation,
                        QStringLiteral("Маркеры")) != dialogs::vbOK)
        return;
    markerDelete(modValue, r);
    SetDataFlexGrid();
    SaveMarker();
    redrawSignal();
}

void frmViewMarker::cmdClear_Click()
{
    if (modValue.MarkerN <= 0)
        return;
    if (dialogs::MsgBox(QStringLiteral("Вы действительно хотите очистить все маркеры?"),
                        dialogs::vbOKCancel + dialogs::vbExclamation, QStringLiteral("Маркеры")) != dialogs::vbOK)
        return;
    markerClear(modValue);
    SetDataFlexGrid();
    SaveMarker();
    redrawSignal();
}

void frmViewMarker::cmdClose_Click()
{
    close();
}

// Edits the one field that the current column stands for. Branches that return leave the markers
// and the table as they were; those that break go on to the rebuild, the save and the redraw.
void frmViewMarker::MSFlexGrid1_DblClick()
{
    MeasurementState &s = modValue;
    const int row = currentGridRow();
    const int column = MSFlexGrid1->currentColumn();
    const auto slot = markerEditSlot(s, row);
    if (!slot)
        return;
    // Values are written to the slot, while the row serves to read the table's text and to restore
    // the current cell.
    const int r = *slot;
    switch (column) {
    case 0: {
        const auto colour = dialogs::ColorDialog(s.MarkerColor(r), QStringLiteral("Цвет маркера"));
        if (!colour)
            return;
        s.MarkerColor(r) = *colour;
        break;
    }
    case 1: {
        // The date dialog works on FileDateTime, so the marker's time is lent to it and the
        // record's own time kept aside. The result must be taken before the record's time is put
        // back.
        const double kept = s.FileDateTime;
        s.FileDateTime = s.MarkerDate(r);
        frmEditDateTime::ShowModal(this, refreshStatusBar_);
        s.MarkerDate(r) = s.FileDateTime;
        s.FileDateTime = kept;
        // The status bar shows the record's own time again.
        if (refreshStatusBar_)
            refreshStatusBar_();
        break;
    }
    case 2: {
        const QString answer =
            dialogs::InputBox(QStringLiteral("Введите описание маркера\n(не более 50 символов)"), QStringLiteral("Маркер"),
                              cellText(row, 2).trimmed())
                .trimmed();
        // An empty answer changes nothing, so a remark is replaced here but not emptied.
        if (answer.isEmpty())
            return;
        s.MarkerRemark(r) = markerRemarkField(answer);
        break;
    }
    case 3:
        // Toggles by the text that setRow wrote, so both must use the same word. An empty cell
        // counts as off and turns to 1.
        s.MarkerOn(r) = cellText(row, 3).trimmed() == QStringLiteral("да") ? 0 : 1;
        break;
    case 4: {
        const QString answer = dialogs::InputBox(QStringLiteral("Введите величину вертикального сдвига текста маркера"),
                                                 QStringLiteral("Маркер"), cellText(row, 4).trimmed())
                                   .trimmed();
        if (answer.isEmpty())
            return;
        // Not a whole 32-bit number: the old offset stays.
        if (const auto shift = markerShiftValue(answer))
            s.MarkerShift(r) = *shift;
        break;
    }
    default:
        return;
    }
    SetDataFlexGrid();
    // The rebuild replaces the table's items, so the edited cell is made current again, ready for
    // the next change.
    setCurrentCell(row, column);
    SaveMarker();
    redrawSignal();
}
