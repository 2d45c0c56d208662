#include "core/modConfig.h"
#include "platform/settings/settings.h"
#include "tests/support/PanelBarChecks.h"
#include "tests/support/ShownPicture.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/views/signal/signalWindowFixture.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/panelBar.h"
#include "views/signal/signalHost.h"
#include "views/signal/signalLayout.h"
#include "core/pictureBox.h"
#include "shell/copyCommand.h"

#include <QFontMetrics>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSlider>
#include <QSet>
#include <QTest>

#include <memory>

using namespace signalview;

class SignalWindowTest : public SignalWindowFixture {
protected:
    void SetUp() override
    {
        SignalWindowFixture::SetUp();
        SignalViewHost &host = signalViewHost();
        host.optionOn = [this](const QString &item) { return options.contains(item); };
        host.RecountSpectr = [this] { ++recounts; };
        host.rotorSpeedPanel = [this] {
            ++speedCalls;
            speedText = modValue.RotorSpeedText;
        };
    }
    // A window W x H pixels inside, laid out as the resize does.
    frmViewSignal &open(int w = 600, int h = 400)
    {
        view = std::make_unique<frmViewSignal>();
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->resize(w, h);
        view->FormResize();
        return *view;
    }

    QSet<QString> options;
    int recounts = 0;
    int speedCalls = 0;
    QString speedText;
};

TEST_F(SignalWindowTest, LoadReadsAndUnloadWritesZeroLinesAndScales)
{
    MeasurementState &s = modValue;
    s.ChannelDifferential = 1;
    settings::SaveSetting(kSettingsApp, "Channel", "ChannelY3", "120");
    settings::SaveSetting(kSettingsApp, "Channel", "ChannelYm3", "2000");
    settings::SaveSetting(kSettingsApp, "Channel", "ChannelYm4", "много"); // not a number: the default
    s.ChannelY(20) = 5; // beyond the 16 differential channels: neither read nor written
    view = std::make_unique<frmViewSignal>();
    EXPECT_TRUE(s.SignalViewShown);
    EXPECT_EQ(frmViewSignal::instance(), view.get());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Сигнал"));
    EXPECT_EQ(view->property("Tag").toString(), QStringLiteral("ViewSignal"));
    EXPECT_EQ(s.ChannelY(3), 120);
    EXPECT_EQ(s.ChannelYm(3), 2000);
    EXPECT_EQ(s.ChannelYm(4), -1);
    EXPECT_EQ(s.ChannelY(4), 1000000);
    EXPECT_EQ(view->SliderVText(), QStringLiteral("Авто"));

    s.ChannelY(3) = 77;
    s.ChannelYm(16) = 500;
    view->close();
    EXPECT_FALSE(s.SignalViewShown);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Channel", "ChannelY3"), QStringLiteral("77"));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Channel", "ChannelYm16"), QStringLiteral("500"));
    EXPECT_TRUE(settings::GetSetting(kSettingsApp, "Channel", "ChannelY20").isEmpty());
}

TEST_F(SignalWindowTest, LayoutFollowsTheThreeOptions)
{
    showChannels({1});
    options = {"mnuSignalStatusBarParameter"};
    frmViewSignal &w = open(600, 400);
    // Only the parameter bar (the default): it stands on top, the picture under it.
    const int top = w.StatusBarParameter->sizeHint().height() + 1;
    EXPECT_EQ(w.pctSignal->geometry(), QRect(0, top, 600, 400 - top));
    EXPECT_EQ(w.PictureWidth, 600);
    EXPECT_EQ(w.PictureHeight, 400 - top);
    EXPECT_FALSE(w.SliderH->isVisibleTo(&w));

    options = {"mnuSignalControl", "mnuSignalStatusBar"};
    w.FormResize();
    const int info = w.StatusBar1->sizeHint().height();
    EXPECT_EQ(w.pctSignal->geometry(), QRect(0, 0, 600 - 17, 400 - 17 - info));
    EXPECT_EQ(w.SliderV->pos(), QPoint(583, 0));
    EXPECT_EQ(w.VScroll1->geometry(), QRect(583, 100, 17, 400 - 17 - info - 100));
    EXPECT_EQ(w.HScroll1->geometry(), QRect(100, 400 - 17 - info, 483, 17));
    EXPECT_EQ(w.StatusBar1->geometry(), QRect(0, 400 - info, 600, info));

    options.clear();
    w.FormResize();
    EXPECT_EQ(w.pctSignal->geometry(), QRect(0, 0, 600, 400));
}

