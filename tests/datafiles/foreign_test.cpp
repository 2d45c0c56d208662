// The two foreign formats: znt (ЗИНТАР-16) and tvl (ТОРВИЛ-8) files written from their byte
// layouts by the fixture generator, read into the state.
#include "core/modValue.h"
#include "core/oledate.h"
#include "datafiles/modFileTVL.h"
#include "datafiles/modFileZNT.h"
#include "datafiles/tvlFile.h"
#include "datafiles/waveFile.h"
#include "datafiles/zntFile.h"
#include "tests/datafiles/fixtures.h"
#include "tests/datafiles/support.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using dftest::cp;

// Feeds the cases where a file holds a float that is no number. As a sample scale it must give
// code 0, while as a rotation speed or frequency it must make the parser refuse the file.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Parses and commits without the cut to whole revolutions: the values as the file gives them.
bool commitZnt(const fixtures::ZntFile &f)
{
    // The bytes stay in a named local because MemorySource is given just a pointer and a length.
    // The buffer has to live through both the parse and the commit.
    const std::vector<uint8_t> bytes = fixtures::zntBytes(f);
    vnx::MemorySource source(bytes.data(), bytes.size());
    const vnx::ZntParse p = vnx::parseZnt(source);
    if (!p.ok())
        return false;
    // Parsing and committing are separate steps, and modValue is written only once the parse has
    // accepted the whole file. On a refusal the helper returns false first, so the caller's
    // ASSERT_TRUE stops the test before it compares a record that was not loaded.
    vnx::commitZnt(p.record);
    return true;
}
bool commitTvl(const fixtures::TvlFile &f)
{
    // Same steps as commitZnt, with the vector kept alive for the pointer that source was given.
    const std::vector<uint8_t> bytes = fixtures::tvlBytes(f);
    vnx::MemorySource source(bytes.data(), bytes.size());
    const vnx::TvlParse p = vnx::parseTvl(source);
    if (!p.ok())
        return false;
    vnx::commitTvl(p.record);
    return true;
}

// Shared ground for the tests that write into modValue. That object is global, so what one test
// commits would reach the next without the reset in SetUp. The reset runs once per test and not
// once per case, so in a table-driven test each commit also has to replace what the case before it
// left.
class Foreign : public ::testing::Test {
protected:
    // Made anew for each test and deleted with its files when the fixture object is destroyed, so
    // fixed names such as a.znt cannot meet leftovers.
    QTemporaryDir dir;
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on with paths
        // into a directory that does not exist.
        ASSERT_TRUE(dir.isValid());
        resetMeasurementState();
    }
    QString put(const char *name, const std::vector<uint8_t> &bytes) const
    {
        const QString p = dir.filePath(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
        // compile in a function that returns a QString.
        EXPECT_TRUE(fixtures::writeFile(p.toStdString(), bytes));
        return p;
    }
    // A measurement in memory that a refused file must leave alone.
    static void someMeasurement()
    {
        // Fills fields of different kinds (counts, flags, a factor, a text and samples), so that a
        // partial write by a refused file has many places to show. Channel 2 holds its own row
        // number and channel 9 the negative of it, which makes a shifted or swapped row visible
        // too.
        MeasurementState &s = modValue;
        s.SignalDataN = 2048;
        s.FreqDesc = 1000;
        s.ChannelOn(2) = s.ChannelOn(9) = 1;
        s.ChannelType(9) = 4;
        s.Ku(2) = 3.5f;
        s.Station = QStringLiteral("Прежняя");
        for (int i = 1; i <= 2048; ++i)
            s.SignalData(2, i) = static_cast<int16_t>(i), s.SignalData(9, i) = static_cast<int16_t>(-i);
    }
};

// ---- All three ----

// The readers make their codes at 1.25 mV (a code at ±10 В): every channel of such a record reads at
// that range, whatever ranges the record before had, so that its values are those of the file.
TEST_F(Foreign, ForeignCodesReadAtTheWidestRangeWhateverTheRecordBefore)
{
    fixtures::WaveFile wave;
    // 64 frames of two channels, the second the negative of the first. The sample values do not
    // matter here, as the test looks only at the ranges.
    wave.data = fixtures::pcm16(64, 2, [](int64_t f, int c) { return static_cast<int16_t>(c == 0 ? f : -f); });
    const std::vector<uint8_t> waveBytes = fixtures::waveBytes(wave);
    for (const char *format : {"znt", "tvl", "wav"}) {
        MeasurementState &s = modValue;
        // Gives the ranges 1, 2 and 3 in turn and never 0, so a 0 found afterwards must have been
        // written by the commit. This is done again for each format, since the commit before has
        // set them all to 0.
        for (int c = 1; c <= 32; ++c)
            s.ChannelVolume(c) = 1 + c % 3;
        // format is a const char pointer, and == between it and a literal would compare addresses.
        // The std::string on one side makes it a comparison of the text.
        if (format == std::string("znt")) {
            ASSERT_TRUE(commitZnt(fixtures::zntSample()));
        } else if (format == std::string("tvl")) {
            ASSERT_TRUE(commitTvl(fixtures::tvlSample()));
        } else {
            vnx::MemorySource source(waveBytes.data(), waveBytes.size());
            const vnx::WaveParse p = vnx::parseWave(source);
            ASSERT_TRUE(p.ok());
            vnx::commitWave(p.record, 45000);
        }
        // Runs over all 32 channels and not just those the file carries, so a channel without data
        // must not keep its old range either.
        for (int c = 1; c <= 32; ++c) {
            EXPECT_EQ(s.ChannelVolume(c), 0) << format << " " << c;
            EXPECT_DOUBLE_EQ(milliVoltsPerCode(s, c), 1.25) << format << " " << c;
        }
    }
}

// ---- znt ----

