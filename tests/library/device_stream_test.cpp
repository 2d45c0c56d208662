// The acquisition stream: rate check, parameter checks, the window of latest frames, calibration,
// and the thread's end code given back by CopySignalData.
#include "library/Varnetrix.h"
#include "tests/library/device_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Matrix = std::vector<int16_t>;

struct Stream {
    std::array<int32_t, 32> on{};
    std::array<int32_t, 32> ranges{};
    int32_t count = 0;
    int32_t rate = 1000;
    char serial[17] = {};

    Stream &channel(int slot, int range = 0)
    {
        on[static_cast<std::size_t>(slot)] = 1;
        ranges[static_cast<std::size_t>(slot)] = range;
        ++count;
        return *this;
    }
    int32_t start(int32_t rows, int32_t framesPerBlock)
    {
        return StartPotok(count, on.data(), ranges.data(), rows, &rate, framesPerBlock, 0, 0, 0, 0, 0, serial, 0);
    }
};

int16_t at(const Matrix &m, int row, int slot) { return m[static_cast<std::size_t>(row) * 32 + slot]; }

// Copies until `done` holds for a copy (or 5 s pass); the copy it held for.
Matrix copyUntil(int32_t rows, const std::function<bool(const Matrix &)> &done)
{
    Matrix m(static_cast<std::size_t>(rows) * 32, 0);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        CopySignalData(m.data());
        if (done(m))
            return m;
        std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "the stream never reached the expected state";
    return m;
}

} // namespace

TEST(DeviceStream, AggregateRateAbove100kHzIsRefusedBeforeAnythingOpens)
{
    SimulatedModule module("", "CreateLInstance"); // would give 2 if the module were opened
    struct {
        int channels;
        int32_t rate;
        int32_t expected;
    } cases[] = {{25, 4001, 18}, {32, 3126, 18}, {1, 100001, 18}, {25, 4000, 2}, {5, 2677, 2}};
    for (const auto &c : cases) {
        Stream s;
        for (int i = 0; i < c.channels; ++i)
            s.channel(i);
        s.rate = c.rate;
        EXPECT_EQ(s.start(1024, 256), c.expected) << c.channels << " x " << c.rate;
    }
}

TEST(DeviceStream, RateComesBackExactly)
{
    SimulatedModule module;
    for (auto [channels, rate] : {std::pair{5, 2677}, std::pair{25, 4000}, std::pair{3, 33333}}) {
        Stream s;
        for (int i = 0; i < channels; ++i)
            s.channel(i);
        s.rate = rate;
        ASSERT_EQ(s.start(1024, 256), 0);
        EXPECT_EQ(StopPotok(), 0);
        EXPECT_EQ(s.rate, rate);
    }
}

TEST(DeviceStream, ParametersTheWindowCannotHoldAreRefused)
{
    SimulatedModule module;
    struct {
        const char *what;
        int32_t count, rows, framesPerBlock, range;
    } cases[] = {
        {"block above the window", 1, 1024, 2048, 0}, {"no frames per block", 1, 1024, 0, 0},
        {"no rows", 1, 0, 0, 0},                      {"no channels", 0, 1024, 256, 0},
        {"more channels than are on", 2, 1024, 256, 0}, {"range code 4", 1, 1024, 256, 4},
        {"more rows than the sample matrix", 1, 1048577, 256, 0},
    };
    for (const auto &c : cases) {
        std::array<int32_t, 32> on{}, ranges{};
        on[3] = 1;
        ranges[3] = c.range;
        int32_t rate = 1000;
        char serial[17] = {};
        EXPECT_EQ(StartPotok(c.count, on.data(), ranges.data(), c.rows, &rate, c.framesPerBlock, 0, 0, 0, 0, 0, serial, 0),
                  17)
            << c.what;
    }
    int32_t rate = 1000;
    EXPECT_EQ(StartPotok(1, nullptr, nullptr, 1024, &rate, 256, 0, 0, 0, 0, 0, nullptr, 0), 17);
}

