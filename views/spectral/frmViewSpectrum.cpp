#include "views/spectral/frmViewSpectrum.h"

#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "core/settingsText.h"
#include "platform/settings/settings.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"
#include "views/signal/panelBar.h"
#include "views/spectral/cascadeRender.h"
#include "views/spectral/spectrHost.h"
#include "views/spectral/spectrKernels.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolBar>

#include <cmath>

using namespace spectrview;

namespace {

int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / static_cast<double>(kTwipsPerPixel)));
}

const QString kSection = QStringLiteral("Traectoria");

} // namespace

frmViewSpectrum::frmViewSpectrum(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmViewSpectrum"));
    setProperty("Tag", QStringLiteral("ViewSpectrum"));
    setAcceptDrops(true);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(6990), px(4365));

    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Plus = Toolbar->addAction(QStringLiteral("+"));
    Plus->setObjectName(QStringLiteral("Plus"));
    Plus->setToolTip(QStringLiteral("Увеличение количества спектров"));
    Minus = Toolbar->addAction(QStringLiteral("−"));
    Minus->setObjectName(QStringLiteral("Minus"));
    Minus->setToolTip(QStringLiteral("Уменьшение количества  спектров"));
    connect(Plus, &QAction::triggered, this, [this] { Toolbar_ButtonClick(QStringLiteral("Plus")); });
    connect(Minus, &QAction::triggered, this, [this] { Toolbar_ButtonClick(QStringLiteral("Minus")); });

    pctSpectrum = new PictureBox(this);
    pctSpectrum->setObjectName(QStringLiteral("pctSpectrum"));
    pctSpectrum->setGeometry(0, Toolbar->sizeHint().height(), px(6975), px(3855));
    pctSpectrum->setBackColor(Qt::white);
    pctSpectrum->setAcceptDrops(true);
    pctSpectrum->setMouseTracking(true);
    pctSpectrum->installEventFilter(this);

    StatusBar1 = new PanelBar(2, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setKey(1, QStringLiteral("Dimension"));
    StatusBar1->setToolTip(1, QStringLiteral("Размерность"));
    StatusBar1->setKey(2, QStringLiteral("TypeDiagram"));
    StatusBar1->setToolTip(2, QStringLiteral("Тип диаграммы"));
    connect(StatusBar1, &PanelBar::panelClicked, this, [this](int panel) { StatusBar1_PanelClick(panel); });
    // A narrow window puts the panel that does not fit on a further row of the bar.
    StatusBar1->setWrapping(true);
    connect(StatusBar1, &PanelBar::rowsChanged, this, [this] { FormResize(); });

    // A measurement's end leaves its last samples in memory: the next drawing finds their scale
    // (the ticks before only widened the one found at the start).
    modMeasurement::followRunning(this, [this] { SpectrumSearchAgain = true; });

    becomeInstance();
    Form_Load();
}

frmViewSpectrum::~frmViewSpectrum()
{
    if (loaded_)
        Form_Unload();
}

// ---- Load and unload ----

void frmViewSpectrum::Form_Load()
{
    modValue.SpectrumViewShown = true;
    loaded_ = true;
    SpectrumCount = 4;
    FindSpectrDataMax();
    OutCaption();
}

void frmViewSpectrum::Form_Unload()
{
    modValue.SpectrumViewShown = false;
    loaded_ = false;
}

void frmViewSpectrum::closeEvent(QCloseEvent *event)
{
    if (loaded_)
        Form_Unload();
    releaseInstance();
    QWidget::closeEvent(event);
}

// ---- Caption, status bar, toolbar ----

void frmViewSpectrum::OutCaption()
{
    setWindowTitle(QStringLiteral("Каскад спектров (Спектров: %1)").arg(SpectrumCount));
}

void frmViewSpectrum::OutInfoToStatusBar()
{
    StatusBar1->setText(1, QStringLiteral("D: ") + modValue.UnitName);
    StatusBar1->setText(2, spectrOption("mnuSpectrumViewType") == 0 ? QStringLiteral("G: Гистограмма")
                                                                     : QStringLiteral("G: График"));
}

