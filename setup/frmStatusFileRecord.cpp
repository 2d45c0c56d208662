/*
 * Reports on a running record to a file in a small frameless window: bytes written, their share of
 * the free disk space as text and bar, duration, and two red lines for a lost file or lost frames.
 * The free functions turn plain numbers into texts, sizes and places, and the window class puts
 * these on its controls. Showing the window starts a one-second timer; each tick gathers a reading
 * from the measurement state and the recorder, displays it, and closes the window once the
 * registered check no longer reports a record. The position is kept in the settings in twips,
 * written on unload and read back at the first showing.
 */
#include "setup/frmStatusFileRecord.h"

#include "core/libraryBinding.h"
#include "core/modConfig.h"
#include "core/modFormat.h"
#include "core/modValue.h"
#include "core/oledate.h"
#include "core/pictureBox.h"
#include "core/settingsText.h"
#include "core/windowPlace.h"
#include "datafiles/header.h"
#include "platform/settings/settings.h"
#include "shell/frmStart.h"
#include "shell/recordMode.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace statusFileRecord {

QString infoText(double written)
{
    return QStringLiteral("Длина файла данных: ") + FormatBytes(written) + QStringLiteral(" (") +
           formatPattern(written, u"### ### ### ###").trimmed() + QStringLiteral(" байт)");
}

// The share is taken of the space still free, not of the whole disk, so it can pass 100 % while
// the bar stops at the box width. With 450 written, 500 free and a box of 288, the text gives 90
// %, the bar is 259 wide (259.2 rounded) and already red.
Share share(double written, double diskFree, int boxWidth)
{
    const QString caption = QStringLiteral("Занимаемое место на диске: ");
    // Written as a negation so that NaN takes this branch too, along with zero and negative
    // counts. It avoids the division and gives a full red bar with no figure after the caption.
    if (!(diskFree > 0.0))
        return {caption, std::max(0, boxWidth), true};
    const double percent = written * 100.0 / diskFree;
    const double width = std::nearbyint(boxWidth * written / diskFree);
    return {caption + formatStandard(percent) + QStringLiteral("%"),
            static_cast<int>(std::clamp(width, 0.0, static_cast<double>(std::max(0, boxWidth)))), percent >= 90.0};
}

// Both times are in days, hence the factor of 86400000 milliseconds per day.
int64_t elapsedSeconds(double start, double now)
{
    // Rounding to whole milliseconds comes before the cut to seconds: a day fraction is seldom
    // exact in binary, and a difference of 2.9999999 s would otherwise show as 2 instead of 3.
    const double ms = std::nearbyint((now - start) * 86400000.0);
    if (!(ms > 0.0))
        return 0;
    // The cap keeps the value well inside 64 bits, so the cast is defined even for an absurd start
    // time.
    return static_cast<int64_t>(std::min(ms, 1e15)) / 1000;
}

QString durationText(int64_t seconds)
{
    return QStringLiteral("Продолжительность: ") + FormatTimeMs(static_cast<double>(seconds));
}

// An empty result is the signal to fitTexts to hide the line; it is given for less than one frame,
// NaN and infinity. The time in brackets is frames divided by frames per second: 5000 lost at 1000
// per second make 5 seconds. Without a usable rate the bracket is left out.
QString lostText(double lostFrames, double frameRate)
{
    if (!(lostFrames >= 1.0) || !std::isfinite(lostFrames))
        return QString();
    QString text = QStringLiteral("Потеряно кадров: ") + formatPattern(lostFrames, u"### ### ### ### ###").trimmed();
    if (frameRate > 0.0 && std::isfinite(frameRate))
        text += QStringLiteral(" (") + formatStandard(lostFrames / frameRate) + QStringLiteral(" с)");
    return text;
}

// As with the lost frames, the empty text means that the line takes no room in the window.
QString goneText(bool fileGone)
{
    return fileGone ? QStringLiteral("Файл записи удалён или перемещён: записанное сохранится при останове") : QString();
}

// Supplies the values whose texts the constructor measures to fix the column width. Free space is
// set to a hundredth of the written bytes, which makes the share 10000 % and its text
// correspondingly long.
Reading largestReading()
{
    // The converter's highest rate on one channel; a record ends by itself after its largest
    // number of blocks (over a day and a half at that rate).
    constexpr int32_t kTopRate = 100000;
    const double words = static_cast<double>(modRecordMode::wordsPerBlock(kTopRate)) * modRecordMode::kMaxBlocks;
    Reading r;
    r.written = vnx::HeaderSize + 2.0 * words; // the header, then two bytes a code
    r.diskFree = r.written / 100.0;
    r.seconds = static_cast<int64_t>(words / kTopRate);
    r.lostFrames = words;
    r.frameRate = kTopRate;
    r.fileGone = true;
    return r;
}

