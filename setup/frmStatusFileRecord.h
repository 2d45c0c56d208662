// The recording-status window "Информация файла данных": while a continuous record runs it shows,
// once a second, the record file's size, its share of the disk's free space (as a percentage and a
// bar, red from 90 %), the record's duration, in red while the record's file has lost its name
// (the record goes on, and its stop writes it out again), and, once the converter module has
// dropped frames because the record fell behind, how many it lost. A small caption-less floating
// window, cut to a rounded shape, dragged by any free spot, closed by its close image; its place is
// remembered. Over the main window it opens where it leaves the menu, the toolbars (with their Stop
// button) and the status bar free: at its remembered place when that place does, else in the lower
// right corner of the view area. It is wide enough for every line at the largest values a record
// reaches, and wider still when a line needs it.
//
// The main window opens it (Show) at a record's start or from its view menu and unloads it at the
// stop (Unload); the window also closes itself on the first tick after the record command is no
// longer checked.
#pragma once

#include "platform/disk/diskSpace.h"
#include "views/toolWindow.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class PictureBox;
class QLabel;
class QLineEdit;
class QTimer;

// What the window shows, from plain values.
namespace statusFileRecord {

// "Длина файла данных: 2 Мб (2 097 152 байт)".
QString infoText(double written);

struct Share {
    QString text;   // lblFreeSpase
    int barWidth;   // pixels of the bar, at most the box width
    bool red;       // 90 % and above
};
// The file's share of the free space now, for a bar box `boxWidth` pixels wide. Without free space
// (a full disk, or no query has succeeded yet) no percentage is shown and the bar is full and red.
Share share(double written, double diskFree, int boxWidth);

// Whole seconds from the record's start to `now` (both dates in days), over midnight and days;
// 0 for a start in the future.
int64_t elapsedSeconds(double start, double now);
// "Продолжительность: 00:01:05"; just the caption below one second.
QString durationText(int64_t seconds);

// "Потеряно кадров: 16 792 (0,17 с)": the frames the module dropped so far and the time they
// covered at `frameRate` frames a second (left out without a rate); empty while none were lost.
QString lostText(double lostFrames, double frameRate);

// The line while the record's file has lost its name; empty while it has it.
QString goneText(bool fileGone);

// What a tick shows.
struct Reading {
    double written = 0;      // bytes of the record file
    double diskFree = 0;     // free bytes of the recording disk
    int64_t seconds = 0;     // the record's running time
    double lostFrames = 0;   // frames the module dropped
    double frameRate = 0;    // frames a second of the record
    bool fileGone = false;   // the record's file has lost its name
};
// The largest values a record at the highest rate (100 kHz, one channel) reaches: the file of its
// last block, its running time, every frame of it lost, a file a hundred times the free space.
Reading largestReading();

// Where the controls go, in pixels, for a text column `column` pixels wide (never narrower than the
// design's column) with or without the line of the file without its name and the lost-frame line
// (in that order below the duration). The close image stands right of the column, so that no line
// runs under it.
struct Layout {
    QSize window;
    QRect info, freeSpace, progress, time, gone, lost, close;
};
Layout layout(int column, bool goneLine, bool lostLine);

// The colours of the bar's six pixel rows: empty, below 90 % and from 90 %.
enum class Bar { Empty, Blue, Red };
const std::array<QColor, 6> &barColours(Bar bar);

// Whether a stored place (twips) is applied on a screen of the given size (twips): both at least 0
// and each below the screen's size less 600.
bool placeApplies(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight);

// How far in from the corner of the main window's view area the window opens (pixels).
inline constexpr int kCornerInset = 12;
// Where the window of `size` opens (its top left corner, pixels): over a main window (frame
// `mainFrame`, view area `viewArea`, on a screen whose usable area is `available`) at the stored
// place (`stored`, one that applies) when it leaves the main window's menu, toolbars and status bar
// free, else where windowplace::barsFreePlace puts it: the view area's lower right corner. Without
// a main window (no view area) at the stored place; nothing when there is none (it stays where it
// opened).
std::optional<QPoint> openPlace(QSize size, const std::optional<QPoint> &stored, const QRect &mainFrame,
                                const QRect &viewArea, const QRect &available);

} // namespace statusFileRecord

class frmStatusFileRecord : public QWidget, public ToolWindow<frmStatusFileRecord> {
    Q_OBJECT
public:
    // Opens the window (modeless, owned by `owner`) when it is not open; the open window.
    static frmStatusFileRecord *Show(QWidget *owner);
    ~frmStatusFileRecord() override;
    // Whether the main window's record command is checked; the main window installs it. Without it
    // no measurement counts as running.
    static void setRecordChecked(std::function<bool()> checked);

    void Form_Load();
    void Form_Activate();
    void Form_MouseMove(Qt::MouseButtons buttons, const QPoint &globalPosition);
    void Form_Unload();
    void imgClose_Click();
    void Timer1_Timer();
    void SetProgress();

    QLabel *lblInfo = nullptr;
    QLabel *lblFreeSpase = nullptr;
    PictureBox *pctProgress = nullptr;
    QLineEdit *txtTimeRecord = nullptr;
    QLabel *imgClose = nullptr;
    QTimer *Timer1 = nullptr;
    // The frames lost so far, in red; hidden while there are none.
    QLabel *lblLost = nullptr;
    // In red while the record's file has lost its name; hidden otherwise.
    QLabel *lblGone = nullptr;

    // Shows one tick's values: the texts, the window fitted to them, the bar.
    void showReading(const statusFileRecord::Reading &reading);

    // The bar drawn last: its width in pixels and its colours.
    int barWidth() const { return bar_width_; }
    statusFileRecord::Bar barKind() const { return bar_kind_; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmStatusFileRecord(QWidget *owner);
    void drawBar(int width, statusFileRecord::Bar kind);
    // Sizes the window and places its controls so that every text shown (and every text of the
    // largest reading) is whole; the bar box is drawn anew when its width changed.
    void fitTexts();
    // The pixels the widest of these texts takes in the controls' fonts.
    int textColumn(const QString &info, const QString &share, const QString &time, const QString &gone,
                   const QString &lost) const;

    bool first_activation_ = false;
    bool unloaded_ = false;
    disk::FreeSpace counts_;     // the last successful free-space query
    QPoint drag_offset_;
    int box_width_ = 0;
    int largest_column_ = 0; // the column of the largest reading, in the window's fonts
    int bar_width_ = 0;
    statusFileRecord::Bar bar_kind_ = statusFileRecord::Bar::Empty;
};
