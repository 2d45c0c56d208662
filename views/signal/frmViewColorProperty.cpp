#include "views/signal/frmViewColorProperty.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "core/viewOptions.h"
#include "core/windowPlace.h"
#include "platform/settings/settings.h"
#include "views/signal/signalCursor.h"
#include "views/signal/signalHost.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

frmViewColorProperty *g_legend = nullptr;

QColor colorOf(int rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QString configText(const QString &key, const QString &defaultText)
{
    return settings::GetSetting(kSettingsApp, QStringLiteral("Config"), key, defaultText);
}

void saveConfig(const QString &key, int value)
{
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), key, settingsText::wholeText(value));
}

// The close image: a small cross that answers a click.
class CloseImage final : public QLabel {
public:
    CloseImage(QWidget *parent, std::function<void()> click) : QLabel(parent), click_(std::move(click))
    {
        QPixmap pm(12, 12);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 40, 40), 2));
        p.drawLine(2, 2, 9, 9);
        p.drawLine(9, 2, 2, 9);
        p.end();
        setPixmap(pm);
        setFixedSize(12, 12);
        setToolTip(QStringLiteral("Закрыть"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && click_)
            click_();
    }

private:
    std::function<void()> click_;
};

} // namespace

frmViewColorProperty *frmViewColorProperty::instance()
{
    return g_legend;
}

frmViewColorProperty *frmViewColorProperty::Show(Host host)
{
    if (g_legend) {
        g_legend->raise();
        return g_legend;
    }
    QWidget *owner = host.owner;
    auto *w = new frmViewColorProperty(std::move(host));
    // Owned by the main window (a tool window transient for it): the window manager keeps it
    // above the main window.
    if (owner && owner->window()->windowHandle()) {
        w->winId();
        w->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    // Without a stored place: in the top right corner of the main window's view area, clear of its
    // menu, toolbars and window corner. It stays in that area as the main window moves or changes.
    if (w->viewArea().isValid()) {
        w->anchor_ = {true, 12, 12};
        w->keepInViewArea();
        w->watchOwner();
    } else {
        windowplace::placeWindow(w, std::nullopt, owner, windowplace::Anchor::OwnerTopRight, QPoint(12, 12));
    }
    if (!w->hiddenForRoom_)
        w->show();
    w->Form_Activate();
    return w;
}

void frmViewColorProperty::Unload()
{
    if (g_legend)
        g_legend->close();
}

frmViewColorProperty::frmViewColorProperty(Host host)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), owner_(host.owner), host_(std::move(host))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmViewColorProperty"));
    setWindowTitle(QStringLiteral("Цвета"));
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    imgClose = new CloseImage(this, [this] { imgClose_Click(); });
    g_legend = this;
    Form_Load();
}

frmViewColorProperty::~frmViewColorProperty()
{
    if (loaded_)
        Form_Unload();
    if (g_legend == this)
        g_legend = nullptr;
}

void frmViewColorProperty::Form_Load()
{
    TransparencyStep = settingsText::toWhole(configText(QStringLiteral("ColorPropertyTransparency"), QStringLiteral("0")))
                           .value_or(0);
    SetTransparencyAndBackColor();
    modValue.ColorPropertyShown = true;
    FirstActivation = true;
    loaded_ = true;
    signalview::signalViewHost().redrawLegend = [] {
        if (g_legend)
            g_legend->OutInfoColor();
    };
}

