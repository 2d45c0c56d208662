/*
 * Runs the signal editing commands through the main window's own handlers and checks what they
 * leave behind: samples, selection, rate, saved flag, stored settings, clipboard and open windows.
 * The tests act on the shared `modValue`, which the fixture fills with a ten-sample ramp on
 * channel 1. The recompute is replaced by a counter, so a test sees that one was requested without
 * running it. Replies to questions are queued before the command that asks them.
 */
#include "core/modLookup.h"
#include "core/modConfig.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "reports/frmEditDateTime.h"
#include "reports/frmWait.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "views/signal/frmViewMarker.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

// The editing commands through the main window: questions, messages, the recompute and the buffer.
class SignalEditCommandsTest : public MainWindowFixture {
protected:
    // The overrides are in place before the window is built and loaded. The record is filled in
    // after `MDIForm_Load`, so loading cannot overwrite it, and the counter is cleared last, so a
    // recompute during loading is not counted.
    void SetUp() override
    {
        mainwindowstate::start();
        commands::overrideProcedure("RecountAll", [this] { ++recounts; });
        commands::overrideProcedure("RecountSpectr", [] {});
        commands::overrideProcedure("FindTachometerMarks", [] {});
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
        MeasurementState &s = modValue;
        s.SignalDataN = 10;
        s.SignalBegin = 1;
        s.SignalEnd = 10;
        s.FreqDesc = 1000;
        s.FirstChannelActive = 1;
        s.ChannelOn(1) = s.Active(1) = 1;
        s.Ku(1) = 1;
        // Values 10, 20 .. 100 tell which sample they came from once an edit has moved them.
        for (int k = 1; k <= 10; ++k)
            s.SignalData(1, k) = static_cast<int16_t>(10 * k);
        // Starts as saved, so that an edit clearing the flag shows.
        s.DataSaved = true;
        recounts = 0;
    }

    // A fragment of the message text is enough to match. `allUsed()` then proves that each queued
    // question was really asked.
    ScriptedDialogs boxes;
    int recounts = 0;
};

