/*
 * Shows and edits the settings of up to 32 input channels and the synchronisation of data input,
 * one widget set per channel. Show keeps a single window: the constructor builds the widgets,
 * Form_Load fills them from modValue, and EnableElements redraws a row whenever its state changes.
 * Type, place, factor, range and synchronisation edits stay in the widgets until cmdApply_Click
 * checks the rows, writes them to modValue and saves. Colours, the clearance and calibrated
 * factors go into modValue at once, before Apply. While a measurement runs, RecordLock holds most
 * controls disabled, so every enabling step has to consult it.
 */
#include "setup/frmSetupChannels.h"

#include "core/libraryBinding.h"
#include "core/modConfig.h"
#include "core/modError.h"
#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/dialogs/dialogs.h"
#include "platform/printing/printing.h"
#include "platform/settings/settings.h"
#include "setup/calibration.h"
#include "setup/setupHost.h"
#include "setup/storeWarning.h"
#include "shell/commandTable.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"
#include "views/signal/frmSetupLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using channeltable::RowEdit;

// The calibration buttons (the per-row "Настройка", "Зазор" and the common "Настройка") follow the
// row rules.
constexpr bool kCalibrationBuilt = true;
// The frame count passed to the library for one calibration reading; readPosition uses the same
// count for both sensor positions, so the two readings are taken alike.
constexpr int32_t kCalibrationFrames = 4096;

// Called before a message box so that the window repaints what the previous dialog covered. User
// input is held back, otherwise a click waiting in the queue could start another handler in the
// middle of the current one.
void pendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

const QString kTitle = QStringLiteral("Настройка каналов");
const QString kTabKey = QStringLiteral("SetupChannelTab");

// Converts twips to pixels at 15 twips per pixel, rounding to the nearest whole pixel: 6735 gives
// 449 and 285 gives 19. All layout sizes below are written in twips and must pass through here.
int px(int twips)
{
    return static_cast<int>(std::nearbyint(twips / 15.0));
}

// Colours are stored with red in the low byte, then green, then blue, which is the reverse of the
// usual RRGGBB reading: 0x0000FF is red and 0xFF0000 is blue.
QColor qcolour(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Sets only the active and inactive colour groups. The disabled group keeps its palette colour, so
// a disabled field still looks disabled whatever colour its row has.
void setTextColour(QWidget *w, int32_t c)
{
    QPalette pal = w->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        pal.setColor(QPalette::Active, role, qcolour(c));
        pal.setColor(QPalette::Inactive, role, qcolour(c));
    }
    w->setPalette(pal);
}

// The pictures of the colour kits: a swatch of the kit's colour or colours.
QIcon kitIcon(channeltable::Kit kit)
{
    const MeasurementState &s = modValue;
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QColor(96, 96, 96));
    // Draws one outlined bar, 11 high, at column x. The outline adds a pixel to the width, so
    // box(1, 13) covers columns 1 to 14 of the 16-pixel picture.
    auto box = [&](int x, int w, int32_t c) {
        g.setBrush(qcolour(c));
        g.drawRect(x, 2, w, 11);
    };
    switch (kit) {
    case channeltable::Kit::Black: box(1, 13, 0x000000); break;
    case channeltable::Kit::Red: box(1, 13, 0x0000FF); break;
    case channeltable::Kit::Blue: box(1, 13, 0xFF0000); break;
    case channeltable::Kit::Cyan: box(1, 13, 0xFFFF00); break;
    case channeltable::Kit::White: box(1, 13, 0xFFFFFF); break;
    case channeltable::Kit::Color:
        // Four bars start at columns 1, 4, 7 and 10. Each is 3 wide plus its outline, so
        // neighbours share a border line.
        for (int k = 0; k < 4; ++k)
            box(1 + 3 * k, 3, s.DefaultChannelColors(k));
        break;
    case channeltable::Kit::Rnd:
        box(1, 4, 0x40C0FF);
        box(5, 4, 0xC040A0);
        box(9, 5, 0x30A040);
        break;
    case channeltable::Kit::Type:
        // The same four-bar layout, here with the colours of the first four channel types, read
        // from the current state when the icon is made.
        for (int k = 0; k < 4; ++k)
            box(1 + 3 * k, 3, channeltable::typeColour(s, k));
        break;
    }
    return QIcon(p);
}

} // namespace

