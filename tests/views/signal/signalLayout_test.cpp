#include "tests/views/signal/signalFixture.h"
#include "views/signal/signalLayout.h"

using namespace signalview;

namespace {

struct ZoomCase {
    int32_t n;
    int k;
    int32_t center;
    int32_t step;
    int barMax;
    int barValue;
    int pageStep; // 0: not checked
    int32_t begin, end;
};

} // namespace

TEST(SignalZoom, TimeBarAndWindowFollowTheZoom)
{
    const ZoomCase cases[] = {
        // Whole record at zoom 0: a single bar position.
        {32768, 0, 16384, 1, 1, 1, 1, 1, 32768},
        // Zoom 3: 4096 samples, bar up to 28672, page 3584; centred on the middle.
        {32768, 3, 16384, 1, 28672, 14337, 3584, 14337, 18432},
        // The zoom centre moves the window: 15905..24096 around 20000.
        {32768, 2, 20000, 1, 24576, 15905, 0, 15905, 24096},
        // Long record: 32 samples per bar step, 32736 steps, 1024 samples shown.
        {1048576, 10, 1, 32, 32736, 1, 0, 1, 1024},
        // The last window may reach 13 samples past the record's end.
        {1000000, 2, 1000000, 31, 24194, 24194, 0, 750014, 1000013},
        // The bar is not cut to 16 bits: the last samples of 40000 can be brought into the window.
        {40000, 3, 40000, 1, 35000, 35000, 0, 35000, 39999},
    };
    for (const ZoomCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.n << " k " << c.k);
        const ZoomSetting z = zoomSetting(c.n, c.k, c.center);
        EXPECT_EQ(z.signalStep, c.step);
        EXPECT_EQ(z.barMax, c.barMax);
        EXPECT_EQ(z.barValue, c.barValue);
        if (c.pageStep) {
            EXPECT_EQ(z.pageStep, c.pageStep);
        }
        EXPECT_EQ(z.signalBegin, c.begin);
        EXPECT_EQ(z.signalEnd, c.end);
    }
    EXPECT_EQ(signalStepFor(40000), 1);
    EXPECT_EQ(signalStepFor(49152), 2);
    // Bar position 2 of the long record starts at sample 64, position 1 at sample 1.
    EXPECT_EQ(windowFromBar(1048576, 10, 2, 32).begin, 64);
    EXPECT_EQ(windowFromBar(1048576, 10, 1, 32).begin, 1);
    EXPECT_EQ(windowFromBar(1048576, 10, 2, 32).end, 64 + 1023);
}

TEST(SignalZoom, MaximumAndCaption)
{
    EXPECT_EQ(zoomMaximum(32768), 14);
    EXPECT_EQ(zoomMaximum(1048576), 19);
    EXPECT_EQ(zoomMaximum(1), 0); // never below the slider's minimum
    EXPECT_EQ(zoomMaximum(0), 0);
    EXPECT_EQ(zoomCaption(3), QStringLiteral("Масштаб: 8:1"));
    EXPECT_EQ(zoomCaption(0), QStringLiteral("Масштаб: 1:1"));
}

TEST_F(SignalStateTest, AutomaticScaleIsTheNextStepTimesTheShownChannels)
{
    const std::vector<int32_t> &steps = modValue.ScaleSteps;
    // Ku 1.25: one code is one unit.
    EXPECT_EQ(autoAmplitudeScale(137, 1.25f, 0, 3, steps), 600);
    EXPECT_EQ(autoAmplitudeScale(200, 1.25f, 0, 3, steps), 1500); // exactly a step goes to the next
    EXPECT_EQ(autoAmplitudeScale(548, 1.25f, 1, 1, steps), 200);  // range 1: a quarter of the value
    EXPECT_EQ(autoAmplitudeScale(30000, 0.0001f, 0, 2, steps), 10); // above every step
    EXPECT_EQ(autoAmplitudeScale(137, 0.0f, 0, 3, steps), 10);      // no sensitivity
    EXPECT_EQ(autoAmplitudeScale(0, 0.0f, 0, 3, steps), 10);
}

