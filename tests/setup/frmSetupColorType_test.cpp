// The type colours dialog: swatches and their tool tips, the palette opening for one type, picks in
// memory, Apply to the store, Reset to the defaults, both recomputing without the notice.
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "setup/frmSetupColorType.h"
#include "setup/setupHost.h"
#include "shell/commandTable.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The default marks a key that is absent, which is how the tests show that nothing has been stored
// yet.
QString stored(const QString &key)
{
    return settings::GetSetting(kSettingsApp, QStringLiteral("Config"), key, QStringLiteral("<none>"));
}

// Starts with the default colours in memory and an emptied store section, so a key found later was
// written by the test or the dialog. The recompute is replaced by a counter that also notes the
// notice flag.
class SetupColorTypeTest : public ::testing::Test {
protected:
    int recounts = 0;
    int toolbarRefreshes = 0;
    // Copied while the recompute runs, because the dialog puts the flag back before the test could
    // look at it.
    bool noticeDuringRecount = false;

    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        for (int t = 0; t <= 9; ++t)
            modValue.ColorTypeKit(t) = modValue.ColorTypeKitDefault(t);
        settings::DeleteSetting(kSettingsApp, QStringLiteral("Config"));
        commands::overrideProcedure("RecountAll", [this] {
            ++recounts;
            noticeDuringRecount = modValue.NoticeShown;
        });
        setuphost::setupHost().RefreshToolbarChannels = [this] { ++toolbarRefreshes; };
    }
    void TearDown() override
    {
        // These hooks capture the fixture and are removed before it goes.
        setuphost::setupHost() = setuphost::SetupHost();
        commands::clearOverrides();
        resetMeasurementState();
    }
};

} // namespace

TEST_F(SetupColorTypeTest, TipsAndDots)
{
    const MeasurementState &s = modValue;
    EXPECT_EQ(colortype::swatchToolTip(s, 56), QStringLiteral("56: Красный / Red"));
    EXPECT_EQ(colortype::swatchToolTip(s, 0), QStringLiteral("0: ")) << "outside the palette: no name";
    // Decides the colour of the number on a swatch: white on black, not white on white.
    EXPECT_TRUE(colortype::whiteNumber(0));
    EXPECT_FALSE(colortype::whiteNumber(0xFFFFFF));
    const QImage dot = colortype::paletteDot(s, 56);
    EXPECT_EQ(dot.size(), QSize(20, 20));
    // The corner lies outside the dot and shows the grey background.
    EXPECT_EQ(dot.pixelColor(0, 0), QColor(192, 192, 192));
    EXPECT_EQ(dot.pixelColor(4, 10), QColor(255, 0, 0)) << "the dot's colour left of the number";
    EXPECT_EQ(colortype::paletteDot(s, 999).size(), QSize(20, 20)) << "a hand-edited number draws no out-of-palette colour";
}

TEST_F(SetupColorTypeTest, PickThenApply)
{
    MeasurementState &s = modValue;
    frmSetupColorType d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Цвета типа канала"));
    EXPECT_EQ(d.width(), 208);
    // Swatches count from 1 and colour types from 0, so swatch 1 shows type 0, whose default is
    // palette number 5.
    EXPECT_EQ(d.pctColorTypeChannel[1]->toolTip(), QStringLiteral("5: ") + s.PaletteName(5));
    EXPECT_EQ(d.pctSelect[56]->toolTip(), QStringLiteral("Красный / Red"));

    d.lblTypeChannel_Click(2);
    // The palette serves one type at a time. Clicking another swatch while it is open redirects
    // the pick, so 56 below goes to type 0.
    d.pctColorTypeChannel_Click(1); // moves the palette to runout
    EXPECT_TRUE(d.paletteOpen());
    EXPECT_EQ(d.width(), 439);
    // With the palette open, OK is locked, and of the labels checked only that of the type being
    // coloured stays enabled.
    EXPECT_FALSE(d.cmdOK->isEnabled());
    EXPECT_FALSE(d.lblTypeChannel[2]->isEnabled());
    EXPECT_TRUE(d.lblTypeChannel[1]->isEnabled());
    // A pick takes effect in memory at once and closes the palette; the store waits for Apply.
    d.pctSelect_Click(56);
    EXPECT_FALSE(d.paletteOpen());
    EXPECT_TRUE(d.cmdOK->isEnabled());
    EXPECT_EQ(s.ColorTypeKit(0), 56);
    EXPECT_EQ(s.ColorTypeKit(1), 56) << "the earlier type keeps its colour";
    EXPECT_EQ(d.pctColorTypeChannel[1]->toolTip(), QStringLiteral("56: Красный / Red"));
    EXPECT_EQ(stored(QStringLiteral("ColorTypeKit0")), QStringLiteral("<none>")) << "nothing stored before Apply";

    d.cmdApply_Click();
    EXPECT_EQ(stored(QStringLiteral("ColorTypeKit0")), QStringLiteral("56"));
    // Type 9 was not touched, yet Apply stores it too: the kit is written beyond the colour
    // picked.
    EXPECT_EQ(stored(QStringLiteral("ColorTypeKit9")), QStringLiteral("57"));
    EXPECT_EQ(recounts, 1);
    // The flag is raised for the recompute, so the notice counts as already shown, and is lowered
    // again afterwards.
    EXPECT_TRUE(noticeDuringRecount);
    EXPECT_FALSE(s.NoticeShown) << "the notice flag is put back";
    EXPECT_EQ(toolbarRefreshes, 1);
}

TEST_F(SetupColorTypeTest, ResetThenCancelKeepsTheStore)
{
    MeasurementState &s = modValue;
    // Memory and store both start at 12, so it shows which of the two Reset changes.
    s.ColorTypeKit(0) = 12;
    settings::SaveSetting(kSettingsApp, QStringLiteral("Config"), QStringLiteral("ColorTypeKit0"), QStringLiteral("12"));
    frmSetupColorType d;
    d.cmdReset_Click();
    EXPECT_EQ(s.ColorTypeKit(0), 5);
    EXPECT_EQ(d.pctColorTypeChannel[1]->toolTip(), QStringLiteral("5: ") + s.PaletteName(5));
    // Reset recomputes and refreshes the toolbar straight away, without waiting for Apply.
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(toolbarRefreshes, 1);
    d.cmdCancel_Click();
    // Cancel does not bring 12 back in memory; the two now differ, 5 in memory and 12 in the
    // store.
    EXPECT_EQ(s.ColorTypeKit(0), 5);
    EXPECT_EQ(stored(QStringLiteral("ColorTypeKit0")), QStringLiteral("12"));
}
