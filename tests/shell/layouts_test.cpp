#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "setup/frmStatusFileRecord.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/mdiLayout.h"
#include "shell/viewWindows.h"
#include "core/axisLabels.h"
#include "core/modFormat.h"
#include "core/pictureBox.h"
#include "tests/support/LayoutChecks.h"
#include "tests/support/MainWindowState.h"
#include "tests/support/PanelBarChecks.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/panelBar.h"
#include "views/signal/signalDrawing.h"
#include "views/spectral/cascadeLayout.h"
#include "views/spectral/formaChartModel.h"
#include "views/spectral/frmViewSpectrum.h"
#include "views/spectral/frmViewTraectoria.h"
#include "views/spectral/orbitModel.h"
#include "views/spectral/spectrRender.h"

#include <QAbstractSlider>
#include <QAction>
#include <QClipboard>
#include <QProgressBar>
#include <QSlider>
#include <QToolBar>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QPointer>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace {

QString stored(const char *section, const QString &key)
{
    return settings::GetSetting(kSettingsApp, QString::fromLatin1(section), key, QStringLiteral("<none>"));
}

// Stand-ins for the view windows: each is a child of the main window's area, sets its open flag
// while shown and is closed by CloseAllViews like the real views.
struct FakeView {
    const char *window;
    bool MeasurementState::*flag;
    std::optional<ViewWindow> unloadAs; // closed by CloseAllViews
};
const FakeView kViews[] = {
    {"frmViewSignal", &MeasurementState::SignalViewShown, ViewWindow::Signal},
    {"frmViewSpectr", &MeasurementState::SpectrViewShown, ViewWindow::Spectr},
    {"frmViewSpectrum", &MeasurementState::SpectrumViewShown, ViewWindow::Spectrum},
    {"frmViewTraectoria", &MeasurementState::TraectoriaViewShown, ViewWindow::Traectoria},
    {"frmViewFormaRotor", &MeasurementState::FormaRotorViewShown, ViewWindow::FormaRotor},
    {"frmViewFormaRotorDiagram", &MeasurementState::FormaRotorDiagramShown, ViewWindow::FormaRotorDiagram},
    {"frmViewFormaRotorSpectr", &MeasurementState::FormaRotorSpectrShown, ViewWindow::FormaRotorSpectr},
    {"frmViewParameters", &MeasurementState::ParametersViewShown, ViewWindow::Parameters},
};

class LayoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        commands::overrideProcedure("RecountAll", [] {});
        commands::overrideProcedure("FindTachometerMarks", [] {});
        for (const FakeView &v : kViews)
            fake(v);
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();
        main_->resize(900, 700);
        m().runCommand("mnuWindowClose"); // the stored layout opened by the load
        shown.clear();
    }
    void TearDown() override
    {
        dropViewUnloaders();
        main_.reset();
        viewwin::overrideRotorShape(nullptr);
        mainwindowstate::leave();
    }

    void dropViewUnloaders()
    {
        for (const FakeView &v : kViews)
            if (v.unloadAs)
                setViewUnloader(*v.unloadAs, nullptr);
    }
    // The program's own views in place of the fakes; the recompute step does nothing.
    void useRealViews()
    {
        dropViewUnloaders();
        commands::clearOverrides();
        commands::overrideProcedure("RecountAll", [] {});
    }

    void fake(const FakeView &v)
    {
        const QString name = QString::fromLatin1(v.window);
        auto close = [this, name, flag = v.flag] {
            if (QMdiSubWindow *s = open[name])
                delete s;
            modValue.*flag = false;
        };
        commands::overrideWindow(
            name,
            [this, name, flag = v.flag](frmMain &m) {
                ++shown[name];
                auto *sub = m.mdiArea()->addSubWindow(new QWidget);
                sub->setWindowTitle(name);
                sub->show();
                open[name] = sub;
                modValue.*flag = true;
            },
            close, [this, name]() -> QWidget * { return open[name] ? open[name]->widget() : nullptr; });
        if (v.unloadAs)
            setViewUnloader(*v.unloadAs, close);
    }

    QStringList openViews() const
    {
        QStringList out;
        for (const FakeView &v : kViews)
            if (modValue.*(v.flag))
                out << QString::fromLatin1(v.window);
        return out;
    }
    frmMain &m() { return *main_; }
    // The main window shown as large as a maximised one on a 1366 x 768 screen under a 60-pixel
    // panel and title bar.
    frmMain &shownMain()
    {
        main_->resize(1366, 768 - 60);
        main_->show();
        QCoreApplication::processEvents();
        return *main_;
    }
    // The subwindow of one of the program's own views; nullptr when the view is not open.
    static QMdiSubWindow *subWindowOf(const char16_t *window)
    {
        QWidget *w = commands::windowWidget(window);
        return w ? qobject_cast<QMdiSubWindow *>(w->parentWidget()) : nullptr;
    }
    QRect rect(const char *window) { return open[QString::fromLatin1(window)]->geometry(); }

    TempSettingsStore temp;
    std::unique_ptr<frmMain> main_;
    std::map<QString, QPointer<QMdiSubWindow>> open;
    std::map<QString, int> shown;
};

