#include "core/pictureBox.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/views/signal/signalWindowFixture.h"
#include "views/signal/frmViewSignal.h"
#include "views/signal/panelBar.h"
#include "views/signal/signalCursor.h"
#include "views/signal/signalHost.h"
#include "views/signal/signalRender.h"

#include <QMap>
#include <QScrollBar>
#include <QSet>
#include <QSlider>

#include <memory>

using namespace signalview;

// The oscillogram window with its mouse and information bar; the host records what the window asks
// of the main window.
class SignalMouseTest : public SignalWindowFixture {
protected:
    void SetUp() override
    {
        SignalWindowFixture::SetUp();
        SignalViewHost &host = signalViewHost();
        host.optionOn = [](const QString &) { return false; };
        host.cursorItemChecked = [this](int item) { return item == cursorItem; };
        host.RecountSpectr = [this] { ++recounts; };
        host.redrawLegend = [this] { ++legendRedraws; };
        host.SetTypeCursorViewSignal = [this](int index) {
            // The radio pair as the main window keeps it.
            if (cursorItem == index) {
                cursorItem = -1;
                modValue.SelectBegin = modValue.SelectEnd = 0;
            } else {
                cursorItem = index;
            }
        };
        host.setItemEnabled = [this](const QString &item, bool on) { items[item] = on; };
        host.popupMenu = [this](QPoint) { ++popups; };
        host.rotorSpeedPanel = [this] { ++builds; }; // once per drawing
        showChannels({1, 2}, 1000);
        for (int i = 1; i <= 1000; ++i)
            modValue.SignalData(1, i) = static_cast<int16_t>(i % 50);
    }
    frmViewSignal &open(int w = 500, int h = 400)
    {
        view = std::make_unique<frmViewSignal>();
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->resize(w, h);
        view->SetMaxValueMas();
        view->FormResize();
        return *view;
    }
    QString panel(const char *key) const { return view->StatusBar1->text(view->StatusBar1->indexOf(key)); }
    bool panelEnabled(const char *key) const
    {
        return view->StatusBar1->isPanelEnabled(view->StatusBar1->indexOf(key));
    }

    int cursorItem = -1;
    int recounts = 0;
    int legendRedraws = 0;
    int popups = 0;
    int builds = 0;
    QMap<QString, bool> items;
};

TEST_F(SignalMouseTest, TrackingInvertsOneCrossWithoutARedraw)
{
    cursorItem = 0;
    frmViewSignal &v = open();
    ASSERT_GT(v.PixelsPerSample, 0);
    const QImage drawn = v.pctSignal->image().copy();
    const int drawings = builds;
    const int before = recounts;

    v.pctSignal_MouseMove(0, 0, 100, 100);
    v.pctSignal_MouseMove(0, 0, 200, 150);
    EXPECT_EQ(builds, drawings);
    EXPECT_EQ(recounts, before);
    EXPECT_EQ(v.CursorX, 200);
    EXPECT_EQ(v.CursorY, 150);
    QImage expected = drawn.copy();
    invertCross(expected, 200, 150, true);
    EXPECT_EQ(v.pctSignal->image(), expected);
    EXPECT_TRUE(panel("Cursor").startsWith(QStringLiteral("C1: ")));
    EXPECT_TRUE(panelEnabled("Level"));

    // A drawing paints over the cross; the next move erases nothing.
    v.BuildSignal();
    EXPECT_EQ(v.CursorX, -1);
    expected = v.pctSignal->image().copy();
    v.pctSignal_MouseMove(0, 0, 30, 40);
    invertCross(expected, 30, 40, true);
    EXPECT_EQ(v.pctSignal->image(), expected);
    // Outside the picture without a button nothing moves.
    v.pctSignal_MouseMove(0, 0, 5000, 40);
    EXPECT_EQ(v.CursorX, 30);
}

// The cursor's value belongs to the data it was read from: another record in memory (the record
// setup applied, a measurement started, a file read) or another current channel leaves the free
// cursor's "V: - " at the next drawing until it reads the new data, while the bound cursor reads
// its sample of the new data there; a drawing of the same data keeps the value.
TEST_F(SignalMouseTest, ValueOfDataThatIsGoneIsNotShown)
{
    MeasurementState &s = modValue;
    for (int item : {0, 1}) {
        SCOPED_TRACE(item);
        cursorItem = item;
        frmViewSignal &v = open();
        EXPECT_EQ(panel("Level"), "V: - ") << "nothing read yet";
        for (bool otherRecord : {true, false}) {
            s.FirstChannelActive = 1;
            v.BuildSignal();
            v.pctSignal_MouseMove(0, 0, 100, 100);
            ASSERT_FALSE(v.CursorValueText.isEmpty());
            const QString level = panel("Level");
            ASSERT_NE(level, "V: - ");
            v.BuildSignal();
            EXPECT_EQ(panel("Level"), level);
            if (otherRecord) {
                ++s.RecordSerial;
            } else {
                s.ChannelOn(2) = s.Active(2) = 1;
                s.FirstChannelActive = 2;
            }
            // The new data differ at the cursor's sample from what it read.
            int16_t &code = s.SignalData(s.FirstChannelActive, v.CursorSample);
            code = static_cast<int16_t>(s.SignalData(1, v.CursorSample) + (otherRecord ? 400 : -400));
            v.BuildSignal();
            if (item == 0) {
                EXPECT_EQ(panel("Level"), "V: - ") << otherRecord;
            } else {
                const std::optional<QString> read = boundValueText(s, v.CursorSample);
                ASSERT_TRUE(read);
                EXPECT_EQ(panel("Level"), "V: " + *read + " ") << otherRecord;
                EXPECT_NE(panel("Level"), level);
            }
        }
        s.ChannelOn(2) = s.Active(2) = 0;
        s.FirstChannelActive = 1;
        view.reset();
    }
}

