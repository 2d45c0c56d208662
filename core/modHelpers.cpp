#include "core/modHelpers.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/modValue.h"
#include "core/pictureBox.h"
#include "core/programVersion.h"
#include "platform/dialogs/dialogs.h"
#include "platform/help/help.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <vector>
#include <array>
#include <cmath>


namespace hooks {
std::function<void()> OpenFile;
std::function<void(int32_t)> SelectActiveChannel;
std::function<QWidget *()> MainWindow;
std::function<bool()> OpenFileRefused;
} // namespace hooks

namespace {

QString tr8(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

constexpr std::size_t kViewCount = 10;

std::array<std::function<void()>, kViewCount> &viewUnloaders()
{
    static std::array<std::function<void()>, kViewCount> unloaders;
    return unloaders;
}

QWidget *mainWindow()
{
    return hooks::MainWindow ? hooks::MainWindow() : nullptr;
}

class NumericKeyFilter final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys that type nothing (arrows, Delete, function keys) never reach the filter.
        if (text.size() != 1)
            return QObject::eventFilter(watched, event);
        const int code = text.at(0).unicode();
        if (code < 32 || code == 127)
            return QObject::eventFilter(watched, event);
        return FilterNumericKey(code) == 0; // true: the key is eaten
    }
};

} // namespace

void setViewUnloader(ViewWindow view, std::function<void()> unload)
{
    viewUnloaders()[static_cast<std::size_t>(view)] = std::move(unload);
}

ProgramVersion programVersion()
{
    return {programversion::Major, programversion::Minor, programversion::Revision};
}

QString programVersionText()
{
    const ProgramVersion v = programVersion();
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision);
}

QString programSubtitle()
{
    return tr8("вибродиагностика гидроагрегатов");
}

int FilterNumericKey(int keyAscii)
{
    if (keyAscii <= 26)
        return keyAscii;
    static const QString allowed = QStringLiteral("0123456789,-+");
    if (keyAscii <= 0xFFFF && allowed.contains(QChar(static_cast<char16_t>(keyAscii))))
        return keyAscii;
    return 0;
}

QObject *numericKeyFilter()
{
    static NumericKeyFilter filter;
    return &filter;
}

void CloseAllViews()
{
    MeasurementState &s = modValue;
    const std::array<bool *, kViewCount> flags = {
        &s.SignalViewShown,       &s.SpectrViewShown,        &s.SpectrumViewShown,     &s.TraectoriaViewShown,
        &s.FormaRotorViewShown,   &s.FormaRotorDiagramShown, &s.FormaRotorSpectrShown, &s.InfoADCShown,
        &s.ConsoleShown,          &s.ParametersViewShown,
    };
    for (std::size_t i = 0; i < kViewCount; ++i) {
        if (!*flags[i])
            continue;
        // Copied: an unload may register its window again.
        const std::function<void()> unload = viewUnloaders()[i];
        if (unload)
            unload();
    }
}

void drawBackgroundGradient(QImage &surface, int W, int H, int32_t mode, const float start[3],
                            const float increments[3])
{
    if (mode < 0 || mode > 2 || W <= 0 || H <= 0)
        return;
    QPainter p(&surface);
    p.setRenderHint(QPainter::Antialiasing, false);
    float r = start[0], g = start[1], b = start[2];
    float dr = 0, dg = 0, db = 0;
    auto component = [](float v) { return std::clamp(static_cast<int>(std::nearbyint(v)), 0, 255); };
    auto pen = [&] { p.setPen(QPen(QColor(component(r), component(g), component(b)), 1)); };
    auto advance = [&] {
        r += dr;
        g += dg;
        b += db;
    };
    const auto fW = static_cast<float>(W), fH = static_cast<float>(H);
    // A line from x = 0 to W leaves out its end point, so it covers the columns 0..W-1.
    auto hline = [&](int y) { p.drawLine(0, y, W - 1, y); };
    if (mode == 0) {
        dr = increments[0] / fH, dg = increments[1] / fH, db = increments[2] / fH;
        const int last = static_cast<int>(std::nearbyint(H * 0.5));
        for (int y = 0; y <= last; ++y) {
            pen();
            hline(y);
            hline(H - y);
            advance();
        }
    } else if (mode == 1) {
        dr = increments[0] / fH / 2, dg = increments[1] / fH / 2, db = increments[2] / fH / 2;
        for (int y = 0; y <= H; ++y) {
            pen();
            hline(y);
            advance();
        }
    } else {
        // The outline of the rectangle (x1, y1)-(x2, y2) leaves out its right and bottom edge.
        auto outline = [&](int x1, int y1, int x2, int y2) {
            if (x2 - 1 < x1 || y2 - 1 < y1)
                return;
            p.drawLine(x1, y1, x2 - 1, y1);
            p.drawLine(x1, y2 - 1, x2 - 1, y2 - 1);
            p.drawLine(x1, y1, x1, y2 - 1);
            p.drawLine(x2 - 1, y1, x2 - 1, y2 - 1);
        };
        if (W <= H) {
            dr = increments[0] / fH, dg = increments[1] / fH, db = increments[2] / fH;
            const double q = static_cast<double>(W) / H;
            const int last = static_cast<int>(std::nearbyint(H / 2.0));
            for (int i = 0; i <= last; ++i) {
                pen();
                const int dx = static_cast<int>(std::nearbyint(i * q));
                outline(dx, i, W - dx, H - i);
                advance();
            }
        } else {
            dr = increments[0] / fW, dg = increments[1] / fW, db = increments[2] / fW;
            const double q = static_cast<double>(H) / W;
            const int last = static_cast<int>(std::nearbyint(W / 2.0));
            for (int i = 0; i <= last; ++i) {
                pen();
                const int dy = static_cast<int>(std::nearbyint(i * q));
                outline(i, dy, W - i, H - dy);
                advance();
            }
        }
    }
}

