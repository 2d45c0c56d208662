/*
 * Shows the start window and hands over to the main program once, when its progress bar has filled
 * or on an earlier click. Form_Initialize tells whether this process may go on; Form_Load then
 * fills in the picture and captions, shows the window and starts the timer. The timer steps the
 * bar to its maximum, holds it for a pause and calls SpeedLoad, as the click handlers do. The
 * flags pausing_ and handed_over_ keep these two routes from starting the program twice.
 */
#include "shell/frmStart.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/settings/settings.h"
#include "shell/splashPictures.h"
#include "shell/startup.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace {

QString tr8(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The QPointer turns null by itself when the window is destroyed, so instance() does not hand out
// a dangling pointer.
QPointer<frmStart> &current()
{
    static QPointer<frmStart> splash;
    return splash;
}

// Twips to pixels at 15 twips per pixel, a half going to the even neighbour.
int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / 15.0));
}

// Red sits in the low byte and blue in the third, the reverse of QColor's argument order: 0x400000
// gives red 0, green 0 and blue 64, a dark blue.
QColor fromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QFont labelFont(const char *family, double points, bool bold = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

constexpr int kClientWidthTwips = 7500;
constexpr int kClientHeightTwips = 4500;

} // namespace

// Takes sizes in twips, with tx and ty twips to a pixel, raised to at least 1 so that no division
// is by zero. The divisions drop the fraction: for 7500 by 4500 at 15 the rectangle runs from (6,
// 6), as 100 / 15 is 6, to (500, 300).
QRegion splashRegion(int outerWidthTwips, int outerHeightTwips, int tx, int ty)
{
    tx = std::max(1, tx);
    ty = std::max(1, ty);
    const int x1 = 100 / tx, y1 = 100 / ty;
    const int x2 = outerWidthTwips / tx, y2 = outerHeightTwips / ty;
    QPainterPath path;
    path.addRoundedRect(QRectF(x1, y1, x2 - x1, y2 - y1), 15, 15);
    return QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill);
}

frmStart::frmStart(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(px(kClientWidthTwips), px(kClientHeightTwips));
    setWindowTitle(QStringLiteral("Varnetrix"));

    const QColor white(Qt::white), darkBlue = fromBgr(0x400000);
    lblVer = makeGroup(360, 240, 6975, 255, labelFont("Arial", 12), white, darkBlue);
    lblNameProduct = makeGroup(360, 480, 7095, 495, labelFont("Times New Roman", 21.75, true), white, darkBlue);
    lblRemark = makeGroup(360, 960, 7095, 255, labelFont("Arial", 12), white, darkBlue);
    lblPropertyMain = makeGroup(240, 3360, 6975, 255, labelFont("Arial", 9.75), white, darkBlue);
    lblProperty = makeGroup(240, 3600, 6975, 255, labelFont("Arial", 9.75), white, darkBlue);
    lblHPE = makeGroup(240, 4200, 6975, 255, labelFont("Courier", 9.75), fromBgr(0xC0C0C0), fromBgr(0x404040));

    // Only label 0 of a group gets its text here; ShadowLabels copies it to the other four, so
    // that method has to run after the last text is set.
    lblNameProduct[0]->setText(QStringLiteral("VARNETRIX"));
    lblRemark[0]->setText(tr8("Вибродиагностика и контроль зазора гидроагрегатов"));
    lblPropertyMain[0]->setText(tr8("Разработка: лаборатория вибродиагностики Varnetrix"));
    lblProperty[0]->setText(tr8("Программа для измерений на гидроагрегатах ГЭС"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(px(240), px(3960), px(6975), px(255));
    ProgressBar1->setRange(1, 300);
    ProgressBar1->setValue(1);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &frmStart::Timer1_Timer);

    current() = this;
}

frmStart::~frmStart()
{
    // Closing has already run Form_Unload; this covers a window destroyed without being closed.
    if (!unloaded_)
        Form_Unload();
}

// Makes five labels in the same place: 0 carries the text and 1 to 4 its shadow, overlaid until
// ShadowLabels moves them. Label 0 is created first and so would lie at the bottom, hence the
// raise at the end.
std::vector<QLabel *> frmStart::makeGroup(int left, int top, int width, int height, const QFont &f,
                                          const QColor &colour, const QColor &shadow)
{
    std::vector<QLabel *> group;
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(this);
        label->setFont(f);
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, i == 0 ? colour : shadow);
        label->setPalette(pal);
        label->setGeometry(px(left), px(top), px(width), px(height));
        label->installEventFilter(this);
        group.push_back(label);
    }
    group[0]->raise(); // the text above its shadow
    return group;
}

frmStart *frmStart::instance()
{
    return current();
}

bool frmStart::Form_Initialize(startup::SingleInstance &instance)
{
    // False tells the caller that the claim failed and that the other instance has been asked to
    // come forward.
    if (instance.claim())
        return true;
    instance.askToRaise();
    return false;
}

