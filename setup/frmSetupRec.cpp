/*
 * Turns the generator's pole count, the mains frequency and a number of revolutions into a
 * sampling rate, and lets the user choose cyclic or continuous measurement. The functions of
 * setupRec hold the arithmetic, the verdicts and the texts; the dialog carries values between them
 * and its fields. The set-up exists as the applied one in the state, as loaded_ (last read or
 * applied) and as shown_, which follows the edits. cmdApply_Click tests a copy of shown_, clears
 * the record in memory and puts the new set-up in force. While a measurement runs the fields are
 * locked.
 */
#include "setup/frmSetupRec.h"

#include "core/dialogParts.h"
#include "core/modConfig.h"
#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingLimits.h"
#include "core/settingsText.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "setup/acquisitionSetup.h"
#include "shell/commandTable.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"
#include "shell/recordMode.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStorageInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace setupRec {

namespace {

using settinglimits::kRateMax;
using settinglimits::kRateMin;
constexpr int32_t kSolidSamples = settinglimits::kRowsMax;
// Counted in QString's 16-bit units. The text of nameMessage repeats the 25, so both change
// together.
constexpr int32_t kNameMax = 25;

// Ascending divisors of 8000000, so the slider runs from the highest rate to the lowest: 80 gives
// 100000 Hz, 65535 gives 122 Hz. The rounded rates must stay distinct, because sliderPosition
// returns the first position that matches.
constexpr int32_t kDivisors[kSliderPositions] = {80,   100,  125,   160,   200,   250,   320,   400,
                                                 500,  640,  800,   1000,  1250,  1600,  2000,  2500,
                                                 3200, 4000, 5000,  6400,  8000,  10000, 12500, 16000,
                                                 20000, 25000, 32000, 40000, 50000, 64000, 65535};

QString crlf()
{
    return QStringLiteral("\r\n");
}

} // namespace

// The three editable lists are read through this. The 1 is the lowest number wanted: derive
// divides by the pole count, by the rotor speed and by the cycle's length, so none of the fields
// may be 0.
std::optional<int32_t> fieldWhole(const QString &text)
{
    return dialogparts::fieldWhole(text, 1);
}

// The cycle's length follows from the revolutions, and the rate from fitting the samples into it.
// With 2 poles, 50 Hz, 32 revolutions and 32768 samples the rotor makes 3000 rpm, the cycle lasts
// 32 x 60 / 3000 = 0.64 s and a channel needs 51200 Hz; two channels bring the converter to 102400
// Hz.
Derived derive(int32_t polus, int32_t freqSety, int32_t numberRotorRecord, int32_t signalDataN, int32_t channelsOn)
{
    Derived d;
    // The product in 64 bits: mains 99999999 x 120 does not fit 32.
    d.freqRotorN = static_cast<double>(static_cast<int64_t>(freqSety) * 120) / polus;
    const double cycle = (static_cast<double>(numberRotorRecord) * 60.0) / d.freqRotorN;
    double rate = std::nearbyint(static_cast<double>(signalDataN) / cycle);
    // Written as a negated comparison so that a rate that is not a number also becomes 1. texts
    // divides by the rate, so it must not be 0.
    if (!(rate >= 1.0))
        rate = 1.0;
    constexpr double kMax32 = std::numeric_limits<int32_t>::max();
    // The channel rate is held at the 32-bit limit, as converting a larger double would be
    // undefined.
    d.freqDescR = rate > kMax32 ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(rate);
    const double total = std::max(0, channelsOn) * rate;
    // The total comes from the rate before the 32-bit limit, and is capped just under the 64-bit
    // limit so that an absurd input still ends up as too high a rate rather than a wrapped number.
    d.total = total > 9.0e18 ? static_cast<int64_t>(9.0e18) : static_cast<int64_t>(total);
    return d;
}

Texts texts(const Derived &d, int32_t numberRotorRecord, int32_t signalDataN)
{
    Texts t;
    t.fr = formatStandard(d.freqRotorN);
    t.oneRotor = formatStandard(60.0 / d.freqRotorN);
    t.fg = formatStandard(d.freqRotorN / 60.0);
    // The step is the reciprocal of the cycle's length: 3000 rpm over 32 revolutions gives 3000 /
    // 32 / 60 = 1.5625 Hz, which is 1 / 0.64 s.
    t.stepDesc = formatPattern(d.freqRotorN / numberRotorRecord / 60.0, u"0.##0");
    // Worked out from the rounded rate, so it can differ slightly from the exact time of the
    // revolutions.
    t.timeRec = FormatTimeMs(static_cast<double>(signalDataN) / d.freqDescR);
    t.freqDesc = formatPattern(d.freqDescR, u"### ### ##0").trimmed();
    t.freqDescADC = formatPattern(static_cast<double>(d.total), u"### ### ##0").trimmed();
    return t;
}

// Judges the sum over the channels that are on, not the rate of one channel. Both limits
// themselves are accepted. With no channel on the sum is 0, which counts as Below.
Rate rateVerdict(int64_t total)
{
    if (total > kRateMax)
        return Rate::Above;
    if (total < kRateMin)
        return Rate::Below;
    return Rate::Accepted;
}

