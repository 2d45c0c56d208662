#include "core/modValue.h"
#include "core/pictureBox.h"
#include "shell/modRecount.h"
#include "shell/recountWiring.h"
#include "tests/support/RotorRecord.h"
#include "tests/support/TempSettingsStore.h"
#include "views/spectral/formaHost.h"
#include "views/spectral/frmViewFormaRotorDiagram.h"
#include "views/spectral/frmViewFormaRotorSpectr.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class FormaChartWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        MeasurementState &s = modValue;
        s.ColorGrid = 0x404040;
        s.Polus = 72;
        s.FormaRotorCount = 3;
        s.FormaGarmonicMax = 4;
        s.FormaGarmonicAmpl(2, 1) = 4;
        s.FormaGarmonicAmpl(0, 1) = 2;
        forma::FormaViewHost &host = forma::formaViewHost();
        host = forma::defaultFormaViewHost();
        host.popupMenu = [this](const QString &menu, QPoint) { popups.push_back(menu); };
    }
    void TearDown() override
    {
        chart.reset();
        spectrum.reset();
        forma::formaViewHost() = forma::defaultFormaViewHost();
        resetMeasurementState();
    }
    template <class View>
    View &show(std::unique_ptr<View> &view)
    {
        view = std::make_unique<View>();
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    TempSettingsStore store;
    std::unique_ptr<frmViewFormaRotorDiagram> chart;
    std::unique_ptr<frmViewFormaRotorSpectr> spectrum;
    std::vector<QString> popups;
};

TEST_F(FormaChartWindows, SpectrumOfShapesKeepsItsScaleAcrossShapes)
{
    frmViewFormaRotorSpectr &v = show(spectrum);
    EXPECT_TRUE(modValue.FormaRotorSpectrShown);
    EXPECT_EQ(v.property("Tag").toString(), QStringLiteral("ViewFormaRotorSpectr"));
    EXPECT_EQ(v.VScroll, nullptr);
    EXPECT_EQ(v.pctSpectrForms->width(), v.width());
    EXPECT_EQ(v.HScroll->maximum(), 3);
    const double q = v.lastPlan().q;
    const int top = v.lastPlan().bars[0].b.y();
    v.HScroll->setValue(2);
    EXPECT_EQ(v.lastPlan().q, q);
    EXPECT_EQ(v.lastPlan().bars[0].b.y(), v.lastPlan().m); // harmonic 1 of revolution 2 at the full height
    EXPECT_GT(top, v.lastPlan().m);
    v.pctSpectrForms_MouseDown(Qt::RightButton, {});
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], QStringLiteral("mnuFormaRotorSpectrs"));
    // No full height at all: the window still draws.
    modValue.FormaGarmonicMax = 0;
    const int before = v.drawingsCompleted();
    v.InitData();
    EXPECT_EQ(v.drawingsCompleted(), before + 1);
    v.close();
    EXPECT_FALSE(modValue.FormaRotorSpectrShown);
}

TEST_F(FormaChartWindows, ChartDrawsOnlyOnAPictureLargeEnough)
{
    frmViewFormaRotorDiagram &v = show(chart);
    EXPECT_TRUE(modValue.FormaRotorDiagramShown);
    EXPECT_EQ(v.property("Tag").toString(), QStringLiteral("ViewFormaRotorDiagram"));
    EXPECT_EQ(v.pctDiagrama->font().pointSizeF(), 8.25);
    EXPECT_EQ(v.VScroll->value(), 5);
    EXPECT_EQ(v.lastPlan().bars.size(), 72u);
    v.pctDiagrama_MouseDown(Qt::RightButton, {});
    EXPECT_EQ(popups.at(0), QStringLiteral("mnuFormaRotorDiagrams"));

    const int before = v.drawingsCompleted();
    v.resize(v.width(), 60); // the picture below 50 pixels high
    EXPECT_LT(v.pctDiagrama->height(), 50);
    EXPECT_EQ(v.drawingsCompleted(), before);
    v.resize(v.width(), 400);
    EXPECT_GT(v.drawingsCompleted(), before);
    EXPECT_EQ(v.lastPlan().H, v.pctDiagrama->height());
    v.VScroll->setValue(8);
    EXPECT_EQ(v.lastPlan().scaleLines.size(), 17u);
}

TEST_F(FormaChartWindows, RecomputeRefreshesBothAfterASuccessOnly)
{
    modRecount::connectRecountToWindows();
    frmViewFormaRotorDiagram &c = show(chart);
    frmViewFormaRotorSpectr &sp = show(spectrum);
    c.HScroll->setValue(2);
    sp.HScroll->setValue(3);
    const int chartDrawings = c.drawingsCompleted(), spectrumDrawings = sp.drawingsCompleted();

    // A coil but no tachometer channel: the computation fails, both windows keep what they show.
    MeasurementState &s = modValue;
    s.FreqDesc = s.FreqDescR = 4096;
    s.BlockSizeFFT = 4096;
    s.SignalDataN = s.SignalEnd = 4096;
    s.SignalBegin = 1;
    s.FirstChannelActive = 3;
    s.ChannelOn(3) = 1;
    s.ChannelType(3) = 4;
    modRecount::RecountAll();
    EXPECT_EQ(c.drawingsCompleted(), chartDrawings);
    EXPECT_EQ(sp.drawingsCompleted(), spectrumDrawings);
    EXPECT_EQ(c.HScroll->value(), 2);

    rotorRecord();
    modRecount::RecountAll();
    EXPECT_EQ(c.HScroll->value(), 0);
    EXPECT_EQ(sp.HScroll->value(), 0);
    EXPECT_GT(c.drawingsCompleted(), chartDrawings);
    EXPECT_GT(sp.drawingsCompleted(), spectrumDrawings);
    EXPECT_EQ(modValue.Polus, 72);
    EXPECT_EQ(c.lastPlan().bars.size(), 72u);
}

} // namespace
