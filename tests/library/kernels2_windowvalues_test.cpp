#include "library/Varnetrix.h"
#include "tests/library/kernels2_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int32_t Untouched = -12345;

struct WindowValues {
    ChannelTable peak, mean, last;
    WindowValues()
    {
        peak.fill(Untouched);
        mean.fill(Untouched);
        last.fill(Untouched);
    }
};

TEST(AccountSignalMax, PeakMeanAndLastOfTheWindow)
{
    TestMatrix m(10);
    m.fill(1, [](int32_t r) { return 500; });                            // all equal to its zero code
    m.fill(2, [](int32_t r) { return r == 3 ? -40 : (r == 6 ? 90 : 10); }); // peaks either side
    m.fill(3, [](int32_t r) { return r % 2 ? -1 : -2; });                  // negative mean truncates toward 0
    m.fill(4, [](int32_t r) { return 30000; });                          // on = 2: not on
    const ChannelTable on = channelTable({{1, 1}, {2, 1}, {3, 1}, {4, 2}});
    const ChannelTable zero = channelTable({{1, 500}, {2, 10}, {3, 0}});

    WindowValues all;
    EXPECT_EQ(AccountSignalMax(m.data.data(), 1, 10, all.peak.data(), on.data(), zero.data(), all.mean.data(),
                               all.last.data()),
              0);
    EXPECT_EQ(all.peak[0], 0);
    EXPECT_EQ(all.mean[0], 500);
    EXPECT_EQ(all.last[0], 0);
    EXPECT_EQ(all.peak[1], 80);
    EXPECT_EQ(all.mean[1], (-40 + 90 + 8 * 10) / 10);
    EXPECT_EQ(all.last[1], 0);
    EXPECT_EQ(all.mean[2], -1); // -15 / 10
    EXPECT_EQ(all.last[2], -1);
    EXPECT_EQ(all.peak[3], Untouched);
    EXPECT_EQ(all.mean[3], Untouched);
    EXPECT_EQ(all.last[3], Untouched);

    // One sample: row 4 of channel 2 (-40).
    WindowValues one;
    AccountSignalMax(m.data.data(), 4, 4, one.peak.data(), on.data(), zero.data(), one.mean.data(), one.last.data());
    EXPECT_EQ(one.peak[1], 50);
    EXPECT_EQ(one.mean[1], -40);
    EXPECT_EQ(one.last[1], -50);

    // An empty window changes nothing.
    WindowValues none;
    AccountSignalMax(m.data.data(), 6, 5, none.peak.data(), on.data(), zero.data(), none.mean.data(),
                     none.last.data());
    EXPECT_EQ(none.peak[1], Untouched);
}

TEST(AccountSignalMax, FullMatrixSumsDoNotOverflow)
{
    TestMatrix m(1048576);
    m.fill(7, [](int32_t r) { return 32767; });
    m.fill(8, [](int32_t r) { return -32768; });
    m.fill(9, [](int32_t r) { return r % 3 == 0 ? 32767 : -32768; });
    const ChannelTable on = channelTable({{7, 1}, {8, 1}, {9, 1}});
    const ChannelTable zero = channelTable({{7, -32768}, {8, 32767}});
    WindowValues v;
    AccountSignalMax(m.data.data(), 1, m.rows, v.peak.data(), on.data(), zero.data(), v.mean.data(), v.last.data());
    EXPECT_EQ(v.mean[6], 32767);
    EXPECT_EQ(v.mean[7], -32768);
    EXPECT_EQ(v.peak[6], 65535);
    EXPECT_EQ(v.peak[7], 65535);
    const int64_t highs = (m.rows + 2) / 3;
    EXPECT_EQ(v.mean[8], (highs * 32767 - (m.rows - highs) * 32768) / m.rows);
    EXPECT_EQ(v.peak[8], 32768);
}