// The limits are written out in the texts; a change of kRateMax or kRateMin has to be made here as
// well.
QString rateMessage(Rate rate)
{
    switch (rate) {
    case Rate::Above:
        return QStringLiteral("Выбрана частота работы АЦП превышающая допустимое значениее - 100 кГц.");
    case Rate::Below:
        return QStringLiteral("Выбрана частота работы АЦП меньше допустимого значения - 122 Гц.");
    case Rate::Accepted:
        break;
    }
    return QString();
}

// Positions count from 1 and are clamped, so an outside value takes the nearest end. Position 5
// has divisor 200 and gives 40000 Hz.
int32_t sliderFreq(int position)
{
    const int p = std::clamp(position, 1, kSliderPositions);
    return static_cast<int32_t>(std::nearbyint(8000000.0 / kDivisors[p - 1]));
}

// Only an exact match counts, with no search for the nearest rate: 40000 gives 5, while 41000
// gives 1, the highest rate.
int sliderPosition(int32_t freqADC)
{
    for (int p = 1; p <= kSliderPositions; ++p)
        if (sliderFreq(p) == freqADC)
            return p;
    return 1;
}

QString freqText(double hz)
{
    return formatPattern(hz, u"### ###").trimmed() + QStringLiteral(" Гц");
}

// The channels share the converter's rate: 100000 Hz over 4 channels shows 25000 Hz each. With no
// channel on the text is empty, which also avoids dividing by 0.
QString channelFreqText(int32_t freqADC, int32_t channelsOn)
{
    if (channelsOn <= 0)
        return QString();
    return freqText(static_cast<double>(freqADC) / channelsOn);
}

// Expects a name already trimmed, as blanks alone would not count as empty. The tests run in
// order, so a name that is both too long and not allowed is reported as too long.
Name nameVerdict(const QString &name)
{
    if (name.isEmpty())
        return Name::Empty;
    if (name.size() > kNameMax)
        return Name::TooLong;
    if (!modRecordMode::solidFileNameAllowed(name))
        return Name::Unsafe;
    return Name::Ok;
}

QString nameMessage(Name verdict)
{
    switch (verdict) {
    case Name::Empty:
        return QStringLiteral("Не указано имя файла данных!");
    case Name::TooLong:
        return QStringLiteral("Длина имени файла данных, не должна превышать 25 символов!");
    case Name::Unsafe:
        return modRecordMode::solidFileNameRefusal();
    case Name::Ok:
        break;
    }
    return QString();
}

QString noChannelMessage()
{
    return QStringLiteral("Не включен ни один канал: записывать нечего.");
}

QString highSamplesWarning()
{
    return QStringLiteral("Выбрано высокое значение - количества отсчетов цикла записи.") + QLatin1Char('\n') +
           QStringLiteral("Выбранная величина предназначена для мощных компьютеров,") + QLatin1Char('\n') +
           QStringLiteral("требует больших системных ресурсов и длительности обработки данных.") + QLatin1Char('\n') +
           QStringLiteral("Оптимальное рекомендуемое значение - 32768 отсчетов.");
}

// Sizes are multiplied as doubles, since clusters times bytes soon leaves 32 bits. Counts of zero,
// as OutInfoRecord passes after a failed query, give zero sizes and no time left.
QString informationText(const disk::FreeSpace &counts, int32_t freqADC, int32_t channelsOn)
{
    const double cluster = static_cast<double>(counts.sectorsPerCluster) * static_cast<double>(counts.bytesPerSector);
    const double capacity = cluster * static_cast<double>(counts.totalClusters);
    const double freeSpace = cluster * static_cast<double>(counts.freeClusters);
    const double used = capacity - freeSpace;
    // Two bytes for each sample: 100000 Hz fills 200000 bytes a second, so 1000000000 free bytes
    // last 5000 s.
    const double speed = 2.0 * freqADC;
    const double left = speed > 0 ? freeSpace / speed : 0.0;
    QString leftText = FormatDuration(left);
    if (leftText.isEmpty())
        leftText = QStringLiteral(" 0 сек");
    QString block;
    // The time one channel takes to collect 1048576 samples: at 100000 Hz over 4 channels it is
    // 1048576 / 25000, about 42 s. The text stays empty when there is no channel or no rate to
    // divide by.
    if (channelsOn > 0 && freqADC > 0)
        block = FormatDuration(1048576.0 / (static_cast<double>(freqADC) / channelsOn));

    return QStringLiteral("Емкость: ") + FormatBytes(capacity) + crlf() + QStringLiteral("Занято: ") +
           FormatBytes(used) + crlf() + QStringLiteral("Свободно: ") + FormatBytes(freeSpace) + QStringLiteral(" (") +
           leftText + QStringLiteral(")") + crlf() + QStringLiteral("Скорость: ") + FormatBytesFine(speed) +
           QStringLiteral("/сек") + crlf() + QStringLiteral("Скорость: ") + FormatBytesFine(speed * 60) +
           QStringLiteral("/мин") + crlf() + QStringLiteral("Скорость: ") + FormatBytesFine(speed * 3600) +
           QStringLiteral("/час") + crlf() + QStringLiteral("Продолжительность блока: ") + block + crlf();
}

