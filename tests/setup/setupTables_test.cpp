// The probe-frequency and filter tables: rows, labels, cell texts and Apply as plain functions, and
// both dialogs offscreen with scripted boxes and a temporary settings store.
#include "core/modConfig.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "setup/frmSetupFilter.h"
#include "setup/frmSetupProbe.h"
#include "setup/setupGrid.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace setupgrid;

namespace {

// Clears all 32 channels before switching on the listed ones, so the list is the complete set and
// an empty list leaves every channel off.
void channelsOn(std::initializer_list<int> on)
{
    MeasurementState &s = modValue;
    for (int c = 1; c <= 32; ++c)
        s.ChannelOn(c) = 0;
    for (int c : on)
        s.ChannelOn(c) = 1;
}

// Both windows work on the global modValue, so the fixture resets it before and after each test.
// Tests that open a window rely on starting from a table with nothing in it.
class SetupTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        InitLookupTables();
        MeasurementState &s = modValue;
        // -1 marks a cell without a value and is displayed as blank. A 0 would be displayed as
        // "0,00" and, in the filter table, is a value of its own.
        for (int c = 1; c <= 32; ++c) {
            for (int k = 1; k <= 7; ++k)
                s.ProbeFreq(k, c) = -1;
            for (int k = 1; k <= 4; ++k)
                s.Filter(k, c) = -1;
        }
    }
    void TearDown() override
    {
        // Unloading comes first, then the posted deletions are delivered by hand: no event loop
        // runs here, so a window waiting for deferred deletion could otherwise outlive its test.
        frmSetupProbe::Unload();
        frmSetupFilter::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The derived fixtures' overrides capture `this`, so they have to go before the fixture
        // object does.
        commands::clearOverrides();
        resetMeasurementState();
    }
};

} // namespace

TEST_F(SetupTables, RowsLabelsAndColours)
{
    MeasurementState &s = modValue;
    channelsOn({1, 3, 5, 7});
    s.VisibleChannels = true;
    // Row 0 holds the captions and row 1 "Все", so the four listed channels make 2 + 4 = 6 rows.
    // Channel 5 is the third one listed and lands on row 4; channel 2 is not listed and gives 0.
    EXPECT_EQ(rowCount(s), 6);
    EXPECT_EQ(rowOfChannel(s, 5), 4);
    EXPECT_EQ(rowOfChannel(s, 2), 0);
    s.VisibleChannels = false;
    // With all channels listed, a channel's row is its number plus 1: 2 + 32 = 34 rows, and
    // channel 2 is on row 3.
    EXPECT_EQ(rowCount(s), 34);
    EXPECT_EQ(rowOfChannel(s, 2), 3);
    // With 16 inputs only their channels get rows.
    s.ChannelDifferential = 1;
    // 2 + 16 = 18 rows. Channel 17 is past the inputs in use, so it gets the same 0 as an unlisted
    // channel.
    EXPECT_EQ(rowCount(s), 18);
    EXPECT_EQ(rowOfChannel(s, 17), 0);
    s.ChannelDifferential = 0;

    s.ChannelType(3) = 1;
    s.Place(3) = QStringLiteral("Подпятник");
    s.Direct(3) = QStringLiteral("X");
    EXPECT_EQ(rowLabel(s, 3), "Канал №3 (Вибрация: Подпятник X)");
    EXPECT_EQ(rowColor(s, 3), 0);
    EXPECT_EQ(rowColor(s, 2), 0x808080); // off, all channels listed
    s.ColorType = true;
    s.ColorTypeKit(1) = 5;
    s.PaletteRGB(5) = 0x123456;
    // The colour is found in two steps: the channel's type 1 selects ColorTypeKit(1) = 5, and 5
    // selects the palette entry.
    EXPECT_EQ(rowColor(s, 3), 0x123456);
    s.ChannelType(2) = 1;
    // Channel 2 now has the same coloured type, but it is off, and the grey of an off channel wins
    // over the type's colour.
    EXPECT_EQ(rowColor(s, 2), 0x808080);

    // The hand-over row: the channel's own, the nearest listed before it, or "Все".
    s.VisibleChannels = true;
    channelsOn({1, 3, 5});
    s.FirstChannelActive = 5;
    // Channel 5 is third in the list, hence row 4. Channel 4 is not listed, so the next case falls
    // back to channel 3 on row 3; with 3 and 5 on, nothing listed precedes channel 2 and row 1 is
    // left.
    EXPECT_EQ(handOverRow(s), 4);
    s.FirstChannelActive = 4;
    EXPECT_EQ(handOverRow(s), 3);
    channelsOn({3, 5});
    s.FirstChannelActive = 2;
    EXPECT_EQ(handOverRow(s), 1);
    s.VisibleChannels = false;
    // Once all channels are listed, channel 2 has its own row again, 2 + 1 = 3, although it is
    // off.
    EXPECT_EQ(handOverRow(s), 3);
}