// Builds the widgets first and connects them afterwards, so filling the fixed lists during
// building triggers no handler. Values are not set here: Form_Load does that with the connections
// live, and its order of steps depends on which handlers fire.
frmSetupChannels::frmSetupChannels(QWidget *owner) : QWidget(owner, Qt::Dialog)
{
    // Closing destroys the window, so no pointer to it may be kept past close(); closeEvent gives
    // up the instance for the same reason.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);

    // The arrays have 33 places so that the index equals the channel number from 1 to 32. Place 0
    // stays null and must not be dereferenced.
    chkChannel.assign(33, nullptr);
    cmbChannel.assign(33, nullptr);
    cmbPlace.assign(33, nullptr);
    cmbDirect.assign(33, nullptr);
    txtKu.assign(33, nullptr);
    txtZero.assign(33, nullptr);
    cmdSetKu.assign(33, nullptr);
    cmbVolume.assign(33, nullptr);
    txtSensorName.assign(33, nullptr);
    pctColor.assign(33, nullptr);
    // An empty entry means that the swatch shows no channel colour; rowEdits then takes the stored
    // colour instead.
    box_colour_.assign(33, std::nullopt);

    auto *outer = new QVBoxLayout(this);
    // The window always takes the size its layout asks for. This is what makes it shrink or grow
    // when SSTab1_Click changes the tab height or hides the tools.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    SSTab1 = new QTabWidget(this);
    auto *page1 = new QWidget;
    auto *page2 = new QWidget;
    auto *page3 = new QWidget;
    buildRows(page1, 1, 16, QStringLiteral("Кпр"));
    buildRows(page2, 17, 32, QStringLiteral("Ку"));
    buildSynchroTab(page3);
    SSTab1->addTab(page1, QStringLiteral("Каналы 1-16"));
    SSTab1->addTab(page2, QStringLiteral("Каналы 17-32"));
    SSTab1->addTab(page3, QStringLiteral("Синхронизация"));
    SSTab1->setFixedHeight(px(6735));
    outer->addWidget(SSTab1);

    auto *tools = new QHBoxLayout;
    chkChannelDifferential = new QCheckBox(QStringLiteral("Дифференциальный режим"), this);
    cmdClearance = new QPushButton(QStringLiteral("Зазор"), this);
    cmdSetup = new QPushButton(QStringLiteral("Настройка"), this);
    cmdSetup->setToolTip(QStringLiteral("Одновременная настройка всех каналов биения"));
    ImageCombo1 = new QComboBox(this);
    ImageCombo1->setToolTip(QStringLiteral("Цветовые наборы"));
    ImageCombo1->setPlaceholderText(QStringLiteral("Цветовые наборы"));
    ImageCombo1->setMinimumWidth(px(2400));
    tools->addWidget(chkChannelDifferential);
    tools->addStretch(1);
    tools->addWidget(cmdClearance);
    tools->addWidget(cmdSetup);
    tools->addWidget(ImageCombo1);
    outer->addLayout(tools);
    Line1 = new QFrame(this);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    outer->addWidget(Line1);

    auto *buttons = new QHBoxLayout;
    cmdPrint = new QPushButton(QStringLiteral("Печать"), this);
    cmdReset = new QPushButton(QStringLiteral("Сброс"), this);
    cmdApply = new QPushButton(QStringLiteral("Применить"), this);
    cmdOK = new QPushButton(QStringLiteral("ОК"), this);
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(cmdPrint);
    buttons->addStretch(1);
    for (QPushButton *b : {cmdReset, cmdApply, cmdOK, cmdCancel}) {
        b->setMinimumWidth(px(1300));
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    // Each lambda captures its own copy of i, so one handler serves all rows. These signals also
    // fire when the program changes a box, not only when the user does.
    for (int i = 1; i <= 32; ++i) {
        connect(chkChannel[i], &QCheckBox::toggled, this, [this, i] { chkChannel_Click(i); });
        connect(cmbChannel[i], &QComboBox::currentIndexChanged, this, [this, i] { cmbChannel_Click(i); });
    }
    connect(chkChannelDifferential, &QCheckBox::toggled, this, &frmSetupChannels::chkChannelDifferential_Click);
    // The activated signal comes only from a choice by the user, so clearing the selection in
    // Form_Load applies no kit. It also comes when the same entry is picked again, which lets a
    // random kit be drawn anew.
    connect(ImageCombo1, &QComboBox::activated, this, &frmSetupChannels::ImageCombo1_Click);
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] {
        SSTab1_Click(previous_tab_);
        previous_tab_ = SSTab1->currentIndex();
    });
    connect(cmbInputMode, &QComboBox::currentIndexChanged, this, &frmSetupChannels::cmbInputMode_Click);
    connect(cmbSynchroAdType, &QComboBox::currentIndexChanged, this, &frmSetupChannels::cmbSynchroAdType_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmSetupChannels::cmdApply_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmSetupChannels::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetupChannels::cmdCancel_Click);
    connect(cmdReset, &QPushButton::clicked, this, &frmSetupChannels::cmdReset_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmSetupChannels::cmdPrint_Click);
    connect(cmdClearance, &QPushButton::clicked, this, &frmSetupChannels::cmdClearance_Click);
    connect(cmdSetup, &QPushButton::clicked, this, &frmSetupChannels::cmdSetup_Click);
    for (int i = 1; i <= 32; ++i)
        connect(cmdSetKu[i], &QPushButton::clicked, this, [this, i] { cmdSetKu_Click(i); });
    // Ties the locking to the state of the measurement, so that a window already open is locked
    // and freed without being reopened.
    modMeasurement::followRunning(this, [this] { LockWhileMeasuring(); });
}

// Creates the widgets of channels first to last on one page and stores them under their channel
// numbers. Only the heading of the factor column differs between the two pages, so the caller
// supplies it.
void frmSetupChannels::buildRows(QWidget *page, int first, int last, const QString &factorHeading)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(px(120), px(90), px(120), px(90));
    grid->setHorizontalSpacing(px(60));
    grid->setVerticalSpacing(px(15));
    const QStringList headings = {QString(), QStringLiteral("Тип"), QStringLiteral("Место"),
                                  QStringLiteral("Направление"), factorHeading, QStringLiteral("\"0\""),
                                  QString(), QStringLiteral("Диапазон"), QStringLiteral("Датчик"),
                                  QStringLiteral("Цвет")};
    for (int c = 0; c < headings.size(); ++c)
        grid->addWidget(new QLabel(headings.at(c), page), 0, c, Qt::AlignHCenter | Qt::AlignBottom);

    for (int i = first; i <= last; ++i) {
        // Grid row 0 holds the headings, so channels start at row 1 on both pages: channel 17
        // lands in row 1 of its page and channel 32 in row 16.
        const int r = i - first + 1;
        chkChannel[i] = new QCheckBox(page);
        chkChannel[i]->setMinimumWidth(px(1200));
        cmbChannel[i] = new QComboBox(page);
        cmbChannel[i]->setMinimumWidth(px(1700));
        cmbPlace[i] = new QComboBox(page);
        // Place and direction accept free text besides the listed names. NoInsert keeps typed text
        // out of the list, so it has to be read as text and not as an index.
        cmbPlace[i]->setEditable(true);
        cmbPlace[i]->setInsertPolicy(QComboBox::NoInsert);
        cmbPlace[i]->setMinimumWidth(px(1700));
        cmbDirect[i] = new QComboBox(page);
        cmbDirect[i]->setEditable(true);
        cmbDirect[i]->setInsertPolicy(QComboBox::NoInsert);
        cmbDirect[i]->setMinimumWidth(px(1900));
        txtKu[i] = new QLineEdit(page);
        txtKu[i]->setFixedWidth(px(900));
        txtZero[i] = new QLineEdit(page);
        txtZero[i]->setFixedWidth(px(700));
        cmdSetKu[i] = new QPushButton(QStringLiteral("Настройка"), page);
        cmbVolume[i] = new QComboBox(page);
        cmbVolume[i]->setMinimumWidth(px(1400));
        txtSensorName[i] = new QLineEdit(page);
        txtSensorName[i]->setMinimumWidth(px(2400));
        // A label serves as the colour swatch. Its background is the Window colour of its palette,
        // which EnableElements sets, and as a label sends no click signal, its clicks are caught
        // in eventFilter.
        pctColor[i] = new QLabel(page);
        pctColor[i]->setFixedSize(px(450), px(285));
        pctColor[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        pctColor[i]->setAutoFillBackground(true);
        pctColor[i]->setCursor(Qt::PointingHandCursor);

        QWidget *row[] = {chkChannel[i], cmbChannel[i], cmbPlace[i],    cmbDirect[i],     txtKu[i],
                          txtZero[i],    cmdSetKu[i],   cmbVolume[i],   txtSensorName[i], pctColor[i]};
        for (int c = 0; c < 10; ++c)
            grid->addWidget(row[c], r, c);

        // The factor and zero boxes carry two filters. Qt runs the one installed last first, so
        // this window's filter sees an event before the numeric one and must let key events
        // through.
        txtKu[i]->installEventFilter(numericKeyFilter());
        txtZero[i]->installEventFilter(numericKeyFilter());
        for (QWidget *w : {static_cast<QWidget *>(txtKu[i]), static_cast<QWidget *>(txtZero[i]),
                           static_cast<QWidget *>(txtSensorName[i]), static_cast<QWidget *>(pctColor[i])})
            w->installEventFilter(this);
    }
    // The empty row below the last channel, row 17 for 16 channels, takes up the spare height so
    // that the channel rows stay together at the top.
    grid->setRowStretch(last - first + 2, 1);
}