// The powers of two from 512 to 1048576, twelve of them. AccountData clamps its index to 0..11, so
// a change in the number of items must be carried there.
std::vector<int32_t> samplesItems()
{
    std::vector<int32_t> v;
    for (int k = 9; k <= 20; ++k)
        v.push_back(int32_t(1) << k);
    return v;
}

std::vector<int32_t> revolutionItems()
{
    std::vector<int32_t> v;
    for (int k = 1; k <= 19; ++k)
        v.push_back(int32_t(1) << k);
    return v;
}

QStringList polesItems()
{
    return {QStringLiteral("2"),  QStringLiteral("4"),  QStringLiteral("8"),  QStringLiteral("12"), QStringLiteral("14"),
            QStringLiteral("32"), QStringLiteral("44"), QStringLiteral("48"), QStringLiteral("72"), QStringLiteral("88"),
            QStringLiteral("96"), QStringLiteral("104"), QStringLiteral("120")};
}

QStringList mainsItems()
{
    return {QStringLiteral("50"), QStringLiteral("60")};
}

// Runs parallel to refreshValues: the index chosen in the list picks the number there, so both
// keep the same length and order.
QStringList refreshItems()
{
    return {QStringLiteral("0,05"), QStringLiteral("0,10"), QStringLiteral("0,25"), QStringLiteral("0,50"),
            QStringLiteral("1,00"), QStringLiteral("2,50"), QStringLiteral("5,00"), QStringLiteral("10,00")};
}

std::vector<float> refreshValues()
{
    return {0.05f, 0.1f, 0.25f, 0.5f, 1.0f, 2.5f, 5.0f, 10.0f};
}

// The items must ascend, because the last one that passes wins. With the sample counts, 40000
// gives index 6 (32768). A value below the first item gives index 0, as does an empty list.
int itemNotAbove(const std::vector<double> &items, double value)
{
    int index = 0;
    // A stored single-precision value may lie a hair below its item.
    const double tolerance = std::fabs(value) * 1e-6;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] <= value + tolerance)
            index = static_cast<int>(i);
    return index;
}

// A count already set is kept, rounded down to a list item. Without one the choice depends on the
// rotor: with 2 poles, 50 Hz, 32 revolutions and one channel, 32768 samples need 51200 Hz and
// 65536 need 102400 Hz, so 32768 is taken. If the rotor's values are missing too, 32768 is the
// default.
int cyclicSamplesItem(int32_t had, int32_t polus, int32_t freqSety, int32_t numberRotorRecord, int32_t channelsOn)
{
    const std::vector<int32_t> items = samplesItems();
    if (had > 0 || polus <= 0 || freqSety <= 0 || numberRotorRecord <= 0)
        return itemNotAbove(std::vector<double>(items.begin(), items.end()), had > 0 ? had : 32768);
    // The rate grows with the count: the last count not above the range.
    int item = 0;
    // A total below the range passes as well, so a slow set-up moves on to larger counts. If even
    // 512 samples are too fast, item 0 stays.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (rateVerdict(derive(polus, freqSety, numberRotorRecord, items[i], channelsOn).total) != Rate::Above)
            item = static_cast<int>(i);
    return item;
}

QString unsavedQuestion()
{
    return QStringLiteral("Данные не сохранены, продолжить?");
}

} // namespace setupRec

namespace {

using namespace setupRec;

const QString kConfig = QStringLiteral("Config");

template <class T>
std::vector<double> asDoubles(const std::vector<T> &v)
{
    return std::vector<double>(v.begin(), v.end());
}

// The value boxes of both tabs. The label fills its own background so that setRateRed can colour
// it through the palette.
QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(110);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setAutoFillBackground(true);
    return l;
}

} // namespace

frmSetupRec::frmSetupRec(QWidget *owner, Host host) : QWidget(owner, Qt::Dialog), host_(std::move(host))
{
    setObjectName(QStringLiteral("frmSetupRec"));
    setWindowTitle(QStringLiteral("Настройка измерений"));
    setAttribute(Qt::WA_DeleteOnClose);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto *cyclic = new QWidget;
    auto *solid = new QWidget;
    buildCyclicTab(cyclic);
    buildSolidTab(solid);
    SSTab1->addTab(cyclic, QStringLiteral(" Циклический сбор"));
    SSTab1->addTab(solid, QStringLiteral(" Непрерывный сбор"));
    // Connected only after both pages are in: adding the first page changes the current index, and
    // SSTab1_Click would then reach for the OK button before the button row below exists.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] { SSTab1_Click(); });

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(SSTab1);
    outer->addLayout(dialogparts::applyOkCancel(this));

    // A measurement may start or stop while the dialog is open: it runs with the applied set-up, and
    // the edits not applied stay in the fields, locked while it runs.
    modMeasurement::followRunning(this, [this] { LockWhileMeasuring(); });
    // Another set-up applied elsewhere (an opened file brought its own, a configuration was opened):
    // the fields show the one the next measurement takes.
    connect(&acquisition::Notifier::instance(), &acquisition::Notifier::appliedChanged, this, [this] {
        // applying_ keeps the dialog's own Apply from reloading its fields halfway through. The
        // comparison spares the user's edits when the applied set-up is still the one loaded,
        // since Form_Load overwrites every field.
        if (!applying_ && !(acquisition::applied(modValue) == loaded_))
            Form_Load();
    });
}

