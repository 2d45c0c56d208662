// The large read-out: its text by channel type and the font size that fits; the window prints it.
#include "core/pictureBox.h"
#include "tests/views/signal/signalFixture.h"
#include "views/signal/frmViewParameters.h"
#include "views/signal/readoutModel.h"

#include <QApplication>
#include <QMdiArea>

#include <cmath>
#include <map>

using namespace readout;

namespace {

// One row of TextByChannelType. The test applies `arrange` before asking for the text, while
// `computed` runs only inside the fake computation, so its values reach the text only if
// OutDataText calls that computation and reads the state afterwards. `name` is also the key that
// finds the row's band values.
struct TextCase {
    const char *name;
    int type;
    std::function<void(MeasurementState &)> arrange;
    std::function<void(MeasurementState &)> computed; // what the computations leave
    QString expected;
};

// Band values as the read-outs get them: computed with `result`.
ShownBands bands(int32_t max1, int32_t mean0, int32_t result = 0)
{
    // The two figures go to different elements, so a read-out that takes the wrong one shows 0:
    // runout is expected to print max[1] (57), vibration mean[0] (123). A `result` of 3 still
    // prints the 123, while -1 turns the text into " ? ".
    ShownBands b;
    // A default ShownBands stands for values still being computed and prints " … ", so the flag
    // has to be cleared here.
    b.pending = false;
    b.result = result;
    b.max[1] = max1;
    b.mean[0] = mean0;
    return b;
}

} // namespace

class ReadoutTest : public SignalStateTest {
protected:
    void SetUp() override
    {
        SignalStateTest::SetUp();
        // The cases write their inputs at index 5, so this must be the channel on show.
        showChannels({5});
    }
};