// Creates the synchronisation fields but leaves two lists empty: ConfigSynchro fills the submodes,
// which depend on the chosen type, and Form_Load fills the channel numbers, which depend on the
// inputs in use.
void frmSetupChannels::buildSynchroTab(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(px(240), px(240), px(240), px(240));
    grid->setVerticalSpacing(px(120));
    cmbInputMode = new QComboBox(page);
    cmbInputMode->addItems(channeltable::inputModeNames());
    cmbInputMode->setToolTip(QStringLiteral("Позволяет задать режим программной синхронизации ввода данных с АЦП"));
    txtInfo = new QPlainTextEdit(page);
    txtInfo->setReadOnly(true);
    txtInfo->setFixedHeight(px(1500));
    cmbSynchroAdType = new QComboBox(page);
    cmbSynchroAdType->addItems(channeltable::adTypeNames());
    cmbSynchroAdType->setToolTip(QStringLiteral("Позволяет задать тип аналоговой синхронизации начала сбора"));
    cmbSynchroAdMode = new QComboBox(page);
    cmbSynchroAdMode->setToolTip(QStringLiteral("Позволяет задать подрежим аналоговой синхронизации начала сбора"));
    cmbSynchroAdChannel = new QComboBox(page);
    cmbSynchroAdChannel->setToolTip(QStringLiteral(
        "Позволяет задать номер канала, по которому будет осуществлятся аналоговая синхронизация начала сбора"));
    txtSynchroAdPorog = new QLineEdit(page);
    txtSynchroAdPorog->setToolTip(
        QStringLiteral("Позволяет задать пороговое значение сигнала для режима аналоговой синхранизации начала сбора. "
                       "Значение задается в кодах (-8192..+8191)."));
    txtSynchroAdPorog->installEventFilter(numericKeyFilter());
    txtSynchroAdPorog->setMaximumWidth(px(1500));
    cmbSynchroAdChannel->setMaximumWidth(px(1500));

    grid->addWidget(new QLabel(QStringLiteral("Синхронизация"), page), 0, 0);
    grid->addWidget(cmbInputMode, 0, 1);
    grid->addWidget(txtInfo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Тип"), page), 2, 0);
    grid->addWidget(cmbSynchroAdType, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Подрежим"), page), 3, 0);
    grid->addWidget(cmbSynchroAdMode, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Номер канала"), page), 4, 0);
    grid->addWidget(cmbSynchroAdChannel, 4, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Порог"), page), 5, 0);
    grid->addWidget(txtSynchroAdPorog, 5, 1, Qt::AlignLeft);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);
}

// Opens the window or brings the existing one forward. Form_Load runs only for a new window, so
// edits not yet applied survive a second call; Form_Activate runs in both cases, to honour a focus
// request made through modValue.
frmSetupChannels *frmSetupChannels::Show(QWidget *owner)
{
    frmSetupChannels *w = instance();
    if (!w) {
        w = new frmSetupChannels(owner);
        w->becomeInstance();
        w->Form_Load();
        w->show();
    } else {
        toFront(w);
    }
    // Form_Activate uses up the focus request and resets it. The flag makes changeEvent skip the
    // activation that follows, since a second run would find no request and move the focus back to
    // the check box.
    w->show_activation_ = true;
    w->Form_Activate();
    return w;
}

// The number of input channels now in use, which bounds the loops that read, store, colour or
// reset rows. It is asked afresh each time instead of being kept, because it may change while the
// window is open.
int frmSetupChannels::rowsInUse() const
{
    return modRecount::lastInput();
}

// ---- Opening ----

void frmSetupChannels::Form_Load()
{
    // Fills all widgets from modValue while their signals are connected, so many setters below
    // also run a handler. Where a setter may leave a value unchanged, and so send no signal, the
    // dependent step is called directly, as with EnableElements and SSTab1_Click.
    MeasurementState &s = modValue;
    const int n = rowsInUse();
    // The tab last shown, read before the differential box (whose handler turns to the first tab).
    const int tab = channeltable::initialTab(
        settings::GetSetting(kSettingsApp, QStringLiteral("Config"), kTabKey, QStringLiteral("0")), n);
    // Comes before the first setter because it sets RecordLock, which EnableElements reads when
    // the handlers fire during filling.
    lockControls();

    // Every row from the channel table; with 16 inputs rows 17 to 32 are filled too but stay
    // off, so that switching to 32 inputs never stores empty rows.
    for (int i = 1; i <= 32; ++i) {
        chkChannel[i]->setText(QStringLiteral("Канал №") + QString::number(i));
        chkChannel[i]->setToolTip(QStringLiteral("Порядковый номер канала"));
        chkChannel[i]->setChecked(i <= n && s.ChannelOn(i) == 1);

        cmbChannel[i]->clear();
        cmbChannel[i]->addItems(s.TypeNames);
        // An index outside the list of type names is shown as no selection. Without the test a
        // damaged or older setting could not be told apart from a valid choice.
        cmbChannel[i]->setCurrentIndex(s.ChannelType(i) >= 0 && s.ChannelType(i) < s.TypeNames.size()
                                           ? s.ChannelType(i)
                                           : -1);
        cmbChannel[i]->setToolTip(QStringLiteral("Тип канала"));

        cmbPlace[i]->clear();
        cmbPlace[i]->addItems(s.PlaceNames);
        // The stored place is set as text and not looked up in the list, so a name the user typed
        // freely is shown as it was saved.
        cmbPlace[i]->setEditText(s.Place(i));
        cmbPlace[i]->setToolTip(QStringLiteral("Место расположения канала"));
        cmbDirect[i]->clear();
        cmbDirect[i]->addItems(s.DirectNames);
        cmbDirect[i]->setEditText(s.Direct(i));
        cmbDirect[i]->setToolTip(QStringLiteral("Направление расположения канала"));

        // Must follow the filling of the type box: each change there runs cmbChannel_Click, which
        // puts the type's default factor and zero into these two boxes. Set earlier, the stored
        // values would be overwritten.
        txtKu[i]->setText(channeltable::factorText(s.Ku(i)));
        txtKu[i]->setToolTip(QStringLiteral("Коэффициент преобразования, мВ/") + ChannelUnit(static_cast<int16_t>(i)));
        txtZero[i]->setText(channeltable::zeroText(s.Zero(i)));
        txtZero[i]->setToolTip(QStringLiteral("Установка нуля, мВ"));
        cmdSetKu[i]->setToolTip(QStringLiteral("Настройка чувствительности канала"));

        cmbVolume[i]->clear();
        cmbVolume[i]->addItems(s.RangeNames);
        cmbVolume[i]->setCurrentIndex(
            s.ChannelVolume(i) >= 0 && s.ChannelVolume(i) < s.RangeNames.size() ? s.ChannelVolume(i) : -1);
        cmbVolume[i]->setToolTip(QStringLiteral("Диапазон входного напряжения"));
        txtSensorName[i]->setText(s.SensorName(i));
        txtSensorName[i]->setToolTip(QStringLiteral("Описание датчика"));
        pctColor[i]->setToolTip(QStringLiteral("Цвет представления на графиках"));
    }
    // A second pass over all rows is needed. A box that was already unticked sends no signal, and
    // the common calibration buttons depend on the types of all rows in use, which are complete
    // only now.
    for (int i = 1; i <= 32; ++i)
        EnableElements(i);

    // Differential inputs.
    chkChannelDifferential->setChecked(s.ChannelDifferential == 1);
    // Set here as well as in the box's handler, because the handler does not run when the box
    // already had the right state.
    SSTab1->setTabEnabled(1, s.ChannelDifferential != 1);

    // The colour kits.
    ImageCombo1->clear();
    for (const channeltable::KitEntry &k : channeltable::kits())
        ImageCombo1->addItem(kitIcon(k.kit), QString::fromUtf8(k.text), QString::fromLatin1(k.key));
    // Adding the first entry selects it; clearing the selection brings back the placeholder text
    // and claims no kit as current.
    ImageCombo1->setCurrentIndex(-1);

    // Synchronisation.
    cmbInputMode->setCurrentIndex(std::clamp<int>(s.InputMode, 0, 3));
    cmbSynchroAdType->setCurrentIndex(std::clamp<int>(s.SynchroAdType, 0, 1));
    // Refills the submode list for the type just set. The stored submode can be selected only
    // afterwards, since the list starts empty and depends on the type.
    ConfigSynchro();
    cmbSynchroAdMode->setCurrentIndex(std::clamp<int>(s.SynchroAdMode, 0, 1));
    cmbSynchroAdChannel->clear();
    for (int k = 1; k <= n; ++k)
        cmbSynchroAdChannel->addItem(QString::number(k));
    // The list holds the numbers 1 to n, so the stored channel number has to be turned into a
    // position in it.
    cmbSynchroAdChannel->setCurrentIndex(channeltable::syncChannelPosition(s.SynchroAdChannel, n));
    txtSynchroAdPorog->setText(settingsText::wholeText(s.SynchroAdPorog));

    SetInfoButtonClearance();
    // The tab last shown.
    if (SSTab1->currentIndex() == tab)
        SSTab1_Click(tab);
    else
        SSTab1->setCurrentIndex(tab);
}

// Refreshes RecordLock and applies it to the controls. When the lock is lifted it enables them
// all, even those whose row or mode forbids it, so EnableElements and ConfigSynchro have to run
// afterwards.
void frmSetupChannels::lockControls()
{
    RecordLock = modRecount::measurementRunning();
    for (int i = 1; i <= 32; ++i) {
        chkChannel[i]->setEnabled(!RecordLock);
        cmbVolume[i]->setEnabled(!RecordLock);
        cmdSetKu[i]->setEnabled(!RecordLock && kCalibrationBuilt);
    }
    for (QWidget *w : {static_cast<QWidget *>(cmbInputMode), static_cast<QWidget *>(cmbSynchroAdType),
                       static_cast<QWidget *>(cmbSynchroAdMode), static_cast<QWidget *>(cmbSynchroAdChannel),
                       static_cast<QWidget *>(txtSynchroAdPorog), static_cast<QWidget *>(chkChannelDifferential),
                       static_cast<QWidget *>(cmdSetup), static_cast<QWidget *>(cmdReset)})
        w->setEnabled(!RecordLock);
}

void frmSetupChannels::LockWhileMeasuring()
{
    // Must come first: both refreshes below read the RecordLock value that it sets.
    lockControls();
    // The rows and the synchronisation fields free again only what their own state allows.
    for (int i = 1; i <= 32; ++i)
        EnableElements(i);
    ConfigSynchro();
}

// Puts the focus on the row of FirstChannelActive. SetupChannelsFocus picks the column: 1 type, 2
// place, 3 direction, anything else the check box. A channel outside 1 to 32 moves nothing.
void frmSetupChannels::Form_Activate()
{
    MeasurementState &s = modValue;
    const int c = s.FirstChannelActive;
    if (c >= 1 && c <= 32) {
        // Focus goes to the check box first as a fallback: a disabled field refuses focus, as the
        // fields of a row switched off may, and the focus then stays here.
        chkChannel[c]->setFocus();
        switch (s.SetupChannelsFocus) {
        case 1: cmbChannel[c]->setFocus(); break;
        case 2: cmbPlace[c]->setFocus(); break;
        case 3: cmbDirect[c]->setFocus(); break;
        default: break;
        }
    }
    // The request counts once; the next activation goes to the check box unless a new request is
    // set.
    s.SetupChannelsFocus = 0;
}

// ---- Rows ----

std::vector<RowEdit> frmSetupChannels::rowEdits(int n) const
{
    // Takes a snapshot of the first n rows from the widgets without changing anything. The vector
    // counts from 0, so rows[0] is channel 1 and rows[15] is channel 16. A type or range with
    // nothing selected is passed on as -1, and numbers stay text for the check to judge.
    std::vector<RowEdit> rows;
    n = std::clamp(n, 0, 32);
    rows.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        RowEdit r;
        r.on = chkChannel[i]->isChecked();
        r.type = cmbChannel[i]->currentIndex();
        r.place = cmbPlace[i]->currentText();
        r.direct = cmbDirect[i]->currentText();
        r.ku = txtKu[i]->text();
        r.zero = txtZero[i]->text();
        r.range = cmbVolume[i]->currentIndex();
        r.sensor = txtSensorName[i]->text();
        // A row whose swatch shows no colour hands on its stored colour, so that applying the
        // table does not lose it.
        r.color = box_colour_[static_cast<size_t>(i)].value_or(modValue.ChannelColor(i));
        rows.push_back(r);
    }
    return rows;
}

// Gives an empty result both for a row showing no channel colour and for an index outside 1 to 32.
std::optional<int32_t> frmSetupChannels::boxColour(int index) const
{
    return index >= 1 && index <= 32 ? box_colour_[static_cast<size_t>(index)] : std::nullopt;
}

// Brings one row in line with its check box, type, stored colour and RecordLock. It reads the on
// state and type from the widgets, not from modValue, so the look follows edits that are not
// applied yet. It changes no stored settings and can be called at any time after the widgets
// exist.
void frmSetupChannels::EnableElements(int index)
{
    if (index < 1 || index > 32)
        return;
    const MeasurementState &s = modValue;
    const bool on = chkChannel[index]->isChecked();
    const int type = cmbChannel[index]->currentIndex();
    const channeltable::RowLook look = channeltable::rowLook(on, type, RecordLock, s.ChannelColor(index), s);

    for (QWidget *w : {static_cast<QWidget *>(cmbChannel[index]), static_cast<QWidget *>(cmbPlace[index]),
                       static_cast<QWidget *>(cmbDirect[index]), static_cast<QWidget *>(txtZero[index]),
                       static_cast<QWidget *>(txtSensorName[index]), static_cast<QWidget *>(pctColor[index])})
        w->setEnabled(look.fieldsEnabled);
    txtKu[index]->setEnabled(look.kuEnabled);
    cmbVolume[index]->setEnabled(look.volumeEnabled);
    cmdSetKu[index]->setEnabled(look.setKuEnabled && kCalibrationBuilt);

    // Keeps the colour actually shown, for rowEdits and boxColour. With none, the swatch takes the
    // button colour of the window and so blends in.
    box_colour_[static_cast<size_t>(index)] = look.boxColour;
    QPalette pal = pctColor[index]->palette();
    pal.setColor(QPalette::Window, look.boxColour ? qcolour(*look.boxColour) : palette().color(QPalette::Button));
    pctColor[index]->setPalette(pal);
    pctColor[index]->update();

    for (QWidget *w : {static_cast<QWidget *>(cmbChannel[index]), static_cast<QWidget *>(cmbPlace[index]),
                       static_cast<QWidget *>(cmbDirect[index]), static_cast<QWidget *>(txtKu[index]),
                       static_cast<QWidget *>(txtZero[index]), static_cast<QWidget *>(cmbVolume[index]),
                       static_cast<QWidget *>(txtSensorName[index])})
        setTextColour(w, look.textColour);
    setTextColour(chkChannel[index], look.captionColour);

    // Any row's change can add or remove the last runout channel, so all rows in use are looked at
    // again. The clearance button ignores RecordLock, as it only sets a number; the setup button
    // reads the inputs and is barred while measuring.
    const bool runout = channeltable::anyRunout(rowEdits(rowsInUse()));
    cmdClearance->setEnabled(runout && kCalibrationBuilt);
    cmdSetup->setEnabled(runout && !RecordLock && kCalibrationBuilt);
}

// Gives all channels in use one colour. The colour goes straight into modValue, and each row is
// then redrawn from there.
void frmSetupChannels::SaveSetColor(int32_t color)
{
    const int n = rowsInUse();
    for (int i = 1; i <= n; ++i) {
        modValue.ChannelColor(i) = color;
        EnableElements(i);
    }
}

// The tooltip contains the current clearance, so this has to be called after every change of
// modValue.Clearance.
void frmSetupChannels::SetInfoButtonClearance()
{
    cmdClearance->setToolTip(QStringLiteral("Установка тарировочного зазора. Установлен зазор - ") +
                             settingsText::wholeText(modValue.Clearance) + QStringLiteral("мкм"));
}

void frmSetupChannels::chkChannel_Click(int index)
{
    EnableElements(index);
}

// Choosing a type replaces the zero text with that type's default, and the factor text only if the
// type has a default factor; otherwise the factor already typed stays. The row is redrawn last
// because its look depends on the type.
void frmSetupChannels::cmbChannel_Click(int index)
{
    if (index < 1 || index > 32)
        return;
    const channeltable::TypeDefault d = channeltable::typeDefault(cmbChannel[index]->currentIndex());
    if (d.ku)
        txtKu[index]->setText(*d.ku);
    txtZero[index]->setText(d.zero);
    EnableElements(index);
}

void frmSetupChannels::pctColor_MouseUp(int index)
{
    if (index < 1 || index > 32 || !pctColor[index]->isEnabled())
        return;
    // Tells the line dialog which channel to edit. The dialog is modal, so the row can be redrawn
    // from the stored colour as soon as it returns.
    modValue.LineChannel = index;
    frmSetupLine::ShowModal(this);
    EnableElements(index);
}

void frmSetupChannels::ImageCombo1_Click()
{
    const auto kit = channeltable::kitByText(ImageCombo1->currentText());
    if (!kit)
        return;
    const int n = rowsInUse();
    // The types come from the boxes on screen, so a kit that colours by type follows choices not
    // applied yet. Element 0 belongs to channel 1.
    std::vector<int> types;
    for (int i = 1; i <= n; ++i)
        types.push_back(cmbChannel[i]->currentIndex());
    // The random source gives numbers from 0 up to but not including 1. The colours are stored at
    // once, without waiting for Apply, and the loop below shows them.
    channeltable::applyKit(*kit, n, types, modValue, [] { return QRandomGenerator::global()->generateDouble(); });
    for (int i = 1; i <= n; ++i)
        EnableElements(i);
}

// Adapts the window to the tab now shown and remembers that tab. The argument is not used, the
// current index is read from the tab widget, so Form_Load may call this directly.
void frmSetupChannels::SSTab1_Click(int)
{
    const int tab = SSTab1->currentIndex();
    const bool channels = tab == 0 || tab == 1;
    for (QWidget *w : {static_cast<QWidget *>(chkChannelDifferential), static_cast<QWidget *>(cmdClearance),
                       static_cast<QWidget *>(cmdSetup), static_cast<QWidget *>(ImageCombo1),
                       static_cast<QWidget *>(Line1)})
        w->setVisible(channels);
    // 449 pixels for the channel pages and 489 for synchronisation, where the tools row is hidden;
    // the window follows by itself through its fixed-size layout.
    SSTab1->setFixedHeight(px(channels ? 6735 : 7335));
    const int n = rowsInUse();
    for (int i = 1; i <= n; ++i) {
        if (QLineEdit *e = cmbPlace[i]->lineEdit())
            e->deselect();
        if (QLineEdit *e = cmbDirect[i]->lineEdit())
            e->deselect();
        txtKu[i]->deselect();
    }
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), kTabKey, QString::number(tab));
}

