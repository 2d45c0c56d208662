// The channel legend: the background step and its colour rules, the layout, clicks, placement and
// the close image.
#include "core/modConfig.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "tests/support/TempSettingsStore.h"
#include "tests/views/signal/signalFixture.h"
#include "views/signal/frmViewColorProperty.h"
#include "views/signal/readoutModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

using namespace legend;

namespace {

// Both helpers work on the "Config" section, where the window keeps its step and its place, so the
// tests can prepare what Show reads and check what the window wrote.
QString config(const char *key)
{
    return settings::GetSetting(kSettingsApp, QStringLiteral("Config"), QString::fromLatin1(key));
}
void setConfig(const char *key, const QString &text)
{
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QString::fromLatin1(key), text);
}

// Every character 7 pixels wide.
double sevenPerChar(const QString &t)
{
    // A fixed width frees the expected numbers from the installed fonts: a text of 21 characters
    // measures exactly 147 pixels.
    return 7.0 * t.size();
}

} // namespace

// Runs each test on a measurement state and view options put back to their defaults. The window is
// a single instance for the process, so a test that leaves it open would hand it to the next one;
// TearDown therefore unloads it whether or not the test did.
class LegendTest : public SignalStateTest {
protected:
    void SetUp() override
    {
        SignalStateTest::SetUp();
        viewopt::viewOptions().resetToDefaults();
    }
    void TearDown() override
    {
        // Goes first because closing writes to the settings and to the measurement state, which
        // have to be in place still.
        frmViewColorProperty::Unload();
        // Handles what the closed window left in the event queue before the state under it is
        // reset.
        QApplication::processEvents();
        viewopt::viewOptions().resetToDefaults();
        SignalStateTest::TearDown();
    }
    // As a member it lives from before SetUp until after TearDown, so the place that Unload stores
    // while tearing down still goes to it.
    TempSettingsStore store_;
};

// Sets the colours of two shown channels and asks which background step results: a white channel
// rules out 4 and 5, a black one rules out 4 and 7, and a number outside 0..7 falls back to 0.
TEST_F(LegendTest, StepAfterColourRules)
{
    MeasurementState &s = modValue;
    showChannels({1, 2});
    s.ChannelColor(1) = 0xFFFFFF;
    s.ChannelColor(2) = 0x00FF00;
    // With a white channel shown, 4 and 5 both move on to 6, while 3 is kept as it is.
    EXPECT_EQ(shownStep(s, 4), 6);
    EXPECT_EQ(shownStep(s, 5), 6);
    EXPECT_EQ(shownStep(s, 3), 3);
    s.ChannelColor(2) = 0; // and a black one
    // The white channel is still shown and alone would give 6 here; the black one turns the result
    // into 0.
    EXPECT_EQ(shownStep(s, 4), 0);
    EXPECT_EQ(shownStep(s, 7), 0);
    s.Active(2) = 0; // a hidden black channel does not count
    EXPECT_EQ(shownStep(s, 7), 7);
    // One past the last step and a negative number are both taken as step 0, so a damaged setting
    // still gives a background.
    EXPECT_EQ(shownStep(s, 8), 0);
    EXPECT_EQ(shownStep(s, -3), 0);
    EXPECT_EQ(stepLook(0).alpha, 128);
    // Red is in the low byte, green in the next and blue in the third, the same order as the
    // channel colours use; the window test below finds this colour as QColor(103, 111, 131).
    EXPECT_EQ(stepLook(0).rgb, 103 | (111 << 8) | (131 << 16));
    EXPECT_EQ(stepLook(7).alpha, 255);
    EXPECT_EQ(stepLook(7).rgb, 0);
}