// All values are pixels. The height follows from the red lines shown: 104 with none, 124 with one,
// 144 with both. The column is at least 288 wide, which gives a window width of 336.
Layout layout(int column, bool goneLine, bool lostLine)
{
    // The design: lines 240 twips from the left, a column of 4320 twips, the close image in the
    // top right corner.
    constexpr int kLeft = 16, kDesignColumn = 288, kGap = 8, kCloseSize = 16;
    const int c = std::max(column, kDesignColumn);
    Layout l;
    l.info = QRect(kLeft, 13, c, 17);
    l.freeSpace = QRect(kLeft, 32, c, 17);
    l.progress = QRect(kLeft, 52, c, 7);
    l.time = QRect(kLeft, 68, c, 19);
    // The red lines, each 20 pixels below the one above.
    int y = 88;
    l.gone = QRect(kLeft, y, c, 17);
    y += goneLine ? 20 : 0;
    // Without the first red line y is still 88, so this line moves up into its place; with it, the
    // line sits at 108.
    l.lost = QRect(kLeft, y, c, 17);
    y += lostLine ? 20 : 0;
    l.close = QRect(kLeft + c + kGap, 8, kCloseSize, kCloseSize);
    // QRect::right() is the last column inside the rectangle, hence the 1 added to reach the outer
    // edge.
    l.window = QSize(l.close.right() + 1 + kGap, y + 16);
    return l;
}

// One colour for each of the six pixel rows that drawBar paints, top row first. The arrays are
// static, so the returned reference stays valid.
const std::array<QColor, 6> &barColours(Bar bar)
{
    static const std::array<QColor, 6> empty = {QColor(43, 43, 43), QColor(48, 48, 48), QColor(53, 53, 53),
                                                QColor(58, 58, 58), QColor(63, 63, 63), QColor(68, 68, 68)};
    static const std::array<QColor, 6> blue = {QColor(135, 202, 254), QColor(125, 184, 231), QColor(114, 167, 208),
                                               QColor(104, 149, 184), QColor(94, 132, 162),  QColor(83, 115, 138)};
    static const std::array<QColor, 6> red = {QColor(255, 153, 153), QColor(255, 102, 102), QColor(204, 102, 102),
                                              QColor(204, 51, 51),   QColor(153, 51, 51),   QColor(102, 51, 51)};
    switch (bar) {
    case Bar::Blue:
        return blue;
    case Bar::Red:
        return red;
    case Bar::Empty:
        break;
    }
    return empty;
}

// All arguments are twips. The margin of 600 is 40 pixels, so on a screen 1920 pixels (28800
// twips) wide x must be below 28200. Negative values fail, which makes the default of -1 mean that
// no place is stored.
bool placeApplies(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight)
{
    return x >= 0 && y >= 0 && x < screenWidth - 600 && y < screenHeight - 600;
}

// Prefers the stored place if the window leaves the bars of the main window free there, and
// otherwise computes one. The result is empty when there is neither a view area nor a stored
// place; the caller then leaves the window where it is.
std::optional<QPoint> openPlace(QSize size, const std::optional<QPoint> &stored, const QRect &mainFrame,
                                const QRect &viewArea, const QRect &available)
{
    // The place is chosen for the window with both its red lines, the highest it grows to, so that
    // neither, once shown, reaches over the status bar.
    size.setHeight(std::max(size.height(), layout(0, true, true).window.height()));
    if (!viewArea.isValid())
        return stored; // no main window: nothing to keep free
    if (stored && windowplace::leavesBarsFree(QRect(*stored, size), mainFrame, viewArea))
        return stored;
    return windowplace::barsFreePlace(size, mainFrame, viewArea, available, kCornerInset).topLeft();
}

} // namespace statusFileRecord

