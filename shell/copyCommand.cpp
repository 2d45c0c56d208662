/*
 * Puts the active view on the clipboard as a picture with a header and a stamp. The menu command
 * passes the active window to composeCopy, which loads the canvas, runs the CopyPicture found by
 * the window's tag, adds the stamp, takes the image and deletes the canvas. The canvas is one
 * shared instance, so drawing code reaches it through frmCopy::load instead of a parameter.
 * copyView prints the header first, because its height decides where the picture goes, then
 * redraws the view for the copy; ViewRestore puts the view and the changed modValue fields back
 * afterwards.
 */
#include "shell/copyCommand.h"

#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "shell/frmMain.h"
#include "shell/toolbarRules.h"
#include "views/signal/frmViewSignal.h"
#include "views/spectral/frmViewFormaRotor.h"
#include "views/spectral/frmViewFormaRotorDiagram.h"
#include "views/spectral/frmViewFormaRotorSpectr.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewSpectrum.h"
#include "views/spectral/frmViewTraectoria.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace copycmd {

namespace {

QString u(const char *t) { return QString::fromUtf8(t); }

const QString kFive = QStringLiteral("     ");
const QString kCRLF = QStringLiteral("\r\n");

QString typeName(const MeasurementState &s, int32_t type)
{
    // A type outside the list, such as -1 or one equal to its size, gives an empty name, so at()
    // gets valid indexes only.
    return type >= 0 && type < s.TypeNames.size() ? s.TypeNames.at(type) : QString();
}

QString speedLine(const MeasurementState &s) { return u("Частота вращения: ") + s.RotorSpeedText; }
QString dateLine(const MeasurementState &s) { return u("Дата и время: ") + generalDateText(s.FileDateTime); }

// The views' CopyPicture by the tag of the window.
template <class View>
std::function<void()> copyOf()
{
    // The instance is looked up when the copy runs, not when the table is built: the table
    // outlives the windows, and a closed view is skipped.
    return [] {
        if (View *v = View::instance())
            v->CopyPicture();
    };
}

} // namespace

int lastChannelInUse(const MeasurementState &s) { return s.ChannelDifferential == 1 ? 16 : 32; }

std::vector<HeaderLine> copyHeaderLines(const MeasurementState &s, const QString &diagramType, const QString &extra)
{
    std::vector<HeaderLine> lines;
    QString station = u("Станция: ") + s.Station;
    // Unit number 0 stands for no unit and is left out of the line.
    if (s.Agregat != 0)
        station += kFive + u("Гидроагрегат №") + QString::number(s.Agregat);
    lines.push_back({station, 0});
    lines.push_back({u("Режим: ") + s.Mode, 0});
    lines.push_back({speedLine(s), 0});
    lines.push_back({dateLine(s), 0});
    lines.push_back({QString(), 0});
    const int last = lastChannelInUse(s);
    for (int i = 1; i <= last; ++i)
        if (s.Active(i) == 1)
            lines.push_back({u("Тип измерения: ") + typeName(s, s.ChannelType(i)) + kFive + u("Место: ") + s.Place(i) +
                                 kFive + u("Направление: ") + s.Direct(i),
                             s.ChannelColor(i)});
    // A second pass keeps the channel descriptions together above the extra text. The text is
    // split because PrintCopyHeader counts one line height per entry. Two shown channels with
    // "a\r\nb" give four entries: a and b in the first colour, then a and b in the second. An
    // empty text still gives one blank entry per shown channel.
    for (int i = 1; i <= last; ++i)
        if (s.Active(i) == 1)
            for (const QString &line : extra.split(kCRLF))
                lines.push_back({line, s.ChannelColor(i)});
    lines.push_back({QString(), 0});
    lines.push_back({u("Тип диаграмы: ") + diagramType, 0});
    return lines;
}

QString signalMeasurementBlock(const MeasurementState &s, bool tachometerOn)
{
    QString t;
    if (!s.Station.isEmpty())
        t += u("Станция: ") + s.Station;
    if (s.Agregat != 0)
        t += kFive + u("Гидроагрегат №") + QString::number(s.Agregat);
    // The break belongs to the line of station and unit, so it is added when either of them was
    // written.
    if (!s.Station.isEmpty() || s.Agregat != 0)
        t += kCRLF;
    if (!s.Mode.isEmpty())
        t += u("Режим: ") + s.Mode + kCRLF;
    if (tachometerOn)
        t += speedLine(s) + kCRLF;
    // The date is written in every case and ends the block without a line break.
    t += dateLine(s);
    return t;
}