// Checks the layout arithmetic for a line height h, first without channels and then with the
// read-out column on and off. Sizes are in pixels, and the twips are 15 times as many.
TEST_F(LegendTest, LayoutSizesAndReadOutColumn)
{
    MeasurementState &s = modValue;
    const int h = 14;
    Layout empty = layout(s, h, true, sevenPerChar);
    EXPECT_TRUE(empty.rows.empty());
    // With no rows the height is 2h + 1 = 29 pixels, or 435 twips, and the width 5h + 100 = 170
    // pixels, or 2550 twips.
    EXPECT_EQ(empty.heightTwips(), (2 * h + 1) * 15);
    EXPECT_EQ(empty.widthTwips(), (5 * h + 100) * 15);

    // The channel type is the index into these names: channel 7, set to type 0 below, reads
    // "Биение", and channel 3 reads the name at index 1.
    s.TypeNames = {QStringLiteral("Биение"), QStringLiteral("Вибрация")};
    showChannels({3, 7, 20});
    s.ChannelType(7) = 0;
    s.Place(7) = QStringLiteral("ВНП");
    s.Direct(7) = QStringLiteral("X");
    s.ChannelOn(20) = 0; // shown but off: not listed
    s.LegendText(3) = QStringLiteral("12,5");
    s.LegendText(7) = QStringLiteral("1 234,75 мкм");
    // Longer than the other read-outs, so it would widen the second column if channels that are
    // off were measured too.
    s.LegendText(20) = QStringLiteral("a very long text of an off channel");
    const Layout bound = layout(s, h, true, sevenPerChar);
    ASSERT_EQ(bound.rows.size(), 2u);
    EXPECT_EQ(bound.rows[0].text, QStringLiteral("Канал №3 Вибрация"));
    // Place and direction follow the type name where they are set; channel 3 has neither, and its
    // row ends with the type.
    EXPECT_EQ(bound.rows[1].text, QStringLiteral("Канал №7 Биение ВНП X"));
    EXPECT_TRUE(bound.rows[0].current);
    EXPECT_FALSE(bound.rows[1].current);
    // The first row lies at 2h = 28 and the next one 1.5h = 21 pixels lower, at 49.
    EXPECT_EQ(bound.rows[0].lineY, 28);
    EXPECT_EQ(bound.rows[1].lineY, 49);
    // Two rows of 21 pixels under the 28 pixels at the top make 70, plus the 1 that the empty
    // legend has as well.
    EXPECT_EQ(bound.heightPx, 70 + 1);
    // Each column is as wide as its longest text: 21 characters in channel 7's caption, and 12 in
    // its read-out.
    EXPECT_EQ(bound.w1, 7 * 21);
    EXPECT_EQ(bound.w2, 7 * 12);
    // 5h + 100 + W1 + W2 = 401 would leave 5 px between the values' end (3h + 100 + W1 + W2 = 373)
    // and the close image (width - 23): it grows so that a character's width (7) lies between.
    EXPECT_EQ(bound.widthPx, 3 * h + 100 + 7 * 21 + 7 * 12 + 7 + 23);
    EXPECT_EQ(bound.closeLeft, bound.widthPx - 23);
    EXPECT_EQ(bound.closeLeft - (bound.legendLeft + bound.w2), 7);

    const Layout free = layout(s, h, false, sevenPerChar);
    // Without the read-outs nothing reaches towards the close image, so the plain formula holds:
    // 70 + 100 + 147 = 317.
    EXPECT_EQ(free.widthPx, 5 * h + 100 + 7 * 21);
    // A larger font: 5h + 100 + W1 + W2 leaves room enough and holds.
    const Layout tall = layout(s, 20, true, sevenPerChar);
    // The width is 431, the close image starts at 408 and the values end at 3 * 20 + 100 + 147 +
    // 84 = 391; the gap of 17 is more than the 7 needed.
    EXPECT_EQ(tall.widthPx, 5 * 20 + 100 + 7 * 21 + 7 * 12);
    EXPECT_EQ(free.w2, 0);
    for (const Row &r : free.rows)
        EXPECT_TRUE(r.legendText.isEmpty());

    // Differential inputs list slots 1..16 only.
    s.ChannelOn(20) = 1;
    EXPECT_EQ(listedChannels(s).size(), 3u);
    s.ChannelDifferential = 1;
    EXPECT_EQ(listedChannels(s).size(), 2u);
}

// Turns a click's height into the channel of the row under it, using the same row positions as the
// layout; 0 means that no row was hit.
TEST_F(LegendTest, ClickedRow)
{
    MeasurementState &s = modValue;
    showChannels({2, 9, 11});
    const int h = 14; // rows at 28, 49, 70
    EXPECT_EQ(channelAt(s, h, 28), 2);
    EXPECT_EQ(channelAt(s, h, 49), 9);
    EXPECT_EQ(channelAt(s, h, 70), 11);
    EXPECT_EQ(channelAt(s, h, 5), 0);   // above the first row
    // A fourth row would lie at 91, so 95 is past the last of the three.
    EXPECT_EQ(channelAt(s, h, 95), 0);  // below the last
    EXPECT_EQ(channelAt(s, 0, 28), 0);  // no line height
}