int frmSetupChannels::tabHeight() const
{
    return SSTab1->height();
}

// Differential inputs leave only channels 1 to 16, so the second page is barred and its rows are
// unticked. Clearing the box opens the page again but does not tick the rows that were on before.
void frmSetupChannels::chkChannelDifferential_Click()
{
    if (chkChannelDifferential->isChecked()) {
        SSTab1->setTabEnabled(1, false);
        for (int i = 17; i <= 32; ++i)
            chkChannel[i]->setChecked(false);
        SSTab1->setCurrentIndex(0);
    } else {
        SSTab1->setTabEnabled(1, true);
    }
}

// ---- Synchronisation ----

void frmSetupChannels::ConfigSynchro()
{
    // Matches the synchronisation fields to the chosen mode and type. The four analogue fields are
    // usable only in mode 3 and only while no measurement runs.
    const int m = cmbInputMode->currentIndex();
    txtInfo->setPlainText(channeltable::syncDescription(m));
    const bool analog = m == 3 && !RecordLock;
    for (QWidget *w : {static_cast<QWidget *>(cmbSynchroAdType), static_cast<QWidget *>(cmbSynchroAdMode),
                       static_cast<QWidget *>(cmbSynchroAdChannel), static_cast<QWidget *>(txtSynchroAdPorog)})
        w->setEnabled(analog);
    // Clearing the list loses the selection, so the position is saved and put back; the same
    // position is then chosen among the entries of the new type.
    const int keep = cmbSynchroAdMode->currentIndex();
    cmbSynchroAdMode->clear();
    cmbSynchroAdMode->addItems(channeltable::subModeEntries(cmbSynchroAdType->currentIndex()));
    cmbSynchroAdMode->setCurrentIndex(keep);
}