TEST(ZntTimeBase, DerivedFromRevolutionsRotationAndSamples)
{
    // The first four fields go into zntTimeBase, the others are what it must return. durationFile
    // is the length the file states, duration that of the rows kept, which include the padding up
    // to a power of two.
    struct Case {
        int16_t poles, revolutions;
        float f;
        int32_t N;
        int32_t Polus;
        double durationFile;
        int32_t FreqDesc, SignalDataN;
        double duration, step;
    };
    // First row traced: 10 revolutions at 1.25 Hz last 8 s, and 4000 samples in 8 s give 500 Hz.
    // The next power of two above 4000 is 4096 rows, these last 4096 / 500 = 8.192 s, and the line
    // step is 1 / 8.192 Hz. Rows stop at 32768: with 65536 samples the rate halves from 8192 to
    // 4096 Hz, so the duration stays 8 s. A pole count of 0 or less gives 80, which equals 100 /
    // 1.25.
    const Case cases[] = {
        {0, 10, 1.25f, 4000, 80, 8.0, 500, 4096, 8.192, 0.1220703125},
        {-3, 10, 1.25f, 4000, 80, 8.0, 500, 4096, 8.192, 0.1220703125},
        {48, 10, 1.25f, 4096, 48, 8.0, 512, 8192, 16.0, 0.0625},          // a power of two gives its double
        {48, 10, 1.25f, 32768, 48, 8.0, 4096, 32768, 8.0, 0.125},
        {48, 10, 1.25f, 65536, 48, 8.0, 4096, 32768, 8.0, 0.125},         // rows are every second sample
        {48, 4, 2.5f, 1048576, 48, 1.6, 20480, 32768, 1.6, 0.625},
        {48, 1, 1.0f, 1, 48, 1.0, 1, 2, 2.0, 0.5},
    };
    for (const Case &c : cases) {
        vnx::ForeignRefusal bad;
        const vnx::ZntTimeBase t = vnx::zntTimeBase(c.poles, c.revolutions, c.f, c.N, &bad);
        SCOPED_TRACE(c.N);
        // The time base means something only when no refusal was reported through the last
        // argument, so this is checked before the values.
        ASSERT_FALSE(bad);
        EXPECT_EQ(t.Polus, c.Polus);
        EXPECT_DOUBLE_EQ(t.RecordDurationFile, c.durationFile);
        EXPECT_EQ(t.FreqDesc, c.FreqDesc);
        EXPECT_EQ(t.SignalDataN, c.SignalDataN);
        EXPECT_DOUBLE_EQ(t.RecordDuration, c.duration);
        EXPECT_DOUBLE_EQ(t.StepDesc, c.step);
    }
}

TEST_F(Foreign, ZntHeaderBlocksAndDerivedValuesBeforeTheCut)
{
    // Probe values lie channel by channel, four to a channel: channel c, probe p is at index (c -
    // 1) * 4 + p - 1, so channel 15, probe 4 is 14 * 4 + 3 = 59. In the state the order of the
    // indices is the other way round, ProbeFreq(probe, channel).
    fixtures::ZntFile f = fixtures::zntSample();
    f.probe[0] = 12.5f;    // channel 1, probe 1
    f.probe[59] = 99.0f;   // channel 15, probe 4
    f.date = 39146.6041666667;
    f.freqRotorN = 75;
    f.remark272 = 83.3f;
    f.remark280 = 123456;
    f.remark284 = -5;
    f.remark288 = 12;
    f.remark1396 = 0.25f;
    f.remark1400 = 1e-3f;
    f.remark1404 = 10.0f;
    ASSERT_TRUE(commitZnt(f));
    const MeasurementState &s = modValue;
    // Channel 5 is that of the file's first block, and it alone becomes active. Channel 7 is on
    // but not active, and channel 32 is on because of the tachometer marks.
    EXPECT_EQ(s.FirstChannelActive, 5);
    for (int c = 1; c <= 32; ++c) {
        EXPECT_EQ(s.Active(c), c == 5 ? 1 : 0) << c;
        EXPECT_EQ(s.ChannelOn(c), c == 5 || c == 7 || c == 32 ? 1 : 0) << c;
    }
    EXPECT_EQ(s.Station, QStringLiteral("ГАГРА"));
    EXPECT_EQ(s.Mode, QStringLiteral("ХХ"));
    EXPECT_EQ(s.Agregat, 3);
    EXPECT_DOUBLE_EQ(s.FileDateTime, 39146.6041666667);
    EXPECT_EQ(s.SensorName(5), QStringLiteral("ВБ ПП"));
    EXPECT_EQ(s.ChannelType(5), 2);
    EXPECT_EQ(s.ChannelType(32), 3);
    EXPECT_FLOAT_EQ(s.Ku(5), 2.0f);
    EXPECT_FLOAT_EQ(s.Ku(32), 1.25f);
    EXPECT_FLOAT_EQ(s.ProbeFreq(1, 1), 12.5f);
    EXPECT_FLOAT_EQ(s.ProbeFreq(4, 15), 99.0f);
    // The file has four probes for each of 15 channels. A fifth probe and a sixteenth channel lie
    // outside that block and must read -1, not a neighbour's value.
    EXPECT_FLOAT_EQ(s.ProbeFreq(5, 1), -1.0f);
    EXPECT_FLOAT_EQ(s.ProbeFreq(1, 16), -1.0f);
    // Numbers become text with a decimal comma and no trailing zeros: 83.3 gives 83,3 and 10.0
    // gives 10. The value of remark288 goes to two remarks, 10 and 11.
    EXPECT_EQ(s.Remark(0), QStringLiteral("83,3"));
    EXPECT_EQ(s.Remark(2), QStringLiteral("123456"));
    EXPECT_EQ(s.Remark(24), QStringLiteral("-5"));
    EXPECT_EQ(s.Remark(10), QStringLiteral("12"));
    EXPECT_EQ(s.Remark(11), QStringLiteral("12"));
    EXPECT_EQ(s.Remark(12), QStringLiteral("0,25"));
    EXPECT_EQ(s.Remark(5), QStringLiteral("0,001"));
    EXPECT_EQ(s.Remark(1), QStringLiteral("10"));
    EXPECT_EQ(s.Remark(6), QStringLiteral("0"));
    EXPECT_EQ(s.Polus, 80);
    EXPECT_EQ(s.NumberRotorRecord, 10);
    EXPECT_EQ(s.FreqSety, 50);
    EXPECT_DOUBLE_EQ(s.FreqRotorN, 75.0);
    EXPECT_EQ(s.FreqDesc, 500);
    EXPECT_EQ(s.SignalDataN, 4096);
    // Without the cut to whole revolutions the signal range is the entire record, rows 1 to 4096,
    // including the padding rows behind the file's samples.
    EXPECT_EQ(s.SignalBegin, 1);
    EXPECT_EQ(s.SignalEnd, 4096);
    EXPECT_DOUBLE_EQ(s.RecordDuration, 8.192);
    EXPECT_NEAR(s.StepDesc, 0.122, 0.0001);
    EXPECT_EQ(s.ViewStyle, 1);
    EXPECT_EQ(s.BlockSizeFFT, 1048576);
    EXPECT_FALSE(s.Imposition);
    // Byte 7 of channel 5 (s = 1) is 5 + 0 ... : (1 * 7 + 5) % 256 = 12 at s = 2.
    EXPECT_EQ(s.SignalData(5, 2), std::nearbyint(1.25 * (12 + 256) / 1.25 * 2.0));
}