// A long window is walked in stripes of rows side by side: 2, 3 and 8 threads must give what the
// calling thread alone gives, for every channel (peaks either side of the zero code, sums near the
// 32-bit partial sums' limit, a window that starts and ends inside the stripes).
TEST(AccountSignalMax, WindowSpreadOverThreadsGivesTheValuesOfOneThread)
{
    TestMatrix m(1048576);
    for (int32_t ch = 1; ch <= 32; ++ch)
        m.fill(ch, [ch](int32_t r) {
            return ch % 4 == 0 ? 32767 - (r % 7) : static_cast<int32_t>((int64_t(r) * (7919 + 104 * ch)) % 60001) - 30000;
        });
    const ChannelTable on = channelTable({}, 1);
    ChannelTable zero;
    for (int32_t c = 0; c < 32; ++c)
        zero[static_cast<std::size_t>(c)] = 1000 * c - 16000;
    for (auto [first, last] : {std::pair{1, 1048576}, std::pair{70001, 1048573}}) {
        auto run = [&](int32_t threads) {
            WindowValues v;
            const int32_t before = KernelThreads(threads);
            AccountSignalMax(m.data.data(), first, last, v.peak.data(), on.data(), zero.data(), v.mean.data(),
                             v.last.data());
            KernelThreads(before);
            return v;
        };
        const WindowValues one = run(1);
        for (int32_t threads : {2, 3, 8}) {
            const WindowValues spread = run(threads);
            EXPECT_EQ(spread.peak, one.peak) << threads << " threads, rows " << first << " to " << last;
            EXPECT_EQ(spread.mean, one.mean) << threads << " threads, rows " << first << " to " << last;
            EXPECT_EQ(spread.last, one.last) << threads << " threads, rows " << first << " to " << last;
        }
    }
}

// The constant components, the window values and the codes of the analysed range in one walk give
// what the calls give one after the other, whatever the range: the whole window,
// a selection inside it (rows before and after), marks bounding it (no fit of the first harmonic), a range
// reaching past the rows of the values or a selection beside the window (the calls one after the
// other), too little room, a tachometer and a
// channel without the constant component's filter (components 0), long ranges spread over threads.
TEST(AccountWindowValues, OneWalkGivesTheStepsOneAfterTheOther)
{
    TestMatrix m(300000);
    for (int32_t ch = 1; ch <= 32; ++ch)
        m.fill(ch, [ch](int32_t r) {
            return static_cast<int32_t>((int64_t(r) * (7919 + 104 * ch)) % 20001) - 10000 + 37 * ch;
        });
    m.fill(5, [](int32_t r) { return r % 4096 < 40 ? 3000 : 0; });
    const ChannelTable on = channelTable({{4, 2}}, 1);
    ChannelTable types = channelTable({{5, 3}, {6, 6}}, 1);
    std::vector<int32_t> marks;
    for (int32_t k = 0; k < 40; ++k)
        marks.push_back(1000 + 4096 * k);
    marks.resize(10000, 0);
    struct Case {
        int32_t selBegin, selEnd, begin, end, markCount, constFlag, room;
        int32_t first = 0, last = 0; // the rows of the values, when not the window's
    };
    const Case cases[] = {
        {0, 0, 1, 300000, 0, -1, 300000},         {0, 0, 1001, 9000, 0, -1, 300000},
        {5000, 250000, 1, 300000, 0, -1, 300000}, {20, 60, 11, 99, 0, -1, 300000},
        {0, 0, 1, 200000, 40, -1, 300000},        {0, 0, 300, 290000, 0, 0, 300000},
        {200, 400, 250, 800, 0, -1, 300000},      {5000, 250000, 1, 300000, 0, -1, 245000},
        {0, 0, 100, 110, 0, -1, 300000},          {0, 0, 2000, 150000, 0, -1, 300000, 1, 120000},
        {500, 600, 1, 100, 0, -1, 300000},
    };
    const uint32_t channels = (uint32_t(1) << 0) | (uint32_t(1) << 2) | (uint32_t(1) << 4) | (uint32_t(1) << 5);
    for (const Case &c : cases)
        for (int32_t threads : {1, 8}) {
            SCOPED_TRACE(testing::Message() << "selection " << c.selBegin << "-" << c.selEnd << ", window " << c.begin
                                            << "-" << c.end << ", marks " << c.markCount << ", " << threads
                                            << " threads");
            const int32_t first = c.first ? c.first : c.begin, last = c.last ? c.last : c.end;
            const int32_t before = KernelThreads(threads);
            ChannelTable zeroApart, zeroOnce;
            zeroApart.fill(Untouched);
            zeroOnce.fill(Untouched);
            WindowValues apart, once;
            std::vector<int16_t> rowsApart(300000, 7), rowsOnce(300000, 7);
            int32_t countApart = -1, countOnce = -1;
            AccountZeroCodes(c.selBegin, c.selEnd, c.begin, c.end, m.rows, m.rows, m.data.data(), channels,
                             zeroApart.data(), types.data(), c.constFlag, c.markCount, marks.data());
            AccountSignalMax(m.data.data(), first, last, apart.peak.data(), on.data(), zeroApart.data(),
                             apart.mean.data(), apart.last.data());
            CopyFirstHarmonicRows(3, m.data.data(), m.rows, m.rows, c.begin, c.end, c.selBegin, c.selEnd, c.markCount,
                                  marks.data(), rowsApart.data(), c.room, &countApart);
            int32_t fitted = -1;
            AccountWindowValues(c.selBegin, c.selEnd, c.begin, c.end, m.rows, m.rows, m.data.data(), channels,
                                zeroOnce.data(), types.data(), c.constFlag, c.markCount, marks.data(), first, last,
                                once.peak.data(), on.data(), once.mean.data(), once.last.data(), 3, rowsOnce.data(),
                                c.room, &countOnce, &fitted);
            KernelThreads(before);
            EXPECT_EQ(zeroOnce, zeroApart);
            EXPECT_EQ(once.peak, apart.peak);
            EXPECT_EQ(once.mean, apart.mean);
            EXPECT_EQ(once.last, apart.last);
            // The codes of the analysed range, where it lies within the values' rows and the room holds
            // them; the fit takes them where it takes that range.
            int32_t rangeFirst = 0, rangeLast = 0;
            AccountSpectrRange(c.selBegin, c.selEnd, c.begin, c.end, m.rows, m.rows, c.markCount, marks.data(),
                               &rangeFirst, &rangeLast, nullptr, nullptr);
            const bool copied = rangeLast >= rangeFirst && rangeFirst >= first && rangeLast <= last &&
                                rangeLast - rangeFirst + 1 <= c.room;
            EXPECT_EQ(countOnce, copied ? rangeLast - rangeFirst + 1 : 0);
            for (int32_t i = 0; copied && i < countOnce; ++i)
                ASSERT_EQ(rowsOnce[static_cast<std::size_t>(i)], m.at(rangeFirst - 1 + i, 3)) << i;
            EXPECT_EQ(fitted, copied && countApart > 0 ? 1 : 0);
            EXPECT_TRUE(!copied || countApart == 0 || std::equal(rowsApart.begin(), rowsApart.begin() + countApart,
                                                                  rowsOnce.begin()));
        }
}