QString signalChannelText(const MeasurementState &s, int32_t ch, bool parameterBar, const QString &parameterText)
{
    // The number is padded to two digits: channel 5 reads 05, channel 12 stays 12.
    QString t = u("Канал №") + QStringLiteral("%1").arg(ch, 2, 10, QLatin1Char('0')) + QLatin1Char('\t') +
                u("Тип измерения: ") + typeName(s, s.ChannelType(ch));
    if (!s.Place(ch).isEmpty())
        t += QLatin1Char('\t') + u("Место: ") + s.Place(ch);
    if (!s.Direct(ch).isEmpty())
        t += kFive + u("Направление: ") + s.Direct(ch);
    // The parameter text stands on its own line and ends with a break, so text appended later
    // starts on a new one.
    if (parameterBar && !parameterText.isEmpty())
        t += kCRLF + parameterText + kCRLF;
    return t;
}

QString orbitHeaderText(const MeasurementState &s)
{
    auto channelLine = [&s](int32_t c) {
        return u("Тип измерения: ") + typeName(s, s.ChannelType(c)) + QLatin1Char('\t') + u("Место: ") + s.Place(c) +
               QLatin1Char('\t') + u("Направление: ") + s.Direct(c) + kCRLF;
    };
    // Keeps the channel within 1..32 before it is used as an index: 0 becomes 1.
    const int32_t ch = std::clamp<int32_t>(s.FirstChannelActive, 1, 32);
    QString t = u("Станция: ") + s.Station + kFive + u("Гидроагрегат №") + QString::number(s.Agregat) + kCRLF;
    t += u("Режим: ") + s.Mode + kCRLF;
    t += speedLine(s) + kCRLF;
    t += dateLine(s) + kCRLF + kCRLF;
    t += channelLine(ch);
    // The second line names the next channel by number, whether it is shown or not; channel 32 has
    // none.
    if (ch < 32)
        t += channelLine(ch + 1);
    t += kCRLF;
    t += u("Траектория") + kCRLF;
    return t;
}

QString stampText()
{
    const ProgramVersion v = programVersion();
    return QStringLiteral("Varnetrix v%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision);
}

std::function<void()> copyPictureFor(const QString &tag)
{
    static const QHash<QString, std::function<void()>> table = {
        {QStringLiteral("ViewSignal"), copyOf<frmViewSignal>()},
        {QStringLiteral("ViewSpectr"), copyOf<frmViewSpectr>()},
        {QStringLiteral("ViewSpectrum"), copyOf<frmViewSpectrum>()},
        {QStringLiteral("ViewTraectoria"), copyOf<frmViewTraectoria>()},
        {QStringLiteral("ViewFormaRotor"), copyOf<frmViewFormaRotor>()},
        {QStringLiteral("ViewFormaRotorDiagram"), copyOf<frmViewFormaRotorDiagram>()},
        {QStringLiteral("ViewFormaRotorSpectr"), copyOf<frmViewFormaRotorSpectr>()},
    };
    // An unknown tag gives an empty function, which must be tested before it is called.
    return table.value(tag);
}

QImage composeCopy(QWidget *child)
{
    if (!child)
        return QImage();
    // Loaded before the view draws, so a window with an unknown tag still yields the blank canvas
    // with its stamp.
    frmCopy &canvas = frmCopy::load();
    if (const std::function<void()> copy = copyPictureFor(child->property("Tag").toString()))
        copy();
    // The stamp comes last because it is aligned to the right edge, and the view's copy may still
    // change the width.
    canvas.OutNameProductOfCopy();
    // This copy of the image outlives the canvas; the reference above must not be used after
    // unload.
    QImage picture = canvas.pctCopy;
    frmCopy::unload();
    return picture;
}

} // namespace copycmd

// ---- The canvas ----

namespace {

std::unique_ptr<frmCopy> &canvasSlot()
{
    static std::unique_ptr<frmCopy> c;
    return c;
}

// Rounds to whole pixels, at least one, so that an image can be made: 10335 twips give 689 pixels,
// 3015 give 201, 0 gives 1.
int pixelsOf(int twips) { return std::max(1, static_cast<int>(std::nearbyint(twips / double(copycmd::kTwips)))); }

// A copy of the image at a new size, white where it grows.
QImage resized(const QImage &image, int w, int h)
{
    // A smaller size cuts off the right or bottom part. The inner block ends the painter before
    // the image is returned.
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        QPainter p(&out);
        p.drawImage(0, 0, image);
    }
    return out;
}

} // namespace