TEST_F(SignalWindowTest, ZoomMovesTheTimeBarAndTheWindow)
{
    showChannels({1});
    frmViewSignal &w = open();
    w.SetMaxValueMas();
    EXPECT_EQ(w.SliderH->maximum(), 14);
    w.CenterSample = 16384;
    recounts = 0;
    w.setZoomPosition(3);
    MeasurementState &s = modValue;
    EXPECT_EQ(w.SliderHText(), QStringLiteral("Масштаб: 8:1"));
    EXPECT_EQ(w.HScroll1->maximum(), 28672);
    EXPECT_EQ(w.HScroll1->pageStep(), 3584);
    EXPECT_EQ(s.SignalEnd - s.SignalBegin + 1, 4096);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Config", "SliderH"), QStringLiteral("3"));
    EXPECT_EQ(recounts, 1);

    w.setTimeBarPosition(28672); // the last window
    EXPECT_EQ(s.SignalBegin, 28672);
    EXPECT_EQ(s.SignalEnd, 32767);
    EXPECT_EQ(recounts, 2);
    EXPECT_DOUBLE_EQ(w.PixelsPerSample, 8.0 * w.PictureWidth / 32768);

    w.ResetValueElements();
    EXPECT_EQ(s.SignalBegin, 1);
    EXPECT_EQ(s.SignalEnd, 32768);

    // A new record of another length, opened at zoom 2: the whole record shows again.
    w.setZoomPosition(2);
    s.SignalDataN = 1000000;
    w.SetMaxValueMas();
    w.resetZoom();
    EXPECT_EQ(w.SliderH->value(), 0);
    EXPECT_EQ(s.SignalStep, 31);
    EXPECT_EQ(s.SignalBegin, 1);
    EXPECT_EQ(s.SignalEnd, 1000000);
    s.SignalDataN = 32768; // and again, with the controls already in place
    w.resetZoom();
    EXPECT_EQ(s.SignalStep, 1);
    EXPECT_EQ(s.SignalEnd, 32768);
}

TEST_F(SignalWindowTest, ScaleSliderSetsTheCurrentChannelsScale)
{
    showChannels({2, 5, 7});
    MeasurementState &s = modValue;
    s.ChannelType(2) = 0; // runout
    frmViewSignal &w = open();
    w.SliderV->setValue(3);
    EXPECT_EQ(s.ChannelYm(2), 100);
    EXPECT_EQ(w.SliderVText(), QStringLiteral("100 мкм"));
    w.SliderV->setValue(9);
    EXPECT_EQ(s.ChannelYm(2), 10000);
    EXPECT_EQ(w.SliderVText(), QStringLiteral("10 мм"));

    s.Ku(2) = 1.25f;
    s.SignalPeak(2) = 137;
    w.SliderV->setValue(-1);
    EXPECT_EQ(s.ChannelYm(2), 600);
    EXPECT_EQ(w.SliderVText(), QStringLiteral("Авто"));

    // Another current channel: a fixed slider follows its scale.
    w.SliderV->setValue(4);
    s.FirstChannelActive = 5;
    s.ChannelYm(5) = 1000;
    w.RefreshElementsImposition();
    EXPECT_EQ(w.SliderV->value(), 6);
    EXPECT_EQ(s.ChannelYm(2), 200);
}

