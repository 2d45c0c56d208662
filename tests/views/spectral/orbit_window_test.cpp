#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "platform/settings/settings.h"
#include "tests/support/PanelBarChecks.h"
#include "tests/support/ShownPicture.h"
#include "tests/support/TempSettingsStore.h"
#include "views/spectral/frmViewTraectoria.h"
#include "views/spectral/orbitHost.h"
#include "views/spectral/orbitRender.h"
#include "views/signal/panelBar.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using namespace orbit;

namespace {

QString u(const char *t) { return QString::fromUtf8(t); }

class OrbitWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        s.FirstChannelActive = 1;
        s.ChannelOn(1) = s.ChannelOn(2) = 1;
        s.Direct(1) = u("ЛБ");
        s.Direct(2) = u("ВБ");
        s.Ku(1) = s.Ku(2) = 1.25f;
        s.ChannelColor(1) = 0x0000FF;
        s.ColorGrid = s.ColorText = 0x3F3F3F;
        s.FreqDesc = 1000;
        s.SignalDataN = 32768;
        s.SignalBegin = 1;
        s.SignalEnd = 32768;
        s.SignalStep = 1;
        // A circle of 100 micrometres about the calibration level.
        for (int i = 1; i <= s.SignalDataN; ++i) {
            const double t = 6.283185307 * i / 1000;
            s.SignalData(1, i) = static_cast<int16_t>(100 * std::cos(t));
            s.SignalData(2, i) = static_cast<int16_t>(100 * std::sin(t));
        }
        options = {{"mnuTraectoriaStatusBar", true}, {"mnuTraectoriaCenterRotor", true}};
        OrbitViewHost &host = orbitViewHost();
        host = defaultOrbitViewHost();
        host.optionOn = [this](const QString &item) { return options[item.toStdString()]; };
        host.AccountOrbitSpectra = [this] { calls.push_back("spectra"); };
        host.TraectoriaCursorChange = [this] { calls.push_back("cursor"); };
        host.TraectoriaBeginPointView = [this] { calls.push_back("beginpoint"); };
        host.popupMenu = [this](QPoint) { calls.push_back("popup"); };
    }
    void TearDown() override
    {
        view.reset();
        orbitViewHost() = defaultOrbitViewHost();
        resetMeasurementState();
    }
    frmViewTraectoria &open()
    {
        view = std::make_unique<frmViewTraectoria>();
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }
    QRgb pixel(int x, int y) const { return view->pctTraectoria->image().pixel(x, y) & 0xFFFFFF; }

    TempSettingsStore store;
    std::map<std::string, bool> options;
    std::vector<std::string> calls;
    std::unique_ptr<frmViewTraectoria> view;
};

} // namespace

TEST_F(OrbitWindow, OpeningAndClosing)
{
    settings::SaveSetting("Varnetrix", "Traectoria", "ScaleXY", "5000");
    modValue.SignalPeak(1) = modValue.SignalPeak(2) = 100;
    frmViewTraectoria &v = open();
    EXPECT_TRUE(modValue.TraectoriaViewShown);
    EXPECT_EQ(calls, (std::vector<std::string>{"spectra"}));
    EXPECT_EQ(v.HScrollL->minimum(), 1);
    EXPECT_EQ(v.HScrollL->maximum(), 32767);
    EXPECT_EQ(v.HScrollL->value(), 1);
    EXPECT_EQ(v.HScrollR->value(), 32767);
    EXPECT_EQ(v.w.TraectoriaBegin, 1);
    EXPECT_EQ(v.w.TraectoriaEnd, 32768);
    EXPECT_EQ(v.SliderV->value(), -1);
    EXPECT_EQ(v.SliderVText(), u("Авто"));
    // The stored scale gives way to the first drawing's automatic choice.
    EXPECT_EQ(v.w.OrbitScale, 200);
    EXPECT_EQ(v.windowTitle(), u("Траектория движения вала (ЛБ-ВБ)"));
    EXPECT_EQ(v.w.OriginX, std::nearbyint(v.w.DrawWidth / 2.0));
    EXPECT_EQ(v.panelText("Dimension"), u("D: 200 мкм "));
    EXPECT_EQ(v.panelText("Cursor"), u("C0 "));
    EXPECT_EQ(v.panelText("Window"), u("W: 00:00:00.000 - 00:00:32.767 "));
    // The circle crosses the horizontal axis 100 um to the right of the origin.
    const int r = static_cast<int>(100 / v.w.UnitsPerPixel);
    bool red = false;
    for (int y = v.w.OriginY - 3; y <= v.w.OriginY + 3; ++y)
        for (int x = v.w.OriginX + r - 3; x <= v.w.OriginX + r + 3; ++x)
            red |= pixel(x, y) == 0xFF0000u;
    EXPECT_TRUE(red);

    v.close();
    EXPECT_FALSE(modValue.TraectoriaViewShown);
    EXPECT_EQ(settings::GetSetting("Varnetrix", "Traectoria", "ScaleXY"), "200");
}