TEST_F(ReadoutTest, TextByChannelType)
{
    const std::vector<TextCase> cases = {
        {"runout", 0, {}, {}, QStringLiteral(" 57 мкм ")},
        {"vibration", 1, {}, {}, QStringLiteral(" 123 мкм ")},
        // Without memory for the bands the samples' swing is still computed; after a call that
        // computed nothing the value is not computed, never 0.
        {"vibration, bands not computed", 1, {}, {}, QStringLiteral(" 123 мкм ")},
        {"runout, nothing computed", 0, {}, {}, QStringLiteral(" ? ")},
        {"vibration, being computed", 1, {}, {}, QStringLiteral(" … ")},
        {"vibration, a measured 0", 1, {}, {}, QStringLiteral(" 0 мкм ")},
        {"runout, nothing measured", 0, [](MeasurementState &s) { s.RecordEmpty = true; }, {},
         QStringLiteral(" - ")},
        {"vibration, nothing measured", 1, [](MeasurementState &s) { s.RecordEmpty = true; }, {},
         QStringLiteral(" - ")},
        {"speed, nothing measured", 3, [](MeasurementState &s) { s.RecordEmpty = true; }, {},
         QStringLiteral(" - ")},
        {"voltage, nothing measured", 5, [](MeasurementState &s) { s.RecordEmpty = true; }, {},
         QStringLiteral(" - ")},
        {"one speed", 3, {},
         [](MeasurementState &s) {
             // Equal start and end speeds print as one figure, not as a range.
             s.RpmStart = s.RpmEnd = 1500;
             s.RpmStartPct = s.RpmEndPct = 100;
         },
         QStringLiteral(" 1 500,00 об/мин (100%)  ")},
        {"speed range", 3, {},
         [](MeasurementState &s) {
             s.RpmStart = 1500;
             s.RpmEnd = 1530;
             s.RpmStartPct = 100;
             s.RpmEndPct = 102;
         },
         QStringLiteral(" 1 500,00-1 530,00 об/мин (100-102%)  ")},
        {"no marks", 3, {},
         [](MeasurementState &s) {
             s.RpmStart = s.RpmEnd = 0;
             s.RpmStartPct = s.RpmEndPct = 0;
         },
         QStringLiteral(" 0,00 об/мин (0%)  ")},
        {"negative speeds count as 0", 3, {},
         [](MeasurementState &s) {
             s.RpmStart = s.RpmEnd = -5;
             s.RpmStartPct = s.RpmEndPct = 0;
         },
         QStringLiteral(" 0,00 об/мин (0%)  ")},
        // At ±2,5 В a code is 1.25 / 4 mV: (6400 × 1.25 / 4 − 1000) / 0.5 = 2000 mV; in volts 2.
        {"voltage in volts", 2,
         [](MeasurementState &s) {
             s.UnitName = QStringLiteral("В");
             s.UnitDivisor = 1000;
             s.Zero(5) = 1000;
             s.ChannelVolume(5) = 1;
             s.Ku(5) = 0.5f;
         },
         [](MeasurementState &s) { s.SignalLast(5) = 6400; }, QStringLiteral(" 2,00 В ")},
        {"no unit chosen yet", 6,
         [](MeasurementState &s) {
             // A divisor of 0 leaves the value undivided: 1000 codes × 1.25 mV = 1250. The empty
             // unit name leaves two blanks at the end.
             s.UnitName.clear();
             s.UnitDivisor = 0;
         },
         [](MeasurementState &s) { s.SignalLast(5) = 1000; }, QStringLiteral(" 1 250,00  ")},
        {"Ku 0", 4, [](MeasurementState &s) { s.Ku(5) = 0; }, [](MeasurementState &s) { s.SignalLast(5) = 1000; },
         QStringLiteral(" ? ")},
        {"unknown type", 12, {}, {}, QStringLiteral("  ")},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh state, so that a RecordEmpty or a unit set by one row does
        // not reach the next. `arrange` comes last and can override what is set here.
        resetMeasurementState();
        showChannels({5});
        MeasurementState &s = modValue;
        s.ChannelType(5) = c.type;
        if (c.arrange)
            c.arrange(s);
        // The band values each runout or vibration case gets.
        const std::map<std::string, ShownBands> bandsOf = {
            {"runout", bands(57, 0)},
            {"vibration", bands(0, 123)},
            {"vibration, bands not computed", bands(0, 123, 3)},
            {"runout, nothing computed", bands(0, 0, -1)},
            {"vibration, being computed", ShownBands{}},
            {"vibration, a measured 0", bands(0, 0)},
            {"runout, nothing measured", bands(0, 0)},
            {"vibration, nothing measured", bands(0, 0)},
        };
        // Collects the computations in the order they are called, so a second call of the same one
        // would fail the comparison below as well.
        std::vector<std::string> ran;
        Calls calls{[&] {
                        ran.push_back("bands");
                        // A name missing from the map gets the default, still pending bands.
                        // Renaming a runout or vibration row therefore means renaming its key too.
                        const auto it = bandsOf.find(c.name);
                        return it != bandsOf.end() ? it->second : ShownBands{};
                    },
                    [&](MeasurementState &st) {
                        ran.push_back("signalMax");
                        if (c.computed)
                            c.computed(st);
                    },
                    [&](MeasurementState &st) {
                        ran.push_back("marks");
                        if (c.computed)
                            c.computed(st);
                    }};
        EXPECT_EQ(OutDataText(s, calls), c.expected);
        // Each type runs only its own computation.
        const std::vector<std::string> expectedRuns =
            c.type <= 1   ? std::vector<std::string>{"bands"}
            : c.type == 3 ? std::vector<std::string>{"marks"}
            : c.type <= 9 ? std::vector<std::string>{"signalMax"}
                          : std::vector<std::string>{};
        // Rows with an empty record are held to this as well: their computation is still called
        // although the text is " - ".
        EXPECT_EQ(ran, expectedRuns);
        if (c.type == 3 && !s.RecordEmpty) {
            // The speed is also left in the state, without the outer blanks. The expected text
            // ends in two blanks because RotorSpeedText itself ends in one.
            EXPECT_EQ(QLatin1Char(' ') + s.RotorSpeedText + QLatin1Char(' '), c.expected);
        }
    }
}