TEST_F(Foreign, ZntSampleBytesBecomeCodes)
{
    struct Case {
        int type;
        float ku, scale;
        uint8_t byte;
        int16_t code;
    };
    // A byte below 128 counts as byte + 256 and the others as they are, so 0x80 is the lowest
    // value, 128, and 0x7F the highest, 383. The code is scale * value / 1.25 * ku: 0x81 with
    // scale 0.625 and factor 2 gives 129 * 0.625 / 1.25 * 2 = 129. With scale 1000, the byte 0x00
    // would give 256 * 1000 / 1.25 = 204800, which is held at 32767.
    const Case cases[] = {
        {0, 1, 1.25f, 0x80, 128},
        {0, 1, 1.25f, 0x00, 256},
        {0, 1, 1.25f, 0x7F, 383},
        {0, 1, 1.25f, 0xFF, 255},
        {1, 5, 1.25f, 0x00, 256},       // vibration: Ku 1.0 whatever the block says
        {2, 5, 1.25f, 0x00, 1280},
        {0, 1, -1.25f, 0x80, -128},     // a negative scale reads negative
        {0, 2, 0.625f, 0x81, 129},
        {0, 1, 1000.0f, 0x00, 32767},   // held to 16 bits, not wrapped
        {0, 1, -1000.0f, 0x00, -32768},
        {0, 1, kNaN, 0x00, 0},
        {0, 0, 1.25f, 0x7F, 0},         // a factor of 0 is no fault
    };
    for (const Case &c : cases) {
        fixtures::ZntFile f = fixtures::zntSample();
        // Leaves only the block of channel 5, so the one set of values in the case decides
        // everything checked below.
        f.blocks.resize(1);
        f.blocks[0].type = c.type;
        f.blocks[0].ku = c.ku;
        f.blocks[0].scale = c.scale;
        // The same byte throughout, so the first and the last sample must give the same code.
        f.blocks[0].samples.assign(static_cast<std::size_t>(f.N), c.byte);
        ASSERT_TRUE(commitZnt(f));
        EXPECT_EQ(modValue.SignalData(5, 1), c.code) << c.type << " " << c.scale << " " << int(c.byte);
        EXPECT_EQ(modValue.SignalData(5, 4000), c.code);
        // The file ends at sample 4000 while the record has 4096 rows. The row right behind the
        // last sample must be 0 and not a repeat of it.
        EXPECT_EQ(modValue.SignalData(5, 4001), 0);
        // For type 1 the factor is replaced in the state as well as in the code calculation, so
        // the 5 in the block appears in neither.
        EXPECT_FLOAT_EQ(modValue.Ku(5), c.type == 1 ? 1.0f : c.ku);
    }
}

TEST_F(Foreign, ZntTachometerPositionsMarkChannel32)
{
    struct Case {
        int32_t N;
        int32_t position;
        int32_t row;  // 0: no mark
    };
    // A position counts half samples: 8100 / 2 is sample 4050. Halves round to even, so 3 gives 2,
    // while 1 gives 0, which is no row. With 65536 samples the row is halved once more: 40000 is
    // sample 20000 and row 10000. Positions that end up below row 1 or past the last row leave no
    // mark.
    const Case cases[] = {
        {20000, 3, 2},          // 1.5 rounds to even
        {20000, 65537, 32768},  // 32768.5 rounds to even
        {20000, 1, 0},
        {20000, 65538, 0},
        {20000, -4, 0},
        {4000, 8100, 4050},     // past N but within the record's 4096 rows ...
        {4000, 8194, 0},        // ... and not past them
        {65536, 40000, 10000},  // every second sample kept
    };
    for (const Case &c : cases) {
        fixtures::ZntFile f = fixtures::zntSample();
        f.N = c.N;
        f.marks = {};
        // Only the first position is set and the others are 0, which give no mark, so one extra
        // pulse at most can appear.
        f.marks[0] = c.position;
        for (auto &b : f.blocks)
            b.samples.clear();
        ASSERT_TRUE(commitZnt(f));
        const MeasurementState &s = modValue;
        SCOPED_TRACE(c.position);
        int marked = 0;
        // Adds the comparison as 0 or 1, counting the pulses in the whole record. A mark put in a
        // wrong row is thus found even when the expected row is right.
        for (int r = 1; r <= s.SignalDataN; ++r)
            marked += s.SignalData(32, r) == 1000;
        const int ends = 2;  // sample 1 and sample N always carry a mark
        EXPECT_EQ(marked, ends + (c.row != 0 ? 1 : 0));
        if (c.row) {
            EXPECT_EQ(s.SignalData(32, c.row), 1000);
        }
        // The two end marks do not switch the channel on. Only a position from the file that falls
        // inside the record does, though type and factor are set in both cases.
        EXPECT_EQ(s.ChannelOn(32), c.row ? 1 : 0);
        EXPECT_EQ(s.ChannelType(32), 3);
        EXPECT_FLOAT_EQ(s.Ku(32), 1.25f);
        EXPECT_EQ(s.SignalData(32, 1), 1000);
    }
}

