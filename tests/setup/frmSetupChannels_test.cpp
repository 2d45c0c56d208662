// The channel table window: opening from the channel table, Apply with its refusals, OK, Cancel,
// Reset, type changes, colour kits, differential inputs, the measurement lock, synchronisation, the
// line dialog from a colour box, the printout and the channel command of the main window.
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "setup/frmSetupChannels.h"
#include "setup/setupHost.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/modRecount.h"
#include "tests/support/PdfPrinter.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "views/signal/frmSetupLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The default tells a missing key from one stored with an empty value.
QString stored(const char *section, const QString &key)
{
    return settings::GetSetting(kSettingsApp, QString::fromLatin1(section), key, QStringLiteral("<none>"));
}

// Gives each test four channels on (1 to 4) out of 32, of type 1 with factor 10, and replaces the
// recompute and the toolbar and status bar refreshes with recorders. Tests change the state first
// and call open() afterwards, because the window fills its fields from that state when it opens.
class SetupChannelsTest : public ::testing::Test {
protected:
    // As a member it exists before SetUp and outlives TearDown, so the settings calls of both fall
    // within its lifetime.
    TempSettingsStore store;
    // Read by the menu query at the moment of the call, so a test can change it before or after
    // opening the window.
    bool recording = false;
    int recounts = 0;
    // Keeps the order of the refresh calls as well as their number.
    QStringList refreshes;

    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        for (long i = 1; i <= 32; ++i) {
            s.ChannelOn(i) = i <= 4 ? 1 : 0;
            s.ChannelType(i) = 1;
            s.Ku(i) = 10.0f;
            s.Zero(i) = 0;
            s.ChannelVolume(i) = 0;
            // Channels count from 1, the default colours from 0.
            s.ChannelColor(i) = s.DefaultChannelColors(i - 1);
            s.ChannelLineWidthSignal(i) = 1;
            s.ChannelLineWidthSpectr(i) = 1;
            s.Active(i) = 1;
        }
        for (int t = 0; t <= 9; ++t)
            s.ColorTypeKit(t) = s.ColorTypeKitDefault(t);
        s.FirstChannelActive = 1;
        // The same channel and threshold that Reset puts in its fields; the Reset test therefore
        // stores other values first.
        s.SynchroAdChannel = 32;
        s.SynchroAdPorog = 1000;
        commands::overrideProcedure("RecountAll", [this] { ++recounts; });
        // Answers yes for the recording item alone, and only while `recording` is set; other menu
        // items read as unchecked.
        modRecount::setMenuCheckedQuery(
            [this](const char *item) { return recording && qstrcmp(item, "mnuFileRecord") == 0; });
        // The host is shared and these hooks capture the fixture, so TearDown replaces it with an
        // empty one.
        setuphost::SetupHost &host = setuphost::setupHost();
        host.RefreshToolbarChannels = [this] { refreshes << QStringLiteral("channels"); };
        host.RefreshToolbarMainMenu = [this] { refreshes << QStringLiteral("main"); };
        host.RefreshStatusBar = [this] { refreshes << QStringLiteral("status"); };
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the state it may still use are in place.
        unload();
        setuphost::setupHost() = setuphost::SetupHost();
        modRecount::setMenuCheckedQuery({});
        commands::clearOverrides();
        resetMeasurementState();
    }

    // The reference is good until the window is closed by OK, Cancel or unload(); a later open()
    // builds a new window from the current state.
    frmSetupChannels &open()
    {
        frmSetupChannels *w = frmSetupChannels::Show(nullptr);
        EXPECT_NE(w, nullptr);
        return *w;
    }
    static void unload()
    {
        frmSetupChannels::Unload();
        // Runs the pending deletion at once, since no event loop turns here. Without it a
        // following open() could meet the old window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Goes through the check box itself, so its change signals run as they would for a user; rows
    // count from 1.
    static void check(frmSetupChannels &w, int i, bool on) { w.chkChannel[i]->setChecked(on); }
};

} // namespace