namespace {

using statusFileRecord::Bar;

// A function-local static, so the check can be registered before a window exists and outlives each
// one. Until it is set it is empty, which the timer treats as no record running.
std::function<bool()> &recordChecked()
{
    static std::function<bool()> checked;
    return checked;
}

const QString kSection = QStringLiteral("Config");
const QString kKeyX = QStringLiteral("ViewStatusFileRecordX");
const QString kKeyY = QStringLiteral("ViewStatusFileRecordY");

// Twips to pixels at 15 twips per pixel, a half going to the even neighbour.
int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / 15.0));
}

QPixmap closePicture()
{
    QPixmap p(px(240), px(240));
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(96, 96, 96), 2));
    // The picture is 16 pixels square, so the cross runs from 4 to 11 and keeps the same margin on
    // both sides.
    const int m = 4, e = p.width() - 5;
    g.drawLine(m, m, e, e);
    g.drawLine(m, e, e, m);
    return p;
}

} // namespace

// The labels must exist before the column is measured, as textColumn uses their fonts, and the
// column must be known before fitTexts sizes the window. The timer is created here but started in
// Form_Load.
frmStatusFileRecord::frmStatusFileRecord(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Информация файла данных"));

    lblInfo = new QLabel(QStringLiteral("Длина файла данных: "), this);
    lblFreeSpase = new QLabel(QStringLiteral("Занимаемое место на диске:"), this);
    pctProgress = new PictureBox(this);
    txtTimeRecord = new QLineEdit(QStringLiteral("Продолжительность:"), this);
    txtTimeRecord->setReadOnly(true);
    txtTimeRecord->setFrame(false);
    txtTimeRecord->setFocusPolicy(Qt::NoFocus);
    lblLost = new QLabel(this);
    lblGone = new QLabel(this);
    for (QLabel *line : {lblGone, lblLost}) {
        QPalette red = line->palette();
        red.setColor(QPalette::WindowText, QColor(192, 0, 0));
        line->setPalette(red);
        line->hide();
    }
    imgClose = new QLabel(this);
    imgClose->setPixmap(closePicture());
    imgClose->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter picks the mouse release out of its events.
    imgClose->installEventFilter(this);
    for (QWidget *w : std::initializer_list<QWidget *>{lblInfo, lblFreeSpase, pctProgress, lblGone, lblLost})
        w->setAttribute(Qt::WA_TransparentForMouseEvents); // a drag may start anywhere but the close image

    // Wide enough from the start for the largest values, so that the window keeps its size while
    // the record grows.
    const statusFileRecord::Reading top = statusFileRecord::largestReading();
    // The box width of 0 does no harm here: it affects the bar, and just the text is used.
    largest_column_ = textColumn(statusFileRecord::infoText(top.written),
                                 statusFileRecord::share(top.written, top.diskFree, 0).text,
                                 statusFileRecord::durationText(top.seconds), statusFileRecord::goneText(top.fileGone),
                                 statusFileRecord::lostText(top.lostFrames, top.frameRate));
    fitTexts();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &frmStatusFileRecord::Timer1_Timer);
}

// Covers destruction without a close, for instance together with the owner. After a normal close
// the unloaded_ flag turns this call into a no-op.
frmStatusFileRecord::~frmStatusFileRecord()
{
    Form_Unload();
}

frmStatusFileRecord *frmStatusFileRecord::Show(QWidget *owner)
{
    // The window shows itself as it loads, and never takes the focus from the measurement.
    return showOne([owner] { return new frmStatusFileRecord(owner); }, &frmStatusFileRecord::Form_Load,
                   ToFront::Raise);
}

void frmStatusFileRecord::setRecordChecked(std::function<bool()> checked)
{
    recordChecked() = std::move(checked);
}

void frmStatusFileRecord::Form_Load()
{
    // Must be set before show(): that call leads through showEvent to Form_Activate, which places
    // the window while the flag is set and then clears it.
    first_activation_ = true;
    show();
    // The rounded outline (set with the size); the empty bar.
    SetProgress();
    modValue.StatusRecordShown = true;
    Timer1->start();
}

