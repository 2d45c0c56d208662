/*
 * Draws the notice into an image and shows it in a borderless window, reckoning sizes in twips and
 * turning them into pixels at the end. The calls arrive through the hooks set by
 * installNoticeWindows: Show creates the window hidden, TextWarning lays out the lines, paints the
 * picture, cuts the shape and shows the result, and Unload removes it. g_instance holds the
 * current window, and modValue.NoticeShown is set by its load and cleared by its unload. A close
 * that starts in the window's own event handlers defers the deletion, while Unload deletes at
 * once.
 */
#include "reports/frmWarning.h"

#include "core/modHelpers.h"
#include "core/modValue.h"
#include "platform/dialogs/dialogs.h"
#include "reports/frmWait.h"
#include "reports/notice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr uint8_t kAlphaShown = 128;
constexpr int kCornerEllipse = 30; // pixels

QPointer<frmWarning> g_instance;

int toPixels(double twips)
{
    return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel));
}

// The close picture: a small cross in a circle.
QPixmap closePixmap()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 230, 230), 1.2));
    p.setBrush(QColor(120, 30, 30));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
    return pixmap;
}

class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing the button away from the picture cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};

} // namespace

void installNoticeWindows()
{
    NoticeHooks hooks;
    hooks.openNotice = [] { frmWarning::Show(); };
    hooks.textNotice = [](const QString &l1, const QString &l2, const QString &l3) {
        // Nothing to draw into while a caller holds the notice back by setting NoticeShown.
        if (frmWarning *w = frmWarning::instance())
            w->TextWarning(l1, l2, l3);
    };
    // Both unload calls return quietly when no window is loaded, which covers a flag that was set
    // without one.
    hooks.closeNotice = [] { frmWarning::Unload(); };
    hooks.closeWait = [] { frmWait::Unload(); };
    setNoticeHooks(std::move(hooks));
}

NoticeLayout noticeLayout(const QString &line1, const QString &line2, const QString &line3,
                          const NoticeMetrics &metrics, double screenWidth, double screenHeight)
{
    const QString lines[3] = {line1, line2, line3};
    NoticeLayout out;
    // The widest line is judged by its character count, not by its drawn width; ties keep the
    // earlier line.
    int ref = 0;
    for (int i = 1; i < 3; ++i)
        if (lines[i].size() > lines[ref].size())
            ref = i;
    out.reference = ref + 1;
    const QString &reference = lines[ref];
    // Leaves 450 twips on each side of the reference line. The same margin takes up the difference
    // when a line with fewer characters is drawn wider.
    out.width = metrics.textWidth(reference) + 900;
    int count = 0;
    for (const QString &line : lines)
        if (!line.isEmpty())
            ++count;
    // One empty line height above and one below the text.
    out.height = metrics.textHeight(reference) * (count + 2);
    out.left = (screenWidth - out.width) / 2;
    // A third of the spare height goes above the notice: on a screen 11520 twips high, a notice of
    // 1200 starts at 3440.
    out.top = (screenHeight - out.height) / 3;
    int row = 0;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        ++row;
        out.lines.push_back({line, (out.width - metrics.textWidth(line)) / 2, metrics.textHeight(line) * row});
    }
    return out;
}

QRect noticeShapeRect(double widthTwips, double heightTwips, int twipsPerPixelX, int twipsPerPixelY)
{
    const long w = std::lround(std::nearbyint(widthTwips));
    const long h = std::lround(std::nearbyint(heightTwips));
    const int x1 = 100 / twipsPerPixelX, y1 = 100 / twipsPerPixelY;
    const int x2 = static_cast<int>(w / twipsPerPixelX), y2 = static_cast<int>(h / twipsPerPixelY);
    // QRect's corner points are inclusive, hence the minus one. A window of 3900 × 1200 twips is
    // 260 × 80 pixels and 100 / 15 is cut to 6, so the rectangle runs from (6, 6) to (259, 79).
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

frmWarning &frmWarning::Show(QWidget *owner)
{
    if (!g_instance) {
        g_instance = new frmWarning(owner ? owner : dialogs::dialogParent());
        // The window exists on the screen from its load, hidden: a modal box already up blocks it
        // at once, and its closing tells the notice to show.
        g_instance->winId();
        g_instance->Form_Load();
    }
    return *g_instance;
}

frmWarning *frmWarning::instance()
{
    return g_instance.data();
}

void frmWarning::Unload()
{
    unloadWindow(false);
}

void frmWarning::unloadWindow(bool later)
{
    frmWarning *window = g_instance.data();
    if (!window)
        return;
    // Cleared first, so a Show that comes before a deferred deletion creates a fresh window
    // instead of returning the one going away.
    g_instance = nullptr;
    window->Form_Unload();
    window->hide();
    if (later)
        window->deleteLater();
    else
        delete window;
}

frmWarning::frmWarning(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(textFont());
    auto *close = new ClickLabel(this);
    close->setPixmap(closePixmap());
    close->setFixedSize(16, 16);
    close->setToolTip(QStringLiteral("Закрыть"));
    close->setCursor(Qt::PointingHandCursor);
    close->onClick = [this] { imgClose_Click(); };
    imgClose_ = close;
}

frmWarning::~frmWarning()
{
    // After a deferred unload this may run when a newer notice is already up; unloaded_ keeps it
    // from clearing the NoticeShown that now belongs to that notice.
    if (!unloaded_)
        Form_Unload();
    if (g_instance == this)
        g_instance = nullptr;
}

QWidget *frmWarning::closePicture() const
{
    return imgClose_;
}

// Measuring and drawing both take this font; if they differed, the lines would sit off centre.
QFont frmWarning::textFont() const
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(13.5);
    font.setWeight(QFont::Normal);
    return font;
}