TEST_F(SetupChannelsTest, OpensFromTheChannelTable)
{
    // Channel 2 gets values that differ from the fixture's, so a field filled from another row or
    // from a default would fail its check.
    MeasurementState &s = modValue;
    s.ChannelType(2) = 0;
    s.Ku(2) = 2.5f;
    s.Zero(2) = -12;
    s.Place(2) = QStringLiteral("ВГП");
    s.Direct(2) = QStringLiteral("своё");
    s.SensorName(2) = QStringLiteral("ДВ-1");
    s.ChannelVolume(2) = 2;
    s.Clearance = 1500;
    frmSetupChannels &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Настройка каналов"));
    EXPECT_EQ(w.chkChannel[2]->text(), QStringLiteral("Канал №2"));
    EXPECT_TRUE(w.chkChannel[2]->isChecked());
    EXPECT_FALSE(w.chkChannel[5]->isChecked());
    EXPECT_EQ(w.cmbChannel[2]->currentIndex(), 0);
    // Type 0 brings a default factor of 2 when picked by hand; opening must not trigger that and
    // overwrite 2.5. The text uses a decimal comma.
    EXPECT_EQ(w.txtKu[2]->text(), QStringLiteral("2,5")) << "the stored factor, not the type default";
    EXPECT_EQ(w.txtZero[2]->text(), QStringLiteral("-12"));
    EXPECT_EQ(w.cmbPlace[2]->currentText(), QStringLiteral("ВГП"));
    EXPECT_EQ(w.cmbDirect[2]->currentText(), QStringLiteral("своё"));
    EXPECT_EQ(w.cmbVolume[2]->currentIndex(), 2);
    EXPECT_EQ(w.txtSensorName[2]->text(), QStringLiteral("ДВ-1"));
    EXPECT_EQ(w.txtKu[2]->toolTip(), QStringLiteral("Коэффициент преобразования, мВ/мкм"));
    EXPECT_EQ(w.boxColour(2), s.ChannelColor(2));
    EXPECT_EQ(w.boxColour(5), std::nullopt) << "an off channel shows the button face";
    EXPECT_FALSE(w.cmbChannel[5]->isEnabled());
    EXPECT_EQ(w.cmdClearance->toolTip(), QStringLiteral("Установка тарировочного зазора. Установлен зазор - 1500мкм"));
    EXPECT_EQ(w.ImageCombo1->count(), 8);
    EXPECT_EQ(w.ImageCombo1->itemText(6), QStringLiteral("Случайный"));
    EXPECT_EQ(w.cmbSynchroAdChannel->count(), 32);
    EXPECT_EQ(frmSetupChannels::Show(nullptr), &w) << "one instance";
}

