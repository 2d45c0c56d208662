/*
 * Shows the two rotor-shape windows on screen and checks what they drew through the plan each one
 * keeps, its count of finished drawings and its panel texts, not through pixels. The windows take
 * their data from the global measurement state, so the fixture fills that state before a window is
 * created and resets it afterwards. The first two tests fill in values by hand and drive scroll
 * bars, clicks and resizes; the last one lets a full recount update both windows at once.
 */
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
        // The first index is the shape (0 is the average, 1 to 3 the revolutions), the second the
        // harmonic. Against a maximum of 4, revolution 2 reaches the full height and the average
        // shape half of it.
        s.FormaGarmonicAmpl(2, 1) = 4;
        s.FormaGarmonicAmpl(0, 1) = 2;
        forma::FormaViewHost &host = forma::formaViewHost();
        host = forma::defaultFormaViewHost();
        // Records the menu's name instead of opening a menu. The lambda holds this fixture's
        // address, so TearDown has to put the default host back.
        host.popupMenu = [this](const QString &menu, QPoint) { popups.push_back(menu); };
    }
    void TearDown() override
    {
        // The windows go first, while the host and the state they work with are still set up.
        chart.reset();
        spectrum.reset();
        forma::formaViewHost() = forma::defaultFormaViewHost();
        resetMeasurementState();
    }
    template <class View>
    View &show(std::unique_ptr<View> &view)
    {
        view = std::make_unique<View>();
        // The unique_ptr owns the window. If closing also deleted it, the reset in TearDown would
        // delete it a second time.
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->show();
        // EXPECT, because ASSERT macros need a function that returns void.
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
    // Position 0 is the average shape, followed by the three revolutions.
    EXPECT_EQ(v.HScroll->maximum(), 3);
    const double q = v.lastPlan().q;
    const int top = v.lastPlan().bars[0].b.y();
    v.HScroll->setValue(2);
    // The scale follows the maximum shared by all shapes, so bars of different shapes can be
    // compared by height.
    EXPECT_EQ(v.lastPlan().q, q);
    EXPECT_EQ(v.lastPlan().bars[0].b.y(), v.lastPlan().m); // harmonic 1 of revolution 2 at the full height
    // y grows downwards: the average shape's bar, 2 of 4, ends lower than the full-height one.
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
    // Below 50 pixels the drawing is skipped and not counted.
    EXPECT_EQ(v.drawingsCompleted(), before);
    v.resize(v.width(), 400);
    EXPECT_GT(v.drawingsCompleted(), before);
    EXPECT_EQ(v.lastPlan().H, v.pctDiagrama->height());
    v.VScroll->setValue(8);
    // The vertical scroll bar sets the scale: 8 lines either side of zero and the zero line make
    // 17.
    EXPECT_EQ(v.lastPlan().scaleLines.size(), 17u);
}

// Each recompute shows the shape of the record in memory or, when the computation fails on it, why
// there is none: never the shape another record left (the computation fails with its arrays partly
// written and the rest of the record before).
TEST_F(FormaChartWindows, RecomputeShowsTheRecordsShapeOrWhyItHasNone)
{
    modRecount::connectRecountToWindows();
    frmViewFormaRotorDiagram &c = show(chart);
    frmViewFormaRotorSpectr &sp = show(spectrum);
    MeasurementState &s = modValue;
    s.FreqDesc = s.FreqDescR = 4096;
    s.BlockSizeFFT = 4096;
    s.FirstChannelActive = 3;

    rotorRecord();
    modRecount::RecountAll();
    ASSERT_EQ(modValue.Polus, 72);
    ASSERT_EQ(c.lastPlan().bars.size(), 72u);
    ASSERT_TRUE(c.lastPlan().notice.text.isEmpty());
    ASSERT_EQ(c.HScroll->maximum(), 3);
    // Both bars leave position 0 so that the later checks for 0 prove a reset.
    c.HScroll->setValue(2);
    sp.HScroll->setValue(3);
    const QString shapeSpeed = c.panelText(QStringLiteral("NobForm"));
    ASSERT_FALSE(shapeSpeed.isEmpty());

    // The next record has no tachometer channel, then no coil either.
    const std::pair<int, const char *> failures[] = {
        {7, "Форма ротора не рассчитана: нет включенного канала отметчика"},
        {3, "Форма ротора не рассчитана: нет включенного канала витка"},
    };
    // The failures add up: channel 7 is still off when channel 3 goes, so the second pass also
    // shows that the missing coil is reported ahead of the missing tachometer.
    for (const auto &[off, reason] : failures) {
        SCOPED_TRACE(reason);
        ++s.RecordSerial;
        s.ChannelOn(off) = 0;
        const int chartDrawings = c.drawingsCompleted(), spectrumDrawings = sp.drawingsCompleted();
        modRecount::RecountAll();
        for (FormaRotorFrame *v : {static_cast<FormaRotorFrame *>(&c), static_cast<FormaRotorFrame *>(&sp)}) {
            EXPECT_EQ(v->HScroll->value(), 0);
            EXPECT_EQ(v->HScroll->maximum(), 0);
            EXPECT_EQ(v->panelText(QStringLiteral("Form")), QString::fromUtf8("Нет формы"));
            EXPECT_EQ(v->panelText(QStringLiteral("PrPi")), QString());
            EXPECT_EQ(v->panelText(QStringLiteral("NobForm")), QString());
        }
        EXPECT_GT(c.drawingsCompleted(), chartDrawings);
        EXPECT_GT(sp.drawingsCompleted(), spectrumDrawings);
        EXPECT_EQ(c.lastPlan().notice.text, QString::fromUtf8(reason));
        EXPECT_TRUE(c.lastPlan().bars.empty());
        EXPECT_TRUE(c.lastPlan().poleNumbers.empty());
        EXPECT_EQ(sp.lastPlan().notice.text, QString::fromUtf8(reason));
        EXPECT_TRUE(sp.lastPlan().bars.empty());
    }

    // A record with its shape again.
    ++s.RecordSerial;
    // Both channels are still off from the loop; the shape can only return if this call fills in a
    // usable record again.
    rotorRecord();
    modRecount::RecountAll();
    EXPECT_TRUE(c.lastPlan().notice.text.isEmpty());
    EXPECT_EQ(c.lastPlan().bars.size(), 72u);
    EXPECT_EQ(sp.HScroll->maximum(), 3);
    // The average shape, not revolution 2 chosen earlier: the position lost in the failure is not
    // restored.
    EXPECT_EQ(c.panelText(QStringLiteral("Form")), QString::fromUtf8("Средняя форма"));
}

} // namespace