void frmSetupRec::buildCyclicTab(QWidget *tab)
{
    auto *grid = new QGridLayout(tab);
    int row = 0;
    // Puts one caption and its control on the next grid row, so the order of the calls below is
    // the order on screen.
    auto add = [&](const QString &caption, QWidget *w) {
        auto *l = new QLabel(caption, tab);
        l->setWordWrap(true);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    };
    const char *names[] = {"cmbData0", "cmbData1", "cmbData2"};
    for (int i = 0; i < 3; ++i) {
        auto *c = new QComboBox(tab);
        c->setObjectName(QString::fromLatin1(names[i]));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        dialogparts::numberField(c->lineEdit());
        // Typing and picking both lead to cmbData_Change. A pick may run it twice, which does no
        // harm because it works everything out afresh from the fields.
        connect(c, &QComboBox::editTextChanged, this, [this, i] { cmbData_Change(i); });
        connect(c, &QComboBox::activated, this, [this, i] { cmbData_Change(i); });
        cmbData.push_back(c);
    }
    // The indexes are fixed: 0 is the poles, 1 the mains frequency, 2 the revolutions, and
    // AccountData reads them by these numbers. Filling an editable list also changes its text;
    // cmbData_Change ignores that while ready_ is down, as the labels are not made yet.
    cmbData[0]->addItems(polesItems());
    cmbData[1]->addItems(mainsItems());
    for (int32_t v : revolutionItems())
        cmbData[2]->addItem(QString::number(v));

    lblFR = valueLabel(tab, "lblFR");
    lblOneRotor = valueLabel(tab, "lblOneRotor");
    lblFG = valueLabel(tab, "lblFG");
    lblStepDesc = valueLabel(tab, "lblStepDesc");
    cmbSignalDataN = new QComboBox(tab);
    cmbSignalDataN->setObjectName(QStringLiteral("cmbSignalDataN"));
    for (int32_t v : samplesItems())
        cmbSignalDataN->addItem(QString::number(v));
    // activated fires only for a choice by the user, so when Form_Load sets the index the warning
    // about large counts does not appear.
    connect(cmbSignalDataN, &QComboBox::activated, this, [this] { cmbSignalDataN_Click(); });
    lblTimeRec = valueLabel(tab, "lblTimeRec");
    lblFreqDesc = valueLabel(tab, "lblFreqDesc");
    lblFreqDescADC = valueLabel(tab, "lblFreqDescADC");
    cmbTimeRefresh = new QComboBox(tab);
    cmbTimeRefresh->setObjectName(QStringLiteral("cmbTimeRefresh"));
    cmbTimeRefresh->addItems(refreshItems());
    connect(cmbTimeRefresh, &QComboBox::activated, this, [this] { cmbTimeRefresh_Click(); });
    lblBuffer = valueLabel(tab, "lblBuffer");

    add(QStringLiteral("Количество полюсов ротора генератора"), cmbData[0]);
    add(QStringLiteral("Частота сети, Гц"), cmbData[1]);
    add(QStringLiteral("Частота вращения ротора генератора, об/мин"), lblFR);
    add(QStringLiteral("Продолжительность одного оборота, сек."), lblOneRotor);
    add(QStringLiteral("Частота первой гармоники (оборотной), Гц"), lblFG);
    add(QStringLiteral("Количество оборотов цикла записи"), cmbData[2]);
    add(QStringLiteral("Шаг дискретизации, Гц"), lblStepDesc);
    add(QStringLiteral("Количество отсчетов цикла записи"), cmbSignalDataN);
    add(QStringLiteral("Продолжительность цикла записи"), lblTimeRec);
    add(QStringLiteral("Частота дискретизации канала, Гц"), lblFreqDesc);
    add(QStringLiteral("Частота работы АЦП, Гц"), lblFreqDescADC);
    add(QStringLiteral("Время обновления данных, сек"), cmbTimeRefresh);
    add(QStringLiteral("Длина буфера"), lblBuffer);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(row, 1);
}

