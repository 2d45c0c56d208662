#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/modConfig.h"
#include "core/pictureBox.h"
#include "platform/settings/settings.h"
#include "tests/support/PanelBarChecks.h"
#include "tests/support/ShownPicture.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/views/spectral/spectrTestKernels.h"
#include "views/signal/panelBar.h"
#include "views/spectral/frmViewSpectr.h"
#include "views/spectral/spectrHost.h"
#include "views/spectral/spectrReadout.h"
#include "views/spectral/spectrRender.h"

#include <QApplication>
#include <functional>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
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
        const SpectrWindowLayout l = spectrWindowLayout({7000, 6000, c.probe, c.info, 300, 330});
        EXPECT_EQ(l.pictureTop, c.top);
        EXPECT_EQ(l.pictureHeight, c.height);
        EXPECT_EQ(l.width, 7000);
        EXPECT_EQ(l.infoBarTop, 6000 - (c.info ? 330 : 0));
    }
    // Shrunk to its bars: the picture gets what is left, down to nothing; the information bar never
    // rises over the picture or the probe bar, a window too short cuts it off at the bottom.
    SpectrWindowLayout l = spectrWindowLayout({7000, 700, true, true, 300, 330});
    EXPECT_EQ(l.pictureHeight, 55);
    EXPECT_EQ(l.infoBarTop, 370);
    l = spectrWindowLayout({7000, 600, true, true, 300, 330});
    EXPECT_EQ(l.pictureHeight, 0);
    EXPECT_EQ(l.infoBarTop, 315);
    EXPECT_EQ(probePanelWidth(700), 1500);
    EXPECT_EQ(probePanelWidth(601), 1288); // 9015 / 7 = 1287.86
}

class SpectrWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        spectrtest::smallSpectrum(1);
        spectrKernels() = spectrtest::fakeKernels();
        MeasurementState &s = modValue;
        s.ScaleSpectr = 3; // the information bar sets the grid count from it
        s.ColorGrid = 0x3F3F3F;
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

TEST_F(SpectrWindow, CursorFollowsTheMouseWithoutRedrawing)
{
    options["mnuSpectrCursor"] = 0; // free
    auto *w = new frmViewSpectr;
    w->resize(400, 300);
    w->FormResize();
    QImage &image = w->pctSpectr->image();
    const int W = w->PictureWidth;
    const int H = w->PictureHeight;
    // A mark a redraw would wipe out.
    image.setPixel(W - 3, 2, qRgb(1, 2, 3));
    const QImage drawn = image;

    w->pctSpectr_MouseMove(Qt::NoButton, 100, 100);
    w->pctSpectr_MouseMove(Qt::NoButton, 200.4, 150.6);
    EXPECT_EQ(w->CursorY, 151);
    QImage expected = drawn;
    invertSpectrCursor(expected, w->CursorX, w->CursorY, W, H);
    EXPECT_EQ(image, expected); // one figure, at the second place, on the same picture
    EXPECT_EQ(w->StatusBar1->text(w->StatusBar1->indexOf("Cursor")), "C1: " + w->CursorText + " ");
    EXPECT_EQ(w->StatusBar1->text(w->StatusBar1->indexOf("Level")), "L: " + w->LevelText + " ");

    // Buttons held change nothing; outside the picture only the bar is refreshed.
    const QString text = w->CursorText;
    const int x = w->CursorX;
    w->pctSpectr_MouseMove(Qt::LeftButton | Qt::RightButton, 200.4, 150.6);
    EXPECT_EQ(w->CursorText, text);
    EXPECT_EQ(w->CursorX, x);
    EXPECT_EQ(image, expected);
    w->pctSpectr_MouseMove(Qt::NoButton, W + 5, 10);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(w->CursorText, text);

    // A redraw takes the cursor off; the texts stay.
    w->BuildSpectr();
    EXPECT_EQ(w->CursorX, -1);
    EXPECT_EQ(w->CursorText, text);
    // Switched off: the bar shows no cursor.
    options.remove("mnuSpectrCursor");
    options["mnuSpectrCursor"] = -1;
    w->pctSpectr_MouseMove(Qt::NoButton, 100, 100);
    EXPECT_EQ(w->CursorX, -1);
    EXPECT_EQ(w->StatusBar1->text(w->StatusBar1->indexOf("Cursor")), "C0: - ");
    EXPECT_EQ(w->StatusBar1->text(w->StatusBar1->indexOf("Level")), "L: - ");
    delete w;
}

