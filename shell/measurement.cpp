#include "shell/measurement.h"

#include "core/libraryBinding.h"
#include "core/modError.h"
#include "core/modValue.h"
#include "core/oledate.h"
#include "platform/dialogs/dialogs.h"
#include "reports/notice.h"
#include "setup/acquisitionSetup.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"
#include "shell/overload.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace modMeasurement {

namespace {

RecordMode &recordMode()
{
    static RecordMode mode;
    return mode;
}

bool g_ticking = false;
// The kind of the measurement that runs, fixed at its start: the tick and the stop go by it, never by
// what SolidMode holds by then.
bool g_solidRun = false;

// The record in memory becomes n samples long: another record for the views' own windows, the
// selection goes, the shown time window covers the record (the oscillogram, when open, starts again
// at 1:1 as after opening a file), and the duration follows.
void setRecordLength(int32_t n)
{
    MeasurementState &s = modValue;
    ++s.RecordSerial;
    s.SignalDataN = n;
    s.SelectBegin = 0;
    s.SelectEnd = 0;
    s.SignalBegin = 1;
    s.SignalEnd = n;
    if (s.FreqDescR > 0)
        s.RecordDuration = static_cast<double>(n) / s.FreqDescR;
    commands::callView(commands::ViewMethod::SignalResetZoom);
}

// The stop of a live measurement whose stream had written `acquired` rows (taken before the last
// copy, so all of them are in the sample matrix, from row 1). Before the window is full the rows
// past them hold no measured values (the stream's first-block means): the record keeps the rows
// acquired alone, so the views, the read-outs and a save all see just those.
void keepAcquiredRows(int32_t acquired)
{
    MeasurementState &s = modValue;
    // A full window, or no block at all (nothing measured to keep): the window stays as it is.
    if (acquired < 1 || acquired >= s.SignalDataN)
        return;
    s.LiveWindowN = s.SignalDataN;
    s.ShortRecordN = acquired;
    setRecordLength(acquired);
}

// A start that does not go ahead: the command unchecked and the button released again.
void refuseStart(MeasurementSeam &main)
{
    main.setRecordChecked(false);
    main.setRecordButtonPressed(false);
    main.RefreshToolbarMainMenu();
}

// The live start: the stream keeps the latest `rows` frames.
int32_t startLive(char *serial, int32_t rows)
{
    MeasurementState &s = modValue;
    // The stream takes no block larger than its window.
    const int32_t block = std::clamp(s.RefreshBlock, 1, std::max(rows, 1));
    return dll::StartPotok(s.ChannelOnCount, s.ChannelOn.data(), s.ChannelVolume.data(), rows, &s.FreqDescR,
                           block, s.InputMode, s.SynchroAdType, s.SynchroAdMode, s.SynchroAdChannel,
                           s.SynchroAdPorog, serial, s.ChannelDifferential);
}

void rateFromAcquisition()
{
    MeasurementState &s = modValue;
    s.FreqDesc = s.FreqDescR;
    if (s.SignalDataN > 0)
        s.StepDesc = static_cast<double>(s.FreqDescR) / s.SignalDataN;
}

// The stop, on the tick after it was asked for; `streamStatus` is a failed stream's copy status,
// `acquired` the rows the stream had written before the last copy.
void stop(MeasurementSeam &main, int32_t streamStatus, int32_t acquired)
{
    MeasurementState &s = modValue;
    main.setWaitCursor(true);
    main.setTimersRunning(false);
    main.RestoreIconToTask();
    // The overload and gap notice warns while the measurement runs; it goes with the run, before
    // any message of the stop (errors, a record held in memory and its save dialog).
    CloseNotice();

    const bool solid = g_solidRun && recordMode().installed();
    int32_t status;
    if (solid) {
        status = recordMode().stop(main);
    } else {
        s.FileDateTime = oledate::now();
        status = dll::StopPotok();
    }
    if (status != 0) {
        // The number, and on a second line what happened where the record can say it.
        QString text = QStringLiteral("Error: ") + QString::number(status);
        const QString detail = solid && recordMode().stopDetail ? recordMode().stopDetail() : QString();
        if (!detail.isEmpty())
            text += QLatin1Char('\n') + detail;
        dialogs::MsgBox(text, dialogs::vbCritical, QStringLiteral("Varnetrix"));
    }
    if (streamStatus > 0)
        dialogs::MsgBox(streamErrorText(streamStatus), dialogs::vbCritical, QStringLiteral("Varnetrix"));

    // A record's last page was read back at the page scale, with the rate of that page.
    if (!solid) {
        keepAcquiredRows(acquired);
        rateFromAcquisition();
    }

    if (s.StatusFilterBienie)
        FilterRunoutSensors();
    // The record in memory is now the run's: its marks and speed, as the opening of a file finds
    // them, for the status bar and the protocols whatever windows are open.
    commands::FindTachometerMarks();

    main.ActivateElements(true);
    main.setRecordEnabled(true);
    if (!solid)
        s.DataSaved = false;
    s.BlockSizeFFT = s.BlockSizeFFTa;
    main.setWaitCursor(false);
    // The running state, the record date and the saved state changed.
    main.RefreshToolbarMainMenu();
    main.RefreshStatusBar();
    emit MeasurementControl::instance().runningChanged(false);
}

} // namespace