// Channel index 2 scaled so that a code c lands on screen row y0 - 5c (ku 1, scale 4).
struct Envelope {
    explicit Envelope(int32_t width) : pairs(2 * static_cast<std::size_t>(width) + 2, Untouched), width(width) {}
    int32_t build(TestMatrix &m, double xStep, int32_t first, int32_t last, float ku = 1.0f, int32_t y0 = 300)
    {
        const float kus[32] = {1, 1, ku};
        const int32_t zero[32] = {}, range[32] = {}, zeroCode[33] = {};
        return AccountDataBuildSignal(width, y0, xStep, 4.0, 2, m.data.data(), m.rows, first, last, kus, zero,
                                      range, zeroCode, pairs.data());
    }
    int32_t maxRow(int32_t x) const { return pairs[2 * static_cast<std::size_t>(x)]; }
    int32_t minRow(int32_t x) const { return pairs[2 * static_cast<std::size_t>(x) + 1]; }
    std::vector<int32_t> pairs; // two guard entries past the last column
    int32_t width;
};

TEST(AccountDataBuildSignal, ColumnsHoldTheirExtremeRows)
{
    TestMatrix m(1000);
    m.fill(3, [](int32_t r) { return (r * 37) % 101 - 50; });
    auto y = [&](int32_t s) { return 300 - 5 * m.at(s - 1, 3); };

    // 1000 samples on 100 columns: ten samples per column.
    Envelope narrow(100);
    EXPECT_EQ(narrow.build(m, 0.1, 1, 1000), 0);
    for (int32_t x = 0; x < 100; ++x) {
        int32_t hi = INT32_MIN, lo = INT32_MAX;
        for (int32_t s = 10 * x + 1; s <= 10 * x + 10; ++s) {
            hi = std::max(hi, y(s));
            lo = std::min(lo, y(s));
        }
        ASSERT_EQ(narrow.maxRow(x), hi) << x;
        ASSERT_EQ(narrow.minRow(x), lo) << x;
    }

    // 100 samples (from 51) on 1000 columns: every tenth column set, the rest empty.
    Envelope wide(1000);
    wide.build(m, 10, 51, 150);
    for (int32_t x = 0; x < 1000; ++x) {
        const bool hit = x % 10 == 0;
        ASSERT_EQ(wide.maxRow(x), hit ? y(51 + x / 10) : 65536) << x;
        ASSERT_EQ(wide.minRow(x), hit ? y(51 + x / 10) : 65536) << x;
    }
    EXPECT_EQ(wide.pairs[2000], Untouched);
}

