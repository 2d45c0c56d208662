// Paging through a continuous record: the page controls, the commands, the rate of a decimated
// page, and SubReadSolidBlock reading through the library with its notice and its failure message.
#include "core/modValue.h"
#include "datafiles/paging.h"
#include "reports/notice.h"
#include "tests/support/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

MeasurementState &paged(int32_t count, int32_t scale, int32_t number)
{
    resetMeasurementState();
    MeasurementState &s = modValue;
    s.SolidRecordLoaded = true;
    s.BlockCount = count;
    s.BlockScale = scale;
    s.BlockNumber = number;
    return s;
}

} // namespace

TEST(Paging, ControlsFollowThePageAndTheScale)
{
    struct {
        int32_t count, scale, number;
        bool recording;
        // first previous next last | min minus plus max | page field, scale field
        const char *flags;
        const char *page, *scaleText;
    } cases[] = {
        {5, 1, 1, false, "0011 1100 11", "1 / 5", "1:1"},
        {5, 1, 5, false, "1100 1100 11", "5 / 5", "1:1"},
        {5, 2, 2, false, "1111 1111 11", "2 / 3", "1:2"},
        {4, 4, 1, false, "0000 0011 11", "1 / 1", "1:4"},  // one page: no navigation, no further zoom-out
        {4, 8, 1, false, "0000 0011 01", "1 / 1", "1:8"},  // less than a page: the page field too
        {1, 1, 1, false, "0000 0000 00", "1", "1:1"},
        {9, 2, 3, true, "0000 0000 00", "3", "1:1"},        // a record runs: the page being recorded
    };
    for (const auto &c : cases) {
        const paging::SolidBlockControls k = paging::solidBlockControls(paged(c.count, c.scale, c.number), c.recording);
        const bool got[] = {k.first, k.previous, k.next, k.last, k.min, k.minus, k.plus, k.max, k.pageField, k.scaleField};
        QString flags;
        for (int i = 0; i < 10; ++i) {
            flags += got[i] ? '1' : '0';
            if (i == 3 || i == 7)
                flags += ' ';
        }
        const QString what = QStringLiteral("%1 pages at 1:%2, page %3").arg(c.count).arg(c.scale).arg(c.number);
        EXPECT_EQ(flags, QString::fromLatin1(c.flags)) << what.toStdString();
        EXPECT_EQ(k.pageText, QString::fromLatin1(c.page)) << what.toStdString();
        EXPECT_EQ(k.scaleText, QString::fromLatin1(c.scaleText)) << what.toStdString();
        EXPECT_TRUE(k.visible);
        EXPECT_EQ(k.save, !c.recording);
    }
    MeasurementState &cyclic = paged(5, 1, 1);
    cyclic.SolidRecordLoaded = false;
    const paging::SolidBlockControls none = paging::solidBlockControls(cyclic, false);
    EXPECT_FALSE(none.visible || none.next || none.pageField || none.scaleField);
    EXPECT_TRUE(none.pageText.isEmpty() && none.scaleText.isEmpty());
}

TEST(Paging, CommandsMoveThePageAndChangeTheScale)
{
    MeasurementState &s = paged(5, 1, 3);
    paging::BlockMin(s);
    EXPECT_EQ(s.BlockScale, 8) << "the whole record on one page";
    EXPECT_EQ(s.BlockNumber, 1);
    paged(4, 1, 2);
    paging::BlockMin(s);
    EXPECT_EQ(s.BlockScale, 8) << "a power of two gives its double";
    paged(5, 1, 3);
    paging::BlockMinus(s);
    EXPECT_EQ(s.BlockScale, 2);
    EXPECT_EQ(paging::solidBlockPages(s.BlockCount, s.BlockScale), 3);
    paging::BlockLast(s);
    EXPECT_EQ(s.BlockNumber, 3);
    paging::BlockPrevious(s);
    EXPECT_EQ(s.BlockNumber, 2);
    paging::BlockPlus(s);
    EXPECT_EQ(s.BlockScale, 1);
    EXPECT_EQ(s.BlockNumber, 1);
    paging::BlockNext(s);
    EXPECT_EQ(s.BlockNumber, 2);
    s.BlockScale = 16;
    paging::BlockMax(s);
    EXPECT_EQ(s.BlockScale, 1);
    paged(7, 2, 1);
    paging::BlockLast(s);
    EXPECT_EQ(s.BlockNumber, 4);
}