TEST_F(OrbitWindow, TimeWindowBars)
{
    frmViewTraectoria &v = open();
    const int before = v.drawingsCompleted();
    v.HScrollL->setValue(1000);
    EXPECT_EQ(v.w.TraectoriaBegin, 1000);
    EXPECT_EQ(v.HScrollR->minimum(), 1000);
    v.HScrollR->setValue(2000);
    EXPECT_EQ(v.w.TraectoriaEnd, 2000);
    EXPECT_EQ(v.HScrollL->maximum(), 2000);
    EXPECT_EQ(v.drawingsCompleted(), before + 2);
    EXPECT_EQ(v.panelText("Window"), u("W: 00:00:00.999 - 00:00:01.999 "));
}

TEST_F(OrbitWindow, TimeWindowFollowsTheRecordThatReplacesItsOwn)
{
    frmViewTraectoria &v = open();
    MeasurementState &s = modValue;
    // The user narrows the window; the ticks of the same record keep it.
    v.HScrollL->setValue(1000);
    v.HScrollR->setValue(2000);
    v.BuildTraectoria();
    EXPECT_EQ(v.w.TraectoriaBegin, 1000);
    EXPECT_EQ(v.w.TraectoriaEnd, 2000);
    EXPECT_EQ(v.HScrollR->minimum(), 1000);
    EXPECT_EQ(v.HScrollL->maximum(), 2000);

    // A measurement stopped short keeps 27136 rows: another record, as the stop leaves it, then
    // the recompute's redraw.
    ++s.RecordSerial;
    s.SignalDataN = s.SignalEnd = 27136;
    s.SignalBegin = 1;
    v.BuildTraectoria();
    EXPECT_EQ(v.w.TraectoriaBegin, 1);
    EXPECT_EQ(v.w.TraectoriaEnd, 27136);
    EXPECT_EQ(v.panelText("Window"), u("W: 00:00:00.000 - 00:00:27.135 "));
    for (QScrollBar *bar : {v.HScrollL, v.HScrollR}) {
        EXPECT_EQ(bar->minimum(), 1);
        EXPECT_EQ(bar->maximum(), 27135);
    }
    EXPECT_EQ(v.HScrollL->value(), 1);
    EXPECT_EQ(v.HScrollR->value(), 27135);
    // The bars are the new record's: the right one's end is its last step.
    v.HScrollR->setValue(27134);
    EXPECT_EQ(v.w.TraectoriaEnd, 27134);
    v.HScrollR->setValue(27135);

    // The next start takes the whole window again: the orbit with it.
    ++s.RecordSerial;
    s.SignalDataN = s.SignalEnd = 32768;
    v.BuildTraectoria();
    EXPECT_EQ(v.w.TraectoriaEnd, 32768);
    EXPECT_EQ(v.HScrollR->maximum(), 32767);
    EXPECT_EQ(v.HScrollR->value(), 32767);
    EXPECT_EQ(v.panelText("Window"), u("W: 00:00:00.000 - 00:00:32.767 "));

    // A bar moved before any redraw has seen the new record gives the new record's window, not a
    // position counted in steps of the old one.
    v.HScrollL->setValue(5000);
    ASSERT_EQ(v.w.TraectoriaBegin, 5000);
    ++s.RecordSerial;
    s.SignalDataN = s.SignalEnd = 65536;
    s.SignalStep = 2;
    v.HScrollL->setValue(6000);
    EXPECT_EQ(v.w.TraectoriaBegin, 1);
    EXPECT_EQ(v.w.TraectoriaEnd, 65536);
    EXPECT_EQ(v.HScrollL->value(), 1);
    EXPECT_EQ(v.HScrollR->maximum(), 32767);
    EXPECT_EQ(v.panelText("Window"), u("W: 00:00:00.000 - 00:01:05.535 "));
}

TEST_F(OrbitWindow, LongRecordWithAnUnsetStep)
{
    modValue.SignalDataN = modValue.SignalEnd = 40000;
    modValue.SignalStep = 0;
    frmViewTraectoria &v = open();
    EXPECT_EQ(v.HScrollR->maximum(), 39999);
    EXPECT_EQ(v.HScrollR->value(), 39999);
    v.HScrollR->setValue(39998);
    EXPECT_EQ(v.w.TraectoriaEnd, 39998);
}

