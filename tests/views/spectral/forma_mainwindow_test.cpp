#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/viewWindows.h"
#include "tests/support/MainWindowState.h"
#include "tests/support/TempSettingsStore.h"
#include "views/spectral/frmSetupFormaRotorSpicaView.h"
#include "views/spectral/frmViewConsole.h"
#include "views/spectral/frmViewFormaRotor.h"

#include <QAction>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>

// The polar rotor-shape window, its console and spoke dialog inside the main window.
class FormaInMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        settings::SaveSetting(kSettingsApp, "Config", "ViewStyle", "0");
        commands::overrideProcedure("RecountAll", [] {});
        commands::overrideProcedure("RecountSpectr", [] {});
        commands::overrideProcedure("FindTachometerMarks", [] {});
        viewwin::overrideRotorShape([this] {
            ++computations;
            MeasurementState &s = modValue;
            s.Polus = 12;
            s.FormaRotorCount = 2;
            s.FormaRotorRpm(0) = 150;
            return result;
        });
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
    }
    void TearDown() override
    {
        main_.reset();
        delete frmSetupFormaRotorSpicaView::instance();
        delete frmViewConsole::instance();
        viewwin::overrideRotorShape({});
        mainwindowstate::leave();
    }
    bool enabled(const char *item) const
    {
        const QAction *a = main_->menuItem(QString::fromLatin1(item));
        return a && a->isEnabled();
    }

    TempSettingsStore temp;
    std::unique_ptr<frmMain> main_;
    int computations = 0;
    int32_t result = 0;
};

TEST_F(FormaInMainWindow, ViewCommandComputesFirstThenOpensOnce)
{
    frmMain &m = *main_;
    // A shape that cannot be found: the view opens all the same and says why.
    result = 3;
    m.runCommand("mnuViewFormaRotor");
    EXPECT_EQ(computations, 1);
    ASSERT_NE(frmViewFormaRotor::instance(), nullptr);
    EXPECT_EQ(frmViewFormaRotor::instance()->lastPlan().notice.text,
              QStringLiteral("Форма ротора не рассчитана: сигнал отметчика не достигает порога"));
    m.runCommand("mnuWindowClose");
    ASSERT_EQ(frmViewFormaRotor::instance(), nullptr);

    result = 0;
    m.runCommand("mnuViewFormaRotor");
    frmViewFormaRotor *v = frmViewFormaRotor::instance();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(modValue.FormaRotorViewShown);
    EXPECT_EQ(computations, 2);
    EXPECT_EQ(v->HScroll->maximum(), 2);
    EXPECT_TRUE(v->lastPlan().notice.text.isEmpty());
    const auto windows = m.mdiArea()->subWindowList().size();
    m.runCommand("mnuViewFormaRotor");
    EXPECT_EQ(computations, 2);
    EXPECT_EQ(m.mdiArea()->subWindowList().size(), windows);

    // Its menu: console, spokes and copying work.
    EXPECT_TRUE(enabled("mnuFormaConsole"));
    EXPECT_TRUE(enabled("mnuFormRotorSpica"));
    EXPECT_TRUE(enabled("mnuFormaCopy")); // through the copy command
    m.runCommand("mnuFormaConsole");
    ASSERT_NE(frmViewConsole::instance(), nullptr);
    EXPECT_TRUE(frmViewConsole::instance()->txtConsole->toPlainText().contains(QStringLiteral("№12\t")));
    m.runCommand("mnuFormRotorSpica");
    ASSERT_NE(frmSetupFormaRotorSpicaView::instance(), nullptr);

    // An option of its menu redraws it at once.
    const int before = v->drawingsCompleted();
    m.runCommand("mnuFormaValue");
    EXPECT_EQ(v->drawingsCompleted(), before + 1);
    EXPECT_FALSE(v->lastPlan().values.empty());

    // The window menu's "close all" closes the console with the views.
    m.runCommand("mnuWindowClose");
    EXPECT_FALSE(modValue.FormaRotorViewShown);
    EXPECT_FALSE(modValue.ConsoleShown);
}

// A layout's rotor-shape view shows the shape of the record in memory at once, not the one found
// last (another record's, or none) until the next recompute; whatever the pole count.
TEST_F(FormaInMainWindow, LayoutComputesTheShapeOfTheRecordInMemoryWhateverThePoleCount)
{
    MeasurementState &s = modValue;
    viewwin::overrideRotorShape([this, &s] {
        ++computations;
        s.Polus = 250; // a pole field typed in the recording setup
        s.FormaRotorCount = 7;
        return 0;
    });
    ++s.RecordSerial; // a file opened since the shape was last found
    main_->runCommand("mnuViewStyle", 4);
    EXPECT_EQ(computations, 1);
    frmViewFormaRotor *v = frmViewFormaRotor::instance();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->lastPlan().notice.text.isEmpty()) << v->lastPlan().notice.text.toStdString();
    EXPECT_EQ(v->lastPlan().axes.size(), 199u);
    EXPECT_EQ(v->HScroll->maximum(), 7);
}
