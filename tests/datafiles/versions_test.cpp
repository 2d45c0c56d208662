// Reading every format version into the state, the defaults of the fields a version lacks, the
// continuous-record sizing, and the refusal of hostile files.
#include "datafiles/loader.h"
#include "datafiles/versions.h"
#include "tests/datafiles/fixtures.h"
#include "tests/datafiles/support.h"

#include <QVariant>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using dftest::cp;
using dftest::loadBytes;

namespace {

class Loading : public ::testing::Test {
protected:
    // Tests that load several files in a loop also call this directly, so that each pass starts
    // from the same earlier state and not from what the previous file left.
    void SetUp() override
    {
        resetMeasurementState();
        // What the state held before the open (the defaults of missing fields derive from it).
        modValue.Polus = 48;
        // With the 48 poles above this gives the speed expected where a file carries none: 60 x 50
        // / (48 / 2) = 125 rpm.
        modValue.FreqSety = 50;
        modValue.FreqDesc = 2000;
        // A window of two rows that is narrower than the records loaded: an ordinary record
        // replaces it by 1..64, while a continuous one may keep it, depending on the rows of its
        // page.
        modValue.SignalBegin = 5;
        modValue.SignalEnd = 6;
    }
};

// One row of the version table. Both functions return a QVariant, so numbers, flags and strings go
// through the same comparison, and the expected value is worked out from the minor version being
// loaded.
struct Check {
    const char *name;
    std::function<QVariant(const MeasurementState &)> get;
    std::function<QVariant(int version)> expected;
};

// Picks the file's value from the version that introduced the field onwards, the default before
// it: since(2, 3, 1000, 2000) is 2000, since(3, 3, 1000, 2000) is 1000.
QVariant since(int v, int first, QVariant file, QVariant absent) { return v >= first ? file : absent; }

} // namespace