// These functions take all they need as arguments, so the test uses neither the fixture nor
// modValue.
TEST(SetupGridCells, TextsAndReading)
{
    EXPECT_EQ(cellText(-1, Unit::Hertz, 150), "");
    EXPECT_EQ(cellText(1234.5f, Unit::Hertz, 150), "1 234,50");
    EXPECT_EQ(cellText(0, Unit::Hertz, 150), "0,00");
    // 150 rpm is 150 / 60 = 2.5 Hz, and a harmonic number is the stored frequency divided by that:
    // 6.25 / 2.5 = 2.5. Both 6.25 and 8.75 are exact in a float, so these really are ties.
    EXPECT_EQ(cellText(6.25f, Unit::Harmonic, 150), "2"); // 2.5 goes to the even 2
    EXPECT_EQ(cellText(8.75f, Unit::Harmonic, 150), "4"); // 3.5 to 4
    // A harmonic needs a speed to divide by; with 0 or NaN the cell shows "?" instead of a number.
    // NaN has its own case because it compares false with everything, so a plain check against
    // zero can miss it.
    EXPECT_EQ(cellText(5, Unit::Harmonic, 0), "?");
    EXPECT_EQ(cellText(5, Unit::Harmonic, std::nan("")), "?");

    struct Case {
        const char *text;
        CellNumber::Kind kind;
        double value;
    };
    // The comma is the decimal sign, spaces are skipped and a sign is accepted only in front. A
    // cell of spaces counts as empty, not as an error. The long last number would fit a double but
    // exceeds the float range of about 3.4e38, and the values are kept as floats.
    const Case cases[] = {{"5", CellNumber::Number, 5},        {"1,5", CellNumber::Number, 1.5},
                          {"-3", CellNumber::Number, -3},      {"+2", CellNumber::Number, 2},
                          {" 1 234,50", CellNumber::Number, 1234.5}, {",5", CellNumber::Number, 0.5},
                          {"", CellNumber::Empty, 0},          {"   ", CellNumber::Empty, 0},
                          {"1,2,3", CellNumber::Invalid, 0},   {"-", CellNumber::Invalid, 0},
                          {",", CellNumber::Invalid, 0},       {"1-2", CellNumber::Invalid, 0},
                          {"400000000000000000000000000000000000000", CellNumber::Invalid, 0}};
    for (const Case &c : cases) {
        const CellNumber n = readCell(QString::fromUtf8(c.text));
        EXPECT_EQ(n.kind, c.kind) << c.text;
        // The value is compared for numbers only; for an empty or invalid cell the kind is all
        // that is checked.
        if (c.kind == CellNumber::Number)
            EXPECT_DOUBLE_EQ(n.value, c.value) << c.text;
    }
    EXPECT_EQ(filterRate(25000, 2), 12500);
    EXPECT_EQ(filterRate(25001, 2), 12500); // 12500.5 to the even neighbour
    // 25003 / 2 = 12501.5, whose even neighbour is above it, while 12500.5 went down. The pair
    // tells rounding to even from rounding up or cutting off.
    EXPECT_EQ(filterRate(25003, 2), 12502);
    EXPECT_EQ(filterRate(25000, 0), 25000); // a decimation below 1 counts as 1
}