// Goes through three refusals in turn on one window, correcting one mistake at a time. The reject
// flags tell which checks failed in the latest attempt, and the final Apply has to clear them all.
TEST_F(SetupChannelsTest, ApplyRefusesAndWritesNothing)
{
    MeasurementState &s = modValue;
    frmSetupChannels &w = open();
    ScriptedDialogs boxes;

    // These four are the only channels on, so nothing remains on afterwards.
    for (int i = 1; i <= 4; ++i)
        check(w, i, false);
    // A second edit, to show that a refusal also holds back changes that are valid in themselves.
    w.cmbChannel[1]->setCurrentIndex(0);
    boxes.expectMessage(QStringLiteral("Отключение всех каналов недопустимо!"));
    w.cmdApply_Click();
    EXPECT_TRUE(w.RejectAllOff);
    EXPECT_EQ(s.ChannelOn(1), 1) << "nothing written";
    EXPECT_EQ(s.ChannelType(1), 1);

    // Two mistakes at once: a zero factor in row 1 and tachometer marks (type 3) switched on in
    // both rows 2 and 3. Both flags are raised, yet one message is expected, the one for the
    // factor.
    check(w, 1, true);
    w.txtKu[1]->setText(QStringLiteral("0,0"));
    check(w, 2, true);
    w.cmbChannel[2]->setCurrentIndex(3);
    check(w, 3, true);
    w.cmbChannel[3]->setCurrentIndex(3);
    boxes.expectMessage(QStringLiteral("Нулевое значения Ку недопустимо!"));
    w.cmdOK_Click();
    EXPECT_FALSE(w.RejectAllOff);
    EXPECT_TRUE(w.RejectKuZero);
    EXPECT_TRUE(w.RejectOtmetchick);
    EXPECT_EQ(frmSetupChannels::instance(), &w) << "OK after a refusal keeps the window";

    // With the factor corrected, the message about several marks gets its turn.
    w.txtKu[1]->setText(QStringLiteral("2"));
    boxes.expectMessage(QStringLiteral("Недопустимо включение нескольких отметчиков!"));
    w.cmdApply_Click();
    const dialogs::MessageRequest &last = boxes.messages().last();
    EXPECT_EQ(last.title, QStringLiteral("Настройка каналов"));
    EXPECT_EQ(last.icon(), dialogs::vbExclamation);

    // Row 3 keeps type 3 but is off, and only rows that are on count towards the limit of one
    // mark.
    check(w, 3, false);
    // The typed 5 is not taken: a tachometer row is stored with factor 1.
    w.txtKu[2]->setText(QStringLiteral("5"));
    w.cmdApply_Click();
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_FALSE(w.RejectAllOff || w.RejectKuZero || w.RejectOtmetchick);
    EXPECT_EQ(s.ChannelType(2), 3);
    EXPECT_FLOAT_EQ(s.Ku(2), 1.0f) << "one tachometer on, one off: accepted, factor 1.0";
    EXPECT_FLOAT_EQ(s.Ku(1), 2.0f);
    EXPECT_EQ(s.ChannelOn(3), 0);
    EXPECT_EQ(stored("Channel", QStringLiteral("Ku2")), QStringLiteral("1"));
    // One round of refreshes in this order after four attempts, so the three refused ones
    // refreshed nothing; the same goes for the single recompute.
    EXPECT_EQ(refreshes, (QStringList{QStringLiteral("channels"), QStringLiteral("main"), QStringLiteral("status")}));
    EXPECT_EQ(recounts, 1);
    EXPECT_FALSE(s.DataSaved);
    // Rows 1 and 2; row 4 has stayed off since the first step.
    EXPECT_EQ(s.ChannelOnCount, 2);
}

// In differential mode 16 channels remain, so the second tab is locked and the synchronisation
// list stops at 16. The stored channel 32 falls back to the last entry.
TEST_F(SetupChannelsTest, StoredDifferentialClearsTheUpperChannelsEvenOnARefusal)
{
    MeasurementState &s = modValue;
    s.ChannelDifferential = 1;
    // On in memory, though it lies in the half that this mode does not use.
    s.ChannelOn(20) = 1;
    frmSetupChannels &w = open();
    EXPECT_FALSE(w.SSTab1->isTabEnabled(1));
    EXPECT_FALSE(w.chkChannel[20]->isChecked()) << "rows 17 to 32 are filled but off";
    EXPECT_EQ(w.cmbChannel[20]->currentIndex(), 1);
    EXPECT_EQ(w.cmbSynchroAdChannel->count(), 16);
    EXPECT_EQ(w.cmbSynchroAdChannel->currentText(), QStringLiteral("16")) << "stored 32 has no entry";
    for (int i = 1; i <= 4; ++i)
        check(w, i, false);
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Отключение всех каналов недопустимо!"));
    w.cmdApply_Click();
    // Channel 20 goes off in memory in spite of the refusal, while the unticked channel 1 keeps
    // its stored state.
    EXPECT_EQ(s.ChannelOn(20), 0);
    EXPECT_EQ(s.ChannelOn(1), 1);
}