int32_t FilterRunoutSensors()
{
    MeasurementState &s = modValue;
    ShowNotice(QStringLiteral("Подождите, идет фильтрация сигналов датчиков биения ..."), QString(), QString());
    const int32_t result = dll::FilterSensorBienie(s.ChannelOn.data(), s.ChannelType.data(), rowsHeld(s),
                                                   s.SpectrRe.data(), s.SpectrIm.data(), s.SignalData.data(),
                                                   s.FreqDesc);
    CloseNotice();
    // The samples stayed as they were: said so, not passed over as if filtered.
    if (result != 0)
        modError::ShowFilterRefusal(QStringLiteral("Сигналы датчиков биения не отфильтрованы"), result,
                                    QStringLiteral("Varnetrix"));
    return result;
}

MeasurementControl &MeasurementControl::instance()
{
    // Never destroyed: windows may still disconnect from it while the program ends.
    static auto *control = new MeasurementControl;
    return *control;
}

void followRunning(QObject *window, std::function<void()> follow)
{
    QObject::connect(&MeasurementControl::instance(), &MeasurementControl::runningChanged, window,
                     [follow = std::move(follow)](bool) { follow(); });
}

RecordMode setRecordMode(RecordMode mode)
{
    return std::exchange(recordMode(), std::move(mode));
}

void mnuFileRecord_Click(MeasurementSeam &main)
{
    MeasurementState &s = modValue;

    // A running measurement: the command only asks for the stop, which the next tick performs.
    if (main.recordChecked())
        main.setRecordEnabled(false);
    main.setRecordChecked(!main.recordChecked());
    main.RefreshToolbarMainMenu();
    if (!main.recordChecked())
        return;

    if (unsavedDataAtRisk(s)
        && dialogs::MsgBox(QStringLiteral("Данные не сохранены, продолжить?"), dialogs::vbYesNo + dialogs::vbExclamation,
                           QStringLiteral("Внимание"))
               != dialogs::vbYes) {
        refuseStart(main);
        return;
    }

    // The run measures with the user's set-up: one held apart while a record described by a table
    // made up for it is shown (a WAVE file) is put in force before anything reads the channel
    // table, and back apart when the start does not go ahead, so that the record shown keeps its own.
    std::optional<UserSetup> shownSetup;
    const int32_t shownBegin = s.SignalBegin, shownEnd = s.SignalEnd;
    if (s.UserSetupHeld) {
        exchangeUserSetup(*s.UserSetupHeld, s);
        shownSetup = std::move(s.UserSetupHeld);
        s.UserSetupHeld.reset();
        s.SignalBegin = 1;
        s.SignalEnd = s.SignalDataN;
    }
    // The run is made with the applied set-up (the one the recording setup shows and the settings
    // store keeps), its derived values worked out, whatever record was shown before: the rows and the
    // rates of that record (a file opened, a live record stopped short) are no set-up. A start that
    // does not go ahead puts that record's values back.
    const acquisition::FieldsInForce shownFields(s);
    int32_t setupRows = 0;
    if (s.Applied) {
        acquisition::putInForce(s, *s.Applied);
        setupRows = acquisition::rowsOf(*s.Applied);
    }
    const int32_t rowsShown = s.SignalDataN;
    if (setupRows >= 1)
        s.SignalDataN = setupRows;
    const auto refuse = [&] {
        shownFields.restore(s);
        if (shownSetup) {
            exchangeUserSetup(*shownSetup, s);
            s.UserSetupHeld = std::move(shownSetup);
            s.SignalBegin = shownBegin;
            s.SignalEnd = shownEnd;
            main.RefreshToolbarChannels();
        }
        refuseStart(main);
    };
    if (shownSetup)
        main.RefreshToolbarChannels();

    const bool solid = s.SolidMode;
    // From here the samples in memory become the run's: a page of the continuous record (its
    // header says so) or the live cyclic window. A start that does not go ahead keeps what was loaded.
    const bool loadedBefore = s.SolidRecordLoaded;
    s.SolidRecordLoaded = solid;
    if (solid && (!recordMode().installed() || !recordMode().prepare(main))) {
        s.SolidRecordLoaded = loadedBefore;
        refuse();
        return;
    }

    const int32_t blockSizeBefore = s.BlockSizeFFT;
    s.SelectBegin = 0;
    s.SelectEnd = 0;
    s.BlockSizeFFT = s.BlockSizeFFTr;

    char serial[17] = {};
    g_solidRun = solid;
    const int32_t liveRows = setupRows >= 1 ? setupRows : liveWindowRows(s);
    const int32_t status = solid ? recordMode().start(main, serial) : startLive(serial, liveRows);

    if (status != 0) {
        modError::ShowLibraryError(status);
        // Nothing runs: the analysis goes on with the block size it had.
        s.BlockSizeFFT = blockSizeBefore;
        s.SolidRecordLoaded = loadedBefore;
        refuse();
        return;
    }
    s.E140SerialNumber = dll::fromAnsi(serial, 16);
    // The run's frames are another record than the one in memory before the start (nor is it cut:
    // a cut's revolutions were those of the record before); a record's ring holds its frames
    // undecimated.
    ++s.RecordSerial;
    s.NumberRotorCut = 0;
    s.RecordEmpty = false;
    if (solid) {
        s.SolidPageScale = 1;
        s.PageFirstFrame = 0;
    }
    // The live frames replace the samples in memory: no file holds them until they are saved (a
    // continuous record names its own file), and until the stop dates them they carry the start's
    // date, not the date of the record they replace (nor none at all).
    if (!solid) {
        main.setDataFilePath(QString());
        s.FileDateTime = oledate::now();
    }
    // A record of other rows than the one shown before: the views' windows start again over it.
    if (s.SignalDataN != rowsShown || liveRows != s.SignalDataN)
        setRecordLength(solid ? s.SignalDataN : liveRows);
    s.LiveWindowN = s.ShortRecordN = 0;
    // The marks and the speed found in the record before are not this run's: none is known until
    // they are found in its frames.
    s.MarkCount = 0;
    s.RotorSpeedText.clear();
    rateFromAcquisition();
    main.ActivateElements(false);
    main.setTimersRunning(true);
    if (loadedBefore != s.SolidRecordLoaded)
        main.RefreshToolbarMainMenu(); // the paging bar of a record loaded before goes, or comes
    main.RefreshStatusBar();
    emit MeasurementControl::instance().runningChanged(true);
}