TEST_F(Foreign, ZntLongRecordKeepsItsTimeBase)
{
    fixtures::ZntFile f = fixtures::zntSample();
    f.N = 65536;
    f.blocks.resize(1);
    f.blocks[0].type = 0;
    f.blocks[0].ku = 1;
    f.blocks[0].samples.clear();
    // Bytes 0 to 99 are all below 128 and so read as 256 to 355. The period of 100 makes it
    // possible to tell which sample landed in a row: row 10000 holds sample 20000, whose byte is
    // 19999 % 100 = 99, so it reads 355.
    for (int s = 0; s < f.N; ++s)
        f.blocks[0].samples.push_back(static_cast<uint8_t>(s % 100));  // sample s + 1 reads 256 + s % 100
    ASSERT_TRUE(commitZnt(f));
    const MeasurementState &s = modValue;
    EXPECT_EQ(s.SignalDataN, 32768);
    EXPECT_EQ(s.FreqDesc, 4096);
    EXPECT_DOUBLE_EQ(s.RecordDuration, 8.0);
    // Row r holds sample 2r (later samples overwrite earlier ones at the same row).
    EXPECT_EQ(s.SignalData(5, 2), 256 + 3);
    EXPECT_EQ(s.SignalData(5, 10000), 256 + 19999 % 100);
    EXPECT_EQ(s.SignalData(5, 32768), 256 + 65535 % 100);
    // The mark of the last sample, 65536, follows the same thinning as the data and falls in row
    // 32768.
    EXPECT_EQ(s.SignalData(32, 32768), 1000);
}

TEST_F(Foreign, ZntLeavesNothingOfTheRecordBefore)
{
    MeasurementState &s = modValue;
    s.SignalDataN = 65536;
    for (int c = 1; c <= 32; ++c)
        for (int r = 1; r <= 65536; r += 97)
            s.SignalData(c, r) = 77;
    s.ChannelOn(9) = 1;
    s.SignalDataN = 1024;  // a smaller record last: its rows end before the next file's
    fixtures::ZntFile f = fixtures::zntSample();
    f.marks = {};
    ASSERT_TRUE(commitZnt(f));
    EXPECT_EQ(s.ChannelOn(9), 0);
    // Channels 5 and 7 carry file samples in rows 1 to 4000 and are left out there, but their
    // padding rows 4001 to 4096 are checked. On channel 32 the two end marks, rows 1 and 4000, are
    // the only values allowed.
    for (int c = 1; c <= 32; ++c)
        for (int r = 1; r <= s.SignalDataN; ++r)
            if (!(c == 5 || c == 7) || r > 4000) {
                ASSERT_EQ(s.SignalData(c, r), (c == 32 && (r == 1 || r == 4000)) ? 1000 : 0) << c << " " << r;
            }
}