TEST_F(SetupChannelsTest, TypeChangeSetsTheDefaults)
{
    frmSetupChannels &w = open();
    // The cases run in this order on one row, and each type differs from the one before, because a
    // combo box reports no change when the same index is set again. Strain comes after type 5, so
    // the factor it keeps is 1; placed after type 1 it would keep 10.
    struct {
        int type;
        const char *ku;
    } cases[] = {{0, "2"}, {1, "10"}, {5, "1"}, {2, "1"} /* strain keeps the factor */, {0, "2"}};
    for (const auto &c : cases) {
        // Put back in each round, so the zero found afterwards comes from this type change and not
        // from the last one.
        w.txtZero[1]->setText(QStringLiteral("77"));
        w.cmbChannel[1]->setCurrentIndex(c.type);
        EXPECT_EQ(w.txtKu[1]->text(), QString::fromLatin1(c.ku)) << c.type;
        EXPECT_EQ(w.txtZero[1]->text(), QStringLiteral("0")) << c.type;
    }
    w.cmbChannel[1]->setCurrentIndex(3);
    EXPECT_FALSE(w.txtKu[1]->isEnabled()) << "a tachometer mark's factor is fixed";
}

TEST_F(SetupChannelsTest, ResetThenApplyIsRefused)
{
    MeasurementState &s = modValue;
    // Each synchronisation value differs from its reset value, so a field that Reset skipped would
    // show.
    s.InputMode = 3;
    s.SynchroAdType = 1;
    s.SynchroAdMode = 1;
    s.SynchroAdChannel = 5;
    s.SynchroAdPorog = 200;
    frmSetupChannels &w = open();
    EXPECT_EQ(w.cmbSynchroAdChannel->currentText(), QStringLiteral("5"));
    w.cmdReset_Click();
    EXPECT_FALSE(w.chkChannel[1]->isChecked());
    EXPECT_EQ(w.cmbChannel[1]->currentIndex(), 0);
    // Picking type 0 by hand gives factor 2. Reset wants 10, so its factor has to be set after the
    // type change has had its effect.
    EXPECT_EQ(w.txtKu[1]->text(), QStringLiteral("10"));
    EXPECT_EQ(w.cmbPlace[1]->currentText(), s.PlaceNames.at(0));
    EXPECT_EQ(w.boxColour(1), std::nullopt);
    EXPECT_EQ(w.cmbInputMode->currentText(), QStringLiteral("Отключена"));
    EXPECT_TRUE(w.txtInfo->toPlainText().startsWith(QStringLiteral("Отсутствие какой-либо синхронизации")));
    EXPECT_EQ(w.cmbSynchroAdType->currentIndex(), 0);
    EXPECT_EQ(w.cmbSynchroAdMode->currentIndex(), 0);
    EXPECT_EQ(w.cmbSynchroAdMode->currentText(),
              QStringLiteral("Синхронизация при обнаружении сигнала большего чем заданное пороговое значение"));
    EXPECT_EQ(w.cmbSynchroAdChannel->currentText(), QStringLiteral("32"));
    EXPECT_EQ(w.txtSynchroAdPorog->text(), QStringLiteral("1000"));
    // Reset fills only the window; the table keeps its values until an Apply succeeds.
    EXPECT_EQ(s.InputMode, 3) << "nothing stored before Apply";
    ScriptedDialogs boxes;
    // Reset unticks every row, so at least one channel must be switched on again before Apply can
    // pass.
    boxes.expectMessage(QStringLiteral("Отключение всех каналов недопустимо!"));
    w.cmdApply_Click();
}