void frmSetupRec::buildSolidTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);

    auto *freq = new QGroupBox(QStringLiteral("Частота АЦП"), tab);
    auto *freqGrid = new QGridLayout(freq);
    sldFreq = new QSlider(Qt::Horizontal, freq);
    sldFreq->setObjectName(QStringLiteral("sldFreq"));
    // Set before the signal is connected: a new slider stands at 0, so this range moves it to 1,
    // and sldFreq_Change would write to labels that do not exist yet.
    sldFreq->setRange(1, kSliderPositions);
    sldFreq->setPageStep(1);
    sldFreq->setTickPosition(QSlider::TicksBelow);
    sldFreq->setTickInterval(1);
    connect(sldFreq, &QSlider::valueChanged, this, [this] {
        sldFreq_Change();
        // The tip at the pointer appears only while the handle is dragged; keys and calls from
        // code change just the labels.
        if (sldFreq->isSliderDown())
            QToolTip::showText(QCursor::pos(), lblFreqADC->text(), sldFreq);
    });
    lblFreqADC = valueLabel(freq, "lblFreqADC");
    lblFreqChannel = valueLabel(freq, "lblFreqChannel");
    freqGrid->addWidget(sldFreq, 0, 0, 1, 4);
    freqGrid->addWidget(new QLabel(QStringLiteral("Частота АЦП"), freq), 1, 0);
    freqGrid->addWidget(lblFreqADC, 1, 1);
    freqGrid->addWidget(new QLabel(QStringLiteral("Частота канала"), freq), 1, 2);
    freqGrid->addWidget(lblFreqChannel, 1, 3);
    layout->addWidget(freq);

    auto *path = new QGroupBox(QStringLiteral("Путь"), tab);
    auto *pathLayout = new QVBoxLayout(path);
    Drive1 = new QComboBox(path);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    connect(Drive1, &QComboBox::activated, this, [this] { Drive1_Change(); });
    Dir1 = new QTreeView(path);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    dirModel_ = new QFileSystemModel(this);
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirModel_->setRootPath(QDir::rootPath());
    // The view gets a new selection model with its model, so the connection to selectionModel
    // below has to come after this.
    Dir1->setModel(dirModel_);
    for (int c = 1; c < dirModel_->columnCount(); ++c)
        Dir1->hideColumn(c);
    Dir1->header()->hide();
    Dir1->setMinimumHeight(150);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        // setDirPath raises setting_dir_ while it moves the cursor, as it calls Dir1_Change
        // itself; without the test the disk would be queried twice.
        if (index.isValid() && !setting_dir_)
            Dir1_Change(dirModel_->filePath(index));
    });
    // The stored folder comes into view once the list is shown (on the tab of the continuous record)
    // and its parents' entries are in.
    dialogparts::keepChosenFolderInView(Dir1, dirModel_);
    pathLayout->addWidget(Drive1);
    pathLayout->addWidget(Dir1);
    layout->addWidget(path, 1);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Имя файла данных"), tab));
    txtSolidFileName = new QLineEdit(tab);
    txtSolidFileName->setObjectName(QStringLiteral("txtSolidFileName"));
    dialogparts::selectAllOnFocus(txtSolidFileName);
    nameRow->addWidget(txtSolidFileName, 1);
    layout->addLayout(nameRow);

    layout->addWidget(new QLabel(QStringLiteral("Информация"), tab));
    txtInformation = new QPlainTextEdit(tab);
    txtInformation->setObjectName(QStringLiteral("txtInformation"));
    txtInformation->setReadOnly(true);
    // Room for eight lines plus a margin; informationText gives seven lines.
    txtInformation->setFixedHeight(txtInformation->fontMetrics().lineSpacing() * 8 + 12);
    layout->addWidget(txtInformation);
    fillDrives();
}

frmSetupRec *frmSetupRec::Show(QWidget *owner, Host host)
{
    // The host is moved out only if the factory runs, so the callbacks belong to the window made
    // by this call.
    return showOne([owner, &host] { return new frmSetupRec(owner, std::move(host)); }, &frmSetupRec::Form_Load);
}

bool frmSetupRec::locked() const
{
    return modRecount::measurementRunning();
}

void frmSetupRec::Form_Load()
{
    MeasurementState &s = modValue;
    CountChannelsOn();
    // The fields show the applied set-up; nothing of the state changes until an Apply.
    accepted_ = true;
    // loaded_ remembers the set-up the fields started from, for the Notifier's comparison; shown_
    // is the working copy the edits go into.
    loaded_ = acquisition::applied(s);
    shown_ = loaded_;
    // Held down while the three texts are set one after another, or AccountData would work out
    // rates from a mixture of old and new fields.
    ready_ = false;
    cmbData[0]->setEditText(QString::number(shown_.Polus));
    cmbData[1]->setEditText(QString::number(shown_.FreqSety));
    cmbData[2]->setEditText(QString::number(shown_.NumberRotorRecord));
    // A stored count that is not in the list shows as the next lower item, and AccountData then
    // puts that item into shown_.
    cmbSignalDataN->setCurrentIndex(itemNotAbove(asDoubles(samplesItems()), shown_.CycleRows));
    cmbTimeRefresh->setCurrentIndex(itemNotAbove(asDoubles(refreshValues()), shown_.TimeRefresh));
    // Called by hand because setCurrentIndex does not raise activated. It puts the list's own
    // value into shown_: a stored 0.3 s becomes 0.25 s.
    cmbTimeRefresh_Click();
    // The lists are filled: the derived values follow the fields from here on.
    ready_ = true;
    AccountData();
    txtSolidFileName->setText(trimBlanks(shown_.SolidFileName));
    // The slider at the set-up's rate; a rate it lacks gives its first position.
    {
        const QSignalBlocker block(sldFreq);
        // The signal is blocked and the handler called below instead: a slider already at that
        // position would send no signal, and the labels would keep their old text.
        sldFreq->setValue(sliderPosition(shown_.FreqADC));
    }
    sldFreq_Change();
    // A path naming a file opens its folder; a folder that is missing leaves the list as it is.
    QString folder = s.InitDirSave;
    // A path that ends in a separator is taken as a folder without looking for a file of that
    // name.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) {
        const QFileInfo named(folder);
        if (named.isFile())
            folder = named.absolutePath();
    }
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        setDirPath(folder);
    } else {
        // The stored path is kept although its folder cannot be shown, so an Apply writes it back
        // unchanged unless the user picks another folder.
        dir_path_ = s.InitDirSave;
        OutInfoRecord();
    }
    selectDriveOf(dir_path_);
    // The tab shown is the mode.
    {
        const QSignalBlocker block(SSTab1);
        SSTab1->setCurrentIndex(shown_.SolidMode ? 1 : 0);
    }
    LockWhileMeasuring();
}