// The read-out belongs to the data it was read from: the record setup applied (another, empty
// record in memory), a measurement started, a file read or another current channel leaves "-" on
// the bar at the next drawing, however that drawing ends, until the cursor reads the new spectrum.
TEST_F(SpectrWindow, ReadoutOfDataThatIsGoneIsNotShown)
{
    MeasurementState &s = modValue;
    options["mnuSpectrCursor"] = 1; // bound
    auto *w = new frmViewSpectr;
    w->resize(400, 300);
    w->FormResize();
    const auto cursorPanel = [w] { return w->StatusBar1->text(w->StatusBar1->indexOf("Cursor")); };
    const auto levelPanel = [w] { return w->StatusBar1->text(w->StatusBar1->indexOf("Level")); };
    EXPECT_EQ(cursorPanel(), "C2: - ") << "nothing read yet";
    EXPECT_EQ(levelPanel(), "L: - ");

    const std::function<void()> changes[] = {
        [&] { ++s.RecordSerial; },                 // another record (the same channel)
        [&] { s.FirstChannelActive = 2; },          // another channel of the same record
        [&] { ++s.RecordSerial; s.BlockSizeFFTa = s.BlockSizeFFTr = 0; }, // its drawing stops early
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        s.FirstChannelActive = 1;
        s.BlockSizeFFTa = 4096;
        w->BuildSpectr();
        w->pctSpectr_MouseMove(Qt::NoButton, 120, 60);
        ASSERT_FALSE(w->CursorText.isEmpty());
        ASSERT_NE(cursorPanel(), "C2: - ");
        // A redraw of the same data keeps the read-out.
        w->BuildSpectr();
        EXPECT_NE(cursorPanel(), "C2: - ");
        changes[i]();
        w->BuildSpectr();
        EXPECT_TRUE(w->CursorText.isEmpty());
        EXPECT_EQ(cursorPanel(), "C2: - ");
        EXPECT_EQ(levelPanel(), "L: - ");
    }
    delete w;
}

TEST_F(SpectrWindow, RealMouseMovesReachTheReadout)
{
    options["mnuSpectrCursor"] = 1; // bound
    auto *w = new frmViewSpectr;
    w->resize(400, 300);
    w->show();
    w->FormResize();
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 60), w->pctSpectr->mapToGlobal(QPointF(120, 60)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->pctSpectr, &move);
    EXPECT_NE(w->CursorX, -1);
    EXPECT_TRUE(w->LevelText.contains(" / "));
    EXPECT_TRUE(w->StatusBar1->text(3).startsWith("C2: "));
    delete w;
}

