#include "views/spectral/frmViewSpectr.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "platform/settings/settings.h"
#include "views/signal/panelBar.h"
#include "views/spectral/spectrHost.h"
#include "views/spectral/spectrKernels.h"
#include "views/spectral/spectrReadout.h"
#include "views/spectral/spectrRender.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

using namespace spectrview;

namespace {

int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / static_cast<double>(kTwipsPerPixel)));
}

const char *const kInfoKeys[] = {"Dimension", "Scale", "Cursor", "Level", "TypeDiagram", "BlockSizeFFT", ""};
const char *const kInfoTips[] = {"Размерность",
                                 "Масштаб / Л. кн.- увеличение, п. кн.- уменьшение",
                                 "Позиция курсора",
                                 "Уровень позиции курсора",
                                 "Тип диаграммы",
                                 "Размер блока БПФ",
                                 "f, Гц"};

} // namespace

frmViewSpectr::frmViewSpectr(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmViewSpectr"));
    setProperty("Tag", QStringLiteral("ViewSpectr"));
    setWindowTitle(QStringLiteral("Спектр"));
    setAcceptDrops(true);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(6990), px(4365));

    pctSpectr = new PictureBox(this);
    pctSpectr->setObjectName(QStringLiteral("pctSpectr"));
    pctSpectr->setGeometry(0, px(270), px(6975), px(3855));
    pctSpectr->setBackColor(Qt::white);
    pctSpectr->setAcceptDrops(true);
    pctSpectr->setMouseTracking(true);
    pctSpectr->installEventFilter(this);

    StatusBarParameter = new PanelBar(7, this);
    StatusBarParameter->setObjectName(QStringLiteral("StatusBarParameter"));
    for (int k = 1; k <= 7; ++k)
        StatusBarParameter->setToolTip(k, QStringLiteral("Номер гармоники(Частота гармоники):Амплитуда/Фаза"));

    StatusBar1 = new PanelBar(7, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    for (int k = 1; k <= 7; ++k) {
        StatusBar1->setKey(k, QString::fromLatin1(kInfoKeys[k - 1]));
        StatusBar1->setToolTip(k, QString::fromUtf8(kInfoTips[k - 1]));
    }
    StatusBar1->setText(7, QStringLiteral("f, Гц"));
    connect(StatusBar1, &PanelBar::panelPressed, this, [this](int, Qt::MouseButton button) {
        StatusBar1_MouseDown(button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 4 : 0);
    });
    connect(StatusBar1, &PanelBar::panelClicked, this, [this](int panel) { StatusBar1_PanelClick(panel); });
    connect(StatusBarParameter, &PanelBar::panelClicked, this,
            [this](int panel) { StatusBarParameter_PanelClick(panel); });
    // A narrow window puts the panels that do not fit on further rows of their bar.
    for (PanelBar *bar : {StatusBarParameter, StatusBar1}) {
        bar->setWrapping(true);
        connect(bar, &PanelBar::rowsChanged, this, [this] { FormResize(); });
    }

    becomeInstance();
    Form_Load();
}

frmViewSpectr::~frmViewSpectr()
{
    if (loaded_)
        Form_Unload();
}

// ---- Load and unload ----

void frmViewSpectr::Form_Load()
{
    modValue.SpectrViewShown = true;
    loaded_ = true;
    // Draws nothing yet: the picture gets its size from the first layout.
    if (spectrViewHost().RecountSpectr)
        spectrViewHost().RecountSpectr();
    OutInfoToStatusBar();
}

void frmViewSpectr::Form_Unload()
{
    modValue.SpectrViewShown = false;
    loaded_ = false;
}

void frmViewSpectr::closeEvent(QCloseEvent *event)
{
    if (loaded_)
        Form_Unload();
    releaseInstance();
    QWidget::closeEvent(event);
}

// ---- Layout ----

void frmViewSpectr::Form_Resize()
{
    FormResize();
}

void frmViewSpectr::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmViewSpectr::FormResize()
{
    const bool probe = spectrOption("mnuSpectrStatusBarParameter") != 0;
    const bool info = spectrOption("mnuSpectrStatusBar") != 0;
    StatusBarParameter->setVisible(probe);
    StatusBar1->setVisible(info);

    // The picture and both bars span the window: the probe panels' share and the bars' rows
    // follow from its width.
    for (int k = 1; k <= 7; ++k)
        StatusBarParameter->setPanelWidth(k, probePanelWidthAfterLayout(width(), probeShown_));
    const int probeH = StatusBarParameter->heightForWidth(width());
    const int infoH = StatusBar1->heightForWidth(width());
    SpectrWindowInput in;
    in.innerWidth = width() * kTwipsPerPixel;
    in.innerHeight = height() * kTwipsPerPixel;
    in.probeBar = probe;
    in.infoBar = info;
    in.probeBarHeight = probeH * kTwipsPerPixel;
    in.infoBarHeight = infoH * kTwipsPerPixel;
    const SpectrWindowLayout l = spectrWindowLayout(in);

    StatusBarParameter->setGeometry(0, 0, width(), probeH);
    StatusBar1->setGeometry(0, px(l.infoBarTop), width(), infoH);
    // A picture the bars leave no room for is hidden, and drawn again when room comes back.
    pctSpectr->setGeometry(0, px(l.pictureTop), px(l.width), px(l.pictureHeight));
    pctSpectr->setVisible(l.width > 0 && l.pictureHeight > 0);

    PictureWidth = static_cast<int32_t>(std::nearbyint(pctSpectr->ScaleWidth()));
    PictureHeight = static_cast<int32_t>(std::nearbyint(pctSpectr->ScaleHeight()));
    for (int k = 1; k <= 7; ++k)
        StatusBarParameter->setPanelWidth(k, probePanelWidthAfterLayout(PictureWidth, probeShown_));
    PaintBackground(*pctSpectr, 1);
    BuildSpectr();
}

