// The on-screen ruler: its caption across the inner width, the stored rectangle's test, and the
// window's ticks, stored place and size.
#include "core/modConfig.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "tests/support/TempSettingsStore.h"
#include "views/signal/frmServiceLineka.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

// The inner width stands for a full turn, and a position outside 0 <= d < width gives the window's
// plain title instead of an angle.
TEST(Lineka, CaptionAcrossTheInnerWidth)
{
    // The last pixel, 399 of 400, reads the full 360°; 399/400 of a turn would be 359.1 and round
    // to 359. A width of 0 has no position inside it, so even d = 0 gives the title.
    const struct {
        double d, width;
        const char *caption;
    } cases[] = {
        {0, 400, "0°"},   {200, 400, "180°"},    {399, 400, "360°"},  {-1, 400, "Линейка"},
        {400, 400, "Линейка"}, {0, 0, "Линейка"}, {1, 0, "Линейка"},  {0.5, 400, "0°"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lineka::caption(c.d, c.width), QString::fromUtf8(c.caption)) << c.d << " of " << c.width;
}

// Tries each limit in twips from both sides, mostly one twip apart: the width must exceed 1680
// (112 pixels), the height 405 (27 pixels), neither coordinate may be negative, and the rectangle
// must end before the screen's right and bottom edges. Ending exactly on an edge is refused.
TEST(Lineka, StoredRectangleTest)
{
    const int64_t sw = 1920 * 15, sh = 1080 * 15;
    const struct {
        int64_t l, t, w, h;
        bool taken;
    } cases[] = {
        {0, 0, 1681, 406, true},       {0, 0, 1680, 406, false},      {0, 0, 1681, 405, false},
        {-1, -1, -1, -1, false},       {-1, 0, 6000, 900, false},     {0, -1, 6000, 900, false},
        {sw - 6001, 0, 6000, 900, true}, {sw - 6000, 0, 6000, 900, false}, // past the right edge
        {0, sh - 901, 6000, 900, true},  {0, sh - 900, 6000, 900, false},  // past the bottom edge
    };
    for (const auto &c : cases)
        EXPECT_EQ(lineka::storedRectApplies(c.l, c.t, c.w, c.h, sw, sh), c.taken)
            << c.l << ", " << c.t << ", " << c.w << " x " << c.h;
}

// Starts and ends each test with a reset measurement state and no ruler open, since the ruler too
// is a single instance.
class LinekaWindow : public ::testing::Test {
protected:
    void SetUp() override { resetMeasurementState(); }
    void TearDown() override
    {
        frmServiceLineka::Unload();
        QApplication::processEvents();
        // Comes after Unload, which itself changes the state by clearing LinekaShown.
        resetMeasurementState();
    }
    static void store(const char *key, const char *value) { settings::SaveSetting(kSettingsApp, "Lineka", key, value); }
    // The default tells a key that was never written from one stored as an empty text.
    static QString stored(const char *key) { return settings::GetSetting(kSettingsApp, "Lineka", key, "<none>"); }
    TempSettingsStore temp;
};

// Calls pointerAt with chosen global points in place of the real pointer. The test processes no
// events between the calls, so ticks of Timer1 do not rewrite the caption in the meantime.
TEST_F(LinekaWindow, CaptionFollowsThePointerAcrossOnly)
{
    frmServiceLineka &w = *frmServiceLineka::Show(nullptr);
    EXPECT_TRUE(modValue.LinekaShown);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Линейка"));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 1);
    // The same 400 pixels as in the caption table, so 200 reads 180° and 399 reads 360° here too.
    w.resize(400, 50);
    const QPoint edge = w.mapToGlobal(QPoint(0, 0));
    w.pointerAt(edge + QPoint(200, 10));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("180°"));
    w.pointerAt(edge + QPoint(399, 10));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("360°"));
    // A marker text: it would be overwritten if a purely vertical move set the caption again.
    w.setWindowTitle(QStringLiteral("kept"));
    w.pointerAt(edge + QPoint(399, 300)); // only down: the caption is not rewritten
    EXPECT_EQ(w.windowTitle(), QStringLiteral("kept"));
    w.pointerAt(edge + QPoint(400, 10));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Линейка"));
    w.pointerAt(edge + QPoint(0, 10));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("0°"));
}

TEST_F(LinekaWindow, StoredRectangleAtTheFirstResizeAndOnUnload)
{
    // Ignored: too narrow by one twip; the created inside stays.
    store("LinekaL", "1500");
    store("LinekaT", "1500");
    // 1680 is the widest refused width; the height and the place would pass, so the width alone
    // decides.
    store("LinekaW", "1680");
    store("LinekaH", "1200");
    frmServiceLineka *w = frmServiceLineka::Show(nullptr);
    EXPECT_EQ(w->size(), QSize(392, 50));
    frmServiceLineka::Unload();
    EXPECT_FALSE(modValue.LinekaShown);
    EXPECT_EQ(frmServiceLineka::instance(), nullptr);
    QApplication::processEvents();

    // The closed ruler stored its own rectangle; now one that fits.
    store("LinekaL", "1500");
    store("LinekaT", "1500");
    store("LinekaW", "6000");
    store("LinekaH", "1200");
    w = frmServiceLineka::Show(nullptr);
    // The stored rectangle is the inner one: restored as it is, the frame neither added nor taken off.
    EXPECT_EQ(w->geometry(), QRect(100, 100, 400, 80));
    w->setGeometry(120, 60, 450, 90);
    frmServiceLineka::Unload();
    // Read before any events are processed: the test relies on the window object still being there
    // after Unload until then.
    const QRect inner = w->geometry();
    EXPECT_EQ(stored("LinekaL"), QString::number(inner.x() * 15));
    EXPECT_EQ(stored("LinekaT"), QString::number(inner.y() * 15));
    EXPECT_EQ(stored("LinekaW"), QString::number(inner.width() * 15));
    EXPECT_EQ(stored("LinekaH"), QString::number(inner.height() * 15));
    // The literal numbers, 120 * 15, 60 * 15 and 450 * 15, check that the window really took the
    // geometry given to it, which the comparisons with inner would not notice.
    EXPECT_EQ(stored("LinekaL"), "1800");
    EXPECT_EQ(stored("LinekaT"), "900");
    EXPECT_EQ(stored("LinekaW"), "6750");
}

TEST_F(LinekaWindow, ReopenedWhereAndAsLargeAsItWasClosed)
{
    frmServiceLineka *w = frmServiceLineka::Show(nullptr);
    // 500 x 80 pixels are 7500 x 1200 twips, above both lower limits, so the stored rectangle is
    // used again.
    const QRect closed(250, 400, 500, 80);
    w->setGeometry(closed);
    frmServiceLineka::Unload();
    QApplication::processEvents();
    // Repeated because an error by the frame's size would add up with every closing and opening.
    for (int reopening = 1; reopening <= 3; ++reopening) {
        w = frmServiceLineka::Show(nullptr);
        EXPECT_EQ(w->geometry(), closed) << "reopening " << reopening;
        frmServiceLineka::Unload();
        QApplication::processEvents();
    }
}