TEST_F(SpectrWindow, InformationBarClicks)
{
    TempSettingsStore temp;
    MeasurementState &s = modValue;
    std::vector<int> cursorCalls, typeCalls;
    QStringList shown;
    bool analyserExists = false;
    SpectrViewHost &host = spectrViewHost();
    host.SetTypeCursorViewSpectr = [&](int16_t i) { cursorCalls.push_back(i); };
    host.SpectrViewTypeChange = [&](int16_t i) { typeCalls.push_back(i); };
    host.windowAvailable = [&](const QString &name) { return name == "frmSetupSpectrumAnalyser" && analyserExists; };
    host.showWindow = [&](const QString &name) { shown << name; };
    options["mnuSpectrCursor"] = -1;
    options["mnuSpectrViewType"] = 1;
    auto *w = new frmViewSpectr;
    w->resize(400, 300);
    w->show();
    w->FormResize();
    PanelBar *bar = w->StatusBar1;
    const auto click = [&](const char *key, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(bar->label(bar->indexOf(key)), button, {}, QPoint(5, 5));
    };

    click("Cursor");
    options["mnuSpectrCursor"] = 1;
    click("Cursor");
    EXPECT_EQ(cursorCalls, (std::vector<int>{0, 1}));
    click("TypeDiagram");
    options["mnuSpectrViewType"] = 0;
    click("TypeDiagram");
    EXPECT_EQ(typeCalls, (std::vector<int>{0, 1}));

    // The analyser settings: nothing until that window exists.
    click("BlockSizeFFT");
    EXPECT_TRUE(shown.isEmpty());
    analyserExists = true;
    click("BlockSizeFFT");
    EXPECT_EQ(shown, QStringList{"frmSetupSpectrumAnalyser"});

    // Scale: left up to 3, right down to 0, middle nothing; written and redrawn every time.
    struct Case {
        int32_t before;
        Qt::MouseButton button;
        int32_t after;
    };
    for (const Case c : {Case{2, Qt::LeftButton, 3}, {3, Qt::LeftButton, 3}, {0, Qt::RightButton, 0},
                         {1, Qt::RightButton, 0}, {2, Qt::MiddleButton, 2}}) {
        s.ScaleSpectr = c.before;
        settings::DeleteSetting(kSettingsApp, "Config", "ScaleSpectr");
        w->pctSpectr->image().setPixel(200, 1, qRgb(1, 2, 3));
        click("Scale", c.button);
        EXPECT_EQ(s.ScaleSpectr, c.after);
        EXPECT_EQ(settings::GetSetting(kSettingsApp, "Config", "ScaleSpectr"), QString::number(c.after));
        EXPECT_NE(w->pctSpectr->image().pixel(200, 1), qRgb(1, 2, 3)); // redrawn
        EXPECT_EQ(s.SpectrGridCount, 10 + 9 * c.after);
    }
    EXPECT_EQ(w->StatusButton, 4);
    EXPECT_EQ(bar->text(bar->indexOf("Scale")), "М: 0-1кГц ");

    // The FFT block's warning icon.
    s.BlockSizeFFT = 65536;
    s.SignalDataN = 65536;
    w->OutInfoToStatusBar();
    EXPECT_EQ(bar->text(6), "FFT: 65536 ");
    EXPECT_EQ(bar->picture(6).size(), QSize(12, 13));
    s.BlockSizeFFT = 32768;
    w->OutInfoToStatusBar();
    EXPECT_TRUE(bar->picture(6).isNull());
    delete w;
}

