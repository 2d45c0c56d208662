/*
 * Leads the user through the calibration of one channel, one gap per press of OK. GapStep is the
 * gap whose reading is due; cmdOK_Click reads it, keeps the rounded level in LevelCode, derives
 * the segment's sensitivity into KuStep and, once there are two segments, has sensorchar work out
 * the recommendation and the spreads. The channel is locked from the first good reading until
 * Reset, so that one table holds one channel. CopyData turns the table into clipboard text after
 * the last gap or on request. The sensor name and remark are saved at unloading, the tolerance
 * while it is being typed.
 */
#include "setup/frmServiceDetectSensor.h"

#include "core/libraryBinding.h"
#include "core/modConfig.h"
#include "core/modError.h"
#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingsText.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "platform/sound/sound.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kSection = QStringLiteral("Sensor");

} // namespace

frmServiceDetectSensor::frmServiceDetectSensor(QWidget *owner) : QWidget(owner, Qt::Dialog)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Тарировка датчиков биения"));
    auto *outer = new QVBoxLayout(this);
    auto *fields = new QGridLayout;
    cmbChannel = new QComboBox(this);
    for (int i = 1; i <= 32; ++i)
        cmbChannel->addItem(QString::number(i));
    txtSensor = new QLineEdit(this);
    txtRemark = new QLineEdit(this);
    txtRazbros = new QLineEdit(this);
    txtRazbros->installEventFilter(numericKeyFilter());
    fields->addWidget(new QLabel(QStringLiteral("Канал №"), this), 0, 0);
    fields->addWidget(cmbChannel, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Датчик"), this), 1, 0);
    fields->addWidget(txtSensor, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Примечание"), this), 2, 0);
    fields->addWidget(txtRemark, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Допустимое значение отклонения (%)"), this), 3, 0);
    fields->addWidget(txtRazbros, 3, 1);
    outer->addLayout(fields);

    // Row 0 is the header; column 0, the gaps, is fixed like it: shaded and never selected.
    const QStringList headings = {QStringLiteral("Зазор, мкм"), QStringLiteral("Уровень, мВ"),
                                  QStringLiteral("Ку, мВ/мкм"), QStringLiteral("Разброс, %")};
    MSFlexGrid = new QTableWidget(11, 4, this);
    MSFlexGrid->setHorizontalHeaderLabels(headings);
    MSFlexGrid->verticalHeader()->hide();
    MSFlexGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < 11; ++r) {
        auto *gap = new QTableWidgetItem(QString::number(r * 500));
        gap->setFlags(Qt::ItemIsEnabled);
        gap->setTextAlignment(Qt::AlignCenter);
        gap->setBackground(palette().button());
        MSFlexGrid->setItem(r, 0, gap);
    }
    // Every column a quarter of the table, and each as wide as the widest heading needs.
    QHeaderView *header = MSFlexGrid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    int widest = 0;
    for (const QString &h : headings)
        widest = std::max(widest, header->fontMetrics().horizontalAdvance(h));
    // The margin counts twice, for the left and the right of the heading, with 12 pixels to spare.
    widest += 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 12;
    header->setMinimumSectionSize(widest);
    // Four widest columns plus the frame and the vertical scroll bar, so that the headings still
    // fit when the scroll bar is shown.
    MSFlexGrid->setMinimumSize(std::max(420, 4 * widest + 2 * MSFlexGrid->frameWidth() +
                                                 MSFlexGrid->verticalScrollBar()->sizeHint().width()),
                               360);
    outer->addWidget(MSFlexGrid, 1);
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setReadOnly(true);
    txtInfo->setFixedHeight(64);
    outer->addWidget(txtInfo);

    auto *buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("ОК"), this);
    cmdOK->setDefault(true);
    cmdReset = new QPushButton(QStringLiteral("Сброс"), this);
    cmdCopy = new QPushButton(QStringLiteral("Копировать"), this);
    cmdClose = new QPushButton(QStringLiteral("Закрыть"), this);
    for (QPushButton *b : {cmdOK, cmdReset, cmdCopy, cmdClose})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    panelInfo = new QLabel(StatusBar);
    StatusBar->addWidget(panelInfo, 1);
    outer->addWidget(StatusBar);

    // txtRazbros now has two filters. Qt calls the one installed last first, so this window's
    // filter must pass key events on for numericKeyFilter to see them.
    for (QLineEdit *e : {txtSensor, txtRemark, txtRazbros})
        e->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, &frmServiceDetectSensor::cmdOK_Click);
    connect(cmdReset, &QPushButton::clicked, this, &frmServiceDetectSensor::cmdReset_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &frmServiceDetectSensor::cmdCopy_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmServiceDetectSensor::cmdClose_Click);
    connect(txtRazbros, &QLineEdit::textChanged, this, &frmServiceDetectSensor::txtRazbros_Change);
}

