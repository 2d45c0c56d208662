#include "views/signal/frmServiceLineka.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "core/windowPlace.h"
#include "platform/settings/settings.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace lineka {

QString caption(double d, double innerWidth)
{
    if (!(innerWidth > 0) || !(d >= 0) || !(innerWidth > d))
        return QStringLiteral("Линейка");
    return QString::number(static_cast<int>(std::floor(d / innerWidth * 361.0))) + QStringLiteral("°");
}

bool storedRectApplies(int64_t left, int64_t top, int64_t width, int64_t height, int64_t screenWidth,
                       int64_t screenHeight)
{
    return screenWidth > left + width && screenHeight > top + height && left >= 0 && top >= 0 && width >= 1681 &&
           height >= 406;
}

} // namespace lineka

namespace {

constexpr int kTwips = 15;
const QString kSection = QStringLiteral("Lineka");

int64_t stored(const char *key)
{
    const QString text = settings::GetSetting(kSettingsApp, kSection, QString::fromLatin1(key), QStringLiteral("-1"));
    return settingsText::toWhole(text).value_or(-1);
}

} // namespace

frmServiceLineka::frmServiceLineka(QWidget *owner) : QWidget(owner, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmServiceLineka"));
    setWindowTitle(QStringLiteral("Линейка"));
    resize(5880 / kTwips, 750 / kTwips);
    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

frmServiceLineka::~frmServiceLineka()
{
    Form_Unload();
}

frmServiceLineka *frmServiceLineka::Show(QWidget *owner)
{
    return showOne([owner] { return new frmServiceLineka(owner); }, &frmServiceLineka::Form_Load);
}

void frmServiceLineka::Form_Load()
{
    modValue.LinekaShown = true;
    first_resize_ = true;
    // The window is sized once as it loads, before it is shown: the stored place is taken then,
    // so the window appears there at once and its see-through region is made for that size.
    Form_Resize();
}

void frmServiceLineka::Form_Resize()
{
    SetRulerRegion(this);
    if (!first_resize_)
        return;
    first_resize_ = false;
    const int64_t left = stored("LinekaL"), top = stored("LinekaT"), w = stored("LinekaW"), h = stored("LinekaH");
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    if (lineka::storedRectApplies(left, top, w, h, int64_t{screenSize.width()} * kTwips,
                                  int64_t{screenSize.height()} * kTwips)) {
        // The stored rectangle is the inner one, as the unload stores it: the window manager's
        // frame is not known yet at this first resize, so nothing is added or taken off for it.
        windowplace::placeWindow(this, QRect(static_cast<int>(left / kTwips), static_cast<int>(top / kTwips),
                                             static_cast<int>(w / kTwips), static_cast<int>(h / kTwips)));
    }
    Timer1->start(1);
}

void frmServiceLineka::Timer1_Timer()
{
    pointerAt(QCursor::pos());
}

void frmServiceLineka::pointerAt(const QPoint &pointer)
{
    const double d = pointer.x() - mapToGlobal(QPoint(0, 0)).x();
    if (d == previous_)
        return;
    setWindowTitle(lineka::caption(d, width()));
    previous_ = d;
}

void frmServiceLineka::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1->stop();
    // The inner rectangle, which the next opening restores as it is.
    const QRect inner = geometry();
    const auto save = [](const char *key, int pixels) {
        settings::SaveSetting(kSettingsApp, kSection, QString::fromLatin1(key),
                              settingsText::wholeText(int64_t{pixels} * kTwips));
    };
    save("LinekaL", inner.x());
    save("LinekaT", inner.y());
    save("LinekaW", inner.width());
    save("LinekaH", inner.height());
    modValue.LinekaShown = false;
}

void frmServiceLineka::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmServiceLineka::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    releaseInstance(); // a later Show opens the ruler anew, even before this one is deleted
    QWidget::closeEvent(event);
}
