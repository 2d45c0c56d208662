/*
 * Shows the oscillogram of the record in memory and turns mouse, slider, scroll-bar and panel
 * actions into changes of the shared measurement state. FormResize lays out the bars and the
 * picture and leads into BuildSignal, which renders the picture and then brings the controls in
 * line with the state. The controls' change handlers write zoom, time window, scale or zero line
 * to modValue and redraw; UpdatingElements and Panning hold them back while code moves the
 * controls itself. Menu options and work outside the window come through the callbacks of
 * signalViewHost, each tested before it is called.
 */
#include "views/signal/frmViewSignal.h"

#include "core/modConfig.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/settings/settings.h"
#include "views/signal/panelBar.h"
#include "views/signal/parameterBar.h"
#include "views/signal/signalCursor.h"
#include "views/signal/signalHost.h"
#include "views/signal/signalLayout.h"
#include "core/modHelpers.h"
#include "core/pictureBox.h"
#include "views/signal/signalRender.h"
#include "core/modFormat.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace signalview;

namespace {

// Design sizes of the controls, in twips.
constexpr int kSliderLength = 1500;
constexpr int kBarThickness = 255;

int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / static_cast<double>(kTwipsPerPixel)));
}

// The order is the panel order: entry i - 1 names panel i, and kInfoTips runs in step with it.
// StatusBar1_PanelClick chooses its action by these keys, and OutInfoToStatusBar finds the level
// panel by "Level".
const char *const kInfoKeys[] = {"Dimension", "Scale",     "Window", "Center", "Cursor",     "Level",
                                 "Select",    "SelectLen", "Y0",     "BeginPoint", "SignalDataN"};
const char *const kInfoTips[] = {"Размерность",
                                 "Масштаб / Л. кн.- увеличение, п. кн.- уменьшение",
                                 "Диапазон окна",
                                 "Позиция центрирования / Вкл. - выкл.",
                                 "Позиция курсора / Тип курсора",
                                 "Уровень позиции курсора",
                                 "Диапазон выделения",
                                 "Длина выделенного диапазона",
                                 "Вертикальное смещение / Центрирование",
                                 "Начальная точка / Вкл. - откл.",
                                 "Количество отсчетов"};

// A host that has not set optionOn counts as having the option off.
bool option(const char *item)
{
    const SignalViewHost &host = signalViewHost();
    return host.optionOn && host.optionOn(QString::fromLatin1(item));
}

// Gives 0 when the active channel lies outside 1 to 32; callers take 0 as "no channel" and must
// not index a channel with it.
int currentChannel()
{
    const int c = modValue.FirstChannelActive;
    return c >= 1 && c <= 32 ? c : 0;
}

// A mouse coordinate rounded half to even, held within a Long.
int32_t roundPixel(double v)
{
    // NaN and infinity have no integer counterpart, and converting them would be undefined, so
    // they become 0 before the cast.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483647.0, 2147483647.0));
}

// One bit per button: left 1, right 2, middle 4. Left and right held together give 3, which the
// exact comparisons with 0 and 1 in pctSignal_MouseMove's cursor branch match neither way.
int buttonCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

// Shift 1, Ctrl 2, Alt 4, added up. pctSignal_MouseDown compares with exactly 1, so Shift with
// Ctrl (3) does not count as Shift there.
int shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

void recountSpectr()
{
    if (signalViewHost().RecountSpectr)
        signalViewHost().RecountSpectr();
}

// The longest level read-out: while a cursor is on, the level panel keeps this width, so that
// moving the cursor moves no panel.
constexpr const char *kWidestLevelText = "V: -99 999,999 кгс/см2 ";

} // namespace

