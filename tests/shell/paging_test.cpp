// Paging through a continuous record from the main window: the commands move the page and scale
// and read the page from the file; the page controls follow the state.
#include "core/modConfig.h"
#include "core/modFormat.h"
#include "core/modHelpers.h"
#include "core/modLookup.h"
#include "core/modValue.h"
#include "core/viewOptions.h"
#include "platform/settings/settings.h"
#include "shell/commandTable.h"
#include "shell/frmMain.h"
#include "shell/toolbars.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/FrameClock.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"
#include "views/signal/signalCursor.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 8;
constexpr int kPages = 5;
constexpr int kHeader = 14173;
const int kInputs[] = {1, 4};

// The code of input c at frame f (from 0) of the record.
int16_t code(int input, int frame) { return static_cast<int16_t>(1000 * input + frame); }

class PagingTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        mainwindowstate::start();
        commands::overrideProcedure("RecountAll", [this] { ++recounts; });
        main_ = std::make_unique<frmMain>();
        main_->MDIForm_Load();

        // A record of 5 pages of 8 frames of inputs 1 and 4, behind a header.
        path = dir.filePath(QStringLiteral("run.vnx"));
        std::vector<int16_t> body;
        for (int f = 0; f < kPages * kRows; ++f)
            for (const int input : kInputs)
                body.push_back(code(input, f));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kHeader, '\0'));
        file.write(reinterpret_cast<const char *>(body.data()), static_cast<qint64>(body.size() * sizeof(int16_t)));
        file.close();

        for (int i = 1; i <= 32; ++i)
            s.ChannelOn(i) = 0;
        for (const int input : kInputs)
            s.ChannelOn(input) = 1;
        CountChannelsOn();
        s.SolidRecordLoaded = true;
        s.FreqADC = 32000;
        s.SignalDataN = kRows;
        s.BlockCount = kPages;
        s.BlockNumber = 1;
        s.BlockScale = 1;
        s.SolidDataOffset = kHeader;
        s.PathFileData = path;
        m().RefreshToolbarMainMenu();
        recounts = 0;
    }
    MainToolbar &bar() { return *qobject_cast<MainToolbar *>(m().ToolbarMain); }
    bool shown(const char *key) { return bar().button(key)->isVisible(); }
    bool enabled(const char *key) { return bar().button(key)->isEnabled(); }
    // Whether a field's place on the toolbar is shown.
    bool fieldShown(QWidget *field)
    {
        for (QAction *a : bar().actions())
            if (bar().widgetForAction(a) == field)
                return a->isVisible();
        return false;
    }
    // Row k (from 0) of the page in memory for input 1.
    int16_t row(int k) { return s.SignalData(1, k + 1); }

    QTemporaryDir dir;
    QString path;
    MeasurementState &s = modValue;
    int recounts = 0;
};

} // namespace

TEST_F(PagingTest, CommandsMoveThroughThePagesAndReadThem)
{
    struct Step {
        const char *button;
        int page, scale;
        int firstFrame; // frame of row 0; rows follow at the scale
        const char *pageText, *scaleText;
        int freqDesc;
    };
    const Step steps[] = {
        {"BlockNext", 2, 1, 8, "2 / 5", "1:1", 16000},
        {"BlockLast", 5, 1, 32, "5 / 5", "1:1", 16000},
        {"BlockPrevious", 4, 1, 24, "4 / 5", "1:1", 16000},
        {"BlockFirst", 1, 1, 0, "1 / 5", "1:1", 16000},
        {"BlockMinus", 1, 2, 0, "1 / 3", "1:2", 8000},
        {"BlockNext", 2, 2, 16, "2 / 3", "1:2", 8000},
        {"BlockMin", 1, 8, 0, "1 / 1", "1:8", 2000},
        {"BlockPlus", 1, 4, 0, "1 / 2", "1:4", 4000},
        {"BlockMax", 1, 1, 0, "1 / 5", "1:1", 16000},
    };
    int expectedRecounts = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.button);
        // A click on the toolbar button runs the menu command.
        ASSERT_TRUE(enabled(step.button));
        m().ToolbarMain_ButtonClick(QString::fromLatin1(step.button));
        EXPECT_EQ(s.BlockNumber, step.page);
        EXPECT_EQ(s.BlockScale, step.scale);
        EXPECT_EQ(s.FreqDesc, step.freqDesc);
        EXPECT_EQ(recounts, ++expectedRecounts);
        const int rowsInFile = std::min(kRows, (kPages * kRows - step.firstFrame + step.scale - 1) / step.scale);
        for (int k = 0; k < rowsInFile; ++k)
            ASSERT_EQ(row(k), code(1, step.firstFrame + k * step.scale)) << "row " << k;
        EXPECT_EQ(s.SignalData(4, 1), code(4, step.firstFrame));
        EXPECT_EQ(m().txtBlock->text(), QString::fromLatin1(step.pageText));
        EXPECT_EQ(m().txtSolidBlockM->text(), QString::fromLatin1(step.scaleText));
    }

    // Last at scale 2 reads pages 5 and 6 of the file: page 6 lies past the end and reads as zeros.
    m().runCommand(QStringLiteral("mnuViewBlockMinus"));
    m().runCommand(QStringLiteral("mnuViewBlockLast"));
    EXPECT_EQ(s.BlockNumber, 3);
    for (int k = 0; k < kRows / 2; ++k)
        EXPECT_EQ(row(k), code(1, 32 + 2 * k));
    for (int k = kRows / 2; k < kRows; ++k)
        EXPECT_EQ(row(k), 0);
}