TEST(Paging, RateOfTheDecimatedPage)
{
    int32_t rate = -1;
    ASSERT_TRUE(paging::solidBlockRate(32000, 3, 4, rate));
    EXPECT_EQ(rate, 2667);
    ASSERT_TRUE(paging::solidBlockRate(100, 8, 1, rate)); // 12.5: the even neighbour
    EXPECT_EQ(rate, 12);
    rate = -1;
    EXPECT_FALSE(paging::solidBlockRate(32000, 0, 1, rate));
    EXPECT_EQ(rate, -1);
}

// A record of 7 pages of 8 frames of 3 channels behind a 14173-byte header; at scale 2 the last
// page (4) reads pages 7 and 8 of the file, and page 8 is past its end.
class PagingRead : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList log;

    void SetUp() override
    {
        MeasurementState &s = paged(7, 2, 1);
        s.SignalDataN = 8;
        s.ChannelOn(1) = s.ChannelOn(2) = s.ChannelOn(5) = 1;
        s.ChannelOnCount = 3;
        s.SolidDataOffset = 14173;
        s.FreqADC = 32000;
        s.PathFileData = dir.filePath(QStringLiteral("запись.vnx"));
        QByteArray bytes(14173, 'h');
        for (int f = 0; f < 56; ++f)
            for (int k = 0; k < 3; ++k) {
                const int16_t code = static_cast<int16_t>(10 * f + k);
                bytes.append(reinterpret_cast<const char *>(&code), 2);
            }
        QFile file(s.PathFileData);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        paging::setHooks({[this] { log << QStringLiteral("refresh %1").arg(modValue.FreqDesc); },
                          [this] { log << QStringLiteral("recount"); }});
        setNoticeHooks({[this] { log << QStringLiteral("notice"); },
                        [this](const QString &a, const QString &, const QString &) { log << a; },
                        [this] { log << QStringLiteral("close"); }, {}});
    }
    void TearDown() override
    {
        paging::setHooks({});
        setNoticeHooks({});
    }
};

TEST_F(PagingRead, LastPageAtScaleTwoHalfPastTheEnd)
{
    MeasurementState &s = modValue;
    for (int r = 1; r <= 8; ++r)
        s.SignalData(3, r) = 99;
    paging::BlockLast(s);
    ScriptedDialogs none;
    EXPECT_EQ(paging::SubReadSolidBlock(), 0);
    EXPECT_EQ(log, (QStringList{"notice", "Подождите, идет чтение данных ...", "refresh 5333", "close", "recount"}));
    EXPECT_EQ(s.FreqDescR, 5333);
    const int frames[] = {48, 50, 52, 54};
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(s.SignalData(1, r), 10 * frames[r - 1]);
        EXPECT_EQ(s.SignalData(5, r), 10 * frames[r - 1] + 2);
    }
    for (int r = 5; r <= 8; ++r)
        EXPECT_EQ(s.SignalData(2, r), 0) << "page 8 is past the end";
    EXPECT_EQ(s.SignalData(3, 1), 99) << "a channel that is off is not written";
    EXPECT_EQ(rowsHeld(s), 4) << "the rows of page 8 hold no samples";
    s.SignalEnd = 8;
    EXPECT_EQ(windowEndHeld(s), 4);
    // A setting that then gives the record another row count (the recording setup, a named
    // configuration) keeps the rows that hold samples, counted from the first: of 2 rows both hold
    // one; of 16, still only the first 4.
    s.SignalDataN = 2;
    EXPECT_EQ(rowsHeld(s), 2);
    s.SignalDataN = 16;
    EXPECT_EQ(rowsHeld(s), 4);
}

TEST_F(PagingRead, FailedReadShowsTheLibraryMessage)
{
    MeasurementState &s = modValue;
    s.PathFileData = dir.filePath(QStringLiteral("missing.vnx"));
    s.BlockNumber = 3;
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Error #35"));
    EXPECT_EQ(paging::SubReadSolidBlock(), 35);
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_FALSE(log.contains(QStringLiteral("recount")));
    EXPECT_EQ(log.last(), QStringLiteral("close"));
    EXPECT_FALSE(s.NoticeShown);
    EXPECT_EQ(s.BlockNumber, 3) << "the page asked for stays";
    EXPECT_EQ(rowsHeld(s), 0) << "no row holds a sample of the page asked for";
}