// The window after k blocks of a counter: the newest frames in order, oldest first; before the
// window is full, the first block's mean in the rows not yet written; before the first block,
// zeros. Every copy is checked against the blocks it shows, however many have arrived by then, so
// the test waits for frames counted, never for a time.
TEST(DeviceStream, WindowKeepsTheLatestFramesInOrder)
{
    struct {
        int32_t rows, framesPerBlock, blocks;
    } cases[] = {{8192, 1024, 9}, {1024, 1024, 3}, {3000, 1024, 4}};
    for (const auto &c : cases) {
        SimulatedModule module(std::string(kPlainCalibration) + "input3 = counter\n");
        Stream s;
        s.channel(2);
        s.rate = 25000; // one block per 41 ms
        ASSERT_EQ(s.start(c.rows, c.framesPerBlock), 0);
        const int32_t F = c.framesPerBlock;
        // The blocks a copy shows: the newest frame is the largest code (the counter starts at 0).
        auto blocksIn = [&](const Matrix &m) {
            int32_t newest = -1;
            bool any = false;
            for (int r = 0; r < c.rows; ++r) {
                any = any || at(m, r, 2) != 0;
                newest = std::max<int32_t>(newest, at(m, r, 2));
            }
            return any ? (newest + 1) / F : 0;
        };
        auto expectWindow = [&](const Matrix &m, int32_t k) {
            const int32_t frames = k * F;
            for (int r = 0; r < c.rows; ++r) {
                int32_t expected = 0; // a fresh window
                if (k > 0 && frames < c.rows)
                    expected = r < frames ? r : (F - 1) / 2; // the first block's mean below the frames
                else if (k > 0)
                    expected = frames - c.rows + r;
                ASSERT_EQ(at(m, r, 2), expected) << c.rows << "/" << F << " after " << k << " blocks, row " << r;
            }
            EXPECT_EQ(at(m, 0, 0), 0x5555) << "a channel that is off is not written";
        };
        // Only a stalled stream ends the wait early.
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        for (int32_t k = 0; k < c.blocks;) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the stream stalled after " << k << " blocks";
            Matrix m(static_cast<std::size_t>(c.rows) * 32, 0x5555);
            ASSERT_EQ(CopySignalData(m.data()), 0);
            k = blocksIn(m);
            ASSERT_NO_FATAL_FAILURE(expectWindow(m, k));
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(StopPotok(), 0);
    }
}

// The rows written so far, asked for before a copy: whole blocks of measured frames in the copy's
// first rows until the window is full, then the whole window; 0 without a stream.
TEST(DeviceStream, FilledRowsAreMeasuredRowsOfTheNextCopy)
{
    EXPECT_EQ(FilledRowsPotok(), 0);
    SimulatedModule module(std::string(kPlainCalibration) + "input3 = counter\n");
    Stream s;
    s.channel(2);
    s.rate = 25000; // one block per 41 ms
    const int32_t rows = 4096, F = 1024;
    ASSERT_EQ(s.start(rows, F), 0);
    std::vector<int32_t> seen;
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (seen.empty() || seen.back() < rows) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the stream stalled";
        const int32_t filled = FilledRowsPotok();
        Matrix m(static_cast<std::size_t>(rows) * 32, 0);
        ASSERT_EQ(CopySignalData(m.data()), 0);
        ASSERT_EQ(filled % F, 0);
        ASSERT_LE(filled, rows);
        // The counter starts at 0: measured row r holds r until the window scrolls.
        if (filled < rows) {
            for (int32_t r = 0; r < filled; ++r)
                ASSERT_EQ(at(m, r, 2), r) << "row " << r << " of " << filled;
        }
        if (seen.empty() || seen.back() != filled)
            seen.push_back(filled);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the count only grows";
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(FilledRowsPotok(), rows) << "a full window stays full";
    EXPECT_EQ(StopPotok(), 0);
    EXPECT_EQ(FilledRowsPotok(), 0);
}