TEST_F(SignalWindowTest, ZeroLinesFromTheBarAndAtActivation)
{
    showChannels({1, 2});
    MeasurementState &s = modValue;
    frmViewSignal &w = open(600, 400);
    const int H = w.PictureHeight;
    // The drawing gave the current channel's unset zero line the middle; activation gives it the rest.
    EXPECT_EQ(s.ChannelY(1), static_cast<int>(std::nearbyint(H / 2.0)));
    s.ChannelDifferential = 0;
    s.ChannelY(30) = 1000000;
    w.Form_Activate();
    EXPECT_EQ(s.ChannelY(30), s.ChannelY(1));
    EXPECT_EQ(w.VScroll1->minimum(), 0);
    EXPECT_EQ(w.VScroll1->maximum(), H);

    w.VScroll1->setValue(40);
    EXPECT_EQ(s.ChannelY(1), 40);

    options = {"mnuSignalStatusBarParameter"};
    s.AutoY0 = true;
    w.FormResize();
    const int h = w.PictureHeight;
    EXPECT_LT(h, H);
    EXPECT_EQ(s.ChannelY(1), static_cast<int>(std::nearbyint(h / 4.0)));
    EXPECT_EQ(s.ChannelY(2), static_cast<int>(std::nearbyint(h * 3 / 4.0)));
}

// With automatic centring a window made shorter (the Window menu's tilings) keeps each zero line
// where the centring puts it for the new height, the current channel's too: the zero bar's value
// left from the taller picture, cut to the new maximum, put it on the bottom edge (Y0 50 %, the
// lower half of the wave out of sight) until the channel was chosen again.
TEST_F(SignalWindowTest, CentredZeroLinesFollowAShorterWindow)
{
    MeasurementState &s = modValue;
    options = {"mnuSignalStatusBar"};
    // Channel 5 is the last of n shown: the centring puts it in the middle of the last n-th.
    const auto centred = [](int H, int n) {
        return static_cast<int>(std::nearbyint(static_cast<double>(H) * (n - 1) / n + static_cast<double>(H) / n / 2));
    };
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Channels 5, then 1 and 5, then 1, 2 and 5.
        showChannels({5});
        if (n >= 2)
            showChannels({1});
        if (n >= 3)
            showChannels({2});
        s.FirstChannelActive = 5;
        s.AutoY0 = true;
        frmViewSignal &w = open(1600, 900);
        ASSERT_EQ(s.ChannelY(5), centred(w.PictureHeight, n));
        for (int h : {600, 220, 150, 700}) {
            w.resize(1600, h);
            w.FormResize();
            EXPECT_EQ(s.ChannelY(5), centred(w.PictureHeight, n)) << h;
            EXPECT_EQ(w.VScroll1->value(), s.ChannelY(5)) << h;
            if (n == 1)
                EXPECT_EQ(w.StatusBar1->text(w.StatusBar1->indexOf(QStringLiteral("Y0"))), "Y0: 0% ") << h;
        }
        view.reset();
    }
    // Without the centring a line below a shorter picture still comes to its bottom edge.
    s.AutoY0 = false;
    showChannels({5});
    s.FirstChannelActive = 5;
    frmViewSignal &w = open(600, 700);
    w.VScroll1->setValue(600);
    w.resize(600, 300);
    w.FormResize();
    EXPECT_EQ(s.ChannelY(5), w.PictureHeight);
}

TEST_F(SignalWindowTest, PictureShowsTheRenderedLayers)
{
    showChannels({1}, 400);
    MeasurementState &s = modValue;
    s.ColorGrid = 0x3F3F3F;
    s.ColorLineY0Signal = 0x00FF00;
    options = {"mnuSignalLineZero"};
    frmViewSignal &w = open(400, 300);
    s.ChannelY(1) = 100;
    s.ChannelYm(1) = 100; // the load took the stored scale: none chosen yet
    for (int j = 1; j <= 400; ++j)
        s.SignalData(1, j) = 40;
    w.BuildSignal();
    const QImage &image = w.pctSignal->image();
    EXPECT_EQ(image.pixel(200, 100), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(0, 150), qRgb(0x3F, 0x3F, 0x3F));
    EXPECT_EQ(image.pixel(200, 100 - 150 / 2), qRgb(255, 0, 0)); // 50 units at 1.5 pixels a unit
    EXPECT_EQ(w.CursorX, -1);

    // The band drawn by itself twice leaves the picture as it was.
    s.SelectBegin = 101;
    s.SelectEnd = 200;
    const QImage before = image;
    w.BuildSelectRegion();
    EXPECT_NE(w.pctSignal->image(), before);
    w.BuildSelectRegion();
    EXPECT_EQ(w.pctSignal->image(), before);

    // Speed panel: every drawing tells the main window, which shows the record's speed; with a
    // tachometer channel the drawing has set the speed text from its marks' speeds.
    const int calls = speedCalls;
    s.ChannelOn(9) = 1;
    s.ChannelType(9) = 3;
    s.RpmStart = s.RpmEnd = 83.3333;
    s.RpmStartPct = s.RpmEndPct = 100;
    w.BuildSignal();
    EXPECT_EQ(speedCalls, calls + 1);
    EXPECT_EQ(speedText, QStringLiteral("83,33 об/мин (100%) "));
}