frmViewSignal::frmViewSignal(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmViewSignal"));
    setProperty("Tag", QStringLiteral("ViewSignal"));
    setWindowTitle(QStringLiteral("Сигнал"));
    setAcceptDrops(true);
    // Closing the window also destroys it, so the destructor follows closeEvent; loaded_ keeps the
    // unload from running twice.
    setAttribute(Qt::WA_DeleteOnClose);

    pctSignal = new PictureBox(this);
    pctSignal->setObjectName(QStringLiteral("pctSignal"));
    pctSignal->setBackColor(Qt::white);
    pctSignal->setAcceptDrops(true);
    // Mouse and drag events over the picture go to the child widget, so eventFilter picks them up
    // there. Mouse tracking is needed as well, since the cross follows the mouse with no button
    // held.
    pctSignal->installEventFilter(this);
    pctSignal->setMouseTracking(true);

    StatusBar1 = new PanelBar(11, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 1; i <= 11; ++i) {
        StatusBar1->setKey(i, QString::fromLatin1(kInfoKeys[i - 1]));
        StatusBar1->setToolTip(i, QString::fromUtf8(kInfoTips[i - 1]));
    }
    // The click signal carries only the panel's index. The press is therefore recorded first, and
    // StatusBar1_PanelClick reads the button from StatusBarButton.
    connect(StatusBar1, &PanelBar::panelPressed, this, [this](int, Qt::MouseButton button) {
        StatusBar1_MouseDown(buttonCode(button), shiftCode(QGuiApplication::keyboardModifiers()), 0, 0);
    });
    connect(StatusBar1, &PanelBar::panelClicked, this,
            [this](int index) { StatusBar1_PanelClick(StatusBar1->key(index)); });
    // Each read-out as wide as its text; a window narrower than the eleven puts the rest on further
    // rows.
    StatusBar1->setWrapping(true);
    connect(StatusBar1, &PanelBar::rowsChanged, this, [this] { FormResize(); });

    StatusBarParameter = new PanelBar(5, this);
    StatusBarParameter->setObjectName(QStringLiteral("StatusBarParameter"));
    // A narrow window puts the read-outs on further rows rather than cutting them.
    StatusBarParameter->setWrapping(true);
    connect(StatusBarParameter, &PanelBar::rowsChanged, this, [this] { FormResize(); });
    connect(StatusBarParameter, &PanelBar::panelClicked, this,
            [this](int index) { StatusBarParameter_PanelClick(StatusBarParameter->key(index)); });

    SliderH = new QSlider(Qt::Horizontal, this);
    SliderH->setObjectName(QStringLiteral("SliderH"));
    SliderH->setGeometry(0, 0, px(kSliderLength), px(kBarThickness));
    SliderH->setRange(0, 0);
    SliderH->setPageStep(1);

    SliderV = new QSlider(Qt::Vertical, this);
    SliderV->setObjectName(QStringLiteral("SliderV"));
    SliderV->setGeometry(0, 0, px(kBarThickness), px(kSliderLength));
    SliderV->setInvertedAppearance(true); // "Авто" at the top
    // Position -1 is "Авто"; positions from 0 up index ScaleSteps. Only -1 can be reached until
    // Form_Load raises the maximum.
    SliderV->setRange(-1, -1);
    SliderV->setValue(-1);
    SliderV->setPageStep(1);

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setGeometry(0, 0, px(kSliderLength), px(kBarThickness));
    HScroll1->setRange(1, 1);
    HScroll1->setValue(1);

    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setGeometry(0, 0, px(kBarThickness), px(kSliderLength));
    VScroll1->setRange(0, 0);

    // Connected after the starting ranges and values are set, so that setting them runs no handler
    // on a window still being built. Form_Load comes last because it works with the finished
    // controls.
    connect(SliderH, &QSlider::valueChanged, this, [this] { SliderH_Change(); });
    connect(SliderH, &QSlider::sliderPressed, this, [this] { SliderH_Click(); });
    connect(SliderV, &QSlider::valueChanged, this, [this] { SliderV_Change(); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });

    becomeInstance();
    Form_Load();
}

frmViewSignal::~frmViewSignal()
{
    if (loaded_)
        Form_Unload();
}

// ---- Load and unload ----

void frmViewSignal::Form_Load()
{
    MeasurementState &s = modValue;
    s.SignalBegin = 1;
    // The zoom range of the record in memory at once, not only from the next recompute step: a
    // window opened again would otherwise show a slider that cannot move.
    SetMaxValueMas();
    SliderV->setMaximum(s.ScaleStepsMax);
    SetTypeMouseCursor();
    // -1 means that no drag is under way.
    DragX = DragY = -1;
    setSliderVText(QStringLiteral("Авто"));
    // Reads back what Form_Unload stored for each channel. Stored text that is no whole number
    // falls back to -1 for the scale and kZeroLineUnset for the zero line.
    for (int ch = 1; ch <= channelLimit(s); ++ch) {
        const QString n = QString::number(ch);
        s.ChannelYm(ch) = settingsText::toWhole(settings::GetSetting(kSettingsApp, QStringLiteral("Channel"),
                                                                     QStringLiteral("ChannelYm") + n,
                                                                     QStringLiteral("-1")))
                              .value_or(-1);
        s.ChannelY(ch) = settingsText::toWhole(settings::GetSetting(kSettingsApp, QStringLiteral("Channel"),
                                                                    QStringLiteral("ChannelY") + n,
                                                                    QStringLiteral("1000000")))
                             .value_or(kZeroLineUnset);
    }
    // Comes after SetMaxValueMas, because the starting centre is worked out from the positions of
    // the zoom slider and the time bar.
    CenterSample = initialCenterSample(s.SignalDataN, SliderH->value(), HScroll1->value(), s.SignalStep);
    if (option("mnuSignalViewColorProperty") && s.Imposition && !s.ColorPropertyShown && signalViewHost().showLegend)
        signalViewHost().showLegend();
    // Set at the end of loading: until then HScroll1_Change returns at once and SliderV_Change
    // does not draw.
    s.SignalViewShown = true;
    loaded_ = true;
}

void frmViewSignal::Form_Unload()
{
    MeasurementState &s = modValue;
    s.SignalViewShown = false;
    loaded_ = false;
    if (s.ColorPropertyShown && signalViewHost().unloadLegend)
        signalViewHost().unloadLegend();
    settings::Batch batch;
    // While a record described by a table made up for it is shown (a WAVE file), the user's zero
    // lines and scales held apart are the ones stored.
    const auto &ym = s.UserSetupHeld ? s.UserSetupHeld->ChannelYm : s.ChannelYm;
    const auto &y = s.UserSetupHeld ? s.UserSetupHeld->ChannelY : s.ChannelY;
    // The section and key names must stay the same as those Form_Load reads, or the stored scales
    // and zero lines are lost to the next opening.
    for (int ch = 1; ch <= channelLimit(s); ++ch) {
        const QString n = QString::number(ch);
        settings::SaveSetting(kSettingsApp, QStringLiteral("Channel"), QStringLiteral("ChannelYm") + n,
                              settingsText::wholeText(ym(ch)));
        settings::SaveSetting(kSettingsApp, QStringLiteral("Channel"), QStringLiteral("ChannelY") + n,
                              settingsText::wholeText(y(ch)));
    }
}