// Places the window at its first showing. Later show events return early, so a window the user has
// dragged stays where it was put.
void frmStatusFileRecord::Form_Activate()
{
    if (!first_activation_)
        return;
    first_activation_ = false;
    const auto x = settingsText::toWhole(settings::GetSetting(kSettingsApp, kSection, kKeyX, QStringLiteral("-1")));
    const auto y = settingsText::toWhole(settings::GetSetting(kSettingsApp, kSection, kKeyY, QStringLiteral("-1")));
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    std::optional<QPoint> stored;
    // Both coordinates must have been read as whole numbers; one unreadable value discards the
    // pair.
    if (x && y && screen) {
        // Settings hold twips at 15 to the pixel, so the screen size is scaled up for the check
        // and the accepted place scaled down by px.
        const QSize size = screen->geometry().size();
        if (statusFileRecord::placeApplies(*x, *y, size.width() * 15, size.height() * 15))
            stored = QPoint(px(*x), px(*y));
    }
    // Over the main window: where it leaves the menu, the toolbars (their Stop button) and the
    // status bar free.
    const QWidget *main = windowplace::ownerOf(this);
    const std::optional<QPoint> place =
        statusFileRecord::openPlace(size(), stored, main ? main->frameGeometry() : QRect(),
                                    windowplace::viewArea(main), windowplace::availableArea(main ? main : this));
    if (place)
        move(*place);
}

// Keeps the point grabbed in mousePressEvent under the pointer; drag_offset_ is the distance from
// the window's corner to that point.
void frmStatusFileRecord::Form_MouseMove(Qt::MouseButtons buttons, const QPoint &globalPosition)
{
    if (buttons & Qt::LeftButton)
        move(globalPosition - drag_offset_);
}

// Reached from closeEvent and again from the destructor; the flag lets the work be done once, so
// the position is not saved twice.
void frmStatusFileRecord::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    releaseInstance(); // a later Show opens the window anew
    // Widened to 64 bits before the multiplication. Pixel 100 is stored as 1500, and px turns it
    // back into 100.
    settings::SaveSetting(kSettingsApp, kSection, kKeyX, settingsText::wholeText(static_cast<int64_t>(x()) * 15));
    settings::SaveSetting(kSettingsApp, kSection, kKeyY, settingsText::wholeText(static_cast<int64_t>(y()) * 15));
    modValue.StatusRecordShown = false;
}

void frmStatusFileRecord::imgClose_Click()
{
    close();
}

// Repaints the empty bar at the present box width and resets the remembered bar to match. It has
// to run again whenever the box changes width, which fitTexts sees to.
void frmStatusFileRecord::SetProgress()
{
    box_width_ = pctProgress->width();
    QImage &surface = pctProgress->image();
    surface.fill(pctProgress->backColor());
    drawBar(box_width_, Bar::Empty);
    pctProgress->setPicture(surface.copy());
    bar_width_ = 0;
    bar_kind_ = Bar::Empty;
}

// Paints from the left edge, one shade per row, over what the surface already holds. Width and
// rows are limited to the surface, and a width of zero or less paints nothing.
void frmStatusFileRecord::drawBar(int width, Bar kind)
{
    QImage &surface = pctProgress->image();
    QPainter g(&surface);
    const auto &colours = statusFileRecord::barColours(kind);
    const int w = std::min(width, surface.width());
    for (int row = 0; row < 6 && row < surface.height() && w > 0; ++row)
        g.fillRect(0, row, w, 1, colours[static_cast<std::size_t>(row)]);
    g.end();
    pctProgress->update();
}

// Gives the width of the widest of the five texts, each measured in the font of its own control.
int frmStatusFileRecord::textColumn(const QString &info, const QString &share, const QString &time,
                                    const QString &gone, const QString &lost) const
{
    // A frameless edit box keeps two pixels on either side of its text, and room for its cursor.
    constexpr int kEditMargins = 6;
    return std::max({lblInfo->fontMetrics().horizontalAdvance(info),
                     lblFreeSpase->fontMetrics().horizontalAdvance(share),
                     txtTimeRecord->fontMetrics().horizontalAdvance(time) + kEditMargins,
                     lblGone->fontMetrics().horizontalAdvance(gone), lblLost->fontMetrics().horizontalAdvance(lost)});
}