// The copied window equals, code for code, the calibrated stream for every range code, before the
// first block, before the window is full (the first block's mean of the codes, calibrated) and
// after the ring has wrapped; with a few channels and with all 32 (whose rows are copied whole).
// Input 2 (slot 1, range 0, plain) counts frames and tells how many blocks a copy shows; the others
// carry fast counters (every code, wrapping at 16 bits) on ranges 0..3.
TEST(DeviceStream, CopiedWindowIsTheCalibratedStreamForEveryRange)
{
    const double offset[4] = {0.0, 1.5, -0.75, 3.0};
    const double scale[4] = {1.0, 0.9985, 1.0021, 0.9978};
    // The calibration as the module describes it: (code + offset) x scale, truncated toward zero.
    auto calibrated = [&](int range, int16_t code) {
        const double v = (code + offset[range]) * scale[range];
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(v)));
    };
    struct Input {
        int slot, range, start, step;
    };
    std::vector<Input> few = {{1, 0, 0, 1}, {4, 0, -32000, 997}, {6, 1, 12345, -4099}, {9, 2, 32000, 3001},
                              {30, 3, -7, 16411}};
    std::vector<Input> all;
    for (int slot = 0; slot < 32; ++slot)
        all.push_back(slot == 1 ? Input{1, 0, 0, 1} : Input{slot, slot % 4, 1000 * slot - 16000, 811 * slot - 9000});
    // A window of 50000 rows is copied in stripes side by side; each copy takes another number of
    // threads (1 copies in one piece), so the stripes of every cut meet the first block's end, and
    // those of the few channels the ring's wrap (32 channels at 3000 Hz would take 17 s to wrap).
    const struct {
        std::vector<Input> inputs;
        int32_t rate, rows, blocks;
    } cases[] = {{few, 5000, 3000, 5}, {all, 3000, 3000, 5}, {few, 20000, 50000, 50}, {all, 3000, 50000, 3}};
    const int32_t threadsBefore = KernelThreads(0);
    const int32_t threadCounts[] = {1, 2, 3, 8};
    int copies = 0;
    for (const auto &c : cases) {
        std::string settings = "zero_offset = 0 1.5 -0.75 3.0\nscale = 1 0.9985 1.0021 0.9978\n";
        Stream s;
        for (const Input &in : c.inputs) {
            settings += "input" + std::to_string(in.slot + 1) + " = counter " + std::to_string(in.start) + " " +
                        std::to_string(in.step) + "\n";
            s.channel(in.slot, in.range);
        }
        SimulatedModule module(settings);
        const int32_t rows = c.rows, F = 1024, blocks = c.blocks; // the ring wraps from the last blocks on
        s.rate = c.rate;
        ASSERT_EQ(s.start(rows, F), 0);
        auto raw = [](const Input &in, int64_t frame) { return static_cast<int16_t>(in.start + in.step * frame); };
        auto rawMean = [&](const Input &in) {
            int64_t sum = 0;
            for (int64_t f = 0; f < F; ++f)
                sum += raw(in, f);
            return static_cast<int16_t>(sum / F);
        };
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        int64_t delivered = 0; // frames the copies have shown so far, unwrapped
        for (int32_t k = 0; k < blocks;) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the stream stalled after " << k << " blocks";
            Matrix m(static_cast<std::size_t>(rows) * 32, 0x5555);
            const int32_t threads = threadCounts[copies++ % 4];
            KernelThreads(threads);
            ASSERT_EQ(CopySignalData(m.data()), 0);
            // The frame counter read without its sign tells frames modulo 65536. A full window holds
            // consecutive frames, so its last row is the newest; a window not yet full holds no wrap
            // (it is shorter than 65536 rows) and its largest code is the newest. The count is then
            // unwrapped against the one before, so a copy that comes late on a busy machine (the
            // counter wrapped meanwhile) is still told right.
            const auto code = [&](int r) { return static_cast<uint16_t>(at(m, r, 1)); };
            const bool full = static_cast<uint16_t>(code(rows - 2) + 1) == code(rows - 1);
            int32_t newest = full ? code(rows - 1) : -1;
            if (!full)
                for (int r = 0; r < rows; ++r)
                    newest = std::max<int32_t>(newest, code(r));
            int64_t frames = newest <= 0 ? 0 : newest + 1;
            while (frames < delivered)
                frames += 65536;
            delivered = frames;
            k = static_cast<int32_t>(frames / F);
            for (const Input &in : c.inputs)
                for (int r = 0; r < rows; ++r) {
                    int16_t expected;
                    if (k == 0)
                        expected = calibrated(in.range, 0);
                    else if (!full)
                        expected = calibrated(in.range, r < frames ? raw(in, r) : rawMean(in));
                    else
                        expected = calibrated(in.range, raw(in, frames - rows + r));
                    ASSERT_EQ(at(m, r, in.slot), expected) << c.inputs.size() << " channels, " << rows << " rows, slot "
                                                           << in.slot << " after " << k << " blocks, row " << r << ", "
                                                           << threads << " threads";
                }
            if (c.inputs.size() < 32)
                EXPECT_EQ(at(m, 0, 0), 0x5555) << "a channel that is off is not written";
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(StopPotok(), 0);
    }
    KernelThreads(threadsBefore);
}