// Checks the limits of a stored position in twips: neither coordinate may be negative, and more
// than 600 twips, or 40 pixels, must remain to the right and bottom edges. Exactly 600 is already
// refused.
TEST_F(LegendTest, PlacementTest)
{
    const int W = 1600 * 15, H = 1000 * 15;
    EXPECT_TRUE(positionUsable(0, 0, W, H));
    EXPECT_TRUE(positionUsable(W - 601, H - 601, W, H));
    EXPECT_FALSE(positionUsable(W - 600, 0, W, H));
    EXPECT_FALSE(positionUsable(0, H - 600, W, H));
    EXPECT_FALSE(positionUsable(-1, -1, W, H));
}

// Follows one window from opening to closing and opening again, calling its handlers directly with
// a button and a height. The steps build on each other: each click starts from the step or channel
// that the one before it left.
TEST_F(LegendTest, WindowStepsClicksAndClose)
{
    MeasurementState &s = modValue;
    showChannels({1, 4});
    s.ChannelColor(1) = 0xFFFFFF;
    setConfig("ColorPropertyTransparency", QStringLiteral("4"));
    setConfig("ViewColorPropertyX", QStringLiteral("0"));
    setConfig("ViewColorPropertyY", QStringLiteral("0"));
    int recounts = 0, refreshes = 0;
    // The first callback counts recounts and the second refreshes; both capture locals of this
    // test by reference.
    frmViewColorProperty *w = frmViewColorProperty::Show({[&] { ++recounts; }, [&] { ++refreshes; }});
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(s.ColorPropertyShown);
    EXPECT_EQ(w->shownStep(), 6); // white channel: a black background instead of white
    EXPECT_EQ(w->pos(), QPoint(0, 0)); // a saved 0 is used
    EXPECT_EQ(w->size(), QSize(w->lastLayout().widthPx, w->lastLayout().heightPx));
    // Step 6 is half transparent like step 0: an alpha of 128 out of 255.
    EXPECT_DOUBLE_EQ(w->windowOpacity(), 128 / 255.0);
    EXPECT_EQ(frmViewColorProperty::Show({}), w); // once per process

    // Right clicks: 6 -> 7 -> stored 8, shown 0.
    w->Form_MouseDown(Qt::RightButton, 10);
    // The click counts on from the step shown, 6, and not from the stored 4, which would have
    // given 5.
    EXPECT_EQ(config("ColorPropertyTransparency"), QStringLiteral("7"));
    EXPECT_EQ(w->shownStep(), 7);
    w->Form_MouseDown(Qt::RightButton, 10);
    // The stored number runs one past the last step, and only the shown one returns to 0.
    EXPECT_EQ(config("ColorPropertyTransparency"), QStringLiteral("8"));
    EXPECT_EQ(w->shownStep(), 0);
    // Three pixels from the top lies above the first row, so the sample meets bare background and
    // no text.
    EXPECT_EQ(w->surface().pixelColor(w->lastLayout().widthPx / 2, 3), QColor(103, 111, 131));

    // Left clicks: the current row does nothing; the second row picks channel 4.
    const int h = w->LineHeight;
    ASSERT_GT(h, 0);
    const double row1 = w->lastLayout().rows[0].lineY, row2 = w->lastLayout().rows[1].lineY;
    w->Form_MouseDown(Qt::LeftButton, row1);
    // Row 1 is channel 1, which is current already, so there is nothing to recount.
    EXPECT_EQ(recounts, 0);
    w->Form_MouseDown(Qt::LeftButton, row2);
    EXPECT_EQ(s.FirstChannelActive, 4);
    // The count also shows that the second Show, given no callbacks, left the first ones in place.
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(w->lastLayout().rows[1].current);
    w->Form_MouseDown(Qt::LeftButton, 1);
    // A fourth of the way is not enough to matter here: rows are 1.5 line heights apart, so 3h
    // below the second of two rows is well past the last.
    w->Form_MouseDown(Qt::LeftButton, row2 + 3 * h);
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(s.FirstChannelActive, 4);

    // The close image: the option off and stored, the flag cleared, the position stored.
    viewopt::viewOptions().setOn(u"mnuSignalViewColorProperty", true);
    // Moved away from the 0, 0 it was opened at, so the stored 450 and 600 twips can only come
    // from closing.
    w->move(30, 40);
    w->imgClose_Click();
    QApplication::processEvents();
    EXPECT_EQ(frmViewColorProperty::instance(), nullptr);
    EXPECT_FALSE(s.ColorPropertyShown);
    EXPECT_FALSE(viewopt::viewOptions().isOn(u"mnuSignalViewColorProperty"));
    EXPECT_EQ(settings::GetSetting(kSettingsApp, QStringLiteral("Signal"), QStringLiteral("SignalViewColorProperty")),
              QStringLiteral("False"));
    EXPECT_EQ(config("ViewColorPropertyX"), QString::number(30 * 15));
    EXPECT_EQ(config("ViewColorPropertyY"), QString::number(40 * 15));

    // Reopened with 8 stored it shows step 0; a stored negative step shows 0 too.
    w = frmViewColorProperty::Show({});
    EXPECT_EQ(w->shownStep(), 0);
    frmViewColorProperty::Unload();
    QApplication::processEvents();
    setConfig("ColorPropertyTransparency", QStringLiteral("-3"));
    w = frmViewColorProperty::Show({});
    EXPECT_EQ(w->shownStep(), 0);
}

