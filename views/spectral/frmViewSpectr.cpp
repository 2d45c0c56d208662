#include "views/spectral/frmViewSpectr.h"

#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "views/signal/panelBar.h"
#include "views/spectral/spectrHost.h"
#include "views/spectral/spectrKernels.h"
#include "views/spectral/spectrRender.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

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

    const int probeH = StatusBarParameter->sizeHint().height();
    const int infoH = StatusBar1->sizeHint().height();
    SpectrWindowInput in;
    in.innerWidth = width() * kTwipsPerPixel;
    in.innerHeight = height() * kTwipsPerPixel;
    in.probeBar = probe;
    in.infoBar = info;
    in.probeBarHeight = probeH * kTwipsPerPixel;
    in.infoBarHeight = infoH * kTwipsPerPixel;
    in.pictureHeight = pctSpectr->height() * kTwipsPerPixel;
    const SpectrWindowLayout l = spectrWindowLayout(in);

    StatusBarParameter->setGeometry(0, 0, width(), probeH);
    StatusBar1->setGeometry(0, height() - infoH, width(), infoH);
    pctSpectr->setGeometry(0, px(l.pictureTop), px(l.width), px(l.pictureHeight));

    PictureWidth = static_cast<int32_t>(std::nearbyint(pctSpectr->ScaleWidth()));
    PictureHeight = static_cast<int32_t>(std::nearbyint(pctSpectr->ScaleHeight()));
    for (int k = 1; k <= 7; ++k)
        StatusBarParameter->setPanelWidth(k, probePanelWidth(PictureWidth));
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
        return;
    }
    SpectrDrawInput in;
    in.options.garmonicaN = spectrOption("mnuSpectrGarmonicaN");
    in.options.linesProbeFreq = spectrOption("mnuSpectrLinesProbeFreq") != 0;
    in.options.evaluation = spectrOption("mnuSpectrEvaluation");
    in.font = pctSpectr->font();
    in.background = pctSpectr->picture();
    in.backColor = pctSpectr->backColor();
    const SpectrDrawResult r = renderSpectr(image, in, s, spectrKernels(), ColumnTop);
    using Stop = SpectrDrawResult::Stop;
    if (r.stop != Stop::NoAnalysis && r.stop != Stop::Small) {
        CursorX = -1;
        CursorY = -1;
    }
    if (r.fullScale > 0)
        AmplitudePerPixel = r.amplitudePerPixel;
    for (int d = 1; d <= 4; ++d)
        if (r.pitches.set[static_cast<std::size_t>(d - 1)])
            LinePitch(d) = r.pitches.pitch[static_cast<std::size_t>(d - 1)];
    pctSpectr->update();
    if (r.complete())
        OutInfoToStatusBar();
}

void frmViewSpectr::OutInfoToStatusBar()
{
}

void frmViewSpectr::OutStatusBarParameter()
{
}

// ---- Mouse and drops ----

void frmViewSpectr::pctSpectr_MouseDown(Qt::MouseButton button, QPoint globalPos)
{
    if (button == Qt::RightButton && spectrViewHost().popupMenu)
        spectrViewHost().popupMenu(QStringLiteral("mnuSpectr"), globalPos);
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
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