void frmViewSpectrum::StatusBar1_PanelClick(int panel)
{
    if (StatusBar1->key(panel) != QLatin1String("TypeDiagram"))
        return;
    if (spectrViewHost().SpectrumViewTypeChange)
        spectrViewHost().SpectrumViewTypeChange(spectrOption("mnuSpectrumViewType") == 0 ? 1 : 0);
}

void frmViewSpectrum::Toolbar_ButtonClick(const QString &key)
{
    if (key == QLatin1String("Plus")) {
        if (SpectrumCount < 32)
            SpectrumCount *= 2;
        if (SpectrumCount == 32)
            Plus->setEnabled(false);
        Minus->setEnabled(true);
    } else if (key == QLatin1String("Minus")) {
        if (SpectrumCount > 2)
            SpectrumCount /= 2;
        Plus->setEnabled(true);
        if (SpectrumCount == 2)
            Minus->setEnabled(false);
    } else {
        return;
    }
    OutCaption();
    FindSpectrDataMax();
    BuildCascadeSpectrum();
}

// ---- Layout and origin ----

void frmViewSpectrum::Form_Resize()
{
    FormResize();
}

void frmViewSpectrum::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmViewSpectrum::FormResize()
{
    const bool status = spectrOption("mnuSpectrumStatusBar") != 0;
    StatusBar1->setVisible(status);
    const int toolbarH = Toolbar->sizeHint().height();
    // The bar spans the window: its rows follow from the window's width.
    const int statusH = StatusBar1->heightForWidth(width());
    CascadeWindowInput in;
    in.innerWidth = width() * kTwipsPerPixel;
    in.innerHeight = height() * kTwipsPerPixel;
    in.toolbarHeight = toolbarH * kTwipsPerPixel;
    in.statusBar = status;
    in.statusBarHeight = statusH * kTwipsPerPixel;
    const CascadeWindowLayout l = cascadeWindowLayout(in);
    Toolbar->setGeometry(0, 0, width(), toolbarH);
    StatusBar1->setGeometry(0, px(l.statusBarTop), width(), statusH);
    // A picture the bars leave no room for is hidden, and drawn again when room comes back.
    pctSpectrum->setGeometry(0, px(l.pictureTop), px(l.pictureWidth), px(l.pictureHeight));
    pctSpectrum->setVisible(l.pictureWidth > 0 && l.pictureHeight > 0);

    PictureWidth = static_cast<int32_t>(std::nearbyint(pctSpectrum->ScaleWidth()));
    PictureHeight = static_cast<int32_t>(std::nearbyint(pctSpectrum->ScaleHeight()));
    PaintBackground(*pctSpectrum, 1);
    const auto ratio = [](const char *key, const char *def) {
        return settingsText::toDouble(
            settings::GetSetting(kSettingsApp, kSection, QString::fromLatin1(key), QString::fromLatin1(def)));
    };
    const QPoint o = cascadeOrigin(PictureWidth, PictureHeight, ratio("Xc", "1,4"), ratio("Yc", "1,9"));
    CascadeOriginX = o.x();
    CascadeOriginY = o.y();
    BuildCascadeSpectrum();
}

void frmViewSpectrum::SaveCordinates()
{
    const OriginRatios r = originRatios(PictureWidth, PictureHeight, QPoint(CascadeOriginX, CascadeOriginY));
    settings::Batch batch;
    settings::SaveSetting(kSettingsApp, kSection, QStringLiteral("Xc"), settingsText::doubleText(r.xc));
    settings::SaveSetting(kSettingsApp, kSection, QStringLiteral("Yc"), settingsText::doubleText(r.yc));
}

void frmViewSpectrum::moveOrigin(QPointF pos)
{
    const QPoint o = clampOrigin(QPoint(pixel(pos.x()), pixel(pos.y())), PictureWidth, PictureHeight);
    CascadeOriginX = o.x();
    CascadeOriginY = o.y();
    SaveCordinates();
    BuildCascadeSpectrum();
}

