// Small procedures that many windows share: the numeric key filter, closing the views, the
// gradient background of the view pictures, opening a dropped file, the main window's title,
// translucent windows, channel counting, the tolerance colour, polar co-ordinates, place and
// direction from a sensor text, the spectrum-range caption, the current-channel guard, the
// owner icon, the help front end and the ruler's window shape. They keep no state of their own.
//
// Where a helper needs a window that another part of the program provides (the main window, the
// view windows), it calls it through the hooks below; an unset hook does nothing.
#pragma once

#include <QImage>
#include <QSize>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QEvent;
class QMdiSubWindow;

class QMimeData;
class QObject;
class QWidget;
class PictureBox;

// ---- Hooks into windows built elsewhere ----
namespace hooks {
// frmMain.OpenFile: opens the file named by PathFileData.
extern std::function<void()> OpenFile;
// frmMain.SelectActiveChannel(channel): makes the channel the current shown one.
extern std::function<void(int32_t)> SelectActiveChannel;
// The main window once it exists (nullptr before).
extern std::function<QWidget *()> MainWindow;
// True when no file may be opened now (a measurement runs); the main window says why itself.
extern std::function<bool()> OpenFileRefused;
} // namespace hooks

// The windows CloseAllViews closes, in its order; each view registers how it is unloaded (its
// unload clears its open flag).
enum class ViewWindow {
    Signal,            // frmViewSignal, SignalViewShown
    Spectr,            // frmViewSpectr, SpectrViewShown
    Spectrum,          // frmViewSpectrum, SpectrumViewShown
    Traectoria,        // frmViewTraectoria, TraectoriaViewShown
    FormaRotor,        // frmViewFormaRotor, FormaRotorViewShown
    FormaRotorDiagram, // frmViewFormaRotorDiagram, FormaRotorDiagramShown
    FormaRotorSpectr,  // frmViewFormaRotorSpectr, FormaRotorSpectrShown
    InfoADC,           // frmViewInfoADC, InfoADCShown
    Console,           // frmViewConsole, ConsoleShown
    Parameters,        // frmViewParameters, ParametersViewShown
};
void setViewUnloader(ViewWindow view, std::function<void()> unload);

// ---- Program identity ----
struct ProgramVersion {
    int major;
    int minor;
    int revision;
};
ProgramVersion programVersion();
// The program's version (not the library's): "1.12.379".
QString programVersionText();
// The fixed subtitle of the title and the splash.
QString programSubtitle();

// ---- The helpers ----

// The key to keep (unchanged), or 0 to drop it: control codes up to 26 and "0123456789,-+".
int FilterNumericKey(int keyAscii);
// An event filter that applies FilterNumericKey to the typed characters of a text field
// (installed with field->installEventFilter(numericKeyFilter())).
QObject *numericKeyFilter();

// Unloads every open view, in a fixed order.
void CloseAllViews();

// Paints the selected background set into the picture in mode 0 (mirrored about the middle),
// 1 (top to bottom) or 2 (concentric rectangles) and keeps it as the picture's background;
// set 0 removes the background; below 51 pixels the picture shows "Окно мало!" where it holds
// the notice whole (smallPictureNoticeFits), else nothing.
void PaintBackground(PictureBox &picture, int32_t mode);
// The notice of a small picture, textWidth x textHeight pixels, fits a picture W x H.
bool smallPictureNoticeFits(int W, int H, int textWidth, int textHeight);
// The drawing step of PaintBackground on a surface W x H pixels, with the start colour and
// increments of a background set (components above 255 count as 255, below 0 as 0).
void drawBackgroundGradient(QImage &surface, int W, int H, int32_t mode, const float start[3],
                            const float increments[3]);

// Opens one dropped file (asking first when data are not saved); refuses several, and refuses any
// while a measurement runs (the same rule that disables the open commands then).
void DropFileOpen(const QStringList &files);
// The local files of a drop.
void DropFileOpen(const QMimeData *data);
// Drag and drop of files onto a window or its picture: accepts a drag that carries files and hands a
// drop to `onDrop`. Returns whether the event was a drag entering or a drop (and so was handled).
bool handleFileDrag(QEvent *event, const std::function<void(const QMimeData *)> &onDrop);

// "Varnetrix v1.12.379 (subtitle)": the main window's title while the program runs.
QString MainCaption();

// Window transparency, 0 invisible .. 255 opaque.
void SetWindowAlpha(QWidget *window, uint8_t alpha);

// Shows a view's MDI subwindow with the view at the size it was designed for (views place their
// controls themselves, so the subwindow cannot learn that size from a layout), inside the visible
// part of its area and no larger than it. The subwindow keeps that size as its design size
// (designSize). While another window of the area is maximised, the new one is maximised too, with
// its design size as the size it is restored to.
void showAtDesignSize(QMdiSubWindow *sub, const QSize &design);
// The design size showAtDesignSize gave a subwindow, frame included; an invalid size when none.
QSize designSize(const QWidget *sub);

// Controls placed at design sizes made for another font: each label and button below `window`
// that is narrower or lower than its text needs in its own font grows to it (never shrinks), then
// each container grows to hold its children with `margin` pixels to spare, the window last (a
// fixed-size window keeps a fixed size, the new one).
void fitToTexts(QWidget *window, int margin = 8);

// `window` moved so that it lies inside a client area of `client` size (left and top first when it
// is larger than the area).
QRect placeInside(QRect window, QSize client);

// ChannelOnCount := channels with ChannelOn = 1 among the 16 or 32 in use.
void CountChannelsOn();

// 0x00BBGGRR: green within ±3, red from ±8, yellow between.
int32_t ToleranceColor(double a, double b);

// Radius and bearing (degrees, 0 along +Y, clockwise toward +X); (0, 0) leaves the angle as it is.
void PolarFromXY(double X, double Y, double &radius, double &angle);

// Place and direction of channel c from a sensor text: the first known name found in it, else
// the whole text; the sensor name becomes the text.
void ParsePlaceDirect(const QString &text, int32_t c);

// "0-10Гц" .. "0-10кГц" by ScaleSpectr, setting SpectrGridCount.
QString SpectrRangeCaption();

// Makes the first channel that is on the current one when no channel is both on and shown.
void EnsureActiveChannel();

// Gives the main window's icon to the window that owns it, for the task switcher.
void SetOwnerIcon();

// Help commands: 2 closes the help, 3 contents, 4 help on help, 261 keyword search.
void ShowHelp(QWidget *window, int16_t command);

// F1 without a modifier opens the help contents (command 3) from whatever window of the program
// has the keyboard: the main window, a view, a dialog or a tool window, modal ones included. The
// key is watched while `owner` (the main window) lives.
void InstallHelpKey(QObject *owner);

// The ruler's shape: the window minus its client area, plus its controls.
void SetRulerRegion(QWidget *window);
// That region in window co-ordinates; all rectangles in screen co-ordinates.
QRegion rulerRegion(const QRect &windowRect, const QRect &clientRect, const QList<QRect> &controlRects);
