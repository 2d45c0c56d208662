/*
 * Runs the spectrum views inside a real frmMain, driven by runCommand and by direct clicks on
 * status bar panels. The fixture swaps the spectrum kernels for fakes and stubs three recount
 * procedures, then builds and loads the window. The tests then read the outcome from three places
 * that must agree: the global modValue, the options the view host reports and the panel texts.
 * Since modValue, the kernels, the overrides and the view options outlive a test, TearDown puts
 * them back.
 */
#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "setup/frmSetupFilter.h"
#include "setup/frmSetupProbe.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "tests/support/MainWindowState.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/views/spectral/spectrTestKernels.h"
#include "views/signal/panelBar.h"
#include "views/spectral/frmServiceEvaluation.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/frmViewSpectrum.h"
#include "views/spectral/spectrHost.h"
#include "views/spectral/spectrKernels.h"

#include <QMdiArea>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>

// The spectrum views inside the main window: opened from its menus, reading its options.
class SpectrInMainWindow : public ::testing::Test {
protected:
    // Kernels, stored settings and overrides are set before the window is built, so whatever
    // loading runs already meets them.
    void SetUp() override
    {
        mainwindowstate::start();
        spectrtest::reset();
        spectrview::spectrKernels() = spectrtest::fakeKernels();
        settings::SaveSetting(kSettingsApp, "Config", "ViewStyle", "0"); // the oscillogram alone
        commands::overrideProcedure("RecountAll", [] {});
        // The stub captures the fixture, so the override must not outlive it; clearOverrides in
        // TearDown drops it.
        commands::overrideProcedure("RecountSpectr", [this] { ++spectrRecounts; });
        commands::overrideProcedure("FindTachometerMarks", [] {});
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
    }
    void TearDown() override
    {
        main_.reset();
        // The tool is a child of the main window, so Qt deletes it with main_. This line relies on
        // instance() returning null by then, and deleting null does nothing.
        delete frmServiceEvaluation::instance();
        commands::clearOverrides();
        viewopt::viewOptions().resetToDefaults();
        spectrview::spectrKernels() = spectrview::libraryKernels();
        resetMeasurementState();
    }

    // Declared before main_, so the store exists before SetUp saves ViewStyle and is destroyed
    // after the window.
    TempSettingsStore temp;
    std::unique_ptr<frmMain> main_;
    int spectrRecounts = 0;
};

TEST_F(SpectrInMainWindow, ViewMenuOpensTheViewsThatFollowTheOptions)
{
    frmMain &m = *main_;
    MeasurementState &s = modValue;
    m.runCommand("mnuViewSpectr");
    frmViewSpectr *spectr = frmViewSpectr::instance();
    ASSERT_NE(spectr, nullptr);
    EXPECT_TRUE(s.SpectrViewShown);
    EXPECT_EQ(spectrRecounts, 1);
    // Counted after the first opening: a repeated command must reuse the view and leave the count
    // unchanged.
    const auto windows = m.mdiArea()->subWindowList().size();
    m.runCommand("mnuViewSpectr");
    EXPECT_EQ(m.mdiArea()->subWindowList().size(), windows);

    const spectrview::SpectrViewHost &host = spectrview::spectrViewHost();
    m.runCommand("mnuSpectrGarmonicaN", 7);
    EXPECT_EQ(host.optionValue("mnuSpectrGarmonicaN"), 7);
    m.runCommand("mnuSpectrEvaluation", 2);
    EXPECT_EQ(host.optionValue("mnuSpectrEvaluation"), 2);
    // Choosing the value already set switches the option off: 2, then 2 again, gives 0.
    m.runCommand("mnuSpectrEvaluation", 2);
    EXPECT_EQ(host.optionValue("mnuSpectrEvaluation"), 0);
    m.runCommand("mnuSpectrStatusBar");
    // isVisibleTo asks about the bar relative to its view, so the result does not depend on the
    // main window being on screen.
    EXPECT_FALSE(spectr->StatusBar1->isVisibleTo(spectr)); // laid out again without its bar

    m.runCommand("mnuViewSpectrum");
    frmViewSpectrum *cascade = frmViewSpectrum::instance();
    ASSERT_NE(cascade, nullptr);
    EXPECT_TRUE(s.SpectrumViewShown);
    cascade->StatusBar1_PanelClick(2); // bars <-> graph through the main window
    EXPECT_EQ(s.SpectrumViewType, 0);
    EXPECT_EQ(host.optionValue("mnuSpectrumViewType"), 0);

    CloseAllViews();
    EXPECT_FALSE(s.SpectrViewShown);
    EXPECT_FALSE(s.SpectrumViewShown);
}