TEST_F(SignalStateTest, AutomaticZeroLinesSpreadTheShownChannels)
{
    showChannels({2, 5, 7});
    MeasurementState &s = modValue;
    s.ChannelOn(9) = 1; // on but not shown
    s.ChannelY(9) = 77;
    s.Active(11) = 1; // shown but off
    s.ChannelY(11) = 78;
    for (int ch : {2, 5, 7}) {
        s.Ku(ch) = 1.25f;
        s.SignalPeak(ch) = 137;
    }
    s.AutoY0 = false;
    accountChannelY0(s, 300, true);
    EXPECT_EQ(s.ChannelY(2), 1000000);

    s.AutoY0 = true;
    accountChannelY0(s, 300, false);
    EXPECT_EQ(s.ChannelY(2), 50);
    EXPECT_EQ(s.ChannelY(5), 150);
    EXPECT_EQ(s.ChannelY(7), 250);
    EXPECT_EQ(s.ChannelY(9), 77);
    EXPECT_EQ(s.ChannelY(11), 78);
    EXPECT_EQ(s.ChannelYm(5), 100); // fixed scale slider: scales stay

    accountChannelY0(s, 300, true);
    EXPECT_EQ(s.ChannelYm(2), 600);
    EXPECT_EQ(s.ChannelYm(7), 600);
}

TEST_F(SignalStateTest, ZeroLinesAndTheControlsThatFollowThem)
{
    showChannels({1, 3});
    MeasurementState &s = modValue;
    s.ChannelY(3) = 40;
    setDefaultZeroLines(s, 301);
    EXPECT_EQ(s.ChannelY(1), 150); // 150.5 to the even neighbour
    EXPECT_EQ(s.ChannelY(3), 40);

    const ZeroBar unset = zeroBarFor(1000000, 300, {5, 6, 7});
    EXPECT_EQ(unset.min, 0);
    EXPECT_EQ(unset.max, 300);
    EXPECT_EQ(unset.value, 150);
    const ZeroBar wider = zeroBarFor(-20, 300, {0, 300, 150});
    EXPECT_EQ(wider.min, -20);
    EXPECT_EQ(wider.max, 300);
    EXPECT_EQ(wider.value, -20);

    EXPECT_EQ(scaleSliderPosition(100, s.ScaleSteps), 3);
    EXPECT_EQ(scaleSliderPosition(600, s.ScaleSteps), std::nullopt);
}

TEST(SignalLayoutTwips, PictureTakesWhatTheBarsAndControlsLeave)
{
    SignalLayoutInput in;
    in.innerWidth = 9000;  // 600 px
    in.innerHeight = 6000; // 400 px
    in.parameterBarHeight = 300;
    in.statusBarHeight = 330;
    in.vscrollWidth = 255;
    in.hscrollHeight = 255;
    in.sliderVHeight = 1500;
    in.sliderHWidth = 1500;

    SignalLayout bare = signalLayout(in);
    EXPECT_EQ(bare.pictureTop, 0);
    EXPECT_EQ(bare.picture.width, 9000);
    EXPECT_EQ(bare.picture.height, 6000);
    EXPECT_EQ(bare.pictureWidthPx, 600);
    EXPECT_EQ(bare.pictureHeightPx, 400);

    in.parameterBar = in.controls = in.statusBar = true;
    const SignalLayout all = signalLayout(in);
    EXPECT_EQ(all.pictureTop, 315);
    EXPECT_EQ(all.picture.width, 9000 - 255);
    EXPECT_EQ(all.picture.height, 6000 - 315 - 255 - 330);
    EXPECT_EQ(all.parameterBarWidth, 8745);
    EXPECT_EQ(all.sliderV.left, 8745);
    EXPECT_EQ(all.vscroll.left, 8745);
    EXPECT_EQ(all.vscroll.top, 1500);
    EXPECT_EQ(all.vscroll.height, 5100 - 1500);
    EXPECT_EQ(all.sliderH.top, 315 + 5100);
    EXPECT_EQ(all.hscroll.left, 1500);
    EXPECT_EQ(all.hscroll.width, 8745 - 1500);
    EXPECT_EQ(all.pictureWidthPx, 583);
    EXPECT_EQ(all.pictureHeightPx, 340);
    EXPECT_TRUE(all.drawable);

    in.innerHeight = 900;
    EXPECT_FALSE(signalLayout(in).sized);
}