// Which rows of a page hold frames of the file: each frame of the file holds its number plus one
// (never 0), so after the read the rows that hold a whole frame are exactly those whose last
// channel (input 5) is not 0, and they come first. The page, its scale and the file's length (an incomplete last frame is none)
// vary; the rows the page reader says it holds are those.
TEST_F(PagingRead, RowsHeldAreTheRowsTheFileFills)
{
    struct Case {
        int64_t codes;    // codes in the file behind its header (3 a frame)
        int32_t rows, page, scale;
    } cases[] = {
        {3 * 56, 8, 1, 1},   // a whole page
        {3 * 56, 8, 7, 1},   // the last page, whole
        {3 * 53, 8, 7, 1},   // the last page, 5 frames
        {3 * 53 + 2, 8, 7, 1}, // and an incomplete frame
        {3 * 53, 8, 8, 1},   // past the end
        {3 * 53, 8, 4, 2},   // scale 2: pages 7 and 8
        {3 * 58, 8, 2, 4},   // scale 4: pages 5 to 8, the last two partly and not at all
        {3 * 45, 64, 1, 1},  // a record shorter than its page
        {3 * 45, 64, 1, 4},  // at scale 4
        {3 * 21, 4, 1, 8},   // a scale above the rows: every other page gives a row
        {1, 8, 1, 1},        // not one whole frame
    };
    MeasurementState &s = modValue;
    for (const Case &c : cases) {
        QByteArray bytes(14173, 'h');
        for (int64_t k = 0; k < c.codes; ++k) {
            const auto code = static_cast<int16_t>(k / 3 + 1);
            bytes.append(reinterpret_cast<const char *>(&code), 2);
        }
        QFile file(s.PathFileData);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        s.SignalDataN = c.rows;
        s.BlockScale = c.scale;
        s.PageRowsHeld = kEveryRowHeld;
        for (int r = 1; r <= c.rows; ++r)
            s.SignalData(5, r) = -7;
        ASSERT_EQ(paging::ReadSolidPage((c.page - 1) * c.scale + 1), 0);
        int32_t filled = 0;
        while (filled < c.rows && s.SignalData(5, filled + 1) != 0)
            ++filled;
        for (int r = filled + 1; r <= c.rows; ++r)
            ASSERT_EQ(s.SignalData(5, r), 0) << "row " << r;
        const QString what = QStringLiteral("%1 codes, page %2 of %3 rows at 1:%4").arg(c.codes).arg(c.page).arg(c.rows).arg(c.scale);
        EXPECT_EQ(rowsHeld(s), filled) << what.toStdString();
        EXPECT_EQ(paging::pageRowsHeld(c.codes / 3, c.rows, (c.page - 1) * c.scale + 1, c.scale), filled)
            << what.toStdString();
    }
}

// A record stopped after 3.125 pages: the ring had counted 3 pages, the file holds a fourth that
// the last blocks began. The pages come from the file's length, and the last one is reachable.
TEST(Paging, PagesAfterTheStopAreThoseTheFileHolds)
{
    MeasurementState &s = paged(3, 1, 3);
    s.SignalDataN = 1048576;
    s.ChannelOnCount = 1;
    s.SolidDataOffset = 14173;
    const int64_t frames = 3 * 1048576 + 131072;
    paging::sizePagesFromFile(s, 14173 + 2 * frames);
    EXPECT_EQ(s.BlockCount, 4);
    EXPECT_EQ(s.SolidSamples, static_cast<double>(frames));
    paging::BlockLast(s);
    EXPECT_EQ(s.BlockNumber, 4);
    EXPECT_EQ(paging::solidBlockControls(s, false).pageText, QStringLiteral("4 / 4"));
    EXPECT_EQ(paging::pageRowsHeld(frames, s.SignalDataN, 4, 1), 131072);
    // Two channels, a file of the header and half a frame: one page of nothing.
    s.ChannelOnCount = 2;
    paging::sizePagesFromFile(s, 14173 + 2);
    EXPECT_EQ(s.BlockCount, 1);
    EXPECT_EQ(paging::wholeFrames(14173 + 2, 14173, 2), 0);
    EXPECT_EQ(paging::wholeFrames(100, 14173, 2), 0) << "shorter than its header";
}
