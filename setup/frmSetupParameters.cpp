/*
 * Edits the program's general parameters on four tabs: switches, processing values, reminders with
 * their gap limits, and colours. Two tables drive most of the work, linking a widget to a member
 * of modValue and to its settings key, so that loading and applying walk the same rows. Form_Load
 * fills the widgets and cmdApply_Click writes them back within one settings batch, then refreshes
 * the toolbar and starts a recount. Sampling rate and pole count are special: a running
 * measurement locks them, and a change also updates values derived from them. The last used tab is
 * stored at once, without Apply.
 */
#include "setup/frmSetupParameters.h"

#include "core/dialogParts.h"
#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "core/settingLimits.h"
#include "core/settingsText.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "setup/storeWarning.h"
#include "shell/commandTable.h"
#include "shell/measurement.h"
#include "shell/modRecount.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace setupParameters {

// An empty result tells the caller to keep the present setting; the gap limits use it that way.
std::optional<int32_t> wholeOf(const QString &text)
{
    return dialogparts::fieldWhole(text);
}

// Reads the sampling rate with the shared rate limits as its bounds, so this dialog holds no range
// of its own.
std::optional<int32_t> freqDescOf(const QString &text)
{
    return dialogparts::fieldWhole(text, settinglimits::kRateMin, settinglimits::kRateMax);
}

// Reads the pole count with 3 as the lower bound. A count equal to the current one also gives no
// value, which spares Apply from deriving the rotor speed again. Unusable text is an empty
// optional, never equal to a number, and so reaches the last return as it is.
std::optional<int32_t> polusOf(const QString &text, int32_t current)
{
    const std::optional<int32_t> p = dialogparts::fieldWhole(text, 3);
    if (p == current)
        return std::nullopt;
    return p;
}

// Synchronous speed in revolutions per minute: 120 times the mains frequency, divided by the
// number of poles. With 50 Hz and 4 poles, 6000 / 4 gives 1500. The product is formed in 64 bits
// because 32 bits would overflow from a frequency of 17895698 on. polus must not be 0; polusOf
// provides for that with its lower bound.
double freqRotorN(int32_t freqSety, int32_t polus)
{
    return static_cast<double>(static_cast<int64_t>(freqSety) * 120) / polus;
}

// The row number is also the number of the swatch and label on the colours tab, so the order here
// is the order on screen. The loops over the colours run to a literal 11 and SelectColor checks
// against 10; a new row means changing those as well. A changed key would no longer find the
// colour a user has stored.
const std::array<ColorRow, 11> &colorRows()
{
    static const std::array<ColorRow, 11> rows = {{
        {"Линия срабатывания отметчика", "ColorLineOtmetchick", &MeasurementState::ColorLineOtmetchick},
        {"Линия порога срабатывания отметчика", "ColorLinePorogOtmetchick", &MeasurementState::ColorLinePorogOtmetchick},
        {"Вертикальная линия центра сигнала", "ColorLineCenterSignal", &MeasurementState::ColorLineCenterSignal},
        {"Горизонтальная линия нуля сигнала", "ColorLineY0Signal", &MeasurementState::ColorLineY0Signal},
        {"Сетка", "ColorGrid", &MeasurementState::ColorGrid},
        {"Линия порога срабатывания синхронизации", "ColorLineSynchro", &MeasurementState::ColorLineSynchro},
        {"Карсет каскада спектров", "ColorCarsetSpectrum", &MeasurementState::ColorCarsetSpectrum},
        {"Шрифт", "ColorText", &MeasurementState::ColorText},
        {"Горизонтальная линия начальной точки положения вала", "ColorBeginPoint", &MeasurementState::ColorBeginPoint},
        {"Линии ориентриры - Гармоники", "ColorLinesGarmonic", &MeasurementState::ColorLinesGarmonic},
        {"Линии ориентриры - Проверочные частоты", "ColorLinesProbeFreq", &MeasurementState::ColorLinesProbeFreq},
    }};
    return rows;
}

QString resetQuestion()
{
    return QStringLiteral("Удалить все настройки и восстановить все параметры по умолчанию?");
}