// ---- Drawing ----

void frmViewSpectr::BuildSpectr()
{
    MeasurementState &s = modValue;
    pctSpectr->setForeColor(bgrColor(s.ColorGrid));
    QImage &image = pctSpectr->image();
    if (image.width() != PictureWidth || image.height() != PictureHeight) {
        // Not laid out yet: the picture is only cleared.
        pctSpectr->Cls();
        pctSpectr->update();
        CursorX = -1;
        CursorY = -1;
        return;
    }
    // A read-out of a record or channel that is no longer in memory (another file, a measurement
    // started, the record setup applied) is not left over the new spectrum.
    const bool forgotten = CursorRecord != s.RecordSerial || CursorChannel != s.FirstChannelActive;
    if (forgotten) {
        CursorText.clear();
        LevelText.clear();
        CursorRecord = s.RecordSerial;
        CursorChannel = s.FirstChannelActive;
    }
    SpectrDrawInput in;
    in.options.garmonicaN = spectrOption("mnuSpectrGarmonicaN");
    in.options.linesProbeFreq = spectrOption("mnuSpectrLinesProbeFreq") != 0;
    in.options.evaluation = spectrOption("mnuSpectrEvaluation");
    in.font = pctSpectr->font();
    in.background = pctSpectr->picture();
    in.backColor = pctSpectr->backColor();
    const SpectrDrawResult r = renderSpectr(image, in, s, spectrKernels(), ColumnTop);
    // Every drawing clears the picture, early stops included, so no cursor is left on it.
    CursorX = -1;
    CursorY = -1;
    if (r.fullScale > 0)
        AmplitudePerPixel = r.amplitudePerPixel;
    for (int d = 1; d <= 4; ++d)
        if (r.pitches.set[static_cast<std::size_t>(d - 1)])
            LinePitch(d) = r.pitches.pitch[static_cast<std::size_t>(d - 1)];
    pctSpectr->update();
    // A drawing that stops early leaves the bar as it was, but not a read-out that is gone.
    if (r.complete() || forgotten)
        OutInfoToStatusBar();
}

// ---- Status bars ----

namespace {

SpectrCursorKind cursorKind()
{
    switch (spectrOption("mnuSpectrCursor")) {
    case 0: return SpectrCursorKind::Free;
    case 1: return SpectrCursorKind::Bound;
    default: return SpectrCursorKind::None;
    }
}

} // namespace

void frmViewSpectr::OutInfoToStatusBar()
{
    const InfoBarTexts t = infoBarTexts(cursorKind(), spectrOption("mnuSpectrViewType") == 0, CursorText, LevelText);
    const auto set = [this](const char *key, const QString &text) {
        StatusBar1->setText(StatusBar1->indexOf(QString::fromLatin1(key)), text);
    };
    set("Dimension", t.dimension);
    set("Cursor", t.cursor);
    set("Level", t.level);
    set("TypeDiagram", t.typeDiagram);
    set("BlockSizeFFT", t.blockSize);
    static const QImage icon = fftWarningIcon();
    StatusBar1->setPicture(StatusBar1->indexOf(QStringLiteral("BlockSizeFFT")), t.warning ? icon : QImage());
    set("Scale", t.scale);
    // The panels take the width of their contents; while a cursor is on, the cursor and level
    // panels keep the width of their longest read-out, so that moving the cursor moves no panel.
    const bool cursorOn = cursorKind() != SpectrCursorKind::None;
    for (int k = 1; k <= 7; ++k) {
        const QString key = StatusBar1->key(k);
        QString widest;
        if (cursorOn && key == QLatin1String("Cursor"))
            widest = QString::fromUtf8(kWidestCursorText);
        else if (cursorOn && key == QLatin1String("Level"))
            widest = QString::fromUtf8(kWidestLevelText);
        StatusBar1->fitPanelToText(k, widest);
    }
    // Painted with the next paint, never at once: every drawing ends here, the drawing of a resize
    // too, and a paint made while the main window's area is still resizing this window reaches only
    // the part of the grown picture the window covered before.
    StatusBar1->update();
}