TEST_F(SetupChannelsTest, KitThenCancelChangesMemoryNotTheStore)
{
    MeasurementState &s = modValue;
    // Puts the current table in the store, so there is a real colour to compare with afterwards.
    SaveConfig();
    const QString before = stored("Channel", QStringLiteral("ChannelColor1"));
    frmSetupChannels &w = open();
    w.ImageCombo1->setCurrentIndex(1); // "Красный"
    // Setting the index only selects the kit; this handler applies it.
    w.ImageCombo1_Click();
    // Red occupies the lowest byte, so pure red is 255. The kit goes to all 32 channels in memory
    // at once, including those that are off and show no colour.
    EXPECT_EQ(s.ChannelColor(1), 255);
    EXPECT_EQ(s.ChannelColor(32), 255);
    EXPECT_EQ(w.boxColour(1), 255);
    EXPECT_EQ(w.boxColour(6), std::nullopt) << "off rows keep the button face";
    // Cancel closes the window without taking the kit back: memory keeps the new colour, the store
    // the old one.
    w.cmdCancel_Click();
    EXPECT_EQ(frmSetupChannels::instance(), nullptr);
    EXPECT_EQ(s.ChannelColor(1), 255);
    EXPECT_EQ(stored("Channel", QStringLiteral("ChannelColor1")), before);
}

TEST_F(SetupChannelsTest, DifferentialAndOk)
{
    MeasurementState &s = modValue;
    // Above 16, so switching to differential mode has to turn it off.
    s.ChannelOn(20) = 1;
    {
        frmSetupChannels &w = open();
        // Stands on the tab that is about to be locked, so the window has to move back to the
        // first one.
        w.SSTab1->setCurrentIndex(1);
        w.chkChannelDifferential->setChecked(true);
        EXPECT_FALSE(w.chkChannel[20]->isChecked());
        EXPECT_EQ(w.SSTab1->currentIndex(), 0);
        EXPECT_FALSE(w.SSTab1->isTabEnabled(1));
        w.cmdOK_Click();
        // Completes the deletion after OK. The reference `w` is dead from here on, which is why it
        // lives in its own block.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(frmSetupChannels::instance(), nullptr);
    EXPECT_EQ(s.ChannelDifferential, 1);
    EXPECT_EQ(s.ChannelOn(20), 0);
    EXPECT_EQ(stored("Channel", QStringLiteral("ChannelDifferential")), QStringLiteral("1"));
    EXPECT_EQ(stored("Channel", QStringLiteral("Channel20")), QStringLiteral("0"));
    // A new window must come to the same locks from the stored mode alone.
    frmSetupChannels &again = open();
    EXPECT_FALSE(again.SSTab1->isTabEnabled(1));
    EXPECT_EQ(again.cmbSynchroAdChannel->count(), 16);
}

TEST_F(SetupChannelsTest, MeasurementLockHoldsAfterATypeChange)
{
    // Set before opening, because the window reads the recording state once and keeps it in
    // RecordLock.
    recording = true;
    frmSetupChannels &w = open();
    EXPECT_TRUE(w.RecordLock);
    // A type change and a click both work out anew which fields of the row are enabled; neither
    // may lift the lock.
    w.cmbChannel[1]->setCurrentIndex(0);
    w.chkChannel_Click(1);
    EXPECT_FALSE(w.chkChannel[1]->isEnabled());
    EXPECT_FALSE(w.cmbVolume[1]->isEnabled());
    EXPECT_FALSE(w.cmdSetKu[1]->isEnabled());
    EXPECT_FALSE(w.cmdSetup->isEnabled());
    EXPECT_FALSE(w.chkChannelDifferential->isEnabled());
    EXPECT_FALSE(w.cmdReset->isEnabled());
    EXPECT_TRUE(w.cmbChannel[1]->isEnabled()) << "the type stays editable";
    // Mode 3 normally unlocks the analogue fields; under the lock they stay disabled.
    w.cmbInputMode->setCurrentIndex(3);
    EXPECT_FALSE(w.cmbInputMode->isEnabled());
    EXPECT_FALSE(w.txtSynchroAdPorog->isEnabled());
    recording = false;
    // Recording has ended, yet this window stays locked; it must be closed and opened again to get
    // its fields back.
    w.cmbChannel[1]->setCurrentIndex(1);
    EXPECT_FALSE(w.cmbVolume[1]->isEnabled()) << "the lock is fixed at opening";
}

TEST_F(SetupChannelsTest, Synchronisation)
{
    MeasurementState &s = modValue;
    frmSetupChannels &w = open();
    EXPECT_FALSE(w.cmbSynchroAdType->isEnabled());
    w.cmbInputMode->setCurrentIndex(3);
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget *field : {static_cast<QWidget *>(w.cmbSynchroAdType), static_cast<QWidget *>(w.cmbSynchroAdMode),
                           static_cast<QWidget *>(w.cmbSynchroAdChannel), static_cast<QWidget *>(w.txtSynchroAdPorog)})
        EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(w.txtInfo->toPlainText().startsWith(QStringLiteral("Аналоговая синхронизация начала сбора.")));
    w.cmbSynchroAdType->setCurrentIndex(0);
    w.cmbSynchroAdMode->setCurrentIndex(1); // below
    // Each type has its own texts for the modes. Changing the type swaps the texts but has to keep
    // the chosen index 1.
    w.cmbSynchroAdType->setCurrentIndex(1);
    EXPECT_EQ(w.cmbSynchroAdMode->currentIndex(), 1);
    EXPECT_EQ(w.cmbSynchroAdMode->currentText(),
              QStringLiteral("Синхронизация при обнаружении перехода сигнала сверху-вниз через погоговое значентие"));
    // The largest signed 16-bit value is 32767. The threshold alone is skipped; the other fields
    // of the same Apply are written, as the checks below show.
    w.txtSynchroAdPorog->setText(QStringLiteral("40000"));
    // Index 6 is channel 7, because the list starts with channel 1.
    w.cmbSynchroAdChannel->setCurrentIndex(6);
    w.cmdApply_Click();
    EXPECT_EQ(s.InputMode, 3);
    EXPECT_EQ(s.SynchroAdType, 1);
    EXPECT_EQ(s.SynchroAdMode, 1);
    EXPECT_EQ(s.SynchroAdChannel, 7);
    EXPECT_EQ(s.SynchroAdPorog, 1000) << "40000 is outside 16 bits";
    w.txtSynchroAdPorog->setText(QStringLiteral("9000"));
    w.cmdApply_Click();
    EXPECT_EQ(s.SynchroAdPorog, 9000);
    EXPECT_EQ(stored("Synchro", QStringLiteral("SynchroAdPorog")), QStringLiteral("9000"));
    // Of the two modes tried here, 3 opens the threshold field and 1 closes it again.
    w.cmbInputMode->setCurrentIndex(1);
    EXPECT_FALSE(w.txtSynchroAdPorog->isEnabled());
}

