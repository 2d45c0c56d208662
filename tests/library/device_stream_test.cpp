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