TEST_F(LayoutsTest, EachLayoutOpensItsWindowsAndPlacesThem)
{
    frmMain &m = *main_;
    const QSize area = m.mdiArea()->viewport()->size();
    ASSERT_GT(area.width(), 300);
    ASSERT_GT(area.height(), 300);
    const int W = area.width(), H = area.height();

    auto maximised = [&](const char *window) {
        QMdiSubWindow *s = open[QString::fromLatin1(window)];
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->isMaximized()) << window;
        EXPECT_EQ(s->size(), area) << window;
    };
    // Two windows one above the other, each as wide as the area, the first shown on top.
    auto aboveEachOther = [&](const char *top, const char *bottom) {
        const QRect a = rect(top), b = rect(bottom);
        EXPECT_EQ(a, QRect(0, 0, W, H / 2));
        EXPECT_EQ(b, QRect(0, H / 2, W, H - H / 2));
    };
    auto sideBySide = [&](const char *left, const char *right) {
        const QRect a = rect(left), b = rect(right);
        EXPECT_EQ(a, QRect(0, 0, W / 2, H));
        EXPECT_EQ(b, QRect(W / 2, 0, W - W / 2, H));
    };
    // The spectrum over the oscillogram in the left third, the third window beside them over the
    // right two-thirds, from the top over the whole height: no window covers another.
    auto third = [&](const char *window) {
        EXPECT_EQ(rect("frmViewSpectr"), QRect(0, 0, W / 3, H / 2));
        EXPECT_EQ(rect("frmViewSignal"), QRect(0, H / 2, W / 3, H - H / 2));
        EXPECT_EQ(rect(window), QRect(W / 3, 0, W - W / 3, H));
    };

    struct Case {
        int style;
        QStringList windows;
        std::function<void()> placed;
    };
    const Case cases[] = {
        {0, {"frmViewSignal"}, [&] { maximised("frmViewSignal"); }},
        {1, {"frmViewSignal", "frmViewSpectr"}, [&] { aboveEachOther("frmViewSpectr", "frmViewSignal"); }},
        {2,
         {"frmViewSignal", "frmViewSpectr", "frmViewSpectrum"},
         [&] { third("frmViewSpectrum"); }},
        {3,
         {"frmViewSignal", "frmViewSpectr", "frmViewTraectoria"},
         [&] { third("frmViewTraectoria"); }},
        {4, {"frmViewFormaRotor"}, [&] { maximised("frmViewFormaRotor"); }},
        {5,
         {"frmViewFormaRotor", "frmViewFormaRotorDiagram"},
         [&] { sideBySide("frmViewFormaRotorDiagram", "frmViewFormaRotor"); }},
        {6, {"frmViewSignal", "frmViewFormaRotor"}, [&] { sideBySide("frmViewSignal", "frmViewFormaRotor"); }},
        {7, {"frmViewParameters"}, [&] { maximised("frmViewParameters"); }},
    };
    // Each layout follows the one before: the previous windows are closed first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        shown.clear();
        m.runCommand("mnuViewStyle", c.style);
        EXPECT_EQ(openViews(), c.windows);
        EXPECT_EQ(m.mdiArea()->subWindowList().size(), c.windows.size());
        for (const QString &w : c.windows)
            EXPECT_EQ(shown[w], 1) << w.toStdString();
        c.placed();
        for (int i = 0; i <= 7; ++i)
            EXPECT_EQ(m.menuItem("mnuViewStyle", i)->isChecked(), i == c.style);
        EXPECT_EQ(stored("Config", "ViewStyle"), QString::number(c.style));
        EXPECT_EQ(modValue.ViewStyle, c.style);
    }

    // A layout number from a file that has no item: the views close, none opens, it is stored as is.
    modValue.ViewStyle = 9;
    m.SetViewStyle();
    EXPECT_TRUE(openViews().isEmpty());
    for (int i = 0; i <= 7; ++i)
        EXPECT_FALSE(m.menuItem("mnuViewStyle", i)->isChecked());
    EXPECT_EQ(stored("Config", "ViewStyle"), "9");
}

TEST_F(LayoutsTest, RealViewsFollowTheLayouts)
{
    useRealViews();
    frmMain &main = m();

    main.runCommand("mnuViewStyle", 3);
    EXPECT_EQ(openViews(), (QStringList{"frmViewSignal", "frmViewSpectr", "frmViewTraectoria"}));
    QMdiSubWindow *spectr = subWindowOf(u"frmViewSpectr");
    QMdiSubWindow *signal = subWindowOf(u"frmViewSignal");
    QMdiSubWindow *orbit = subWindowOf(u"frmViewTraectoria");
    ASSERT_TRUE(spectr && signal && orbit);
    // Apart from each other, each inside the area.
    EXPECT_FALSE(orbit->geometry().intersects(signal->geometry()));
    EXPECT_FALSE(orbit->geometry().intersects(spectr->geometry()));
    EXPECT_FALSE(signal->geometry().intersects(spectr->geometry()));
    const QRect visible(QPoint(0, 0), main.mdiArea()->maximumViewportSize());
    for (QMdiSubWindow *w : {spectr, signal, orbit})
        EXPECT_TRUE(visible.contains(w->frameGeometry())) << w->windowTitle().toStdString();

    main.runCommand("mnuViewStyle", 0);
    EXPECT_EQ(openViews(), QStringList{"frmViewSignal"});
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);
    ASSERT_TRUE(subWindowOf(u"frmViewSignal"));
    EXPECT_TRUE(subWindowOf(u"frmViewSignal")->isMaximized());
    main.runCommand("mnuViewSignal"); // open: not a second one
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);
}