TEST(AccountDataBuildSignal, StaysInsideTheRecordAndThePicture)
{
    TestMatrix m(50);
    m.fill(3, [](int32_t r) { return r; });

    // Samples beyond the record are not read; those past the last column land on it.
    Envelope e(10);
    e.build(m, 0.5, 41, 90);
    EXPECT_EQ(e.maxRow(0), 300 - 5 * 40);
    EXPECT_EQ(e.minRow(0), 300 - 5 * 41);
    EXPECT_EQ(e.minRow(4), 300 - 5 * 49);
    EXPECT_EQ(e.maxRow(5), 65536);
    EXPECT_EQ(e.pairs[20], Untouched);

    Envelope over(4);
    over.build(m, 1.0, 1, 50);
    EXPECT_EQ(over.maxRow(3), 300 - 5 * 3);
    EXPECT_EQ(over.minRow(3), 300 - 5 * 49);
    EXPECT_EQ(over.pairs[8], Untouched);

    // An uncalibrated channel draws nothing; no columns leaves the table untouched.
    Envelope flat(5);
    flat.build(m, 0.1, 1, 50, 0.0f);
    EXPECT_EQ(flat.maxRow(0), 65536);
    Envelope zeroWidth(0);
    zeroWidth.build(m, 0.1, 1, 50);
    EXPECT_EQ(zeroWidth.pairs[0], Untouched);
}

// The envelopes of many channels in one walk must be those of one channel at a time, bit for bit,
// with any number of threads: whole record and part of it, several samples or fewer than one per
// column, traces whose rows straddle EmptyColumn (65536) or lie wholly beyond it, an uncalibrated
// channel, indexes outside the matrix, a window starting before the record and ending past it,
// and column steps of zero, below zero, infinite and not a number.
TEST(AccountDataBuildSignals, ManyChannelsInOneWalkAreTheEnvelopesOfOneChannelEach)
{
    TestMatrix m(1048576);
    for (int32_t ch = 1; ch <= 32; ++ch)
        m.fill(ch, [ch](int32_t r) {
            const int64_t x = int64_t(r) * (2 * ch + 7919);
            return static_cast<int32_t>((x ^ (x >> 7)) % (ch * 1000 + 1)) - ch * 500;
        });
    float ku[32];
    int32_t zero[32], range[32], zeroCode[32];
    for (int32_t c = 0; c < 32; ++c) {
        ku[c] = c == 9 ? 0.0f : 0.5f + 0.37f * c;
        zero[c] = 7 * c - 60;
        range[c] = c % 5; // 4: not a range code
        zeroCode[c] = 13 * c - 200;
    }
    // Index 3 maps code c onto row 65536 - c: its codes are positive but for a 0 now and then, which
    // lands on EmptyColumn itself (the samples one by one then lose a column's highest row).
    m.fill(4, [](int32_t r) { return r % 997 == 5 ? 0 : 1 + r % 991; });
    ku[3] = 1.25f;
    zero[3] = 0;
    zeroCode[3] = 0;
    std::vector<int32_t> indexes, y0s;
    std::vector<double> scales;
    for (int32_t c = 0; c < 32; ++c) {
        indexes.push_back(c);
        y0s.push_back(c == 3 ? 65536 : c == 4 ? 200000 : 20 * c);
        scales.push_back(c == 3 ? 1.0 : 0.01 * (c + 1) * (c % 2 ? 1 : -1));
    }
    for (int32_t odd : {-1, 32, 5})
        indexes.push_back(odd), y0s.push_back(300), scales.push_back(0.5);
    const int32_t count = static_cast<int32_t>(indexes.size());

    struct Case {
        int32_t width;
        double xStep;
        int32_t first, last, n;
    } cases[] = {
        {1000, 1000.0 / 1048576, 1, 1048576, 1048576},
        {2000, 2000.0 / 1048576, 3, 1048570, 1048576}, // enough runs for the channels to go side by side
        {777, 2.7, 5000, 900000, 1048576},
        {1200, 1200.0 / 65536, -100, 1100000, 70000},
        {1, 0.001, 1, 1048576, 1048576},
        {50, 0.0, 1, 200000, 200000},
        {50, -0.5, 10, 200000, 200000},
        {50, std::numeric_limits<double>::infinity(), 10, 90000, 90000},
        {50, std::numeric_limits<double>::quiet_NaN(), 10, 90000, 90000},
    };
    for (const Case &c : cases) {
        const std::size_t pairs = 2 * static_cast<std::size_t>(c.width);
        std::vector<int32_t> single(pairs * static_cast<std::size_t>(count));
        for (int32_t k = 0; k < count; ++k)
            AccountDataBuildSignal(c.width, y0s[k], c.xStep, scales[k], indexes[k], m.data.data(), c.n, c.first, c.last,
                                   ku, zero, range, zeroCode, single.data() + pairs * static_cast<std::size_t>(k));
        for (int32_t threads : {1, 2, 3, 8}) {
            std::vector<int32_t> many(single.size(), Untouched);
            const int32_t before = KernelThreads(threads);
            AccountDataBuildSignals(c.width, count, indexes.data(), y0s.data(), c.xStep, scales.data(), m.data.data(),
                                    c.n, c.first, c.last, ku, zero, range, zeroCode, many.data());
            KernelThreads(before);
            if (many == single)
                continue;
            for (int32_t k = 0; k < count; ++k)
                for (std::size_t i = 0; i < pairs; ++i)
                    ASSERT_EQ(many[pairs * k + i], single[pairs * k + i])
                        << "width " << c.width << " step " << c.xStep << ", " << threads << " threads, channel entry "
                        << k << ", column " << i / 2 << (i % 2 ? " lowest" : " highest");
        }
    }
}

