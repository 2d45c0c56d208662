/*
 * Runs the oscillogram window inside a main window and checks what passes between them. Menu
 * commands open the window and switch options that it reads through signalViewHost; selection,
 * zoom and tachometer marks travel back to the menu items, the status bar and the recompute steps.
 * The data lies in the global modValue, which the tests fill before they open the window. SetUp
 * replaces the recompute procedures behind the commands, so that their calls can be seen without
 * their work.
 */
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/pictureBox.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/modRecount.h"
#include "shell/statusbar.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TempSettingsStore.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/panelBar.h"
#include "views/signal/signalHost.h"
#include "views/signal/signalKernels.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <gtest/gtest.h>

#include <memory>

class SignalInMainWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        commands::overrideProcedure("RecountAll", [] {});
        // The spectrum recompute is only counted. The replacements go in before the main window is
        // built and loaded, so that no command reaches the real work from the start.
        commands::overrideProcedure("RecountSpectr", [this] { ++spectrRecounts; });
        commands::overrideProcedure("FindTachometerMarks", [] {});
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
    }

    // A record of n samples, all shown, of channel 1 alone (on, active and current).
    static MeasurementState &recordOfChannel1(int32_t n)
    {
        // Refers to the global state itself, not a copy. SignalBegin, the rate and the channel's
        // type are not set here and stay as the state has them.
        MeasurementState &s = modValue;
        s.SignalDataN = n;
        s.SignalEnd = n;
        s.FirstChannelActive = 1;
        s.ChannelOn(1) = s.Active(1) = 1;
        return s;
    }

    int spectrRecounts = 0;
};

TEST_F(SignalInMainWindowTest, ViewMenuOpensTheOneWindowThatReadsTheMainWindowsOptions)
{
    frmMain &m = *main_;
    MeasurementState &s = recordOfChannel1(4096);
    EXPECT_TRUE(m.menuItem("mnuViewSignal")->isEnabled());
    m.runCommand("mnuViewSignal");
    frmViewSignal *view = frmViewSignal::instance();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(s.SignalViewShown);
    const auto windows = m.mdiArea()->subWindowList().size();
    m.runCommand("mnuViewSignal"); // brought to the front, not opened twice
    EXPECT_EQ(m.mdiArea()->subWindowList().size(), windows);

    const signalview::SignalViewHost &host = signalview::signalViewHost();
    const bool zero = host.optionOn(QStringLiteral("mnuSignalLineZero"));
    m.runCommand("mnuSignalLineZero");
    EXPECT_NE(host.optionOn(QStringLiteral("mnuSignalLineZero")), zero);
    m.runCommand("mnuSignalCursor", 1);
    EXPECT_TRUE(host.cursorItemChecked(1));
    EXPECT_EQ(view->pctSignal->cursor().shape(), Qt::ArrowCursor);

    // Zooming recomputes the spectrum through the main window's step.
    spectrRecounts = 0;
    // The counter was cleared after the opening, so the 1 below counts the zoom alone.
    view->SetMaxValueMas();
    view->setZoomPosition(2);
    EXPECT_EQ(spectrRecounts, 1);

    // A tachometer channel puts the speed of its marks into the main status bar: a pulse every 500
    // rows at 1000 rows a second, 120 rpm; without pulses there are no marks and no speed.
    s.ChannelOn(5) = 1;
    s.ChannelType(5) = 3;
    s.FreqDesc = 1000;
    // Equal to the speed the pulses give, 1000 / 500 x 60 = 120, hence the 100% in the panel.
    s.FreqRotorN = 120;
    s.OtmetchickAuto = 1;
    s.OtmetchickNoise = 100;
    // Five rows at 2000, then 495 at zero. At zoom 2 the window shows 4096 / 4 = 1024 rows, so at
    // least two pulse starts lie in it wherever it stands.
    for (int32_t r = 1; r <= s.SignalDataN; ++r)
        s.SignalData(5, r) = (r - 1) % 500 < 5 ? 2000 : 0;
    view->BuildSignal();
    auto *bar = qobject_cast<MainStatusBar *>(m.StatusBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->panel(QStringLiteral("FreqRotor"))->isVisibleTo(bar));
    EXPECT_EQ(bar->panel(QStringLiteral("FreqRotor"))->text(), QString::fromUtf8("120,00 об/мин (100%) "));
    // The clipboard text of the sample values takes its speed line from this copy.
    EXPECT_EQ(s.RotorSpeedText, QString::fromUtf8("120,00 об/мин (100%) "));
    for (int32_t r = 1; r <= s.SignalDataN; ++r)
        s.SignalData(5, r) = 0;
    view->BuildSignal();
    EXPECT_FALSE(bar->panel(QStringLiteral("FreqRotor"))->isVisibleTo(bar));

    m.runCommand("mnuWindowClose");
    EXPECT_FALSE(s.SignalViewShown);
}