TEST_F(LayoutsTest, OpenViewIsBroughtToTheFrontNotOpenedTwice)
{
    frmMain &m = *main_;
    for (const char *item : {"mnuViewSignal", "mnuViewSpectr", "mnuViewSpectrum", "mnuViewTraectoia",
                             "mnuViewParameters"})
        EXPECT_TRUE(commands::available(QString::fromLatin1(item))) << item;
    m.runCommand("mnuViewSignal");
    m.runCommand("mnuViewSpectr");
    EXPECT_EQ(m.mdiArea()->activeSubWindow(), open["frmViewSpectr"]);
    m.runCommand("mnuViewSignal");
    EXPECT_EQ(shown["frmViewSignal"], 1);
    EXPECT_EQ(m.mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(m.mdiArea()->activeSubWindow(), open["frmViewSignal"]);

    m.runCommand("mnuWindowClose");
    EXPECT_TRUE(openViews().isEmpty());
    EXPECT_TRUE(m.mdiArea()->subWindowList().isEmpty());

    // The recording status window: enabled by a record only, shown without any test.
    EXPECT_FALSE(m.menuItem("mnuViewStatusFile")->isEnabled());
    m.runCommand("mnuViewStatusFile");
    ASSERT_NE(frmStatusFileRecord::instance(), nullptr);
    EXPECT_EQ(frmStatusFileRecord::instance()->parentWidget(), &m);
    frmStatusFileRecord::Unload();
}

TEST_F(LayoutsTest, PerPoleTable)
{
    MeasurementState &s = modValue;
    s.FormaRotorCount = 3;
    s.Polus = 4;
    for (int k = 0; k <= 3; ++k)
        for (int p = 1; p <= 4; ++p)
            s.FormaPolusPercent(k, p) = k * 10 + p + (p == 2 ? 0.5 : 0);
    EXPECT_EQ(viewwin::perPoleTable(s), QStringLiteral("11\t12,5\t13\t14\t\r\n"
                                                       "21\t22,5\t23\t24\t\r\n"
                                                       "31\t32,5\t33\t34\t\r\n"));
    // Counts beyond the result arrays are bounded by them.
    s.FormaRotorCount = 500;
    s.Polus = 1000;
    const QStringList lines = viewwin::perPoleTable(s).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 99);
    EXPECT_EQ(lines.front().count(QLatin1Char('\t')), 199);
    s.FormaRotorCount = -1;
    EXPECT_TRUE(viewwin::perPoleTable(s).isEmpty());
}

TEST_F(LayoutsTest, RotorShapeViewsComputeTheShapeOnlyWhenNoneIsOpen)
{
    frmMain &m = *main_;
    int computed = 0;
    int32_t status = 0;
    viewwin::overrideRotorShape([&] {
        ++computed;
        modValue.FormaRotorCount = 1;
        modValue.Polus = 2;
        modValue.FormaPolusPercent(1, 1) = 1.5;
        modValue.FormaPolusPercent(1, 2) = -2;
        return status;
    });
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString untouched = QStringLiteral("untouched");

    // A failed computation: the view opens to say why, no box, the clipboard is not touched.
    clipboard->setText(untouched);
    status = 5;
    ScriptedDialogs boxes; // no box
    m.runCommand("mnuViewFormaRotorDiagram");
    EXPECT_EQ(computed, 1);
    EXPECT_TRUE(modValue.FormaRotorDiagramShown);
    EXPECT_EQ(clipboard->text(), untouched);
    m.runCommand("mnuWindowClose");

    // The per-pole chart first: computed, its table on the clipboard.
    status = 0;
    m.runCommand("mnuViewFormaRotorDiagram");
    EXPECT_EQ(computed, 2);
    EXPECT_TRUE(modValue.FormaRotorDiagramShown);
    EXPECT_EQ(clipboard->text(), QStringLiteral("1,5\t-2\t\r\n"));

    // Another rotor-shape view open: shown at once, without computing or copying.
    clipboard->setText(untouched);
    m.runCommand("mnuViewFormaRotor");
    m.runCommand("mnuViewFormaRotorSpectr");
    m.runCommand("mnuViewFormaRotorDiagram"); // open: to the front
    EXPECT_EQ(computed, 2);
    EXPECT_TRUE(modValue.FormaRotorViewShown && modValue.FormaRotorSpectrShown);
    EXPECT_EQ(shown["frmViewFormaRotorDiagram"], 2) << "shown after the failure, and again";
    EXPECT_EQ(clipboard->text(), untouched);

    // With none open the polar view computes too, and leaves the clipboard alone.
    m.runCommand("mnuWindowClose");
    m.runCommand("mnuViewFormaRotor");
    EXPECT_EQ(computed, 3);
    EXPECT_EQ(clipboard->text(), untouched);
}

TEST_F(LayoutsTest, OverlayOffLeavesOnlyTheCurrentChannel)
{
    frmMain &m = *main_;
    ASSERT_FALSE(m.menuItem("mnuViewImposition")->isChecked());
    m.runCommand("mnuViewImposition"); // on
    EXPECT_TRUE(modValue.Imposition);
    EXPECT_EQ(stored("Config", "Imposition"), "True");

    modValue.ChannelDifferential = 1;
    for (int i = 1; i <= 32; ++i) {
        modValue.Active(i) = (i == 2 || i == 5 || i == 7) ? 1 : 0;
        settings::SaveSetting(kSettingsApp, QStringLiteral("Channel"), QStringLiteral("Active%1").arg(i),
                              QStringLiteral("x"));
    }
    modValue.FirstChannelActive = 5;
    m.runCommand("mnuViewImposition"); // off
    EXPECT_FALSE(modValue.Imposition);
    EXPECT_EQ(stored("Config", "Imposition"), "False");
    for (int i = 1; i <= 32; ++i) {
        EXPECT_EQ(modValue.Active(i), i == 5 ? 1 : 0) << i;
        EXPECT_EQ(stored("Channel", QStringLiteral("Active%1").arg(i)), i == 5 ? "1" : (i <= 16 ? "0" : "x")) << i;
        EXPECT_EQ(m.menuItem("mnuViewChannel", i)->isChecked(), i == 5) << i;
    }
    EXPECT_FALSE(m.menuItem("mnuSignalViewColorProperty")->isEnabled());
}

} // namespace