bool smallPictureNoticeFits(int W, int H, int textWidth, int textHeight)
{
    return textWidth <= W && textHeight <= H;
}

void PaintBackground(PictureBox &picture, int32_t mode)
{
    const MeasurementState &s = modValue;
    const int k = s.ColorBackKitSel;
    if (k < 1 || k > 5) {
        // Set 0 (and any set that does not exist): the plain back colour.
        picture.clearPicture();
        picture.update();
        return;
    }
    const int W = static_cast<int>(std::nearbyint(picture.ScaleWidth()));
    const int H = static_cast<int>(std::nearbyint(picture.ScaleHeight()));
    if (W < 51 || H < 51) {
        picture.clearPicture();
        picture.Cls();
        // Written only where the picture holds it whole: a notice cut by the picture's edge (a
        // strip a few pixels high under a view's bars) reads as a broken label.
        const QFontMetrics fm(picture.font());
        const QString notice = tr8("Окно мало!");
        if (smallPictureNoticeFits(W, H, fm.horizontalAdvance(notice), fm.height())) {
            QPainter p(&picture.image());
            p.setPen(picture.foreColor());
            p.setFont(picture.font());
            p.drawText(QPoint(0, fm.ascent()), notice);
            p.end();
        }
        picture.update();
        return;
    }
    const float start[3] = {static_cast<float>(s.ColorBackKit(k, 1)), static_cast<float>(s.ColorBackKit(k, 2)),
                            static_cast<float>(s.ColorBackKit(k, 3))};
    const float inc[3] = {static_cast<float>(s.ColorBackKit(k, 4)), static_cast<float>(s.ColorBackKit(k, 5)),
                          static_cast<float>(s.ColorBackKit(k, 6))};
    drawBackgroundGradient(picture.image(), W, H, mode, start, inc);
    picture.setPicture(picture.image().copy());
    picture.update();
}

void DropFileOpen(const QStringList &files)
{
    const qsizetype n = files.size();
    // While a measurement runs nothing is opened: the stop needs the state the start set up.
    if (n > 0 && hooks::OpenFileRefused && hooks::OpenFileRefused())
        return;
    if (n >= 2) {
        dialogs::MsgBox(tr8("Невозможно загрузить больше одного файла!"), dialogs::vbOKOnly + dialogs::vbExclamation,
                        QStringLiteral("DragDrop"));
        return;
    }
    if (n != 1)
        return;
    MeasurementState &s = modValue;
    if (unsavedDataAtRisk(s)) {
        if (dialogs::MsgBox(tr8("Данные не сохранены, продолжить?"), dialogs::vbYesNo + dialogs::vbExclamation,
                            tr8("Внимание")) == dialogs::vbNo)
            return;
    }
    s.PathFileData = files.front();
    if (hooks::OpenFile)
        hooks::OpenFile();
}

void DropFileOpen(const QMimeData *data)
{
    QStringList files;
    if (data)
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    DropFileOpen(files);
}

QString MainCaption()
{
    return QStringLiteral("Varnetrix v") + programVersionText() + QStringLiteral(" (") + programSubtitle() +
           QLatin1Char(')');
}

void SetWindowAlpha(QWidget *window, uint8_t alpha)
{
    if (!window)
        return;
    window->window()->setWindowOpacity(alpha / 255.0);
}

void CountChannelsOn()
{
    MeasurementState &s = modValue;
    const int last = s.ChannelDifferential == 1 ? 16 : 32;
    int32_t count = 0;
    for (int i = 1; i <= last; ++i)
        count += s.ChannelOn(i) == 1 ? 1 : 0;
    s.ChannelOnCount = count;
}