frmCopy::frmCopy() : font(QApplication::font())
{
    pctCopy = QImage(pixelsOf(10335), pixelsOf(3015), QImage::Format_RGB32);
    pctCopy.fill(Qt::white);
}

frmCopy &frmCopy::load()
{
    // make_unique could not reach the private constructor, hence the plain new.
    if (!canvasSlot())
        canvasSlot().reset(new frmCopy);
    return *canvasSlot();
}

// Unlike load, this makes no canvas: it gives nullptr when no copy is under way.
frmCopy *frmCopy::instance() { return canvasSlot().get(); }

void frmCopy::unload() { canvasSlot().reset(); }

void frmCopy::setWidthTwips(int twips) { pctCopy = resized(pctCopy, pixelsOf(twips), pctCopy.height()); }

void frmCopy::setHeightTwips(int twips) { pctCopy = resized(pctCopy, pctCopy.width(), pixelsOf(twips)); }

namespace {

// Tab stops every eight widths of "0000".
int tabStop(const QFontMetrics &fm) { return std::max(1, 8 * fm.horizontalAdvance(QStringLiteral("0000"))); }

// Follows the same tab rule as print; if the two differ, widenToText reserves the wrong width.
int lineWidth(const QFontMetrics &fm, const QString &line)
{
    int x = 0;
    const QStringList parts = line.split(QLatin1Char('\t'));
    for (int i = 0; i < parts.size(); ++i) {
        // A tab moves to the next stop even from a position exactly on one: with stops every 200
        // pixels, 150 goes to 200 and 200 goes to 400.
        if (i > 0)
            x = (x / tabStop(fm) + 1) * tabStop(fm);
        x += fm.horizontalAdvance(parts[i]);
    }
    return x;
}

} // namespace

int frmCopy::textWidthTwips(const QString &text) const
{
    const QFontMetrics fm(font);
    int w = 0;
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        w = std::max(w, lineWidth(fm, line));
    return w * copycmd::kTwips;
}

int frmCopy::textHeightTwips(const QString &text) const
{
    const QFontMetrics fm(font);
    // An empty text counts as one line.
    return static_cast<int>(text.split(QStringLiteral("\r\n")).size()) * fm.height() * copycmd::kTwips;
}

void frmCopy::widenToText(const QString &text, bool stampBeside)
{
    const QFontMetrics fm(font);
    // The width is a whole number of pixels times kTwips, so dividing it back loses nothing.
    int need = textWidthTwips(text) / copycmd::kTwips;
    // Only the first line shares its row with the stamp, so only that line needs the extra room.
    if (stampBeside) {
        const QString first = text.section(QStringLiteral("\r\n"), 0, 0);
        // A gap of four blanks between the first line and the stamp.
        need = std::max(need, lineWidth(fm, first) + fm.horizontalAdvance(QStringLiteral("    ")) +
                                  fm.horizontalAdvance(copycmd::stampText()));
    }
    if (need > pctCopy.width())
        pctCopy = resized(pctCopy, need, pctCopy.height());
}

void frmCopy::print(const QString &text)
{
    const QFontMetrics fm(font);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The header never runs off the canvas: it grows to hold the lines printed.
    const int bottom = printY + static_cast<int>(lines.size()) * fm.height();
    // The canvas must grow before the painter opens on it, since growing replaces the image.
    if (bottom > pctCopy.height())
        pctCopy = resized(pctCopy, pctCopy.width(), bottom);
    QPainter p(&pctCopy);
    p.setFont(font);
    // Red is in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
    p.setPen(QColor(foreColor & 0xFF, (foreColor >> 8) & 0xFF, (foreColor >> 16) & 0xFF));
    for (const QString &line : lines) {
        int x = 0;
        const QStringList parts = line.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                x = (x / tabStop(fm) + 1) * tabStop(fm);
            // drawText takes the baseline, so the ascent is added to put the top of the line at
            // printY.
            p.drawText(QPoint(x, printY + fm.ascent()), parts[i]);
            x += fm.horizontalAdvance(parts[i]);
        }
        printY += fm.height();
    }
}