void frmSetupChannels::cmbInputMode_Click()
{
    ConfigSynchro();
}

void frmSetupChannels::cmbSynchroAdType_Click()
{
    ConfigSynchro();
}

// The values are matched by position with the members of SyncTexts, so their order here must not
// change on its own.
channeltable::SyncTexts frmSetupChannels::syncTexts() const
{
    return {cmbInputMode->currentText(),     txtInfo->toPlainText(),
            cmbSynchroAdType->currentText(), cmbSynchroAdMode->currentText(),
            cmbSynchroAdChannel->currentText(), txtSynchroAdPorog->text()};
}

// ---- Apply, OK, Cancel, Reset ----

void frmSetupChannels::cmdApply_Click()
{
    // Works in three stages: check all rows, write them to modValue, then save and refresh the
    // program. A refused row set returns before the rows are written, so the table is never
    // changed by half.
    MeasurementState &s = modValue;
    const int n = rowsInUse();
    // Until the check has passed, OK does not close; with differential inputs rows 17 to 32 are off.
    RejectAllOff = true;
    RejectKuZero = false;
    RejectOtmetchick = false;
    // Tests the stored flag, as the box is stored only after the check. If the box has just been
    // ticked, its handler has already unticked rows 17 to 32, so they arrive as off in the row
    // snapshot.
    if (s.ChannelDifferential == 1)
        for (int i = 17; i <= 32; ++i)
            s.ChannelOn(i) = 0;
    // The check pass and its refusals.
    const std::vector<RowEdit> rows = rowEdits(n);
    const channeltable::Refusals refusals = channeltable::checkRows(rows);
    // The three flags are how cmdOK_Click learns the outcome; they must be set before the early
    // return.
    RejectAllOff = refusals.allOff;
    RejectKuZero = refusals.kuZero;
    RejectOtmetchick = refusals.otmetchick;
    if (refusals.any()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        dialogs::MsgBox(channeltable::refusalText(refusals), dialogs::vbOKOnly | dialogs::vbExclamation, kTitle);
        return;
    }
    // The rows into the channel table.
    channeltable::writeRows(rows, s);
    s.ChannelDifferential = chkChannelDifferential->isChecked() ? 1 : 0;
    CountChannelsOn();
    EnsureActiveChannel();
    // Synchronisation.
    if (cmbInputMode->currentIndex() >= 0)
        s.InputMode = static_cast<int16_t>(cmbInputMode->currentIndex());
    // An index of -1 means nothing is selected; the stored value then stays. The same rule guards
    // the other synchronisation lists.
    if (cmbSynchroAdType->currentIndex() >= 0)
        s.SynchroAdType = static_cast<int16_t>(cmbSynchroAdType->currentIndex());
    if (cmbSynchroAdMode->currentIndex() >= 0)
        s.SynchroAdMode = static_cast<int16_t>(cmbSynchroAdMode->currentIndex());
    // List positions count from 0 and channels from 1: position 0 is stored as channel 1, position
    // 15 as channel 16.
    if (cmbSynchroAdChannel->currentIndex() >= 0)
        s.SynchroAdChannel = static_cast<int16_t>(cmbSynchroAdChannel->currentIndex() + 1);
    // Text that yields no threshold leaves the stored one unchanged and shows no message.
    if (const auto porog = channeltable::thresholdValue(txtSynchroAdPorog->text()))
        s.SynchroAdPorog = *porog;
    // The result of the write is asked for straight afterwards, because it concerns the latest
    // write and a later one would replace it.
    SaveConfig();
    storeWarning::showUnless(settings::lastWriteOk());
    // The program shows the new table.
    setuphost::RefreshToolbarChannels();
    setuphost::RefreshToolbarMainMenu();
    setuphost::RefreshStatusBar();
    commands::RecountAll();
    s.DataSaved = false;
}