TEST_F(SpectrWindow, ProbeBarAndItsClicks)
{
    MeasurementState &s = modValue;
    s.FirstChannelActive = 1;
    s.FreqOneGarmonic = 1.38;
    for (int k = 1; k <= 7; ++k)
        s.ProbeFreq(k, 1) = -1;
    QStringList shown;
    bool probeExists = false;
    SpectrViewHost &host = spectrViewHost();
    host.windowAvailable = [&](const QString &name) { return name == "frmSetupProbe" && probeExists; };
    host.showWindow = [&](const QString &name) { shown << name; };
    auto *w = new frmViewSpectr;
    w->resize(600, 300);
    w->show();
    w->FormResize();
    w->OutStatusBarParameter();
    PanelBar *bar = w->StatusBarParameter;
    for (int k = 1; k <= 7; ++k) {
        EXPECT_FALSE(bar->isPanelVisible(k));
        EXPECT_EQ(bar->panelWidth(k), 600 * 15);
    }
    EXPECT_TRUE(w->ProbeSummary.isEmpty());

    s.ProbeFreq(2, 1) = 2.76f;
    s.ProbeAmpl(2) = 45;
    s.ProbePhase(2) = 120;
    s.ProbeFreq(3, 1) = 5;
    s.ProbeFreq(6, 1) = 7;
    w->OutStatusBarParameter();
    EXPECT_TRUE(bar->isPanelVisible(2));
    EXPECT_FALSE(bar->isPanelVisible(1));
    EXPECT_EQ(bar->text(2), "2 гарм.: 45мкм / 120° ");
    EXPECT_EQ(bar->toolTip(2), "2 гарм. (2,76Гц): 45мкм / 120° ");
    EXPECT_EQ(bar->panelWidth(5), 3000);
    EXPECT_EQ(w->ProbeSummary, ProbeSummary(s));

    // The probe table at the clicked probe; nothing until that window exists.
    QTest::mouseClick(bar->label(3), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(s.ProbePanel, 0);
    EXPECT_TRUE(shown.isEmpty());
    probeExists = true;
    QTest::mouseClick(bar->label(3), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(s.ProbePanel, 3);
    EXPECT_EQ(shown, QStringList{"frmSetupProbe"});

    // No current channel: the bar stays as it is.
    s.FirstChannelActive = 0;
    w->OutStatusBarParameter();
    EXPECT_EQ(bar->text(2), "2 гарм.: 45мкм / 120° ");
    delete w;
}

TEST(SpectrWindowLayout, ProbePanelsAfterALayoutKeepTheShareOfTheLastFill)
{
    EXPECT_EQ(probePanelWidthAfterLayout(700, 0), probePanelWidth(700)); // not filled yet: sevenths
    EXPECT_EQ(probePanelWidthAfterLayout(700, 7), probePanelWidth(700));
    EXPECT_EQ(probePanelWidthAfterLayout(600, 3), 3000); // as the fill shares it
    EXPECT_EQ(probePanelWidthAfterLayout(601, 2), 4508); // 4507.5 to the even neighbour
}

// The spectrum's widths on a 1366-pixel screen (maximised, tiled one above the other, in the left
// third, side by side) and narrower: both bars keep every panel in sight, the cursor on and all
// seven probes shown.
TEST_F(SpectrWindow, BarsKeepEveryPanelInSightAtEachWidth)
{
    MeasurementState &s = modValue;
    s.FirstChannelActive = 1;
    s.FreqOneGarmonic = 1.38;
    for (int k = 1; k <= 7; ++k) {
        s.ProbeFreq(k, 1) = 1.38f * static_cast<float>(k) + 0.11f;
        s.ProbeAmpl(k) = 1234;
        s.ProbePhase(k) = 359;
    }
    options["mnuSpectrCursor"] = 1;
    for (int width : {1360, 911, 675, 445, 300, 120}) {
        SCOPED_TRACE(width);
        // Inside a host, as in the main window's area: a window of its own would be widened to its
        // title once a main window of an earlier test has put the program's window rules in place.
        QWidget host;
        host.resize(width, 400);
        auto *w = new frmViewSpectr(&host);
        w->resize(width, 400);
        host.show();
        w->CursorText = QStringLiteral("12 гарм. (16,56 Гц) - 993,60 об/мин");
        w->LevelText = QStringLiteral("123,45 мкм / 271°");
        w->OutStatusBarParameter();
        w->OutInfoToStatusBar();
        QCoreApplication::processEvents(); // the bars' new rows lay the window out again
        PanelBar *probes = w->StatusBarParameter, *info = w->StatusBar1;
        EXPECT_EQ(probes->geometry(), QRect(0, 0, width, probes->heightForWidth(width)));
        EXPECT_EQ(info->geometry(), QRect(0, 400 - info->heightForWidth(width), width, info->heightForWidth(width)));
        expectPanelsInSight(*probes);
        expectPanelsInSight(*info);
        EXPECT_GE(w->pctSpectr->y(), probes->height());
        if (width >= 300) // room for the picture between the bars
            EXPECT_LE(w->pctSpectr->geometry().bottom(), info->y() - 1);
    }
}

// Tiling grows the window inside the main window's area: the picture is laid out and drawn at the
// new size at once, and all of it reaches the screen (a synchronous paint in the middle of the
// resize once left the grown part showing what lay there before).
TEST_F(SpectrWindow, GrownAndShrunkWindowShowsItsWholeNewPicture)
{
    ShownArea shown;
    auto *w = new frmViewSpectr;
    const auto check = [&] {
        ASSERT_EQ(w->StatusBar1->rows(), 1);
        const QRect between(0, w->StatusBarParameter->height() + 1, w->width(),
                            w->height() - w->StatusBarParameter->height() - 1 - w->StatusBar1->height());
        EXPECT_EQ(w->pctSpectr->geometry(), between);
        EXPECT_EQ(QSize(w->PictureWidth, w->PictureHeight), between.size());
        EXPECT_EQ(w->pctSpectr->image().size(), between.size());
        // Drawn at that size: the frame in the grid colour along the far edges.
        const QImage &picture = w->pctSpectr->image();
        EXPECT_EQ(picture.pixel(picture.width() - 1, picture.height() / 2), bgrColor(0x3F3F3F).rgb());
        EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() - 1), bgrColor(0x3F3F3F).rgb());
        EXPECT_TRUE(shownOnScreen(*w->pctSpectr) == w->pctSpectr->image());
    };
    // Wide enough that the bars keep one row: no later layout from the event loop paints it again.
    shown.resizeThrough(w, QRect(0, 0, 910, 195),
                        {QRect(0, 0, 1366, 310), QRect(0, 310, 1366, 620),
                         QRect(0, 0, 1680, 290), QRect(0, 0, 1000, 250)},
                        check);
}