// Stores a position with one coordinate just past its limit, each in turn, and then a usable pair.
TEST_F(LegendTest, SavedPositionOffScreenIsIgnored)
{
    showChannels({1});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The first refused value: exactly 600 twips, or 40 pixels, from the right edge. The other
    // coordinate is good, so this one alone must make the pair unusable.
    setConfig("ViewColorPropertyX", QString::number(screen.width() * 15 - 600));
    setConfig("ViewColorPropertyY", QStringLiteral("150"));
    frmViewColorProperty *w = frmViewColorProperty::Show({});
    // Where the system puts the window instead is not known here, so only the refused place is
    // ruled out.
    EXPECT_NE(w->pos().x(), screen.width() - 40);
    frmViewColorProperty::Unload();
    QApplication::processEvents();
    // Both keys are written again because unloading replaced them with the window's own place.
    setConfig("ViewColorPropertyX", QStringLiteral("150"));
    setConfig("ViewColorPropertyY", QString::number(screen.height() * 15 - 600));
    w = frmViewColorProperty::Show({});
    EXPECT_NE(w->pos().y(), screen.height() - 40);
    frmViewColorProperty::Unload();
    QApplication::processEvents();
    // Closing stored where the system put it: a usable pair now.
    setConfig("ViewColorPropertyX", QStringLiteral("150"));
    setConfig("ViewColorPropertyY", QStringLiteral("300"));
    w = frmViewColorProperty::Show({});
    EXPECT_EQ(w->pos(), QPoint(10, 20));
}

// Sends real mouse events to the widget, so the press and move handling is covered as well, and
// then checks that the dragged place survives closing and reopening.
TEST_F(LegendTest, DraggedWhereTheMouseGoesAndReopenedThere)
{
    showChannels({1});
    setConfig("ViewColorPropertyX", QStringLiteral("1500"));
    setConfig("ViewColorPropertyY", QStringLiteral("1500"));
    frmViewColorProperty *w = frmViewColorProperty::Show({});
    // The stored 1500 twips are 100 pixels. The points below are reckoned from this place, so the
    // test stops if it is wrong.
    ASSERT_EQ(w->pos(), QPoint(100, 100));
    const QPoint grab = w->pos() + QPoint(20, 8);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 8), QPointF(grab), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press); // the right button steps the background; it drags nothing
    QMouseEvent leftPress(QEvent::MouseButtonPress, QPointF(20, 8), QPointF(grab), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(w, &leftPress);
    // A move reports no button of its own, only the left one as held. The local point stays at
    // (20, 8) while the global one moves by (130, 70), so the window has to follow the global
    // position.
    QMouseEvent drag(QEvent::MouseMove, QPointF(20, 8), QPointF(grab + QPoint(130, 70)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &drag);
    EXPECT_EQ(w->pos(), QPoint(230, 170));
    frmViewColorProperty::Unload();
    QApplication::processEvents();
    // 230 * 15 = 3450 and, for the other coordinate, 170 * 15 = 2550.
    EXPECT_EQ(config("ViewColorPropertyX"), QStringLiteral("3450"));
    EXPECT_EQ(config("ViewColorPropertyY"), QStringLiteral("2550"));
    w = frmViewColorProperty::Show({});
    EXPECT_EQ(w->pos(), QPoint(230, 170));
}