// Closes only when Apply has cleared all three refusal flags. After a refusal the window stays
// open with the entries as typed, ready for correction.
void frmSetupChannels::cmdOK_Click()
{
    cmdApply_Click();
    if (!RejectAllOff && !RejectKuZero && !RejectOtmetchick)
        close();
}

// Drops the edits still held in the widgets. Colours, clearance and calibrated factors already
// placed in modValue are not rolled back.
void frmSetupChannels::cmdCancel_Click()
{
    close();
}

// Puts defaults into the widgets of the rows in use and the synchronisation fields. Nothing
// reaches the channel table until Apply, so Cancel still undoes a reset.
void frmSetupChannels::cmdReset_Click()
{
    const int n = rowsInUse();
    for (int i = 1; i <= n; ++i) {
        chkChannel[i]->setChecked(false);
        // Selecting entry 0 when it is already selected sends no signal, so the handler is called
        // directly to make sure the type's defaults are put in.
        if (cmbChannel[i]->currentIndex() == 0)
            cmbChannel_Click(i);
        else
            cmbChannel[i]->setCurrentIndex(0);
        cmbPlace[i]->setCurrentIndex(0);
        cmbDirect[i]->setCurrentIndex(0);
        // Has to follow the type change, whose handler writes its own factor and zero into these
        // boxes.
        txtKu[i]->setText(QStringLiteral("10"));
        txtZero[i]->setText(QStringLiteral("0"));
        cmbVolume[i]->setCurrentIndex(0);
        txtSensorName[i]->clear();
        EnableElements(i);
    }
    cmbInputMode->setCurrentIndex(0);
    cmbSynchroAdType->setCurrentIndex(0);
    // Called directly because the two lists above may have been at 0 already and sent no signal.
    // The submode is chosen after it, as this call refills that list and restores the old
    // position.
    ConfigSynchro();
    cmbSynchroAdMode->setCurrentIndex(0);
    // Asks for the position of channel 32 within the list as it stands, whose length depends on
    // the inputs in use.
    cmbSynchroAdChannel->setCurrentIndex(channeltable::syncChannelPosition(32, cmbSynchroAdChannel->count()));
    txtSynchroAdPorog->setText(QStringLiteral("1000"));
}