TEST(ControlClearance, GapFlagsAndOverload)
{
    // ku 8 mV/um, ks 2000, clearance 2500 um: largest code 4000 gives a smallest gap of 2187 um,
    // smallest code 2000 - 10000 a largest gap of 4062 um.
    struct Case {
        int32_t minGap, maxGap;
        int32_t low, high;
    };
    const Case cases[] = {
        {500, 4000, 0, 1},
        {2187, 4062, 0, 0},
        {2188, 4061, 1, 1},
    };
    TestMatrix m(100);
    m.fill(1, [](int32_t r) { return r == 20 ? 4000 : (r == 70 ? -8000 : 1500); });
    m.fill(2, [](int32_t r) { return 9000; }); // vibration channel: no gap
    m.fill(3, [](int32_t r) { return 9000; }); // runout channel that is off
    const ChannelTable on = channelTable({{1, 1}, {2, 1}, {3, 0}});
    const ChannelTable types = channelTable({{1, 0}, {2, 1}, {3, 0}});
    const float ks[32] = {2000, 2000, 2000};
    const float ku[32] = {8, 8, 8};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.minGap << ".." << c.maxGap);
        ChannelTable low, high;
        low.fill(Untouched);
        high.fill(Untouched);
        const ChannelTable peak = channelTable({{1, 8190}});
        EXPECT_EQ(ControlClearance(m.rows, m.data.data(), on.data(), types.data(), ks, ku, 2500, low.data(),
                                   high.data(), peak.data(), c.minGap, c.maxGap),
                  0);
        EXPECT_EQ(low[0], c.low);
        EXPECT_EQ(high[0], c.high);
        EXPECT_EQ(low[1], Untouched);
        EXPECT_EQ(high[2], Untouched);
    }

    // Overload: a channel that is on with peak 8191, whatever its type; channels that are off do not count.
    const float noKu[32] = {};
    for (auto [peakOn, peakOff, expected] : {std::tuple{8191, 0, 1}, std::tuple{8190, 9000, 0}}) {
        ChannelTable low, high;
        low.fill(Untouched);
        high.fill(Untouched);
        const ChannelTable peak = channelTable({{2, peakOn}, {3, peakOff}});
        EXPECT_EQ(ControlClearance(m.rows, m.data.data(), on.data(), types.data(), ks, noKu, 2500, low.data(),
                                   high.data(), peak.data(), 500, 4000),
                  expected);
        EXPECT_EQ(low[0], 0); // ku 0: no gap to judge, no flag
        EXPECT_EQ(high[0], 0);
    }
}

} // namespace