void frmSetupRec::LockWhileMeasuring()
{
    const bool on = !locked();
    // Only the tab bar is disabled, not the whole tab widget, so the shown page stays readable.
    // Cancel stays enabled, so the dialog can be closed during a measurement.
    SSTab1->tabBar()->setEnabled(on);
    for (QComboBox *c : cmbData)
        c->setEnabled(on);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbSignalDataN, cmbTimeRefresh, sldFreq, Drive1, Dir1,
                                                        txtSolidFileName, cmdApply})
        w->setEnabled(on);
    refreshOK();
    cmdCancel->setEnabled(true);
}

bool frmSetupRec::solidTabShown() const
{
    return SSTab1->currentIndex() != 0;
}

void frmSetupRec::refreshOK()
{
    // The tab shown is the mode, also after a refused Apply put the kept mode back.
    cmdOK->setEnabled(!locked() && (solidTabShown() || rate_ok_));
}

void frmSetupRec::setRateRed(bool red)
{
    rate_red_ = red;
    QPalette p = lblFreqDescADC->palette();
    // The normal colour is asked from the dialog's palette, because the label's own may still hold
    // the red.
    p.setColor(QPalette::Window, red ? QColor(255, 0, 0) : palette().color(QPalette::Button));
    lblFreqDescADC->setPalette(p);
}

// Recomputes the cyclic tab from its fields into shown_ and the labels; the state is only read for
// the channel count. With 4 poles, 50 Hz, 16 revolutions and 32768 samples it shows 1500 rpm, 25
// Hz, a cycle of 0.64 s and 51200 Hz per channel.
void frmSetupRec::AccountData()
{
    if (!ready_)
        return;
    const MeasurementState &s = modValue;
    // Every field must hold a usable number: an empty or 0 field would divide by 0. Until they all
    // do, the values last worked out stand.
    const std::optional<int32_t> polus = fieldWhole(cmbData[0]->currentText());
    const std::optional<int32_t> mains = fieldWhole(cmbData[1]->currentText());
    const std::optional<int32_t> revolutions = fieldWhole(cmbData[2]->currentText());
    if (!polus || !mains || !revolutions)
        return;
    const std::vector<int32_t> samples = samplesItems();
    // With nothing selected the index is -1 and the clamp gives the first count, 512.
    const int32_t n = samples[static_cast<std::size_t>(std::clamp(cmbSignalDataN->currentIndex(), 0, 11))];
    const Derived d = derive(*polus, *mains, *revolutions, n, setupChannelsOn(s));
    shown_.Polus = *polus;
    shown_.FreqSety = *mains;
    shown_.NumberRotorRecord = *revolutions;
    shown_.CycleRows = n;
    shown_.FreqRotorN = d.freqRotorN;
    shown_.FreqOneGarmonic = d.freqRotorN / 60.0;
    shown_.CycleRate = d.freqDescR;
    const Texts t = texts(d, *revolutions, n);
    lblFR->setText(t.fr);
    lblOneRotor->setText(t.oneRotor);
    lblFG->setText(t.fg);
    lblStepDesc->setText(t.stepDesc);
    lblTimeRec->setText(t.timeRec);
    lblFreqDesc->setText(t.freqDesc);
    lblFreqDescADC->setText(t.freqDescADC);
    const Rate verdict = rateVerdict(d.total);
    // Kept for refreshOK, which also runs on tab changes and locking, when the rate is not worked
    // out again.
    rate_ok_ = verdict == Rate::Accepted;
    setRateRed(!rate_ok_);
    refreshOK();
    showRefreshBlock();
}

void frmSetupRec::showRefreshBlock()
{
    // The block of a cycle at the rate the fields give.
    lblBuffer->setText(QString::number(modMeasurement::refreshBlock(shown_.TimeRefresh, shown_.CycleRate)));
}

void frmSetupRec::cmbData_Change(int index)
{
    if (!ready_ || index < 0 || index >= static_cast<int>(cmbData.size()))
        return;
    // Tests just the field that changed, so a half-typed or emptied field leaves the labels alone;
    // AccountData then checks all three.
    if (fieldWhole(cmbData[static_cast<std::size_t>(index)]->currentText()))
        AccountData();
}

void frmSetupRec::cmbSignalDataN_Click()
{
    if (!ready_ || locked())
        return;
    const std::vector<int32_t> samples = samplesItems();
    const int i = cmbSignalDataN->currentIndex();
    // A notice only: the choice stands whatever the user answers. It begins with 65536, the first
    // item above the recommended 32768.
    if (i >= 0 && samples[static_cast<std::size_t>(i)] > 32768)
        dialogs::MsgBox(highSamplesWarning(), dialogs::vbOKOnly + dialogs::vbExclamation, QStringLiteral("Внимание"));
    AccountData();
}