// ---- Printout ----

void frmSetupChannels::cmdPrint_Click()
{
    printing::Printer &printer = printing::printer();
    if (!printer.dialog())
        return;
    printer.setFont(channeltable::kPrintFont, channeltable::kPrintPoints, true);
    printer.setBold(false);
    // The channel rows are printed from modValue, as last stored, while the differential mode and
    // the synchronisation texts come from the screen. Row edits not yet applied are therefore not
    // on paper.
    const std::vector<channeltable::PrintLine> lines =
        channeltable::printout(modValue, chkChannelDifferential->isChecked(), syncTexts());
    // The lines are composed before the job starts. If the start fails, nothing is sent and the
    // printer's own error text is shown.
    if (!printer.begin()) {
        dialogs::MsgBox(printer.errorText(), dialogs::vbOKOnly | dialogs::vbExclamation, QStringLiteral("Печать"));
        return;
    }
    for (const channeltable::PrintLine &l : lines) {
        printer.setBold(l.bold);
        printer.line(l.text);
    }
    printer.setBold(false);
    // Ending the job can fail too, so its result is checked separately from the start.
    if (!printer.end())
        dialogs::MsgBox(printer.errorText(), dialogs::vbOKOnly | dialogs::vbExclamation, QStringLiteral("Печать"));
}

// ---- Calibration of runout sensors ----

std::optional<int32_t> frmSetupChannels::askGap(const QString &prompt)
{
    // Asks until the answer is accepted or cancelled, with the current clearance as the
    // suggestion. An empty result means cancelled, and the caller must then stop; storing an
    // accepted gap is also left to the caller.
    for (;;) {
        const QString text = dialogs::InputBox(prompt, QStringLiteral("Настройка"),
                                               settingsText::wholeText(modValue.Clearance));
        const calibration::GapCheck check = calibration::checkGap(text);
        if (check.verdict == calibration::Gap::Cancel)
            return std::nullopt;
        if (check.verdict == calibration::Gap::Accepted)
            return check.gap;
        pendingEvents();
        dialogs::MsgBox(calibration::gapWarning(check.verdict, true), dialogs::vbOKOnly | dialogs::vbExclamation,
                        QStringLiteral("Внимание"));
    }
}

// Reads all channels for one sensor position into modValue.CalibrationReadings: position 1 with
// the sensors against the shaft, position 2 at the set gap. The library gets the address of
// channel 1's element and fills on from there, so the channels of one position must lie together
// in memory. False means the error has been shown and the caller should stop.
bool frmSetupChannels::readPosition(long position)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int32_t code = dll::ReadDataChannels(&modValue.CalibrationReadings(1, position), kCalibrationFrames);
    // The cursor is restored before the result is tested, so an error box does not appear under a
    // wait cursor.
    QApplication::restoreOverrideCursor();
    if (code != 0) {
        pendingEvents();
        modError::ShowLibraryError(code);
        return false;
    }
    return true;
}

void frmSetupChannels::cmdClearance_Click()
{
    MeasurementState &s = modValue;
    const QString prompt = QStringLiteral("Введите величину тарировочного зазора между валом и датчиками биения. ") +
                           calibration::kGapAdvice;
    // Repeats after a bad entry. It ends on empty text, on an unchanged value, or after the
    // confirmation, whichever way that is answered.
    for (;;) {
        const QString text =
            dialogs::InputBox(prompt, QStringLiteral("Зазор"), settingsText::wholeText(s.Clearance));
        if (text.isEmpty())
            return;
        const calibration::GapCheck check = calibration::checkGap(text);
        // Tested before the conversion below, which would otherwise turn text that is not a number
        // into 0.
        if (check.verdict == calibration::Gap::NotNumber) {
            pendingEvents();
            dialogs::MsgBox(calibration::gapWarning(check.verdict, false), dialogs::vbOKOnly | dialogs::vbExclamation,
                            QStringLiteral("Внимание"));
            continue;
        }
        const double g = std::nearbyint(settingsText::toDouble(text).value_or(0.0));
        // An entry that rounds to the present clearance ends the dialog without a question: with
        // 500 stored, 500.4 becomes 500 and nothing changes. This stands before the range check,
        // so the suggested value can be confirmed as it is.
        if (g == static_cast<double>(s.Clearance))
            return;
        if (check.verdict != calibration::Gap::Accepted) {
            pendingEvents();
            dialogs::MsgBox(calibration::gapWarning(check.verdict, false), dialogs::vbOKOnly | dialogs::vbExclamation,
                            QStringLiteral("Внимание"));
            continue;
        }
        pendingEvents();
        // Only OK stores the new clearance; Cancel leaves the old one and also closes the dialog.
        if (dialogs::MsgBox(QStringLiteral("Величина тарировочного зазора принята - ") +
                                QString::number(check.gap) + QStringLiteral(" мкм."),
                            dialogs::vbOKCancel | dialogs::vbInformation, QStringLiteral("Зазор")) == dialogs::vbOK) {
            s.Clearance = check.gap;
            SetInfoButtonClearance();
        }
        return;
    }
}