void frmViewSignal::closeEvent(QCloseEvent *event)
{
    // Unloading here clears loaded_, so the destructor that follows skips it and the settings are
    // written once.
    if (loaded_)
        Form_Unload();
    releaseInstance();
    event->accept();
}

void frmViewSignal::Form_Activate()
{
    SetY0();
}

void frmViewSignal::Form_Resize()
{
    FormResize();
}

void frmViewSignal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

bool frmViewSignal::event(QEvent *event)
{
    // A window of its own (not inside the multiple-document area) is activated by the window system.
    if (event->type() == QEvent::WindowActivate && isWindow())
        Form_Activate();
    return QWidget::event(event);
}

void frmViewSignal::Form_OLEDragDrop(const QMimeData *data)
{
    DropFileOpen(data);
}

void frmViewSignal::pctSignal_OLEDragDrop(const QMimeData *data)
{
    DropFileOpen(data);
}

void frmViewSignal::dragEnterEvent(QDragEnterEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

void frmViewSignal::dropEvent(QDropEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

bool frmViewSignal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pctSignal) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::Drop:
            return handleFileDrag(event, [this](const QMimeData *data) { pctSignal_OLEDragDrop(data); });
        // Qt sends a double-click event in place of the second press of a quick pair. Handling it
        // as a press lets a drag begin with that second press too.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto *m = static_cast<QMouseEvent *>(event);
            pctSignal_MouseDown(buttonCode(m->button()), shiftCode(m->modifiers()), m->position().x(),
                                m->position().y());
            return true;
        }
        case QEvent::MouseMove: {
            const auto *m = static_cast<QMouseEvent *>(event);
            // A move event names no single button, so the set of buttons held is passed; press and
            // release pass the one button that changed.
            pctSignal_MouseMove(buttonCode(m->buttons()), shiftCode(m->modifiers()), m->position().x(),
                                m->position().y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto *m = static_cast<QMouseEvent *>(event);
            pctSignal_MouseUp(buttonCode(m->button()), shiftCode(m->modifiers()), m->position().x(),
                              m->position().y());
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Layout ----

void frmViewSignal::FormResize()
{
    // The order below matters: visibility, bar heights, placement, then the new picture size, and
    // only then the steps that depend on that size. The layout counts in twips, the widgets in
    // pixels.
    const bool P = option("mnuSignalStatusBarParameter");
    const bool C = option("mnuSignalControl");
    const bool S = option("mnuSignalStatusBar");
    StatusBarParameter->setVisible(P);
    SliderH->setVisible(C);
    SliderV->setVisible(C);
    HScroll1->setVisible(C);
    VScroll1->setVisible(C);
    StatusBar1->setVisible(S);
    if (S)
        OutStatusBarParameter();

    SignalLayoutInput in;
    in.innerWidth = width() * kTwipsPerPixel;
    in.innerHeight = height() * kTwipsPerPixel;
    in.parameterBar = P;
    in.controls = C;
    in.statusBar = S;
    // The parameter bar's rows follow from the width the layout gives it, its panels sharing it.
    in.parameterBarHeightAt = [this](int widthTwips) {
        // Measuring has a side effect: the panels really take the widths for the width being asked
        // about, because the number of rows depends on them.
        applyParameterWidths(widthTwips);
        return StatusBarParameter->heightForWidth(px(widthTwips)) * kTwipsPerPixel;
    };
    // The information bar spans the window: its rows follow from the window's width.
    in.statusBarHeight = StatusBar1->heightForWidth(width()) * kTwipsPerPixel;
    // Thicknesses go through px and back, so that the layout reckons with the whole pixels the
    // widgets will really occupy rather than with the design twips.
    in.vscrollWidth = px(kBarThickness) * kTwipsPerPixel;
    in.hscrollHeight = px(kBarThickness) * kTwipsPerPixel;
    in.sliderVHeight = px(kSliderLength) * kTwipsPerPixel;
    in.sliderHWidth = px(kSliderLength) * kTwipsPerPixel;
    const SignalLayout L = signalLayout(in);

    const auto place = [](QWidget *w, const TwipsRect &r) {
        w->setGeometry(px(r.left), px(r.top), px(r.width), px(r.height));
    };
    // A picture the bars leave no room for is hidden, and drawn again when room comes back.
    place(pctSignal, L.picture);
    pctSignal->setVisible(L.picture.width > 0 && L.picture.height > 0);
    place(StatusBarParameter, L.parameterBar);
    if (S)
        place(StatusBar1, L.statusBar);
    if (C) {
        for (auto [w, r] : {std::pair<QWidget *, TwipsRect>{SliderV, L.sliderV}, {VScroll1, L.vscroll},
                            {SliderH, L.sliderH}, {HScroll1, L.hscroll}}) {
            place(w, r);
            w->setVisible(r.width > 0 && r.height > 0);
        }
    }
    if (!L.sized)
        return;

    // PictureWidth and PictureHeight change only when the layout yields a size; otherwise they
    // keep the last one.
    PictureWidth = L.pictureWidthPx;
    PictureHeight = L.pictureHeightPx;
    if (!L.drawable)
        return;
    // The zero lines are accounted for the new height and the time window is set before anything
    // is drawn. The background is painted before BuildSignal, which hands pctSignal's picture to
    // the renderer as its background.
    AccountChannelY0();
    ConfigSliderH();
    PaintBackground(*pctSignal, 0);
    if (modValue.AutoY0) {
        // The centring has just put the zero lines for the new height: the bar takes the current
        // channel's line as it is (a bar value left from a taller picture, cut to the new maximum,
        // would move the line to the bottom edge).
        UpdatingElements = true;
        // With UpdatingElements up, VScroll1_Change returns at once. Otherwise a bar at 500 cut to
        // a new maximum of 300 would write 300 into the current channel's zero line before the
        // right value is set.
        VScroll1->setMaximum(PictureHeight);
        if (const int c = currentChannel(); c != 0)
            VScroll1->setValue(modValue.ChannelY(c));
        UpdatingElements = false;
    } else {
        // A maximum below the bar's value moves the value, which its change handler takes up.
        VScroll1->setMaximum(PictureHeight);
    }
    BuildSignal();
}

// ---- Zoom, time window, scales and zero lines ----

void frmViewSignal::ConfigSliderH()
{
    // Derives the step and the visible window from the zoom position and the centre sample, and
    // fits the time bar to them. It does not draw: the callers do that afterwards.
    MeasurementState &s = modValue;
    const int k = SliderH->value();
    setSliderHText(zoomCaption(k));
    // The zoom centres on the rows that hold samples: on a page filled in part, not on its empty rows.
    const ZoomSetting z =
        zoomSetting(s.SignalDataN, k, centreOfRowsHeld(s, CenterSample).value_or(CenterSample), HScroll1->minimum());
    s.SignalStep = z.signalStep;
    {
        // The window follows from the setting itself; the bar's own change handler would only
        // draw and recompute again.
        const QSignalBlocker block(HScroll1);
        // The maximum goes before the value: a bar whose old maximum is 1 would cut a new value of
        // 40 to 1.
        HScroll1->setMaximum(z.barMax);
        HScroll1->setPageStep(z.pageStep);
        HScroll1->setValue(z.barValue);
    }
    s.SignalBegin = z.signalBegin;
    s.SignalEnd = z.signalEnd;
    // Stored at every run, which includes every drawable resize, not just a move of the slider.
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("SliderH"), settingsText::wholeText(k));
}

// Applies the zoom and has the spectrum recomputed, without redrawing the oscillogram;
// SliderH_Change adds the redraw.
void frmViewSignal::SliderHA()
{
    ConfigSliderH();
    if (signalViewHost().RecountSpectr)
        signalViewHost().RecountSpectr();
}

void frmViewSignal::SliderH_Change()
{
    SliderHA();
    BuildSignal();
}

void frmViewSignal::SliderH_Click()
{
    SetTypeMouseCursor();
}

// Turns the time bar's position into the first and last sample shown. While Panning is up only the
// window moves, since pctSignal_MouseMove draws and recounts once for the whole step.
void frmViewSignal::HScroll1_Change()
{
    MeasurementState &s = modValue;
    if (!s.SignalViewShown)
        return;
    const SampleWindow w = windowFromBar(s.SignalDataN, SliderH->value(), HScroll1->value(), s.SignalStep);
    s.SignalBegin = w.begin;
    s.SignalEnd = w.end;
    if (!Panning) {
        BuildSignal();
        if (signalViewHost().RecountSpectr)
            signalViewHost().RecountSpectr();
    }
}

// When the new maximum lies below the slider's position, Qt moves the slider down to it, and that
// runs SliderH_Change with its recount and redraw.
void frmViewSignal::SetMaxValueMas()
{
    SliderH->setMaximum(zoomMaximum(modValue.SignalDataN));
}

void frmViewSignal::SliderV_Change()
{
    if (UpdatingElements)
        return;
    MeasurementState &s = modValue;
    const int c = currentChannel();
    if (c == 0)
        return;
    const int position = SliderV->value();
    // Anything outside the table means the automatic scale: with ten steps, 0 to 9 pick a step,
    // while -1 and 10 are automatic. The scale is then worked out from the channel's peak and the
    // number of active channels, among others.
    if (position < 0 || position >= static_cast<int>(s.ScaleSteps.size())) {
        s.ChannelYm(c) =
            autoAmplitudeScale(s.SignalPeak(c), s.Ku(c), s.ChannelVolume(c), countChannelsActive(s), s.ScaleSteps);
        setSliderVText(QStringLiteral("Авто"));
    } else {
        s.ChannelYm(c) = s.ScaleSteps[static_cast<std::size_t>(position)];
        // Must come before the caption, which is made from UnitDivisor and UnitName for this
        // scale.
        SelectUnitScale(s.ChannelYm(c));
        setSliderVText(scaleSliderCaption(s.ChannelYm(c), s.UnitDivisor, s.UnitName));
    }
    if (s.SignalViewShown)
        BuildSignal();
}

// The bar's value is the current channel's zero line in the picture. With no current channel
// nothing is stored, but the picture is still redrawn. During a pan the redraw is left to
// pctSignal_MouseMove.
void frmViewSignal::VScroll1_Change()
{
    if (UpdatingElements)
        return;
    const int c = currentChannel();
    if (c != 0)
        modValue.ChannelY(c) = VScroll1->value();
    if (!Panning)
        BuildSignal();
}

// The last argument tells whether the scale slider stands at "Авто" (-1).
void frmViewSignal::AccountChannelY0()
{
    accountChannelY0(modValue, PictureHeight, SliderV->value() == -1);
}

// Sets default zero lines for the present picture height and puts the bar on the current channel's
// line. UpdatingElements is not raised here, so a bar value that changes goes through
// VScroll1_Change, which stores it and redraws.
void frmViewSignal::SetY0()
{
    MeasurementState &s = modValue;
    setDefaultZeroLines(s, PictureHeight);
    const int c = currentChannel();
    if (c == 0)
        return;
    // The bar's range is widened to take the zero line, as the controls' refresh does.
    const ZeroBar bar = zeroBarFor(s.ChannelY(c), PictureHeight, {VScroll1->minimum(), VScroll1->maximum(), VScroll1->value()});
    VScroll1->setRange(bar.min, bar.max);
    VScroll1->setValue(bar.value);
}

// Brings the zero-line bar and the scale slider in line with the current channel. BuildSignal runs
// it at its end, so UpdatingElements must be up around the setters: their handlers would otherwise
// call BuildSignal again from inside itself.
void frmViewSignal::RefreshElementsImposition()
{
    MeasurementState &s = modValue;
    const int c = currentChannel();
    if (c == 0)
        return;
    UpdatingElements = true;
    const ZeroBar bar = zeroBarFor(s.ChannelY(c), PictureHeight, {VScroll1->minimum(), VScroll1->maximum(), VScroll1->value()});
    VScroll1->setRange(bar.min, bar.max);
    VScroll1->setValue(bar.value);
    // A slider at "Авто" stays there even when the channel's scale equals one of the steps. A
    // scale that matches no step leaves the slider and its caption as they are.
    if (SliderV->value() != -1) {
        if (const auto position = scaleSliderPosition(s.ChannelYm(c), s.ScaleSteps)) {
            SliderV->setValue(*position);
            // The caption follows the position it now shows.
            SelectUnitScale(s.ChannelYm(c));
            setSliderVText(scaleSliderCaption(s.ChannelYm(c), s.UnitDivisor, s.UnitName));
        }
    }
    UpdatingElements = false;
}

// Each setter runs its change handler if the value really changes. The middle is rounded half to
// even: a height of 301 gives 150.5 and so 150, a height of 303 gives 151.5 and so 152.
void frmViewSignal::ResetValueElements()
{
    VScroll1->setValue(static_cast<int>(std::nearbyint(PictureHeight * 0.5)));
    SliderH->setValue(0);
    HScroll1->setValue(1);
}

// Goes through the slider, so SliderH_Change does the work; a position the slider already holds
// does nothing, and one beyond its range is cut to it.
void frmViewSignal::setZoomPosition(int k)
{
    SliderH->setValue(k);
}

void frmViewSignal::setTimeBarPosition(int value)
{
    HScroll1->setValue(value);
}

void frmViewSignal::resetZoom()
{
    // The change handlers run even when a control already stands there: the new record needs its
    // own time-bar step and window.
    if (SliderH->value() == 0)
        SliderH_Change();
    else
        setZoomPosition(0);
    if (HScroll1->value() == 1)
        HScroll1_Change();
    else
        setTimeBarPosition(1);
    // The zoom centre belongs to the record it was taken in: the new record's starts about its
    // middle, as at opening.
    const MeasurementState &s = modValue;
    CenterSample = initialCenterSample(s.SignalDataN, SliderH->value(), HScroll1->value(), s.SignalStep);
    // The redraws above still ran with the earlier centre, so the bar is filled once more with the
    // new one.
    OutInfoToStatusBar();
}

// The background comes first, because BuildSignal draws the signal over the picture that
// PaintBackground leaves.
void frmViewSignal::repaintBackground()
{
    PaintBackground(*pctSignal, 0);
    BuildSignal();
}

// Host item 0 is the free cursor and item 1 the bound one. With neither checked the mouse pans the
// picture, which the open hand shows.
void frmViewSignal::SetTypeMouseCursor()
{
    const SignalViewHost &host = signalViewHost();
    const bool cursorMode = host.cursorItemChecked && (host.cursorItemChecked(0) || host.cursorItemChecked(1));
    pctSignal->setCursor(cursorMode ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

void frmViewSignal::setSliderHText(const QString &text)
{
    sliderHText_ = text;
    SliderH->setToolTip(text);
    SliderH->setAccessibleName(text);
}

void frmViewSignal::setSliderVText(const QString &text)
{
    sliderVText_ = text;
    SliderV->setToolTip(text);
    SliderV->setAccessibleName(text);
}

// ---- Drawing ----

void frmViewSignal::BuildSignal()
{
    // Redraws the whole picture from the state: gathers the options, renders into pctSignal's
    // image, then refreshes the controls. It keeps PixelsPerSample and ActiveChannelScale from the
    // result, which pctSignal_MouseMove needs to turn mouse positions into samples and values.
    const int W = PictureWidth;
    const int H = PictureHeight;
    // Below this size nothing is touched. invertCursorCross and the selection drag test the same
    // limit before they invert anything in the image.
    if (W < kMinDrawSide || H < kMinDrawSide)
        return;
    MeasurementState &s = modValue;
    SignalDrawInput in;
    in.zoom = SliderH->value();
    in.centerSample = CenterSample;
    in.options.lineCenter = option("mnuSignalLineCenter");
    in.options.otmetchickLine = option("mnuSignalOtmetchickLine");
    in.options.lineZero = option("mnuSignalLineZero");
    in.options.scaleX = option("mnuSignalScaleX");
    in.options.scaleY = option("mnuSignalScaleY");
    in.options.otmetchick = option("mnuSignalOtmetchick");
    in.options.beginPoint = option("mnuSignalBeginPoint");
    in.font = font();
    in.background = pctSignal->picture();
    in.backColor = pctSignal->backColor();
    in.afterMarks = [this] { OutInfoToStatusBar(); };
    in.marksKnown = signalViewHost().marksKnown && signalViewHost().marksKnown();

    // The new picture holds no cross. If the old position were kept, the next mouse move would
    // invert a cross that is not there and so leave one behind.
    CursorX = CursorY = -1;
    // The cursor's value of a record or channel no longer in memory (another file, a measurement
    // started, the record setup applied) is not shown over the new one.
    const bool otherRecord = CursorValueRecord != s.RecordSerial || CursorValueChannel != s.FirstChannelActive;
    if (otherRecord) {
        CursorValueText.clear();
        CursorValueRecord = s.RecordSerial;
        CursorValueChannel = s.FirstChannelActive;
    }
    // The bound cursor reads its sample of the samples drawn now, unless a selection drag has put
    // its read-out away.
    CursorValueStale = CursorSample > 0 && (otherRecord || !CursorValueText.isEmpty());
    QImage &image = pctSignal->image();
    // The image must match the picture's size before rendering; it is replaced only when the size
    // differs.
    if (image.width() != W || image.height() != H)
        image = QImage(W, H, QImage::Format_RGB32);
    const SignalDrawResult r = renderOscillogram(image, in, s, signalKernels());
    PixelsPerSample = r.pixelsPerSample;
    // Without a scale from this drawing the last known one stays in use for the mouse read-out.
    if (r.activeChannelScale)
        ActiveChannelScale = *r.activeChannelScale;
    if (signalViewHost().rotorSpeedPanel)
        signalViewHost().rotorSpeedPanel();
    pctSignal->update();
    // A click on a panel or another channel may have changed the state without moving the
    // controls, so they follow here after each drawing.
    RefreshElementsImposition();
}

// The band is inverted into the finished image, not redrawn, so a second call with the same
// selection takes it off again.
void frmViewSignal::BuildSelectRegion()
{
    invertSelectionBand(pctSignal->image(), modValue);
    pctSignal->update();
}

// ---- Information bar ----

void frmViewSignal::OutInfoToStatusBar()
{
    const SignalViewHost &host = signalViewHost();
    InfoBarInput in;
    in.zoom = SliderH->value();
    in.pictureHeight = PictureHeight;
    in.freeCursor = host.cursorItemChecked && host.cursorItemChecked(0);
    // If both cursor items are checked, the free cursor wins.
    in.boundCursor = !in.freeCursor && host.cursorItemChecked && host.cursorItemChecked(1);
    in.cursorSample = CursorSample;
    in.cursorValueText = CursorValueText;
    in.readBoundValue = CursorValueStale;
    in.dragSelectBegin = DragSelectBegin;
    in.dragSelectEnd = DragSelectEnd;
    in.centerSample = CenterSample;
    const InfoBarFill fill = infoBarFill(modValue, in);
    if (!fill.filled)
        return;
    // The text is kept, so the next filling passes it back in and need not read the sample again.
    if (fill.cursorValueText)
        CursorValueText = *fill.cursorValueText;
    // One reading per redraw is enough; BuildSignal raises the flag again when the samples may
    // have changed. With the bound cursor off the flag stays up, so the reading is still due once
    // that cursor is on.
    if (in.boundCursor)
        CursorValueStale = false;
    const bool cursorOn = in.freeCursor || in.boundCursor;
    for (int i = 1; i <= kInfoPanels; ++i) {
        // Panels count from 1, the filled array from 0.
        const InfoPanelFill &p = fill.panels[static_cast<std::size_t>(i - 1)];
        // A panel without a new text keeps the one it shows, but is still enabled or greyed and
        // fitted anew.
        if (p.text)
            StatusBar1->setText(i, *p.text);
        StatusBar1->setPanelEnabled(i, p.enabled);
        StatusBar1->fitPanelToText(i, cursorOn && StatusBar1->key(i) == QLatin1String("Level")
                                          ? QString::fromUtf8(kWidestLevelText)
                                          : QString());
    }
    if (host.setItemEnabled) {
        for (const char *item : {"mnuSignalDelete", "mnuSignalSmoothly", "mnuSignalZero", "mnuSignalMemory",
                                 "mnuSignalPaste"})
            host.setItemEnabled(QString::fromLatin1(item), fill.selectionItems);
        host.setItemEnabled(QStringLiteral("mnuSignalBeginPoint"), fill.beginPointItems);
        host.setItemEnabled(QStringLiteral("mnuTraectoriaBeginPoint"), fill.beginPointItems);
    }
}

void frmViewSignal::StatusBar1_MouseDown(int Button, int, double, double)
{
    StatusBarButton = Button;
}

void frmViewSignal::StatusBar1_PanelClick(const QString &key)
{
    // A greyed panel takes no click, whichever way it comes.
    const int index = StatusBar1->indexOf(key);
    // Index 0 stands for a key the bar does not have, as its panels count from 1.
    if (index == 0 || !StatusBar1->isPanelEnabled(index))
        return;
    const SignalViewHost &host = signalViewHost();
    switch (infoClickFor(key)) {
    case InfoClick::SliderV:
        // The recorded button decides the step. The slider is moved rather than the scale itself,
        // so SliderV_Change works out the scale, the caption and the redraw; no step returned
        // means no change.
        if (const auto v = sliderClickStep(StatusBarButton, SliderV->value(), SliderV->minimum(), SliderV->maximum()))
            SliderV->setValue(*v);
        break;
    case InfoClick::SliderH:
        if (const auto v = sliderClickStep(StatusBarButton, SliderH->value(), SliderH->minimum(), SliderH->maximum()))
            SliderH->setValue(*v);
        break;
    case InfoClick::LineCenter:
        if (host.SignalLineCenter)
            host.SignalLineCenter();
        break;
    case InfoClick::CursorMode:
        if (host.SetTypeCursorViewSignal) {
            const bool free = host.cursorItemChecked && host.cursorItemChecked(0);
            const bool bound = host.cursorItemChecked && host.cursorItemChecked(1);
            host.SetTypeCursorViewSignal(cursorClickItem(free, bound));
        }
        break;
    case InfoClick::ZeroLine:
        if (const int c = currentChannel()) {
            // Only the channel's zero line is changed here; BuildSignal then moves the vertical
            // bar to it through RefreshElementsImposition.
            modValue.ChannelY(c) = zeroLineClick(modValue.ChannelY(c), PictureHeight);
            BuildSignal();
        }
        break;
    case InfoClick::BeginPoint:
        if (host.SignalBeginPoint)
            host.SignalBeginPoint();
        break;
    case InfoClick::Nothing:
        break;
    }
}

void frmViewSignal::StatusBarParameter_PanelClick(const QString &)
{
    // The parameter bar only reads out.
}

// ---- Mouse over the picture ----

bool frmViewSignal::cursorMode() const
{
    const SignalViewHost &host = signalViewHost();
    return host.cursorItemChecked && (host.cursorItemChecked(0) || host.cursorItemChecked(1));
}

// Inverting twice restores the pixels, so the same call shows and removes the cross. To remove it,
// CursorX and CursorY must still hold the position at which it was drawn.
void frmViewSignal::invertCursorCross()
{
    // Nothing is drawn on a picture below the drawing's size; CursorY -1 is the drag's anchor line.
    if (PictureWidth < kMinDrawSide || PictureHeight < kMinDrawSide)
        return;
    invertCross(pctSignal->image(), CursorX, CursorY, CursorY != -1);
}

void frmViewSignal::pctSignal_MouseDown(int Button, int Shift, double X, double Y)
{
    MeasurementState &s = modValue;
    if (Button == 1) {
        DragX = roundPixel(X);
        DragY = roundPixel(Y);
        // The cross as the button goes down anchors the selection; after a redraw took it away, the
        // press itself does.
        dragAnchorX_ = CursorX != -1 ? CursorX : DragX;
        if (!cursorMode()) {
            pctSignal->setCursor(Qt::ClosedHandCursor);
        } else {
            // In cursor mode a new press drops the old selection at once, and the spectrum is
            // recounted for that.
            s.SelectBegin = 0;
            s.SelectEnd = 0;
            recountSpectr();
        }
        // BuildSignal sets CursorX back to -1, so the anchor had to be taken from it beforehand.
        if (Shift == 1)
            BuildSignal();
    } else if (Button == 2) {
        // The menu is placed in screen coordinates, while the mouse position is relative to the
        // picture.
        if (signalViewHost().popupMenu)
            signalViewHost().popupMenu(pctSignal->mapToGlobal(QPoint(roundPixel(X), roundPixel(Y))));
    }
}

// Takes one of three ways: with a cursor on, no button tracks the cross and the left button drags
// a selection; with no cursor on, the movement pans. The information bar is refreshed after each
// of them.
void frmViewSignal::pctSignal_MouseMove(int Button, int, double X, double Y)
{
    MeasurementState &s = modValue;
    // A drag past the left or top edge reports negative coordinates; they are held at 0. The right
    // and bottom edges are tested separately where tracking needs it.
    X = std::max(X, 0.0);
    Y = std::max(Y, 0.0);
    const int W = PictureWidth;
    const int H = PictureHeight;
    const SignalViewHost &host = signalViewHost();
    if (cursorMode()) {
        if (Button == 0 && X <= W && Y <= H) {
            // Tracking: the old cross and the new one are inverted; nothing is drawn anew.
            CursorTrackInput in;
            in.x = X;
            in.y = Y;
            in.bound = !(host.cursorItemChecked && host.cursorItemChecked(0));
            in.pixelsPerSample = PixelsPerSample;
            in.activeChannelScale = ActiveChannelScale;
            in.barValue = HScroll1->value();
            const CursorTrack t = trackCursor(s, in);
            // The old cross must go before the fields take the new position. CursorX is -1 when
            // the picture holds none, as after a redraw.
            if (CursorX != -1)
                invertCursorCross();
            CursorX = t.cursorX;
            CursorY = t.cursorY;
            CursorSample = t.cursorSample;
            CursorValueText = t.valueText;
            // Notes which record and channel the text belongs to, so that the next BuildSignal can
            // tell whether it still applies. The value has just been read, hence not stale.
            CursorValueRecord = s.RecordSerial;
            CursorValueChannel = s.FirstChannelActive;
            CursorValueStale = false;
            if (t.legendWritten && host.redrawLegend)
                host.redrawLegend();
            invertCursorCross();
            pctSignal->update();
        } else if (Button == 1) {
            // Selection drag: the picture anew, the anchor line, the band of the drag.
            CursorValueText.clear();
            // The text is emptied first, so that BuildSignal does not mark it for a new reading
            // while the record and channel stay the same. BuildSignal also resets CursorX, which
            // is why the anchor is written back below.
            BuildSignal();
            // Without a press seen by the picture the anchor is still -1; the selection then
            // starts at the left edge.
            const int32_t anchor = dragAnchorX_ >= 0 ? dragAnchorX_ : 0;
            // The anchor line is what the picture now holds of the cursor.
            CursorX = anchor;
            CursorY = -1;
            const bool drawn = W >= kMinDrawSide && H >= kMinDrawSide;
            QImage &image = pctSignal->image();
            if (drawn)
                invertCross(image, anchor, -1, false);
            if (const auto d = dragSelection(X, anchor, W, s.SignalBegin, s.SignalEnd)) {
                // The drawing showed the band of the last move: it goes before the new one shows.
                if (drawn)
                    invertSelectionBand(image, s);
                // invertSelectionBand takes the selection from the state, so SelectBegin and
                // SelectEnd first carry the bounds of the band to show. Once it is drawn they
                // receive the selection proper, which the recount then works with.
                s.SelectBegin = d->bandBegin;
                s.SelectEnd = d->bandEnd;
                if (drawn)
                    invertSelectionBand(image, s);
                DragSelectBegin = d->dragBegin;
                DragSelectEnd = d->dragEnd;
                s.SelectBegin = d->selectBegin;
                s.SelectEnd = d->selectEnd;
                if (d->centerSample)
                    CenterSample = *d->centerSample;
                recountSpectr();
            }
            pctSignal->update();
        }
    } else {
        // Pan: the hand moves the time window and the current channel's zero line.
        DragSelectBegin = DragSelectEnd = 0;
        if (const auto p = panTimeBar(X, DragX, SliderH->value(), PixelsPerSample, s.SignalStep, HScroll1->value(),
                                      HScroll1->minimum(), HScroll1->maximum())) {
            // Raised before the bar moves, so that HScroll1_Change shifts the window without
            // drawing.
            Panning = true;
            HScroll1->setValue(*p);
            // The reference point moves only when the time bar does, so movements too small for a
            // step add up until one results.
            DragX = roundPixel(X);
        }
        // After a sideways step Panning is up and VScroll1_Change just stores the zero line. In a
        // purely vertical drag it is down, and that handler redraws by itself.
        if (DragY >= 0 && Y != DragY) {
            if (const auto q = panZeroBar(Y, DragY, VScroll1->value(), VScroll1->minimum(), VScroll1->maximum())) {
                // The range goes first; a value beyond the old range would otherwise be cut to it.
                VScroll1->setRange(q->min, q->max);
                VScroll1->setValue(q->value);
            }
            DragY = roundPixel(Y);
        }
        if (Panning) {
            // Lowered before the single redraw and recount that cover both directions of the step.
            Panning = false;
            BuildSignal();
            recountSpectr();
        }
    }
    OutInfoToStatusBar();
}

// Releasing any button ends the drag and forgets the anchor. The redraw also takes away the anchor
// line that a selection drag inverted into the image.
void frmViewSignal::pctSignal_MouseUp(int, int, double, double)
{
    DragX = DragY = -1;
    dragAnchorX_ = -1;
    SetTypeMouseCursor();
    BuildSignal();
}

// ---- Parameter bar ----

void frmViewSignal::OutStatusBarParameter()
{
    MeasurementState &s = modValue;
    const SignalViewHost &host = signalViewHost();
    // A host without bandValues gives an empty ShownBands, and the bar is filled with that.
    const ParameterBarFill fill = fillParameterBar(s, host.bandValues ? host.bandValues() : ShownBands{});
    for (int i = 1; i <= 5; ++i) {
        const ParameterPanel &p = fill.panels[static_cast<std::size_t>(i - 1)];
        if (p.visible) {
            StatusBarParameter->setText(i, p.text);
            StatusBarParameter->setToolTip(i, p.toolTip);
        }
        StatusBarParameter->setPanelVisible(i, p.visible);
    }
    // With no panel to show, the last count and the widths stay as they were; a count of 0 would
    // leave nothing to share the bar among.
    if (fill.shown > 0) {
        parameterShown_ = fill.shown;
        applyParameterWidths();
    }
    if (const int c = currentChannel())
        ParameterText(c) = fill.parameterLine;
}

// Gives each visible panel the same width, worked out from the bar's width and the number shown. A
// negative argument stands for the bar's present width; FormResize passes the width it is trying
// out, before the bar has it.
void frmViewSignal::applyParameterWidths(int barWidthTwips)
{
    // Before the first filling no panel has been counted, so there is no share to work out.
    if (parameterShown_ <= 0)
        return;
    const int w = parameterPanelWidth(barWidthTwips < 0 ? StatusBarParameter->widthTwips() : barWidthTwips,
                                      parameterShown_);
    for (int i = 1; i <= 5; ++i)
        if (StatusBarParameter->isPanelVisible(i))
            StatusBarParameter->setPanelWidth(i, w);
}