frmServiceDetectSensor::~frmServiceDetectSensor()
{
    // Covers deletion without a close event, for instance together with the owner. The edits can
    // still be read here, because QWidget deletes its children only after this body has run.
    Form_Unload();
    releaseInstance();
}

frmServiceDetectSensor *frmServiceDetectSensor::Show(QWidget *owner)
{
    return showOne([owner] { return new frmServiceDetectSensor(owner); }, &frmServiceDetectSensor::Form_Load);
}

QString frmServiceDetectSensor::cell(int row, int column) const
{
    // Rows are counted as in the report: 0 is the headings and 1 to 11 are the gaps, so row 3 is
    // table row 2, the gap of 1000 µm. A position out of range or a cell not yet filled gives an
    // empty text.
    if (row < 0 || row > 11 || column < 0 || column > 3)
        return QString();
    if (row == 0)
        return MSFlexGrid->horizontalHeaderItem(column)->text();
    const QTableWidgetItem *item = MSFlexGrid->item(row - 1, column);
    return item ? item->text() : QString();
}

void frmServiceDetectSensor::setCell(int row, int column, const QString &text)
{
    // The headings and the gap column cannot be overwritten through here.
    if (row < 1 || row > 11 || column < 1 || column > 3)
        return;
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    // The table takes the item over and deletes the one it replaces, so a cell may be set again
    // after each reading.
    MSFlexGrid->setItem(row - 1, column, item);
}

void frmServiceDetectSensor::Form_Load()
{
    const MeasurementState &s = modValue;
    txtSensor->setText(s.SensorTestName);
    txtRemark->setText(s.SensorRem);
    {
        // Without the blocker setText would run txtRazbros_Change and write the value just loaded
        // back to the settings.
        const QSignalBlocker block(txtRazbros);
        txtRazbros->setText(settingsText::wholeText(s.RazbrosIOP));
    }
    cmbChannel->setCurrentIndex(0);
    Reset();
}

void frmServiceDetectSensor::Reset()
{
    // KuStep is not cleared: cmdOK_Click reads only its first k entries, and the new run has
    // written those by then.
    GapStep = 0;
    LevelCode.fill(0);
    cmbChannel->setEnabled(true);
    // takeItem hands the item to the caller, which must delete it; an empty cell gives null, which
    // delete accepts. Column 0 keeps its gaps.
    for (int r = 0; r < 11; ++r)
        for (int c = 1; c <= 3; ++c)
            delete MSFlexGrid->takeItem(r, c);
    txtInfo->clear();
    cmdOK->setEnabled(true);
    cmdReset->setEnabled(false);
    cmdCopy->setEnabled(false);
    panelInfo->setText(QStringLiteral("Установите зазор: 0 мкм"));
}