TEST_F(OrbitWindow, ScaleSlider)
{
    frmViewTraectoria &v = open();
    v.SliderV->setValue(5);
    EXPECT_EQ(v.w.OrbitScale, 500);
    EXPECT_EQ(v.SliderVText(), u("500 мкм"));
    EXPECT_EQ(v.SliderV->toolTip(), u("500 мкм"));
    EXPECT_EQ(v.panelText("Dimension"), u("D: 500 мкм "));
    v.SliderV->setValue(-1);
    EXPECT_EQ(v.SliderVText(), u("Авто"));
    EXPECT_EQ(v.w.OrbitScale, 200); // the automatic choice over the 100 um peaks
}

TEST_F(OrbitWindow, PanningMovesTheOrigin)
{
    frmViewTraectoria &v = open();
    const int x0 = v.w.OriginX, bar0 = v.FlatScrollBarH->value();
    v.pctTraectoria_MouseDown(Qt::LeftButton, 100, 100);
    v.pctTraectoria_MouseMove(Qt::LeftButton, 130, 100);
    EXPECT_EQ(v.w.OriginX, x0 + 30);
    EXPECT_EQ(v.FlatScrollBarH->value(), bar0 + 30);
    EXPECT_EQ(v.w.CrossX, -1);
    // Beyond the bar's maximum: the maximum follows.
    v.pctTraectoria_MouseMove(Qt::LeftButton, 130 + v.w.DrawWidth, 100);
    EXPECT_EQ(v.FlatScrollBarH->maximum(), x0 + 30 + v.w.DrawWidth);
    v.pctTraectoria_MouseUp(Qt::LeftButton, 130 + v.w.DrawWidth, 100);
    // The centre has left the picture: the arrow points at it, its label at the middle.
    bool cyan = false;
    for (int y = v.w.DrawHeight / 2 - 20; y <= v.w.DrawHeight / 2 + 20; ++y)
        for (int x = v.w.DrawWidth / 2 - 40; x <= v.w.DrawWidth / 2 + 40; ++x)
            cyan |= pixel(x, y) == 0x00FFFFu;
    EXPECT_TRUE(cyan);
    // A new layout recentres.
    v.FormResize();
    EXPECT_EQ(v.w.OriginX, x0);
}

TEST_F(OrbitWindow, CursorCrossAndReadOut)
{
    options["mnuTraectoriaCursor"] = true;
    frmViewTraectoria &v = open();
    v.SliderV->setValue(4); // 200 um over half the smaller side
    const QImage clean = v.pctTraectoria->image().copy();
    const int x = v.w.OriginX - 40, y = v.w.OriginY + 20;
    v.pctTraectoria_MouseMove(Qt::NoButton, x, y);
    const QString expectX = QString::number(std::floor(40 * v.w.UnitsPerPixel));
    const QString expectY = QString::number(std::floor(-20 * v.w.UnitsPerPixel));
    EXPECT_EQ(v.panelText("Cursor"), u("C1 = X: ") + expectX + u("мкм Y: ") + expectY + u("мкм "));
    EXPECT_NE(v.pctTraectoria->image(), clean);
    // With a button held, or outside the picture, the cross stays where it was.
    v.pctTraectoria_MouseMove(Qt::LeftButton, x + 5, y);
    v.pctTraectoria_MouseMove(Qt::NoButton, -3, y);
    EXPECT_EQ(v.w.CrossX, x);
    // Moving on inverts the old cross back: only the new one differs from the clean picture.
    v.pctTraectoria_MouseMove(Qt::NoButton, x + 7, y + 3);
    QImage undone = v.pctTraectoria->image().copy();
    invertCross(undone, x + 7, y + 3, v.w.DrawWidth, v.w.DrawHeight);
    EXPECT_EQ(undone, clean);
}

TEST_F(OrbitWindow, DoubleClickDrawsWithProgress)
{
    modValue.TraectoriaOtmetchick = true;
    modValue.MarkCount = 2;
    modValue.Marks(0) = 1000;
    modValue.Marks(1) = 2000;
    frmViewTraectoria &v = open();
    const int before = v.drawingsCompleted();
    v.pctTraectoria_DblClick();
    EXPECT_EQ(v.drawingsCompleted(), before + 2);
    EXPECT_FALSE(v.ProgressBar1->isVisible());
    EXPECT_TRUE(v.HScrollL->isVisible());
    EXPECT_TRUE(v.HScrollR->isVisible());
    EXPECT_FALSE(v.w.ProgressShown);
    EXPECT_EQ(v.ProgressBar1->maximum(), 32768);
    EXPECT_EQ(v.ProgressBar1->value(), 32768);
}