TEST_F(SignalMouseTest, BoundCursorWritesTheLegendOnlyWhileItIsOpen)
{
    cursorItem = 1;
    frmViewSignal &v = open();
    v.pctSignal_MouseMove(0, 0, 100, 100);
    EXPECT_EQ(legendRedraws, 0);
    EXPECT_TRUE(modValue.LegendText(1).isEmpty());
    modValue.ColorPropertyShown = true;
    v.pctSignal_MouseMove(0, 0, 120, 100);
    EXPECT_EQ(legendRedraws, 1);
    EXPECT_FALSE(modValue.LegendText(1).isEmpty());
    EXPECT_FALSE(modValue.LegendText(2).isEmpty());
    EXPECT_TRUE(modValue.LegendText(3).isEmpty());
    EXPECT_TRUE(panel("Cursor").startsWith(QStringLiteral("C2: ")));
}

TEST_F(SignalMouseTest, DragSelectsAndALeftPressClears)
{
    cursorItem = 0;
    frmViewSignal &v = open();
    const int W = v.PictureWidth;
    v.pctSignal_MouseMove(0, 0, W / 4.0, 50);
    v.pctSignal_MouseDown(1, 0, W / 4.0, 50);
    const int atPress = recounts;
    v.pctSignal_MouseMove(1, 0, W / 2.0, 60);
    EXPECT_EQ(recounts, atPress + 1);
    EXPECT_EQ(modValue.SelectBegin, 251);
    EXPECT_EQ(modValue.SelectEnd, 501);
    EXPECT_EQ(v.DragSelectBegin, 251);
    EXPECT_EQ(v.CenterSample, 376);
    EXPECT_TRUE(v.CursorValueText.isEmpty());
    EXPECT_TRUE(panelEnabled("Select"));
    EXPECT_TRUE(items.value("mnuSignalDelete"));
    EXPECT_TRUE(items.value("mnuSignalPaste"));
    // Past the right edge.
    v.pctSignal_MouseMove(1, 0, W * 1.5, 60);
    EXPECT_EQ(modValue.SelectEnd, 1000);
    EXPECT_EQ(v.DragSelectEnd, 1501);
    v.pctSignal_MouseUp(1, 0, W * 1.5, 60);
    EXPECT_EQ(v.DragX, -1);
    EXPECT_EQ(modValue.SelectBegin, 251);

    // A press with no cross drawn (a redraw came between): the press is the anchor.
    v.pctSignal_MouseDown(1, 0, W / 2.0, 10);
    EXPECT_EQ(modValue.SelectBegin, 0);
    EXPECT_EQ(modValue.SelectEnd, 0);
    v.pctSignal_MouseMove(1, 0, W / 4.0, 10);
    EXPECT_EQ(modValue.SelectBegin, 251);
    EXPECT_EQ(modValue.SelectEnd, 501);
    v.pctSignal_MouseUp(1, 0, W / 4.0, 10);

    // A press alone clears it; the bar and the editing items follow at the next move.
    v.pctSignal_MouseDown(1, 0, 10, 10);
    v.pctSignal_MouseUp(1, 0, 10, 10);
    v.pctSignal_MouseMove(0, 0, 10, 10);
    EXPECT_EQ(modValue.SelectBegin, 0);
    EXPECT_FALSE(panelEnabled("Select"));
    EXPECT_EQ(panel("Select"), QStringLiteral("S: - "));
    EXPECT_FALSE(items.value("mnuSignalDelete", true));

    v.pctSignal_MouseDown(2, 0, 10, 10);
    EXPECT_EQ(popups, 1);
}

TEST_F(SignalMouseTest, SelectionPanelStopsAtTheRecordsEnds)
{
    // 1000 samples at 1000 Hz: the record runs from 0.000 s to 0.999 s.
    cursorItem = 0;
    frmViewSignal &v = open();
    const int W = v.PictureWidth;
    v.pctSignal_MouseMove(0, 0, W / 4.0, 50);
    v.pctSignal_MouseDown(1, 0, W / 4.0, 50);
    v.pctSignal_MouseMove(1, 0, W * 1.5, 60); // dragged past the right edge
    ASSERT_EQ(v.DragSelectEnd, 1501);
    EXPECT_EQ(panel("Select"), QStringLiteral("S: 00:00:00.250 - 00:00:00.999 "));
    EXPECT_EQ(panel("SelectLen"), QStringLiteral("L: 00:00:00.749 "));
    v.pctSignal_MouseUp(1, 0, W * 1.5, 60);
    EXPECT_EQ(panel("Select"), QStringLiteral("S: 00:00:00.250 - 00:00:00.999 "));
}