// Every arrangement of the real views at the main window size a user has on a 1366 × 768 screen:
// each view's whole frame lies inside the area, none covers another in the tilings and layouts, and
// no view collapses.
TEST_F(LayoutsTest, EveryArrangementKeepsEachViewInsideTheArea)
{
    useRealViews();
    frmMain &main = shownMain();
    QMdiArea *area = main.mdiArea();

    auto views = [&] {
        std::vector<QMdiSubWindow *> out;
        for (QMdiSubWindow *w : area->subWindowList())
            if (w->isVisible())
                out.push_back(w);
        return out;
    };
    auto allInside = [&](const std::string &what) {
        SCOPED_TRACE(what);
        QCoreApplication::processEvents();
        const QRect visible(QPoint(0, 0), area->viewport()->size());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        for (QMdiSubWindow *w : views()) {
            EXPECT_TRUE(visible.contains(w->frameGeometry())) << w->windowTitle().toStdString() << " at "
                                                              << w->frameGeometry().x() << "," << w->frameGeometry().y()
                                                              << " " << w->width() << "x" << w->height();
            // No strip: each view at least a quarter of the area's smaller side.
            const int least = std::min(visible.width(), visible.height()) / 4;
            EXPECT_GE(w->width(), least) << w->windowTitle().toStdString();
            EXPECT_GE(w->height(), least) << w->windowTitle().toStdString();
        }
    };

    // The layouts the View menu offers (the rotor-shape ones with their shape computed).
    modValue.FormaRotorCount = 1;
    modValue.Polus = 4;
    for (int style = 0; style <= 7; ++style) {
        main.runCommand("mnuViewStyle", style);
        allInside("layout " + std::to_string(style));
    }
    // The four views opened one by one, then each arrangement of the Window menu.
    main.runCommand("mnuWindowClose");
    for (const char *command : {"mnuViewSignal", "mnuViewSpectr", "mnuViewSpectrum", "mnuViewTraectoia"})
        main.runCommand(command);
    ASSERT_EQ(views().size(), 4u);
    allInside("opened one by one");
    for (int arrangement : {0, 1, 2}) {
        main.runCommand("mnuWindowArrange", arrangement);
        allInside("arrangement " + std::to_string(arrangement));
    }
    // The cascade: each window a step further right and down.
    main.runCommand("mnuWindowArrange", 0);
    const QList<QMdiSubWindow *> stacked = area->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = 1; i < stacked.size(); ++i) {
        EXPECT_GT(stacked[i]->x(), stacked[i - 1]->x());
        EXPECT_GT(stacked[i]->y(), stacked[i - 1]->y());
    }
    // A small main window: still inside, the area never scrolls.
    main.resize(500, 400);
    QCoreApplication::processEvents();
    for (int arrangement : {0, 1, 2}) {
        main.runCommand("mnuWindowArrange", arrangement);
        allInside("small, arrangement " + std::to_string(arrangement));
    }
}

TEST(MdiLayout, ArrangementsStayInsideTheArea)
{
    // Room enough: the cascade fills what is left below and right of the last corner.
    EXPECT_EQ(mdilayout::cascadeRects({1000, 800}, 3, 30),
              (std::vector<QRect>{QRect(0, 0, 940, 740), QRect(30, 30, 940, 740), QRect(60, 60, 940, 740)}));
    EXPECT_EQ(mdilayout::cascadeRects({300, 200}, 3, 30),
              (std::vector<QRect>{QRect(0, 0, 240, 140), QRect(30, 30, 240, 140), QRect(60, 60, 240, 140)}));
    // A low area: the step shrinks so that each window keeps half of its height.
    EXPECT_EQ(mdilayout::cascadeRects({300, 100}, 3, 30),
              (std::vector<QRect>{QRect(0, 0, 250, 50), QRect(25, 25, 250, 50), QRect(50, 50, 250, 50)}));
    EXPECT_EQ(mdilayout::cascadeRects({300, 200}, 1, 30), (std::vector<QRect>{QRect(0, 0, 300, 200)}));
    EXPECT_TRUE(mdilayout::cascadeRects({300, 200}, 0, 30).empty());
    // Tiling: shares of the area, the leftover to the last.
    EXPECT_EQ(mdilayout::tileRects({300, 400}, 3, true),
              (std::vector<QRect>{QRect(0, 0, 300, 133), QRect(0, 133, 300, 133), QRect(0, 266, 300, 134)}));
    EXPECT_EQ(mdilayout::tileRects({900, 200}, 2, false),
              (std::vector<QRect>{QRect(0, 0, 450, 200), QRect(450, 0, 450, 200)}));
    // The three-window layouts: apart from each other, together the whole area.
    EXPECT_EQ(mdilayout::threeWindowRects({900, 600}),
              (std::vector<QRect>{QRect(0, 0, 300, 300), QRect(0, 300, 300, 300), QRect(300, 0, 600, 600)}));
    EXPECT_EQ(mdilayout::threeWindowRects({1366, 601}),
              (std::vector<QRect>{QRect(0, 0, 455, 300), QRect(0, 300, 455, 301), QRect(455, 0, 911, 601)}));
    // A frame larger than the area is shrunk to it, one outside moved in.
    EXPECT_EQ(mdilayout::fitInside(QRect(700, 500, 300, 200), {800, 600}), QRect(500, 400, 300, 200));
    EXPECT_EQ(mdilayout::fitInside(QRect(100, 50, 900, 700), {800, 600}), QRect(0, 0, 800, 600));
    EXPECT_EQ(mdilayout::fitInside(QRect(-20, 10, 100, 100), {800, 600}), QRect(0, 10, 100, 100));
    // A new window kept inside the visible area.
    EXPECT_EQ(placeInside(QRect(700, 500, 300, 200), {800, 600}), QRect(500, 400, 300, 200));
    EXPECT_EQ(placeInside(QRect(100, 50, 900, 200), {800, 600}), QRect(0, 50, 900, 200));
}

