#include "tests/views/signal/signalFixture.h"
#include "tests/support/LayoutChecks.h"
#include "views/signal/panelBar.h"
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
    EXPECT_EQ(all.parameterBar.width, 8745);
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

// At every size a layout or the user can give the window: the bars and controls take their room
// first (the parameter bar's rows follow from its width, the information bar's from the window's),
// the picture gets exactly what is left, down to nothing, and nothing lies over anything else.
TEST(SignalLayoutTwips, BarsBesideThePictureAtEverySize)
{
    const int row = 23; // pixels of one bar row
    // Wraps the panels of texts this wide (pixels) as the bars do: the rows' height for a width.
    const auto barHeight = [row](const std::vector<int> &texts, int width, bool shares) {
        const int n = static_cast<int>(texts.size());
        const std::vector<int> widths(texts.size(), shares ? width / n : 0);
        int bottom = row;
        for (const QRect &r : PanelBar::panelPlaces(widths, texts, width, row, true))
            bottom = std::max(bottom, r.bottom() + 1);
        return bottom;
    };
    const std::vector<int> parameter = {150, 160, 120};
    const std::vector<int> info = {80, 55, 190, 100, 110, 150, 50, 50, 70, 55, 70};
    const auto px = [](const TwipsRect &r) {
        return QRect(r.left / kTwipsPerPixel, r.top / kTwipsPerPixel, r.width / kTwipsPerPixel,
                     r.height / kTwipsPerPixel);
    };
    for (int options = 0; options < 8; ++options)
        for (int width : {0, 5, 17, 60, 120, 278, 295, 455, 683, 1366})
            for (int height : {0, 10, 40, 100, 150, 170, 190, 260, 320, 700}) {
                SignalLayoutInput in;
                in.innerWidth = width * kTwipsPerPixel;
                in.innerHeight = height * kTwipsPerPixel;
                in.parameterBar = options & 1;
                in.controls = options & 2;
                in.statusBar = options & 4;
                int parameterRows = 0;
                in.parameterBarHeightAt = [&](int twips) {
                    parameterRows = barHeight(parameter, twips / kTwipsPerPixel, true);
                    return parameterRows * kTwipsPerPixel;
                };
                const int infoHeight = barHeight(info, width, false);
                in.statusBarHeight = infoHeight * kTwipsPerPixel;
                in.vscrollWidth = in.hscrollHeight = 17 * kTwipsPerPixel;
                in.sliderVHeight = in.sliderHWidth = 100 * kTwipsPerPixel;
                const SignalLayout L = signalLayout(in);
                SCOPED_TRACE(std::to_string(options) + ": " + std::to_string(width) + "x" + std::to_string(height));

                const int column = in.controls ? std::min(17, width) : 0;
                // Each bar while the window holds it whole, in their order; the picture the rest.
                const bool parameterShown = in.parameterBar && parameterRows <= height;
                const int top = parameterShown ? std::min(parameterRows + 1, height) : 0;
                const bool rowShown = in.controls && 17 <= height - top;
                const bool infoShown = in.statusBar && infoHeight <= height - top - (rowShown ? 17 : 0);
                const int bars = top + (rowShown ? 17 : 0) + (infoShown ? infoHeight : 0);
                const QRect picture = px(L.picture);
                EXPECT_EQ(picture, QRect(0, top, width - column, std::max(height - bars, 0)));
                EXPECT_EQ(px(L.parameterBar).height(), parameterShown ? parameterRows : 0);
                EXPECT_EQ(px(L.statusBar).height(), infoShown ? infoHeight : 0);
                EXPECT_EQ(px(L.hscroll).height(), rowShown ? 17 : 0);
                EXPECT_EQ(L.parameterBar.width, (width - column) * kTwipsPerPixel);
                EXPECT_EQ(L.sized, picture.width() > 0 && picture.height() > 0);
                if (L.sized) {
                    EXPECT_EQ(QSize(L.pictureWidthPx, L.pictureHeightPx), picture.size());
                }
                // The scale slider keeps its 100 pixels wherever the column is that high.
                if (in.controls && width > 17) {
                    EXPECT_EQ(px(L.sliderV).height(), std::min(100, picture.bottom() + 1));
                }
                expectBarsBesideThePicture(QRect(0, 0, width, height), picture,
                                           {{"parameter bar", px(L.parameterBar)},
                                            {"SliderV", px(L.sliderV)},
                                            {"VScroll1", px(L.vscroll)},
                                            {"SliderH", px(L.sliderH)},
                                            {"HScroll1", px(L.hscroll)},
                                            {"information bar", px(L.statusBar)}},
                                           width >= column);
            }
}