TEST_F(SignalMouseTest, PanMovesTheZeroLineAndTheTimeBar)
{
    frmViewSignal &v = open();
    MeasurementState &s = modValue;
    const int zero = s.ChannelY(1);
    const int bar = v.HScroll1->value();
    // Zoom 0: only the zero line follows the hand.
    v.pctSignal_MouseDown(1, 0, 100, 100);
    v.pctSignal_MouseMove(1, 0, 60, 130);
    EXPECT_EQ(s.ChannelY(1), zero + 30);
    EXPECT_EQ(v.HScroll1->value(), bar);
    // Far down: the bar's range grows.
    const int max = v.VScroll1->maximum();
    v.pctSignal_MouseMove(1, 0, 60, 130 + max);
    EXPECT_EQ(v.VScroll1->maximum(), zero + 30 + max);
    EXPECT_EQ(s.ChannelY(1), zero + 30 + max);
    v.pctSignal_MouseUp(1, 0, 60, 130 + max);

    // Magnified: the window follows the hand to the start and stops there.
    v.setZoomPosition(2);
    v.setTimeBarPosition(v.HScroll1->maximum());
    const int32_t begin = s.SignalBegin;
    v.pctSignal_MouseDown(1, 0, 100, 100);
    const int drawings = builds;
    const int spectra = recounts;
    v.pctSignal_MouseMove(1, 0, 150, 120); // both bars move: one drawing, one recompute
    EXPECT_LT(s.SignalBegin, begin);
    EXPECT_EQ(builds, drawings + 1);
    EXPECT_EQ(recounts, spectra + 1);
    v.pctSignal_MouseMove(1, 0, 100000, 100);
    EXPECT_EQ(v.HScroll1->value(), v.HScroll1->minimum());
    EXPECT_EQ(s.SignalBegin, 1);
    EXPECT_EQ(v.DragSelectBegin, 0);
}

TEST_F(SignalMouseTest, PanelClicks)
{
    frmViewSignal &v = open();
    MeasurementState &s = modValue;
    const int H = v.PictureHeight;
    s.ChannelY(1) = H / 2;
    const int expected[] = {H, 0, H / 2};
    for (int y : expected) {
        v.StatusBar1_MouseDown(1, 0, 0, 0);
        v.StatusBar1_PanelClick(QStringLiteral("Y0"));
        EXPECT_EQ(s.ChannelY(1), y);
    }
    EXPECT_EQ(panel("Y0"), QStringLiteral("Y0: 0% "));

    // The scale slider at its maximum: a right click changes nothing.
    v.SliderV->setValue(v.SliderV->maximum());
    const int32_t ym = s.ChannelYm(1);
    v.StatusBar1_MouseDown(2, 0, 0, 0);
    v.StatusBar1_PanelClick(QStringLiteral("Dimension"));
    EXPECT_EQ(v.SliderV->value(), v.SliderV->maximum());
    EXPECT_EQ(s.ChannelYm(1), ym);
    // The zoom: right one step up, left one down.
    v.StatusBar1_PanelClick(QStringLiteral("Scale"));
    EXPECT_EQ(v.SliderH->value(), 1);
    v.StatusBar1_MouseDown(1, 0, 0, 0);
    v.StatusBar1_PanelClick(QStringLiteral("Scale"));
    EXPECT_EQ(v.SliderH->value(), 0);

    // Cursor: free -> bound -> none, the selection cleared.
    cursorItem = 0;
    s.SelectBegin = 5;
    s.SelectEnd = 9;
    v.StatusBar1_PanelClick(QStringLiteral("Cursor"));
    EXPECT_EQ(cursorItem, 1);
    v.StatusBar1_PanelClick(QStringLiteral("Cursor"));
    EXPECT_EQ(cursorItem, -1);
    EXPECT_EQ(s.SelectBegin, 0);
    v.StatusBar1_PanelClick(QStringLiteral("Cursor"));
    EXPECT_EQ(cursorItem, 0);

    // A greyed panel takes no click: the begin point of a vibration channel.
    int beginPoints = 0;
    signalViewHost().SignalBeginPoint = [&] { ++beginPoints; };
    v.OutInfoToStatusBar();
    EXPECT_FALSE(items.value("mnuSignalBeginPoint", true));
    EXPECT_FALSE(items.value("mnuTraectoriaBeginPoint", true));
    v.StatusBar1_PanelClick(QStringLiteral("BeginPoint"));
    EXPECT_EQ(beginPoints, 0);
    s.ChannelType(1) = 0;
    v.OutInfoToStatusBar();
    EXPECT_TRUE(items.value("mnuSignalBeginPoint"));
    v.StatusBar1_PanelClick(QStringLiteral("BeginPoint"));
    EXPECT_EQ(beginPoints, 1);
}