void frmViewColorProperty::Form_Activate()
{
    if (!FirstActivation)
        return;
    const int x = settingsText::toWhole(configText(QStringLiteral("ViewColorPropertyX"), QStringLiteral("-1"))).value_or(-1);
    const int y = settingsText::toWhole(configText(QStringLiteral("ViewColorPropertyY"), QStringLiteral("-1"))).value_or(-1);
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect geometry = screen ? screen->geometry() : QRect();
    const QRect area = viewArea();
    // A usable stored place is taken: over the main window, from its view area's corner, kept inside
    // that area; without a main window, on the screen, moved onto it when it no longer fits there.
    if (legend::positionUsable(x, y, geometry.width() * 15, geometry.height() * 15)) {
        if (area.isValid()) {
            anchor_ = legend::anchorIn(QRect(area.topLeft() + QPoint(x / 15, y / 15), size()), area);
            keepInViewArea();
        } else {
            windowplace::placeWindow(this, QRect(QPoint(x / 15, y / 15), size()), owner_.data());
        }
    }
    FirstActivation = false;
}

void frmViewColorProperty::Form_Unload()
{
    // Over a main window, the place in its view area; else on the screen.
    const QRect area = viewArea();
    const QPoint at = area.isValid() ? pos() - area.topLeft() : pos();
    saveConfig(QStringLiteral("ViewColorPropertyX"), at.x() * 15);
    saveConfig(QStringLiteral("ViewColorPropertyY"), at.y() * 15);
    modValue.ColorPropertyShown = false;
    loaded_ = false;
    signalview::signalViewHost().redrawLegend = nullptr;
}

void frmViewColorProperty::SetTransparencyAndBackColor()
{
    shownStep_ = legend::shownStep(modValue, TransparencyStep);
    TransparencyStep = shownStep_;
    SetWindowAlpha(this, static_cast<uint8_t>(legend::stepLook(shownStep_).alpha));
    OutInfoColor();
}

void frmViewColorProperty::OutInfoColor()
{
    signalview::followLegendValues(modValue);
    const MeasurementState &s = modValue;
    QFont normal = font();
    normal.setBold(false);
    QFont bold = normal;
    bold.setBold(true);
    const QFontMetricsF fmNormal(normal, this), fmBold(bold, this);
    LineHeight = static_cast<int>(std::nearbyint(fmNormal.height()));
    const bool bound = viewopt::viewOptions().itemChecked(u"mnuSignalCursor", 1);
    const int current = s.FirstChannelActive;
    layout_ = legend::layout(s, LineHeight, bound, [&](const QString &text) {
        // Row texts of the current channel are printed in bold: measured so too.
        return text.startsWith(QStringLiteral("Канал №") + QString::number(current) + QLatin1Char(' '))
                   ? fmBold.horizontalAdvance(text)
                   : fmNormal.horizontalAdvance(text);
    });
    const bool resized = width() != layout_.widthPx || height() != layout_.heightPx;
    if (resized) {
        resize(layout_.widthPx, layout_.heightPx);
        CreateCoolForm();
        keepInViewArea();
    }

    surface_ = QImage(layout_.widthPx, layout_.heightPx, QImage::Format_RGB32);
    surface_.fill(colorOf(legend::stepLook(shownStep_).rgb));
    QPainter p(&surface_);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int h = LineHeight;
    for (const legend::Row &r : layout_.rows) {
        const QColor c = colorOf(s.ChannelColor(r.channel));
        p.setPen(QPen(c, std::max(1, s.ChannelLineWidthSignal(r.channel))));
        p.drawLine(2 * h, r.lineY, h + 100, r.lineY);
        p.setPen(c);
        p.setFont(r.current ? bold : normal);
        const QFontMetricsF &fm = r.current ? fmBold : fmNormal;
        const double top = r.lineY - h / 2.0;
        p.drawText(QPointF(layout_.textLeft, top + fm.ascent()), r.text);
        if (bound)
            p.drawText(QPointF(layout_.legendLeft, top + fm.ascent()), r.legendText);
    }
    p.end();
    imgClose->move(layout_.closeLeft, layout_.closeTop);
    update();
}

void frmViewColorProperty::CreateCoolForm()
{
    // From 100 twips in (6 pixels) to the right and bottom edges, corners of a 30 x 30 ellipse.
    const int left = 100 / 15, top = 100 / 15;
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, layout_.widthPx - left, layout_.heightPx - top), 15, 15);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    update();
}

