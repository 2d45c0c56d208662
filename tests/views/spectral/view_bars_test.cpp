// The spectral and rotor-shape views' layouts at every size a layout or the user can give them: the
// bars take their room first, the picture gets what is left, down to nothing, and nothing lies over
// anything else.
#include "tests/support/LayoutChecks.h"
#include "views/spectral/cascadeLayout.h"
#include "views/spectral/formaModel.h"
#include "views/spectral/orbitModel.h"
#include "views/spectral/spectrLayout.h"

#include <gtest/gtest.h>

namespace {

// Twips per pixel. The spectrum and cascade layouts work in twips, so pixel sizes are multiplied
// going in and divided coming out; the orbit and rotor-shape layouts take pixels directly.
constexpr int kTwips = 15;
// The widths fall on both sides of the points where bars wrap, and include sizes smaller than the
// scroll bars. Zero covers a window squeezed to nothing.
const int kWidths[] = {0, 5, 17, 48, 120, 278, 303, 455, 607, 911, 1366};
const int kHeights[] = {0, 10, 30, 60, 100, 150, 190, 260, 320, 700};

// A bar of `rows` rows of 23 pixels at narrow widths, one at wide ones.
int barRows(int width, int wide)
{
    // With `wide` at 700, a width of 911 gives one row, 455 gives two because it reaches 350, and
    // 303 gives three.
    return width >= wide ? 1 : width >= wide / 2 ? 2 : 3;
}

} // namespace

TEST(ViewBars, Spectrum)
{
    // Bit 0 of `bars` turns the probe bar on and bit 1 the information bar, so 0 to 3 covers each
    // combination.
    for (int bars = 0; bars < 4; ++bars)
        for (int width : kWidths)
            for (int height : kHeights) {
                SCOPED_TRACE(std::to_string(bars) + ": " + std::to_string(width) + "x" + std::to_string(height));
                const bool probe = bars & 1, info = bars & 2;
                // The two bars wrap at different widths: at 607 the probe bar needs two rows, 46
                // pixels, while the information bar still fits in one.
                const int probeH = 23 * barRows(width, 700), infoH = 23 * barRows(width, 600);
                const spectrview::SpectrWindowLayout l = spectrview::spectrWindowLayout(
                    {width * kTwips, height * kTwips, probe, info, probeH * kTwips, infoH * kTwips});
                // One pixel separates the probe bar from the picture, and it disappears together
                // with the bar.
                const int top = probe ? probeH + 1 : 0;
                const int need = top + (info ? infoH : 0);
                const QRect picture(0, l.pictureTop / kTwips, l.width / kTwips, l.pictureHeight / kTwips);
                // At 455 x 100 with both bars, the picture starts at 46 + 1 = 47 and 93 pixels are
                // taken, which leaves 7. At height 60 the remainder would be negative, so the
                // picture height must stop at 0 while its top stays at 47.
                EXPECT_EQ(picture, QRect(0, top, width, std::max(height - need, 0)));
                // A hidden bar is passed as an empty rectangle. The last argument tells the check
                // whether the window is high enough for the bars.
                expectBarsBesideThePicture(QRect(0, 0, width, height), picture,
                                           {{"probe bar", probe ? QRect(0, 0, width, probeH) : QRect()},
                                            {"information bar", info ? QRect(0, l.infoBarTop / kTwips, width, infoH)
                                                                     : QRect()}},
                                           height >= need);
            }
}

TEST(ViewBars, Cascade)
{
    const int toolbar = 28;
    for (bool status : {false, true})
        for (int width : kWidths)
            for (int height : kHeights) {
                SCOPED_TRACE(std::to_string(status) + ": " + std::to_string(width) + "x" + std::to_string(height));
                const int statusH = 23 * barRows(width, 250);
                const spectrview::CascadeWindowLayout l = spectrview::cascadeWindowLayout(
                    {width * kTwips, height * kTwips, toolbar * kTwips, status, statusH * kTwips});
                // The toolbar is counted at each size, the status bar only when shown. At width
                // 120 the status bar wraps to three rows, so 28 + 69 = 97 pixels are needed and a
                // height of 100 leaves the picture 3.
                const int need = toolbar + (status ? statusH : 0);
                const QRect picture(0, l.pictureTop / kTwips, l.pictureWidth / kTwips, l.pictureHeight / kTwips);
                EXPECT_EQ(picture, QRect(0, toolbar, width, std::max(height - need, 0)));
                expectBarsBesideThePicture(
                    QRect(0, 0, width, height), picture,
                    {{"toolbar", QRect(0, 0, width, toolbar)},
                     {"status bar", status ? QRect(0, l.statusBarTop / kTwips, width, statusH) : QRect()}},
                    height >= need);
            }
}

TEST(ViewBars, Orbit)
{
    for (bool status : {false, true})
        for (int width : kWidths)
            for (int height : kHeights) {
                SCOPED_TRACE(std::to_string(status) + ": " + std::to_string(width) + "x" + std::to_string(height));
                const int statusH = 23 * barRows(width, 500);
                const orbit::Layout l = orbit::orbitLayout({width, height, 17, 30, 17, 17, statusH, status});
                // The two 17s are the horizontal scroll bar and the row of window bars. At width
                // 278 a two-row status bar adds 46, so 80 pixels are needed and a height of 100
                // leaves 20.
                const int need = 17 + 17 + (status ? statusH : 0);
                // The 47 is the 17 and 30 pixels passed in for the upright controls beside the
                // picture. A width of 48 leaves one pixel column, and 17 leaves none.
                EXPECT_EQ(l.picture, QRect(0, 0, std::max(width - 47, 0), std::max(height - need, 0)));
                EXPECT_EQ(l.progress, QRect(0, l.barL.top(), l.DrawWidth, 17));
                // The progress bar stands in for the two window bars: the one or the others.
                for (const QRect &row : {l.barL, l.progress})
                    expectBarsBesideThePicture(QRect(0, 0, width, height), l.picture,
                                               {{"FlatScrollBarH", l.scrollH},
                                                {"FlatScrollBarV", l.scrollV},
                                                {"SliderV", l.slider},
                                                {"window bars", row == l.barL ? l.barL.united(l.barR) : row},
                                                {"status bar", status ? l.status : QRect()}},
                                               height >= need && width >= 47);
            }
}

TEST(ViewBars, RotorShapeFrames)
{
    for (int vScroll : {0, 17}) // the polar plot has a scale bar, the two charts none
        for (int width : kWidths)
            for (int height : kHeights) {
                SCOPED_TRACE(std::to_string(vScroll) + ": " + std::to_string(width) + "x" + std::to_string(height));
                const int statusH = 23 * barRows(width, 340);
                const forma::FrameLayout L = forma::frameLayout({width, height, vScroll, 17, statusH});
                // The status bar has no switch here, so its height always counts. At width 303 it
                // takes two rows, and 17 + 46 = 63 leaves 37 of a height of 100.
                const int need = 17 + statusH;
                EXPECT_EQ(L.picture, QRect(0, 0, std::max(width - vScroll, 0), std::max(height - need, 0)));
                // A width of 17 with a 17-pixel scale bar still counts as fitting, although the
                // picture is then 0 wide. With `vScroll` at 0 the bar is passed as empty.
                expectBarsBesideThePicture(QRect(0, 0, width, height), L.picture,
                                           {{"VScroll", vScroll ? L.vScroll : QRect()},
                                            {"HScroll", L.hScroll},
                                            {"status bar", L.status}},
                                           height >= need && width >= vScroll);
            }
}