TEST_F(OrbitWindow, UnusablePairDisablesTheControls)
{
    modValue.ChannelType(2) = 1;
    frmViewTraectoria &v = open();
    EXPECT_FALSE(v.FlatScrollBarH->isEnabled());
    EXPECT_FALSE(v.FlatScrollBarV->isEnabled());
    EXPECT_FALSE(v.SliderV->isEnabled());
    EXPECT_FALSE(v.HScrollL->isEnabled());
    EXPECT_FALSE(v.HScrollR->isEnabled());
    EXPECT_EQ(v.windowTitle(), u("Траектория движения вала"));
    modValue.ChannelType(2) = 0;
    v.BuildTraectoria();
    EXPECT_TRUE(v.SliderV->isEnabled());
}

TEST_F(OrbitWindow, StatusPanelsAndPopup)
{
    frmViewTraectoria &v = open();
    // A click on each panel in turn; only "Cursor" and "BeginPoint" act.
    const QList<QLabel *> panels = v.StatusBar1->findChildren<QLabel *>();
    ASSERT_EQ(panels.size(), 4);
    for (QLabel *panel : panels)
        QTest::mouseClick(panel, Qt::LeftButton);
    v.pctTraectoria_MouseDown(Qt::RightButton, 10, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"spectra", "cursor", "beginpoint", "popup"}));
    EXPECT_EQ(v.w.CrossX, -1);
    // Without the status bar the picture takes its room.
    const int h = v.w.DrawHeight;
    options["mnuTraectoriaStatusBar"] = false;
    v.FormResize();
    EXPECT_GT(v.w.DrawHeight, h);
    EXPECT_FALSE(v.StatusBar1->isVisible());
}

TEST_F(OrbitWindow, OneInstanceInTheAreaClosedWithTheViews)
{
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    frmViewTraectoria *first = frmViewTraectoria::showIn(&area);
    EXPECT_EQ(frmViewTraectoria::showIn(&area), first);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(first->property("Tag").toString(), "ViewTraectoria");
    EXPECT_TRUE(modValue.TraectoriaViewShown);
    CloseAllViews();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmViewTraectoria::instance(), nullptr);
    EXPECT_FALSE(modValue.TraectoriaViewShown);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// The orbit window's own bar at the widths the layouts give it and narrower: every panel in sight
// with its whole text (the cursor read-out and the begin point's two levels are the longest).
TEST_F(OrbitWindow, StatusBarKeepsEveryPanelInSightAtEachWidth)
{
    MeasurementState &s = modValue;
    s.KS(1) = s.KS(2) = 12345;
    options["mnuTraectoriaCursor"] = true;
    frmViewTraectoria &v = open();
    for (int width : {911, 540, 330, 200}) {
        SCOPED_TRACE(width);
        v.resize(width, 500);
        v.pctTraectoria_MouseMove(Qt::NoButton, 3, 3); // a cursor read-out
        QCoreApplication::processEvents();             // the bar's new rows lay the window out again
        const PanelBar &bar = *v.StatusBar1;
        EXPECT_EQ(bar.geometry(), QRect(0, 500 - bar.heightForWidth(width), width, bar.heightForWidth(width)));
        expectPanelsInSight(bar);
        EXPECT_TRUE(bar.text(bar.indexOf("BeginPoint")).startsWith(u("BP = X: 12345мкм Y: 12345мкм")));
        // The controls above the bar.
        EXPECT_LE(v.HScrollL->geometry().bottom(), bar.y() - 1);
    }
}

// The tilings grow and shrink the window inside the main window's area: the picture follows the
// new layout at once and all of it reaches the screen.
TEST_F(OrbitWindow, ResizedWindowShowsItsWholeNewPicture)
{
    ShownArea shown;
    auto *v = new frmViewTraectoria;
    const auto check = [&] {
        EXPECT_EQ(v->pctTraectoria->size(), QSize(v->w.DrawWidth, v->w.DrawHeight));
        EXPECT_EQ(v->pctTraectoria->image().size(), v->pctTraectoria->size());
        EXPECT_LE(v->pctTraectoria->geometry().bottom(), v->StatusBar1->y() - 1);
        EXPECT_TRUE(shownOnScreen(*v->pctTraectoria) == v->pctTraectoria->image());
    };
    shown.resizeThrough(v, QRect(0, 0, 500, 420),
                        {QRect(0, 0, 1366, 310), QRect(0, 310, 683, 620),
                         QRect(0, 0, 1680, 900), QRect(0, 0, 455, 300)},
                        check);
}