TEST_F(SignalWindowTest, ParameterBarSharesItsWidth)
{
    showChannels({3});
    MeasurementState &s = modValue;
    s.ChannelType(3) = 0;
    s.Ku(3) = 8;
    frmViewSignal &w = open(600, 400);
    w.OutStatusBarParameter();
    PanelBar &bar = *w.StatusBarParameter;
    EXPECT_TRUE(bar.isPanelVisible(3));
    EXPECT_FALSE(bar.isPanelVisible(4));
    EXPECT_EQ(bar.panelWidth(1), 3000); // 600 pixels = 9000 twips, a third each
    EXPECT_EQ(bar.text(1), QStringLiteral("ОУ (0-20Гц): …")) << "no band values known to the window alone";
    EXPECT_EQ(w.ParameterText(3), bar.text(1) + "     " + bar.text(2) + "     " + bar.text(3));

    s.ChannelType(3) = 7; // temperature: four quarters
    w.OutStatusBarParameter();
    EXPECT_EQ(bar.panelWidth(4), 2250);
    EXPECT_TRUE(w.ParameterText(3).isEmpty());
    s.ChannelType(3) = 2; // strain: every panel hidden, widths kept
    w.OutStatusBarParameter();
    EXPECT_FALSE(bar.isPanelVisible(1));
    EXPECT_EQ(bar.panelWidth(1), 2250);
}

TEST_F(SignalWindowTest, OneWindowInTheDocumentArea)
{
    showChannels({1});
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    frmViewSignal *first = frmViewSignal::showIn(&area);
    EXPECT_EQ(frmViewSignal::showIn(&area), first);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_TRUE(modValue.SignalViewShown);
    area.closeAllSubWindows();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(modValue.SignalViewShown);
    EXPECT_EQ(frmViewSignal::instance(), nullptr);
}

TEST_F(SignalWindowTest, ActivatingItsSubwindowRunsFormActivate)
{
    showChannels({1});
    MeasurementState &s = modValue;
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    frmViewSignal *view = frmViewSignal::showIn(&area);
    QMdiSubWindow *other = area.addSubWindow(new QWidget);
    other->show();
    area.setActiveSubWindow(other);
    s.ChannelDifferential = 0;
    s.ChannelY(30) = kZeroLineUnset;
    frmViewSignal::showIn(&area); // brought to the front: its subwindow becomes the active one
    EXPECT_EQ(area.activeSubWindow()->widget(), view);
    EXPECT_NE(s.ChannelY(30), kZeroLineUnset); // the unset zero line got its place
    area.closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SignalWindowTest, CopyPutsItsHeaderAboveThePlainOscillogram)
{
    showChannels({2, 5});
    MeasurementState &s = modValue;
    s.Mode = QStringLiteral("R");
    s.ColorBackKitSel = 1;
    s.Place(5) = QString(120, QChar(0x041F)); // a header line wider than the picture
    options = {QStringLiteral("mnuSignalStatusBarParameter")};
    frmViewSignal &v = open(300, 300);
    v.ParameterText(2) = QStringLiteral("Размах: 12");
    const QImage screen = v.pctSignal->image().copy();

    frmCopy &canvas = frmCopy::load();
    v.CopyPicture();
    const QFontMetrics fm(canvas.font);
    // "Режим" and the date, channel 2 with its parameter line and an empty line, channel 5, the type.
    const int header = 7 * fm.height();
    EXPECT_EQ(canvas.pctCopy.height(), v.pctSignal->height() + header);
    EXPECT_GT(canvas.pctCopy.width(), v.pctSignal->width());
    EXPECT_FALSE(v.pctSignal->picture().isNull());
    EXPECT_EQ(v.pctSignal->image(), screen);
    frmCopy::unload();
}