TEST_F(SpectrInMainWindow, ServiceMenuShowsTheEvaluationTool)
{
    main_->runCommand("mnuServiceEvaluation");
    frmServiceEvaluation *tool = frmServiceEvaluation::instance();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->parentWidget(), main_.get());
}

TEST_F(SpectrInMainWindow, InformationBarSwitchesThroughTheMainWindow)
{
    frmMain &m = *main_;
    MeasurementState &s = modValue;
    // With a BlockSizeFFT of 0 the cursor does not move, so a size is set before the view opens.
    s.BlockSizeFFTa = s.BlockSizeFFT = 4096;
    m.runCommand("mnuViewSpectr");
    frmViewSpectr *spectr = frmViewSpectr::instance();
    ASSERT_NE(spectr, nullptr);
    PanelBar *bar = spectr->StatusBar1;
    const int cursor = bar->indexOf("Cursor");
    const int level = bar->indexOf("Level");
    // The three clicks below count from the state without a cursor, hence an assertion that stops
    // the test.
    ASSERT_EQ(spectrview::spectrOption("mnuSpectrCursor"), -1);

    // No cursor, free, bound, no cursor.
    spectr->StatusBar1_PanelClick(cursor);
    EXPECT_TRUE(bar->text(cursor).startsWith("C1: "));
    spectr->StatusBar1_PanelClick(cursor);
    EXPECT_TRUE(bar->text(cursor).startsWith("C2: "));
    spectr->StatusBar1_PanelClick(cursor);
    EXPECT_EQ(bar->text(cursor), "C0: - ");
    EXPECT_EQ(bar->text(level), "L: - ");

    // Bars and graph.
    const int type = bar->indexOf("TypeDiagram");
    // Type 0 is bars and 1 is graph. Reading the starting type lets the check hold from either
    // one.
    const int before = s.SpectrViewType;
    spectr->StatusBar1_PanelClick(type);
    EXPECT_EQ(s.SpectrViewType, 1 - before);
    EXPECT_EQ(bar->text(type), before == 0 ? "G: График " : "G: Гистограмма ");
}

TEST_F(SpectrInMainWindow, ProbePanelOpensTheProbeTableAtItsProbe)
{
    frmMain &m = *main_;
    MeasurementState &s = modValue;
    // -1 marks an empty probe, so only the one set below can fill a panel.
    for (int c = 1; c <= 32; ++c)
        for (int k = 1; k <= 7; ++k)
            s.ProbeFreq(k, c) = -1;
    for (int c = 1; c <= 32; ++c)
        s.ChannelOn(c) = c <= 4 ? 1 : 0;
    s.FirstChannelActive = 2;
    s.ProbeFreq(3, 2) = 5;
    // The panel shows probe frequency over rotation frequency: 5 / 2.5 = 2, and after the edit 7.5
    // / 2.5 = 3.
    s.FreqOneGarmonic = 2.5;
    m.runCommand("mnuViewSpectr");
    frmViewSpectr *spectr = frmViewSpectr::instance();
    ASSERT_NE(spectr, nullptr);
    spectr->OutStatusBarParameter();
    EXPECT_EQ(spectr->StatusBarParameter->text(3), "2 гарм.: ?");

    spectr->StatusBarParameter_PanelClick(3);
    frmSetupProbe *table = frmSetupProbe::instance();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->parentWidget(), main_.get());
    EXPECT_EQ(table->MSFlexGrid1->currentRow(), 3);
    EXPECT_EQ(table->MSFlexGrid1->currentColumn(), 3);
    EXPECT_EQ(s.ProbePanel, 0);

    // F11 on an open table only brings it forward.
    m.runCommand("mnuSetupCheckF");
    EXPECT_EQ(frmSetupProbe::instance(), table);

    // Apply refreshes the open spectrum's probe bar.
    table->optType[1]->click();
    // Cell (3, 3) holds probe 3 of channel 2, and the number is typed with a decimal comma.
    table->setCellText(3, 3, "7,5");
    table->cmdApply_Click();
    // 7.5 is exact in binary, so a float can be compared for equality here.
    EXPECT_EQ(s.ProbeFreq(3, 2), 7.5f);
    EXPECT_EQ(spectr->StatusBarParameter->text(3), "3 гарм.: ?");
    frmSetupProbe::Unload();

    m.runCommand("mnuSetupFiltr");
    ASSERT_NE(frmSetupFilter::instance(), nullptr);
    EXPECT_TRUE(s.SetupFilterShown);
    frmSetupFilter::Unload();
}