// A view maximised by the user, then a file opened (the layout in force applied again, as each
// file of a protocol run does): every view of the layout comes back at its place, none maximised
// and none squeezed.
TEST_F(LayoutsTest, OpeningAFileAfterMaximisingRestoresTheLayout)
{
    useRealViews();
    frmMain &main = shownMain();
    QMdiArea *area = main.mdiArea();
    for (int style : {1, 3}) {
        SCOPED_TRACE(style);
        main.runCommand("mnuViewStyle", style);
        QCoreApplication::processEvents();
        std::map<QString, QRect> placed;
        for (QMdiSubWindow *w : area->subWindowList())
            placed[w->widget()->objectName()] = w->geometry();
        ASSERT_TRUE(subWindowOf(u"frmViewSignal"));
        subWindowOf(u"frmViewSignal")->showMaximized();
        QCoreApplication::processEvents();
        for (int file = 0; file < 3; ++file) { // a protocol run opens one file after another
            main.SetViewStyle();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        std::map<QString, QRect> now;
        for (QMdiSubWindow *w : area->subWindowList()) {
            if (!w->isVisible())
                continue;
            EXPECT_FALSE(w->isMaximized()) << w->windowTitle().toStdString();
            now[w->widget()->objectName()] = w->geometry();
        }
        EXPECT_EQ(now, placed);
    }
}

namespace {

// The main window's sizes on a screen: at the first start the toolkit makes a new top-level window
// two thirds of the screen each way (its size hint, that of the document area, asks for more);
// maximised it takes the whole screen but the window manager's title bar (openbox draws one of 19
// pixels over a maximised window: 1366 x 749 and 1680 x 1031 under Xvfb).
constexpr int kTitleBar = 19;
QSize firstStartSize(QSize screen)
{
    return QSize(screen.width() * 2 / 3, screen.height() * 2 / 3);
}
QSize maximisedSize(QSize screen)
{
    return QSize(screen.width(), screen.height() - kTitleBar);
}

QRect placeIn(const QWidget *view, const QWidget *w)
{
    return QRect(w->mapTo(view, QPoint(0, 0)), w->size());
}

// A view's picture, its bars' shown panels and its controls: the panels inside the view, none of
// them and no control meeting the picture or each other. Returns the picture's rectangle.
QRect expectViewBarsBesideItsPicture(QWidget *view)
{
    QRect picture;
    for (const PictureBox *p : view->findChildren<PictureBox *>())
        if (p->isVisibleTo(view))
            picture = placeIn(view, p);
    std::vector<PlacedBar> bars;
    for (const PanelBar *bar : view->findChildren<PanelBar *>()) {
        if (!bar->isVisibleTo(view))
            continue;
        expectPanelsInSight(*bar);
        for (int i = 1; i <= bar->count(); ++i)
            if (bar->isPanelVisible(i))
                bars.push_back({bar->objectName().toStdString() + " " + bar->text(i).toStdString(),
                                placeIn(view, bar->label(i))});
    }
    for (const QAbstractSlider *c : view->findChildren<QAbstractSlider *>())
        if (c->isVisibleTo(view))
            bars.push_back({c->objectName().toStdString(), placeIn(view, c)});
    for (const QProgressBar *c : view->findChildren<QProgressBar *>())
        if (c->isVisibleTo(view))
            bars.push_back({c->objectName().toStdString(), placeIn(view, c)});
    for (const QToolBar *t : view->findChildren<QToolBar *>())
        if (t->isVisibleTo(view))
            for (QAction *a : t->actions())
                if (QWidget *button = t->widgetForAction(a); button && button->isVisibleTo(view))
                    bars.push_back({a->text().toStdString(), placeIn(view, button)});
    expectBarsBesideThePicture(view->rect(), picture, bars, true);
    return picture;
}

std::vector<QRect> boxes(const std::vector<forma::Text> &texts, const forma::TextMetrics &tm)
{
    std::vector<QRect> out;
    for (const forma::Text &t : texts)
        if (!t.text.isEmpty())
            out.push_back(forma::textBox(t, tm));
    return out;
}

forma::TextMetrics formaMetrics(const QFont &font)
{
    const QFontMetrics fm(font);
    forma::TextMetrics tm;
    tm.width = [fm](const QString &t) { return fm.horizontalAdvance(t); };
    tm.height = fm.height();
    return tm;
}

int characterWidth(const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(QStringLiteral("0"));
}

std::vector<PictureLine> linesOf(const std::vector<forma::Line> &lines)
{
    std::vector<PictureLine> out;
    for (const forma::Line &l : lines)
        out.push_back({QLine(l.a, l.b), l.width});
    return out;
}

// The axis labels each view's drawing writes at the size its picture has now can be read.
void expectAxisLabelsReadable(QWidget *view, QSize size)
{
    MeasurementState &s = modValue;
    const int W = size.width(), H = size.height();
    const QString name = view->objectName();
    SCOPED_TRACE(name.toStdString() + " picture " + std::to_string(W) + "x" + std::to_string(H));
    const int gap = characterWidth(view->font());
    if (name == u"frmViewSignal") {
        auto *v = static_cast<frmViewSignal *>(view);
        const QFontMetrics fm(v->font());
        const double pps = signalview::pixelsPerSample(v->SliderH->value(), W, s.SignalDataN);
        const auto time = signalview::timeGrid(W, s.FreqDesc, pps, s.SignalBegin,
                                               TimeGridStep(signalview::timeGridSpan(W, s.FreqDesc, pps)));
        const int c = s.FirstChannelActive;
        SelectUnitScale(s.ChannelYm(c));
        const auto amplitude = signalview::amplitudeGrid(s.ChannelY(c), H, s.ChannelYm(c));
        const signalview::SignalAxisLabels labels = signalview::signalAxisLabels(
            W, H, time, [](double t) { return FormatSignalTime(t); }, amplitude, s.UnitDivisor,
            [&fm](const QString &t) { return fm.horizontalAdvance(t); }, fm.height());
        EXPECT_FALSE(time.empty());
        std::vector<QRect> shown;
        for (const axislabels::Label &l : labels.shown())
            shown.push_back(l.box);
        EXPECT_FALSE(shown.empty());
        expectLabelsReadable(shown, size, gap);
    } else if (name == u"frmViewSpectr") {
        const axislabels::TextMeasures tm(view->font());
        std::vector<QRect> shown;
        for (const spectrview::SpectrLabel &l : spectrview::spectrShownLabels(s, W, H, 200, tm))
            shown.push_back(spectrview::labelBox(l, tm));
        EXPECT_FALSE(shown.empty());
        expectLabelsReadable(shown, size, gap);
    } else if (name == u"frmViewSpectrum") {
        auto *v = static_cast<frmViewSpectrum *>(view);
        const QFontMetrics fm(view->font());
        const spectrview::CascadeGeometry g = spectrview::cascadeGeometry(
            W, H, v->SpectrumCount, spectrview::cascadeOrigin(W, H, std::nullopt, std::nullopt));
        std::vector<QRect> shown;
        for (const axislabels::Label &l : spectrview::cascadeLabels(
                 g, s.SpectrGridCount, 200, 1, [&fm](const QString &t) { return fm.horizontalAdvance(t); }, fm.height()))
            shown.push_back(l.box);
        expectLabelsReadable(shown, size, gap);
    } else if (name == u"frmViewTraectoria") {
        auto *v = static_cast<frmViewTraectoria *>(view);
        orbit::OrbitWindowState w = v->w;
        const forma::TextMetrics f = formaMetrics(view->font());
        const orbit::TextMetrics tm{f.width, f.height};
        const orbit::Plan plan = orbit::planTraectoria(w, s, {}, tm);
        std::vector<QRect> shown, codes;
        for (const orbit::GridText &l : plan.grid.labels)
            shown.push_back(QRect(l.x, l.y, tm.width(l.text), tm.height));
        for (const orbit::DirectionCode &c : plan.codes)
            codes.push_back(QRect(c.x, c.y, tm.width(c.text), tm.height));
        if (plan.outcome != orbit::Outcome::TooSmall) {
            EXPECT_FALSE(plan.grid.rows.empty());
            EXPECT_FALSE(shown.empty());
        }
        expectLabelsReadable(shown, size, gap, codes);
        // The scales at opposite edges show the same lines: a row's labels left and right, a
        // column's at the top and the bottom.
        ASSERT_EQ(plan.grid.labels.size() % 2, 0u);
        for (std::size_t i = 0; i < plan.grid.labels.size(); i += 2) {
            const orbit::GridText &a = plan.grid.labels[i], &b = plan.grid.labels[i + 1];
            EXPECT_EQ(a.text, b.text);
            EXPECT_TRUE(a.x == b.x || a.y == b.y) << a.text.toStdString();
        }
    } else if (name == u"frmViewFormaRotor") {
        const forma::TextMetrics tm = formaMetrics(view->font());
        const forma::PolarPlan p = forma::planFormaRotor(s, W, H, 0, 5, {}, {}, tm);
        std::vector<QRect> shown = boxes(p.ringLabels, tm);
        EXPECT_FALSE(shown.empty());
        for (const QRect &r : boxes(p.poleNumbers, tm))
            shown.push_back(r);
        std::vector<QRect> spokeNumbers = boxes(p.spokeNumbers, tm);
        std::vector<QRect> texts = spokeNumbers;
        texts.push_back(forma::textBox(p.markerText, tm));
        std::vector<PictureLine> lines = linesOf(p.spokes);
        for (const PictureLine &l : linesOf(p.markerLines))
            lines.push_back(l);
        // The vertical line from the centre to the outer ring, as wide as a spoke along it.
        lines.push_back({QLine(p.cx, p.cy, p.cx, static_cast<int>(p.cy - p.Rmax)), 3});
        expectLabelsReadable(shown, size, gap, texts, {}, lines);
        expectLabelsReadable(spokeNumbers, size, gap, {forma::textBox(p.markerText, tm)});
    } else if (name == u"frmViewFormaRotorDiagram") {
        const forma::TextMetrics tm = formaMetrics(view->font());
        for (bool bars : {true, false}) {
            forma::DiagramOptions o;
            o.bars = bars;
            const forma::DiagramPlan p = forma::planFormaRotorDiagram(s, W, H, 0, 5, o, tm);
            std::vector<QRect> shown = boxes(p.scaleLabels, tm);
            EXPECT_FALSE(shown.empty());
            const std::vector<QRect> numbers = boxes(p.poleNumbers, tm);
            EXPECT_FALSE(numbers.empty());
            shown.insert(shown.end(), numbers.begin(), numbers.end());
            std::vector<QRect> drawn;
            for (const std::vector<forma::Box> *b : {&p.bars, &p.points})
                for (const forma::Box &x : *b)
                    drawn.push_back(QRect(x.a, x.b).normalized());
            std::vector<PictureLine> lines = linesOf(p.polyline);
            for (const std::vector<forma::Line> *l : {&p.axes, &p.scaleLines})
                for (const PictureLine &x : linesOf(*l))
                    lines.push_back(x);
            expectLabelsReadable(shown, size, gap, {}, drawn, lines);
        }
    }
}

} // namespace

// The layouts of the View menu and the two tilings of their windows, with the main window as large
// as at the first start and maximised on screens of 1366 × 768 and 1680 × 1050, a record of three
// runout channels open: in every view each shown panel of every bar lies inside the view, no panel
// or control meets the picture (which gets what the bars leave), and no two axis labels of the
// picture run into each other.
TEST_F(LayoutsTest, EveryLayoutKeepsEachViewsBarsBesideItsPicture)
{
    useRealViews();
    MeasurementState &s = modValue;
    s.SignalDataN = 32768;
    s.SignalBegin = 1;
    s.SignalEnd = 32768;
    s.FreqDesc = 2677;
    s.StepDesc = 2677.0 / 8192;
    s.SpectrGridCount = 28;
    s.Polus = 48;
    s.FormaRotorCount = 1;
    s.FormaRotorResult = 0;
    s.FormaRotorRecord = s.RecordSerial;
    // The rotor-shape layouts find the shape again: the one written here.
    viewwin::overrideRotorShape([] { return 0; });
    // Poles from -6 % to +6 % and back: bars up and down, some past the scale.
    for (int pole = 1; pole <= 48; ++pole)
        s.FormaPolusPercent(0, pole) = 6 * std::sin(pole * 0.4);
    s.FormaGarmonicAmpl(0, 1) = 0.8; // the first-harmonic mark near the centre
    s.FormaGarmonicPhase(0, 1) = 30;
    s.Imposition = true;
    const char *directions[] = {"ВБ", "ЛБ", "ВБ"};
    for (int ch = 1; ch <= 3; ++ch) {
        s.ChannelOn(ch) = s.Active(ch) = 1;
        s.ChannelType(ch) = 0;
        s.Ku(ch) = 8;
        s.KS(ch) = 600;
        s.ChannelYm(ch) = 200;
        s.ChannelY(ch) = 1000000;
        s.Direct(ch) = QString::fromUtf8(directions[ch - 1]);
        for (int row = 1; row <= 32768; ++row)
            s.SignalData(ch, row) = static_cast<int16_t>(800 * std::sin(row * 0.05 + ch));
    }
    s.FirstChannelActive = 1;
    frmMain &main = m();
    main.runCommand("mnuSignalCursor", 0); // the free cursor: the widest read-outs
    main.show();
    QMdiArea *area = main.mdiArea();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // bars whose rows changed lay their views out again
    };
    const auto check = [&](const std::string &what) {
        SCOPED_TRACE(what);
        settle();
        int views = 0;
        for (QMdiSubWindow *sub : area->subWindowList()) {
            if (!sub->isVisible())
                continue;
            ++views;
            QWidget *view = sub->widget();
            SCOPED_TRACE(view->objectName().toStdString() + " " + std::to_string(view->width()) + "x" +
                         std::to_string(view->height()));
            const QRect picture = expectViewBarsBesideItsPicture(view);
            if (!picture.isEmpty())
                expectAxisLabelsReadable(view, picture.size());
        }
        EXPECT_GT(views, 0);
    };

    for (const QSize screen : {QSize(1366, 768), QSize(1680, 1050)})
        for (const QSize window : {firstStartSize(screen), maximisedSize(screen)}) {
            const std::string size = std::to_string(window.width()) + "x" + std::to_string(window.height());
            main.resize(window);
            settle();
            for (int style = 0; style <= 7; ++style) {
                main.runCommand("mnuViewStyle", style);
                check(size + " layout " + std::to_string(style));
                for (int tiling : {1, 2}) {
                    main.runCommand("mnuWindowArrange", tiling);
                    check(size + " layout " + std::to_string(style) + " tiled " + std::to_string(tiling));
                }
            }
        }
}

