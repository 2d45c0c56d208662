#include "views/spectral/frmViewTraectoria.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "core/settingsText.h"
#include "platform/settings/settings.h"
#include "views/signal/panelBar.h"
#include "views/spectral/orbitHost.h"
#include "views/spectral/orbitRender.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>
#include <optional>

using namespace orbit;

namespace {

constexpr int kTwips = 15;
// Design sizes, in twips.
constexpr int kBarThickness = 255;   // the four scroll bars
constexpr int kSliderWidth = 450;    // SliderV
constexpr int kProgressHeight = 255; // ProgressBar1
constexpr int kWidth = 8100;         // the window's width at opening
constexpr int kHeight = 6600;        // its design height

// A watched redraw shows the picture at most this often.
constexpr qint64 kProgressPaintMs = 33;

int px(int twips) { return static_cast<int>(std::nearbyint(twips / static_cast<double>(kTwips))); }

// The longest text of the cursor panel in cursor mode.
constexpr const char *kWidestCursorText = "C1 = X: -99999мкм Y: -99999мкм ";

const char *const kPanelKeys[] = {"Dimension", "Window", "Cursor", "BeginPoint"};
const char *const kPanelTips[] = {"Размерность", "Диапазон окна", "Позиция курсора", "Начальная точка"};

bool option(const char *item)
{
    const OrbitViewHost &host = orbitViewHost();
    return host.optionOn && host.optionOn(QString::fromLatin1(item));
}

int whole(double v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace

frmViewTraectoria::frmViewTraectoria(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmViewTraectoria"));
    setProperty("Tag", QStringLiteral("ViewTraectoria"));
    setWindowTitle(QStringLiteral("Траектория движения вала"));
    setAcceptDrops(true);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(kWidth), px(kHeight));

    pctTraectoria = new PictureBox(this);
    pctTraectoria->setObjectName(QStringLiteral("pctTraectoria"));
    pctTraectoria->setBackColor(Qt::white);
    pctTraectoria->setAcceptDrops(true);
    pctTraectoria->setMouseTracking(true);
    pctTraectoria->installEventFilter(this);

    auto bar = [this](Qt::Orientation o, const char *name) {
        auto *b = new QScrollBar(o, this);
        b->setObjectName(QString::fromLatin1(name));
        if (o == Qt::Horizontal)
            b->resize(b->width(), px(kBarThickness));
        else
            b->resize(px(kBarThickness), b->height());
        return b;
    };
    FlatScrollBarH = bar(Qt::Horizontal, "FlatScrollBarH");
    FlatScrollBarH->setToolTip(QStringLiteral("Сдвиг по X"));
    FlatScrollBarH->setRange(0, 0);
    FlatScrollBarV = bar(Qt::Vertical, "FlatScrollBarV");
    FlatScrollBarV->setToolTip(QStringLiteral("Сдвиг по Y"));
    FlatScrollBarV->setRange(0, 0);
    HScrollL = bar(Qt::Horizontal, "HScrollL");
    HScrollR = bar(Qt::Horizontal, "HScrollR");

    SliderV = new QSlider(Qt::Vertical, this);
    SliderV->setObjectName(QStringLiteral("SliderV"));
    SliderV->resize(px(kSliderWidth), SliderV->height());
    SliderV->setInvertedAppearance(true); // "Авто" at the top
    SliderV->setRange(-1, -1);
    SliderV->setValue(-1);
    SliderV->setPageStep(1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->resize(ProgressBar1->width(), px(kProgressHeight));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    StatusBar1 = new PanelBar(4, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 1; i <= 4; ++i) {
        StatusBar1->setKey(i, QString::fromLatin1(kPanelKeys[i - 1]));
        StatusBar1->setToolTip(i, QString::fromUtf8(kPanelTips[i - 1]));
    }
    connect(StatusBar1, &PanelBar::panelClicked, this, [this](int index) { StatusBar1_PanelClick(index); });
    // The panels are as wide as their texts; a narrow window puts them on further rows.
    StatusBar1->setWrapping(true);
    connect(StatusBar1, &PanelBar::rowsChanged, this, [this] { FormResize(); });

    connect(HScrollL, &QScrollBar::valueChanged, this, [this] { HScrollL_Change(); });
    connect(HScrollR, &QScrollBar::valueChanged, this, [this] { HScrollR_Change(); });
    connect(SliderV, &QSlider::valueChanged, this, [this] { SliderV_Change(); });
    connect(FlatScrollBarH, &QScrollBar::valueChanged, this, [this] { FlatScrollBarH_Change(); });
    connect(FlatScrollBarV, &QScrollBar::valueChanged, this, [this] { FlatScrollBarV_Change(); });

    becomeInstance();
    Form_Load();
}

frmViewTraectoria::~frmViewTraectoria()
{
    if (loaded_)
        Form_Unload();
}

// ---- Opening and closing ----

void frmViewTraectoria::Form_Load()
{
    MeasurementState &s = modValue;
    w.ScaleChanging = false;
    SliderV->setMaximum(s.ScaleStepsMax);
    SliderV->setValue(-1);
    setSliderVText(QStringLiteral("Авто"));
    SetTypeMouseCursor();
    w.CrossX = w.CrossY = -1;

    OrbitViewHost &host = orbitViewHost();
    if (host.AccountOrbitSpectra)
        host.AccountOrbitSpectra();
    if (host.AccountSignalMax)
        host.AccountSignalMax(s);

    // The orbit starts with the oscillogram's window.
    HScrollL->setSingleStep(1);
    HScrollR->setSingleStep(1);
    setTimeWindow(windowAtOpen(s));

    s.TraectoriaViewShown = true;
    loaded_ = true;
    resize(px(kWidth), height());
    w.OrbitScale = settingsText::toWhole(settings::GetSetting(kSettingsApp, QStringLiteral("Traectoria"),
                                                              QStringLiteral("ScaleXY"), QStringLiteral("-1")))
                       .value_or(-1);
}

void frmViewTraectoria::Form_Unload()
{
    settings::SaveSetting(kSettingsApp, QStringLiteral("Traectoria"), QStringLiteral("ScaleXY"),
                          settingsText::wholeText(w.OrbitScale));
    modValue.TraectoriaViewShown = false;
    loaded_ = false;
}

void frmViewTraectoria::closeEvent(QCloseEvent *event)
{
    if (loaded_)
        Form_Unload();
    releaseInstance();
    event->accept();
}

void frmViewTraectoria::Form_Resize() { FormResize(); }

void frmViewTraectoria::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmViewTraectoria::Form_OLEDragDrop(const QMimeData *data) { DropFileOpen(data); }

void frmViewTraectoria::pctTraectoria_OLEDragDrop(const QMimeData *data) { DropFileOpen(data); }

void frmViewTraectoria::dragEnterEvent(QDragEnterEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

void frmViewTraectoria::dropEvent(QDropEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

bool frmViewTraectoria::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != pctTraectoria)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::Drop:
        return handleFileDrag(event, [this](const QMimeData *data) { pctTraectoria_OLEDragDrop(data); });
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        pctTraectoria_MouseDown(m->button(), m->position().x(), m->position().y(), m->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        pctTraectoria_MouseMove(m->buttons(), m->position().x(), m->position().y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(event);
        pctTraectoria_MouseUp(m->button(), m->position().x(), m->position().y());
        return true;
    }
    case QEvent::MouseButtonDblClick:
        pctTraectoria_DblClick();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// ---- Layout ----

void frmViewTraectoria::FormResize()
{
    w.LayoutReady = false;
    const bool statusShown = option("mnuTraectoriaStatusBar");
    StatusBar1->setVisible(statusShown);
    // The bar spans the window: its rows follow from the window's width.
    const int statusHeight = StatusBar1->heightForWidth(width());

    LayoutInput in;
    in.innerWidth = width();
    in.innerHeight = height();
    in.scrollVWidth = FlatScrollBarV->width();
    in.sliderWidth = SliderV->width();
    in.scrollHHeight = FlatScrollBarH->height();
    in.barHeight = HScrollL->height();
    in.statusHeight = statusHeight;
    in.statusVisible = statusShown;
    const Layout L = orbitLayout(in);

    w.DrawWidth = L.DrawWidth;
    w.DrawHeight = L.DrawHeight;
    pctTraectoria->setGeometry(L.picture);
    // A picture the bars leave no room for is hidden, and drawn again when room comes back.
    pctTraectoria->setVisible(!L.picture.isEmpty());
    ProgressBar1->setGeometry(L.progress);
    w.OriginX = L.OriginX;
    w.OriginY = L.OriginY;
    FlatScrollBarH->setGeometry(L.scrollH);
    FlatScrollBarH->setMaximum(L.DrawWidth);
    FlatScrollBarH->setValue(w.OriginX);
    HScrollL->setGeometry(L.barL);
    HScrollR->setGeometry(L.barR);
    FlatScrollBarV->setGeometry(L.scrollV);
    FlatScrollBarV->setMaximum(L.DrawHeight);
    FlatScrollBarV->setValue(w.OriginY);
    SliderV->setGeometry(L.slider);
    if (statusShown)
        StatusBar1->setGeometry(L.status);
    ProgressBar1->raise();

    PaintBackground(*pctTraectoria, 2);
    BuildTraectoria();
    w.LayoutReady = true;
}

// ---- Time window, scale, shift ----

void frmViewTraectoria::setTimeWindow(const TimeWindow &t)
{
    w.TraectoriaBegin = t.begin;
    w.TraectoriaEnd = t.end;
    w.TraectoriaRecord = t.record;
    // The bars are set together; their change handlers would take one bar's end before the other's.
    const QSignalBlocker blockL(HScrollL);
    const QSignalBlocker blockR(HScrollR);
    HScrollL->setRange(t.bars.minimum, t.bars.maximum);
    HScrollL->setValue(t.bars.left);
    HScrollR->setRange(t.bars.minimum, t.bars.maximum);
    HScrollR->setValue(t.bars.right);
}

bool frmViewTraectoria::FollowRecord()
{
    const std::optional<TimeWindow> t = windowForRecord(w.TraectoriaRecord, modValue);
    if (t)
        setTimeWindow(*t);
    return t.has_value();
}

void frmViewTraectoria::HScrollL_Change()
{
    if (!modValue.TraectoriaViewShown)
        return;
    // A bar still counting in steps of a record that has since been replaced: the window of the new
    // record, not a position on the old one.
    if (FollowRecord()) {
        BuildTraectoria();
        return;
    }
    const int p = HScrollL->value();
    w.TraectoriaBegin = beginFromBar(p, modValue.SignalStep);
    HScrollR->setMinimum(p);
    BuildTraectoria();
}

void frmViewTraectoria::HScrollR_Change()
{
    if (!modValue.TraectoriaViewShown)
        return;
    // A bar still counting in steps of a record that has since been replaced: the window of the new
    // record, not a position on the old one.
    if (FollowRecord()) {
        BuildTraectoria();
        return;
    }
    const int q = HScrollR->value();
    w.TraectoriaEnd = endFromBar(q, modValue.SignalStep);
    HScrollL->setMaximum(q);
    BuildTraectoria();
}

void frmViewTraectoria::SliderV_Change()
{
    w.ScaleChanging = true;
    const SliderChoice c = sliderChoice(SliderV->value());
    w.OrbitScale = c.scale;
    setSliderVText(c.text);
    w.ScaleChanging = false;
    BuildTraectoria();
}

void frmViewTraectoria::FlatScrollBarH_Change()
{
    if (!w.LayoutReady)
        return;
    w.OriginX = FlatScrollBarH->value();
    BuildTraectoria();
}

void frmViewTraectoria::FlatScrollBarV_Change()
{
    if (!w.LayoutReady)
        return;
    w.OriginY = FlatScrollBarV->value();
    BuildTraectoria();
}

void frmViewTraectoria::setSliderVText(const QString &text)
{
    sliderVText_ = text;
    SliderV->setToolTip(text);
    SliderV->setAccessibleName(text);
}

// ---- Mouse ----

void frmViewTraectoria::pctTraectoria_MouseDown(Qt::MouseButton button, double X, double Y, QPoint global)
{
    if (button == Qt::LeftButton) {
        w.CrossX = w.DragX = whole(X);
        w.CrossY = w.DragY = whole(Y);
        if (!option("mnuTraectoriaCursor"))
            pctTraectoria->setCursor(Qt::ClosedHandCursor);
    } else if (button == Qt::RightButton) {
        if (orbitViewHost().popupMenu)
            orbitViewHost().popupMenu(global);
        w.CrossX = w.CrossY = -1;
    }
}

void frmViewTraectoria::pctTraectoria_MouseMove(Qt::MouseButtons buttons, double X, double Y)
{
    if (!option("mnuTraectoriaCursor")) {
        if (buttons == Qt::LeftButton) {
            const PanBar h = panBar(X - w.DragX, FlatScrollBarH->value(), FlatScrollBarH->minimum(),
                                    FlatScrollBarH->maximum());
            FlatScrollBarH->setRange(h.minimum, h.maximum);
            FlatScrollBarH->setValue(h.value);
            w.OriginX = h.value;
            w.DragX = whole(X);
            const PanBar v = panBar(Y - w.DragY, FlatScrollBarV->value(), FlatScrollBarV->minimum(),
                                    FlatScrollBarV->maximum());
            FlatScrollBarV->setRange(v.minimum, v.maximum);
            FlatScrollBarV->setValue(v.value);
            w.OriginY = v.value;
            w.DragY = whole(Y);
        }
        w.CrossX = w.CrossY = -1;
    } else if (buttons == Qt::NoButton && X >= 0 && X <= w.DrawWidth && Y >= 0 && Y <= w.DrawHeight) {
        QImage &image = pctTraectoria->image();
        invertCross(image, w.CrossX, w.CrossY, w.DrawWidth, w.DrawHeight);
        w.CrossX = whole(X);
        w.CrossY = whole(Y);
        w.CursorValueX = cursorValue(w.OriginX, w.CrossX, w.UnitsPerPixel);
        w.CursorValueY = cursorValue(w.OriginY, w.CrossY, w.UnitsPerPixel);
        invertCross(image, w.CrossX, w.CrossY, w.DrawWidth, w.DrawHeight);
        pctTraectoria->update();
    }
    OutInfoToStatusBar();
}

void frmViewTraectoria::pctTraectoria_MouseUp(Qt::MouseButton, double, double)
{
    w.CrossX = w.CrossY = -1;
    SetTypeMouseCursor();
    BuildTraectoria();
}

void frmViewTraectoria::pctTraectoria_DblClick()
{
    w.ProgressShown = true;
    ProgressBar1->show();
    HScrollL->hide();
    HScrollR->hide();
    FormResize();
    w.ProgressShown = false;
    ProgressBar1->hide();
    HScrollL->show();
    HScrollR->show();
    FormResize();
}

void frmViewTraectoria::SetTypeMouseCursor()
{
    pctTraectoria->setCursor(option("mnuTraectoriaCursor") ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

// ---- Status bar ----

void frmViewTraectoria::StatusBar1_PanelClick(int index)
{
    const QString key = StatusBar1->key(index);
    const OrbitViewHost &host = orbitViewHost();
    if (key == QLatin1String("Cursor")) {
        if (host.TraectoriaCursorChange)
            host.TraectoriaCursorChange();
    } else if (key == QLatin1String("BeginPoint")) {
        if (host.TraectoriaBeginPointView)
            host.TraectoriaBeginPointView();
    }
}

void frmViewTraectoria::OutInfoToStatusBar()
{
    const StatusTexts t = statusTexts(w, modValue, option("mnuTraectoriaCursor"));
    StatusBar1->setText(StatusBar1->indexOf(QStringLiteral("Dimension")), t.dimension);
    StatusBar1->setText(StatusBar1->indexOf(QStringLiteral("Window")), t.window);
    StatusBar1->setText(StatusBar1->indexOf(QStringLiteral("Cursor")), t.cursor);
    StatusBar1->setText(StatusBar1->indexOf(QStringLiteral("BeginPoint")), t.beginPoint);
    // In cursor mode the cursor panel keeps the width of its longest read-out, so that moving the
    // cursor moves no panel.
    const bool cursorMode = option("mnuTraectoriaCursor");
    for (int i = 1; i <= StatusBar1->count(); ++i)
        StatusBar1->fitPanelToText(i, cursorMode && StatusBar1->key(i) == QLatin1String("Cursor")
                                          ? QString::fromUtf8(kWidestCursorText)
                                          : QString());
}

QString frmViewTraectoria::panelText(const QString &key) const { return StatusBar1->text(StatusBar1->indexOf(key)); }

// ---- Drawing ----

OrbitOptions frmViewTraectoria::options() const
{
    OrbitOptions o;
    o.statusBar = option("mnuTraectoriaStatusBar");
    o.cursor = option("mnuTraectoriaCursor");
    o.firstGarmonic = option("mnuTraectoriaFirstGarmonic");
    o.centerRotor = option("mnuTraectoriaCenterRotor");
    o.beginPoint = option("mnuTraectoriaBeginPoint");
    return o;
}

void frmViewTraectoria::BuildTraectoria()
{
    MeasurementState &s = modValue;
    // Every change of the record ends in a redraw: the window follows a record that replaced its own.
    FollowRecord();
    w.SliderPosition = SliderV->value();
    const QFont font = pctTraectoria->font();
    const Plan plan = planTraectoria(w, s, options(), metricsOf(font));
    if (plan.outcome == Outcome::TooSmall)
        return;

    setWindowTitle(plan.caption);
    for (QWidget *c : {static_cast<QWidget *>(FlatScrollBarH), static_cast<QWidget *>(FlatScrollBarV),
                       static_cast<QWidget *>(SliderV), static_cast<QWidget *>(HScrollL),
                       static_cast<QWidget *>(HScrollR)})
        c->setEnabled(plan.controlsEnabled);

    pctTraectoria->setForeColor(colorOf(s.ColorGrid));
    pctTraectoria->Cls();
    if (plan.progressRange)
        ProgressBar1->setRange(plan.progressMinimum, plan.progressMaximum); // both at once: always valid
    progressClock_.start();
    renderPlan(pctTraectoria->image(), font, plan, s, w.ProgressShown,
               [this](int32_t sample) { progressStep(sample); });
    if (w.ProgressShown && plan.last > plan.first)
        ProgressBar1->setValue(whole(static_cast<float>(plan.last) / static_cast<float>(barStep(s.SignalStep))));
    // The status bar follows every drawing: without an orbit it keeps no value of the one before.
    OutInfoToStatusBar();
    if (plan.outcome == Outcome::PairUnusable) {
        pctTraectoria->update();
        return;
    }
    BuildDirectionDart();
    pctTraectoria->update();
    ++drawings_;
}

void frmViewTraectoria::progressStep(int32_t sample)
{
    if (progressClock_.elapsed() < kProgressPaintMs)
        return;
    progressClock_.restart();
    const int32_t step = barStep(modValue.SignalStep);
    ProgressBar1->setValue(whole(static_cast<float>(sample) / static_cast<float>(step)));
    // Only the picture and the bar are painted: no other event runs inside the drawing.
    pctTraectoria->repaint();
    ProgressBar1->repaint();
}

void frmViewTraectoria::BuildDirectionDart()
{
    // Without an orbit there is no centre to point at.
    if (!w.OrbitShown)
        return;
    const QFont f = font();
    if (const auto d = directionDart(w.DrawWidth, w.DrawHeight, w.OrbitCentreX, w.OrbitCentreY, metricsOf(f)))
        renderDart(pctTraectoria->image(), f, *d);
}