// The zoom slider has the record's range as soon as the window opens, also when it is opened again
// from the View menu and nothing has recomputed yet (the recompute step does nothing here).
TEST_F(SignalInMainWindowTest, ReopenedWindowsZoomSliderHasItsRange)
{
    frmMain &m = *main_;
    MeasurementState &s = recordOfChannel1(32768);
    m.runCommand("mnuViewSignal");
    ASSERT_NE(frmViewSignal::instance(), nullptr);
    // 32768 is 2^15 and 1048576 is 2^20; the slider ends one below the exponent, at 14 and 19.
    EXPECT_EQ(frmViewSignal::instance()->SliderH->maximum(), 14);
    m.runCommand("mnuWindowClose");
    EXPECT_FALSE(s.SignalViewShown);

    // The record grows while the window is closed. As RecountAll is replaced by an empty step, the
    // new range has to come from opening the window.
    s.SignalDataN = 1048576;
    s.SignalEnd = 1048576;
    m.runCommand("mnuViewSignal");
    frmViewSignal *view = frmViewSignal::instance();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SliderH->maximum(), 19);
    view->setZoomPosition(3);
    EXPECT_EQ(view->SliderH->value(), 3);
    EXPECT_EQ(s.SignalEnd - s.SignalBegin + 1, 131072);
}

TEST_F(SignalInMainWindowTest, InformationBarSetsTheMainWindowsItemsAndCyclesItsCursor)
{
    frmMain &m = *main_;
    MeasurementState &s = recordOfChannel1(4096);
    s.ChannelType(1) = 0; // runout, no corrections: the begin point applies
    s.AccountOffset = false;
    s.StatusFilterConst = false;
    s.Ku(1) = 8;
    s.KS(1) = 800;
    m.runCommand("mnuViewSignal");
    frmViewSignal *view = frmViewSignal::instance();
    ASSERT_NE(view, nullptr);
    s.SelectBegin = 10;
    s.SelectEnd = 20;
    // Assigning to the state does not itself update the menus; this call carries selection and
    // channel type over to them, so it is repeated after the changes below.
    view->OutInfoToStatusBar();
    EXPECT_TRUE(m.menuItem("mnuSignalBeginPoint")->isEnabled());
    EXPECT_TRUE(m.menuItem("mnuTraectoriaBeginPoint")->isEnabled());
    // The five selection commands follow the selection.
    const char *const editing[] = {"mnuSignalDelete", "mnuSignalSmoothly", "mnuSignalZero", "mnuSignalMemory",
                                   "mnuSignalPaste"};
    for (const char *item : editing)
        EXPECT_TRUE(m.menuItem(QString::fromLatin1(item))->isEnabled()) << item;
    s.SelectBegin = s.SelectEnd = 0;
    view->OutInfoToStatusBar();
    for (const char *item : editing)
        EXPECT_FALSE(m.menuItem(QString::fromLatin1(item))->isEnabled()) << item;
    s.ChannelType(1) = 1;
    view->OutInfoToStatusBar();
    EXPECT_FALSE(m.menuItem("mnuSignalBeginPoint")->isEnabled());
    EXPECT_FALSE(m.menuItem("mnuTraectoriaBeginPoint")->isEnabled());

    // The Cursor panel: free -> bound -> none (the selection cleared) -> free.
    const signalview::SignalViewHost &host = signalview::signalViewHost();
    // The cycle needs a known start, so the command is run only if the free cursor is not checked
    // already.
    if (!host.cursorItemChecked(0))
        m.runCommand("mnuSignalCursor", 0);
    ASSERT_TRUE(host.cursorItemChecked(0));
    view->StatusBar1_PanelClick(QStringLiteral("Cursor"));
    EXPECT_TRUE(host.cursorItemChecked(1));
    EXPECT_FALSE(host.cursorItemChecked(0));
    view->StatusBar1_PanelClick(QStringLiteral("Cursor"));
    // No item checked is the third state, shown by the open hand and by a panel text without a
    // reading.
    EXPECT_FALSE(host.cursorItemChecked(0) || host.cursorItemChecked(1));
    EXPECT_EQ(s.SelectBegin, 0);
    EXPECT_EQ(view->StatusBar1->text(view->StatusBar1->indexOf("Cursor")), QStringLiteral("C0: - "));
    EXPECT_EQ(view->pctSignal->cursor().shape(), Qt::OpenHandCursor);
    view->StatusBar1_PanelClick(QStringLiteral("Cursor"));
    EXPECT_TRUE(host.cursorItemChecked(0));
    m.runCommand("mnuWindowClose");
}

