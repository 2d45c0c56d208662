#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "tests/views/spectral/spectrTestKernels.h"
#include "views/signal/panelBar.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/spectrHost.h"
#include "views/spectral/spectrRender.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace spectrview;

TEST(SpectrWindowLayout, BarsShareTheInnerHeight)
{
    struct Case {
        bool probe, info;
        int top, height;
    };
    // Inner area 7000 x 6000 twips, probe bar 300 high, information bar 330 high.
    const Case cases[] = {{false, false, 0, 6000},
                          {true, false, 315, 6000 - 315},
                          {false, true, 0, 6000 - 330},
                          {true, true, 315, 6000 - 315 - 330}};
    for (const Case &c : cases) {
        const SpectrWindowLayout l = spectrWindowLayout({7000, 6000, c.probe, c.info, 300, 330, 1234});
        EXPECT_EQ(l.pictureTop, c.top);
        EXPECT_EQ(l.pictureHeight, c.height);
        EXPECT_EQ(l.width, 7000);
    }
    // Shrunk to its bars: the picture keeps its height.
    EXPECT_EQ(spectrWindowLayout({7000, 600, true, true, 300, 330, 1234}).pictureHeight, 1234);
    EXPECT_EQ(probePanelWidth(700), 1500);
    EXPECT_EQ(probePanelWidth(601), 1288); // 9015 / 7 = 1287.86
}

class SpectrWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        spectrtest::reset();
        spectrKernels() = spectrtest::fakeKernels();
        MeasurementState &s = modValue;
        s.BlockSizeFFTa = s.BlockSizeFFT = 4096;
        s.FirstChannelActive = 1;
        s.ChannelType(1) = 1;
        s.ChannelColor(1) = 0x0000FF;
        s.ChannelLineWidthSpectr(1) = 1;
        s.SpectrGridCount = 37;
        s.ColorGrid = 0x3F3F3F;
        s.StepDesc = 1;
        s.SpectrLines = 20;
        s.SpectrAmp(3) = 5;
        s.SpectrMax = 5;
        options = {{"mnuSpectrStatusBarParameter", 1}, {"mnuSpectrStatusBar", 1}};
        SpectrViewHost &host = spectrViewHost();
        host = defaultSpectrViewHost();
        host.optionValue = [this](const QString &item) { return options.value(item, 0); };
        host.RecountSpectr = [this] { ++recounts; };
    }
    void TearDown() override
    {
        delete frmViewSpectr::instance();
        spectrViewHost() = defaultSpectrViewHost();
        spectrKernels() = libraryKernels();
        resetMeasurementState();
    }

    QHash<QString, int> options;
    int recounts = 0;
};

TEST_F(SpectrWindow, OpensLaysOutAndDraws)
{
    auto *w = new frmViewSpectr;
    EXPECT_TRUE(modValue.SpectrViewShown);
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(w->windowTitle(), "Спектр");
    EXPECT_EQ(w->property("Tag").toString(), "ViewSpectr");
    EXPECT_EQ(w->StatusBar1->indexOf("BlockSizeFFT"), 6);
    EXPECT_EQ(w->StatusBar1->text(7), "f, Гц");

    w->resize(700, 400);
    w->FormResize();
    EXPECT_EQ(w->PictureWidth, 700);
    const int probeH = w->StatusBarParameter->sizeHint().height();
    const int infoH = w->StatusBar1->sizeHint().height();
    EXPECT_EQ(w->pctSpectr->y(), probeH + 1);
    EXPECT_EQ(w->PictureHeight, 400 - probeH - 1 - infoH);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(w->StatusBarParameter->panelWidth(k), 1500);
    // Drawn: the frame in the grid colour, full scale 10 over the picture's height.
    EXPECT_EQ(w->pctSpectr->image().pixel(0, 50), bgrColor(0x3F3F3F).rgb());
    EXPECT_DOUBLE_EQ(w->AmplitudePerPixel, 10.0 / w->PictureHeight);
    EXPECT_DOUBLE_EQ(w->LinePitch(1), 700 * 10.0 / 37 / 10);
    EXPECT_EQ(w->CursorX, -1);

    // Both bars hidden: the picture fills the window from the top.
    options.clear();
    w->FormResize();
    EXPECT_EQ(w->pctSpectr->y(), 0);
    EXPECT_EQ(w->PictureHeight, 400);
    EXPECT_FALSE(w->StatusBar1->isVisibleTo(w));

    w->close();
    delete w;
    EXPECT_FALSE(modValue.SpectrViewShown);
}

TEST_F(SpectrWindow, DenseColumnBufferFollowsThePictureWidth)
{
    MeasurementState &s = modValue;
    s.StepDesc = 0.001;
    s.SpectrLines = 524288;
    auto *w = new frmViewSpectr;
    w->resize(10500, 300);
    w->FormResize();
    ASSERT_EQ(spectrtest::buildCalls.size(), 1u);
    EXPECT_EQ(spectrtest::buildCalls[0].width, 10500);
    EXPECT_EQ(w->ColumnTop.size(), 10501u);
    delete w;
}

TEST_F(SpectrWindow, RightButtonPopsUpTheSpectrumMenu)
{
    QString menu;
    spectrViewHost().popupMenu = [&](const QString &m, QPoint) { menu = m; };
    auto *w = new frmViewSpectr;
    w->resize(400, 300);
    w->show();
    QTest::mouseClick(w->pctSpectr, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(menu.isEmpty());
    QTest::mouseClick(w->pctSpectr, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(menu, "mnuSpectr");
    delete w;
}
