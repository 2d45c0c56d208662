#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "core/settingsText.h"
#include "platform/settings/settings.h"
#include "shell/measurement.h"
#include "tests/support/PanelBarChecks.h"
#include "tests/support/ShownPicture.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/views/spectral/spectrTestKernels.h"
#include "views/signal/panelBar.h"
#include "views/spectral/frmViewSpectrum.h"
#include "views/spectral/spectrHost.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace spectrview;

TEST(CascadeWindowLayout, PictureFillsWhatTheBarsLeaveAtEverySize)
{
    struct Case {
        int innerWidth, innerHeight;
        bool status;
        int statusHeight;
        int width, height;
    };
    // Toolbar 420 twips; the picture so far 1111 x 2222.
    const Case cases[] = {
        {9000, 6000, true, 330, 9000, 6000 - 420 - 330},
        {9000, 6000, false, 330, 9000, 6000 - 420},
        // Short and narrow tiled windows: the picture still ends where the status bar begins.
        {3000, 3750, true, 330, 3000, 3000},
        {2400, 1500, true, 330, 2400, 750},
        {2400, 1500, true, 660, 2400, 420}, // the bar on two rows
        {15, 765, true, 330, 15, 15},
        // Nothing left below the toolbar and above the bar: no picture, the bar under the toolbar.
        {9000, 750, true, 330, 9000, 0},
        {9000, 600, true, 330, 9000, 0},
        {0, 6000, true, 330, 0, 6000 - 420 - 330},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.innerWidth) + "x" + std::to_string(c.innerHeight));
        const CascadeWindowLayout l = cascadeWindowLayout({c.innerWidth, c.innerHeight, 420, c.status, c.statusHeight});
        EXPECT_EQ(l.pictureTop, 420);
        EXPECT_EQ(l.pictureWidth, c.width);
        EXPECT_EQ(l.pictureHeight, c.height);
        EXPECT_EQ(l.statusBarTop, std::max(c.innerHeight - (c.status ? c.statusHeight : 0), 420 + c.height));
    }
}

class CascadeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        spectrtest::reset();
        spectrKernels() = spectrtest::fakeKernels();
        MeasurementState &s = modValue;
        s.FirstChannelActive = 1;
        s.ChannelType(1) = 1;
        s.Ku(1) = 1;
        s.ChannelColor(1) = 0x0000FF;
        s.ChannelLineWidthSpectr(1) = 1;
        s.SpectrGridCount = 28;
        s.SignalDataN = 32768;
        s.BlockSizeFFT = 65536;
        s.FreqDesc = 8192;
        for (int i = 1; i <= 32768; ++i)
            s.SignalData(1, i) = 10;
        s.SignalData(1, 3 * 8192 + 1 + 5) = 95; // line 5 of the last of four blocks
        options = {{"mnuSpectrumStatusBar", 1}, {"mnuSpectrumViewType", 0}};
        SpectrViewHost &host = spectrViewHost();
        host = defaultSpectrViewHost();
        host.optionValue = [this](const QString &item) { return options.value(item, 0); };
        host.SpectrumViewTypeChange = [this](int16_t i) { typeChanges.push_back(i); };
    }
    void TearDown() override
    {
        delete frmViewSpectrum::instance();
        spectrViewHost() = defaultSpectrViewHost();
        spectrKernels() = libraryKernels();
        resetMeasurementState();
    }
    frmViewSpectrum *open(int w = 830, int h = 640)
    {
        auto *v = new frmViewSpectrum;
        v->resize(w, h);
        v->FormResize();
        return v;
    }
    static QString stored(const char *key)
    {
        return settings::GetSetting(kSettingsApp, QStringLiteral("Traectoria"), QString::fromLatin1(key));
    }

    TempSettingsStore store;
    QHash<QString, int> options;
    std::vector<int16_t> typeChanges;
};

