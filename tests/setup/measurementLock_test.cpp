// Setup windows opened before a measurement starts: what the measurement owns locks at the start
// (pressed in the main window, the simulated module delivering) and is free again at the stop, with
// nothing else touched.
#include "core/modValue.h"
#include "setup/frmSetupChannels.h"
#include "setup/frmSetupParameters.h"
#include "setup/frmSetupRec.h"
#include "shell/frmMain.h"
#include "tests/library/device_sim.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::vector<bool> enabledStates(const std::vector<QWidget *> &widgets)
{
    std::vector<bool> states;
    for (const QWidget *w : widgets)
        states.push_back(w->isEnabled());
    return states;
}

class LockWhileMeasuring : public MainWindowFixture {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
    }
    void TearDown() override
    {
        if (main_ && main_->Timer1.isActive()) {
            record()->trigger();
            waitUntil([this] { return !main_->Timer1.isActive(); });
        }
        MainWindowFixture::TearDown();
    }
    QAction *record() { return m().menuItem(QStringLiteral("mnuFileRecord")); }

    // Start, then stop, through the record command. At the start every `locked` control is disabled
    // and every `free` one keeps its state; after the stop all of them are as before the start.
    void expectLockedOnlyWhileMeasuring(const std::vector<QWidget *> &locked, const std::vector<QWidget *> &free)
    {
        const std::vector<bool> lockedBefore = enabledStates(locked);
        const std::vector<bool> freeBefore = enabledStates(free);
        ASSERT_TRUE(std::find(lockedBefore.begin(), lockedBefore.end(), true) != lockedBefore.end())
            << "something to lock";

        record()->trigger();
        ASSERT_TRUE(m().Timer1.isActive()) << "the measurement runs";
        for (const QWidget *w : locked)
            EXPECT_FALSE(w->isEnabled()) << "locked at the start: " << w->objectName().toStdString();
        EXPECT_EQ(enabledStates(free), freeBefore);

        record()->trigger();
        ASSERT_TRUE(waitUntil([this] { return !m().Timer1.isActive(); }));
        EXPECT_EQ(enabledStates(locked), lockedBefore) << "free again after the stop";
        EXPECT_EQ(enabledStates(free), freeBefore);
    }

    SimulatedModule module;
    ScriptedDialogs boxes;
};

} // namespace

TEST_F(LockWhileMeasuring, RecordingSetup)
{
    m().runCommand(QStringLiteral("mnuSetupRecord"));
    frmSetupRec *w = frmSetupRec::instance();
    ASSERT_NE(w, nullptr);
    expectLockedOnlyWhileMeasuring({w->SSTab1->tabBar(), w->cmbData[0], w->cmbData[1], w->cmbData[2], w->cmbSignalDataN,
                                    w->cmbTimeRefresh, w->sldFreq, w->Drive1, w->Dir1, w->txtSolidFileName,
                                    w->cmdApply, w->cmdOK},
                                   {w->cmdCancel});
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(LockWhileMeasuring, ProgramParameters)
{
    m().runCommand(QStringLiteral("mnuSetupParameters"));
    frmSetupParameters *w = frmSetupParameters::instance();
    ASSERT_NE(w, nullptr);
    // Typed before the start but not applied: the measurement's rate replaces it.
    w->txtFreqDesc->setText(QStringLiteral("5000"));
    expectLockedOnlyWhileMeasuring({w->txtFreqDesc, w->txtPolus},
                                   {w->chkVisibleChannels, w->chkStatusFilterBienie, w->txtClearenceMin, w->cmdApply,
                                    w->cmdOK, w->cmdCancel});
    // The fields show the rate and poles of the data the measurement left, which Apply keeps.
    const int32_t rate = modValue.FreqDesc;
    EXPECT_EQ(w->txtFreqDesc->text(), QString::number(rate));
    EXPECT_EQ(w->txtPolus->text(), QString::number(modValue.Polus));
    w->cmdApply_Click();
    EXPECT_EQ(modValue.FreqDesc, rate);
    EXPECT_EQ(modValue.FreqDescR, rate);
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(LockWhileMeasuring, ChannelTable)
{
    m().runCommand(QStringLiteral("mnuSetupChannels"));
    frmSetupChannels *w = frmSetupChannels::instance();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->chkChannel[1]->isChecked());
    EXPECT_FALSE(w->RecordLock);
    expectLockedOnlyWhileMeasuring({w->chkChannel[1], w->chkChannel[2], w->cmbVolume[1], w->chkChannelDifferential,
                                    w->cmbInputMode, w->cmdReset},
                                   {w->cmbChannel[1], w->txtKu[1], w->txtSensorName[1], w->cmdApply, w->cmdOK,
                                    w->cmdCancel, w->cmdPrint});
    EXPECT_FALSE(w->RecordLock);
    EXPECT_TRUE(boxes.messages().isEmpty());
}