void frmServiceDetectSensor::cmdOK_Click()
{
    MeasurementState &s = modValue;
    // k stands for the gap of k * 500 µm, for LevelCode[k] and for row k + 1 of setCell; the clamp
    // keeps it inside the arrays.
    const int k = std::clamp(GapStep, 0, 10);
    // One reading of all inputs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cmdOK->setEnabled(false);
    cmdClose->setEnabled(false);
    const int32_t status = dll::ReadDataChannels(&s.CalibrationReadings(1, 1), sensorchar::kFrames);
    sound::Beep(2000, 100);
    const long channel = cmbChannel->currentIndex() + 1;
    // Picked up before the status is checked, but used only if the call succeeded.
    const double read = s.CalibrationReadings(std::clamp<long>(channel, 1, 32), 1);
    cmdOK->setEnabled(true);
    cmdClose->setEnabled(true);
    // Restored before the status check, so that the error message does not come up under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (status != 0) {
        // Nothing has advanced yet: GapStep still names this gap, so the next OK repeats the
        // reading.
        modError::ShowLibraryError(status);
        return;
    }
    // Exact halves go to the even neighbour in the default rounding mode (2.5 gives 2). The limits
    // come before the cast, because converting a double outside the range of int16_t is undefined.
    LevelCode[static_cast<size_t>(k)] = static_cast<int16_t>(std::clamp(std::nearbyint(read), -32768.0, 32767.0));
    // The level of this gap; the channel stays until the table is reset.
    setCell(k + 1, 1, sensorchar::levelText(LevelCode[static_cast<size_t>(k)]));
    cmdReset->setEnabled(true);
    cmdCopy->setEnabled(true);
    cmbChannel->setEnabled(false);
    // From the second gap on, the sensitivity of the last segment; from the third, the recommendation.
    if (k >= 1) {
        // Segment k - 1 lies between gaps k - 1 and k. At k = 3 it takes LevelCode[2] and
        // LevelCode[3] (1000 and 1500 µm), is kept in KuStep[2] and is shown in row 4.
        const float ku = sensorchar::segmentKu(LevelCode[static_cast<size_t>(k - 1)], LevelCode[static_cast<size_t>(k)]);
        KuStep[static_cast<size_t>(k - 1)] = ku;
        // A faulty result ends the run: GapStep stays and OK is switched off until Reset. The
        // level just read remains in the table and can still be copied.
        if (sensorchar::faulty(ku)) {
            const QString text = QStringLiteral("Датчик неработает (Ку=") + settingsText::singleText(ku) +
                                 QStringLiteral(" мВ/мкм)!");
            dialogs::MsgBox(text, dialogs::vbOKOnly | dialogs::vbCritical, QStringLiteral("Ошибка"));
            panelInfo->setText(text);
            cmdOK->setEnabled(false);
            return;
        }
        setCell(k + 1, 2, formatStandard(ku));
        if (k >= 2) {
            // Each new segment can change the recommendation, so it is worked out again from all k
            // segments and the spread column is rewritten from row 2 to row k + 1. At k = 2 these
            // are KuStep[0] and KuStep[1], shown at 500 and 1000 µm. recommend must return at
            // least one spread per step given.
            const std::vector<float> steps(KuStep.begin(), KuStep.begin() + k);
            const sensorchar::Recommendation r = sensorchar::recommend(steps, s.RazbrosIOP);
            KuRecommended = r.ku;
            RangeRecommended = r.range;
            for (int j = 1; j <= k; ++j) {
                KuSpread[static_cast<size_t>(j - 1)] = r.spreads[static_cast<size_t>(j - 1)];
                setCell(j + 1, 3, QString::number(r.spreads[static_cast<size_t>(j - 1)]));
            }
            QString info = sensorchar::infoText(r, s.RazbrosIOP);
            info.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            txtInfo->setPlainText(info);
        }
    }
    // The last gap ends the run with a copy; otherwise the next gap is asked for.
    if (k == 10) {
        CopyData();
        cmdOK->setEnabled(false);
        panelInfo->setText(QStringLiteral("Тарировка закончена, копия в буфере обмена."));
    } else {
        GapStep = k + 1;
        panelInfo->setText(QStringLiteral("Установите зазор: ") + QString::number((k + 1) * 500) + QStringLiteral(" мкм"));
    }
}

void frmServiceDetectSensor::CopyData()
{
    std::array<std::array<QString, 4>, 12> table;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 4; ++c)
            table[static_cast<size_t>(r)][static_cast<size_t>(c)] = cell(r, c);
    // Taken once, so that the date and the time in the report belong to the same moment, even
    // around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = sensorchar::report(now.toString(QStringLiteral("dd.MM.yyyy")),
                                            now.toString(QStringLiteral("H:mm:ss")), cmbChannel->currentIndex() + 1,
                                            txtSensor->text(), table, txtRemark->text());
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(text);
}

void frmServiceDetectSensor::cmdReset_Click()
{
    Reset();
    txtSensor->setFocus();
}

void frmServiceDetectSensor::cmdCopy_Click()
{
    CopyData();
}

void frmServiceDetectSensor::cmdClose_Click()
{
    close();
}

void frmServiceDetectSensor::txtRazbros_Change()
{
    // A number beyond 32 bits is ignored like a text that is no number.
    if (const auto v = settingsText::toWhole(txtRazbros->text())) {
        // Each accepted edit is stored at once: typing 15 into the empty field stores 1, then 15.
        // Spreads already in the table stay as they are; the new tolerance counts from the next
        // reading.
        modValue.RazbrosIOP = *v;
        settings::SaveSetting(kSettingsApp, kSection, QStringLiteral("RazbrosIOP"), settingsText::wholeText(*v));
    }
}

void frmServiceDetectSensor::Form_Unload()
{
    // closeEvent and the destructor both come here, and a closed window goes through both because
    // of WA_DeleteOnClose. The flag lets only the first call save.
    if (unloaded_)
        return;
    unloaded_ = true;
    MeasurementState &s = modValue;
    s.SensorTestName = txtSensor->text();
    s.SensorRem = txtRemark->text();
    const settings::Batch batch;
    settings::SaveSetting(kSettingsApp, kSection, QStringLiteral("SensorName"), s.SensorTestName);
    settings::SaveSetting(kSettingsApp, kSection, QStringLiteral("SensorRem"), s.SensorRem);
}

void frmServiceDetectSensor::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    releaseInstance();
    QWidget::closeEvent(event);
}

bool frmServiceDetectSensor::eventFilter(QObject *watched, QEvent *event)
{
    // The selection waits for the event loop, because a mouse click that brings the focus would
    // place the cursor afterwards and drop it. With edit as the timer's context, nothing runs if
    // the edit is deleted first.
    if (event->type() == QEvent::FocusIn)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    return QWidget::eventFilter(watched, event);
}