TEST_F(SignalEditCommandsTest, DeleteAsksAndRefusesToKeepNothing)
{
    MeasurementState &s = modValue;
    frmMain &m = *main_;
    s.SelectBegin = 3;
    s.SelectEnd = 4;
    boxes.expectMessage(QStringLiteral("Удалить выделенный диапазон во всех каналах?"), dialogs::vbNo);
    m.mnuSignalDelete_Click();
    EXPECT_EQ(s.SignalData(1, 3), 30);
    EXPECT_EQ(s.FreqDesc, 1000);
    EXPECT_EQ(s.SelectBegin, 3);
    EXPECT_TRUE(s.DataSaved);
    EXPECT_EQ(recounts, 0);
    boxes.expectMessage(QStringLiteral("Удалить выделенный диапазон"), dialogs::vbYes);
    m.mnuSignalDelete_Click();
    // Two of ten samples are gone, so the rate rises to 1000 x 10 / 8 = 1250.
    EXPECT_EQ(s.FreqDesc, 1250);
    EXPECT_FALSE(s.DataSaved);
    EXPECT_EQ(recounts, 1);

    // With 1..10 selected nothing would remain: the command only shows a message, and the rate and
    // the counter keep their values from the deletion before.
    s.SelectBegin = 1;
    s.SelectEnd = 10;
    boxes.expectMessage(QStringLiteral("хотя бы один отсчет"));
    m.mnuSignalDelete_Click();
    EXPECT_EQ(s.FreqDesc, 1250);
    EXPECT_EQ(recounts, 1);
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(SignalEditCommandsTest, MemoryEnablesPasteAndPasteWritesTheBuffer)
{
    MeasurementState &s = modValue;
    frmMain &m = *main_;
    EXPECT_FALSE(m.menuItem("mnuSignalPaste")->isEnabled());
    s.SelectBegin = 1;
    s.SelectEnd = 3;
    m.mnuSignalPaste_Click(); // nothing kept yet
    EXPECT_EQ(recounts, 0);
    m.mnuSignalMemory_Click();
    EXPECT_TRUE(m.menuItem("mnuSignalPaste")->isEnabled());
    EXPECT_TRUE(s.DataSaved);
    // The buffer holds 10, 20, 30 from samples 1..3. Pasted at 9 it fills samples 9 and 10; the
    // third value would fall past the end of the record.
    s.SelectBegin = s.SelectEnd = 9;
    m.mnuSignalPaste_Click();
    EXPECT_EQ(s.SignalData(1, 9), 10);
    EXPECT_EQ(s.SignalData(1, 10), 20);
    EXPECT_FALSE(s.DataSaved);
    m.mnuSignalZero_Click();
    EXPECT_EQ(s.SignalData(1, 9), 0);
    m.mnuSignalSmoothly_Click();
    EXPECT_EQ(s.SelectBegin, 0);
    // Four commands ran since the paste that did nothing: memory, paste, zero and smoothing. Only
    // their total is checked.
    EXPECT_EQ(recounts, 4);
}

TEST_F(SignalEditCommandsTest, ShiftByAnAngleOfTheShaft)
{
    MeasurementState &s = modValue;
    frmMain &m = *main_;
    s.SignalDataN = s.SignalEnd = 32768;
    // The remainder keeps the ramp within `int16_t`, whose maximum is 32767. Sample 30001
    // therefore repeats the value of sample 1.
    for (int k = 1; k <= 32768; ++k)
        s.SignalData(1, k) = static_cast<int16_t>(k % 30000);
    s.MarkCount = 7;
    // Marks at 4096, 8192 .. 28672, evenly spaced.
    for (int i = 0; i < 7; ++i)
        s.Marks(i) = 4096 * (i + 1);

    boxes.expectInput(QStringLiteral("Угол сдвига"), QStringLiteral("400"));
    boxes.expectMessage(QStringLiteral("от -360 до 360"));
    m.mnuSignalShift_Click();
    // The default "none" comes back, so the refused angle was not stored.
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Signal", "Corner", "none"), "none");
    boxes.expectInput(QStringLiteral("Угол сдвига"), QStringLiteral("abc"));
    m.mnuSignalShift_Click();
    boxes.expectInput(QStringLiteral("Угол сдвига"), QStringLiteral("0"));
    m.mnuSignalShift_Click();
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Signal", "Corner", "0"), "0") << "the default, stored or not";
    EXPECT_EQ(s.SignalData(1, 1), 1);
    EXPECT_EQ(recounts, 1);

    // The angle is made whole before the range is checked: "360,4" is 360, "-360,5" is -360 (halves
    // to even), "360,6" is 361 and refused.
    const struct {
        // A null `stored` marks an answer that must be refused.
        const char *answer, *stored;
    } edges[] = {{"360,4", "360"}, {"-360,5", "-360"}, {"360,6", nullptr}};
    for (const auto &e : edges) {
        SCOPED_TRACE(e.answer);
        const int before = recounts;
        // Put back to "0" for each row, so a value left by the row before cannot pass for this
        // one's.
        settings::SaveSetting(kSettingsApp, "Signal", "Corner", "0");
        boxes.expectInput(QStringLiteral("Угол сдвига"), QString::fromLatin1(e.answer));
        if (!e.stored)
            boxes.expectMessage(QStringLiteral("от -360 до 360"));
        m.mnuSignalShift_Click();
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_EQ(settings::GetSetting(kSettingsApp, "Signal", "Corner", "none"), e.stored ? e.stored : "0");
        EXPECT_EQ(recounts, before + (e.stored ? 1 : 0));
    }
    // The 90 degree check below relies on the ramp being back in place.
    EXPECT_EQ(s.SignalData(1, 1), 1) << "360 degrees one way and 360 back: every sample where it was";

    s.DataSaved = true;
    boxes.expectInput(QStringLiteral("Угол сдвига"), QStringLiteral("90"));
    m.mnuSignalShift_Click();
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Signal", "Corner", "none"), "90");
    // One revolution is 32768 / 8 = 4096 samples, 11 per degree: 990 samples later.
    EXPECT_EQ(s.SignalData(1, 1 + 990), 1);
    // 4096 / 360 is 11.4, cut to 11, and 11 x 90 = 990. A second sample far from the start shows
    // that the shift is the same along the record.
    EXPECT_EQ(s.SignalData(1, 5000 + 990), 5000);
    EXPECT_TRUE(s.DataSaved);
    EXPECT_TRUE(boxes.allUsed());
}

TEST_F(SignalEditCommandsTest, CopyValuesPutsTheTextOnTheClipboard)
{
    MeasurementState &s = modValue;
    // (1100 - 1000) codes x 1.25 mV / gain 8 = 15.625, written with a decimal comma on a line of
    // its own.
    s.SignalData(1, 2) = 1100;
    s.ChannelZeroCode(1) = 1000;
    s.Ku(1) = 8;
    main_->mnuSignalCopyData_Click();
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Varnetrix v")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n15,625\r\n")));
    EXPECT_EQ(frmWait::instance(), nullptr);
    EXPECT_FALSE(s.WaitShown);
    EXPECT_EQ(recounts, 0);
}

TEST_F(SignalEditCommandsTest, MarkerTableAndDateEditorOpenThroughTheirDoors)
{
    frmMain &m = *main_;
    ASSERT_TRUE(m.menuItem("mnuViewMarker")->isEnabled());
    m.runCommand("mnuViewMarker");
    ASSERT_NE(frmViewMarker::instance(), nullptr);
    EXPECT_TRUE(modValue.MarkerViewShown);
    EXPECT_EQ(frmViewMarker::instance()->parentWidget(), &m);
    m.runCommand("mnuViewMarker"); // the open table only gets the focus
    EXPECT_EQ(QApplication::topLevelWidgets().count(frmViewMarker::instance()), 1);
    frmViewMarker::Unload();

    modValue.FileDateTime = 45000.5;
    m.StatusBar_PanelClick(QStringLiteral("DateTime"));
    ASSERT_NE(frmEditDateTime::instance(), nullptr);
    EXPECT_FALSE(frmEditDateTime::instance()->isModal());
    frmEditDateTime::instance()->cmdOK_Click();
    // OK marks the record as changed even though the date was left as it stood.
    EXPECT_FALSE(modValue.DataSaved);
    // Pending events run first, since a close left to the event loop would not show straight after
    // OK.
    QApplication::processEvents();
    EXPECT_EQ(frmEditDateTime::instance(), nullptr);
}