QString resetDone()
{
    return QStringLiteral("Настройки удалены и восстановлены все параметры по умолчанию,") + QLatin1Char('\n') +
           QStringLiteral("необходимо перезапустить программу.");
}

} // namespace setupParameters

namespace {

using namespace setupParameters;

const QString kParameters = QStringLiteral("Parameters");

// Writes to the section "Parameters". The value arrives as finished text, so the caller picks the
// conversion, boolText for switches or wholeText for numbers.
void saveParameter(const char *key, const QString &text)
{
    settings::SaveSetting(kSettingsApp, kParameters, QString::fromLatin1(key), text);
}

// The Boolean switches: the check box, the state's member and its key of section Parameters.
struct SwitchRow {
    // Pointers to members rather than to objects let one static table serve whichever dialog
    // instance exists; the code joins them with this->*row.box and s.*row.value.
    QCheckBox *frmSetupParameters::*box;
    bool MeasurementState::*value;
    const char *key;
};

// Form_Load and cmdApply_Click both walk this table, so a new switch needs a row here and a check
// box made in the constructor; a row whose box was never created would be used through a null
// pointer. chkClearData is handled apart from the table because its member is a number, not a
// bool.
const std::array<SwitchRow, 14> &switchRows()
{
    using F = frmSetupParameters;
    using S = MeasurementState;
    static const std::array<SwitchRow, 14> rows = {{
        {&F::chkVisibleChannels, &S::VisibleChannels, "VisibleChannels"},
        {&F::chkColorType, &S::ColorType, "ColorType"},
        {&F::chkFileLastLoad, &S::FileLastLoad, "FileLastLoad"},
        {&F::chkAutoY0, &S::AutoY0, "AutoY0"},
        {&F::chkViewRealTime, &S::ViewRealTime, "ViewRealTime"},
        {&F::chkAccountOffset, &S::AccountOffset, "AccountOffset"},
        {&F::chkStatusFilterConst, &S::StatusFilterConst, "StatusFilterConst"},
        {&F::chkStatusFilterBienie, &S::StatusFilterBienie, "StatusFilterBienie"},
        {&F::chkSignalParameterMax, &S::SignalParameterMax, "SignalParameterMax"},
        {&F::chkReminderConvertFile, &S::ReminderConvertFile, "ReminderConvertFile"},
        {&F::chkReminderOverload, &S::ReminderOverload, "ReminderOverload"},
        {&F::chkReminderClearenceMin, &S::ReminderClearenceMin, "ReminderClearenceMin"},
        {&F::chkReminderClearenceMax, &S::ReminderClearenceMax, "ReminderClearenceMax"},
        {&F::chkReminderFileSave, &S::ReminderFileSave, "ReminderFileSave"},
    }};
    return rows;
}

// The colour number holds red in its lowest byte, the reverse of the usual RRGGBB notation. For
// example 0xFF8000 gives red 0, green 128 and blue 255. Bits above the third byte are ignored.
QColor colorOf(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

// Builds the tabs without loading values. Form_Load relies on every box, field and swatch made
// here.
frmSetupParameters::frmSetupParameters(QWidget *owner, Host host) : QWidget(owner, Qt::Dialog), host_(std::move(host))
{
    setObjectName(QStringLiteral("frmSetupParameters"));
    setWindowTitle(QStringLiteral("Параметры"));
    setAttribute(Qt::WA_DeleteOnClose);

    SSTab1 = new QTabWidget(this);
    // Makes a named check box and appends it to the tab's layout, so the order of the calls below
    // is the order on screen.
    auto check = [](QWidget *tab, QVBoxLayout *layout, const char *name, const char *caption) {
        auto *c = new QCheckBox(QString::fromUtf8(caption), tab);
        c->setObjectName(QString::fromLatin1(name));
        layout->addWidget(c);
        return c;
    };
    // Makes a number field but does not place it, as the callers put it in a grid or beside a
    // check box.
    auto numeric = [](QWidget *tab, const char *name) {
        auto *e = new QLineEdit(tab);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedWidth(90);
        dialogparts::numberField(e);
        return e;
    };

    // The tab pages start without a parent; addTab further down hands them to the tab widget,
    // which then owns them.
    auto *general = new QWidget;
    auto *g = new QVBoxLayout(general);
    chkVisibleChannels = check(general, g, "chkVisibleChannels", "Скрывать отключенные каналы");
    chkColorType = check(general, g, "chkColorType", "Цветовое различие типа каналов");
    chkFileLastLoad = check(general, g, "chkFileLastLoad", "Автоматическая загрузка последнего файла");
    chkAutoY0 = check(general, g, "chkAutoY0", "Автоматическое центрирование нулевой оси сигнала");
    chkViewRealTime = check(general, g, "chkViewRealTime", "Отображение действительного времени в осциллограмме сигнала");
    g->addStretch(1);

    auto *processing = new QWidget;
    auto *p = new QVBoxLayout(processing);
    chkStatusFilterBienie = check(processing, p, "chkStatusFilterBienie", "Фильтрация сигналов биения вала (0-20 Гц)");
    chkStatusFilterConst = check(processing, p, "chkStatusFilterConst", "Фильтрация постоянной составляющей в сигналах");
    chkAccountOffset = check(processing, p, "chkAccountOffset", "Учитывать начальное смещение в сигналах биения вала");
    chkSignalParameterMax = check(processing, p, "chkSignalParameterMax", "Вывод максимальных значений параметров сигнала");
    chkClearData = check(processing, p, "chkClearData", "Очистка предыдущих данных при непрерывном сборе");
    auto *numbers = new QGridLayout;
    txtFreqDesc = numeric(processing, "txtFreqDesc");
    txtPolus = numeric(processing, "txtPolus");
    numbers->addWidget(new QLabel(QStringLiteral("Частота дескритизации, Гц"), processing), 0, 0);
    numbers->addWidget(txtFreqDesc, 0, 1);
    numbers->addWidget(new QLabel(QStringLiteral("Количество полюсов ротора генератора"), processing), 1, 0);
    numbers->addWidget(txtPolus, 1, 1);
    numbers->setColumnStretch(0, 1);
    p->addLayout(numbers);
    p->addStretch(1);

    auto *reminders = new QWidget;
    auto *r = new QVBoxLayout(reminders);
    chkReminderFileSave = check(reminders, r, "chkReminderFileSave", "Необходимость сохранения файла");
    auto *minRow = new QHBoxLayout;
    // Made directly instead of with check, which would give the box a line of its own; here it
    // shares a row with its limit field.
    chkReminderClearenceMin = new QCheckBox(QStringLiteral("Возможность задевания датчика о вал"), reminders);
    txtClearenceMin = numeric(reminders, "txtClearenceMin");
    txtClearenceMin->setToolTip(QStringLiteral("Величина минимального зазора, мкм"));
    minRow->addWidget(chkReminderClearenceMin, 1);
    minRow->addWidget(txtClearenceMin);
    r->addLayout(minRow);
    auto *maxRow = new QHBoxLayout;
    chkReminderClearenceMax = new QCheckBox(QStringLiteral("Возможность нахождения вала вне измеряемого диапазона"), reminders);
    txtClearenceMax = numeric(reminders, "txtClearenceMax");
    txtClearenceMax->setToolTip(QStringLiteral("Величина максимального зазора, мкм"));
    maxRow->addWidget(chkReminderClearenceMax, 1);
    maxRow->addWidget(txtClearenceMax);
    r->addLayout(maxRow);
    chkReminderOverload = check(reminders, r, "chkReminderOverload", "Перегрузка в данных сигнала");
    chkReminderConvertFile = check(reminders, r, "chkReminderConvertFile", "Конвертация файлов предыдущих версий");
    r->addStretch(1);

    auto *colours = new QWidget;
    auto *c = new QGridLayout(colours);
    for (int i = 0; i < 11; ++i) {
        auto *swatch = new QLabel(colours);
        swatch->setObjectName(QStringLiteral("pctColor%1").arg(i));
        swatch->setFixedSize(40, 16);
        swatch->setFrameShape(QFrame::Box);
        // The label paints its palette's window colour only with this on, and setSwatch shows the
        // colour in that way.
        swatch->setAutoFillBackground(true);
        swatch->setCursor(Qt::PointingHandCursor);
        // Without tracking, move events arrive only while a button is held, and the underline
        // would not follow a hovering mouse.
        swatch->setMouseTracking(true);
        swatch->installEventFilter(this);
        auto *label = new QLabel(QString::fromUtf8(colorRows()[static_cast<std::size_t>(i)].caption), colours);
        label->setObjectName(QStringLiteral("Label1%1").arg(i));
        label->setCursor(Qt::PointingHandCursor);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        c->addWidget(swatch, i, 0);
        c->addWidget(label, i, 1);
        // Swatch and label are appended in the same pass, which keeps equal indexes in both lists
        // for one colour row.
        pctColor.push_back(swatch);
        Label1.push_back(label);
    }
    cmdSelectColorType = new QPushButton(QStringLiteral("Типы"), colours);
    cmdSelectColorType->setAutoDefault(false);
    connect(cmdSelectColorType, &QPushButton::clicked, this, [this] { cmdSelectColorType_Click(); });
    c->addWidget(cmdSelectColorType, 11, 1, Qt::AlignRight);
    c->setColumnStretch(1, 1);

    SSTab1->addTab(general, QStringLiteral("Общие"));
    SSTab1->addTab(processing, QStringLiteral("Обработка"));
    SSTab1->addTab(reminders, QStringLiteral("Напоминание"));
    SSTab1->addTab(colours, QStringLiteral("Цвета"));
    // Connected after the tabs are added. The first addTab makes a tab current and emits
    // currentChanged, which would otherwise store tab 0 over the remembered one before Form_Load
    // reads it.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] { SSTab1_Click(); });

    cmdReset = new QPushButton(QStringLiteral("Сброс"), this);
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(SSTab1);
    outer->addLayout(dialogparts::applyOkCancel(this, cmdReset));

    // A measurement owns the rate and the pole count: at its start the two fields show the values it
    // runs with and lock; at its stop they show those of the data it left and are free again.
    modMeasurement::followRunning(this, [this] {
        // This replaces whatever the user has typed and not yet applied, so the fields never lock
        // on a rate or pole count that is not in use.
        txtFreqDesc->setText(QString::number(modValue.FreqDesc));
        txtPolus->setText(QString::number(modValue.Polus));
        LockWhileMeasuring();
    });
}

// The load step is passed along with the factory, which moves host into the dialog and so may run
// once per call.
frmSetupParameters *frmSetupParameters::Show(QWidget *owner, Host host)
{
    return showOne([owner, &host] { return new frmSetupParameters(owner, std::move(host)); },
                   &frmSetupParameters::Form_Load);
}

// Keeps the colour number in swatch_ and paints it on the label. modValue still has the old colour
// until Apply, so closing without Apply drops the choice.
void frmSetupParameters::setSwatch(int index, int32_t colour)
{
    swatch_[static_cast<std::size_t>(index)] = colour;
    QLabel *s = pctColor[static_cast<std::size_t>(index)];
    QPalette pal = s->palette();
    pal.setColor(QPalette::Window, colorOf(colour));
    s->setPalette(pal);
}

// Copies the state into the widgets, then restores the tab and sets the lock.
void frmSetupParameters::Form_Load()
{
    const MeasurementState &s = modValue;
    for (const SwitchRow &row : switchRows())
        (this->*row.box)->setChecked(s.*row.value);
    chkClearData->setChecked(s.SolidClerData != 0);
    txtFreqDesc->setText(QString::number(s.FreqDesc));
    txtPolus->setText(QString::number(s.Polus));
    txtClearenceMin->setText(QString::number(s.ValueClearenceMin));
    txtClearenceMax->setText(QString::number(s.ValueClearenceMax));
    for (int i = 0; i < 11; ++i)
        setSwatch(i, s.*(colorRows()[static_cast<std::size_t>(i)].value));
    // An empty callback counts as "not available"; the test before the call also prevents the
    // exception an empty std::function throws.
    const bool types = host_.colorTypeAvailable && host_.colorTypeAvailable();
    cmdSelectColorType->setEnabled(types);
    const std::optional<int32_t> tab = settingsText::toWhole(
        settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ParametersTab"), QStringLiteral("0")));
    // Selecting the restored tab would otherwise emit currentChanged and make SSTab1_Click write
    // back the value just read.
    const QSignalBlocker block(SSTab1);
    // The stored number is checked against the tabs that exist: with four tabs, 3 opens the last,
    // while 4, -1 or text that is no number opens the first.
    SSTab1->setCurrentIndex(tab && *tab >= 0 && *tab < SSTab1->count() ? *tab : 0);
    LockWhileMeasuring();
}

// Sets both fields from the present running state, so it serves to lock and to free them, and
// calling it again does no harm.
void frmSetupParameters::LockWhileMeasuring()
{
    const bool running = modRecount::measurementRunning();
    txtFreqDesc->setEnabled(!running);
    txtPolus->setEnabled(!running);
}

// Stored as soon as the tab changes, so the choice is remembered even if the dialog is then
// cancelled.
void frmSetupParameters::SSTab1_Click()
{
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ParametersTab"),
                          settingsText::wholeText(SSTab1->currentIndex()));
}

void frmSetupParameters::SelectColor(int index)
{
    // Guards the array access in setSwatch; the valid rows are 0 to 10.
    if (index < 0 || index > 10)
        return;
    // Opens the colour dialog on the colour now shown. An empty result means no choice was made,
    // and the swatch stays as it is.
    const std::optional<int32_t> chosen = dialogs::ColorDialog(swatch(index), QString());
    if (chosen)
        setSwatch(index, *chosen);
}

// Goes over all labels, so underlining one also clears the one before. An index outside 0 to 10
// would clear them all.
void frmSetupParameters::UnderLineLabelColor(int index)
{
    for (int i = 0; i < 11; ++i) {
        QFont f = Label1[static_cast<std::size_t>(i)]->font();
        f.setUnderline(i == index);
        Label1[static_cast<std::size_t>(i)]->setFont(f);
    }
}

// Takes the fields over in groups: switches, rate, pole count, gap limits, colours. A number field
// without a usable value leaves its setting alone and does not stop the rest. Toolbar and recount
// follow once modValue is complete.
void frmSetupParameters::cmdApply_Click()
{
    MeasurementState &s = modValue;
    {
    settings::Batch batch; // one write of the store
    // The switches.
    for (const SwitchRow &row : switchRows()) {
        // The member is set first and the stored text is made from it, so state and store cannot
        // differ.
        s.*row.value = (this->*row.box)->isChecked();
        saveParameter(row.key, settingsText::boolText(s.*row.value));
    }
    s.SolidClerData = chkClearData->isChecked() ? 1 : 0;
    saveParameter("SolidClerData", settingsText::wholeText(s.SolidClerData));
    // The sampling frequency; without samples there is no line spacing to derive. While a
    // measurement runs, its rate and the rotor it was set up for stay as they are (the stop makes
    // the library's rate FreqDesc).
    const bool running = modRecount::measurementRunning();
    // While a measurement runs the field is not even read. Rate and pole count go into modValue
    // alone; this method writes no settings key for them.
    if (const std::optional<int32_t> f = running ? std::nullopt : freqDescOf(txtFreqDesc->text())) {
        s.FreqDesc = *f;
        s.FreqDescR = *f;
        // The step is the rate divided by the number of samples: 2000 Hz over 4000 samples gives
        // 0.5 Hz between spectrum lines.
        if (s.SignalDataN > 0)
            s.StepDesc = static_cast<double>(*f) / s.SignalDataN;
    }
    // The pole count, with the rotor speed it gives.
    if (const std::optional<int32_t> poles = running ? std::nullopt : polusOf(txtPolus->text(), s.Polus)) {
        s.Polus = *poles;
        // Derived from the new count and the present FreqSety. With 50 Hz and 20 poles the speed
        // is 300 revolutions per minute, and the next line turns it into 5 per second, the
        // frequency of the first harmonic.
        s.FreqRotorN = freqRotorN(s.FreqSety, *poles);
        s.FreqOneGarmonic = s.FreqRotorN / 60.0;
    }
    // The gap limits.
    if (const std::optional<int32_t> v = wholeOf(txtClearenceMin->text())) {
        // The two limits are handled separately, so an unusable text in one does not keep the
        // other from being stored.
        s.ValueClearenceMin = *v;
        saveParameter("ValueClearenceMin", settingsText::wholeText(*v));
    }
    if (const std::optional<int32_t> v = wholeOf(txtClearenceMax->text())) {
        s.ValueClearenceMax = *v;
        saveParameter("ValueClearenceMax", settingsText::wholeText(*v));
    }
    // The colours.
    for (int i = 0; i < 11; ++i) {
        const ColorRow &row = colorRows()[static_cast<std::size_t>(i)];
        // Colours are stored on each Apply, changed or not, under the section "Color" rather than
        // "Parameters".
        s.*(row.value) = swatch(i);
        settings::SaveSetting(kSettingsApp, QStringLiteral("Color"), QString::fromLatin1(row.key),
                              settingsText::wholeText(swatch(i)));
    }
    }
    // Asked after the block has ended and the batch with it, so the answer covers its write, and
    // before the calls below could write something else.
    const bool stored = settings::lastWriteOk();
    // The channel toolbar and every open view show the new switches and colours.
    if (host_.RefreshToolbarChannels)
        host_.RefreshToolbarChannels();
    commands::RecountAll();
    // The warning comes last: the new values are already in force for this session even if they
    // could not be stored.
    storeWarning::showUnless(stored);
}

// Closes even when Apply has warned about the store or has passed over an unusable field.
void frmSetupParameters::cmdOK_Click()
{
    cmdApply_Click();
    close();
}

// Leaves modValue untouched; unapplied edits vanish with the widgets, though the selected tab has
// been stored already.
void frmSetupParameters::cmdCancel_Click()
{
    close();
}

// Deletes the settings in three steps: check that they can be read, ask for confirmation, then
// reset and offer to end the program.
void frmSetupParameters::cmdReset_Click()
{
    // Settings that cannot be read cannot be deleted: the program already runs on its defaults, and
    // a reset now would only seem to have been made (the file would keep them all).
    if (!settings::readOk(kSettingsApp)) {
        ShowSettingsNotRead(settings::storeFolder());
        return;
    }
    if (dialogs::MsgBox(resetQuestion(), dialogs::vbOKCancel + dialogs::vbExclamation, QStringLiteral("Внимание")) !=
        dialogs::vbOK)
        return;
    ResetConfig();
    // The reset is done by the time this box appears, so Cancel does not take it back; it merely
    // keeps the program running. OK closes the main window through the host, if the host gave a
    // callback for it.
    if (dialogs::MsgBox(resetDone(), dialogs::vbOKCancel + dialogs::vbInformation, QStringLiteral("Внимание")) ==
            dialogs::vbOK &&
        host_.unloadMain)
        host_.unloadMain();
}

// Availability is tested again because the button's state dates from Form_Load and may be out of
// date by the time of the click.
void frmSetupParameters::cmdSelectColorType_Click()
{
    if (host_.colorTypeAvailable && host_.colorTypeAvailable() && host_.showColorType)
        host_.showColorType(this);
}

// Makes a swatch and its label act as one target: hovering either underlines the label, and
// releasing the mouse on either opens the colour choice. The event is then passed to the base
// class and not swallowed.
bool frmSetupParameters::eventFilter(QObject *watched, QEvent *event)
{
    // Events arrive while the labels are still being made.
    const int made = static_cast<int>(std::min(Label1.size(), pctColor.size()));
    // Covers only rows that have both widgets, which keeps the index valid in both lists while the
    // constructor is still filling them.
    for (int i = 0; i < made; ++i) {
        if (watched != Label1[static_cast<std::size_t>(i)] && watched != pctColor[static_cast<std::size_t>(i)])
            continue;
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
            UnderLineLabelColor(i);
        else if (event->type() == QEvent::MouseButtonRelease)
            SelectColor(i);
        // A widget belongs to a single row, so the search can stop at the first match.
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// OK and Cancel both call close and so pass through here, as does the title bar; the instance
// needs releasing in this one place.
void frmSetupParameters::closeEvent(QCloseEvent *event)
{
    // A later Show opens the dialog anew, even before this one is deleted.
    releaseInstance();
    QWidget::closeEvent(event);
}
