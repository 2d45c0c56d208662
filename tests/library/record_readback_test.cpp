// Reading a continuous record back: pages, decimation, the end of the file, the slots scanned,
// pages beyond 4 GiB and the refusals.
#include "library/Varnetrix.h"
#include "tests/library/device_sim.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kHeader = 100;

// A record of `frames` frames of `channels` codes behind a header of kHeader bytes; the code of
// frame f, channel position k is f x 131 + k x 7 + f / 512 (as 16 bits): frames far apart differ.
struct RecordFile {
    std::string path;
    int channels;

    RecordFile(int channels, int64_t frames) : channels(channels)
    {
        char name[] = "/tmp/varnetrix_readback_XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        std::vector<int16_t> body(static_cast<std::size_t>(frames * channels));
        for (int64_t f = 0; f < frames; ++f)
            for (int k = 0; k < channels; ++k)
                body[static_cast<std::size_t>(f * channels + k)] = code(f, k);
        const std::string header(kHeader, 'H');
        EXPECT_EQ(::write(fd, header.data(), header.size()), kHeader);
        EXPECT_EQ(::write(fd, body.data(), body.size() * 2), static_cast<ssize_t>(body.size() * 2));
        ::close(fd);
    }
    ~RecordFile() { std::remove(path.c_str()); }
    static int16_t code(int64_t frame, int k) { return static_cast<int16_t>(frame * 131 + k * 7 + frame / 512); }
};

struct Matrix {
    std::vector<int16_t> v;
    explicit Matrix(int rows, int16_t fill = 77) : v(static_cast<std::size_t>(rows) * 32, fill) {}
    int16_t at(int row, int slot) const { return v[static_cast<std::size_t>(row) * 32 + slot]; }
};

} // namespace

