// Copying a view to the clipboard as a picture: the hidden canvas frmCopy with its print position
// and stamp, the measurement header the views share (PrintCopyHeader), the header texts of the
// oscillogram and the orbit, and the table that picks the active view's CopyPicture by its tag.
// The command itself is frmMain.mnuFileCopy_Click (shell/copyCommand.cpp). Header lines and colours
// come from plain functions that tests call without a canvas.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct MeasurementState;
class PictureBox;
class QWidget;

namespace copycmd {

inline constexpr int kTwips = 15; // twips per pixel

struct HeaderLine {
    QString text;
    int32_t color = 0; // 0x00BBGGRR
};

// The channels in use: 1..16 with differential inputs, else 1..32.
int lastChannelInUse(const MeasurementState &s);

// The shared header's lines: the identification block (station and unit, regime, speed, date) and an
// empty line, a line per shown channel in its colour, the extra text per shown channel in its colour,
// an empty line and "Тип диаграмы: " with the diagram type.
std::vector<HeaderLine> copyHeaderLines(const MeasurementState &s, const QString &diagramType, const QString &extra);

// The oscillogram's header: its measurement block (each line only when its data are there) and the
// text of one shown channel.
QString signalMeasurementBlock(const MeasurementState &s, bool tachometerOn);
QString signalChannelText(const MeasurementState &s, int32_t ch, bool parameterBar, const QString &parameterText);

// The orbit's seven header lines, naming the current channel and the next one (line 6 left out when
// there is no next channel in the table).
QString orbitHeaderText(const MeasurementState &s);

// "Varnetrix v1.9.12".
QString stampText();

} // namespace copycmd

// The hidden copy canvas: a white picture measured in pixels whose size is set in twips, with a print
// position that starts at the top left corner, a text colour and the default font. A new one is made
// for each copy and deleted at its end.
class frmCopy {
public:
    // The canvas of the copy under way, made on first use.
    static frmCopy &load();
    static frmCopy *instance();
    static void unload();

    // ---- The canvas pctCopy ----
    QImage pctCopy;
    QFont font;
    int32_t foreColor = 0; // text colour, 0x00BBGGRR
    int printY = 0;        // print position, pixels from the top

    int widthTwips() const { return pctCopy.width() * copycmd::kTwips; }
    int heightTwips() const { return pctCopy.height() * copycmd::kTwips; }
    // Sizes in twips (at least one pixel); what is drawn stays at the top left.
    void setWidthTwips(int twips);
    void setHeightTwips(int twips);
    // Text sizes in the canvas's font, in twips: the widest line, the height of all lines.
    int textWidthTwips(const QString &text) const;
    int textHeightTwips(const QString &text) const;
    // Widens the canvas (never narrows it) so that every line of `text`, printed from its left
    // edge, fits; with `stampBeside`, the first line also leaves room for the stamp that
    // OutNameProductOfCopy puts at the top right.
    void widenToText(const QString &text, bool stampBeside);
    // Prints text at the print position in the text colour: CR LF breaks lines, TAB goes to the next
    // fixed tab stop; the position then moves to the start of the next line.
    void print(const QString &text);
    // Paints an image with its top left corner at (x, y) pixels.
    void paintImage(const QImage &image, int x, int y);

    // ---- Public methods ----
    // The product name and version, right-aligned on row 0.
    void OutNameProductOfCopy();

private:
    frmCopy();
};

// Prints the shared header on the canvas, which takes the source picture's width; HeaderHeight
// receives the header's height in twips.
void PrintCopyHeader(const PictureBox &source, const QString &diagramType, const QString &extra,
                     int32_t &HeaderHeight);

namespace copycmd {
// The view method that draws a window tagged `tag` onto the canvas, or nothing for a tag outside the
// table.
std::function<void()> copyPictureFor(const QString &tag);
// The picture the command would put on the clipboard for the active window `child` (nullptr: none).
// Empty when there is no active window.
QImage composeCopy(QWidget *child);
} // namespace copycmd

namespace copycmd {

// Puts back what a view's copy changes, on every path out of it (also when a drawing stops
// early): the grid colour, the spectrum's copy flag, the picture's foreground colour and its
// gradient background; then the view draws itself as it was.
class ViewRestore {
public:
    ViewRestore(PictureBox &picture, int32_t backgroundMode, std::function<void()> build);
    ~ViewRestore();
    ViewRestore(const ViewRestore &) = delete;
    ViewRestore &operator=(const ViewRestore &) = delete;

private:
    PictureBox &picture_;
    int32_t mode_;
    std::function<void()> build_;
    int32_t grid_;
};

// The copy of a view that prints the shared header: the header, the view drawn on its plain
// background (with a black grid when `blackGrid`, in the spectrum's copy mode when `copyMode`), the
// canvas as high as the picture plus the header, the picture below the header; the view restored.
void copyView(PictureBox &picture, const QString &diagramType, const QString &extra, int32_t backgroundMode,
              const std::function<void()> &build, bool blackGrid, bool copyMode);

} // namespace copycmd