void frmStart::Form_Load()
{
    // Whatever the clipboard held is gone.
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    // Round corners; the window has no frame, so its outer size is its client size.
    setMask(splashRegion(width() * 15, height() * 15));
    lblVer[0]->setText(QStringLiteral("v ") + programVersionText());
    // The picture of this start; a number that is not one of the pictures starts again at 1.
    int n = settingsText::toWhole(settings::GetSetting(kSettingsApp, QStringLiteral("Config"),
                                                       QStringLiteral("StartUpPicture"), QStringLiteral("1")))
                .value_or(1);
    // Form_Load later stores n + 1 without a limit, so after the last picture the setting is
    // kSplashPictureCount + 1, and this test brings the next start back to picture 1.
    if (n > kSplashPictureCount || n < 1)
        n = 1;
    picture_number_ = n;
    picture_ = splashPicture(n);
    lblHPE[0]->setText(splashCaption(n));
    // Centred on the screen, its captions shadowed.
    ShadowLabels();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // The next start shows the next picture; a number that could not be read is left as it is.
    if (settings::readOk(kSettingsApp))
        settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("StartUpPicture"),
                              settingsText::wholeText(n + 1));
    // The progress bar runs; the shadow is drawn; the program knows the splash is up.
    Timer1->start(1);
    SetDropShadow(winId());
    modValue.SplashShown = true;
}

void frmStart::ShadowLabels()
{
    // One twip of the offsets becomes one pixel, so the shadow shows.
    const QPoint offsets[5] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    // Each copy is placed from label 0's geometry, so calling this again does not make the shadow
    // drift. lblVer at (24, 16) gets copies at (24, 15), (25, 16), (24, 17) and (23, 16).
    for (std::vector<QLabel *> *group : {&lblNameProduct, &lblRemark, &lblVer, &lblPropertyMain, &lblProperty, &lblHPE}) {
        QLabel *item0 = (*group)[0];
        for (int i = 1; i <= 4; ++i) {
            QLabel *copy = (*group)[static_cast<std::size_t>(i)];
            copy->setText(item0->text());
            copy->setGeometry(item0->geometry().translated(offsets[i]));
        }
    }
}

void frmStart::SetDropShadow(WId)
{
}

void frmStart::Timer1_Timer()
{
    if (pausing_ || handed_over_)
        return;
    if (static_cast<float>(ProgressBar1->maximum()) > static_cast<float>(ProgressBar1->value()))
        ProgressBar1->setValue(ProgressBar1->value() + 1);
    // Tested after the step, so the tick that reaches 300 also stops the timer and begins the
    // pause.
    if (ProgressBar1->maximum() == ProgressBar1->value()) {
        Timer1->stop();
        // The full bar stays on screen for the pause; clicks during it do nothing.
        pausing_ = true;
        repaint();
        // The shot is tied to this window and dropped if the window is destroyed first. pausing_
        // must be cleared before the call, because SpeedLoad returns at once while it is set.
        QTimer::singleShot(kPauseMs, this, [this] {
            pausing_ = false;
            SpeedLoad();
        });
    }
}

void frmStart::SpeedLoad()
{
    if (handed_over_ || pausing_)
        return;
    // Set before the two calls below, so a click arriving while they run cannot hand over again.
    // Closing comes first and runs Form_Unload, so SplashShown is already false when StartUpMain
    // begins.
    handed_over_ = true;
    close();
    StartUpMain();
}

void frmStart::Form_Click()
{
    SpeedLoad();
}

void frmStart::lblNameProduct_Click(int)
{
    SpeedLoad();
}

void frmStart::lblVer_Click(int)
{
    SpeedLoad();
}

void frmStart::lblRemark_Click(int)
{
    SpeedLoad();
}

void frmStart::lblPropertyMain_Click(int)
{
    SpeedLoad();
}

void frmStart::lblProperty_Click(int)
{
    SpeedLoad();
}

void frmStart::ProgressBar1_Click()
{
    SpeedLoad();
}

void frmStart::Form_Unload()
{
    unloaded_ = true;
    Timer1->stop();
    modValue.SplashShown = false;
}

void frmStart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The picture is stretched to fill the window; without one the window is painted black.
    if (!picture_.isNull())
        p.drawImage(rect(), picture_);
    else
        p.fillRect(rect(), Qt::black);
}

void frmStart::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Form_Click();
}

void frmStart::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

bool frmStart::eventFilter(QObject *watched, QEvent *event)
{
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                       event->type() == QEvent::MouseButtonDblClick;
    if (!mouse)
        return QWidget::eventFilter(watched, event);
    // Presses, double clicks and other buttons are swallowed here, so a label or the bar acts only
    // when the left button is released.
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return true;
    // Index 0 is a match, the text label itself, so a label outside the group is reported as -1
    // and the tests below are for 0 or more.
    auto indexIn = [watched](const std::vector<QLabel *> &group) {
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i] == watched)
                return static_cast<int>(i);
        return -1;
    };
    int i = -1;
    if (watched == ProgressBar1)
        ProgressBar1_Click();
    else if ((i = indexIn(lblNameProduct)) >= 0)
        lblNameProduct_Click(i);
    else if ((i = indexIn(lblVer)) >= 0)
        lblVer_Click(i);
    else if ((i = indexIn(lblRemark)) >= 0)
        lblRemark_Click(i);
    else if ((i = indexIn(lblPropertyMain)) >= 0)
        lblPropertyMain_Click(i);
    else if ((i = indexIn(lblProperty)) >= 0)
        lblProperty_Click(i);
    // The caption under the picture takes the click and does nothing.
    return true;
}