NoticeMetrics frmWarning::metrics() const
{
    const QFontMetricsF fm(textFont(), const_cast<frmWarning *>(this));
    // The lambdas hold their own copy of the font metrics, so the result stays usable after this
    // call. Height ignores the text, which makes the rows equally high.
    return {[fm](const QString &s) { return fm.horizontalAdvance(s) * kTwipsPerPixel; },
            [fm](const QString &) { return fm.height() * kTwipsPerPixel; }};
}

void frmWarning::Form_Load()
{
    // Fully transparent until the first layout.
    SetWindowAlpha(this, 0);
    unloaded_ = false;
    modValue.NoticeShown = true;
}

void frmWarning::Form_Unload()
{
    unloaded_ = true;
    modValue.NoticeShown = false;
}

void frmWarning::TextWarning(const QString &Line1, const QString &Line2, const QString &Line3)
{
    // Invisible while size, place and picture change, so the old text is not seen in the new
    // frame.
    SetWindowAlpha(this, 0);

    QScreen *screen = (parentWidget() && parentWidget()->screen()) ? parentWidget()->screen()
                                                                   : QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    layout_ = noticeLayout(Line1, Line2, Line3, metrics(), screenRect.width() * double(kTwipsPerPixel),
                           screenRect.height() * double(kTwipsPerPixel));

    // At least one pixel each way, so the image and the painter on it are valid.
    const QSize size(std::max(1, toPixels(layout_.width)), std::max(1, toPixels(layout_.height)));
    setFixedSize(size);
    // The layout counts from the screen's own corner; without the added offset a notice for a
    // second monitor would land on another one.
    move(screenRect.topLeft() + QPoint(toPixels(layout_.left), toPixels(layout_.top)));

    // Everything drawn before is cleared; only the new lines are drawn.
    picture_ = QImage(size, QImage::Format_RGB32);
    picture_.fill(QColor(24, 32, 56));
    QPainter painter(&picture_);
    painter.setFont(textFont());
    painter.setPen(QColor(255, 255, 255));
    for (const NoticeLine &line : layout_.lines) {
        const QPointF topLeft(line.x / kTwipsPerPixel, line.y / kTwipsPerPixel);
        // The centring is already in line.x, so the text is left-aligned, and the rectangle is
        // twice the window's width to keep it from clipping the line.
        painter.drawText(QRectF(topLeft, QSizeF(size.width() * 2.0, size.height())), Qt::AlignLeft | Qt::AlignTop,
                         line.text);
    }
    painter.end();

    SetWindowAlpha(this, kAlphaShown);
    // Reads the window's present size, so it has to follow setFixedSize.
    CreateCoolForm();
    // 345 twips are 23 pixels, so the 16-pixel picture ends 7 pixels short of the right edge.
    imgClose_->move(toPixels(layout_.width - 345), 180 / kTwipsPerPixel);
    // The WindowBlocked handler marks only a visible notice, so one laid out while a box is
    // already up has to be marked here, or unblocking would not show it.
    if (blockedByModal()) {
        // Laid out now, shown once the modal box that is up has closed.
        heldBack_ = true;
        return;
    }
    show();
    raise();
    // Paints now, because the caller may start long work before the event loop runs again.
    repaint();
}

bool frmWarning::blockedByModal() const
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != this && !modal->isAncestorOf(this);
}

bool frmWarning::event(QEvent *event)
{
    if (event->type() == QEvent::WindowBlocked) {
        // A notice without text yet is hidden and stays unmarked, so unblocking does not bring up
        // an empty window.
        if (isVisible()) {
            heldBack_ = true;
            hide();
        }
    } else if (event->type() == QEvent::WindowUnblocked) {
        // A window waiting for its deferred deletion must not come back.
        if (heldBack_ && !unloaded_) {
            heldBack_ = false;
            show();
            raise();
        }
    }
    return QWidget::event(event);
}

void frmWarning::CreateCoolForm()
{
    shapeRect_ = noticeShapeRect(width() * double(kTwipsPerPixel), height() * double(kTwipsPerPixel));
    QPainterPath path;
    // addRoundedRect takes radii, so the 30-pixel corner ellipse is halved to 15.
    path.addRoundedRect(QRectF(shapeRect_.x(), shapeRect_.y(), shapeRect_.width() + 1, shapeRect_.height() + 1),
                        kCornerEllipse / 2.0, kCornerEllipse / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void frmWarning::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Null until the first TextWarning; later repaints only copy the finished picture, without a
    // new layout.
    if (!picture_.isNull())
        painter.drawImage(0, 0, picture_);
}

void frmWarning::mousePressEvent(QMouseEvent *event)
{
    // Remembers where the window was grabbed: at (300, 200) and pressed at (340, 210) the offset
    // is (40, 10), so moving the pointer to (400, 260) puts the window at (360, 250).
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void frmWarning::mouseMoveEvent(QMouseEvent *event)
{
    Form_MouseMove(event->buttons(), event->globalPosition().toPoint());
}

void frmWarning::Form_MouseMove(Qt::MouseButtons button, const QPoint &globalPos)
{
    // Any point of the window drags it while the left button is held.
    if (!(button & Qt::LeftButton))
        return;
    // When the platform takes over the drag there is nothing left to do; otherwise the window
    // follows the pointer by the stored offset.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    move(globalPos - dragOffset_);
}

void frmWarning::imgClose_Click()
{
    // The click comes from a child label of this window, and an immediate delete would destroy
    // that label inside its own handler.
    unloadWindow(true);
}

void frmWarning::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A window already unloaded but not yet deleted is no longer g_instance, so closing it leaves
    // a newer notice alone.
    if (g_instance == this)
        unloadWindow(true);
}