TEST_F(Loading, EveryVersionMapsItsFieldsAndDefaultsTheRest)
{
    // A reference to the global state, so the getters see the result of each load in the loop
    // below.
    const MeasurementState &s = modValue;
    // The name comes back with the blanks that fill its field of 25 characters; the loader is
    // expected not to trim them.
    const QString solidName = QStringLiteral("record01").leftJustified(25, u' ');
    // Most rows change once, at the version that brought the field. The FFT sizes change twice:
    // below 5 all three are 1048576, version 5 has one size (8192) that serves for all, and from 6
    // on the last two have their own, 4096 and 2048. A new field in the format needs its row here
    // with both the file's value and the default.
    const std::vector<Check> checks = {
        {"FileVersionMinor", [](auto &s) { return s.FileVersionMinor; }, [](int v) { return v; }},
        {"Station", [](auto &s) { return s.Station; }, [](int) { return QStringLiteral("Красноярская ГЭС"); }},
        {"Mode", [](auto &s) { return s.Mode; }, [](int) { return QStringLiteral("Холостой ход"); }},
        {"StepDesc", [](auto &s) { return s.StepDesc; }, [](int) { return 0.125; }},
        {"RecordDuration", [](auto &s) { return s.RecordDuration; }, [](int) { return 0.0625; }},
        {"Imposition", [](auto &s) { return s.Imposition; }, [](int) { return true; }},
        {"FirstChannelActive", [](auto &s) { return s.FirstChannelActive; }, [](int) { return 2; }},
        {"FreqDescR", [](auto &s) { return s.FreqDescR; }, [](int v) { return since(v, 3, 1000, 2000); }},
        // 50 Hz and 48 poles of the previous state: 125 rpm.
        {"FreqRotorN", [](auto &s) { return s.FreqRotorN; }, [](int v) { return since(v, 3, 136.25, 125.0); }},
        {"FreqOneGarmonic", [](auto &s) { return s.FreqOneGarmonic; }, [](int v) { return since(v, 3, 2.25, 125.0 / 60); }},
        {"BlockSizeFFT", [](auto &s) { return s.BlockSizeFFT; }, [](int v) { return since(v, 5, 8192, 1048576); }},
        {"BlockSizeFFTa", [](auto &s) { return s.BlockSizeFFTa; },
         [](int v) { return v == 5 ? 8192 : since(v, 6, 4096, 1048576).toInt(); }},
        {"BlockSizeFFTr", [](auto &s) { return s.BlockSizeFFTr; },
         [](int v) { return v == 5 ? 8192 : since(v, 6, 2048, 1048576).toInt(); }},
        {"Place(3)", [](auto &s) { return s.Place(3); }, [](int) { return QStringLiteral("Place 03"); }},
        {"Ku(1)", [](auto &s) { return s.Ku(1); }, [](int) { return 1.5f; }},
        {"Ku(2) of a mark channel", [](auto &s) { return s.Ku(2); }, [](int) { return 1.25f; }},
        {"Zero(1)", [](auto &s) { return s.Zero(1); }, [](int v) { return since(v, 10, -1, 0); }},
        {"KS(1)", [](auto &s) { return s.KS(1); }, [](int v) { return since(v, 1, 1001.5f, 0.0f); }},
        {"ChannelColor(32)", [](auto &s) { return s.ChannelColor(32); }, [](int) { return 0x010203 * 32; }},
        {"ChannelVolume(3)", [](auto &s) { return s.ChannelVolume(3); }, [](int v) { return since(v, 2, 3, 0); }},
        {"SensorName(1)", [](auto &s) { return s.SensorName(1); }, [](int v) { return since(v, 4, QStringLiteral("Sensor 01"), QString()); }},
        {"ChannelY(1)", [](auto &s) { return s.ChannelY(1); }, [](int v) { return since(v, 5, 101, 1000000); }},
        {"ChannelYm(32)", [](auto &s) { return s.ChannelYm(32); }, [](int v) { return since(v, 5, 64, -1); }},
        {"ChannelDifferential", [](auto &s) { return s.ChannelDifferential; }, [](int v) { return since(v, 11, 1, 0); }},
        {"ProbeFreq(5,1)", [](auto &s) { return s.ProbeFreq(5, 1); }, [](int) { return 105.5f; }},
        {"ProbeFreq(6,1)", [](auto &s) { return s.ProbeFreq(6, 1); }, [](int v) { return since(v, 8, 106.5f, -1.0f); }},
        {"ProbeFreq(7,32)", [](auto &s) { return s.ProbeFreq(7, 32); }, [](int v) { return since(v, 8, 3207.5f, -1.0f); }},
        {"ProbeFreq(1,32)", [](auto &s) { return s.ProbeFreq(1, 32); }, [](int) { return 3201.5f; }},
        {"Filter(3,32)", [](auto &s) { return s.Filter(3, 32); }, [](int) { return 323.25f; }},
        {"Filter(4,1)", [](auto &s) { return s.Filter(4, 1); }, [](int v) { return since(v, 9, 14.25f, -1.0f); }},
        {"InputMode", [](auto &s) { return s.InputMode; }, [](int v) { return since(v, 2, 3, 0); }},
        {"SynchroAdType", [](auto &s) { return s.SynchroAdType; }, [](int v) { return since(v, 2, 1, 0); }},
        {"SynchroAdMode", [](auto &s) { return s.SynchroAdMode; }, [](int v) { return since(v, 2, 1, 0); }},
        {"SynchroAdChannel", [](auto &s) { return s.SynchroAdChannel; }, [](int v) { return since(v, 2, 5, 32); }},
        {"SynchroAdPorog", [](auto &s) { return s.SynchroAdPorog; }, [](int v) { return since(v, 2, -300, 1000); }},
        {"ViewStyle", [](auto &s) { return s.ViewStyle; }, [](int v) { return since(v, 6, 4, 1); }},
        {"E140SerialNumber", [](auto &s) { return s.E140SerialNumber; },
         [](int v) { return since(v, 7, QStringLiteral("1E140-0042"), QStringLiteral("?")); }},
        {"SolidFileName", [](auto &s) { return s.SolidFileName; },
         [&](int v) { return since(v, 11, solidName, QStringLiteral("Varnetrix")); }},
        {"FreqADC", [](auto &s) { return s.FreqADC; }, [](int v) { return since(v, 11, 100000, 32000); }},
        {"SolidRecordLoaded", [](auto &s) { return s.SolidRecordLoaded; }, [](int) { return false; }},
        {"Remark(0)", [](auto &s) { return s.Remark(0); }, [](int) { return QStringLiteral("0"); }},
        {"Remark(26)", [](auto &s) { return s.Remark(26); }, [](int) { return QStringLiteral("286"); }},
        {"Remark(27)", [](auto &s) { return s.Remark(27); }, [](int) { return QStringLiteral("Замечание: free text"); }},
        {"MarkerN", [](auto &s) { return s.MarkerN; }, [](int v) { return since(v, 12, 3, 0); }},
        {"MarkerRemark(2)", [](auto &s) { return s.MarkerRemark(2); },
         [](int v) { return since(v, 12, QStringLiteral("Marker 2").leftJustified(50, u' '), QString(50, u' ')); }},
        {"MarkerShift(3)", [](auto &s) { return s.MarkerShift(3); }, [](int v) { return since(v, 12, 45, 0); }},
        {"ChannelOnCount", [](auto &s) { return s.ChannelOnCount; }, [](int) { return 3; }},
        {"SignalDataN", [](auto &s) { return s.SignalDataN; }, [](int) { return 64; }},
        {"SignalBegin", [](auto &s) { return s.SignalBegin; }, [](int) { return 1; }},
        {"SignalEnd", [](auto &s) { return s.SignalEnd; }, [](int) { return 64; }},
        {"first sample", [](auto &s) { return s.SignalData(1, 1); }, [](int) { return fixtures::code(1, 1); }},
        {"last sample", [](auto &s) { return s.SignalData(3, 64); }, [](int) { return fixtures::code(3, 64); }},
    };

    for (int v = 0; v <= 12; ++v) {
        // Adds the version to each failure message, as the row's name alone does not tell which
        // pass failed.
        SCOPED_TRACE("version " + std::to_string(v));
        // The defaults derive from the state before the open, so the state is set again for every
        // version; otherwise a value loaded in the previous pass could pass for a default.
        SetUp();
        fixtures::VnxFile f = fixtures::sample(v);
        // Set for all versions, although only 11 and later are expected to return it; the older
        // ones must come out with 0.
        f.ChannelDifferential = 1;
        const vnx::LoadResult r = loadBytes(fixtures::fileBytes(f));
        // Stops the test here, since after a refusal every row of the table would fail without
        // saying more.
        ASSERT_TRUE(r.ok()) << static_cast<int>(r.refusal.problem);
        EXPECT_EQ(r.dataOffset, fixtures::headerSize(v));
        for (const Check &c : checks)
            EXPECT_EQ(c.get(s), c.expected(v)) << c.name;
    }
}