// Every row of every channel after a commit, against the rule written out sample by sample: file
// sample k of a channel's last block goes to row zntRow(k) as its code (a later sample wins a
// shared row), every other row is 0 but channel 32's two end marks, and nothing of the record before
// stays, whether it was longer or shorter (its rows past its SignalDataN dirty, as a record cut
// short leaves them).
TEST_F(Foreign, ZntEverySampleInItsRowAndNothingElse)
{
    struct Case {
        int32_t N;
        int32_t previousN;  // SignalDataN of the record before
    };
    const Case cases[] = {
        {16, 32768}, {4000, 32768}, {4000, 100}, {32767, 32768}, {32768, 1024},
        {32769, 32768}, {40000, 4096}, {49153, 32768}, {65535, 32768}, {65536, 100},
    };
    MeasurementState &s = modValue;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.N);
        // Dirties rows 1 to 32768 of every channel before each case, whatever previousN says. For
        // N = 4000 after a record of 100 rows, rows 101 to 4096 must therefore be cleaned by the
        // commit although the record before did not count them as its own.
        std::fill(s.SignalData.data(), s.SignalData.data() + 32 * 32768, int16_t(77));
        s.SignalDataN = c.previousN;
        fixtures::ZntFile f = fixtures::zntSample();
        f.N = c.N;
        f.marks = {};
        f.blocks.resize(3);
        f.blocks[2] = f.blocks[0];  // channel 5 again: the later block's samples stay
        // A different scale for each block, one of them negative, so samples from the wrong block
        // give wrong codes. The largest stays inside 16 bits: 40.5 * 383 / 1.25 * 2.5 = 31023, so
        // clipping cannot hide a difference.
        const float scales[] = {1.3f, -0.77f, 40.5f};
        for (std::size_t b = 0; b < f.blocks.size(); ++b) {
            f.blocks[b].scale = scales[b];
            f.blocks[b].ku = 2.5f;
            f.blocks[b].samples.resize(static_cast<std::size_t>(c.N));
            // Neighbouring bytes differ by 131 or 132 modulo 256, and 17 * b shifts the pattern
            // from block to block. A sample that lands one row off, or comes from another block,
            // therefore shows up in the comparison.
            for (int32_t k = 0; k < c.N; ++k)
                f.blocks[b].samples[static_cast<std::size_t>(k)] = static_cast<uint8_t>((k * 131 + k / 7 + 17 * b) % 256);
        }
        // Parsed here and not through the commitZnt helper, because the expected table needs the
        // time base from the parsed record.
        const std::vector<uint8_t> bytes = fixtures::zntBytes(f);
        vnx::MemorySource source(bytes.data(), bytes.size());
        const vnx::ZntParse p = vnx::parseZnt(source);
        ASSERT_TRUE(p.ok());
        const vnx::ZntTimeBase &t = p.record.time;
        vnx::commitZnt(p.record);
        ASSERT_EQ(s.SignalDataN, t.SignalDataN);

        // One channel and one row more than needed, so that the table takes the same indices from
        // 1 as SignalData. Index 0 stays unused.
        std::vector<std::vector<int16_t>> expected(33, std::vector<int16_t>(static_cast<std::size_t>(t.SignalDataN) + 1, 0));
        expected[32][1] = expected[32][static_cast<std::size_t>(vnx::zntRow(t, c.N, c.N))] = 1000;
        // Block 0 is left out because block 2 has the same channel and the same number of samples,
        // and so overwrites each row that block 0 filled.
        for (const std::size_t b : {std::size_t{1}, std::size_t{2}}) {  // channel 7, then channel 5's last block
            const fixtures::ZntBlock &block = f.blocks[b];
            const float ku = block.type == 1 ? 1.0f : block.ku;
            // Goes through the samples in rising order and simply assigns, so where two samples
            // share a row the later one remains, as the reader must do it.
            for (int32_t k = 1; k <= c.N; ++k) {
                const uint8_t byte = block.samples[static_cast<std::size_t>(k - 1)];
                const int v = byte < 128 ? byte + 256 : byte;
                expected[static_cast<std::size_t>(block.channel)][static_cast<std::size_t>(vnx::zntRow(t, c.N, k))] =
                    vnx::saturatedCode(static_cast<double>(block.scale) * v / 1.25 * ku);
            }
        }
        for (int ch = 1; ch <= 32; ++ch)
            for (int32_t r = 1; r <= t.SignalDataN; ++r)
                ASSERT_EQ(s.SignalData(ch, r), expected[static_cast<std::size_t>(ch)][static_cast<std::size_t>(r)]) << ch << " " << r;
        // Checks the rows behind the new record that belonged to the one before: with N = 4000
        // after 32768 rows these are 4097 to 32768. When the new record is at least as long, the
        // loop does not run.
        for (int ch = 1; ch <= 32; ++ch)
            for (int32_t r = t.SignalDataN + 1; r <= c.previousN; ++r)
                ASSERT_EQ(s.SignalData(ch, r), 0) << ch << " " << r;
    }
}

TEST_F(Foreign, ZntTextsAreCutToTheirLengths)
{
    fixtures::ZntFile f = fixtures::zntSample();
    // 0xC0 is the Cyrillic letter А in the Windows-1251 code page. The XYZ behind the fortieth
    // character must not appear, even though the stated length of 200 would reach past it.
    f.station = std::string(40, '\xc0') + "XYZ";
    f.stationLength = 200;        // above 40: all 40 characters
    f.mode = "\xd5\xd5 \xd0\xc5\xc6\xc8\xcc";
    f.modeLength = 2;
    // The stated length of 5 counts the space, so ВБ ПП stays whole and the rest of the text is
    // dropped.
    f.blocks[0].sensor = "\xc2\xc1 \xcf\xcf junk";
    f.blocks[0].sensorLength = 5;
    ASSERT_TRUE(commitZnt(f));
    EXPECT_EQ(modValue.Station, QString(40, QChar(u'А')));
    EXPECT_EQ(modValue.Mode, QStringLiteral("ХХ"));
    EXPECT_EQ(modValue.SensorName(5), QStringLiteral("ВБ ПП"));
}

// ---- tvl ----

TEST(TvlTimeBase, DerivedFromSpeedAndLineSpacing)
{
    vnx::ForeignRefusal bad;
    // 125 rpm is 125 / 60 = 2.083 Hz. A line spacing of 0.5 Hz needs 2.083 / 0.5 = 4.17
    // revolutions, taken as 4, which last 4 / 2.083 = 1.92 s. From this follow 1024 / 1.92 = 533
    // Hz and a step of 1 / 1.92 = 0.521 Hz, a little coarser than the spacing asked for. The 48
    // poles equal 6000 / 125.
    const vnx::TvlTimeBase t = vnx::tvlTimeBase(125.0f, 0.5f, &bad);
    ASSERT_FALSE(bad);
    EXPECT_EQ(t.NumberRotorRecord, 4);
    EXPECT_NEAR(t.FreqOneGarmonic, 2.083, 0.001);
    EXPECT_EQ(t.Polus, 48);
    EXPECT_DOUBLE_EQ(t.RecordDuration, 1.92);
    EXPECT_EQ(t.FreqDesc, 533);
    EXPECT_NEAR(t.StepDesc, 0.521, 0.001);
}