int32_t ToleranceColor(double a, double b)
{
    if (std::fabs(a) <= 3 && std::fabs(b) <= 3)
        return 0xFF00;
    if (std::fabs(a) >= 8 || std::fabs(b) >= 8)
        return 0xFF;
    return 0xFFFF;
}

void PolarFromXY(double X, double Y, double &radius, double &angle)
{
    constexpr double pi = 3.14159265358;
    constexpr double deg = 180 / pi;
    radius = std::sqrt(X * X + Y * Y);
    if (X > 0 && Y > 0)
        angle = std::atan(X / Y) * deg;
    else if (X > 0 && Y < 0)
        angle = std::atan(-Y / X) * deg + 90;
    else if (X < 0 && Y < 0)
        angle = std::atan(X / Y) * deg + 180;
    else if (X < 0 && Y > 0)
        angle = std::atan(Y / -X) * deg + 270;
    else if (X == 0 && Y > 0)
        angle = 0;
    else if (X > 0 && Y == 0)
        angle = 90;
    else if (X == 0 && Y < 0)
        angle = 180;
    else if (X < 0 && Y == 0)
        angle = 270;
}

void ParsePlaceDirect(const QString &text, int32_t c)
{
    if (c < 1 || c > 32)
        return;
    MeasurementState &s = modValue;
    auto firstFound = [&text](const QStringList &names, int32_t max) {
        const qsizetype last = std::min<qsizetype>(max, names.size() - 1);
        for (qsizetype i = 0; i <= last; ++i)
            if (!names[i].isEmpty() && text.contains(names[i], Qt::CaseSensitive))
                return names[i];
        return text;
    };
    s.Place(c) = firstFound(s.PlaceNames, s.PlaceNamesMax);
    s.Direct(c) = firstFound(s.DirectNames, s.DirectNamesMax);
    s.SensorName(c) = text;
}

QString SpectrRangeCaption()
{
    MeasurementState &s = modValue;
    switch (s.ScaleSpectr) {
    case 0: s.SpectrGridCount = 10; return tr8("0-10Гц");
    case 1: s.SpectrGridCount = 19; return tr8("0-100Гц");
    case 2: s.SpectrGridCount = 28; return tr8("0-1кГц");
    case 3: s.SpectrGridCount = 37; return tr8("0-10кГц");
    default: return QString();
    }
}

void EnsureActiveChannel()
{
    const MeasurementState &s = modValue;
    for (int i = 1; i <= 32; ++i)
        if ((s.ChannelOn(i) & s.Active(i)) != 0)
            return;
    for (int i = 1; i <= 32; ++i)
        if (s.ChannelOn(i) != 0) {
            if (hooks::SelectActiveChannel)
                hooks::SelectActiveChannel(i);
            return;
        }
}

void SetOwnerIcon()
{
    QWidget *main = mainWindow();
    if (!main)
        return;
    // Here the main window is itself the task-switcher window; an owner above it, if one was
    // ever set, gets its icon.
    QWidget *last = main;
    while (last->parentWidget())
        last = last->parentWidget();
    if (last != main)
        last->setWindowIcon(main->windowIcon());
}

void ShowHelp(QWidget *window, int16_t command)
{
    const QString file = help::helpFile().trimmed();
    if (file.isEmpty()) {
        dialogs::MsgBox(QStringLiteral("No Help File Available"), dialogs::vbOKOnly);
        return;
    }
    switch (command) {
    case help::HELP_QUIT:
    case help::HELP_CONTENTS:
    case help::HELP_HELPONHELP:
    case help::HELP_PARTIALKEY: // the search opens with an empty key
        help::engine().command(window, help::helpFile(), command, QString());
        break;
    default: dialogs::MsgBox(QStringLiteral("Invalid Help Command Value")); break;
    }
}

namespace {

// Sees every key press of the program before the window that has the focus does; F1 is the help
// key everywhere, and no window uses it for anything else.
class HelpKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift+F1 and the other combinations are the main window's own shortcuts.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (key->isAutoRepeat())
            return true; // a held key opens the help once
        auto *widget = qobject_cast<QWidget *>(watched);
        QWidget *from = widget ? widget->window() : QApplication::activeWindow();
        // An open menu closes first, as it does when another window comes up.
        for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
            QApplication::activePopupWidget()->close();
        ShowHelp(from, help::HELP_CONTENTS);
        return true;
    }
};

} // namespace