TEST_F(Loading, VersionZeroBodyStartsBehindItsHeader)
{
    fixtures::VnxFile f = fixtures::sample(0, 2, 32768);
    const auto bytes = fixtures::fileBytes(f);
    // Checks the fixture before the loader: 5238 bytes of header and 2 channels x 32768 codes x 2
    // bytes make 136310.
    ASSERT_EQ(bytes.size(), 5238u + 2 * 32768 * 2);
    ASSERT_TRUE(loadBytes(bytes).ok());
    EXPECT_EQ(modValue.SignalDataN, 32768);
    // The first code of the first channel and the last code of the second pin both ends of the
    // body; a start displaced by even one code would spoil them.
    EXPECT_EQ(modValue.SignalData(1, 1), fixtures::code(1, 1));
    EXPECT_EQ(modValue.SignalData(2, 32768), fixtures::code(2, 32768));
    // Version 0 has no such coefficients, so this must be the default and not bytes of the samples
    // taken for a longer header.
    EXPECT_EQ(modValue.KS(7), 0);
}

TEST_F(Loading, KeptProbeAndFilterTablesLoseOnlyTheirLastEntries)
{
    // Fills both tables with values that do not occur in the checked entries of the sample, so a
    // kept entry can be told from a loaded one.
    for (long c = 1; c <= 32; ++c) {
        for (long k = 1; k <= 7; ++k)
            modValue.ProbeFreq(k, c) = 7;
        for (long k = 1; k <= 4; ++k)
            modValue.Filter(k, c) = 4;
    }
    // With these two flags the load keeps the tables of the state in place of the file's. The last
    // entries (6 and 7 of the probes, 4 of the filters) still become -1, although a version 12
    // file carries values for them.
    modValue.SaveProbe = true;
    modValue.SaveFilter = true;
    ASSERT_TRUE(loadBytes(fixtures::fileBytes(fixtures::sample(12))).ok());
    EXPECT_EQ(modValue.ProbeFreq(5, 9), 7);
    EXPECT_EQ(modValue.ProbeFreq(6, 9), -1);
    EXPECT_EQ(modValue.ProbeFreq(7, 9), -1);
    EXPECT_EQ(modValue.Filter(3, 9), 4);
    EXPECT_EQ(modValue.Filter(4, 9), -1);
}