void frmCopy::paintImage(const QImage &image, int x, int y)
{
    // The canvas does not grow here; what falls outside it is cut, so its height must be set
    // first.
    QPainter p(&pctCopy);
    p.drawImage(x, y, image);
}

void frmCopy::OutNameProductOfCopy()
{
    const QString text = copycmd::stampText();
    const QFontMetrics fm(font);
    const int x = static_cast<int>(std::nearbyint(pctCopy.width() - fm.horizontalAdvance(text)));
    QPainter p(&pctCopy);
    p.setFont(font);
    p.setPen(QColor(foreColor & 0xFF, (foreColor >> 8) & 0xFF, (foreColor >> 16) & 0xFF));
    p.drawText(QPoint(x, fm.ascent()), text);
}

void PrintCopyHeader(const PictureBox &source, const QString &diagramType, const QString &extra,
                     int32_t &HeaderHeight)
{
    frmCopy &canvas = frmCopy::load();
    // Takes the picture's width first; the loop below can then only widen it.
    canvas.setWidthTwips(source.width() * copycmd::kTwips);
    const QFontMetrics fm(canvas.font);
    HeaderHeight = 0;
    const std::vector<copycmd::HeaderLine> lines = copycmd::copyHeaderLines(modValue, diagramType, extra);
    // A header wider than the picture widens the canvas: no header text is cut.
    for (std::size_t i = 0; i < lines.size(); ++i)
        canvas.widenToText(lines[i].text, i == 0);
    for (const copycmd::HeaderLine &line : lines) {
        canvas.foreColor = line.color;
        canvas.print(line.text);
        // Uses the same line height as print, so the height matches the rows printed. One shown
        // channel with an empty extra text makes 9 lines; at 16 pixels each that is 2160 twips.
        HeaderHeight += fm.height() * copycmd::kTwips;
    }
    // The stamp is drawn later in the colour left here.
    canvas.foreColor = 0;
}

// ---- The command ----

void frmMain::mnuFileCopy_Click()
{
    // Refused while a measurement runs, through every door (menu, toolbar, shortcut, pop-up items).
    if (measurementRunning())
        return;
    QMdiSubWindow *active = mdiArea()->activeSubWindow();
    QWidget *child = active ? active->widget() : nullptr;
    if (!child)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const QImage picture = copycmd::composeCopy(child);
    clipboard->clear();
    clipboard->setImage(picture);
}

// ---- The views' copies ----

namespace copycmd {

// Remembers the grid colour at construction, so the object must be made before the copy changes
// it.
ViewRestore::ViewRestore(PictureBox &picture, int32_t backgroundMode, std::function<void()> build)
    : picture_(picture), mode_(backgroundMode), build_(std::move(build)), grid_(modValue.ColorGrid)
{
}

ViewRestore::~ViewRestore()
{
    MeasurementState &s = modValue;
    // The grid colour and copy flag go back before the drawing below, which may read them. The
    // background comes before the build, which draws over it.
    s.ColorGrid = grid_;
    s.SpectrCopyMode = false;
    picture_.setForeColor(QColor(grid_ & 0xFF, (grid_ >> 8) & 0xFF, (grid_ >> 16) & 0xFF));
    PaintBackground(picture_, mode_);
    if (build_)
        build_();
}

void copyView(PictureBox &picture, const QString &diagramType, const QString &extra, int32_t backgroundMode,
              const std::function<void()> &build, bool blackGrid, bool copyMode)
{
    int32_t headerHeight = 0;
    PrintCopyHeader(picture, diagramType, extra, headerHeight);
    frmCopy &canvas = frmCopy::load();
    // Declared ahead of the first change to the view. Its destructor runs when copyView ends,
    // after the canvas has taken the picture.
    const ViewRestore restore(picture, backgroundMode, build);
    MeasurementState &s = modValue;
    if (blackGrid) {
        s.ColorGrid = 0;
        picture.setForeColor(Qt::black);
    }
    picture.clearPicture();
    s.SpectrCopyMode = copyMode;
    // Needs a callable build: an empty one throws here, while ViewRestore merely skips it.
    build();
    s.SpectrCopyMode = false;
    // A picture 400 pixels high under a header of 2160 twips gives 8160 twips, or 544 pixels, and
    // the picture starts at row 144. The height is set before painting so that the picture's lower
    // part is not cut.
    canvas.setHeightTwips(picture.height() * kTwips + headerHeight);
    canvas.paintImage(picture.image(), 0, headerHeight / kTwips);
}

} // namespace copycmd