TEST_F(SignalWindowTest, NarrowWindowPutsTheReadOutsOnFurtherRowsUncut)
{
    showChannels({3});
    MeasurementState &s = modValue;
    s.ChannelType(3) = 1; // vibration: five read-outs
    s.Ku(3) = 8;
    options.insert(QStringLiteral("mnuSignalStatusBarParameter"));
    frmViewSignal &w = open(300, 400);
    w.OutStatusBarParameter();
    QCoreApplication::processEvents(); // the bar's new rows resize the window's controls
    PanelBar &bar = *w.StatusBarParameter;
    EXPECT_GT(bar.rows(), 1);
    EXPECT_EQ(bar.height(), bar.heightForWidth(bar.width()));
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(bar.isPanelVisible(i));
        const QLabel *l = bar.label(i);
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << i;
        EXPECT_LE(l->geometry().bottom(), bar.height() - 1) << i;
    }
    EXPECT_GE(w.pctSignal->y(), bar.height()) << "the picture starts below the bar";
}

TEST(PanelPlaces, WrappingWidensToTheTextAndStartsNewRows)
{
    // Three panels of 100 pixels; texts of 80, 150 and 60 pixels; a hidden one between.
    const std::vector<int> widths = {100, -1, 100, 100}, needed = {80, 999, 150, 60};
    EXPECT_EQ(PanelBar::panelPlaces(widths, needed, 250, 20, false),
              (std::vector<QRect>{QRect(0, 0, 100, 20), QRect(), QRect(100, 0, 100, 20), QRect(200, 0, 100, 20)}));
    EXPECT_EQ(PanelBar::panelPlaces(widths, needed, 250, 20, true),
              (std::vector<QRect>{QRect(0, 0, 100, 20), QRect(), QRect(100, 0, 150, 20), QRect(0, 20, 100, 20)}));
    // A text wider than the bar takes a row of its own, uncut.
    EXPECT_EQ(PanelBar::panelPlaces({100, 100}, {400, 50}, 250, 20, true),
              (std::vector<QRect>{QRect(0, 0, 400, 20), QRect(0, 20, 100, 20)}));
}

TEST(PanelPlaces, ThePanelAtARowsEndShrinksToTheRoomLeftWhenItsTextFits)
{
    // Five shares of a 1349-pixel bar, rounded up to 270 each: the last keeps the row.
    const std::vector<int> shares(5, 270), texts = {200, 100, 150, 150, 180};
    const std::vector<QRect> one = PanelBar::panelPlaces(shares, texts, 1349, 20, true);
    EXPECT_EQ(one.back(), QRect(1080, 0, 269, 20));
    // A text that does not fit the room left still starts a new row.
    const std::vector<QRect> two = PanelBar::panelPlaces(shares, {200, 100, 150, 150, 280}, 1349, 20, true);
    EXPECT_EQ(two.back(), QRect(0, 20, 280, 20));
}

TEST(PanelPlaces, APanelWiderThanTheBarEndsAtItsEdge)
{
    const std::vector<QRect> places = PanelBar::panelPlaces({100, 100, -1}, {400, 50, 0}, 250, 20, true);
    EXPECT_EQ(PanelBar::placesInside(places, 250),
              (std::vector<QRect>{QRect(0, 0, 250, 20), QRect(0, 20, 100, 20), QRect()}));
    // Panels that fit are left as they are; a bar not laid out yet cuts nothing.
    EXPECT_EQ(PanelBar::placesInside(places, 500), places);
    EXPECT_EQ(PanelBar::placesInside(places, 0), places);
}