void Timer1_Timer(MeasurementSeam &main)
{
    if (g_ticking)
        return;
    g_ticking = true;
    struct Reset {
        ~Reset() { g_ticking = false; }
    } reset;

    MeasurementState &s = modValue;
    int32_t streamStatus = 0, acquired = 0;
    const bool solid = g_solidRun && recordMode().installed();
    if (solid) {
        const int32_t pageBefore = s.BlockNumber;
        if (recordMode().copy(main)) {
            main.setRecordChecked(false);
            main.RefreshToolbarMainMenu();
        } else if (s.BlockNumber != pageBefore) {
            main.RefreshToolbarMainMenu(); // the page field shows the page being recorded
        }
    } else {
        acquired = dll::FilledRowsPotok();
        streamStatus = dll::CopySignalData(s.SignalData.data());
        // A stream that ended with an error delivers nothing new: stop instead of showing old frames as live.
        if (streamStatus != 0 && main.recordChecked()) {
            main.setRecordChecked(false);
            main.RefreshToolbarMainMenu();
        }
    }

    modOverload::CheckOverloadClearance();

    if (!main.recordChecked())
        stop(main, streamStatus, acquired);

    modRecount::RecountAll();
}

int32_t refreshBlock(float timeRefresh, int32_t freqDescR)
{
    const double frames = static_cast<double>(timeRefresh) * freqDescR;
    // Fewer than two frames per period (or none at all): the smallest block, one frame.
    if (!std::isfinite(frames) || frames < 2)
        return 1;
    return static_cast<int32_t>(std::min(std::exp2(std::floor(std::log2(frames))), 1073741824.0));
}

void AccountRefreshBlock()
{
    MeasurementState &s = modValue;
    s.RefreshBlock = refreshBlock(s.TimeRefresh, s.FreqDescR);
}

QString streamErrorText(int32_t status)
{
    QString step;
    switch (status - 27) {
    case 1: step = QStringLiteral("STOP_ADC"); break;
    case 2: step = QStringLiteral("ReadData"); break;
    case 3: step = QStringLiteral("GetOverlappedResult"); break;
    case 6: step = QStringLiteral("START_ADC"); break;
    case 7: step = QStringLiteral("CancelIo"); break;
    default: break;
    }
    QString text = QStringLiteral("Error #") + QString::number(status) + QLatin1Char('\n')
                   + QStringLiteral("Ошибка выполнения потока сбора данных");
    if (!step.isEmpty())
        text += QLatin1Char('\n') + step;
    return text;
}

} // namespace modMeasurement