TEST_F(SetupChannelsTest, TabIsRememberedAndFocusFieldTaken)
{
    {
        frmSetupChannels &w = open();
        w.SSTab1->setCurrentIndex(2);
        // Asks whether the box would show if the window did, so the result does not depend on the
        // window being on screen.
        EXPECT_FALSE(w.ImageCombo1->isVisibleTo(&w));
        // Written as soon as the tab changes, without Apply.
        EXPECT_EQ(stored("Config", QStringLiteral("SetupChannelTab")), QStringLiteral("2"));
        unload();
    }
    modValue.SetupChannelsFocus = 2;
    frmSetupChannels &w = open();
    EXPECT_EQ(w.SSTab1->currentIndex(), 2);
    // The focus request is used up by the opening, so it cannot act on the next one.
    EXPECT_EQ(modValue.SetupChannelsFocus, 0);
    // No such tab exists; opening falls back to the first instead of failing.
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("SetupChannelTab"), QStringLiteral("9"));
    unload();
    EXPECT_EQ(open().SSTab1->currentIndex(), 0);
}

TEST_F(SetupChannelsTest, ColourBoxOpensTheLineDialog)
{
    MeasurementState &s = modValue;
    frmSetupChannels &w = open();
    bool seen = false;
    // The colour box opens a modal dialog and returns only when that closes. The timer is
    // therefore queued first and fires inside the dialog's own event loop, where it can operate
    // the dialog.
    QTimer::singleShot(0, [&] {
        auto *line = qobject_cast<frmSetupLine *>(QApplication::activeModalWidget());
        ASSERT_NE(line, nullptr);
        seen = true;
        line->lblColor_Click(100);
        line->scrLineSignal->setValue(3);
        line->cmdOK_Click();
    });
    w.pctColor_MouseUp(2);
    // Shows that the timer really found the dialog; otherwise the checks below would have nothing
    // behind them.
    EXPECT_TRUE(seen);
    EXPECT_EQ(s.LineChannel, 2);
    EXPECT_EQ(s.ChannelColor(2), 255);
    EXPECT_EQ(s.ChannelLineWidthSignal(2), 3);
    EXPECT_EQ(w.boxColour(2), 255);
}