// A panel fitted to its text follows the text and the font it is drawn in, whichever changes.
TEST(PanelBarFit, FollowsTheTextAndTheFont)
{
    PanelBar bar(2);
    bar.resize(2000, 30);
    const auto fitted = [&bar] {
        bar.fitPanelToText(1);
        return bar.panelWidth(1) / 15;
    };
    const QString shortText = QStringLiteral("1 мкм"), longText = QStringLiteral("1234567890 мкм, 360 град");
    bar.setText(1, shortText);
    const int shortWidth = fitted();
    bar.setText(1, longText);
    const int longWidth = fitted();
    const QFontMetrics before = bar.label(1)->fontMetrics();
    EXPECT_EQ(longWidth - shortWidth, before.horizontalAdvance(longText) - before.horizontalAdvance(shortText));
    QFont larger = bar.font();
    larger.setPointSizeF(larger.pointSizeF() * 3);
    bar.setFont(larger);
    ASSERT_EQ(bar.label(1)->font(), larger);
    EXPECT_EQ(fitted() - longWidth, QFontMetrics(larger).horizontalAdvance(longText) - before.horizontalAdvance(longText));
}

// The widths the layouts give the oscillogram on a 1366-pixel screen: maximised, tiled one above
// the other, in the left third, tiled side by side; and narrower still.
TEST_F(SignalWindowTest, InformationBarKeepsEveryPanelInSightAtEachWidth)
{
    showChannels({3});
    modValue.ChannelType(3) = 0;
    modValue.Ku(3) = 8;
    options = {QStringLiteral("mnuSignalStatusBar"), QStringLiteral("mnuSignalControl"),
               QStringLiteral("mnuSignalStatusBarParameter")};
    // The longest texts: the free cursor with its level, a selection.
    signalViewHost().cursorItemChecked = [](int item) { return item == 0; };
    modValue.SelectBegin = 101;
    modValue.SelectEnd = 30000;
    for (int width : {1360, 1340, 911, 675, 445, 300, 120}) {
        SCOPED_TRACE(width);
        frmViewSignal &w = open(width, 500);
        w.DragSelectBegin = 101;
        w.DragSelectEnd = 30000;
        w.CursorValueText = QStringLiteral("-12 345 мкм");
        w.OutInfoToStatusBar();
        QCoreApplication::processEvents(); // the bars' new rows lay the window out again
        EXPECT_TRUE(w.StatusBar1->text(w.StatusBar1->indexOf("Select")).startsWith("S: 00:00:00"));
        const PanelBar &bar = *w.StatusBar1;
        EXPECT_EQ(bar.geometry(), QRect(0, w.height() - bar.height(), w.width(), bar.height()));
        EXPECT_EQ(bar.height(), bar.heightForWidth(w.width()));
        expectPanelsInSight(bar);
        // Above the bar: the picture and the zoom row.
        EXPECT_LE(w.HScroll1->geometry().bottom(), bar.y() - 1);
        EXPECT_LE(w.pctSignal->geometry().bottom(), bar.y() - 1);
    }
}

// The tilings grow and shrink the window inside the main window's area: the picture follows the
// new layout at once and all of it reaches the screen.
TEST_F(SignalWindowTest, ResizedWindowShowsItsWholeNewPicture)
{
    showChannels({1});
    ShownArea shown;
    auto *v = new frmViewSignal;
    const auto check = [&] {
        EXPECT_EQ(QSize(v->PictureWidth, v->PictureHeight), v->pctSignal->size());
        EXPECT_EQ(v->pctSignal->image().size(), v->pctSignal->size());
        EXPECT_TRUE(shownOnScreen(*v->pctSignal) == v->pctSignal->image());
    };
    shown.resizeThrough(v, QRect(0, 0, 910, 195),
                        {QRect(0, 0, 1366, 310), QRect(0, 310, 1366, 620),
                         QRect(0, 0, 1680, 290), QRect(0, 0, 455, 600)},
                        check);
}