TEST_F(Loading, OffChannelsAreClearedAndLaterSamplesKeepTheirCodes)
{
    // Marks 100 rows more than the record has, so that the test sees both what the load clears and
    // where it stops.
    for (long s = 1; s <= 1100; ++s)
        for (long c = 1; c <= 32; ++c)
            modValue.SignalData(c, s) = 77;
    fixtures::VnxFile f = fixtures::sample(12, 2, 1000);
    f.ChannelOn[0] = 0;  // channels 2 and 3 stored, in that order
    f.ChannelOn[2] = 1;
    // The body is rebuilt by planes: all 1000 codes of channel 2, then all of channel 3. The order
    // must follow the channels that are on, as the loader assigns the planes in that order.
    f.body.clear();
    for (int c : {2, 3})
        for (int s = 1; s <= 1000; ++s)
            f.body.push_back(fixtures::code(c, s));
    ASSERT_TRUE(loadBytes(fixtures::fileBytes(f)).ok());
    // Channel 1 is off in the file: nothing of the samples before shows through it.
    for (int s : {1, 10, 1000})
        EXPECT_EQ(modValue.SignalData(1, s), 0) << s;
    // A channel off in the file is cleared over the record's rows wherever it stands, the last one
    // included.
    EXPECT_EQ(modValue.SignalData(32, 500), 0);
    for (int s : {1, 512, 513, 1000}) {
        EXPECT_EQ(modValue.SignalData(2, s), fixtures::code(2, s)) << s;
        EXPECT_EQ(modValue.SignalData(3, s), fixtures::code(3, s)) << s;
    }
    // Row 1001 lies behind the record of 1000, so the old code stays.
    EXPECT_EQ(modValue.SignalData(2, 1001), 77);
}

TEST_F(Loading, DifferentialFileCountsOnlyTheFirstSixteenChannels)
{
    fixtures::VnxFile f = fixtures::sample(12, 2, 64);
    // The array counts from 0 and the state from 1: index 19 here is ChannelOn(20) below.
    f.ChannelDifferential = 1;
    f.ChannelOn[19] = 1;  // channel 20: not an input with 16 differential inputs
    ASSERT_TRUE(loadBytes(fixtures::fileBytes(f)).ok());
    // The body holds two planes of 64 codes. Counting channel 20 as a third would ask for 128
    // bytes more than the file has.
    EXPECT_EQ(modValue.ChannelOnCount, 2);
    // The flag itself is loaded as it stands; only the count leaves the channel out.
    EXPECT_EQ(modValue.ChannelOn(20), 1);
}

TEST(SolidSizing, PagesFromTheFileLength)
{
    struct Case {
        int channels;
        int64_t samplesBytes;  // bytes behind the header
        int32_t rows;
        int32_t pages;
        double samples;
    };
    // A page has the smallest power of two above the number of frames, but at most 1048576 rows:
    // 32768 frames give 65536 rows, 2 frames give 4. Beyond the limit the pages grow in number,
    // rounded up, so one frame more than 1048576 makes a second page. The LL in the last row is
    // needed because the product does not fit 32 bits.
    const Case cases[] = {
        {1, 2 * 32768, 65536, 1, 32768},
        {1, 2 * 40000, 65536, 1, 40000},
        {1, 2 * 1048576, 1048576, 1, 1048576},
        {1, 2 * 1048577, 1048576, 2, 1048577},
        {2, 8, 4, 1, 2},
        {3, 2 * 3 * 2 + 2, 4, 1, 14.0 / 6},              // ends inside a frame
        {2, 2LL * 2 * 1048576 * 3000, 1048576, 3000, 1048576.0 * 3000},  // 12 GiB
    };
    for (const Case &c : cases) {
        MeasurementState &s = modValue;
        s.ChannelOnCount = c.channels;
        // A page number left from an earlier record, to show that the sizing goes back to page 1.
        s.BlockNumber = 9;
        vnx::sizeSolidBlocks(s, 14173 + c.samplesBytes, 14173);
        EXPECT_EQ(s.SignalDataN, c.rows) << c.samplesBytes;
        EXPECT_EQ(s.BlockCount, c.pages) << c.samplesBytes;
        // The length is the bytes divided by the bytes of a frame, with its fraction kept: 14
        // bytes of 3 channels are 14 / 6 frames, about 2.33.
        EXPECT_DOUBLE_EQ(s.SolidSamples, c.samples);
        EXPECT_EQ(s.SolidDataOffset, 14173);
        EXPECT_EQ(s.BlockNumber, 1);
    }
    // Pages count from 1, so page 3000 has 2999 whole pages before it, each of 1048576 rows x 2
    // channels x 2 bytes. The result is above 12 thousand million and needs 64-bit arithmetic all
    // the way.
    EXPECT_EQ(vnx::solidPageOffset(14173, 3000, 1048576, 2), 14173 + 2999LL * 1048576 * 2 * 2);
}