void frmViewSpectr::OutStatusBarParameter()
{
    const ProbeBarTexts t = probeBarTexts(modValue, PictureWidth);
    if (!t.valid)
        return;
    ProbeSummary = t.summary;
    probeShown_ = 0;
    for (const ProbePanelText &p : t.panels)
        probeShown_ += p.visible ? 1 : 0;
    for (int k = 1; k <= 7; ++k) {
        const ProbePanelText &p = t.panels[static_cast<std::size_t>(k - 1)];
        StatusBarParameter->setPanelVisible(k, p.visible);
        if (p.visible) {
            StatusBarParameter->setText(k, p.text);
            StatusBarParameter->setToolTip(k, p.toolTip);
        }
        StatusBarParameter->setPanelWidth(k, t.width);
    }
}

void frmViewSpectr::StatusBar1_MouseDown(int Button)
{
    StatusButton = Button;
}

void frmViewSpectr::StatusBar1_PanelClick(int Panel)
{
    const QString key = StatusBar1->key(Panel);
    const SpectrViewHost &host = spectrViewHost();
    if (key == QLatin1String("Cursor")) {
        if (host.SetTypeCursorViewSpectr)
            host.SetTypeCursorViewSpectr(cursorKind() != SpectrCursorKind::None ? 1 : 0);
    } else if (key == QLatin1String("TypeDiagram")) {
        if (host.SpectrViewTypeChange)
            host.SpectrViewTypeChange(spectrOption("mnuSpectrViewType") == 0 ? 1 : 0);
    } else if (key == QLatin1String("BlockSizeFFT")) {
        // The analyser settings; nothing until that window exists.
        const QString window = QStringLiteral("frmSetupSpectrumAnalyser");
        if (host.windowAvailable && host.showWindow && host.windowAvailable(window))
            host.showWindow(window);
    } else if (key == QLatin1String("Scale")) {
        MeasurementState &s = modValue;
        s.ScaleSpectr = scaleAfterClick(s.ScaleSpectr, StatusButton);
        settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ScaleSpectr"),
                              QString::number(s.ScaleSpectr));
        OutInfoToStatusBar();
        BuildSpectr();
    }
}

void frmViewSpectr::StatusBarParameter_PanelClick(int Panel)
{
    // The probe table at this probe; nothing until that window exists.
    const QString window = QStringLiteral("frmSetupProbe");
    const SpectrViewHost &host = spectrViewHost();
    if (Panel < 1 || Panel > 7 || !host.windowAvailable || !host.showWindow || !host.windowAvailable(window))
        return;
    modValue.ProbePanel = Panel;
    host.showWindow(window);
}

// ---- Mouse and drops ----

void frmViewSpectr::pctSpectr_MouseDown(Qt::MouseButton button, QPoint globalPos)
{
    if (button == Qt::RightButton && spectrViewHost().popupMenu)
        spectrViewHost().popupMenu(QStringLiteral("mnuSpectr"), globalPos);
}

void frmViewSpectr::pctSpectr_MouseMove(Qt::MouseButtons, double X, double Y)
{
    SpectrCursorInput in;
    in.X = X;
    in.Y = Y;
    in.W = PictureWidth;
    in.H = PictureHeight;
    for (int d = 1; d <= 4; ++d)
        in.pitch[static_cast<std::size_t>(d - 1)] = LinePitch(d);
    in.amplitudePerPixel = AmplitudePerPixel;
    in.kind = cursorKind();
    const SpectrCursorReadout r = spectrCursorMove(in);
    if (r.moved) {
        // The figure is inverted over the finished picture: the old one is taken off, the new one
        // put on, without a redraw.
        QImage &image = pctSpectr->image();
        if (CursorX != -1 && CursorY != -1)
            invertSpectrCursor(image, CursorX, CursorY, PictureWidth, PictureHeight);
        CursorX = r.cursorX;
        CursorY = r.cursorY;
        CursorText = r.cursorText;
        LevelText = r.levelText;
        CursorRecord = modValue.RecordSerial;
        CursorChannel = modValue.FirstChannelActive;
        invertSpectrCursor(image, CursorX, CursorY, PictureWidth, PictureHeight);
        pctSpectr->update();
    }
    OutInfoToStatusBar();
}

void frmViewSpectr::Form_OLEDragDrop(const QMimeData *data)
{
    DropFileOpen(data);
}

void frmViewSpectr::pctSpectr_OLEDragDrop(const QMimeData *data)
{
    DropFileOpen(data);
}

void frmViewSpectr::dragEnterEvent(QDragEnterEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

void frmViewSpectr::dropEvent(QDropEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

bool frmViewSpectr::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pctSpectr) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::Drop:
            return handleFileDrag(event, [this](const QMimeData *data) { pctSpectr_OLEDragDrop(data); });
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(event);
            pctSpectr_MouseDown(m->button(), m->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(event);
            pctSpectr_MouseMove(m->buttons(), m->position().x(), m->position().y());
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