// Calibrates one channel from two readings: sensor pressed to the shaft, then sensor at a known
// gap. The order of prompts and readings is fixed, since each message tells the user to place the
// sensor for the reading that follows. Any cancel or failed reading stops the run with the old
// factor intact.
void frmSetupChannels::cmdSetKu_Click(int index)
{
    if (index < 1 || index > 32)
        return;
    MeasurementState &s = modValue;
    const QString t = calibration::channelText(index, cmbPlace[index]->currentText(), cmbDirect[index]->currentText());
    pendingEvents();
    if (dialogs::MsgBox(QStringLiteral("Прижмите вплотную к валу датчик биения,") + t,
                        dialogs::vbOKCancel | dialogs::vbInformation, QStringLiteral("Настройка")) != dialogs::vbOK)
        return;
    if (!readPosition(1))
        return;
    const auto gap = askGap(QStringLiteral("Установите зазор - ") + settingsText::wholeText(s.Clearance) +
                            QStringLiteral(" мкм, между валом и датчиком биения,") + t);
    if (!gap)
        return;
    // Stored before the second reading, because the factor is computed from this gap; it stays in
    // force even if the later steps fail.
    s.Clearance = *gap;
    SetInfoButtonClearance();
    if (!readPosition(2))
        return;
    const double ug = s.CalibrationReadings(index, 2);
    const double k = calibration::factor(s.CalibrationReadings(index, 1), ug, s.Clearance);
    // A refused factor returns before KS and Ku are touched, so the channel keeps its previous
    // calibration.
    if (!calibration::accepted(k)) {
        pendingEvents();
        dialogs::MsgBox(QStringLiteral("Зазор слишком мал (Ку=") + calibration::factorText(k) +
                            QStringLiteral(" мВ/мкм)!"),
                        dialogs::vbOKOnly | dialogs::vbCritical, QStringLiteral("Настройка"));
        return;
    }
    s.KS(index) = static_cast<float>(ug);
    s.Ku(index) = static_cast<float>(k);
    // The box has to show the new factor, because Apply reads the factor back from it and would
    // otherwise store the old text over the calibrated value. Selecting the text lets the user
    // correct it at once.
    txtKu[index]->setText(channeltable::factorText(s.Ku(index)));
    txtKu[index]->setFocus();
    txtKu[index]->selectAll();
}

// Calibrates all runout channels that are switched on, in one go: the same two readings and single
// gap as for one channel, then a separate factor for each. As one reading covers all channels, all
// sensors must be in place before each prompt is confirmed.
void frmSetupChannels::cmdSetup_Click()
{
    MeasurementState &s = modValue;
    std::vector<int> channels;
    QString list;
    // Collects the ticked rows of type 0, the runout type. The channels are gathered before the
    // prompts, so the same set is named in the message and computed at the end.
    for (int i = 1; i <= 32; ++i)
        if (chkChannel[i]->isChecked() && cmbChannel[i]->currentIndex() == 0) {
            channels.push_back(i);
            list += calibration::listLine(i, cmbPlace[i]->currentText(), cmbDirect[i]->currentText());
        }
    if (list.isEmpty()) {
        pendingEvents();
        dialogs::MsgBox(QStringLiteral("Датчики биения вала отсутствуют в конфигурации каналов."),
                        dialogs::vbOKOnly | dialogs::vbExclamation, QStringLiteral("Внимание"));
        return;
    }
    // Replaces the last character of the joined list, left by its final entry, with a full stop.
    list.chop(1);
    list += QLatin1Char('.');
    pendingEvents();
    if (dialogs::MsgBox(QStringLiteral("Прижмите вплотную к валу ВСЕ датчики биения:") + list,
                        dialogs::vbOKCancel | dialogs::vbInformation, QStringLiteral("Настройка")) != dialogs::vbOK)
        return;
    if (!readPosition(1))
        return;
    const auto gap = askGap(QStringLiteral("Установите зазор - ") + settingsText::wholeText(s.Clearance) +
                            QStringLiteral(" мкм, между валом и ВСЕМИ датчиками биения:"));
    if (!gap)
        return;
    s.Clearance = *gap;
    SetInfoButtonClearance();
    if (!readPosition(2))
        return;
    // One unsuitable channel does not stop the rest: its message is shown, its factor stays as it
    // was and the loop goes on. KS takes the reading at the gap for every channel in the list,
    // accepted or not.
    for (int i : channels) {
        const double ug = s.CalibrationReadings(i, 2);
        s.KS(i) = static_cast<float>(ug);
        const double k = calibration::factor(s.CalibrationReadings(i, 1), ug, s.Clearance);
        if (!calibration::accepted(k)) {
            pendingEvents();
            dialogs::MsgBox(QStringLiteral("Зазор в канале №") + QString::number(i) + QStringLiteral(" (") +
                                cmbPlace[i]->currentText() + QStringLiteral(") слишком мал (Ку=") +
                                calibration::factorText(k) + QStringLiteral(")!"),
                            dialogs::vbOKOnly | dialogs::vbCritical, QStringLiteral("Настройка"));
            continue;
        }
        s.Ku(i) = static_cast<float>(k);
        txtKu[i]->setText(channeltable::factorText(s.Ku(i)));
    }
}

// ---- Events ----

void frmSetupChannels::closeEvent(QCloseEvent *event)
{
    // Gives up the single instance before the window is destroyed, so that the next Show builds a
    // new one instead of reaching for this one.
    releaseInstance();
    QWidget::closeEvent(event);
}

void frmSetupChannels::changeEvent(QEvent *event)
{
    // The event comes both when the window gains and when it loses activation; only gaining it
    // should move the focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The activation that follows Show has run already.
        if (show_activation_)
            show_activation_ = false;
        else
            Form_Activate();
    }
    QWidget::changeEvent(event);
}

// Handles two things for the row widgets: selecting the whole text when a box gets the focus, and
// clicks on the colour swatches. Other events pass on unchanged.
bool frmSetupChannels::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Selection waits until the current event is finished, because the mouse press that gives
        // the focus would place the cursor and clear it. With the box as context, the call is
        // dropped if the box is destroyed first.
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    } else if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 1; i <= 32; ++i)
            if (watched == pctColor[i]) {
                // The swatch's position in the array gives the channel number. Returning true ends
                // the handling of the click here, after the line dialog has closed.
                pctColor_MouseUp(i);
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}
