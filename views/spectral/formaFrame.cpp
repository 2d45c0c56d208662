/*
 * Runs a window that shows rotor shapes: a picture, a horizontal bar that selects the shape, an
 * optional vertical bar for the scale and a three-panel status bar. The traits passed to the
 * constructor set its names, caption, menu and background. InitData fits the horizontal bar to the
 * record in modValue, while resizing lays the children out again. Loading, resizing and scrolling
 * all end in Build(), which draws from the current state.
 */
#include "views/spectral/formaFrame.h"

#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "views/signal/panelBar.h"
#include "views/spectral/formaHost.h"
#include "views/spectral/formaModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr int kTwips = 15;
constexpr int kBarThickness = 255; // the scroll bars, twips
constexpr int kWidth = 6600;       // design size, twips
constexpr int kHeight = 5400;

// Rounds to the nearest pixel at 15 twips each: the 255-twip bars become 17 pixels, and the 6600 x
// 5400 design size becomes 440 x 360.
int px(int twips) { return static_cast<int>(std::nearbyint(twips / static_cast<double>(kTwips))); }

// kKeys, kTips and kPanelTwips run in parallel: entry i - 1 belongs to panel i. PrintToStatusbar
// looks the panels up by these same keys, so a key has to change in both places.
const char *const kKeys[] = {"Form", "PrPi", "NobForm"};
const char *const kTips[] = {"Форма", "Искажение формы", "Частота вращения"};
// Wide enough for "Средняя форма", "100,00%" and "1 500,00 об/мин" (at least the 1000, 500 and 1000
// twips the panels need).
const int kPanelTwips[] = {1800, 1100, 2100};

} // namespace

// Ranges, start values and wrapping are set before the matching signals are connected, so these
// settings trigger no drawing while the window is still being put together.
FormaRotorFrame::FormaRotorFrame(const forma::FrameTraits &traits, QWidget *parent) : QWidget(parent), traits_(traits)
{
    setObjectName(QString::fromLatin1(traits.objectName));
    setProperty("Tag", QString::fromLatin1(traits.tag));
    setWindowTitle(QString::fromUtf8(traits.caption));
    setAcceptDrops(true);
    // Closing the window deletes it, so it must live on the heap and pointers to it end with the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(kWidth), px(kHeight));

    picture = new PictureBox(this);
    picture->setObjectName(QString::fromLatin1(traits.pictureName));
    picture->setBackColor(Qt::white);
    picture->setAcceptDrops(true);
    // Routes the picture's mouse and drop events through eventFilter below.
    picture->installEventFilter(this);

    HScroll = new QScrollBar(Qt::Horizontal, this);
    HScroll->setObjectName(QStringLiteral("HScroll"));
    HScroll->resize(HScroll->width(), px(kBarThickness));
    // A single position until InitData learns how many shapes the record holds.
    HScroll->setRange(0, 0);
    HScroll->setSingleStep(1);
    HScroll->setPageStep(1);
    connect(HScroll, &QScrollBar::valueChanged, this, [this] { HScroll_Change(); });

    // Without this trait there is no vertical bar, which is why Form_Resize tests the pointer
    // before using it.
    if (traits.vScroll) {
        VScroll = new QScrollBar(Qt::Vertical, this);
        VScroll->setObjectName(QStringLiteral("VScroll"));
        VScroll->resize(px(kBarThickness), VScroll->height());
        // The same 1 to 20 that planFormaRotorDiagram clamps its scale S to.
        VScroll->setRange(1, 20);
        VScroll->setValue(5);
        VScroll->setSingleStep(1);
        VScroll->setPageStep(1);
        VScroll->setToolTip(QStringLiteral("Масштаб"));
        connect(VScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); });
    }

    StatusBar = new PanelBar(3, this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    for (int i = 1; i <= 3; ++i) {
        StatusBar->setKey(i, QString::fromLatin1(kKeys[i - 1]));
        StatusBar->setToolTip(i, QString::fromUtf8(kTips[i - 1]));
        // Panel widths are passed on in twips, not converted with px().
        StatusBar->setPanelWidth(i, kPanelTwips[i - 1]);
    }
    // A narrow window puts the panels that do not fit on further rows of the bar.
    StatusBar->setWrapping(true);
    // Another row makes the status bar taller, so the picture and scroll bars have to be laid out
    // again.
    connect(StatusBar, &PanelBar::rowsChanged, this, [this] { Form_Resize(); });
}