// Sizes the window to its texts and shows or hides the red lines by whether they have text. The
// column does not fall below largest_column_, so ordinary readings change the height at most.
void frmStatusFileRecord::fitTexts()
{
    const bool goneLine = !lblGone->text().isEmpty();
    const bool lostLine = !lblLost->text().isEmpty();
    const int column = std::max(largest_column_, textColumn(lblInfo->text(), lblFreeSpase->text(),
                                                            txtTimeRecord->text(), lblGone->text(), lblLost->text()));
    const statusFileRecord::Layout l = statusFileRecord::layout(column, goneLine, lostLine);
    // Skips the layout and the mask when nothing has moved, which is the usual case on a tick.
    // Size alone would not do: either red line by itself gives a height of 124, so visibility and
    // position are compared too.
    if (l.window == size() && pctProgress->geometry() == l.progress && lblGone->isVisible() == goneLine
        && lblLost->isVisible() == lostLine && lblLost->geometry() == l.lost)
        return;
    setFixedSize(l.window);
    lblInfo->setGeometry(l.info);
    lblFreeSpase->setGeometry(l.freeSpace);
    pctProgress->setGeometry(l.progress);
    txtTimeRecord->setGeometry(l.time);
    lblGone->setGeometry(l.gone);
    lblGone->setVisible(goneLine);
    lblLost->setGeometry(l.lost);
    lblLost->setVisible(lostLine);
    imgClose->setGeometry(l.close);
    // The rounded outline of the new size; the window has no frame, so its outer size is its
    // client size.
    setMask(splashRegion(l.window.width() * 15, l.window.height() * 15));
    // Done just for a changed width, because SetProgress drops the bar back to empty; showReading
    // paints the current one afterwards.
    if (box_width_ != pctProgress->width())
        SetProgress();
}

void frmStatusFileRecord::showReading(const statusFileRecord::Reading &r)
{
    lblInfo->setText(statusFileRecord::infoText(r.written));
    // Just the text is used at this point. The bar is computed after fitTexts, which may have
    // changed box_width_.
    lblFreeSpase->setText(statusFileRecord::share(r.written, r.diskFree, box_width_).text);
    txtTimeRecord->setText(statusFileRecord::durationText(r.seconds));
    lblGone->setText(statusFileRecord::goneText(r.fileGone));
    lblLost->setText(statusFileRecord::lostText(r.lostFrames, r.frameRate));
    fitTexts();
    // repaint() draws at once rather than queueing an update for the event loop.
    for (QWidget *w : std::initializer_list<QWidget *>{lblInfo, lblFreeSpase, txtTimeRecord, lblGone, lblLost})
        w->repaint();
    // The share of the free space as the bar (red from 90 %), in the box as it now is.
    const statusFileRecord::Share share = statusFileRecord::share(r.written, r.diskFree, box_width_);
    pctProgress->Cls();
    bar_width_ = share.barWidth;
    bar_kind_ = share.red ? Bar::Red : Bar::Blue;
    drawBar(bar_width_, bar_kind_);
}

// Runs every second. The reading is shown before the check for a stopped record, so the last
// figures are still drawn before the window closes. Closing comes last because the window is
// deleted on close.
void frmStatusFileRecord::Timer1_Timer()
{
    MeasurementState &s = modValue;
    // The free space; a failed query keeps the counts of the last one that worked.
    disk::GetDiskFreeSpace(s.InitDirSave, counts_);
    // Writes the result into the shared measurement state, not just into this window's reading.
    s.DiskFreeSpace = disk::freeBytes(counts_);
    statusFileRecord::Reading r;
    r.diskFree = s.DiskFreeSpace;
    // The bytes written so far, the time the record has run, the frames it has lost.
    r.written = dll::InformationFileData();
    r.seconds = statusFileRecord::elapsedSeconds(s.FileDateTime, oledate::now());
    double lost = 0;
    // The count is taken over just when the call returns a positive value; otherwise the reading
    // keeps its default.
    if (dll::LostFramesRDTF(&lost, nullptr, nullptr) > 0)
        r.lostFrames = lost;
    // The converter rate is spread over the channels that are on: 100000 Hz with 4 channels gives
    // 25000 frames a second. The condition also prevents a division by zero.
    if (s.ChannelOnCount > 0)
        r.frameRate = static_cast<double>(s.FreqADC) / s.ChannelOnCount;
    r.fileGone = modRecordMode::recordFileGone();
    showReading(r);
    // The window goes when the record has stopped.
    if (!(recordChecked() && recordChecked()()))
        close();
}

void frmStatusFileRecord::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Form_Activate();
}

void frmStatusFileRecord::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

// Records the grab point for the drag that mouseMoveEvent carries out, in global coordinates so
// that it holds while the window itself moves.
void frmStatusFileRecord::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void frmStatusFileRecord::mouseMoveEvent(QMouseEvent *event)
{
    Form_MouseMove(event->buttons(), event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

// Returning true ends the handling of the release, so the label does not get it as well; other
// events pass through to the base class.
bool frmStatusFileRecord::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgClose && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        imgClose_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