TEST_F(Loading, ContinuousRecordTakesItsLengthAndRateFromTheFile)
{
    struct Case {
        int version, channels, freqADC, frames;
        int32_t freqDesc, rows;
    };
    // The converter's rate is shared among the channels and rounded: 32000 / 3 gives 10667, 100000
    // / 4 gives 25000. The rows follow the sizing rule above: 2 frames give 4 rows, 5 frames give
    // 8.
    for (const Case &c : {Case{12, 3, 32000, 2, 10667, 4}, Case{11, 4, 100000, 5, 25000, 8}}) {
        SetUp();
        // A mark to show that the load reads no samples of a continuous record: the body is all
        // ones, so any reading would replace the 55.
        modValue.SignalData(1, 1) = 55;
        fixtures::VnxFile f = fixtures::sample(c.version, c.channels, 0);
        f.SolidMode = -1;
        // An ordinary record with this count would be refused, as the limit is 1048576.
        f.SignalDataN = 999999999;  // does not describe a continuous record
        f.FreqADC = c.freqADC;
        f.body.assign(static_cast<std::size_t>(c.frames * c.channels), 1);
        const vnx::LoadResult r = loadBytes(fixtures::fileBytes(f));
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.continuous);
        EXPECT_TRUE(modValue.SolidRecordLoaded);
        EXPECT_EQ(modValue.FreqDesc, c.freqDesc);
        EXPECT_EQ(modValue.FreqDescR, c.freqDesc);
        EXPECT_EQ(modValue.SignalDataN, c.rows);
        EXPECT_EQ(modValue.BlockCount, 1);
        EXPECT_EQ(modValue.SolidDataOffset, fixtures::headerSize(c.version));
        // The page itself is the page reader's; the window 5..6 stays while it lies inside the
        // page (8 rows) and becomes the whole page when it would pass its end (4 rows).
        EXPECT_EQ(modValue.SignalBegin, c.rows >= 6 ? 5 : 1);
        EXPECT_EQ(modValue.SignalEnd, c.rows >= 6 ? 6 : c.rows);
        EXPECT_EQ(modValue.SignalData(1, 1), 55);
    }
}

TEST_F(Loading, MagicIsTheProductWordBetweenBlanks)
{
    // The word must be exact in its letter case and stand with one blank before or behind it; a
    // tab or another sign in the blank's place is not accepted.
    const std::pair<const char *, bool> cases[] = {
        {"Varnetrix ", true}, {" Varnetrix", true}, {"varnetrix ", false}, {"VARNETRIX ", false},
        {"Varnetrix!", false}, {"Varnetrix\t", false}, {"Varnetri  ", false}, {"\0arnetrix ", false},
    };
    for (const auto &[magic, ok] : cases) {
        fixtures::VnxFile f = fixtures::sample(12);
        // The length is given because one case begins with a zero byte, which would otherwise end
        // the string at once. Every text here must therefore have ten characters.
        f.magic.assign(magic, 10);
        const vnx::LoadResult r = loadBytes(fixtures::fileBytes(f));
        EXPECT_EQ(r.refusal.problem, ok ? vnx::Problem::None : vnx::Problem::NotDataFile) << magic;
    }
}