TEST_F(Foreign, TvlBlocksTrailerAndScaling)
{
    // This format has three probes to a channel, so channel 7, probe 3 is at index 6 * 3 + 2 = 20.
    // A fourth probe does not exist in the file and must read -1.
    fixtures::TvlFile f = fixtures::tvlSample();
    f.types[2] = 3;          // channel 3's block is present and its type says tachometer
    f.probe[0] = 7.5f;       // channel 1, probe 1
    f.probe[20] = 9.0f;      // channel 7, probe 3
    f.remark30 = 83.3f;
    f.runout = 0.125f;
    f.agregat = 6;
    ASSERT_TRUE(commitTvl(f));
    const MeasurementState &s = modValue;
    EXPECT_EQ(s.FirstChannelActive, 1);
    for (int c = 1; c <= 32; ++c) {
        EXPECT_EQ(s.ChannelOn(c), c <= 3 || c == 32 ? 1 : 0) << c;
        EXPECT_EQ(s.Active(c), c == 1 ? 1 : 0) << c;
    }
    EXPECT_EQ(s.Station, QStringLiteral("Волжская"));
    EXPECT_EQ(s.Mode, QStringLiteral("Ном"));
    EXPECT_EQ(s.Agregat, 6);
    EXPECT_EQ(s.SensorName(2), QStringLiteral("ВБ"));
    EXPECT_EQ(s.ChannelType(1), 2);
    EXPECT_EQ(s.ChannelType(3), 3);
    EXPECT_EQ(s.ChannelType(32), 3);
    EXPECT_FLOAT_EQ(s.Ku(2), 2.0f);
    EXPECT_FLOAT_EQ(s.ProbeFreq(1, 1), 7.5f);
    EXPECT_FLOAT_EQ(s.ProbeFreq(3, 7), 9.0f);
    EXPECT_FLOAT_EQ(s.ProbeFreq(4, 1), -1.0f);
    // The single value remark30 fills remarks 8 and 9, and the shaft runout goes to remark 27
    // behind a fixed text.
    EXPECT_EQ(s.Remark(8), QStringLiteral("83,3"));
    EXPECT_EQ(s.Remark(9), QStringLiteral("83,3"));
    EXPECT_EQ(s.Remark(27), QStringLiteral("Биение вала: 0,125"));
    // raw / A / 1.25 * Ku: channel c, sample k holds (3(k-1) + c) % 256, A = 2.
    for (int c = 1; c <= 3; ++c)
        for (int k : {1, 2, 300, 1024}) {
            // Example for channel 2, sample 300: (3 * 299 + 2) % 256 = 131, and 131 / 2 / 1.25 * 2
            // = 104.8, stored as 105. Channel 3 goes through the same formula although its type
            // says tachometer.
            const double raw = (3 * (k - 1) + c) % 256;
            EXPECT_EQ(s.SignalData(c, k), std::nearbyint(raw / 2.0 / 1.25 * f.ku[static_cast<std::size_t>(c - 1)]))
                << c << " " << k;
        }
    EXPECT_EQ(s.SignalDataN, 1024);
    EXPECT_EQ(s.NumberRotorRecord, 4);
    EXPECT_EQ(s.Polus, 48);
    EXPECT_DOUBLE_EQ(s.RecordDuration, 1.92);
    EXPECT_EQ(s.FreqDesc, 533);
    EXPECT_NEAR(s.StepDesc, 0.521, 0.001);
    EXPECT_NEAR(s.FreqOneGarmonic, 2.083, 0.001);
    EXPECT_DOUBLE_EQ(s.FreqRotorN, 125.0);
    EXPECT_EQ(s.SignalEnd, 1024);
    EXPECT_EQ(s.ViewStyle, 1);
}