// A view opened while another is maximised is maximised too, as the area itself does, and whole:
// it fills the area and draws there. Restored, each view takes back its design size, inside the
// area. With none maximised a new view opens at its design size.
TEST_F(LayoutsTest, ViewsOpenedWhileAnotherIsMaximisedAreMaximisedAndRestoreWhole)
{
    useRealViews();
    frmMain &main = shownMain();
    QMdiArea *area = main.mdiArea();
    modValue.FormaRotorCount = 1;
    modValue.Polus = 4;
    struct Open {
        const char *command;
        const char16_t *window;
    };
    const Open opens[] = {{"mnuViewSignal", u"frmViewSignal"},
                          {"mnuViewSpectr", u"frmViewSpectr"},
                          {"mnuViewSpectrum", u"frmViewSpectrum"},
                          {"mnuViewParameters", u"frmViewParameters"}};
    // The maximised layouts, and a view the user maximised.
    for (int style : {4, 0, 7, -1}) {
        SCOPED_TRACE(style);
        if (style >= 0) {
            main.runCommand("mnuViewStyle", style);
        } else {
            main.runCommand("mnuWindowClose");
            main.runCommand("mnuViewTraectoia");
            ASSERT_TRUE(subWindowOf(u"frmViewTraectoria"));
            subWindowOf(u"frmViewTraectoria")->showMaximized();
        }
        QCoreApplication::processEvents();
        for (const Open &o : opens) {
            SCOPED_TRACE(o.command);
            main.runCommand(o.command);
            QCoreApplication::processEvents();
            QMdiSubWindow *w = subWindowOf(o.window);
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->isMaximized());
            EXPECT_EQ(area->activeSubWindow(), w);
            EXPECT_EQ(w->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
            EXPECT_TRUE(w->widget()->isVisible());
            EXPECT_EQ(w->widget()->size(), w->contentsRect().size());
        }
        // The active one restored as the user restores it: every view then at its design size (no
        // larger than the area), inside the area, none maximised.
        const QRect visible(QPoint(0, 0), area->maximumViewportSize());
        area->activeSubWindow()->showNormal();
        QCoreApplication::processEvents();
        for (QMdiSubWindow *w : area->subWindowList()) {
            if (!w->isVisible())
                continue;
            QCoreApplication::processEvents();
            SCOPED_TRACE(w->windowTitle().toStdString());
            EXPECT_FALSE(w->isMaximized());
            ASSERT_TRUE(designSize(w).isValid());
            EXPECT_EQ(w->size(), designSize(w).boundedTo(visible.size()));
            EXPECT_TRUE(visible.contains(w->geometry()));
        }
    }
    // None maximised: a new view at its design size.
    main.runCommand("mnuWindowClose");
    main.runCommand("mnuViewSpectr");
    main.runCommand("mnuViewSignal");
    QMdiSubWindow *signal = subWindowOf(u"frmViewSignal");
    ASSERT_TRUE(signal);
    EXPECT_FALSE(signal->isMaximized());
    EXPECT_FALSE(subWindowOf(u"frmViewSpectr")->isMaximized());
    EXPECT_EQ(signal->size(), designSize(signal));
    // Brought to the front while maximised, a view stays maximised.
    signal->showMaximized();
    main.runCommand("mnuViewSignal");
    EXPECT_TRUE(signal->isMaximized());
}