TEST(DeviceStream, CopyAppliesTheRangeCalibrationAndTruncates)
{
    SimulatedModule module("zero_offset = 0 0 -3.5 -3.7\nscale = 1 1 1 1.5\n"
                           "input1 = code 100\ninput2 = code 0\ninput3 = code 0\ninput4 = code -10\n");
    Stream s;
    s.channel(0, 2).channel(1, 2).channel(2, 3).channel(3, 3);
    s.rate = 10000;
    ASSERT_EQ(s.start(256, 256), 0);
    Matrix m = copyUntil(256, [](const Matrix &x) { return at(x, 255, 0) == 96; });
    EXPECT_EQ(at(m, 0, 0), 96);  // (100 - 3.5) x 1 = 96.5
    EXPECT_EQ(at(m, 0, 1), -3);  // -3.5
    EXPECT_EQ(at(m, 0, 2), -5);  // -3.7 x 1.5 = -5.55
    EXPECT_EQ(at(m, 0, 3), -20); // -13.7 x 1.5 = -20.55
    EXPECT_EQ(StopPotok(), 0);
}

TEST(DeviceStream, ThreadThatEndsByItselfIsReportedByTheCopy)
{
    struct {
        const char *faults;
        int32_t expected;
    } cases[] = {
        {"STOP_ADC#1", 28},            // before the first request
        {"ReadData#3", 29},            // a request after the stream ran
        {"GetOverlappedResult#2", 30}, // waiting for a request
        {"START_ADC", 33},
    };
    for (const auto &c : cases) {
        SimulatedModule module("", c.faults);
        Stream s;
        s.channel(0);
        s.rate = 25000;
        ASSERT_EQ(s.start(2048, 1024), 0);
        Matrix m(2048 * 32);
        int32_t code = 0;
        for (int i = 0; i < 5000 && code == 0; ++i) {
            code = CopySignalData(m.data());
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(code, c.expected) << c.faults;
        EXPECT_EQ(StopPotok(), 0) << c.faults;
        EXPECT_EQ(CopySignalData(m.data()), 0) << "no stream, nothing to report";
    }
}

TEST(DeviceStream, OneStreamAtATime)
{
    SimulatedModule module;
    Stream s;
    s.channel(0);
    ASSERT_EQ(s.start(1024, 256), 0);
    EXPECT_EQ(s.start(1024, 256), 13);
    EXPECT_EQ(StopPotok(), 0);
    EXPECT_EQ(StopPotok(), 0);
}