TEST_F(Loading, HostileFilesAreRefusedAndChangeNothing)
{
    using P = vnx::Problem;
    const std::vector<uint8_t> good = fixtures::fileBytes(fixtures::sample(12));
    // Keeps the first n bytes of the good file, n being at most its size.
    auto cut = [&](std::size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    // Each case starts from a fresh sample and changes it in one respect, so the expected problem
    // has a single cause.
    auto with = [](std::function<void(fixtures::VnxFile &)> change) {
        fixtures::VnxFile f = fixtures::sample(12);
        change(f);
        return fixtures::fileBytes(f);
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        P problem;
    };
    // The cuts end at successive stages of reading: behind the magic, before the revision is
    // complete, at 5238 bytes, which is a whole version 0 header but too little for version 12,
    // and one byte short of the header and of the body. The numeric cases mostly take the first
    // value outside the range, such as 1048577 samples or 101 markers. The last case has two codes
    // for three channels, which is less than one frame.
    const Case cases[] = {
        {"empty", {}, P::NotDataFile},
        {"magic only", cut(10), P::ShortHeader},
        {"no revision", cut(21), P::ShortHeader},
        {"probe only", cut(5238), P::ShortHeader},
        {"header less one byte", cut(14172), P::ShortHeader},
        {"body less one byte", cut(good.size() - 1), P::ShortBody},
        {"version 13", with([](auto &f) { f.minor = 13; }), P::UnknownVersion},
        {"version -1", with([](auto &f) { f.minor = -1; }), P::UnknownVersion},
        {"no samples", with([](auto &f) { f.SignalDataN = 0; }), P::SampleCount},
        {"negative samples", with([](auto &f) { f.SignalDataN = -64; }), P::SampleCount},
        {"too many samples", with([](auto &f) { f.SignalDataN = 1048577; }), P::SampleCount},
        {"huge sample count", with([](auto &f) { f.SignalDataN = 0x7fffffff; }), P::SampleCount},
        {"101 markers", with([](auto &f) { f.MarkerN = 101; }), P::MarkerCount},
        {"negative markers", with([](auto &f) { f.MarkerN = -1; }), P::MarkerCount},
        {"type 10 on a channel in use", with([](auto &f) { f.ChannelType[2] = 10; }), P::ChannelType},
        {"type -1", with([](auto &f) { f.ChannelType[0] = -1; }), P::ChannelType},
        {"range 4 on a channel in use", with([](auto &f) { f.ChannelVolume[1] = 4; }), P::InputRange},
        {"layout 8", with([](auto &f) { f.ViewStyle = 8; }), P::ViewStyle},
        {"threshold 32768", with([](auto &f) { f.SynchroAdPorog = 32768; }), P::Synchro},
        {"sync channel -32769", with([](auto &f) { f.SynchroAdChannel = -32769; }), P::Synchro},
        {"no channel on", with([](auto &f) { f.ChannelOn.fill(0); }), P::NoChannelOn},
        {"channel on = 2", with([](auto &f) { f.ChannelOn.fill(2); }), P::NoChannelOn},
        {"continuous without a frame",
         with([](auto &f) { f.SolidMode = -1; f.body.assign(2, 0); }), P::NoFrame},
    };

    // The state holds a file of its own, with values unlike the sample's.
    fixtures::VnxFile first = fixtures::sample(11, 5, 256);
    first.Station = "first";
    ASSERT_TRUE(loadBytes(fixtures::fileBytes(first)).ok());
    const QByteArray before = dftest::fingerprint(modValue);
    // The state is not set again between the cases, as each must leave it as it was. Once one case
    // changes it, the later ones fail too, so the first failure is the one to look at.
    for (const Case &c : cases) {
        const vnx::LoadResult r = loadBytes(c.bytes);
        EXPECT_EQ(r.refusal.problem, c.problem) << c.name;
        EXPECT_FALSE(vnx::refusalMessage(r, QStringLiteral("x.vnx")).isEmpty()) << c.name;
        // Compared inside EXPECT_TRUE so that a failure names the case and does not print the
        // whole byte array.
        EXPECT_TRUE(dftest::fingerprint(modValue) == before) << c.name;
    }
}

namespace {

// A file whose reads fail from byte `failFrom` on: a disk error, or a file cut short while it is read.
class FailingSource final : public vnx::ByteSource {
public:
    FailingSource(const std::vector<uint8_t> &bytes, int64_t failFrom) : inner_(bytes.data(), bytes.size()), failFrom_(failFrom) {}
    // Gives the full length even though reads will fail, so the loader's check of the file size
    // passes and the error comes only while the samples are read.
    int64_t length() const override { return inner_.length(); }
    bool read(int64_t offset, unsigned char *out, std::size_t size) override
    {
        // A read that would pass the limit fails as a whole and leaves the buffer untouched; one
        // that ends exactly on it succeeds. The cast keeps the sum signed, like the offset.
        if (offset + static_cast<int64_t>(size) > failFrom_)
            return false;
        return inner_.read(offset, out, size);
    }

private:
    vnx::MemorySource inner_;
    // Counted from the start of the file, header included.
    int64_t failFrom_;
};

} // namespace

TEST_F(Loading, ReadThatFailsAmongTheSamplesChangesNothing)
{
    // 40,000 samples of channels 1, 2 and 4: the body is read in several stretches, and the read
    // fails in the third stretch of the last channel, after two have been written: one over rows
    // that held codes, one over rows of zeros.
    fixtures::VnxFile f = fixtures::sample(12, 4, 40000);
    // Leaves channels 1, 2 and 4 on, so the third plane of the body belongs to channel 4 and
    // channel 3 must be cleared.
    f.ChannelOn[2] = 0;
    f.body.clear();
    for (int c : {1, 2, 4})
        for (int s = 1; s <= 40000; ++s)
            f.body.push_back(fixtures::code(c, s));
    const std::vector<uint8_t> bytes = fixtures::fileBytes(f);

    fixtures::VnxFile first = fixtures::sample(11, 5, 256);
    first.Station = "first";
    ASSERT_TRUE(loadBytes(fixtures::fileBytes(first)).ok());
    for (long s = 257; s <= 50000; ++s)
        for (long c = 1; c <= 32; ++c)
            modValue.SignalData(c, s) = 0;
    // Channel 3 gets codes in rows 257 to 16384 and from 32769 on, with zeros between, so a
    // restore has to bring back both kinds of rows of a channel the load clears.
    for (long s = 257; s <= 50000; ++s)
        if (s <= 16384 || s > 32768)
            modValue.SignalData(3, s) = 33;
    // The first row behind the 40,000 of the record, on a channel that is on: neither the failed
    // load nor the whole one may touch it.
    modValue.SignalData(1, 40001) = 11;
    const QByteArray before = dftest::fingerprint(modValue);
    // The fingerprint ends long before the rows written here, so the whole matrix is copied too.
    const std::vector<int16_t> matrixBefore(modValue.SignalData.begin(), modValue.SignalData.end());

    // Two whole planes and 35000 codes of the third: 14173 + 2 x 115000 = 244173, in a file of
    // 254173 bytes.
    const int64_t failFrom = 14173 + 2LL * (2 * 40000 + 35000);
    FailingSource failing(bytes, failFrom);
    const vnx::LoadResult r = vnx::loadDataFile(failing, modValue);
    // The file is long enough by its stated length, hence a read error and not a short body.
    EXPECT_EQ(r.refusal.problem, vnx::Problem::ReadError);
    EXPECT_TRUE(dftest::fingerprint(modValue) == before);
    EXPECT_TRUE(std::equal(matrixBefore.begin(), matrixBefore.end(), modValue.SignalData.begin()));

    // The same file read whole: every stretch lands in its rows, the channel that is off holds
    // zeros over the record, and rows above the record keep their codes.
    FailingSource whole(bytes, static_cast<int64_t>(bytes.size()));
    // Loads over the state that the failed load had to leave alone, so the codes 33 of channel 3
    // are still there to be cleared.
    ASSERT_TRUE(vnx::loadDataFile(whole, modValue).ok());
    // Rows on both sides of 512, 16384 and 32768 and at both ends, where a stretch put one row off
    // would show.
    for (int s : {1, 512, 513, 16384, 16385, 32768, 32769, 39999, 40000}) {
        for (int c : {1, 2, 4})
            ASSERT_EQ(modValue.SignalData(c, s), fixtures::code(c, s)) << c << " " << s;
        ASSERT_EQ(modValue.SignalData(3, s), 0) << s;
        ASSERT_EQ(modValue.SignalData(5, s), 0) << s;
    }
    EXPECT_EQ(modValue.SignalData(3, 40001), 33);
    EXPECT_EQ(modValue.SignalData(3, 50000), 33);
    EXPECT_EQ(modValue.SignalData(1, 40001), 11);
}

// Values that harm nothing do not refuse a file: codes of a channel that is off (or beyond the 16
// inputs of a differential record) become the defaults, a current channel outside 1..32 becomes the
// first channel that is on. Everything else of the file loads as it is.
TEST_F(Loading, HarmlessValuesOnChannelsThatAreOffLoad)
{
    struct Case {
        const char *name;
        std::function<void(fixtures::VnxFile &)> change;
        int channel;          // the channel whose codes are checked
        int32_t type, range;  // its type and range after the load
        int32_t current;      // FirstChannelActive after the load
    };
    // Only the harmful code becomes 0; its neighbour stays as the sample has it. Channel 21 loses
    // type 12 but keeps range 21 % 4 = 1, and channel 6 loses range 4 but keeps type 7. The
    // sample's current channel is 2. In the last case channel 4 is turned on in place of channel
    // 1, so that the three planes of the body still fit.
    const Case cases[] = {
        {"channel 21 (off) of type 12", [](auto &f) { f.ChannelType[20] = 12; }, 21, 0, 21 % 4, 2},
        {"channel 32 (off) of type -7", [](auto &f) { f.ChannelType[31] = -7; }, 32, 0, 0, 2},
        {"channel 6 (off) of range 4", [](auto &f) { f.ChannelVolume[5] = 4; }, 6, 7 % 10, 0, 2},
        {"channel 20 (off) of range -1 and type 99",
         [](auto &f) { f.ChannelVolume[19] = -1; f.ChannelType[19] = 99; }, 20, 0, 0, 2},
        {"channel 17 beyond a differential record's 16",
         [](auto &f) { f.ChannelDifferential = 1; f.ChannelOn[16] = 1; f.ChannelType[16] = 10; }, 17, 0, 1, 2},
        {"current channel 0", [](auto &f) { f.FirstChannelActive = 0; }, 1, 2, 1, 1},
        {"current channel 33, channel 1 off",
         [](auto &f) { f.FirstChannelActive = 33; f.ChannelOn[0] = 0; f.ChannelOn[3] = 1; }, 2, 3, 2, 2},
    };
    for (const Case &c : cases) {
        resetMeasurementState();
        fixtures::VnxFile f = fixtures::sample(12);
        c.change(f);
        const vnx::LoadResult r = loadBytes(fixtures::fileBytes(f));
        ASSERT_TRUE(r.ok()) << c.name << ": refused with " << static_cast<int>(r.refusal.problem);
        const MeasurementState &s = modValue;
        EXPECT_EQ(s.ChannelType(c.channel), c.type) << c.name;
        EXPECT_EQ(s.ChannelVolume(c.channel), c.range) << c.name;
        EXPECT_EQ(s.FirstChannelActive, c.current) << c.name;
        EXPECT_EQ(s.SignalDataN, 64) << c.name;
        // Finds the lowest channel that is on; the loop ends because every case leaves at least
        // one.
        int firstOn = 1;
        while (f.ChannelOn[static_cast<std::size_t>(firstOn - 1)] != 1)
            ++firstOn;
        // The changes leave the body alone, so its first plane always holds the codes made for
        // channel 1. With channel 1 off they must land in channel 2, which is why code(1, 64) is
        // expected whatever firstOn is.
        EXPECT_EQ(s.SignalData(firstOn, 64), fixtures::code(1, 64)) << c.name << ": the first plane";
        // The other fields of the changed channel still come from the file; the number is padded
        // to two digits, as in "Place 06".
        EXPECT_EQ(s.Place(c.channel), QStringLiteral("Place %1").arg(c.channel, 2, 10, QLatin1Char('0'))) << c.name;
    }
}

TEST(RefusalMessages, ExactTexts)
{
    vnx::LoadResult r;
    r.refusal = {vnx::Problem::NotDataFile};
    EXPECT_EQ(vnx::refusalMessage(r, "a"), QStringLiteral("Указанный файл не является файлом данных Varnetrix!"));
    r.refusal = {vnx::Problem::UnknownVersion};
    // The version in the text is made of the first two numbers, so a minor of -1 reads "v1.-1".
    r.identity = {1, -1, 0};
    EXPECT_EQ(vnx::refusalMessage(r, "a"),
              QStringLiteral("Файл данных неизвестной или старшей версии (v1.-1).\r\nЗагрузка невозможна!"));
    // The value found comes first and the channel second, while the text names them the other way
    // round: channel 5, type 12.
    r.refusal = {vnx::Problem::ChannelType, 12, 5};
    EXPECT_EQ(vnx::refusalMessage(r, "/d/a.vnx"),
              QStringLiteral("Файл данных повреждён (тип канала 5: 12)!\r\n/d/a.vnx\r\nЗагрузка невозможна!"));
}

TEST(HeaderDefaults, NoPolesGiveNoSpeedRatherThanADivisionByZero)
{
    resetMeasurementState();
    modValue.FreqSety = 50;
    // The speed is derived by dividing by the number of poles, and a state without poles must give
    // zeros in both fields and not an infinity.
    modValue.Polus = 0;
    vnx::setHeaderDefaults(modValue);
    EXPECT_EQ(modValue.FreqRotorN, 0.0);
    EXPECT_EQ(modValue.FreqOneGarmonic, 0.0);
}