// The arrangement in force follows the area when the main window changes size: a tiling or the
// three-window layout is made again for the new area; windows placed by hand or cascaded are moved
// back inside it; a window of the tiling restored from maximised goes to its place in the tiling.
TEST_F(LayoutsTest, TheArrangementFollowsTheArea)
{
    frmMain &main = shownMain();
    QMdiArea *area = main.mdiArea();
    auto client = [&] { return area->maximumViewportSize(); };
    auto resizeMain = [&](int w, int h) {
        main.resize(w, h);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    // Layout 1: the spectrum above the oscillogram, each as wide as the area.
    main.runCommand("mnuViewStyle", 1);
    resizeMain(1000, 600);
    const QSize small = client();
    ASSERT_LT(small.width(), 1366 - 100);
    EXPECT_EQ(rect("frmViewSpectr"), QRect(0, 0, small.width(), small.height() / 2));
    EXPECT_EQ(rect("frmViewSignal"), QRect(0, small.height() / 2, small.width(), small.height() - small.height() / 2));
    resizeMain(1300, 700);
    const QSize large = client();
    EXPECT_EQ(rect("frmViewSignal"), QRect(0, large.height() / 2, large.width(), large.height() - large.height() / 2));

    // One of them maximised while the main window shrinks: restored, it takes its tiled place.
    open["frmViewSignal"]->showMaximized();
    resizeMain(900, 560);
    const QSize c3 = client();
    EXPECT_EQ(open["frmViewSignal"]->geometry(), QRect(QPoint(0, 0), area->viewport()->size()));
    EXPECT_EQ(rect("frmViewSpectr"), QRect(0, 0, c3.width(), c3.height() / 2));
    open["frmViewSignal"]->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(rect("frmViewSignal"), QRect(0, c3.height() / 2, c3.width(), c3.height() - c3.height() / 2));

    // Layout 3: the three-window layout follows too.
    resizeMain(1366, 708);
    main.runCommand("mnuViewStyle", 3);
    resizeMain(1000, 600);
    const std::vector<QRect> three = mdilayout::threeWindowRects(client());
    EXPECT_EQ(rect("frmViewSpectr"), three[0]);
    EXPECT_EQ(rect("frmViewSignal"), three[1]);
    EXPECT_EQ(rect("frmViewTraectoria"), three[2]);

    // A window moved by hand ends the arrangement: from then on each window is only kept inside.
    resizeMain(1366, 708);
    main.runCommand("mnuWindowArrange", 0); // cascade
    open["frmViewTraectoria"]->setGeometry(700, 300, 500, 300);
    const QRect spectrBefore = rect("frmViewSpectr");
    resizeMain(800, 500);
    const QRect inside(QPoint(0, 0), client());
    for (const char *w : {"frmViewSpectr", "frmViewSignal", "frmViewTraectoria"})
        EXPECT_TRUE(inside.contains(rect(w))) << w;
    EXPECT_EQ(rect("frmViewTraectoria").size(), QSize(500, 300)); // moved, not resized, where it fits
    EXPECT_NE(rect("frmViewSpectr"), spectrBefore);
    resizeMain(1366, 708);
    EXPECT_EQ(rect("frmViewTraectoria").size(), QSize(500, 300)); // not tiled again
}