// applyGrid works on plain cells and returns its result: the values in hertz by channel number,
// the cells to show afterwards, or a refusal with its message. Nothing is stored here, so each
// case can reuse the same cells.
TEST(SetupGridApply, ProbeAndFilterRules)
{
    const QStringList captions = probeSpec().hertzCaptions;
    GridCells cells;
    cells.all.assign(7, QString());
    cells.channels[1] = {"1", "0", "-3", "", "", "", ""};
    cells.channels[2] = {"", "", "7", "", "", "", ""};
    ApplyResult r = applyGrid(probeSpec(), cells, Unit::Hertz, 150, captions);
    ASSERT_TRUE(r.ok);
    // In the probe table a frequency has to be above 0, so "0", "-3" and the blank cells all end
    // as -1.
    EXPECT_EQ(r.values[1], (std::vector<float>{1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(r.values[2][2], 7);

    // "Все" 5 in column 3 spreads; 0 or -1 clears the column.
    cells.all[2] = "5";
    // The 5 replaces both channel 1's "-3" and channel 2's "7". The "Все" cell is then shown
    // empty, so applying the shown table again would not spread it a second time.
    r = applyGrid(probeSpec(), cells, Unit::Hertz, 150, captions);
    EXPECT_EQ(r.values[1][2], 5);
    EXPECT_EQ(r.values[2][2], 5);
    EXPECT_EQ(r.shown.channels[1][2], "5");
    EXPECT_EQ(r.shown.all[2], "");
    for (const char *clear : {"0", "-1"}) {
        cells.all[2] = clear;
        r = applyGrid(probeSpec(), cells, Unit::Hertz, 150, captions);
        EXPECT_EQ(r.values[2][2], -1) << clear;
        EXPECT_EQ(r.shown.channels[2][2], "") << clear;
    }
    // Left at "-1", this cell would go on clearing column 3 in the cases below.
    cells.all[2].clear();

    // Harmonic numbers at 150 rpm (2.5 Hz).
    cells.channels[1] = {"2", "", "", "", "", "", ""};
    r = applyGrid(probeSpec(), cells, Unit::Harmonic, 150, probeSpec().harmonicCaptions);
    // Values are kept in hertz whichever unit was typed: harmonic 2 × 2.5 Hz = 5.
    EXPECT_EQ(r.values[1][0], 5);
    // Without a nominal speed harmonic numbers are refused.
    r = applyGrid(probeSpec(), cells, Unit::Harmonic, 0, probeSpec().harmonicCaptions);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("Номинальная частота вращения"));
    // A refusal returns no values at all, so a caller has no half-read table to store.
    EXPECT_TRUE(r.values.empty());
    // A cell that is not a number refuses the whole Apply, naming where it is.
    cells.channels[2] = {"", "1,2,3", "", "", "", "", ""};
    r = applyGrid(probeSpec(), cells, Unit::Hertz, 150, captions);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("Канал №2")) << r.message.toStdString();
    // The column is named by the captions passed in, which is why they must match the unit the
    // cells are read in.
    EXPECT_TRUE(r.message.contains("F2, Гц")) << r.message.toStdString();

    // The filter keeps values of 0 or less, and "Все" sets whatever it holds.
    GridCells f;
    f.all = {"0", "", "", ""};
    f.channels[3] = {"", "-1", "", ""};
    r = applyGrid(filterSpec(), f, Unit::Harmonic, 150, filterSpec().harmonicCaptions);
    ASSERT_TRUE(r.ok);
    // "Все" holds "0", which is not blank, so 0 is spread. Channel 3's own "-1" is read as a
    // harmonic, -1 × 2.5 = -2.5, and the two blank cells become -1.
    EXPECT_EQ(r.values[3], (std::vector<float>{0, -2.5f, -1, -1}));
    EXPECT_EQ(r.shown.channels[3][0], "0");
    f.all = {"", "4", "", ""};
    r = applyGrid(filterSpec(), f, Unit::Harmonic, 150, filterSpec().harmonicCaptions);
    // "4" in "Все" replaces the channel's "-1": 4 × 2.5 = 10 Hz.
    EXPECT_EQ(r.values[3][1], 10);
}

// ---- The probe table window ----

class ProbeTable : public SetupTables {
protected:
    // The base SetUp runs first because it resets the state. The override only counts, so in these
    // tests the real recompute, and the table reload that comes with it, does not run after Apply.
    void SetUp() override
    {
        SetupTables::SetUp();
        commands::overrideProcedure(QStringLiteral("RecountAll"), [this] { ++recounts; });
        settings::SaveSetting(kSettingsApp, "Config", "ProbeType", "1"); // hertz
    }
    static frmSetupProbe *open() { return frmSetupProbe::Show(nullptr); }
    // Sends the text one character at a time to the window's key handler. Typing appends to what
    // the cell already holds, so a filled cell must be emptied first.
    static void type(frmSetupProbe *w, int row, int col, const QString &text)
    {
        w->MSFlexGrid1->setCurrentCell(row, col);
        for (QChar c : text)
            w->MSFlexGrid1_KeyPress(c.unicode());
    }

    // As a member it is constructed before SetUp runs, so the settings written there already go to
    // the temporary store.
    TempSettingsStore store;
    ScriptedDialogs boxes;
    int recounts = 0;
};

TEST_F(ProbeTable, ListedChannelsAndApplyInHertz)
{
    MeasurementState &s = modValue;
    channelsOn({1, 3, 5, 7});
    s.VisibleChannels = true;
    s.ProbeFreq(3, 2) = 9; // a channel that is off
    frmSetupProbe *w = open();
    EXPECT_TRUE(s.SetupProbeShown);
    EXPECT_EQ(w->windowTitle(), "Проверочные частоты");
    EXPECT_EQ(w->MSFlexGrid1->rowCount(), 6);
    EXPECT_EQ(w->MSFlexGrid1->columnCount(), 8);
    EXPECT_EQ(w->cellText(1, 0), "Все");
    EXPECT_EQ(w->cellText(0, 3), "F3, Гц");
    EXPECT_EQ(w->cellText(3, 0).left(8), "Канал №3");
    EXPECT_EQ(w->MSFlexGrid1->currentRow(), 1);
    EXPECT_EQ(w->MSFlexGrid1->currentColumn(), 1);

    type(w, 1, 3, "5");
    w->chkSaveProbe->setChecked(true);
    w->cmdApply_Click();
    for (int c : {1, 3, 5, 7})
        EXPECT_EQ(s.ProbeFreq(3, c), 5) << c;
    // Channel 2 is off and not listed, so spreading "Все" passes it by and its 9 stays.
    EXPECT_EQ(s.ProbeFreq(3, 2), 9);
    EXPECT_EQ(w->cellText(1, 3), "");
    // The cell shows "5" as Apply left it. Only a reload from the stored value would format it as
    // "5,00".
    EXPECT_EQ(w->cellText(2, 3), "5");
    EXPECT_TRUE(s.SaveProbe);
    EXPECT_FALSE(s.DataSaved);
    EXPECT_EQ(recounts, 1);
    // The key is made of the column and the channel: column 3, channel 5.
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "ProbeFreq", "ProbeFreq3N5"), "5");
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Config", "SaveProbe"), "True");

    // All channels listed: those that are off are grey and written like the others.
    w->close();
    s.VisibleChannels = false;
    w = open();
    EXPECT_EQ(w->MSFlexGrid1->rowCount(), 34);
    EXPECT_EQ(w->MSFlexGrid1->item(3, 0)->foreground().color(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(w->MSFlexGrid1->item(3, 4)->foreground().color(), QColor(0x80, 0x80, 0x80));
    // Row 3 is now channel 2, showing the 9 that the first Apply left alone.
    EXPECT_EQ(w->cellText(3, 3), "9,00");
    type(w, 3, 1, "7");
    // OK applies the table and then closes the window, so the typed 7 is stored for channel 2 even
    // though it is off.
    w->cmdOK_Click();
    EXPECT_EQ(s.ProbeFreq(1, 2), 7);
    EXPECT_FALSE(s.SetupProbeShown);
    EXPECT_EQ(frmSetupProbe::instance(), nullptr);
}

TEST_F(ProbeTable, ReloadAfterTheRecomputeStep)
{
    MeasurementState &s = modValue;
    channelsOn({1, 2});
    s.ProbeFreq(1, 2) = 4;
    frmSetupProbe *w = open();
    // The reload is the recompute step's; run it for real this time.
    commands::clearOverrides();
    type(w, 2, 1, "0");
    w->MSFlexGrid1->setCurrentCell(3, 1);
    // Channel 2's cell was loaded as "4,00"; without emptying it the "-3" would be appended to
    // that text.
    w->MSFlexGrid1_KeyUp(46, 0); // Delete empties the cell
    type(w, 3, 1, "-3");
    type(w, 1, 2, "6");
    // Moves the cursor away, so that finding it back at row 1, column 1 shows the reload took
    // place.
    w->MSFlexGrid1->setCurrentCell(5, 5);
    w->cmdApply_Click();
    EXPECT_EQ(s.ProbeFreq(1, 1), -1);
    EXPECT_EQ(s.ProbeFreq(1, 2), -1);
    EXPECT_EQ(s.ProbeFreq(2, 30), 6);
    ASSERT_EQ(frmSetupProbe::instance(), w);
    EXPECT_EQ(w->cellText(2, 1), "");
    EXPECT_EQ(w->cellText(3, 1), "");
    // Formatted from the stored value, unlike the plain "5" seen when the recompute step is
    // overridden.
    EXPECT_EQ(w->cellText(2, 2), "6,00");
    EXPECT_EQ(w->cellText(1, 2), "");
    EXPECT_EQ(w->MSFlexGrid1->currentRow(), 1);
    EXPECT_EQ(w->MSFlexGrid1->currentColumn(), 1);
}

TEST_F(ProbeTable, HarmonicNumbers)
{
    MeasurementState &s = modValue;
    settings::SaveSetting(kSettingsApp, "Config", "ProbeType", "0");
    s.FreqRotorN = 150;
    s.ProbeFreq(1, 1) = 6.25f;
    frmSetupProbe *w = open();
    EXPECT_TRUE(w->optType[0]->isChecked());
    EXPECT_EQ(w->cellText(0, 1), "N1");
    EXPECT_EQ(w->cellText(2, 1), "2");
    type(w, 2, 2, "2");
    w->cmdApply_Click();
    // Apply reads the cells as shown. The stored 6.25 Hz is 2.5 harmonics, shown as "2", and is
    // read back as 2 × 2.5 = 5, although nobody edited that cell.
    EXPECT_EQ(s.ProbeFreq(1, 1), 5);
    EXPECT_EQ(s.ProbeFreq(2, 1), 5);

    // No nominal speed: the cells cannot be shown or read as harmonics.
    s.FreqRotorN = 0;
    w->OutData();
    EXPECT_EQ(w->cellText(2, 1), "?");
    // The reply has to be queued before the call that opens the box; allUsed() afterwards shows
    // that the box really appeared.
    boxes.expectMessage("Номинальная частота вращения");
    w->cmdApply_Click();
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(s.ProbeFreq(1, 1), 5);
    // Still the one recompute of the first Apply: a refused Apply does not reach that step.
    EXPECT_EQ(recounts, 1);
}

// The hand-over is a pair in the state: ProbePanel gives the column and FirstChannelActive the
// row. Opening uses them once and sets ProbePanel back to 0, so a later opening does not jump
// again.
TEST_F(ProbeTable, HandOverFromTheSpectrumView)
{
    MeasurementState &s = modValue;
    channelsOn({1, 3, 5});
    s.VisibleChannels = true;
    s.FirstChannelActive = 5;
    s.ProbePanel = 3;
    frmSetupProbe *w = open();
    EXPECT_EQ(w->MSFlexGrid1->currentRow(), 4);
    EXPECT_EQ(w->MSFlexGrid1->currentColumn(), 3);
    EXPECT_EQ(s.ProbePanel, 0);
    // An open table takes the hand-over too; a probe number out of range only resets it.
    s.FirstChannelActive = 4;
    s.ProbePanel = 7;
    open();
    EXPECT_EQ(w->MSFlexGrid1->currentRow(), 3);
    EXPECT_EQ(w->MSFlexGrid1->currentColumn(), 7);
    // The table has seven probe columns, so 9 fits none: the cursor stays where it was and the
    // request is still cleared.
    s.ProbePanel = 9;
    open();
    EXPECT_EQ(s.ProbePanel, 0);
    EXPECT_EQ(w->MSFlexGrid1->currentColumn(), 7);
    channelsOn({5});
    // The open table's rows were made for channels 1, 3 and 5, so it is reloaded for the new set.
    // Channel 2 then has no listed channel before it and the cursor goes to "Все".
    w->Reload();
    s.FirstChannelActive = 2;
    s.ProbePanel = 1;
    open();
    EXPECT_EQ(w->MSFlexGrid1->currentRow(), 1);
}

TEST_F(ProbeTable, EditingKeysAndUnitSwitch)
{
    MeasurementState &s = modValue;
    s.FreqRotorN = 150;
    s.ProbeFreq(1, 1) = 5;
    frmSetupProbe *w = open();
    QTableWidget *grid = w->MSFlexGrid1;
    grid->setCurrentCell(2, 1);
    // The keys go to the grid itself, so this also covers their way from the widget to the
    // window's handlers. "1,5" is added to the loaded "5,00".
    QTest::keyClicks(grid, "a1,5");
    EXPECT_EQ(w->cellText(2, 1), "5,001,5"); // letters are dropped
    QTest::keyClick(grid, Qt::Key_Backspace);
    EXPECT_EQ(w->cellText(2, 1), "5,001,");
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(w->cellText(2, 1), "");
    w->setCellText(2, 2, "  ");
    grid->setCurrentCell(2, 2);
    QTest::keyClick(grid, Qt::Key_Backspace);
    EXPECT_EQ(w->cellText(2, 2), "  ");

    // A cell that is not a number: refused, nothing changed.
    w->setCellText(2, 1, "1,2,3");
    boxes.expectMessage("\"1,2,3\" не является числом");
    w->cmdOK_Click();
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(s.ProbeFreq(1, 1), 5);
    EXPECT_EQ(recounts, 0);
    EXPECT_EQ(frmSetupProbe::instance(), w); // still open with what was typed

    // The unit switch rewrites the channel cells and keeps "Все".
    w->setCellText(1, 4, "3");
    // The switch redraws channel cells from the stored values, so the unreadable "1,2,3" gives way
    // to 5 / 2.5 = "2". "Все" has no stored value to redraw from and keeps its text. The chosen
    // unit is saved at once, without Apply.
    w->optType[0]->click();
    EXPECT_EQ(w->cellText(2, 1), "2");
    EXPECT_EQ(w->cellText(1, 4), "3");
    EXPECT_EQ(w->cellText(0, 1), "N1");
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Config", "ProbeType"), "0");
    // Clear empties the cells only. The stored 5 would change on Apply, and Cancel closes the
    // window without one.
    w->cmdClear_Click();
    EXPECT_EQ(w->cellText(1, 4), "");
    EXPECT_EQ(w->cellText(2, 1), "");
    EXPECT_EQ(s.ProbeFreq(1, 1), 5);
    w->cmdCancel_Click();
    EXPECT_FALSE(s.SetupProbeShown);
    EXPECT_EQ(s.ProbeFreq(1, 1), 5);
}

// With no channel listed, the 5 in "Все" has nowhere to go and every stored value stays -1, yet
// Apply still saves its settings, marks the data unsaved and recomputes.
TEST_F(ProbeTable, NoChannelOnStillSavesAndRecomputes)
{
    MeasurementState &s = modValue;
    channelsOn({});
    s.VisibleChannels = true;
    frmSetupProbe *w = open();
    EXPECT_EQ(w->MSFlexGrid1->rowCount(), 2);
    w->setCellText(1, 1, "5");
    w->chkSaveProbe->setChecked(true);
    w->cmdApply_Click();
    EXPECT_TRUE(s.SaveProbe);
    EXPECT_FALSE(s.DataSaved);
    EXPECT_EQ(recounts, 1);
    for (int c = 1; c <= 32; ++c)
        EXPECT_EQ(s.ProbeFreq(1, c), -1);
}

// ---- The filter table window ----

class FilterTable : public SetupTables {
protected:
    static constexpr int kN = 1024;
    void SetUp() override
    {
        SetupTables::SetUp();
        commands::overrideProcedure(QStringLiteral("RecountAll"), [this] { ++recounts; });
        settings::SaveSetting(kSettingsApp, "Config", "FilterType", "1"); // hertz
        MeasurementState &s = modValue;
        s.SignalDataN = kN;
        // As many rows as samples per second makes the record one second long, so the 5 Hz and 300
        // Hz waves both fit whole periods and fall exactly on a line.
        s.FreqDesc = kN; // 1 Hz per line
        s.BlockScale = 1;
        s.BlockSizeFFT = kN;
        channelsOn({1, 2, 3, 4});
        // 5 Hz and 300 Hz on every channel, around a constant.
        for (int c = 1; c <= 32; ++c)
            for (int i = 1; i <= kN; ++i) {
                const double t = (i - 1) / static_cast<double>(kN);
                // The peak cannot exceed 1000 + 500 + 300 = 1800, well inside 16 bits.
                s.SignalData(c, i) = static_cast<int16_t>(
                    std::lround(1000 + 500 * std::sin(2 * M_PI * 5 * t) + 300 * std::sin(2 * M_PI * 300 * t)));
            }
        // Taken only after the signal is filled in, as changed() compares with it.
        original = samples();
    }
    static std::vector<std::vector<int16_t>> samples()
    {
        // 33 entries, so that the channel number is the index and entry 0 stays empty. Inside a
        // channel the copy counts from 0, while SignalData counts rows from 1.
        std::vector<std::vector<int16_t>> out(33);
        for (int c = 1; c <= 32; ++c)
            for (int i = 1; i <= kN; ++i)
                out[static_cast<std::size_t>(c)].push_back(modValue.SignalData(c, i));
        return out;
    }
    bool changed(int c) const { return samples()[static_cast<std::size_t>(c)] != original[static_cast<std::size_t>(c)]; }
    static frmSetupFilter *open() { return frmSetupFilter::Show(nullptr); }

    TempSettingsStore store;
    ScriptedDialogs boxes;
    int recounts = 0;
    std::vector<std::vector<int16_t>> original;
};

TEST_F(FilterTable, EmptyTableSavesButFiltersNothing)
{
    MeasurementState &s = modValue;
    frmSetupFilter *w = open();
    EXPECT_EQ(w->windowTitle(), "Фильтр");
    EXPECT_EQ(w->MSFlexGrid1->columnCount(), 5);
    EXPECT_EQ(w->cellText(0, 4), "Тунель, Гц");
    w->chkSaveFilter->setChecked(true);
    w->cmdApply_Click();
    for (int c = 1; c <= 32; ++c)
        EXPECT_FALSE(changed(c)) << c;
    EXPECT_TRUE(s.SaveFilter);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Config", "SaveFilter"), "True");
    EXPECT_FALSE(s.DataSaved);
    EXPECT_EQ(recounts, 1);
}

TEST_F(FilterTable, EachChannelItsOwnFilterAndOnlyChannelsOn)
{
    MeasurementState &s = modValue;
    frmSetupFilter *w = open();
    // Row = channel + 1 here. Column 1 is the high-pass and column 2 the low-pass, the same
    // numbers that index Filter.
    w->setCellText(3, 1, "10");  // channel 2: high-pass 10 Hz
    w->setCellText(5, 2, "200"); // channel 4: low-pass 200 Hz
    w->setCellText(6, 2, "200"); // channel 5 is off
    w->cmdApply_Click();
    EXPECT_EQ(s.Filter(1, 2), 10);
    EXPECT_EQ(s.Filter(2, 4), 200);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Filter", "Filter2N4"), "200");
    EXPECT_TRUE(changed(2));
    EXPECT_TRUE(changed(4));
    for (int c : {1, 3, 5, 6})
        EXPECT_FALSE(changed(c)) << c;
    // Channel 2 lost its 5 Hz line and its constant part stays: its mean is about 1000, its swing
    // the 300 Hz line's.
    const auto after = samples();
    int lo = 32767, hi = -32768;
    for (int16_t v : after[2]) {
        lo = std::min<int>(lo, v);
        hi = std::max<int>(hi, v);
    }
    // The 300 Hz wave alone swings 2 × 300 = 600; had the 5 Hz wave stayed, it would add up to
    // 1000 more.
    EXPECT_NEAR(hi - lo, 600, 20);

    // Every Apply filters again, whether the table changed or not.
    for (int c = 1; c <= 32; ++c)
        for (int i = 1; i <= kN; ++i)
            s.SignalData(c, i) = original[static_cast<std::size_t>(c)][static_cast<std::size_t>(i - 1)];
    // The samples were put back first; otherwise changed(2) would be true from the first Apply
    // alone.
    w->cmdApply_Click();
    EXPECT_TRUE(changed(2));
    EXPECT_EQ(recounts, 2);
}

TEST_F(FilterTable, TachometerChannelIsAskedAbout)
{
    MeasurementState &s = modValue;
    s.ChannelType(1) = 3;
    frmSetupFilter *w = open();
    w->setCellText(2, 2, "200"); // the tachometer channel
    w->setCellText(3, 2, "200");
    boxes.expectMessage("Фильтровать сигнал отметчика?", dialogs::vbNo);
    w->cmdApply_Click();
    ASSERT_TRUE(boxes.allUsed());
    EXPECT_EQ(boxes.messages().last().title, "Фильтр");
    // Answering No drops the tachometer channel's filter back to -1 and carries on with the
    // others.
    EXPECT_EQ(s.Filter(2, 1), -1);
    EXPECT_FALSE(changed(1));
    EXPECT_TRUE(changed(2));
    EXPECT_EQ(recounts, 1);

    // Cancel: the table changed in memory only; nothing saved, filtered or recomputed.
    original = samples();
    // Removes what the first Apply saved, so an empty setting afterwards shows that this one saved
    // nothing.
    settings::DeleteSetting(kSettingsApp, "Filter");
    w->setCellText(2, 2, "100");
    boxes.expectMessage("Фильтровать сигнал отметчика?", dialogs::vbCancel);
    w->cmdOK_Click();
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(s.Filter(2, 1), 100);
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Filter", "Filter2N1"), "");
    for (int c = 1; c <= 4; ++c)
        EXPECT_FALSE(changed(c)) << c;
    EXPECT_EQ(recounts, 1);
    // After Cancel, even OK leaves the window open.
    EXPECT_EQ(frmSetupFilter::instance(), w);
}

TEST_F(FilterTable, AllRowAndHarmonicNumbers)
{
    MeasurementState &s = modValue;
    settings::SaveSetting(kSettingsApp, "Config", "FilterType", "0");
    s.FreqRotorN = 150;
    frmSetupFilter *w = open();
    EXPECT_EQ(w->cellText(0, 1), "ФВЧ");
    EXPECT_EQ(w->MSFlexGrid1->item(1, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    // 0 is a value here and not a blank: it spreads to all 32 channels and stays visible in their
    // cells, where the probe table would clear the column.
    w->setCellText(1, 1, "0");
    w->setCellText(4, 2, "4");
    w->cmdApply_Click();
    for (int c = 1; c <= 32; ++c)
        EXPECT_EQ(s.Filter(1, c), 0) << c;
    // Row 4 is channel 3, and harmonic 4 × 2.5 Hz = 10.
    EXPECT_EQ(s.Filter(2, 3), 10);
    EXPECT_EQ(w->cellText(2, 1), "0");
}

TEST_F(FilterTable, RecordsOfAnyRowCountAreFilteredAndOneThatCannotBeIsSaidSo)
{
    MeasurementState &s = modValue;
    // 1000 rows (a live measurement stopped before its window was full), 1 Hz a line: channel 2's
    // low-pass at 100 Hz leaves its 5 Hz wave and removes the 300 Hz one.
    s.SignalDataN = 1000;
    s.FreqDesc = 1000;
    // Fills all 1024 rows although the record has only 1000. The last 24 lie past its end and show
    // that the filter does not write there.
    for (int i = 1; i <= kN; ++i) {
        const double t = (i - 1) / 1000.0;
        s.SignalData(2, i) = static_cast<int16_t>(
            std::lround(1000 + 500 * std::sin(2 * M_PI * 5 * t) + 300 * std::sin(2 * M_PI * 300 * t)));
    }
    original = samples();
    s.DataSaved = true;
    frmSetupFilter *w = open();
    w->setCellText(3, 2, "100");
    w->cmdApply_Click();
    const auto after = samples();
    for (int i = 1; i <= 1000; ++i) {
        const double t = (i - 1) / 1000.0;
        // Each sample must match the constant plus the 5 Hz wave within 2, so the filter may
        // neither shift the wave in time nor distort the ends of the record.
        ASSERT_NEAR(after[2][static_cast<std::size_t>(i - 1)], 1000 + 500 * std::sin(2 * M_PI * 5 * t), 2.0) << i;
    }
    for (int i = 1001; i <= kN; ++i)
        ASSERT_EQ(after[2][static_cast<std::size_t>(i - 1)], original[2][static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_EQ(recounts, 1);
    EXPECT_FALSE(s.DataSaved);

    // One row: nothing is filtered, and the window says so instead of recomputing and marking the
    // data unsaved. The table itself is stored.
    s.SignalDataN = 1;
    // Set back to true, since the Apply above cleared it; otherwise the check below could not tell
    // that it was left alone.
    s.DataSaved = true;
    original = samples();
    settings::DeleteSetting(kSettingsApp, "Filter");
    boxes.expectMessage("Сигналы не отфильтрованы: в записи меньше двух отсчётов.");
    w->cmdApply_Click();
    ASSERT_TRUE(boxes.allUsed());
    EXPECT_EQ(boxes.messages().last().title, "Фильтр");
    for (int c = 1; c <= 4; ++c)
        EXPECT_FALSE(changed(c)) << c;
    EXPECT_EQ(recounts, 1);
    EXPECT_TRUE(s.DataSaved);
    // The stored table was deleted just before, so this "100" was written by the Apply that
    // filtered nothing.
    EXPECT_EQ(settings::GetSetting(kSettingsApp, "Filter", "Filter2N2"), "100");
}