TEST_F(ReadoutTest, CurrentChannelOutsideRangePrintsNothing)
{
    // 0 and 33 are the nearest values on either side of channels 1 to 32.
    for (int32_t ch : {0, 33, -1}) {
        modValue.FirstChannelActive = ch;
        bool ran = false;
        Calls calls{[&] {
                        ran = true;
                        return ShownBands{};
                    },
                    [&](MeasurementState &) { ran = true; },
                    [&](MeasurementState &) { ran = true; }};
        EXPECT_EQ(OutDataText(modValue, calls), QString());
        // The channel has to be checked before any of the three computations is called, not just
        // before the text is built.
        EXPECT_FALSE(ran);
    }
}

TEST(ReadoutFit, LargestSizeThatFitsAndTinyWindow)
{
    // A text 10 characters wide: 0.6 pt per character, line height 1.2 pt (rounded as fonts do).
    const auto measure = [](int pt) { return QSizeF(std::ceil(6.0 * pt), std::ceil(1.2 * pt)); };
    for (QSizeF picture : {QSizeF(1000, 700), QSizeF(400, 100), QSizeF(99, 1000), QSizeF(5000, 5000)}) {
        SCOPED_TRACE(picture.width());
        const int pt = fitPointSize(measure, picture);
        // Counted down from 200: the first that fits.
        int expected = 8;
        for (int size = 200; size >= 8; --size) {
            const QSizeF t = measure(size);
            // Both comparisons are strict, so a text exactly as wide as the picture does not fit.
            // For the width of 99, size 17 needs 102 and size 16 needs 96, which gives 16.
            if (t.width() < picture.width() && t.height() < picture.height()) {
                expected = size;
                break;
            }
        }
        EXPECT_EQ(pt, expected);
    }
    EXPECT_EQ(fitPointSize(measure, QSizeF(1000, 700)), 166); // 6 × 166 = 996 < 1000, 6 × 167 = 1002
    EXPECT_EQ(fitPointSize(measure, QSizeF(5000, 5000)), 200);
    // Even size 8 needs 48 × 10 here; 8 is the floor and is returned although it does not fit.
    EXPECT_EQ(fitPointSize(measure, QSizeF(10, 5)), 8);
    // A measure that dips (a font's rounding): 150 fits again though 120..149 do not.
    const auto dipping = [](int pt) { return QSizeF(pt >= 120 && pt < 150 ? 2000.0 : 5.0 * pt, 10.0); };
    // 5 × 159 = 795 < 800, while 160 gives exactly 800. A search that took a failure at, say, 130
    // as proof that larger sizes fail too would end at 119.
    EXPECT_EQ(fitPointSize(dipping, QSizeF(800, 100)), 159);
}

TEST_F(ReadoutTest, WindowPrintsCentredAndClearsItsFlag)
{
    MeasurementState &s = modValue;
    s.ChannelType(5) = 12; // nothing to compute: two blanks
    {
        // The inner scope ends the window's life before the last check, which expects the flag to
        // be cleared by then.
        frmViewParameters w;
        EXPECT_TRUE(s.ParametersViewShown);
        w.resize(30, 12);
        // Called directly, so the test does not depend on a resize event being delivered.
        w.Form_Resize();
        EXPECT_EQ(w.lastText(), QStringLiteral("  "));
        s.ChannelType(5) = 0;
        // The window takes its computations from readoutCalls(), which outlives it, so the stub is
        // removed again before the scope ends.
        readoutCalls().bandValues = [] { return bands(57, 0); };
        w.OutData();
        EXPECT_EQ(w.lastText(), QStringLiteral(" 57 мкм "));
        EXPECT_EQ(w.lastPointSize(), 8); // a tiny window
        w.resize(1000, 700);
        w.Form_Resize();
        // Only a lower bound, since the exact size depends on the fonts installed.
        EXPECT_GT(w.lastPointSize(), 50);
        // Something dark printed in the middle row, nothing at the edges.
        const QImage img = w.pctOut->image();
        bool inked = false;
        // The whole row is scanned because a single pixel may fall between two glyphs; one pixel
        // darker than mid-grey is enough.
        for (int x = 0; x < img.width(); ++x)
            inked = inked || qGray(img.pixel(x, img.height() / 2)) < 128;
        EXPECT_TRUE(inked);
        EXPECT_EQ(qGray(img.pixel(1, 1)), 255);
        readoutCalls().bandValues = nullptr;
    }
    EXPECT_FALSE(s.ParametersViewShown);
}
