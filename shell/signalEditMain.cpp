// The main window's signal editing commands: they ask, call the edits of views/signal/signalEdit
// and recompute.
#include "shell/frmMain.h"

#include "core/libraryBinding.h"
#include "core/modConfig.h"
#include "core/modValue.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings/settings.h"
#include "reports/frmWait.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"
#include "views/signal/signalEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QProgressBar>

namespace {

// The hourglass while a command runs.
class WaitPointer {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; the destructor
    // gives it on every way out of the scope.
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take another command's pointer off the
    // stack.
    WaitPointer(const WaitPointer &) = delete;
    WaitPointer &operator=(const WaitPointer &) = delete;
};

} // namespace

// An unusable selection ends the command silently, a refused one with its reason; only then is the
// user asked. Any answer but Yes leaves the samples alone.
void frmMain::mnuSignalDelete_Click()
{
    MeasurementState &s = modValue;
    if (!signaledit::usableSelection(s))
        return;
    if (const auto refusal = signaledit::deleteRefusal(s)) {
        dialogs::MsgBox(*refusal, dialogs::vbExclamation, QStringLiteral("Удаление"));
        return;
    }
    if (dialogs::MsgBox(QStringLiteral("Удалить выделенный диапазон во всех каналах?"),
                        dialogs::vbYesNo + dialogs::vbExclamation, QStringLiteral("Удаление")) != dialogs::vbYes)
        return;
    {
        // The inner block limits the hourglass to the edit: it is gone before the recount, and
        // also when the edit reports failure.
        const WaitPointer hourglass;
        if (!signaledit::deleteSelection(s))
            return;
    }
    commands::RecountAll();
}

void frmMain::mnuSignalSmoothly_Click()
{
    {
        const WaitPointer hourglass;
        if (!signaledit::smoothSelection(modValue))
            return;
    }
    commands::RecountAll();
}

void frmMain::mnuSignalZero_Click()
{
    // A failed edit returns here, so neither the recount nor the unsaved mark below happens for
    // it.
    if (!signaledit::zeroSelection(modValue))
        return;
    commands::RecountAll();
    modValue.DataSaved = false;
}

void frmMain::mnuSignalMemory_Click()
{
    // Without a copied range the earlier buffer and the state of the paste item stay as they were.
    auto samples = signaledit::copySelection(modValue);
    if (!samples)
        return;
    SignalBuffer = std::move(*samples);
    setItemEnabled(QStringLiteral("mnuSignalPaste"), -1, true);
    commands::RecountAll();
}

void frmMain::mnuSignalPaste_Click()
{
    // Nothing was ever kept: nothing to paste.
    if (!signaledit::pasteBuffer(modValue, SignalBuffer))
        return;
    commands::RecountAll();
    // Samples of another record are in memory now, and on no disk.
    modValue.DataSaved = false;
    modValue.RecordEmpty = false;
}

// Asks for an angle, starting from the one last used, and shifts the first active channel by it.
// No angle in the answer ends the command; one out of range is reported and not stored.
void frmMain::mnuSignalShift_Click()
{
    MeasurementState &s = modValue;
    const QString stored = settings::GetSetting(kSettingsApp, QStringLiteral("Signal"), QStringLiteral("Corner"), QStringLiteral("0"));
    const QString answer = dialogs::InputBox(QStringLiteral("Угол сдвига"), QStringLiteral("Угол сдвига"),
                                             signaledit::shiftPreset(stored));
    const signaledit::ShiftAngle angle = signaledit::parseShiftAngle(answer);
    if (angle.kind == signaledit::ShiftAngle::None)
        return;
    if (angle.kind == signaledit::ShiftAngle::OutOfRange) {
        dialogs::MsgBox(QStringLiteral("Значение угла должно находится в диапазоне от -360 до 360."), dialogs::vbExclamation,
                        QStringLiteral("Угол сдвига"));
        return;
    }
    // Stored before the channel and row checks, so the angle is offered next time even if no shift
    // could be made now.
    settings::SaveSetting(kSettingsApp, QStringLiteral("Signal"), QStringLiteral("Corner"), QString::number(angle.degrees));
    const int32_t c = s.FirstChannelActive;
    // Caps the rows passed on: with 2000000 rows held, n is 1048576. The test below needs n above
    // 0, and the mark count is held within 0..n so it never exceeds the rows given.
    const int32_t n = std::min<int32_t>(rowsHeld(s), 1048576);
    if (c >= 1 && c <= 32 && n > 0)
        dll::ShiftSignal(s.SignalData.data(), n, c, angle.degrees, std::clamp<int32_t>(s.MarkCount, 0, n),
                         s.Marks.data());
    commands::RecountAll();
}

void frmMain::mnuSignalCopyData_Click()
{
    MeasurementState &s = modValue;
    s.WaitInfoText = QStringLiteral("Копирование данных сигнала в буфер обмена");
    frmWait &wait = frmWait::Show(this);
    wait.InitData();
    const int32_t chunks = signaledit::copyChunkCount(s.SignalDataN);
    // At least 1, because a QProgressBar with the range 0..0 shows a busy animation instead of
    // progress. With 5 chunks the maximum is 10.
    wait.ProgressBar->setMaximum(std::max(2 * chunks, 1));
    int progress = 0;
    signaledit::CopyCallbacks callbacks;
    // Handling events between chunks lets the wait window take clicks, so it may be cancelled or
    // closed while the copy runs.
    callbacks.chunkDone = [] { frmWait::DoEvents(); };
    // Looks the window up again instead of using `wait`, which may be gone after the events were
    // handled; a closed window counts as cancelled.
    callbacks.cancelled = [&] {
        if (modValue.WaitCancel || !frmWait::instance())
            return true;
        // Capped at the maximum, since QProgressBar ignores values outside its range.
        frmWait::instance()->ProgressBar->setValue(std::min(++progress, frmWait::instance()->ProgressBar->maximum()));
        return false;
    };
    const QString text = signaledit::copyValuesText(s, callbacks);
    if (frmWait *w = frmWait::instance())
        w->ProgressBar->setValue(w->ProgressBar->maximum());
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(text);
    if (s.WaitShown)
        frmWait::Unload();
}

void frmMain::mnuSetupReAccount_Click()
{
    // Refused while a measurement runs, however it is reached.
    if (measurementRunning())
        return;
    // Cutting comes first so that the recount works on the record as cut.
    modRecount::CutToRevolutions();
    commands::RecountAll();
}