namespace {
// At file scope because the kernel table takes plain function pointers, so the counting function
// below cannot carry captured state.
int g_viewMarkSearches = 0;
int32_t countingOtmetchick(const int16_t *samples, int32_t n, const int32_t *on, const int32_t *types,
                           int32_t *markCount, int32_t *marks, int32_t rate, double rpmNominal, double *rpmStart,
                           double *rpmEnd, int32_t *pctStart, int32_t *pctEnd, int32_t autoMode, int32_t *level,
                           int32_t *direct, int32_t begin, int32_t end, int32_t selBegin, int32_t selEnd,
                           int32_t deadTime, int32_t noise)
{
    ++g_viewMarkSearches;
    return dll::Otmetchick(samples, n, on, types, markCount, marks, rate, rpmNominal, rpmStart, rpmEnd, pctStart,
                           pctEnd, autoMode, level, direct, begin, end, selBegin, selEnd, deadTime, noise);
}
} // namespace

// One recompute pass finds the tachometer marks once: the oscillogram it draws uses the marks of
// the pass; drawn on its own (a zoom), it finds the marks of its new window itself.
TEST_F(SignalInMainWindowTest, ARecomputePassFindsTheMarksOnce)
{
    frmMain &m = *main_;
    MeasurementState &s = modValue;
    s.SignalDataN = 4096;
    s.SignalBegin = 1;
    s.SignalEnd = 4096;
    s.FreqDesc = 4096;
    // Matches the data: a pulse every 256 rows at 4096 rows a second is 16 turns a second, 960
    // rpm.
    s.FreqRotorN = 960;
    s.OtmetchickAuto = 1;
    s.OtmetchickNoise = 100;
    s.OtmetchickDrebezg = 16;
    s.FirstChannelActive = 2;
    s.ChannelOn(1) = s.Active(1) = 1;
    s.ChannelType(1) = 3;
    s.ChannelOn(2) = s.Active(2) = 1;
    // Rows 1 to 7 are the rest of a pulse, and further ones start at 256, 512, ..., 4096, the last
    // with a single row: 1 + 16 = 17 pulses.
    for (long r = 1; r <= 4096; ++r) {
        s.SignalData(1, r) = (r % 256) < 8 ? 4000 : 0;
        s.SignalData(2, r) = static_cast<int16_t>(r % 100);
    }
    m.runCommand("mnuViewSignal");
    frmViewSignal *view = frmViewSignal::instance();
    ASSERT_NE(view, nullptr);

    signalview::SignalKernels &kernels = signalview::signalKernels();
    // The reference above is to the shared table, so its values are copied here and put back at
    // the end; otherwise code run later would still call the counting function.
    const signalview::SignalKernels saved = kernels;
    kernels.Otmetchick = &countingOtmetchick;
    int passSearches = 0;
    // The observer holds passSearches by reference and must be removed before the test returns.
    modRecount::setStepObserver([&](modRecount::Step step, int32_t) { passSearches += step == modRecount::Step::Marks; });
    g_viewMarkSearches = 0;
    // Called directly, so the empty RecountAll set up for the commands does not come in and the
    // real steps run.
    modRecount::RecountAll();
    EXPECT_EQ(passSearches, 1);
    EXPECT_EQ(g_viewMarkSearches, 0) << "the drawing used the marks of the pass";
    const int32_t marks = s.MarkCount;
    EXPECT_EQ(marks, 17) << "one mark per pulse: rows 1, 256, 512, ..., 3840";

    view->SetMaxValueMas();
    view->setZoomPosition(1);
    EXPECT_EQ(g_viewMarkSearches, 1) << "drawn on its own, the window finds its marks";
    EXPECT_EQ(passSearches, 1);
    modRecount::setStepObserver(nullptr);
    kernels = saved;
}
