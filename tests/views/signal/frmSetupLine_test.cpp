// The line settings dialog: palette cells and their colours, the colour code, the marked cell of the
// channel's colour, OK, Cancel and the double click.
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/pictureBox.h"
#include "views/signal/frmSetupLine.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace sl = setupline;

// Checks the line settings dialog at two levels. The free functions that turn palette cells into
// colours, codes and places are checked by value; then the dialog itself is built over the global
// modValue, which must hold the channel and its settings before the constructor reads them. Picks
// and widths stay in the dialog until OK or a double click writes them to the channel.
TEST(SetupLinePalette, CellsCodesAndPlaces)
{
    EXPECT_EQ(sl::cellColour(0), 0);
    EXPECT_EQ(sl::cellColour(100), 255) << "a = 4: 256 becomes 255";
    EXPECT_EQ(sl::cellColour(124), 0xFFFFFF);
    // A cell number is a * 25 + b * 5 + c, with a the red level in the lowest byte, b the green
    // and c the blue. A level is worth 64, so cell 6 has green 64 and blue 64.
    EXPECT_EQ(sl::cellColour(6), 64 << 8 | 64 << 16) << "b = 1, c = 1";
    EXPECT_EQ(sl::cellOf(255), 100);
    EXPECT_EQ(sl::cellOf(16448), 30) << "red 64, green 64: a 1, b 1";
    EXPECT_FALSE(sl::cellOf(0x123456));
    EXPECT_EQ(sl::colourCode(16711680), QStringLiteral("16711680 - HFF0000"));
    EXPECT_EQ(sl::colourCode(16448), QStringLiteral("16448 - H004040"));
    // The hex part is the number itself padded to six digits, so pure red, the lowest byte, reads
    // 0000FF.
    EXPECT_EQ(sl::colourCode(255), QStringLiteral("255 - H0000FF"));
    EXPECT_EQ(sl::cellColumn(100), 20);
    EXPECT_EQ(sl::cellRow(100), 0);
    // The row is b and the column a * 5 + c: 1 * 5 + 1 = 6.
    EXPECT_EQ(sl::cellColumn(31), 6);  // a 1, b 1, c 1
    EXPECT_EQ(sl::cellRow(31), 1);
}

class SetupLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        s.LineChannel = 4;
        // The two widths differ, so a dialog that mixed up the signal's and the spectrum's would
        // show.
        s.ChannelLineWidthSignal(4) = 2;
        s.ChannelLineWidthSpectr(4) = 4;
    }
    void TearDown() override { resetMeasurementState(); }
};

TEST_F(SetupLineTest, PaletteColourIsMarkedAndKept)
{
    MeasurementState &s = modValue;
    s.ChannelColor(4) = 255;
    frmSetupLine d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Свойства линий"));
    EXPECT_EQ(d.markedCell(), 100);
    EXPECT_EQ(d.txtCodeColor->text(), QStringLiteral("255 - H0000FF"));
    EXPECT_EQ(d.signalWidth(), 2);
    EXPECT_EQ(d.lblLineSpectr->text(), QStringLiteral("4"));
    // The preview draws a line of the colour across the middle.
    const QImage &img = d.pctLineSignal->image();
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(255, 0, 0));
    d.scrLineSpectr->setValue(9);
    EXPECT_EQ(d.scrLineSpectr->value(), 5) << "widths stop at 5";
    d.cmdOK_Click();
    EXPECT_EQ(s.ChannelColor(4), 255);
    EXPECT_EQ(s.ChannelLineWidthSpectr(4), 5);
}

TEST_F(SetupLineTest, ColourOutsideThePaletteStaysOnOk)
{
    MeasurementState &s = modValue;
    s.ChannelColor(4) = 0x123456;
    frmSetupLine d;
    // No cell has this colour, so -1 stands for no mark, and OK must keep the colour without one.
    EXPECT_EQ(d.markedCell(), -1);
    EXPECT_EQ(d.txtCodeColor->text(), sl::colourCode(0x123456));
    d.scrLineSignal->setValue(0);
    EXPECT_EQ(d.scrLineSignal->value(), 1);
    d.cmdOK_Click();
    EXPECT_EQ(s.ChannelColor(4), 0x123456);
    EXPECT_EQ(s.ChannelLineWidthSignal(4), 1);
}

TEST_F(SetupLineTest, ClickCancelAndDoubleClick)
{
    MeasurementState &s = modValue;
    s.ChannelColor(4) = 255;
    {
        // The block destroys the first dialog before the second one reads the channel again.
        frmSetupLine d;
        d.lblColor_Click(30);
        EXPECT_EQ(d.markedCell(), 30);
        EXPECT_EQ(d.txtCodeColor->text(), QStringLiteral("16448 - H004040"));
        EXPECT_EQ(d.lblColor[100]->frameStyle(), QFrame::NoFrame);
        d.cmdCancel_Click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(s.ChannelColor(4), 255) << "Cancel changes nothing";
    }
    frmSetupLine d;
    d.scrLineSignal->setValue(3);
    d.lblColor_DblClick(124);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(s.ChannelColor(4), 0xFFFFFF);
    EXPECT_EQ(s.ChannelLineWidthSignal(4), 3);
}