TEST_F(Foreign, TvlTextsMarksDatesAndCodes)
{
    // The lambdas capture nothing and so convert to plain function pointers. A check sees only the
    // state, not the file that was written, so the values it expects are spelled out in the case.
    struct Case {
        const char *what;
        void (*change)(fixtures::TvlFile &);
        void (*check)(const MeasurementState &);
    };
    const Case cases[] = {
        {"35-character station without NUL",
         [](fixtures::TvlFile &f) {
             f.station = std::string(35, '\xc0') + std::string(46, 'Z');
             f.types[0] = 4;
         },
         [](const MeasurementState &s) {
             EXPECT_EQ(s.Station, QString(35, QChar(u'А')));
             EXPECT_EQ(s.ChannelType(1), 4);
         }},
        {"56-character regime",
         [](fixtures::TvlFile &f) { f.mode = std::string(56, '\xd0'); },
         [](const MeasurementState &s) { EXPECT_EQ(s.Mode, QString(56, QChar(u'Р'))); }},
        {"positions 1000, 1100, 1200",
         [](fixtures::TvlFile &f) {
             f.marks = {};
             // Marks are counted from the first position: 1100 and 1200 land in rows 100 and 200.
             // The first position itself would be row 0 and leaves no pulse, hence two marks from
             // three positions.
             f.marks[0] = 1000, f.marks[1] = 1100, f.marks[2] = 1200;
         },
         [](const MeasurementState &s) {
             int marked = 0;
             for (int k = 1; k <= 1024; ++k)
                 marked += s.SignalData(32, k) == 1000;
             EXPECT_EQ(marked, 2);
             EXPECT_EQ(s.SignalData(32, 100), 1000);
             EXPECT_EQ(s.SignalData(32, 200), 1000);
         }},
        {"differences past 32 bits",
         [](fixtures::TvlFile &f) {
             f.marks = {};
             f.marks[0] = std::numeric_limits<int32_t>::max();
             // The true difference is far below zero and gives no row. Computed in 32 bits it
             // would wrap to 101, a valid row, which is why the check looks at that row in
             // particular.
             f.marks[1] = std::numeric_limits<int32_t>::min() + 100;  // wraps to 101 in 32 bits
         },
         [](const MeasurementState &s) {
             EXPECT_EQ(s.ChannelOn(32), 0);
             EXPECT_EQ(s.SignalData(32, 101), 0);
         }},
        {"date D1 day, D2 month",
         [](fixtures::TvlFile &) {},
         [](const MeasurementState &s) {
             EXPECT_EQ(oledate::toDateTime(s.FileDateTime),
                       QDateTime(QDate(2007, 3, 5), QTime(14, 30, 15)));
         }},
        {"the last block's date",
         [](fixtures::TvlFile &f) { f.blocks[2].d1 = 31, f.blocks[2].d2 = 12, f.blocks[2].year = 2010; },
         [](const MeasurementState &s) { EXPECT_EQ(oledate::toDateTime(s.FileDateTime).date(), QDate(2010, 12, 31)); }},
        {"divisor 0",
         [](fixtures::TvlFile &f) {
             f.blocks[0].divisor = 0;
             f.blocks[0].samples[0] = 0;
         },
         [](const MeasurementState &s) {
             EXPECT_EQ(s.SignalData(1, 1), 0);       // 0 / 0
             EXPECT_EQ(s.SignalData(1, 2), 32767);   // held, not wrapped
         }},
        {"seven blocks, trailer right behind",
         [](fixtures::TvlFile &f) {
             // Seven is the highest channel number a block can carry. With all seven present the
             // reader has to stop by count, since the first byte of the trailer, 3, would
             // otherwise pass for another block.
             f.blocks.resize(7, f.blocks[0]);
             for (int c = 1; c <= 7; ++c)
                 f.blocks[static_cast<std::size_t>(c - 1)].channel = c;
             f.station = "\x03\xc0";  // begins with a byte that would name a channel
         },
         [](const MeasurementState &s) {
             EXPECT_EQ(s.ChannelOn(7), 1);
             EXPECT_EQ(s.Station, QStringLiteral("\x03") + QStringLiteral("А"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh sample file, so changes do not add up. The state is not
        // reset in between, and each commit follows that of the case before.
        fixtures::TvlFile f = fixtures::tvlSample();
        c.change(f);
        ASSERT_TRUE(commitTvl(f));
        c.check(modValue);
    }
}

TEST_F(Foreign, TvlImpossibleDateKeepsTheDefault)
{
    fixtures::TvlFile f = fixtures::tvlSample();
    // All blocks get month 13, because the date is taken from the last block and no other block
    // should offer a valid one.
    for (auto &b : f.blocks)
        b.d2 = 13;
    // The default is the current time, so it is bracketed by one reading before the commit and one
    // after it. Dates count in days, and 1.0 / 86400 allows one second on either side for
    // rounding.
    const double before = oledate::now();
    ASSERT_TRUE(commitTvl(f));
    EXPECT_GE(modValue.FileDateTime, before - 1.0 / 86400);
    EXPECT_LE(modValue.FileDateTime, oledate::now() + 1.0 / 86400);
}

// ---- The readers through the file system ----

TEST_F(Foreign, ReadersOpenTheirFilesAndCutToWholeRevolutions)
{
    MeasurementState &s = modValue;
    // Has to be set before the reading, because the readers look for the pulses and cut the record
    // in the same call. 500 lies halfway up a pulse of 1000, and it is set once for both files.
    s.OtmetchickLevel = 500;  // the pulses of 1000 on channel 32
    s.OtmetchickDirect = 1;
    s.PathFileData = put("a.znt", fixtures::zntBytes(fixtures::zntSample()));
    ASSERT_TRUE(modFileZNT::ReadZntFile());
    EXPECT_EQ(s.SensorName(5), QStringLiteral("ВБ ПП"));
    EXPECT_EQ(s.ChannelOn(5), 1);
    // Marks bound the revolutions, so 11 marks enclose 10 whole ones.
    EXPECT_EQ(s.MarkCount, 11);
    EXPECT_EQ(s.NumberRotorCut, 10);

    fixtures::TvlFile t = fixtures::tvlSample();
    s.PathFileData = put("b.tvl", fixtures::tvlBytes(t));
    ASSERT_TRUE(modFileTVL::ReadTvlFile());
    // Channel 5 was on after the znt file and has no block in this one, so reading one format
    // after another must switch it off.
    EXPECT_EQ(s.ChannelOn(5), 0);
    EXPECT_EQ(s.ChannelOn(2), 1);
    EXPECT_EQ(s.Station, QStringLiteral("Волжская"));
    EXPECT_EQ(s.MarkCount, 4);       // at 256, 512, 768 and 1024: three whole revolutions
    EXPECT_EQ(s.NumberRotorCut, 3);
}

TEST_F(Foreign, RefusedFilesGetTheirMessageAndLeaveTheState)
{
    using Z = fixtures::ZntFile;
    using T = fixtures::TvlFile;
    // Starts from a valid file and changes only what the case names, so the refusal can be put
    // down to that change.
    auto znt = [](void (*change)(Z &)) {
        Z f = fixtures::zntSample();
        change(f);
        return fixtures::zntBytes(f);
    };
    auto tvl = [](void (*change)(T &)) {
        T f = fixtures::tvlSample();
        change(f);
        return fixtures::tvlBytes(f);
    };
    // Takes the vector by value and shortens the copy from its end. One missing byte is enough for
    // a file to count as too short.
    auto cut = [](std::vector<uint8_t> b, std::size_t bytes) {
        b.resize(b.size() - bytes);
        return b;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        QString text;
    };
    const QString znt16 = QStringLiteral("Файл ЗИНТАР-16 повреждён (");
    const QString tvl8 = QStringLiteral("Файл ТОРВИЛ-8 повреждён (");
    // The expected texts are parts of the message, which also names the path. In slow.znt, 10
    // revolutions at 0.001 Hz last 10000 s, and 4000 samples in that time round to 0 Hz. In
    // nbig.znt the count is one above 1048576, and the message shows that it is judged before the
    // missing data is noticed. In c8.tvl a channel number above 7 in the first place ends the list
    // of blocks, so none is found.
    const Case cases[] = {
        {"h.znt", std::vector<uint8_t>(1000, 1), QStringLiteral("Файл ЗИНТАР-16 короче своего заголовка и блоков данных!")},
        {"b.znt", cut(znt([](Z &) {}), 1), QStringLiteral("короче своего заголовка")},
        {"k.znt", znt([](Z &f) { f.blockCount = 0; }), znt16 + QStringLiteral("нет ни одного блока данных)")},
        {"c0.znt", znt([](Z &f) { f.blocks[0].channel = 0; }), znt16 + QStringLiteral("номер канала 0)")},
        {"c33.znt", znt([](Z &f) { f.blocks[1].channel = 33; }), znt16 + QStringLiteral("номер канала 33)")},
        {"t.znt", znt([](Z &f) { f.blocks[1].type = 10; }), znt16 + QStringLiteral("тип канала 7: 10)")},
        {"n0.znt", znt([](Z &f) { f.N = 0; }), znt16 + QStringLiteral("число отсчётов 0)")},
        {"nbig.znt", znt([](Z &f) { f.N = 1048577, f.blocks.clear(), f.blockCount = 1; }),
         znt16 + QStringLiteral("число отсчётов 1048577)")},
        {"f0.znt", znt([](Z &f) { f.f = 0; }), znt16 + QStringLiteral("частота вращения 0 Гц)")},
        {"fneg.znt", znt([](Z &f) { f.f = -1.5f; }), znt16 + QStringLiteral("частота вращения -1,5 Гц)")},
        {"fnan.znt", znt([](Z &f) { f.f = kNaN; }), znt16 + QStringLiteral("частота вращения")},
        {"r0.znt", znt([](Z &f) { f.revolutions = 0; }), znt16 + QStringLiteral("число оборотов 0)")},
        {"slow.znt", znt([](Z &f) { f.f = 0.001f; }), znt16 + QStringLiteral("частота дискретизации 0 Гц)")},
        {"fast.znt", znt([](Z &f) { f.f = 1e30f, f.revolutions = 1; }), znt16 + QStringLiteral("частота дискретизации")},
        {"h.tvl", std::vector<uint8_t>(556, 1), QStringLiteral("Файл ТОРВИЛ-8 короче своего заголовка и блоков данных!")},
        {"b.tvl", cut(tvl([](T &f) { f.station.clear(), f.types = {}, f.ku = {}; }), 117), QStringLiteral("короче")},
        {"tr.tvl", cut(tvl([](T &) {}), 1), QStringLiteral("короче")},
        {"nb.tvl", tvl([](T &f) { f.blocks.clear(); }), tvl8 + QStringLiteral("нет ни одного блока данных)")},
        {"c8.tvl", tvl([](T &f) { f.blocks[0].channel = 8; }), tvl8 + QStringLiteral("нет ни одного блока данных)")},
        {"s0.tvl", tvl([](T &f) { f.freqRotorN = 0; }), tvl8 + QStringLiteral("номинальная частота вращения 0 об/мин)")},
        {"snan.tvl", tvl([](T &f) { f.freqRotorN = kNaN; }), tvl8 + QStringLiteral("номинальная частота вращения")},
        {"d0.tvl", tvl([](T &f) { f.lineSpacing = 0; }), tvl8 + QStringLiteral("шаг спектральных линий 0 Гц)")},
        {"dneg.tvl", tvl([](T &f) { f.lineSpacing = -0.5f; }), tvl8 + QStringLiteral("шаг спектральных линий -0,5 Гц)")},
        {"t.tvl", tvl([](T &f) { f.types[6] = 12; }), tvl8 + QStringLiteral("тип канала 7: 12)")},
        {"p0.tvl", tvl([](T &f) { f.freqRotorN = 1e6f; }), tvl8 + QStringLiteral("частота дискретизации")},  // 0 poles
        {"r0.tvl", tvl([](T &f) { f.lineSpacing = 100; }), tvl8 + QStringLiteral("частота дискретизации")},  // 0 revolutions
    };
    MeasurementState &s = modValue;
    someMeasurement();
    const QString kept = put("kept.vnx", {1});
    s.PathFileData = kept;
    // Taken after the path is set to kept, so the comparisons below are valid only while that same
    // path is in place.
    const QByteArray before = dftest::fingerprint(s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = put(c.name, c.bytes);
        s.PathFileData = path;
        // A new object for each file, so the count of one message below refers to this refusal
        // alone.
        ScriptedDialogs boxes;
        boxes.expectMessage(c.text);
        const bool read = path.endsWith(QLatin1String("znt")) ? modFileZNT::ReadZntFile() : modFileTVL::ReadTvlFile();
        EXPECT_FALSE(read);
        // Fatal on purpose: the lines below read messages()[0], which does not exist when no box
        // was shown.
        ASSERT_EQ(boxes.messages().size(), 1);
        EXPECT_EQ(boxes.messages()[0].title, QStringLiteral("Ошибка"));
        EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbCritical);
        EXPECT_TRUE(boxes.messages()[0].text.contains(path));
        // The test itself changed the path, so it is put back before the fingerprint is compared.
        // Otherwise the difference could come from the test and not from the reader.
        s.PathFileData = kept;
        EXPECT_TRUE(dftest::fingerprint(s) == before);
        // Checks a sample directly, next to the fingerprint: the last row of channel 2 as
        // someMeasurement filled it.
        EXPECT_EQ(s.SignalData(2, 2048), 2048);
    }
    // Not a file at all.
    s.PathFileData = dir.path() + QStringLiteral("/missing.znt");
    ScriptedDialogs boxes;
    boxes.expectMessage(QStringLiteral("Невозможно открыть файл!"));
    // A path with no file behind it fails before there are any bytes to parse, and so gets the
    // message about opening and not one about damage.
    EXPECT_FALSE(modFileZNT::ReadZntFile());
}

} // namespace