// The printout mixes two sources: the differential line follows the check box as it stands in the
// window, while the channel rows come from the stored table.
TEST_F(SetupChannelsTest, Printout)
{
    MeasurementState &s = modValue;
    s.ChannelDifferential = 1;
    frmSetupChannels &w = open();
    // Memory still says differential, so the missing line below can only come from the box.
    w.chkChannelDifferential->setChecked(false);
    w.txtKu[1]->setText(QStringLiteral("3")); // not applied: not printed
    {
        // Each attempt has its own printer object in its own block, so the results of one run do
        // not reach the next.
        PdfPrinter printer;
        w.cmdPrint_Click();
        ASSERT_TRUE(printer.ended);
        EXPECT_EQ(printer.fontFamily, QStringLiteral("Courier New Cyr"));
        EXPECT_EQ(printer.fontPoints, 8.0);
        EXPECT_TRUE(printer.fontFixedPitch);
        const QStringList lines = printer.texts();
        EXPECT_EQ(lines.at(0), QStringLiteral("Настройка каналов"));
        EXPECT_FALSE(lines.contains(QStringLiteral("Дифференциальный режим"))) << "the line follows the check box";
        EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("Канал №01 Тип:Вибрация")));
        EXPECT_TRUE(lines.at(2).contains(QStringLiteral(" Кпр:10 ")));
        EXPECT_EQ(lines.last(), QString()) << "nothing after the gap line with synchronisation off";
        EXPECT_GT(printer.fileSize(), 500);
        QFile pdf(printer.path());
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    }
    {
        PdfPrinter cancelled;
        // Declining the print dialog must leave nothing drawn and no file content.
        cancelled.dialogAnswer = false;
        w.cmdPrint_Click();
        EXPECT_EQ(cancelled.dialogs, 1);
        EXPECT_TRUE(cancelled.lines.empty());
        EXPECT_EQ(cancelled.fileSize(), 0);
    }
    {
        // The folder is missing, so printing cannot start: the user gets a message naming the file
        // and no line is drawn.
        PdfPrinter unwritable(QStringLiteral("no/such/folder/print.pdf"));
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("print.pdf"));
        w.cmdPrint_Click();
        EXPECT_TRUE(unwritable.lines.empty());
    }
}

TEST_F(SetupChannelsTest, ChannelCommandMovesTheCurrentChannel)
{
    MeasurementState &s = modValue;
    for (long i = 1; i <= 32; ++i)
        s.ChannelOn(i) = 0;
    s.ChannelOn(5) = 1;
    s.ChannelOn(9) = 1;
    // Channel 3 is off. Of the channels that are on, 5 and 9, the command moves to the next one
    // up.
    s.FirstChannelActive = 3;
    frmMain main;
    ASSERT_TRUE(commands::available(u"mnuSetupChannels"));
    commands::handlerFor(u"mnuSetupChannels")(main, 0);
    EXPECT_NE(frmSetupChannels::instance(), nullptr);
    EXPECT_EQ(s.FirstChannelActive, 5);
    EXPECT_TRUE(commands::windowAvailable(u"frmSetupColorType"));
    // Closes the window while `main` still exists; TearDown would come too late for that.
    unload();
}