TEST_F(PagingTest, ControlsFollowThePageScaleAndRunningState)
{
    // Page 1 of 5: back disabled, forward and zoom-out enabled, zoom-in disabled at scale 1.
    EXPECT_FALSE(enabled("BlockFirst"));
    EXPECT_FALSE(enabled("BlockPrevious"));
    EXPECT_TRUE(enabled("BlockNext"));
    EXPECT_TRUE(enabled("BlockLast"));
    EXPECT_TRUE(enabled("BlockMin"));
    EXPECT_TRUE(enabled("BlockMinus"));
    EXPECT_FALSE(enabled("BlockPlus"));
    EXPECT_FALSE(m().menuItem("mnuViewBlockMax")->isEnabled());
    EXPECT_TRUE(m().menuItem("mnuViewBlockNext")->isEnabled());
    EXPECT_TRUE(m().txtBlock->isEnabled());
    EXPECT_TRUE(m().menu("mnuViewBlock")->menuAction()->isVisible());
    EXPECT_TRUE(m().menuItem("mnuViewStatusFile")->isVisible());
    EXPECT_TRUE(fieldShown(m().txtBlock));
    EXPECT_TRUE(shown("Block4"));

    // The whole record on one page (scale 8 for 5 pages): no navigation, no page field.
    m().mnuViewBlockMin_Click();
    for (const char *key : {"BlockFirst", "BlockPrevious", "BlockNext", "BlockLast", "BlockMin", "BlockMinus"})
        EXPECT_FALSE(enabled(key)) << key;
    EXPECT_TRUE(enabled("BlockPlus"));
    EXPECT_TRUE(enabled("BlockMax"));
    EXPECT_FALSE(m().txtBlock->isEnabled());
    EXPECT_TRUE(m().txtSolidBlockM->isEnabled());

    // While a record runs every command is off and the page field shows the page being recorded;
    // Save is off too.
    m().menuItem("mnuFileRecord")->setChecked(true);
    s.BlockNumber = 7;
    m().RefreshToolbarMainMenu();
    for (const char *key : {"BlockFirst", "BlockNext", "BlockMax", "BlockPlus", "Save"})
        EXPECT_FALSE(enabled(key)) << key;
    EXPECT_FALSE(m().menuItem("mnuViewBlockMax")->isEnabled());
    EXPECT_EQ(m().txtBlock->text(), "7");
    EXPECT_EQ(m().txtSolidBlockM->text(), "1:1");
    m().menuItem("mnuFileRecord")->setChecked(false);

    // A cyclic record: the whole group is hidden.
    s.SolidRecordLoaded = false;
    m().RefreshToolbarMainMenu();
    for (const char *key : {"BlockFirst", "BlockLast", "BlockMin", "BlockMax", "Block4", "Block7"})
        EXPECT_FALSE(shown(key)) << key;
    EXPECT_FALSE(fieldShown(m().txtBlock));
    EXPECT_FALSE(fieldShown(m().txtSolidBlockM));
    EXPECT_FALSE(m().menu("mnuViewBlock")->menuAction()->isVisible());
    EXPECT_FALSE(m().menuItem("mnuViewStatusFile")->isVisible());
}