void frmSetupRec::cmbTimeRefresh_Click()
{
    const std::vector<float> values = refreshValues();
    const int i = cmbTimeRefresh->currentIndex();
    if (i >= 0)
        shown_.TimeRefresh = values[static_cast<std::size_t>(i)];
    // The block depends on the refresh time and the cycle rate together, so AccountData calls this
    // as well.
    showRefreshBlock();
}

void frmSetupRec::SSTab1_Click()
{
    if (locked()) {
        // The running measurement's mode stays shown.
        const QSignalBlocker block(SSTab1);
        // Without the blocker this call would lead straight back into SSTab1_Click.
        SSTab1->setCurrentIndex(shown_.SolidMode ? 1 : 0);
        return;
    }
    shown_.SolidMode = SSTab1->currentIndex() != 0;
    refreshOK();
}

// Also run by Form_Load without a move of the slider. It stores the position's rate in shown_, so
// a stored rate the table lacks is replaced by 100000 Hz there.
void frmSetupRec::sldFreq_Change()
{
    const int32_t freq = sliderFreq(sldFreq->value());
    shown_.FreqADC = freq;
    const QString text = freqText(freq);
    sldFreq->setToolTip(text);
    lblFreqADC->setText(text);
    lblFreqChannel->setText(channelFreqText(freq, setupChannelsOn(modValue)));
    OutInfoRecord();
}

void frmSetupRec::fillDrives()
{
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo &a, const QStorageInfo &b) { return a.rootPath() < b.rootPath(); });
    Drive1->clear();
    for (const QStorageInfo &v : volumes) {
        // Volumes that cannot be read now, such as a drive without a disc, are left out.
        if (!v.isValid() || !v.isReady())
            continue;
        QString caption = v.rootPath();
        const QString name = v.name().isEmpty() ? QString::fromLocal8Bit(v.device()) : v.name();
        if (!name.isEmpty() && name != caption)
            caption += QStringLiteral("  [") + name + QLatin1Char(']');
        // The root path goes along as item data; Drive1_Change and selectDriveOf work with that
        // and never with the decorated caption.
        Drive1->addItem(caption, v.rootPath());
    }
}

// Climbs from a folder that may be gone to its nearest existing parent: for /data/rec/old with
// only /data left it asks for the volume of /data. The root is its own parent, which ends the
// loop.
void frmSetupRec::selectDriveOf(const QString &path)
{
    QString existing = path;
    while (!existing.isEmpty() && !QFileInfo(existing).exists()) {
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing)
            break;
        existing = up;
    }
    if (existing.isEmpty())
        return;
    const QString root = QStorageInfo(existing).rootPath();
    const int i = Drive1->findData(root);
    // A volume that is not in the list leaves the drive shown as it was.
    if (i >= 0) {
        const QSignalBlocker block(Drive1);
        Drive1->setCurrentIndex(i);
    }
}

void frmSetupRec::Drive1_Change()
{
    const QString root = Drive1->currentData().toString();
    // A volume that is gone is ignored: the folder list stays.
    if (!root.isEmpty() && QFileInfo(root).isDir())
        setDirPath(root);
}

void frmSetupRec::setDirPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QModelIndex index = dirModel_->index(clean);
    // A folder the model cannot show, for instance one hidden by its filter, is still taken as the
    // chosen folder by the call below; only the tree's cursor stays where it was.
    if (index.isValid()) {
        setting_dir_ = true;
        Dir1->setCurrentIndex(index);
        dialogparts::showChosenFolder(Dir1);
        setting_dir_ = false;
    }
    Dir1_Change(clean);
}

void frmSetupRec::Dir1_Change(const QString &path)
{
    dir_path_ = path;
    OutInfoRecord();
}

// Runs whenever the folder or the slider changes. It writes DiskFreeSpace into the state at once,
// so that value follows the folder shown even without an Apply.
void frmSetupRec::OutInfoRecord()
{
    MeasurementState &s = modValue;
    disk::FreeSpace counts;
    if (!disk::GetDiskFreeSpace(dir_path_, counts))
        counts = disk::FreeSpace{};
    s.DiskFreeSpace = disk::freeBytes(counts);
    QString text = informationText(counts, sliderFreq(sldFreq->value()), setupChannelsOn(s));
    // The text is built with CR LF; the box gets plain line feeds, and the last one is cut so that
    // no empty line follows.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    txtInformation->setPlainText(text);
}

void frmSetupRec::refuse(const QString &message, QWidget *focus)
{
    // The box comes first, so the focus set after it closes stays in the field to be corrected.
    dialogs::MsgBox(message, dialogs::vbCritical, QStringLiteral("Ошибка"));
    if (focus)
        focus->setFocus();
    // Tells cmdOK_Click to leave the dialog open.
    accepted_ = false;
}