TEST_F(CascadeWindow, OpensWithFourSpectraAndTheirMaximum)
{
    frmViewSpectrum *v = open();
    EXPECT_TRUE(modValue.SpectrumViewShown);
    EXPECT_EQ(v->windowTitle(), "Каскад спектров (Спектров: 4)");
    EXPECT_EQ(v->SpectrumCount, 4);
    EXPECT_EQ(v->SpectrumBlockN, 8192);
    EXPECT_EQ(v->CascadeMax, 95);
    EXPECT_TRUE(v->Plus->isEnabled() && v->Minus->isEnabled());
    // Default ratios 1.4 and 1.9.
    EXPECT_EQ(v->CascadeOriginX, pixel(v->PictureWidth / 1.4));
    EXPECT_EQ(v->CascadeOriginY, pixel(v->PictureHeight / 1.9));
    EXPECT_EQ(v->StatusBar1->text(2), "G: Гистограмма");
    EXPECT_EQ(v->StatusBar1->text(1), "D: мкм"); // the unit of full scale 100
    // The shared results are the current channel's, untouched by the search and the drawing.
    EXPECT_EQ(modValue.SpectrMax, 0);
    EXPECT_EQ(modValue.SpectrLines, 0);
    delete v;
    EXPECT_FALSE(modValue.SpectrumViewShown);
}

TEST_F(CascadeWindow, ToolbarDoublesAndHalvesWithinTwoTo32)
{
    frmViewSpectrum *v = open();
    v->Toolbar_ButtonClick("Plus");
    v->Toolbar_ButtonClick("Plus");
    EXPECT_EQ(v->SpectrumCount, 16);
    EXPECT_EQ(v->SpectrumBlockN, 2048);
    v->Plus->trigger();
    EXPECT_EQ(v->SpectrumCount, 32);
    EXPECT_FALSE(v->Plus->isEnabled());
    EXPECT_EQ(v->windowTitle(), "Каскад спектров (Спектров: 32)");
    v->Toolbar_ButtonClick("Plus");
    EXPECT_EQ(v->SpectrumCount, 32);
    for (int i = 0; i < 3; ++i)
        v->Minus->trigger();
    EXPECT_EQ(v->SpectrumCount, 4);
    EXPECT_TRUE(v->Plus->isEnabled());
    v->Minus->trigger();
    EXPECT_EQ(v->SpectrumCount, 2);
    EXPECT_FALSE(v->Minus->isEnabled());
    EXPECT_EQ(v->windowTitle(), "Каскад спектров (Спектров: 2)");
}