void frmViewSpectrum::pctSpectrum_MouseDown(Qt::MouseButton button, QPointF pos, QPoint globalPos)
{
    if (button == Qt::LeftButton)
        moveOrigin(pos);
    else if (button == Qt::RightButton && spectrViewHost().popupMenu)
        spectrViewHost().popupMenu(QStringLiteral("mnuSpectrum"), globalPos);
}

void frmViewSpectrum::pctSpectrum_MouseMove(Qt::MouseButtons buttons, QPointF pos)
{
    if (buttons == Qt::LeftButton && originDragInside(pos.x(), pos.y(), PictureWidth, PictureHeight))
        moveOrigin(pos);
}

// ---- Maximum and drawing ----

void frmViewSpectrum::FindSpectrDataMax()
{
    const MeasurementState &s = modValue;
    SpectrumBlockN = cascadeBlockLength(cascadeRows(s), SpectrumCount);
    SpectrumRecord = s.RecordSerial;
    SpectrumChannel = s.FirstChannelActive;
    SpectrumSearchAgain = false;
    CascadeMax = cascadeMaximum(s, spectrKernels(), s.FirstChannelActive, SpectrumCount, work_);
}

void frmViewSpectrum::BuildCascadeSpectrum()
{
    MeasurementState &s = modValue;
    pctSpectrum->setForeColor(bgrColor(s.ColorGrid));
    QImage &image = pctSpectrum->image();
    if (image.width() != PictureWidth || image.height() != PictureHeight)
        return; // not laid out yet
    // The blocks and the amplitude scale belong to the record and channel they were found on:
    // another record (a file read, a measurement started, the record setup applied), another count
    // of rows holding samples or another current channel is cut and scaled again before it is
    // drawn, never with the blocks or scale of the one before. The ticks of a measurement keep the
    // scale (the drawing widens it where the samples outgrow it); a record still filling its page
    // is cut anew as its rows grow, without a search at every tick.
    const int32_t blockLength = cascadeBlockLength(cascadeRows(s), SpectrumCount);
    if (SpectrumSearchAgain || s.RecordSerial != SpectrumRecord || s.FirstChannelActive != SpectrumChannel)
        FindSpectrDataMax();
    else if (blockLength != SpectrumBlockN && modRecount::measurementRunning())
        SpectrumBlockN = blockLength;
    else if (blockLength != SpectrumBlockN)
        FindSpectrDataMax();
    CascadeDrawInput in;
    in.N = SpectrumCount;
    in.origin = QPoint(CascadeOriginX, CascadeOriginY);
    in.cascadeMax = CascadeMax;
    in.blockLength = SpectrumBlockN;
    in.font = pctSpectrum->font();
    in.background = pctSpectrum->picture();
    in.backColor = pctSpectrum->backColor();
    CascadeDrawResult r = renderCascade(image, in, s, spectrKernels(), work_);
    if (r.blockMax > CascadeMax) {
        // Samples that arrived since the search (the ticks of a measurement) outgrew the scale:
        // it widens to take them, and the picture is drawn again on it.
        CascadeMax = in.cascadeMax = r.blockMax;
        r = renderCascade(image, in, s, spectrKernels(), work_);
    }
    if (r.stop == CascadeDrawResult::Stop::Small)
        return;
    pctSpectrum->update();
    OutInfoToStatusBar();
}

// ---- Drops ----

void frmViewSpectrum::Form_OLEDragDrop(const QMimeData *data)
{
    DropFileOpen(data);
}

void frmViewSpectrum::pctSpectrum_OLEDragDrop(const QMimeData *data)
{
    DropFileOpen(data);
}

void frmViewSpectrum::dragEnterEvent(QDragEnterEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

void frmViewSpectrum::dropEvent(QDropEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

bool frmViewSpectrum::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pctSpectrum) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::Drop:
            return handleFileDrag(event, [this](const QMimeData *data) { pctSpectrum_OLEDragDrop(data); });
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(event);
            pctSpectrum_MouseDown(m->button(), m->position(), m->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(event);
            pctSpectrum_MouseMove(m->buttons(), m->position());
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