TEST_F(PagingTest, AFailedReadShowsTheLibraryMessageAndKeepsTheAskedPage)
{
    s.PathFileData = dir.filePath(QStringLiteral("gone.vnx"));
    {
        ScriptedDialogs boxes;
        boxes.expectMessage(QStringLiteral("Error #35"));
        m().mnuViewBlockNext_Click();
    }
    EXPECT_EQ(s.BlockNumber, 2);
    EXPECT_EQ(m().txtBlock->text(), "2 / 5");
    EXPECT_EQ(recounts, 0);
    EXPECT_FALSE(s.NoticeShown);
}

// The clock time of a point of a page: page B at scale s starts (B - 1) x s pages of SignalDataN
// frames into the record, whatever the page's size. A sparse record of 24 such pages of inputs 1 and
// 4 at 65536 frames a second (32768 per channel), pages of 1048576 rows (32 s) and of 16384 (0.5 s),
// carries a marked frame at each place read back: the page read shows it in the row expected, and
// the time read-outs of that row (the time grid's label, the cursor panel) are the marked frame's
// own time, frame / 32768 s.
TEST_F(PagingTest, PageTimesAreTheFramesTimesAtEveryScale)
{
    constexpr int kFilePages = 24;
    constexpr int64_t kPerChannel = 32768;
    auto clock = [](int64_t frame) { return frameClockText(frame, kPerChannel); };
    for (const int64_t pageRows : {int64_t(1048576), int64_t(16384)}) {
        SCOPED_TRACE(pageRows);
        const QString big = dir.filePath(QStringLiteral("long%1.vnx").arg(pageRows));
        struct Case {
            int scale, page;
            int32_t row; // from 1
        };
        std::vector<Case> cases;
        for (const int scale : {1, 2, 4, 8})
            for (int page = 1; page <= 3; ++page)
                cases.push_back({scale, page, static_cast<int32_t>(1 + (pageRows / 26 + 1) * page)}); // well inside
        // The frame behind row r of page B at scale s, and a code naming it.
        auto frameOf = [&](const Case &c) {
            return (int64_t(c.page) - 1) * c.scale * pageRows + int64_t(c.row - 1) * c.scale;
        };
        auto mark = [](int64_t frame) { return static_cast<int16_t>(1 + frame % 30011); };
        {
            QFile file(big);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(kHeader, '\0'));
            ASSERT_TRUE(file.resize(kHeader + int64_t(kFilePages) * pageRows * 2 * 2)); // sparse
            for (const Case &c : cases) {
                const int16_t code = mark(frameOf(c));
                ASSERT_TRUE(file.seek(kHeader + frameOf(c) * 2 * 2)); // input 1 of the frame
                file.write(reinterpret_cast<const char *>(&code), sizeof code);
            }
        }
        s.PathFileData = big;
        s.FreqADC = 65536;
        s.SignalDataN = static_cast<int32_t>(pageRows);
        s.BlockCount = kFilePages;
        s.ViewRealTime = false;
        s.FirstChannelActive = 1;

        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", page " << c.page);
            s.BlockScale = c.scale;
            s.BlockNumber = c.page;
            m().SubReadSolidBlock();
            ASSERT_EQ(s.FreqDesc, kPerChannel / c.scale);
            ASSERT_EQ(s.SignalData(1, c.row), mark(frameOf(c))) << "the row holds the frame";
            const double t = (c.row - 1.0) / s.FreqDesc;
            EXPECT_EQ(FormatSignalTime(t), clock(frameOf(c))) << "the time grid's label there";
            signalview::InfoBarInput in;
            in.freeCursor = true;
            in.cursorSample = c.row;
            const signalview::InfoBarFill fill = signalview::infoBarFill(s, in);
            EXPECT_EQ(fill.panels[signalview::PanelCursor - 1].text.value_or(QString()),
                      QStringLiteral("C1: ") + clock(frameOf(c)) + QLatin1Char(' '))
                << "the cursor's read-out";
            // The page's first row: the start of the page.
            EXPECT_EQ(FormatSignalTime(0), clock((int64_t(c.page) - 1) * c.scale * pageRows));
        }
    }
}