void frmViewColorProperty::Form_MouseDown(Qt::MouseButton button, double y)
{
    MeasurementState &s = modValue;
    if (button == Qt::LeftButton) {
        const int32_t ch = legend::channelAt(s, LineHeight, y);
        if (ch == 0 || ch == s.FirstChannelActive)
            return;
        s.FirstChannelActive = ch;
        OutInfoColor();
        if (host_.RecountAll)
            host_.RecountAll();
        if (host_.RefreshStatusBar)
            host_.RefreshStatusBar();
    } else if (button == Qt::RightButton) {
        // The number stored is the one before the wrap and the colour rules.
        ++TransparencyStep;
        saveConfig(QStringLiteral("ColorPropertyTransparency"), TransparencyStep);
        SetTransparencyAndBackColor();
    }
}

void frmViewColorProperty::imgClose_Click()
{
    auto &options = viewopt::viewOptions();
    options.setOn(u"mnuSignalViewColorProperty", false);
    options.save(u"mnuSignalViewColorProperty");
    close();
}

void frmViewColorProperty::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, surface_);
}

void frmViewColorProperty::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragOffset_ = event->globalPosition().toPoint() - pos();
    Form_MouseDown(event->button(), event->position().y());
}

void frmViewColorProperty::mouseMoveEvent(QMouseEvent *event)
{
    // The window follows the mouse while the left button is held. It moves itself rather than
    // handing the move to the window manager, so that it knows where it is when it stores its place
    // (a move made by the window manager is not always reported back to the window).
    if (event->buttons() & Qt::LeftButton) {
        const QPoint wanted = event->globalPosition().toPoint() - dragOffset_;
        // Never out of the main window's view area: its new place there is the one it keeps.
        if (const QRect area = viewArea(); area.isValid()) {
            move(legend::placeInArea(size(), area, legend::anchorIn(QRect(wanted, size()), area)).topLeft());
            anchor_ = legend::anchorIn(geometry(), area);
        } else {
            move(wanted);
        }
    }
}

QRect frmViewColorProperty::viewArea() const
{
    QWidget *owner = owner_ ? owner_->window() : nullptr;
    auto *main = qobject_cast<QMainWindow *>(owner);
    QWidget *area = main ? main->centralWidget() : nullptr;
    if (!area || !area->isVisible() || area->size().isEmpty())
        return {};
    return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

void frmViewColorProperty::keepInViewArea()
{
    QWidget *owner = owner_ ? owner_->window() : nullptr;
    if (owner && owner->isMinimized())
        return;
    const QRect area = viewArea();
    if (!area.isValid())
        return;
    // An area too small for the legend: it hides rather than reach over the menu, the toolbars or
    // the status bar, and shows again once the area has room for it.
    if (!legend::roomInArea(size(), area)) {
        if (!hiddenForRoom_ && isVisible())
            hide();
        hiddenForRoom_ = true;
        return;
    }
    move(legend::placeInArea(size(), area, anchor_).topLeft());
    if (hiddenForRoom_) {
        hiddenForRoom_ = false;
        show();
    }
}

void frmViewColorProperty::watchOwner()
{
    QWidget *owner = owner_ ? owner_->window() : nullptr;
    if (!owner)
        return;
    owner->installEventFilter(this);
    if (auto *main = qobject_cast<QMainWindow *>(owner); main && main->centralWidget())
        main->centralWidget()->installEventFilter(this);
}

bool frmViewColorProperty::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowStateChange:
        // Once the main window's layout has placed its view area.
        QTimer::singleShot(0, this, [this] { keepInViewArea(); });
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmViewColorProperty::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmViewColorProperty::closeEvent(QCloseEvent *event)
{
    if (loaded_)
        Form_Unload();
    if (g_legend == this)
        g_legend = nullptr;
    QWidget::closeEvent(event);
}
