#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/pictureBox.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandEnabling.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/viewWindows.h"
#include "tests/support/MainWindowState.h"
#include "tests/support/TempSettingsStore.h"
#include "views/spectral/frmSetupFormaRotorSpicaView.h"
#include "views/spectral/frmViewConsole.h"
#include "views/spectral/frmViewFormaRotor.h"
#include "views/spectral/frmViewFormaRotorDiagram.h"
#include "views/spectral/frmViewFormaRotorSpectr.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QToolBar>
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

// At 1366 x 768 the three rotor-shape views tiled either way, and as small as a tile gets with the
// signal and spectrum views beside them: why the record has no shape is written whole in each, in
// lines that fit its picture.
TEST_F(FormaInMainWindow, TheReasonIsWholeInEveryTileAt1366x768)
{
    frmMain &m = *main_;
    m.showNormal();
    m.resize(1366, 768);
    result = 6; // more than 99 revolutions
    const QString reason = QStringLiteral("Форма ротора не рассчитана: в записи больше 99 оборотов");
    for (const char *view : {"mnuViewSignal", "mnuViewSpectr", "mnuViewFormaRotor", "mnuViewFormaRotorDiagram",
                             "mnuViewFormaRotorSpectr"})
        m.runCommand(QString::fromLatin1(view));
    for (int arrangement : {1, 2}) {
        SCOPED_TRACE(arrangement == 1 ? "tiled horizontally" : "tiled vertically");
        m.runCommand(QStringLiteral("mnuWindowArrange"), arrangement);
        QCoreApplication::processEvents();
        struct Shown {
            const char *name;
            const PictureBox *picture;
            const forma::Notice *notice;
        };
        frmViewFormaRotor *polar = frmViewFormaRotor::instance();
        frmViewFormaRotorDiagram *diagram = frmViewFormaRotorDiagram::instance();
        frmViewFormaRotorSpectr *spectr = frmViewFormaRotorSpectr::instance();
        ASSERT_TRUE(polar && diagram && spectr);
        polar->Build();
        diagram->Build();
        spectr->Build();
        for (const Shown &v : {Shown{"polar plot", polar->pctForma, &polar->lastPlan().notice},
                               Shown{"per-pole chart", diagram->pctDiagrama, &diagram->lastPlan().notice},
                               Shown{"spectrum of shapes", spectr->pctSpectrForms, &spectr->lastPlan().notice}}) {
            SCOPED_TRACE(v.name);
            const QFontMetrics fm(v.picture->font());
            ASSERT_GE(v.picture->width(), 50);
            if (arrangement == 2)
                EXPECT_LT(v.picture->width(), fm.horizontalAdvance(reason)) << "the tile is narrower than the reason";
            else
                EXPECT_LT(v.picture->height(), 5 * fm.height()) << "the tile is low";
            EXPECT_EQ(v.notice->text, reason);
            QStringList lines;
            for (const forma::Text &t : v.notice->lines) {
                EXPECT_GE(t.at.x(), 0);
                EXPECT_LE(t.at.x() + fm.horizontalAdvance(t.text), v.picture->width()) << t.text.toStdString();
                EXPECT_LE(t.at.y() + fm.height(), v.picture->height());
                lines << t.text;
            }
            EXPECT_EQ(lines.join(QLatin1Char(' ')), reason);
        }
    }
}

// The rotor-shape views are greyed while the current channel is not the coil's, and their menu items
// and buttons say what they need; the tip goes when the coil's channel is the current one.
TEST_F(FormaInMainWindow, GreyedViewsSayWhichChannelTheyNeed)
{
    frmMain &m = *main_;
    MeasurementState &s = modValue;
    s.ChannelType(1) = 1; // vibration
    s.ChannelType(2) = 4; // coil
    m.SelectActiveChannel(1);
    const QString tip = enabling::formaViewsTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("Виток")));
    const auto button = [&m](const char *key) {
        for (QAction *a : m.ToolbarMain->actions())
            if (a->objectName() == QLatin1String(key))
                return a;
        return static_cast<QAction *>(nullptr);
    };
    for (const char *item : {"mnuViewFormaRotor", "mnuViewFormaRotorDiagram", "mnuViewFormaRotorSpectr"}) {
        EXPECT_FALSE(enabled(item)) << item;
        EXPECT_EQ(m.menuItem(QString::fromLatin1(item))->toolTip(), tip) << item;
    }
    ASSERT_NE(button("FormaRotor"), nullptr);
    EXPECT_EQ(button("FormaRotor")->toolTip(), QStringLiteral("Форма ротора (Ctrl + F5)\n") + tip);
    EXPECT_TRUE(m.menu(QStringLiteral("mnuView"))->toolTipsVisible()) << "the View menu shows the tips";
    // Not greyed for a vibration channel: no tip on the spectrum.
    EXPECT_NE(m.menuItem(QStringLiteral("mnuViewSpectr"))->toolTip(), tip);

    m.SelectActiveChannel(2);
    for (const char *item : {"mnuViewFormaRotor", "mnuViewFormaRotorDiagram", "mnuViewFormaRotorSpectr"}) {
        EXPECT_TRUE(enabled(item)) << item;
        EXPECT_NE(m.menuItem(QString::fromLatin1(item))->toolTip(), tip) << item;
    }
    EXPECT_EQ(button("FormaRotor")->toolTip(), QStringLiteral("Форма ротора (Ctrl + F5)"));
    EXPECT_EQ(button("FormaRotorSpectr")->toolTip(), QStringLiteral("Спектр формы ротора  (Ctrl + F7)"));
}