FormaRotorFrame::~FormaRotorFrame() = default;

// ---- Public methods ----

void FormaRotorFrame::InitData()
{
    // Without the blocker, setValue and setMaximum could each fire valueChanged and redraw with
    // the range half updated. Blocked, the status texts and picture are renewed once, below.
    const QSignalBlocker block(HScroll);
    HScroll->setValue(0);
    // The maximum is the count itself, because position 0 is the average shape: with 3 shapes the
    // bar runs from 0 to 3.
    HScroll->setMaximum(forma::shapeCount(modValue));
    const int32_t index = HScroll->value();
    PrintToStatusbar(index);
    // Loading and resizing repaint the background before Build; scrolling calls Build alone.
    PaintBackground(*picture, traits_.backgroundMode);
    Build();
}

void FormaRotorFrame::PrintToStatusbar(const int32_t &Index)
{
    const forma::StatusTexts t = forma::statusTexts(modValue, Index);
    StatusBar->setText(StatusBar->indexOf(QStringLiteral("Form")), t.form);
    StatusBar->setText(StatusBar->indexOf(QStringLiteral("PrPi")), t.distortion);
    StatusBar->setText(StatusBar->indexOf(QStringLiteral("NobForm")), t.speed);
}

QString FormaRotorFrame::panelText(const QString &key) const { return StatusBar->text(StatusBar->indexOf(key)); }

// ---- Layout ----

void FormaRotorFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void FormaRotorFrame::Form_Resize()
{
    // Bar thicknesses are read from the widgets themselves, which the constructor first sized; a
    // missing vertical bar counts as 0 wide.
    forma::FrameInput in;
    in.clientWidth = width();
    in.clientHeight = height();
    in.vScrollWidth = VScroll ? VScroll->width() : 0;
    in.hScrollHeight = HScroll->height();
    // The bar spans the window: its rows follow from the window's width.
    in.statusHeight = StatusBar->heightForWidth(width());
    const forma::FrameLayout L = forma::frameLayout(in);
    picture->setGeometry(L.picture);
    // A picture the bars leave no room for is hidden, and drawn again when room comes back.
    picture->setVisible(!L.picture.isEmpty());
    if (VScroll)
        VScroll->setGeometry(L.vScroll);
    HScroll->setGeometry(L.hScroll);
    StatusBar->setGeometry(L.status);
    PaintBackground(*picture, traits_.backgroundMode);
    Build();
}

// ---- Scroll bars ----

void FormaRotorFrame::HScroll_Change()
{
    // The status texts follow the selected shape, so they are renewed along with the picture; the
    // vertical bar changes only the scale and needs just Build.
    const int32_t index = HScroll->value();
    PrintToStatusbar(index);
    Build();
}

void FormaRotorFrame::HScroll_Scroll() { HScroll_Change(); }

void FormaRotorFrame::VScroll_Change() { Build(); }

void FormaRotorFrame::VScroll_Scroll() { VScroll_Change(); }

// ---- Mouse and drop ----

void FormaRotorFrame::picture_MouseDown(Qt::MouseButton button, QPoint globalPos)
{
    if (button != Qt::RightButton)
        return;
    const forma::FormaViewHost &host = forma::formaViewHost();
    // The host's menu hook may be unset, in which case a right click does nothing. The position is
    // in screen coordinates.
    if (host.popupMenu)
        host.popupMenu(QString::fromLatin1(traits_.popupMenu), globalPos);
}

void FormaRotorFrame::Form_OLEDragDrop(const QMimeData *data) { DropFileOpen(data); }

void FormaRotorFrame::picture_OLEDragDrop(const QMimeData *data) { DropFileOpen(data); }

void FormaRotorFrame::dragEnterEvent(QDragEnterEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

void FormaRotorFrame::dropEvent(QDropEvent *event)
{
    handleFileDrag(event, [this](const QMimeData *data) { Form_OLEDragDrop(data); });
}

bool FormaRotorFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Only the picture's events are handled here; those of other watched objects take the default
    // path.
    if (watched != picture)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::Drop:
        // The result of handleFileDrag decides whether the picture still sees the event.
        return handleFileDrag(event, [this](const QMimeData *data) { picture_OLEDragDrop(data); });
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        picture_MouseDown(m->button(), m->globalPosition().toPoint());
        // Consumes presses of every button, so the picture itself never receives them, even when
        // no menu opens.
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