void InstallHelpKey(QObject *owner)
{
    const QString name = QStringLiteral("helpKey");
    if (!owner || !qApp || owner->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new HelpKeyFilter(owner);
    filter->setObjectName(name);
    qApp->installEventFilter(filter);
}

QRegion rulerRegion(const QRect &windowRect, const QRect &clientRect, const QList<QRect> &controlRects)
{
    const QPoint origin = windowRect.topLeft();
    const QPoint border = clientRect.topLeft() - origin; // (bx, by)
    QRegion region = QRegion(QRect(QPoint(0, 0), windowRect.size())).xored(QRegion(QRect(border, clientRect.size())));
    for (const QRect &control : controlRects)
        region = region.united(control.translated(-clientRect.topLeft() + border));
    return region;
}

void SetRulerRegion(QWidget *window)
{
    if (!window)
        return;
    const QRect outer = window->frameGeometry();
    const QRect client(window->mapToGlobal(QPoint(0, 0)), window->size());
    QList<QRect> controls;
    for (QObject *child : window->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow() && w->isVisibleTo(window))
            controls << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    const QRegion region = rulerRegion(outer, client, controls);
    // The window manager draws the title bar and borders outside the widget, so the widget's own
    // mask is the part of the region inside the client area. Qt treats an empty mask as none;
    // then a one-pixel edge of the client area stays, the rest is see-through.
    const QPoint border = client.topLeft() - outer.topLeft();
    const QRect inside(QPoint(0, 0), window->size());
    QRegion mask = region.translated(-border).intersected(inside);
    if (mask.isEmpty())
        mask = QRegion(inside).subtracted(QRegion(inside.adjusted(1, 1, -1, -1)));
    window->setMask(mask);
    window->update();
}

void showAtDesignSize(QMdiSubWindow *sub, const QSize &design)
{
    QMdiArea *area = sub->mdiArea();
    // While the area shows a maximised window, the area maximises every window it activates. The
    // new window is first shown and sized in the normal state, so that its design size is the size
    // it is restored to, and maximised only then, as the area would have done.
    std::vector<QMdiSubWindow *> maximised;
    if (area)
        for (QMdiSubWindow *w : area->subWindowList())
            if (w != sub && w->isVisible() && w->isMaximized())
                maximised.push_back(w);
    const bool maximiseAfter = !maximised.empty();
    const bool keepNormal = area && area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    if (area && maximiseAfter)
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    sub->show();
    if (sub->isMaximized())
        sub->showNormal();
    if (QWidget *view = sub->widget())
        sub->resize(sub->size() - view->size() + design);
    sub->setProperty("designSize", sub->size());
    // The area places a new window beside the last one; it must not open partly out of sight, nor
    // larger than the area (an area not shown yet has no size to keep to).
    if (area) {
        QRect frame = sub->geometry();
        if (area->isVisible())
            frame.setSize(frame.size().boundedTo(area->maximumViewportSize()));
        sub->setGeometry(placeInside(frame, area->maximumViewportSize()));
    }
    if (area && maximiseAfter) {
        // The window maximised before goes back to its normal frame behind the new one, as when the
        // area activates another window.
        for (QMdiSubWindow *w : maximised)
            w->showNormal();
        area->setActiveSubWindow(sub);
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keepNormal);
        sub->showMaximized();
    }
}

void fitToTexts(QWidget *window, int margin)
{
    if (!window)
        return;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        if (text.isEmpty())
            continue;
        w->resize(w->size().expandedTo(w->sizeHint()));
    }
    // Containers from the innermost out: a widget deeper in the tree is grown before its parent.
    std::vector<QWidget *> containers;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (!w->children().isEmpty() && !qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w))
            containers.push_back(w);
    auto depth = [window](const QWidget *w) {
        int d = 0;
        for (; w && w != window; w = w->parentWidget())
            ++d;
        return d;
    };
    std::stable_sort(containers.begin(), containers.end(),
                     [&](const QWidget *a, const QWidget *b) { return depth(a) > depth(b); });
    containers.push_back(window);
    for (QWidget *c : containers) {
        const QRect inside = c->childrenRect();
        if (inside.isEmpty())
            continue;
        const QSize need(inside.right() + 1 + margin, inside.bottom() + 1 + margin);
        const QSize size = c->size().expandedTo(need);
        if (size == c->size())
            continue;
        if (c->minimumSize() == c->maximumSize())
            c->setFixedSize(size);
        else
            c->resize(size);
    }
}

QSize designSize(const QWidget *sub)
{
    const QVariant v = sub ? sub->property("designSize") : QVariant();
    return v.isValid() ? v.toSize() : QSize();
}

QRect placeInside(QRect window, QSize client)
{
    QRect r = window;
    if (r.right() >= client.width())
        r.moveLeft(client.width() - r.width());
    if (r.bottom() >= client.height())
        r.moveTop(client.height() - r.height());
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    return r;
}

bool handleFileDrag(QEvent *event, const std::function<void(const QMimeData *)> &onDrop)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        drop->acceptProposedAction();
        onDrop(drop->mimeData());
        return true;
    }
    default:
        return false;
    }
}
