// The continuous record: the display ring's wrap and page counters, the start's refusals and the
// file they leave, recordings with the simulated module (the body, the ring, the end after M
// blocks, a stop right after the start), the thread's end codes and why a write failed, and a file
// that loses its name while the record runs.
#include "library/Varnetrix.h"
#include "library/recordRing.h"
#include "tests/library/device_sim.h"
#include "tests/support/SmallFileSystem.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::vector<int16_t> block(int32_t words, int16_t first)
{
    std::vector<int16_t> b(static_cast<std::size_t>(words));
    for (int32_t i = 0; i < words; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<int16_t>(first + i);
    return b;
}

std::string readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// A header the program would have written: `size` bytes of a recognisable pattern.
std::string header(int size)
{
    std::string h(static_cast<std::size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        h[static_cast<std::size_t>(i)] = static_cast<char>('A' + i % 26);
    return h;
}

// Inputs 1..channels carry counters 1000 x input + frame, so every code names its frame.
std::string counters(int channels)
{
    std::string s = kPlainCalibration;
    for (int i = 1; i <= channels; ++i)
        s += "input" + std::to_string(i) + " = counter " + std::to_string(1000 * i) + "\n";
    return s;
}

int16_t counterCode(int slot, int64_t frame) { return static_cast<int16_t>(1000 * (slot + 1) + frame); }

struct Record {
    std::string path;
    std::array<int32_t, 32> on{};
    std::array<int32_t, 32> ranges{};
    int32_t count = 0;
    int32_t headerSize = 64;
    int32_t words = 8192;
    int32_t maxBlocks = 100000;
    double rateKHz = 100.0;
    int32_t ringFrames = 1048576;
    int32_t clear = 0;
    char serial[17] = {};

    explicit Record(int channels)
    {
        char name[] = "/tmp/varnetrix_record_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        path = name;
        for (int i = 0; i < channels; ++i)
            on[static_cast<std::size_t>(i)] = 1;
        count = channels;
    }
    ~Record() { std::remove(path.c_str()); }
    bool putHeader() const { return writeFile(path, header(headerSize)); }
    int32_t start()
    {
        return ReadDataToFile(path.c_str(), headerSize, words, maxBlocks, rateKHz, count, on.data(), ranges.data(), 0,
                              0, 0, 0, 0, serial, 0, ringFrames, clear);
    }
    // Codes behind the header.
    std::vector<int16_t> body() const
    {
        const std::string bytes = readFile(path);
        std::vector<int16_t> codes;
        if (bytes.size() > static_cast<std::size_t>(headerSize)) {
            codes.resize((bytes.size() - static_cast<std::size_t>(headerSize)) / 2);
            std::memcpy(codes.data(), bytes.data() + headerSize, codes.size() * 2);
        }
        return codes;
    }
};

// Waits until the record thread has ended by itself (EndRDTF gives 1), at most `limit`.
bool waitEnd(std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (EndRDTF() == 1)
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

void expectCounterBody(const std::vector<int16_t> &body, int channels)
{
    for (std::size_t i = 0; i < body.size(); ++i)
        ASSERT_EQ(body[i], counterCode(static_cast<int>(i % channels), static_cast<int64_t>(i / channels)))
            << "code " << i;
}

} // namespace

// ---- The display ring ----

TEST(RecordRing, WrapsWhenABlockNoLongerFitsAndCountsPages)
{
    struct {
        int32_t channels, words, frames, clear, blocksToFill;
    } cases[] = {
        {3, 32768, 1048576, 0, 96},  // 3 x 1048576 codes: full after 96 blocks
        {1, 65536, 1048576, 1, 16},  // full after 16, the 17th clears the ring first
        {3, 5000, 4000, 0, -1},      // blocks that straddle the end of the page
    };
    for (const auto &c : cases) {
        vnx::DisplayRing ring;
        ASSERT_TRUE(ring.allocate(c.channels, c.frames));
        const int64_t page = static_cast<int64_t>(c.channels) * c.frames;
        if (c.blocksToFill > 0) {
            for (int b = 1; b <= c.blocksToFill; ++b)
                ring.put(block(c.words, static_cast<int16_t>(b)).data(), c.words, c.clear == 1);
            EXPECT_EQ(ring.position(), page) << "a ring that fills exactly is not wrapped yet";
            EXPECT_EQ(ring.pageCount(), 1);
            const auto next = block(c.words, 7);
            ring.put(next.data(), c.words, c.clear == 1);
            EXPECT_EQ(ring.position(), c.words);
            EXPECT_EQ(ring.pageCount(), 2);
            EXPECT_EQ(ring.pageNumber(), 2);
            EXPECT_TRUE(std::equal(next.begin(), next.end(), ring.codes())) << "the block lands at the start";
            const int16_t after = ring.codes()[c.words];
            EXPECT_EQ(after == 0, c.clear == 1) << "only a clearing wrap empties the rest of the page";
        } else {
            // Codes numbered across blocks: page B holds the running codes from (B - 1) x page on.
            int64_t total = 0;
            for (int b = 0; b < 11; ++b) {
                std::vector<int16_t> x(static_cast<std::size_t>(c.words));
                for (auto &v : x)
                    v = static_cast<int16_t>(total++);
                ring.put(x.data(), c.words, false);
                const int64_t B = 1 + (total - 1) / page;
                ASSERT_EQ(ring.pageNumber(), B) << "after block " << b;
                ASSERT_EQ(ring.position(), total - (B - 1) * page) << "after block " << b;
                for (int32_t i = 0; i < ring.position(); ++i)
                    ASSERT_EQ(ring.codes()[i], static_cast<int16_t>((B - 1) * page + i)) << "after block " << b;
            }
        }
    }
}

TEST(RecordRing, UnpackFillsTheEnabledColumnsFrameByFrame)
{
    vnx::DisplayRing ring;
    ASSERT_TRUE(ring.allocate(2, 4));
    const auto b = block(8, 1); // frames (1,2) (3,4) (5,6) (7,8)
    ring.put(b.data(), 8, false);
    std::array<int32_t, 32> on{};
    on[3] = on[20] = 1;
    on[5] = -1; // only exactly 1 is on
    std::vector<int16_t> m(4 * 32, 99);
    ring.unpack(m.data(), 1000, on.data()); // more frames than the ring: clipped
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(m[static_cast<std::size_t>(f) * 32 + 3], 2 * f + 1);
        EXPECT_EQ(m[static_cast<std::size_t>(f) * 32 + 20], 2 * f + 2);
        EXPECT_EQ(m[static_cast<std::size_t>(f) * 32 + 5], 99);
    }
}

// The latest whole frames in order: codes numbered across the record (code = frame x C + channel)
// put in blocks that end inside a frame and straddle the page's end; after every block the span
// ends at the newest whole frame, reaches back as far as asked and the ring holds (the page before
// less the frame written in part, or after a clearing wrap only the current page), from the start
// of the page of `rows` frames when asked, and unpacks frame after frame in the record's order
// across the ring's end, into the enabled columns (two runs of slots, and one).
TEST(RecordRing, LatestFramesComeOldestFirstWithTheirPlaceInTheRecord)
{
    constexpr int32_t kC = 3, kR = 4000, kWords = 5000; // 1666 2/3 frames a block
    struct Case {
        int32_t rows;
        bool clear, fromPageStart;
        std::array<int, kC> slots;
    } cases[] = {
        {4000, false, false, {0, 1, 2}}, {2500, false, false, {2, 7, 30}}, {1000, false, true, {4, 5, 6}},
        {2500, true, false, {0, 1, 2}},  {2500, true, true, {1, 9, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.rows << " clear " << c.clear << " page " << c.fromPageStart);
        vnx::DisplayRing ring;
        ASSERT_TRUE(ring.allocate(kC, kR));
        std::array<int32_t, 32> on{};
        for (int k : c.slots)
            on[static_cast<std::size_t>(k)] = 1;
        int64_t codes = 0;
        for (int b = 0; b < 12; ++b) {
            std::vector<int16_t> x(kWords);
            for (auto &v : x)
                v = static_cast<int16_t>(codes++);
            ring.put(x.data(), kWords, c.clear);
            const int64_t newest = codes / kC; // whole frames recorded
            // The first frame the ring still holds: the page before less the frame in part.
            const int64_t page = (codes - 1) / (int64_t(kC) * kR); // the ring page being filled, from 0
            const int64_t oldest = page == 0 ? 0 : c.clear ? page * kR : page * kR - kR + (codes - page * kC * kR + kC - 1) / kC;
            int64_t first = std::max(oldest, newest - c.rows);
            if (c.fromPageStart)
                first = std::max(first, (newest - 1) / c.rows * c.rows);
            const vnx::DisplayRing::Span span = ring.latest(c.rows, c.fromPageStart);
            ASSERT_EQ(span.end, newest) << "after block " << b;
            ASSERT_EQ(span.first, first) << "after block " << b;
            std::vector<int16_t> m(static_cast<std::size_t>(kR + 1) * 32, -1);
            ring.unpackSpan(m.data(), span, on.data());
            for (int64_t r = 0; r < span.end - span.first; ++r)
                for (int k = 0; k < kC; ++k)
                    ASSERT_EQ(m[static_cast<std::size_t>(r) * 32 + static_cast<std::size_t>(c.slots[k])],
                              static_cast<int16_t>((span.first + r) * kC + k))
                        << "after block " << b << ", row " << r;
            ASSERT_EQ(m[static_cast<std::size_t>(span.end - span.first) * 32 + static_cast<std::size_t>(c.slots[0])], -1)
                << "nothing past the rows copied";
        }
    }
}

// ---- Starting a record ----

TEST(Record, RefusedStartsLeaveTheFileAsTheyFoundIt)
{
    SimulatedModule module;
    struct {
        const char *what;
        const char *faults;
        int headerBytes; // -1: no file at all
        int32_t expected;
    } cases[] = {
        {"no file", "", -1, 30},
        {"header shorter than its size", "", 63, 31},
        {"module interface", "CreateLInstance", 64, 2},
        {"ADC parameters", "SET_ADC_PARS", 64, 10},
        {"header buffer", "BufferHeadline", 64, 29},
        {"read buffer", "ReadBuffer", 64, 11},
        {"failed release replaces the code", "BufferHeadline ReleaseLInstance", 64, 12},
    };
    for (const auto &c : cases) {
        SimulatedModule::setFaults(c.faults);
        Record r(2);
        std::remove(r.path.c_str());
        std::string before;
        if (c.headerBytes >= 0) {
            before = header(c.headerBytes) + (c.headerBytes >= r.headerSize ? "tail" : "");
            ASSERT_TRUE(writeFile(r.path, before));
        }
        EXPECT_EQ(r.start(), c.expected) << c.what;
        EXPECT_EQ(readFile(r.path), before) << c.what;
        EXPECT_EQ(EndRDTF(), 0) << c.what;
        EXPECT_EQ(StopRDTF(), 0) << c.what;
    }
    SimulatedModule::setFaults("");
}

TEST(Record, LateStartFailuresLeaveJustTheHeader)
{
    SimulatedModule module;
    for (const auto &[faults, expected] : {std::pair{"DisplayRing", 33}, std::pair{"ServiceReadThreadRDTF", 13}}) {
        SimulatedModule::setFaults(faults);
        Record r(2);
        ASSERT_TRUE(writeFile(r.path, header(r.headerSize) + "old samples"));
        EXPECT_EQ(r.start(), expected) << faults;
        EXPECT_EQ(readFile(r.path), header(r.headerSize)) << faults;
        EXPECT_EQ(StopRDTF(), 0);
    }
    SimulatedModule::setFaults("");
}

TEST(Record, ParametersTheRingCannotHoldAreRefused)
{
    SimulatedModule module("", "CreateLInstance"); // would give 2 if the module were opened
    struct {
        const char *what;
        int32_t words, ringFrames, count, headerSize;
    } cases[] = {
        {"block larger than the ring", 4097, 2048, 2, 64}, {"no words", 0, 2048, 2, 64},
        {"ring above the sample matrix", 1024, 1048577, 2, 64}, {"more channels than are on", 1024, 2048, 3, 64},
        {"negative header", 1024, 2048, 2, -1},
    };
    for (const auto &c : cases) {
        Record r(2);
        ASSERT_TRUE(r.putHeader());
        r.words = c.words;
        r.ringFrames = c.ringFrames;
        r.count = c.count;
        r.headerSize = c.headerSize;
        EXPECT_EQ(r.start(), 17) << c.what;
    }
}

// ---- Recording ----

// A few blocks of four counters: the body is the stream from frame 0 on, whole blocks; the ring
// shows the page being recorded; the byte count follows the file; StopRDTF can be asked twice.
TEST(Record, BodyIsTheModuleStreamAndTheRingShowsTheCurrentPage)
{
    SimulatedModule module(counters(4));
    Record r(4);
    ASSERT_TRUE(r.putHeader());
    r.words = 6000;      // 1500 frames, 60 ms at 100 kHz; not a divisor of the ring
    r.ringFrames = 4096; // 16384 codes: a wrap every few blocks
    ASSERT_EQ(r.start(), 0);
    EXPECT_EQ(std::string(r.serial, 16), "3T140SIM00000001");
    EXPECT_EQ(r.start(), 13) << "one record at a time";

    std::vector<int16_t> m(4096 * 32, 0);
    int32_t A = 0, B = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (B < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(CopySignalDataDllRDTF(m.data(), 4096, &A, &B, r.on.data()), 0);
        EXPECT_EQ(A, B);
        // Every row holds frame f of page B or, not yet overwritten, of page B - 1 (zeros before
        // the first wrap); the rows of page B come first.
        bool inOldPage = false;
        for (int f = 0; f < 4096; ++f) {
            const int64_t now = static_cast<int64_t>(B - 1) * 4096 + f;
            const int16_t v = m[static_cast<std::size_t>(f) * 32 + 2];
            const bool current = v == counterCode(2, now);
            const bool old = B == 1 ? v == 0 : v == counterCode(2, now - 4096);
            ASSERT_TRUE(current || old) << "page " << B << " frame " << f;
            if (!current)
                inOldPage = true;
            ASSERT_FALSE(inOldPage && current) << "page " << B << " frame " << f;
            ASSERT_EQ(m[static_cast<std::size_t>(f) * 32 + 3], B == 1 && v == 0 ? 0 : static_cast<int16_t>(v + 1000))
                << "frames stay whole, page " << B << " frame " << f;
        }
    }
    EXPECT_GE(B, 4);
    EXPECT_GT(InformationFileData(), r.headerSize);
    EXPECT_EQ(StopRDTF(), 0);
    double lost = -1, at = -1, there = -1;
    EXPECT_EQ(LostFramesRDTF(&lost, &at, &there), 0) << "a record that kept up lost nothing";
    EXPECT_EQ(lost, 0.0);
    EXPECT_EQ(at, 0.0);
    EXPECT_EQ(there, 0.0);
    EXPECT_EQ(StopRDTF(), 0) << "a second stop finds nothing to do";

    const std::string bytes = readFile(r.path);
    EXPECT_EQ(bytes.substr(0, 64), header(64));
    EXPECT_EQ(InformationFileData(), static_cast<double>(bytes.size())) << "the count keeps the last value";
    const std::vector<int16_t> body = r.body();
    EXPECT_EQ(body.size() % 6000, 0u);
    EXPECT_GT(body.size(), 3u * 16384 + 6000) << "page 4 was reached, and the last block only went to the file";
    expectCounterBody(body, 4);
    // After the end the counters stay as the last block put into the ring left them (the last
    // block of a record only goes to the file).
    const auto ringCodes = static_cast<int64_t>(body.size()) - 6000;
    int32_t A2 = 0, B2 = 0;
    CopySignalDataDllRDTF(m.data(), 4096, &A2, &B2, r.on.data());
    EXPECT_EQ(B2, 1 + (ringCodes - 1) / 16384);
    EXPECT_EQ(A2, B2);
}

// The rows a copy of the ring holds of its page: those FilledRowsRDTF gave before the copy for that
// page hold its frames; on the first page, or after a wrap that clears the ring, the rows after the
// ones written are still empty, and without clearing every row holds a frame once the ring wrapped.
TEST(Record, FilledRowsAreRowsTheCopyHoldsOfItsPage)
{
    int32_t page = -1;
    EXPECT_EQ(FilledRowsRDTF(&page), 0) << "no record";
    EXPECT_EQ(page, 0);
    for (const int32_t clear : {0, 1}) {
        SCOPED_TRACE(clear);
        SimulatedModule module(counters(2));
        Record r(2);
        ASSERT_TRUE(r.putHeader());
        r.words = 3000;      // 1500 frames a block; not a divisor of the ring
        r.ringFrames = 8192; // a wrap every few blocks
        r.clear = clear;
        ASSERT_EQ(r.start(), 0);
        std::vector<int16_t> m(8192 * 32, 0);
        int32_t A = 0, B = 0, seenEmpty = 0;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (B < 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(3ms);
            const int32_t filled = FilledRowsRDTF(&page);
            ASSERT_GE(filled, 0);
            ASSERT_LE(filled, 8192);
            CopySignalDataDllRDTF(m.data(), 8192, &A, &B, r.on.data());
            if (page != B)
                continue; // the ring wrapped in between
            if (B > 1 && clear == 0) {
                ASSERT_EQ(filled, 8192) << "the rest of the ring holds the page before";
            }
            for (int f = 0; f < filled; ++f) {
                const int16_t v = m[static_cast<std::size_t>(f) * 32];
                const int64_t frame = static_cast<int64_t>(B - 1) * 8192 + f;
                ASSERT_TRUE(v == counterCode(0, frame) || (clear == 0 && B > 1 && v == counterCode(0, frame - 8192)))
                    << "page " << B << " row " << f;
            }
            if (filled < 8192 && (B == 1 || clear == 1)) {
                // The rows after them: not written when asked, so empty or written since.
                const int16_t next = m[static_cast<std::size_t>(filled) * 32];
                ASSERT_TRUE(next == 0 || next == counterCode(0, static_cast<int64_t>(B - 1) * 8192 + filled));
                seenEmpty += next == 0 ? 1 : 0;
            }
        }
        EXPECT_GE(B, 3);
        EXPECT_GT(seenEmpty, 0) << "some copies were taken while the page was still filling";
        EXPECT_EQ(StopRDTF(), 0);
        EXPECT_EQ(FilledRowsRDTF(&page), 0) << "after the stop";
    }
}

// While a record runs past its first page, a copy of its latest rows holds them in the record's
// order, the newest last, as many as asked and the ring holds, and says where they are: the frames
// before the first row and the whole frames recorded. Three counters (blocks end inside a frame)
// name every code's frame.
TEST(Record, LatestRowsAreTheRecordsNewestFramesInOrder)
{
    int16_t none[32] = {};
    double first = -1, frames = -1;
    std::array<int32_t, 32> off{};
    EXPECT_EQ(CopyLatestRDTF(none, 1, 0, off.data(), &first, &frames), 0) << "no record";
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(frames, 0.0);
    for (const int32_t clear : {0, 1}) {
        SCOPED_TRACE(clear);
        SimulatedModule module(counters(3));
        Record r(3);
        ASSERT_TRUE(r.putHeader());
        r.words = 4096;      // 1365 1/3 frames a block
        r.ringFrames = 8192; // a wrap every few blocks
        r.clear = clear;
        ASSERT_EQ(r.start(), 0);
        constexpr int32_t kRows = 5000; // no divisor of the ring
        std::vector<int16_t> m(static_cast<std::size_t>(kRows) * 32, 0);
        int64_t newest = 0;
        int copies = 0, unchecked = 0;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (newest < 3 * 8192 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(3ms);
            const int32_t rows = CopyLatestRDTF(m.data(), kRows, clear, r.on.data(), &first, &frames);
            ASSERT_GE(rows, 0);
            ASSERT_LE(rows, kRows);
            ASSERT_GE(static_cast<int64_t>(frames), newest) << "the record goes on";
            newest = static_cast<int64_t>(frames);
            ASSERT_EQ(first + rows, frames) << "the rows end at the newest frame";
            if (clear == 1) {
                ASSERT_GE(static_cast<int64_t>(first), (newest - 1) / kRows * kRows) << "from the page's start";
            } else if (newest >= 8192 + kRows) {
                ASSERT_EQ(rows, kRows) << "past the first page the ring holds a whole page's rows";
            }
            // Frames the module dropped while the thread was held up (a loaded machine) shift its
            // counters against the record's frames: the codes name their frames only while none is
            // lost, and only the copies checked count.
            double lost = 0;
            ASSERT_EQ(LostFramesRDTF(&lost, nullptr, nullptr), 0);
            if (lost > 0) {
                ++unchecked;
                continue;
            }
            for (int32_t row = 0; row < rows; ++row)
                for (int slot = 0; slot < 3; ++slot)
                    ASSERT_EQ(m[static_cast<std::size_t>(row) * 32 + static_cast<std::size_t>(slot)],
                              counterCode(slot, static_cast<int64_t>(first) + row))
                        << "row " << row << " of a copy from frame " << first;
            ++copies;
        }
        EXPECT_GE(newest, 3 * 8192);
        if (copies <= 10 && unchecked > 0) {
            StopRDTF();
            GTEST_SKIP() << "the module dropped frames (a loaded machine): " << copies << " copies checked, "
                         << unchecked << " not";
        }
        EXPECT_GT(copies, 10);
        EXPECT_EQ(StopRDTF(), 0);
        EXPECT_EQ(CopyLatestRDTF(m.data(), kRows, clear, r.on.data(), &first, &frames), 0) << "after the stop";
    }
}

TEST(Record, EndsByItselfAfterTheLargestNumberOfBlocks)
{
    SimulatedModule module(counters(2));
    for (const int32_t M : {1, 3}) {
        Record r(2);
        ASSERT_TRUE(r.putHeader());
        r.words = 4096;
        r.maxBlocks = M;
        r.ringFrames = 4096; // 8192 codes: the two blocks of the loop fill it exactly
        ASSERT_EQ(r.start(), 0);
        ASSERT_TRUE(waitEnd()) << M;
        EXPECT_EQ(EndRDTF(), 0) << "the record is closed";
        EXPECT_EQ(StopRDTF(), 0);
        const auto body = r.body();
        EXPECT_EQ(body.size(), 4096u * static_cast<std::size_t>(M));
        expectCounterBody(body, 2);
        int32_t A = 0, B = 0;
        CopySignalDataDllRDTF(nullptr, 0, &A, &B, r.on.data());
        EXPECT_EQ(A, 1);
        EXPECT_EQ(B, 1);
    }
}

TEST(Record, StopRightAfterTheStartWritesTheBlockInHandAndTheOneRequested)
{
    SimulatedModule module(counters(1));
    Record r(1);
    ASSERT_TRUE(r.putHeader());
    r.words = 2048;
    ASSERT_EQ(r.start(), 0);
    EXPECT_EQ(StopRDTF(), 0);
    const auto body = r.body();
    EXPECT_EQ(body.size(), 2u * 2048);
    expectCounterBody(body, 1);
}

TEST(Record, ThreadFailuresEndTheRecordWithTheirCode)
{
    struct {
        const char *faults;
        int32_t maxBlocks;
        int32_t expected;
        std::size_t blocks; // blocks the file keeps
    } cases[] = {
        {"STOP_ADC#1", 3, 28, 0},
        {"ReadData#3", 3, 29, 1},            // the request issued with the second block
        {"GetOverlappedResult#1", 3, 30, 0}, // waiting for the first block
        {"GetOverlappedResult#1", 1, 30, 0}, // the only block: a failed request writes nothing
        {"START_ADC", 3, 33, 0},
        {"CancelIo", 2, 34, 2},              // the exit sequence of a record that reached M
    };
    for (const auto &c : cases) {
        SimulatedModule module(counters(1), c.faults);
        Record r(1);
        ASSERT_TRUE(r.putHeader());
        r.words = 2048;
        r.maxBlocks = c.maxBlocks;
        ASSERT_EQ(r.start(), 0) << c.faults;
        ASSERT_TRUE(waitEnd()) << c.faults;
        EXPECT_EQ(StopRDTF(), c.expected) << c.faults;
        EXPECT_EQ(StopRDTF(), c.expected) << "the same code again: " << c.faults;
        const auto body = r.body();
        EXPECT_EQ(body.size(), c.blocks * 2048) << c.faults;
        expectCounterBody(body, 1);
    }
}

// A disk that takes no more: the write fails part-way, the record ends with 27 + 4 and the file
// keeps what reached it, which is what the byte count says.
TEST(Record, FailedWriteEndsTheRecordAndKeepsTheBlocksWritten)
{
    SimulatedModule module(counters(1));
    Record r(1);
    ASSERT_TRUE(r.putHeader());
    r.words = 2048;
    const rlim_t limit = 64 + 2 * 4096 + 1000; // two blocks and part of a third
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_EQ(r.start(), 0);
    const bool ended = waitEnd();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(ended);
    EXPECT_EQ(StopRDTF(), 31);
    EXPECT_EQ(WriteFailureRDTF(), 2) << "the file as large as it may grow";
    const std::string bytes = readFile(r.path);
    EXPECT_EQ(bytes.size(), limit);
    EXPECT_EQ(InformationFileData(), static_cast<double>(limit));
    expectCounterBody(r.body(), 1);
}

// The same failure in the middle of a frame: three channels behind a program header of odd length
// (14173 bytes), so the bytes the disk took end inside a code. The file is cut back to the last
// whole frame; the count and the status say what it holds.
TEST(Record, FailedWriteIsCutBackToTheLastWholeFrame)
{
    SimulatedModule module(counters(3));
    Record r(3);
    r.headerSize = 14173;
    ASSERT_TRUE(r.putHeader());
    r.words = 3000;                                         // 6000 bytes, 1000 frames a block
    const rlim_t limit = 14173 + 2 * 6000 + 1001;           // two blocks and 1001 bytes of the third
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_EQ(r.start(), 0);
    const bool ended = waitEnd();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(ended);
    EXPECT_EQ(StopRDTF(), 31);
    const std::size_t expected = 14173 + 2 * 6000 + 996; // 166 whole frames of the third block
    EXPECT_EQ(readFile(r.path).size(), expected);
    EXPECT_EQ(InformationFileData(), static_cast<double>(expected));
    const auto body = r.body();
    EXPECT_EQ(body.size(), 3u * 2166);
    expectCounterBody(body, 3);
}

// A real disk that fills: a small file system of its own (where one can be mounted here).
TEST(Record, FullDiskEndsTheRecordOnAWholeFrame)
{
    SmallFileSystem disk(32768);
    if (!disk.available())
        GTEST_SKIP() << disk.reason();
    SimulatedModule module(counters(3));
    Record r(3);
    std::remove(r.path.c_str());
    r.path = disk.path("run.vnx");
    r.headerSize = 14173;
    ASSERT_TRUE(r.putHeader());
    r.words = 3000;
    ASSERT_EQ(r.start(), 0);
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(StopRDTF(), 31);
    EXPECT_EQ(WriteFailureRDTF(), 1) << "the disk is full";
    EXPECT_EQ(FileGoneRDTF(), 0) << "the file is where it was";
    const std::size_t size = readFile(r.path).size();
    EXPECT_LE(size, 32768u);
    EXPECT_GT(size, 32768u - 4096u - 6u) << "the disk was full";
    EXPECT_EQ((size - 14173) % 6, 0u) << "whole frames: " << size;
    EXPECT_EQ(InformationFileData(), static_cast<double>(size));
    expectCounterBody(r.body(), 3);
}

// A record that ended by itself is closed by EndRDTF; a release that failed then is not lost: the
// user's later stop gives its 12.
TEST(Record, FailedReleaseAfterTheRecordEndedByItselfReachesTheStop)
{
    SimulatedModule module(counters(1), "ReleaseLInstance");
    Record r(1);
    ASSERT_TRUE(r.putHeader());
    r.words = 2048;
    r.maxBlocks = 1;
    ASSERT_EQ(r.start(), 0);
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(StopRDTF(), 12);
    EXPECT_EQ(StopRDTF(), 12) << "the same code again";
    expectCounterBody(r.body(), 1);

    // The next record starts afresh.
    SimulatedModule::setFaults("");
    Record next(1);
    ASSERT_TRUE(next.putHeader());
    next.words = 2048;
    next.maxBlocks = 1;
    ASSERT_EQ(next.start(), 0);
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(StopRDTF(), 0);
}

// A disk that keeps the fifth write waiting 2.5 s, longer than the module holds (a block and its
// buffer): the module drops frames and the record goes on. Eight counters name every code's frame
// (the gap stays under the counters' 65536), so the file itself shows where frames went and how
// many; the record's count must say the same, and everything around the gap is the stream as it was.
TEST(Record, AStalledWriteLosesFramesAndTheRecordCountsThem)
{
    constexpr int kChannels = 8;
    SimulatedModule module(counters(kChannels) + "fifo_words = 4096\n", "WriteStall#5");
    Record r(kChannels);
    ASSERT_TRUE(r.putHeader());
    r.words = 8192; // 1024 frames, 82 ms at 12.5 kHz a frame
    ASSERT_EQ(r.start(), 0);

    // While the record runs, the count shows the loss once the module has reported it.
    double lost = 0, at = 0, there = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (LostFramesRDTF(&lost, &at, &there) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_GT(lost, 0.0) << "the loss is known while the record runs";
    // A few blocks more behind the gap.
    const double gapBytes = r.headerSize + 2.0 * kChannels * (at + 3 * 1024);
    while (InformationFileData() < gapBytes && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(StopRDTF(), 0) << "frames lost are no failure of the thread";
    const int32_t gaps = LostFramesRDTF(&lost, &at, &there);

    // The file read back on its own: the frames up to the gap, then the stream goes on later.
    const std::vector<int16_t> body = r.body();
    ASSERT_EQ(body.size() % kChannels, 0u);
    const auto frames = static_cast<int64_t>(body.size() / kChannels);
    int64_t g = 0;
    while (g < frames && body[static_cast<std::size_t>(g * kChannels)] == counterCode(0, g))
        ++g;
    ASSERT_LT(g, frames) << "the file shows a gap";
    const int64_t L = static_cast<uint16_t>(body[static_cast<std::size_t>(g * kChannels)] - counterCode(0, g));
    ASSERT_GT(L, 0);
    for (int64_t f = 0; f < frames; ++f)
        for (int k = 0; k < kChannels; ++k)
            ASSERT_EQ(body[static_cast<std::size_t>(f * kChannels + k)], counterCode(k, f < g ? f : f + L))
                << "frame " << f << " channel " << k;
    EXPECT_EQ(g * kChannels % r.words, 0) << "the gap lies between two blocks";

    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(lost, static_cast<double>(L));
    EXPECT_EQ(at, static_cast<double>(g));
    EXPECT_EQ(there, static_cast<double>(L));
    EXPECT_EQ(InformationFileData(), static_cast<double>(readFile(r.path).size()));

    // The page reader sees the same frames on both sides of the gap.
    const int32_t rows = 16384;
    ASSERT_LT(g, rows);
    std::vector<int16_t> m(static_cast<std::size_t>(rows) * 32, 0);
    ASSERT_EQ(ReadSolidBlock(rows, kChannels, r.headerSize, 1, r.path.c_str(), 0, r.on.data(), m.data(), 1), 0);
    for (int64_t f = 0; f < std::min<int64_t>(rows, frames); ++f)
        for (int k = 0; k < kChannels; ++k)
            ASSERT_EQ(m[static_cast<std::size_t>(f * 32 + k)], counterCode(k, f < g ? f : f + L))
                << "row " << f << " channel " << k;

    // The next record starts with nothing lost.
    SimulatedModule::setFaults("");
    Record next(1);
    ASSERT_TRUE(next.putHeader());
    next.words = 2048;
    next.maxBlocks = 1;
    ASSERT_EQ(next.start(), 0);
    EXPECT_EQ(LostFramesRDTF(&lost, &at, &there), 0);
    EXPECT_EQ(lost, 0.0);
    ASSERT_TRUE(waitEnd());
    EXPECT_EQ(StopRDTF(), 0);
}

// The record's file loses its name while the record runs: deleted, its folder removed, renamed,
// or another file put under its name. The record goes on into the open file; FileGoneRDTF says so
// within the call; the stop keeps the file open, and SaveFileRDTF writes out all it holds under a
// new name, never over a file that is there. Two counters name every frame, so the file written
// out is checked frame by frame against the stream; the page reader reads it as any record.
TEST(Record, AFileThatLostItsNameIsWrittenOutWholeAfterTheStop)
{
    namespace fs = std::filesystem;
    enum class Loss { Deleted, FolderRemoved, Renamed, Replaced, LeftForTheNextRecord };
    for (const Loss loss : {Loss::Deleted, Loss::FolderRemoved, Loss::Renamed, Loss::Replaced,
                            Loss::LeftForTheNextRecord}) {
        SCOPED_TRACE(static_cast<int>(loss));
        SimulatedModule module(counters(2));
        char base[] = "/tmp/varnetrix_gone_XXXXXX";
        ASSERT_NE(::mkdtemp(base), nullptr);
        const fs::path top(base);
        const fs::path folder = top / "data";
        fs::create_directory(folder);
        Record r(2);
        std::remove(r.path.c_str());
        r.path = (folder / "run1.vnx").string();
        r.words = 2000; // 1000 frames, 20 ms at 100 kHz
        ASSERT_TRUE(r.putHeader());
        ASSERT_EQ(r.start(), 0);
        auto waitBytes = [](double bytes) {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (InformationFileData() < bytes && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(2ms);
            return InformationFileData() >= bytes;
        };
        ASSERT_TRUE(waitBytes(r.headerSize + 3 * 4000.0));
        EXPECT_EQ(FileGoneRDTF(), 0);

        const std::string foreign = "another file";
        switch (loss) {
        case Loss::Deleted:
        case Loss::LeftForTheNextRecord:
            fs::remove(r.path);
            break;
        case Loss::FolderRemoved:
            fs::remove_all(folder);
            break;
        case Loss::Renamed:
            fs::rename(r.path, folder / "renamed.vnx");
            break;
        case Loss::Replaced:
            fs::remove(r.path);
            ASSERT_TRUE(writeFile(r.path, foreign));
            break;
        }
        EXPECT_EQ(FileGoneRDTF(), 1);
        // The record goes on: more blocks reach the open file.
        const double lostAt = InformationFileData();
        ASSERT_TRUE(waitBytes(lostAt + 3 * 4000.0));
        EXPECT_EQ(SaveFileRDTF((top / "early.vnx").c_str(), nullptr), 13) << "not while the record runs";
        EXPECT_EQ(StopRDTF(), 0);
        EXPECT_EQ(FileGoneRDTF(), 1) << "the stopped record's file is held";
        const double held = InformationFileData();

        if (loss == Loss::LeftForTheNextRecord) {
            // Not written out: a start that fails keeps it, the next record lets it go.
            Record next(1);
            ASSERT_TRUE(next.putHeader());
            next.words = 2048;
            next.maxBlocks = 1;
            next.ringFrames = 0;
            ASSERT_EQ(next.start(), 17);
            EXPECT_EQ(FileGoneRDTF(), 1) << "held after a start that failed";
            next.ringFrames = 1048576;
            ASSERT_EQ(next.start(), 0);
            EXPECT_EQ(FileGoneRDTF(), 0);
            ASSERT_TRUE(waitEnd());
            EXPECT_EQ(StopRDTF(), 0);
            EXPECT_EQ(SaveFileRDTF((top / "late.vnx").c_str(), nullptr), 35);
            EXPECT_FALSE(fs::exists(top / "late.vnx"));
            fs::remove_all(top);
            continue;
        }

        // Names that cannot take it: a file there already, a folder that is not there.
        int32_t failure = -1;
        if (loss == Loss::Replaced) {
            EXPECT_EQ(SaveFileRDTF(r.path.c_str(), &failure), 26);
            EXPECT_EQ(failure, 6);
            EXPECT_EQ(readFile(r.path), foreign) << "the file put there is left alone";
        }
        EXPECT_EQ(SaveFileRDTF((top / "missing" / "run1.vnx").c_str(), &failure), 26);
        EXPECT_EQ(failure, 5);
        EXPECT_EQ(FileGoneRDTF(), 1) << "still held after a failure";

        const fs::path saved = top / "saved.vnx";
        ASSERT_EQ(SaveFileRDTF(saved.c_str(), &failure), 0);
        EXPECT_EQ(failure, 0);
        EXPECT_EQ(FileGoneRDTF(), 0) << "written out and let go";
        EXPECT_EQ(SaveFileRDTF((top / "again.vnx").c_str(), nullptr), 35);

        const std::string bytes = readFile(saved.string());
        EXPECT_EQ(static_cast<double>(bytes.size()), held) << "every byte the record wrote";
        EXPECT_EQ(bytes.substr(0, 64), header(64));
        Record copy(2);
        std::remove(copy.path.c_str());
        copy.path = saved.string();
        const std::vector<int16_t> body = copy.body();
        ASSERT_EQ(body.size() % 2000, 0u) << "whole blocks";
        ASSERT_GT(static_cast<double>(body.size()) * 2, lostAt - 64) << "frames from after the loss too";
        expectCounterBody(body, 2);
        if (loss == Loss::Renamed) {
            EXPECT_EQ(readFile((folder / "renamed.vnx").string()), bytes) << "the renamed file got the same";
        }

        // Paged as any record: page 2 of 1024 rows.
        std::vector<int16_t> m(1024 * 32, -1);
        ASSERT_EQ(ReadSolidBlock(1024, 2, 64, 2, saved.c_str(), 0, r.on.data(), m.data(), 1), 0);
        for (int f = 0; f < 1024; ++f)
            for (int k = 0; k < 2; ++k)
                ASSERT_EQ(m[static_cast<std::size_t>(f) * 32 + k], counterCode(k, 1024 + f)) << "row " << f;

        // Nothing half-written left behind.
        for (const auto &entry : fs::recursive_directory_iterator(top))
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
        fs::remove_all(top);
    }
}

// A held file outlasts every write-out that fails (a disk too full for the copy, real and
// scripted; a write-out given up while it runs; a file that appears under the name meanwhile,
// with the refusing rename and with the second link where the file system has no such rename),
// and is written out whole once a name can take it. A write-out followed from another thread
// shows its bytes; no record starts while it runs; nothing of a failed copy is left.
TEST(Record, AHeldFileOutlastsFailedWriteOutsAndNeverReplacesAFile)
{
    namespace fs = std::filesystem;
    SimulatedModule module(counters(2));
    char base[] = "/tmp/varnetrix_held_XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    const fs::path top(base);
    Record r(2);
    r.words = 65536; // 128 KiB a block
    ASSERT_TRUE(r.putHeader());
    ASSERT_EQ(r.start(), 0);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (InformationFileData() < r.headerSize + 3 * 131072.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(InformationFileData(), r.headerSize + 3 * 131072.0);
    fs::remove(r.path);
    EXPECT_EQ(StopRDTF(), 0);
    ASSERT_EQ(FileGoneRDTF(), 1);
    const double held = InformationFileData();
    ASSERT_GT(held, 262144.0) << "more than one chunk of 256 KiB to copy";

    auto leftovers = [&](const fs::path &folder) {
        int n = 0;
        for (const auto &entry : fs::directory_iterator(folder))
            n += entry.path().filename().string().find(".part") != std::string::npos;
        return n;
    };
    // A write-out on a thread of its own, followed from here.
    struct WriteOut {
        std::thread thread;
        int32_t status = -1;
        int32_t failure = -1;
        void start(const fs::path &to)
        {
            thread = std::thread([this, to] { status = SaveFileRDTF(to.c_str(), &failure); });
        }
        int32_t finish()
        {
            thread.join();
            return status;
        }
    };
    auto waitWritten = [](double bytes) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        double written = 0, total = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (SaveProgressRDTF(&written, &total, 0) == 1 && written >= bytes)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    };

    // A disk with less room than the record: found before anything is copied.
    {
        SmallFileSystem disk(static_cast<long>(held / 2));
        if (disk.available()) {
            int32_t failure = -1;
            EXPECT_EQ(SaveFileRDTF(disk.path("run1.vnx").c_str(), &failure), 31);
            EXPECT_EQ(failure, 1) << "the disk is full";
            EXPECT_FALSE(fs::exists(disk.path("run1.vnx")));
            EXPECT_EQ(leftovers(fs::path(disk.path("x")).parent_path()), 0);
        } else {
            std::printf("real full disk not tried: %s\n", disk.reason().c_str());
        }
    }
    // The same, scripted.
    SimulatedModule::setFaults("SaveDiskFull");
    {
        int32_t failure = -1;
        EXPECT_EQ(SaveFileRDTF((top / "full.vnx").c_str(), &failure), 31);
        EXPECT_EQ(failure, 1);
        EXPECT_FALSE(fs::exists(top / "full.vnx"));
    }
    EXPECT_EQ(FileGoneRDTF(), 1) << "held after the disk was full";

    // Given up while it runs, its second chunk waiting: a record does not start meanwhile.
    SimulatedModule::setFaults("SaveStall#2");
    {
        WriteOut out;
        out.start(top / "given-up.vnx");
        ASSERT_TRUE(waitWritten(262144.0));
        double written = 0, total = 0;
        EXPECT_EQ(SaveProgressRDTF(&written, &total, 0), 1);
        EXPECT_EQ(written, 262144.0) << "the first chunk, the second waits";
        EXPECT_EQ(total, held);
        EXPECT_EQ(FileGoneRDTF(), 1);
        EXPECT_EQ(SaveFileRDTF((top / "second.vnx").c_str(), nullptr), 13) << "one write-out at a time";
        Record next(1);
        ASSERT_TRUE(next.putHeader());
        EXPECT_EQ(next.start(), 13) << "no record while the held file is copied";
        EXPECT_EQ(SaveProgressRDTF(nullptr, nullptr, 1), 1);
        EXPECT_EQ(out.finish(), 37);
        EXPECT_EQ(out.failure, 0);
        EXPECT_EQ(SaveProgressRDTF(nullptr, nullptr, 0), 0);
        EXPECT_FALSE(fs::exists(top / "given-up.vnx"));
        EXPECT_FALSE(fs::exists(top / "second.vnx"));
    }
    EXPECT_EQ(FileGoneRDTF(), 1) << "held after it was given up";

    // A file that appears under the name while the copy is made stays as it is.
    const std::string foreign = "put here meanwhile";
    for (const bool refusingRename : {true, false}) {
        SCOPED_TRACE(refusingRename ? "refusing rename" : "second link");
        SimulatedModule::setFaults(refusingRename ? "SaveStall#1" : "SaveStall#1 RenameNoReplace");
        const fs::path target = top / (refusingRename ? "taken1.vnx" : "taken2.vnx");
        WriteOut out;
        out.start(target);
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (SaveProgressRDTF(nullptr, nullptr, 0) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(writeFile(target.string(), foreign));
        EXPECT_EQ(out.finish(), 26);
        EXPECT_EQ(out.failure, 6) << "a file of that name exists";
        EXPECT_EQ(readFile(target.string()), foreign);
        EXPECT_EQ(FileGoneRDTF(), 1);
    }
    EXPECT_EQ(leftovers(top), 0);

    // Written out at last, through the second link: every byte, and the file let go.
    SimulatedModule::setFaults("RenameNoReplace");
    const fs::path saved = top / "saved.vnx";
    int32_t failure = -1;
    ASSERT_EQ(SaveFileRDTF(saved.c_str(), &failure), 0);
    EXPECT_EQ(failure, 0);
    EXPECT_EQ(FileGoneRDTF(), 0);
    double written = 0, total = 0;
    EXPECT_EQ(SaveProgressRDTF(&written, &total, 0), 0);
    EXPECT_EQ(written, held);
    EXPECT_EQ(total, held);
    const std::string bytes = readFile(saved.string());
    ASSERT_EQ(static_cast<double>(bytes.size()), held);
    EXPECT_EQ(bytes.substr(0, 64), header(64));
    std::vector<int16_t> body((bytes.size() - 64) / 2);
    std::memcpy(body.data(), bytes.data() + 64, body.size() * 2);
    expectCounterBody(body, 2);
    EXPECT_EQ(leftovers(top), 0);
    SimulatedModule::setFaults("");
    fs::remove_all(top);
}

namespace {

// A record whose file loses its name while it runs and is held after its stop: a few blocks of
// two counters (1000 frames a block). The held bytes, or 0 where it could not be made.
double holdARecord(Record &r, int32_t blocks)
{
    r.words = 2000;
    r.maxBlocks = blocks;
    if (!r.putHeader() || r.start() != 0)
        return 0;
    std::remove(r.path.c_str());
    if (!waitEnd() || FileGoneRDTF() != 1)
        return 0;
    return InformationFileData();
}

int leftoverParts(const std::filesystem::path &folder)
{
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        n += entry.path().filename().string().find(".part") != std::string::npos;
    return n;
}

void expectWrittenOut(const std::filesystem::path &saved, double held)
{
    const std::string bytes = readFile(saved.string());
    ASSERT_EQ(static_cast<double>(bytes.size()), held);
    EXPECT_EQ(bytes.substr(0, 64), header(64));
    std::vector<int16_t> body((bytes.size() - 64) / 2);
    std::memcpy(body.data(), bytes.data() + 64, body.size() * 2);
    expectCounterBody(body, 2);
}

} // namespace

// A write-out that cannot do one of its steps fails, takes no name, leaves nothing behind and keeps
// the file held: the held file's size not to be had (a copy of nothing would take the name and let
// the record go), and memory not to be had at any of the write-out's requests for it (no exception
// leaves the library). Then it is written out whole.
TEST(Record, AWriteOutThatCannotDoAStepFailsAndKeepsTheFileHeld)
{
    namespace fs = std::filesystem;
    SimulatedModule module(counters(2));
    char base[] = "/tmp/varnetrix_steps_XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    const fs::path top(base);
    Record r(2);
    const double held = holdARecord(r, 4);
    ASSERT_GT(held, 64.0);
    const fs::path target = top / "saved.vnx";
    int32_t failure = -1;

    SimulatedModule::setFaults("SaveFileSize");
    EXPECT_EQ(SaveFileRDTF(target.c_str(), &failure), 36);
    EXPECT_EQ(failure, 4);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(FileGoneRDTF(), 1) << "held when its size could not be had";

    int request = 1;
    for (;; ++request) {
        SCOPED_TRACE(request);
        SimulatedModule::setFaults("SaveMemory#" + std::to_string(request));
        int32_t status = -1;
        EXPECT_NO_THROW(status = SaveFileRDTF(target.c_str(), &failure));
        if (status == 0)
            break;
        EXPECT_EQ(status, 26);
        EXPECT_EQ(failure, 7);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(leftoverParts(top), 0);
        EXPECT_EQ(FileGoneRDTF(), 1) << "held without memory";
        ASSERT_LT(request, 20);
    }
    EXPECT_GT(request, 4) << "each request for memory failed once";
    SimulatedModule::setFaults("");
    EXPECT_EQ(FileGoneRDTF(), 0);
    expectWrittenOut(target, held);
    EXPECT_EQ(leftoverParts(top), 0);
    fs::remove_all(top);
}

// A write-out copies what the record wrote and checks its copy against that count, not against
// the size the file system reports: where the held file's size reads as 0 the copy is still whole.
// A copy that lost its tail (a file system that dropped it) is no copy: the write-out fails (31,
// an input-output failure), takes no name, leaves nothing behind and keeps the file held. While a
// copy runs, its file is as long as what it has copied (the room taken for the rest does not
// count), so a write-out cut short leaves a file that holds the record's beginning and nothing else.
TEST(Record, AWriteOutChecksItsCopyAgainstWhatTheRecordWrote)
{
    namespace fs = std::filesystem;
    SimulatedModule module(counters(2));
    char base[] = "/tmp/varnetrix_copy_XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    const fs::path top(base);
    Record r(2);
    const double held = holdARecord(r, 70); // past one chunk of 256 KiB
    ASSERT_GT(held, 262144.0 + 64);
    const fs::path target = top / "saved.vnx";
    int32_t failure = -1;

    SimulatedModule::setFaults("SaveShortCopy");
    EXPECT_EQ(SaveFileRDTF(target.c_str(), &failure), 31);
    EXPECT_EQ(failure, 4);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(leftoverParts(top), 0);
    EXPECT_EQ(FileGoneRDTF(), 1) << "held after a short copy";

    // The size the file system gives is 0, and the copy's second chunk waits a second: meanwhile
    // the copy's file holds the first chunk and is no longer.
    SimulatedModule::setFaults("SaveHeldSizeZero SaveStall#2");
    int32_t status = -1;
    std::thread copy([&] { status = SaveFileRDTF(target.c_str(), &failure); });
    double written = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((SaveProgressRDTF(&written, nullptr, 0) != 1 || written < 262144) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::uintmax_t partSize = 0;
    for (const auto &entry : fs::directory_iterator(top))
        if (entry.path().filename().string().find(".part") != std::string::npos)
            partSize = fs::file_size(entry.path());
    copy.join();
    EXPECT_EQ(partSize, 262144u) << "as long as what was copied";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(failure, 0);
    EXPECT_EQ(FileGoneRDTF(), 0);
    expectWrittenOut(target, held);
    EXPECT_EQ(leftoverParts(top), 0);
    SimulatedModule::setFaults("");
    fs::remove_all(top);
}

// A record and a write-out of the held file started at once from two threads: one of them runs,
// the other is refused (13), and the held file is never closed under the copy: a write-out that
// runs writes every byte out, or none at all. Some rounds keep the copy's first chunk waiting, so
// that a start running beside it would have time to let the file go.
TEST(Record, ARecordAndAWriteOutStartedAtOnceNeverShareTheHeldFile)
{
    namespace fs = std::filesystem;
    SimulatedModule module(counters(2));
    char base[] = "/tmp/varnetrix_race_XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    const fs::path top(base);
    int savedFirst = 0, startedFirst = 0;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        Record r(2);
        const double held = holdARecord(r, 3);
        ASSERT_GT(held, 64.0);
        Record next(1);
        ASSERT_TRUE(next.putHeader());
        next.words = 2048;
        next.maxBlocks = 1;
        SimulatedModule::setFaults(round < 6 ? "SaveStall#1" : "");
        const fs::path target = top / ("saved" + std::to_string(round) + ".vnx");
        std::atomic<int> ready{0};
        int32_t saved = -1, started = -1;
        const auto delay = std::chrono::microseconds(100 * (round / 2));
        std::thread writeOut([&] {
            ++ready;
            while (ready.load() < 2) {
            }
            if (round % 2 == 1)
                std::this_thread::sleep_for(delay);
            saved = SaveFileRDTF(target.c_str(), nullptr);
        });
        std::thread record([&] {
            ++ready;
            while (ready.load() < 2) {
            }
            if (round % 2 == 0)
                std::this_thread::sleep_for(delay);
            started = next.start();
        });
        writeOut.join();
        record.join();
        if (started == 0) {
            EXPECT_TRUE(waitEnd());
            EXPECT_EQ(StopRDTF(), 0);
        }
        EXPECT_TRUE(saved == 0 || saved == 13 || saved == 35) << saved;
        EXPECT_TRUE(started == 0 || started == 13) << started;
        EXPECT_TRUE(saved == 0 || started == 0) << "one of them runs";
        if (saved == 0) {
            expectWrittenOut(target, held);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(FileGoneRDTF(), 0) << "written out, or let go by the record";
        savedFirst += saved == 0 && started == 13;
        startedFirst += started == 0 && saved != 0;
    }
    SimulatedModule::setFaults("");
    EXPECT_EQ(leftoverParts(top), 0);
    std::printf("write-out first %d, record first %d of %d rounds\n", savedFirst, startedFirst, kRounds);
    fs::remove_all(top);
}