void frmSetupRec::cmdApply_Click()
{
    // The running measurement owns the set-up.
    if (locked())
        return;
    MeasurementState &s = modValue;
    takeShownTab();
    // Tests and changes are made on a copy, so a refusal leaves neither loaded_ nor the applied
    // set-up touched.
    AcquisitionSetup pending = shown_;
    const QString name = trimBlanks(txtSolidFileName->text());

    if (pending.SolidMode) {
        const Name verdict = nameVerdict(name);
        if (verdict != Name::Ok) {
            refuse(nameMessage(verdict), txtSolidFileName);
            return;
        }
        // The continuous mode needs a channel but no test of the rate, which comes from the
        // slider's table.
        if (setupChannelsOn(s) <= 0) {
            refuse(noChannelMessage(), nullptr);
            return;
        }
    } else {
        // Multiplied in 64 bits: a rate held at the 32-bit limit times several channels would
        // overflow otherwise, and could then pass as a low rate.
        const int64_t total = static_cast<int64_t>(pending.CycleRate) * setupChannelsOn(s);
        const Rate verdict = rateVerdict(total);
        if (verdict != Rate::Accepted) {
            refuse(rateMessage(verdict), nullptr);
            return;
        }
    }
    // A name that could not build the record's path is not taken (the cyclic tab does not check it).
    if (!name.isEmpty() && nameVerdict(name) == Name::Ok)
        pending.SolidFileName = name;

    // The samples are about to be cleared: unsaved ones only when the user says so. No applies
    // nothing: the samples stay with the values that describe them, and the dialog stays open with
    // the edits shown.
    if (unsavedDataAtRisk(s)
        && dialogs::MsgBox(unsavedQuestion(), dialogs::vbYesNo + dialogs::vbExclamation, QStringLiteral("Внимание"))
               != dialogs::vbYes) {
        accepted_ = false;
        return;
    }

    setCursor(Qt::WaitCursor);
    if (!dir_path_.isEmpty())
        s.InitDirSave = dir_path_;
    settings::SaveSetting(kSettingsApp, kConfig, QStringLiteral("InitDirSave"), s.InitDirSave);
    // A record described by a table made up for it (a WAVE file) goes with its samples: the user's
    // set-up held apart is in force again.
    if (s.UserSetupHeld) {
        // Comes before the new set-up is put in, so that the values held apart cannot cover it
        // afterwards.
        restoreUserSetup(s);
        if (host_.RefreshToolbarChannels)
            host_.RefreshToolbarChannels();
    }
    // The set-up of the next measurement, and in force: the samples of the old set-up are gone, and
    // with them everything that said which record they were (an empty record now, of no file), which
    // the new set-up describes.
    applying_ = true;
    acquisition::setApplied(s, pending);
    applying_ = false;
    // From here the fields match the applied set-up, and the Notifier finds nothing to reload.
    loaded_ = pending;
    acquisition::putInForce(s, pending);
    // From here on there is no way back, which is why the tests and the question about unsaved
    // data come first.
    ClearRecordInMemory();
    // The oscillogram back at 1:1 over the whole new record.
    if (s.SignalViewShown)
        commands::callView(commands::ViewMethod::SignalResetZoom);
    settings::SaveSetting(kSettingsApp, kConfig, QStringLiteral("SliderH"), QStringLiteral("0"));
    acquisition::describeEmptyRecord(s, pending);
    settings::SaveSetting(kSettingsApp, kConfig, QStringLiteral("SolidMode"), settingsText::boolText(s.SolidMode));
    // The same test as for pending above, so the stored name and the one applied agree.
    if (!name.isEmpty() && nameVerdict(name) == Name::Ok)
        settings::SaveSetting(kSettingsApp, kConfig, QStringLiteral("SolidFileName"), name);
    settings::SaveSetting(kSettingsApp, kConfig, QStringLiteral("FreqADC"), settingsText::wholeText(s.FreqADC));
    SaveConfig();
    if (host_.RefreshToolbarMainMenu)
        host_.RefreshToolbarMainMenu();
    // No panel of the status bar may still describe the record cleared (its path, its date).
    if (host_.RefreshStatusBar)
        host_.RefreshStatusBar();
    commands::RecountAll();
    // Set only at the end, past each refusal, and it also lifts the mark an earlier refused Apply
    // left.
    accepted_ = true;
    unsetCursor();
}

void frmSetupRec::takeShownTab()
{
    // The tab shown is the mode; the fields as they stand (a field that holds no usable number leaves
    // the value last worked out).
    shown_.SolidMode = solidTabShown();
    const int refresh = cmbTimeRefresh->currentIndex();
    if (refresh >= 0)
        shown_.TimeRefresh = refreshValues()[static_cast<std::size_t>(refresh)];
    // Called after the refresh time is taken, because it ends in showRefreshBlock, which uses that
    // time.
    AccountData();
    shown_.FreqADC = sliderFreq(sldFreq->value());
}

void frmSetupRec::cmdOK_Click()
{
    cmdApply_Click();
    // During a measurement cmdApply_Click returns without touching accepted_, which may still be
    // true from Form_Load; the second test keeps the dialog open then.
    if (accepted_ && !locked())
        close();
}

void frmSetupRec::cmdCancel_Click()
{
    // The edits were never in force: closing leaves the set-up as it was applied.
    close();
}

void frmSetupRec::closeEvent(QCloseEvent *event)
{
    // Closed by its title bar: as Cancel.
    releaseInstance();
    QWidget::closeEvent(event);
}