TEST_F(CascadeWindow, OriginFollowsTheMouseAndIsStoredAsRatios)
{
    frmViewSpectrum *v = open();
    v->show();
    const int W = v->PictureWidth, H = v->PictureHeight;
    // A click in the margin puts the origin there.
    QTest::mousePress(v->pctSpectrum, Qt::LeftButton, {}, QPoint(10, 300));
    EXPECT_EQ(v->CascadeOriginX, 10);
    EXPECT_EQ(v->CascadeOriginY, 300);
    EXPECT_EQ(stored("Xc"), settingsText::doubleText(W / 10.0));
    QTest::mouseRelease(v->pctSpectrum, Qt::LeftButton, {}, QPoint(10, 300));

    // Dragging moves it only more than 30 pixels inside every edge.
    v->pctSpectrum_MouseMove(Qt::LeftButton, QPointF(20, 200));
    EXPECT_EQ(v->CascadeOriginX, 10);
    v->pctSpectrum_MouseMove(Qt::LeftButton, QPointF(400.4, 200.6));
    EXPECT_EQ(v->CascadeOriginX, 400);
    EXPECT_EQ(v->CascadeOriginY, 201);
    v->pctSpectrum_MouseMove(Qt::LeftButton | Qt::RightButton, QPointF(300, 300));
    EXPECT_EQ(v->CascadeOriginX, 400);

    // The picture's first column stays inside the picture, and the stored ratio stays finite.
    v->pctSpectrum_MouseDown(Qt::LeftButton, QPointF(0, 0), QPoint());
    EXPECT_EQ(v->CascadeOriginX, 1);
    EXPECT_EQ(v->CascadeOriginY, 1);
    EXPECT_EQ(stored("Yc"), settingsText::doubleText(H / 1.0));

    // A resize keeps the origin at the same fraction of the picture.
    v->pctSpectrum_MouseDown(Qt::LeftButton, QPointF(W / 2.0, H / 2.0), QPoint());
    v->resize(v->width() / 2 + 1, v->height());
    v->FormResize();
    EXPECT_NEAR(v->CascadeOriginX, v->PictureWidth / 2.0, 1);

    QString menu;
    spectrViewHost().popupMenu = [&](const QString &m, QPoint) { menu = m; };
    QTest::mouseClick(v->pctSpectrum, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(menu, "mnuSpectrum");
}

TEST_F(CascadeWindow, StoredRatiosOfZeroOrTextAreIgnored)
{
    settings::SaveSetting(kSettingsApp, "Traectoria", "Xc", "0");
    settings::SaveSetting(kSettingsApp, "Traectoria", "Yc", "abc");
    frmViewSpectrum *v = open();
    EXPECT_EQ(v->CascadeOriginX, pixel(v->PictureWidth / 1.4));
    EXPECT_EQ(v->CascadeOriginY, pixel(v->PictureHeight / 1.9));
    settings::SaveSetting(kSettingsApp, "Traectoria", "Xc", "2,5");
    v->FormResize();
    EXPECT_EQ(v->CascadeOriginX, pixel(v->PictureWidth / 2.5));
}

TEST_F(CascadeWindow, TypeDiagramPanelSwitchesBarsAndGraph)
{
    frmViewSpectrum *v = open();
    v->StatusBar1_PanelClick(1);
    EXPECT_TRUE(typeChanges.empty());
    v->StatusBar1_PanelClick(2);
    options["mnuSpectrumViewType"] = 1;
    v->BuildCascadeSpectrum();
    EXPECT_EQ(v->StatusBar1->text(2), "G: График");
    v->StatusBar1_PanelClick(2);
    EXPECT_EQ(typeChanges, (std::vector<int16_t>{1, 0}));
}

// The cascade cuts and scales the record it shows: a record of another length (the record setup
// switched between a continuous page and a cyclic record, then a measurement) is cut into the
// window's N blocks of its own and scaled over them at the first redraw, in both directions (the
// blocks of the record before left one of four spectra with data, or four short blocks of a long
// record with broad peaks, until "-" and "+"); the ticks of one record keep the scale found.
TEST_F(CascadeWindow, FollowsTheRecordItShows)
{
    MeasurementState &s = modValue;
    frmViewSpectrum *v = open();
    ASSERT_EQ(v->SpectrumBlockN, 8192);
    ASSERT_EQ(v->CascadeMax, 95);

    struct Case {
        int32_t rows;
        int32_t peakBlock; // the block whose line 5 stands out
        int32_t peak;
    };
    const Case cases[] = {{131072, 2, 70}, {16384, 3, 120}, {65536, 1, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        // Another record comes into memory (a new RecordSerial); the recompute step only redraws.
        ++s.RecordSerial;
        s.SignalDataN = c.rows;
        const int32_t B = c.rows / 4;
        for (int i = 1; i <= c.rows; ++i)
            s.SignalData(1, i) = 10;
        s.SignalData(1, c.peakBlock * B + 1 + 5) = static_cast<int16_t>(c.peak);
        spectrtest::reset();
        v->BuildCascadeSpectrum();
        EXPECT_EQ(v->SpectrumBlockN, B);
        EXPECT_EQ(v->CascadeMax, c.peak) << "the scale of this record";
        // The drawing's four blocks, after the search's four, each a quarter of the record.
        ASSERT_EQ(spectrtest::copyCalls.size(), 8u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(spectrtest::copyCalls[4 + i].first, i * B + 1);
            EXPECT_EQ(spectrtest::copyCalls[4 + i].last, std::min(i * B + std::min(B, 65536), c.rows));
        }
    }

    // The last page of a continuous record holds fewer rows than the page: its blocks are cut
    // from the rows held (16,380 of 65,536), none over the empty rows past them: blocks of 4095,
    // each transformed over its first 2048 rows.
    s.SolidRecordLoaded = true;
    s.PageRowsHeld = 16380;
    spectrtest::reset();
    v->BuildCascadeSpectrum();
    EXPECT_EQ(v->SpectrumBlockN, 4095);
    ASSERT_EQ(spectrtest::copyCalls.size(), 8u);
    EXPECT_EQ(spectrtest::copyCalls[7].first, 3 * 4095 + 1);
    EXPECT_EQ(spectrtest::copyCalls[7].last, 3 * 4095 + 2048);
    EXPECT_EQ(v->CascadeMax, 10) << "its line stands in a row not held";
    s.SolidRecordLoaded = false;
    s.PageRowsHeld = kEveryRowHeld;
    v->BuildCascadeSpectrum();
    EXPECT_EQ(v->CascadeMax, 40);

    // The ticks of one measurement: new samples, the same record and length. No new search; a
    // sample that outgrows the scale widens it (the picture drawn again on it), and one that falls
    // back leaves it, until the measurement stops.
    s.SignalData(1, 2 * 16384 + 1 + 5) = 500;
    spectrtest::reset();
    v->BuildCascadeSpectrum();
    EXPECT_EQ(spectrtest::copyCalls.size(), 8u) << "drawn twice";
    EXPECT_EQ(v->CascadeMax, 500);
    s.SignalData(1, 2 * 16384 + 1 + 5) = 10;
    spectrtest::reset();
    v->BuildCascadeSpectrum();
    EXPECT_EQ(spectrtest::copyCalls.size(), 4u);
    EXPECT_EQ(v->CascadeMax, 500);
    emit modMeasurement::MeasurementControl::instance().runningChanged(false);
    v->BuildCascadeSpectrum();
    EXPECT_EQ(v->CascadeMax, 40) << "the stopped record's own scale";
    s.SignalData(1, 2 * 16384 + 1 + 5) = 500;
    v->Toolbar_ButtonClick("Plus");
    EXPECT_EQ(v->SpectrumBlockN, 8192);
    EXPECT_EQ(v->CascadeMax, 500);

    // Another current channel of the same record: its own scale.
    s.FirstChannelActive = 2;
    s.ChannelType(2) = 1;
    s.Ku(2) = 1;
    s.SignalData(2, 7) = 60;
    v->BuildCascadeSpectrum();
    EXPECT_EQ(v->CascadeMax, 60);
    s.FirstChannelActive = 1;
    v->BuildCascadeSpectrum();
    EXPECT_EQ(v->CascadeMax, 500);

    // The record setup applied: the same row count, another (empty) record: searched again.
    ++s.RecordSerial;
    for (int i = 1; i <= s.SignalDataN; ++i)
        s.SignalData(1, i) = 0;
    v->BuildCascadeSpectrum();
    EXPECT_EQ(v->CascadeMax, 0);
}

// The tilings of a 1366 x 768 and a 1680 x 1050 screen give the cascade short and narrow windows,
// and grow them again: at every size the picture fills what the toolbar and the status bar leave,
// the bar on as many rows as its panels need, and the whole new picture reaches the screen.
TEST_F(CascadeWindow, PictureFillsTheWindowBetweenTheBarsAtEveryTiledSize)
{
    ShownArea shown;
    auto *v = new frmViewSpectrum;
    QMdiSubWindow *sub = shown.add(v, QRect(0, 0, 470, 320));
    for (const QRect frame : {QRect(0, 0, 1366, 150), QRect(0, 0, 455, 200), QRect(0, 0, 1366, 200),
                              QRect(0, 0, 1680, 290), QRect(0, 0, 560, 880), QRect(0, 0, 150, 300),
                              QRect(0, 0, 1366, 600)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height()).toStdString());
        sub->setGeometry(frame);
        ShownArea::settle();
        const int toolbar = v->Toolbar->height();
        EXPECT_EQ(v->Toolbar->geometry(), QRect(0, 0, v->width(), toolbar));
        EXPECT_EQ(v->StatusBar1->height(), v->StatusBar1->heightForWidth(v->width()));
        EXPECT_EQ(v->StatusBar1->geometry().bottom(), v->height() - 1);
        expectPanelsInSight(*v->StatusBar1);
        const QRect between(0, toolbar, v->width(), v->height() - toolbar - v->StatusBar1->height());
        EXPECT_EQ(v->pctSpectrum->geometry(), between);
        EXPECT_FALSE(v->pctSpectrum->geometry().intersects(v->StatusBar1->geometry()));
        EXPECT_EQ(QSize(v->PictureWidth, v->PictureHeight), between.size());
        EXPECT_EQ(v->pctSpectrum->image().size(), between.size());
        EXPECT_TRUE(shownOnScreen(*v->pctSpectrum) == v->pctSpectrum->image());
    }
}