TEST(RecordReadback, PagesAndDecimation)
{
    // 2 channels in slots 1 and 4; 40 frames make 5 pages of 8.
    RecordFile file(2, 40);
    std::array<int32_t, 32> on{};
    on[1] = on[4] = 1;
    struct {
        int32_t firstPage, scale;
        std::vector<int64_t> frames; // frame shown in rows 0..7; -1 = zero (past the end)
    } cases[] = {
        {1, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {3, 1, {16, 17, 18, 19, 20, 21, 22, 23}},
        // Rows 0-1 from page 1 (its frames 0 and 4), rows 2-3 from page 2, and so on.
        {1, 4, {0, 4, 8, 12, 16, 20, 24, 28}},
        // Page 4 at scale 2 reads pages 7 and 8 of a 5-page file: nothing of them is there.
        {7, 2, {-1, -1, -1, -1, -1, -1, -1, -1}},
        // Pages 5 and 6: the first is there, the second past the end.
        {5, 2, {32, 34, 36, 38, -1, -1, -1, -1}},
        // Scale 3 on 8 rows: pages give 2, 3 and 3 rows.
        {1, 3, {0, 3, 8, 11, 14, 16, 19, 22}},
    };
    for (const auto &c : cases) {
        Matrix m(8);
        ASSERT_EQ(ReadSolidBlock(8, 2, kHeader, c.firstPage, file.path.c_str(), 0, on.data(), m.v.data(), c.scale), 0);
        for (int r = 0; r < 8; ++r) {
            const int64_t f = c.frames[static_cast<std::size_t>(r)];
            EXPECT_EQ(m.at(r, 1), f < 0 ? 0 : RecordFile::code(f, 0)) << c.firstPage << "/" << c.scale << " row " << r;
            EXPECT_EQ(m.at(r, 4), f < 0 ? 0 : RecordFile::code(f, 1)) << c.firstPage << "/" << c.scale << " row " << r;
            EXPECT_EQ(m.at(r, 0), 77) << "a channel that is off is not written";
        }
    }
}

// Pages of 65536 frames of 31 channels are read in several pieces; 3.5 pages in the file.
TEST(RecordReadback, LongPagesReadInPieces)
{
    constexpr int32_t kRows = 65536;
    RecordFile file(31, kRows * 7 / 2);
    std::array<int32_t, 32> on{};
    on.fill(1);
    on[9] = 0; // 31 channels, not one run of slots
    for (const auto &[page, scale] : {std::pair{2, 1}, std::pair{1, 3}, std::pair{3, 2}}) {
        Matrix m(kRows);
        ASSERT_EQ(ReadSolidBlock(kRows, 31, kHeader, page, file.path.c_str(), 0, on.data(), m.v.data(), scale), 0);
        for (int32_t r = 0; r < kRows; ++r) {
            // Row r comes from file page j (from 0) of the scale's run, at frame (r - first) x scale.
            int64_t j = 0;
            while ((j + 1) * kRows / scale <= r)
                ++j;
            const int64_t frame = static_cast<int64_t>(page - 1 + j) * kRows + (r - j * kRows / scale) * scale;
            for (int k = 0; k < 32; ++k) {
                // Slot 9 is off: the slots after it take the frame's next codes.
                const int position = k < 9 ? k : k - 1;
                const int16_t expected = k == 9 ? 77 : frame < kRows * 7 / 2 ? RecordFile::code(frame, position) : 0;
                ASSERT_EQ(m.at(r, k), expected) << "page " << page << " scale " << scale << " row " << r << " slot " << k;
            }
        }
    }
}

TEST(RecordReadback, ShortLastPageAndTheSlotsScanned)
{
    // 2 channels, 10 frames and half a frame: page 2 of 8 rows has frames 8 and 9, then zeros.
    RecordFile file(2, 10);
    {
        FILE *f = std::fopen(file.path.c_str(), "ab");
        const int16_t half = 5;
        std::fwrite(&half, 2, 1, f);
        std::fclose(f);
    }
    std::array<int32_t, 32> on{};
    on[0] = on[2] = on[20] = 1; // slot 20 is beyond the 16 differential inputs
    Matrix m(8);
    ASSERT_EQ(ReadSolidBlock(8, 2, kHeader, 2, file.path.c_str(), 1, on.data(), m.v.data(), 1), 0);
    EXPECT_EQ(m.at(0, 0), RecordFile::code(8, 0));
    EXPECT_EQ(m.at(1, 2), RecordFile::code(9, 1));
    EXPECT_EQ(m.at(2, 0), 5) << "the incomplete frame keeps the code that is there";
    EXPECT_EQ(m.at(2, 2), 0);
    EXPECT_EQ(m.at(7, 0), 0);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(m.at(r, 20), 77) << "differential: slot 20 is not scanned";
}

// Page 40 of 1048576 frames of 32 channels starts 2.5 GiB into the file, page 70 at 4.4 GiB.
TEST(RecordReadback, PagesBeyondFourGibibytes)
{
    char name[] = "/tmp/varnetrix_readback_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const int64_t pageBytes = 1048576LL * 32 * 2;
    const int16_t marks[2] = {1234, -4321};
    for (const int64_t page : {40, 70})
        ASSERT_EQ(::pwrite(fd, marks, sizeof marks, kHeader + (page - 1) * pageBytes), static_cast<ssize_t>(sizeof marks));
    ASSERT_EQ(::ftruncate(fd, kHeader + 70 * pageBytes), 0); // sparse: takes no disk
    ::close(fd);
    std::array<int32_t, 32> on{};
    on.fill(1);
    Matrix m(1048576);
    for (const int32_t page : {40, 70}) {
        ASSERT_EQ(ReadSolidBlock(1048576, 32, kHeader, page, name, 0, on.data(), m.v.data(), 1), 0);
        EXPECT_EQ(m.at(0, 0), 1234) << page;
        EXPECT_EQ(m.at(0, 1), -4321) << page;
        EXPECT_EQ(m.at(1048575, 31), 0) << page;
    }
    std::remove(name);
}

TEST(RecordReadback, Refusals)
{
    RecordFile file(1, 16);
    std::array<int32_t, 32> on{};
    on[0] = 1;
    Matrix m(8);
    EXPECT_EQ(ReadSolidBlock(8, 1, kHeader, 1, "/nonexistent/record.vnx", 0, on.data(), m.v.data(), 1), 35);
    EXPECT_EQ(ReadSolidBlock(8, 1, kHeader, 1, "/tmp", 0, on.data(), m.v.data(), 1), 35) << "a folder";
    {
        SimulatedModule faults("", "PageBuffer");
        EXPECT_EQ(ReadSolidBlock(8, 1, kHeader, 1, file.path.c_str(), 0, on.data(), m.v.data(), 1), 34);
    }
    on[1] = 1; // two channels on, one in a frame
    EXPECT_EQ(ReadSolidBlock(8, 1, kHeader, 1, file.path.c_str(), 0, on.data(), m.v.data(), 1), 17);
    on[1] = 0;
    for (const auto &[rows, page, scale] : {std::array{0, 1, 1}, std::array{8, 0, 1}, std::array{8, 1, 0}})
        EXPECT_EQ(ReadSolidBlock(rows, 1, kHeader, page, file.path.c_str(), 0, on.data(), m.v.data(), scale), 17);
    EXPECT_EQ(m.at(0, 0), 77) << "nothing was read";
}
