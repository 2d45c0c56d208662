// Reading a continuous record back, one page at a time: ReadSolidBlock.
//
// Page p (from 1) of `rows` frames starts at byte header + (p - 1) x rows x C x 2, computed in 64
// bits, so every page of a record beyond 2 GiB is reached. At scale s the page shown takes every
// s-th frame of s consecutive pages of the file, each supplying rows / s output rows; what lies
// past the end of the file reads as zeros.
#include "library/Varnetrix.h"
#include "library/deviceModule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kSlots = 32;
constexpr int32_t kMatrixRows = 1048576;

enum ReadStatus : int32_t {
    kPageMemory = 34,
    kOpenFile = 35,
    kReadFile = 36,
};

// Reads up to `size` bytes at `offset`; the count read (short only at the end of the file), or -1.
int64_t readAt(int fd, char *out, int64_t size, int64_t offset)
{
    int64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, static_cast<std::size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

VARNETRIX_API int32_t ReadSolidBlock(int32_t rows, int32_t channelCount, int32_t headerSize, int32_t firstPage,
                                     const char *fileName, int32_t differential, const int32_t *channelOn,
                                     int16_t *samples, int32_t scale)
{
    if (rows < 1 || rows > kMatrixRows || channelCount < 1 || channelCount > kSlots || headerSize < 0 ||
        firstPage < 1 || scale < 1 || !fileName || !channelOn || !samples)
        return vnx::kBadParameters;
    // The slots scanned, and which of them are filled.
    const int scanned = differential == 1 ? 16 : 32;
    int slots[kSlots];
    int on = 0;
    for (int l = 0; l < scanned; ++l)
        if (channelOn[l] == 1)
            slots[on++] = l;
    // A row takes `on` codes of a frame of C: more would read past the frame.
    if (on > channelCount)
        return vnx::kBadParameters;

    // The read buffer: the page is read in pieces of about 1 MiB, each scattered into the
    // matrix while it is in the cache.
    const int64_t frameCodes = channelCount;
    const int64_t frameBytes = frameCodes * 2;
    const int64_t pageBytes = static_cast<int64_t>(rows) * frameBytes;
    const int64_t pieceFrames = std::clamp<int64_t>((int64_t{1} << 20) / frameBytes, 1, rows);
    std::unique_ptr<int16_t[]> buffer;
    if (!vnx::faultInjected("PageBuffer"))
        buffer.reset(new (std::nothrow) int16_t[static_cast<std::size_t>(pieceFrames * frameCodes)]);
    if (!buffer)
        return kPageMemory;

    // The file, which must be a regular one (a pipe or a device would block or never end).
    Fd fd(::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st{};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return kOpenFile;

    // Where the first page starts.
    const int64_t start = headerSize + (static_cast<int64_t>(firstPage) - 1) * pageBytes;
    const int64_t fileLength = st.st_size;
    // Rows that take a run of slots copy it whole.
    const bool run = on > 0 && slots[on - 1] - slots[0] == on - 1;
    auto zeroRows = [&](int32_t from) {
        for (int32_t r = from; r < rows; ++r) {
            int16_t *dst = samples + static_cast<std::size_t>(r) * kSlots;
            for (int k = 0; k < on; ++k)
                dst[slots[k]] = 0;
        }
    };

    // Page j of the file gives rows first .. end - 1: its frames 0, s, 2s, ...
    for (int64_t j = 1; j <= scale; ++j) {
        const auto first = static_cast<int32_t>((j - 1) * rows / scale);
        const auto end = static_cast<int32_t>(j * rows / scale);
        const int64_t page = start + (j - 1) * pageBytes;
        for (int32_t r = first; r < end;) {
            const int64_t frame = static_cast<int64_t>(r - first) * scale;
            const int64_t offset = page + frame * frameBytes;
            if (offset >= fileLength) {
                // Nothing from here on is in the file: the rest of the page reads as zeros.
                zeroRows(r);
                return vnx::kOk;
            }
            const auto n = static_cast<int32_t>(std::min<int64_t>(end - r, (pieceFrames - 1) / scale + 1));
            const int64_t bytes = (static_cast<int64_t>(n - 1) * scale + 1) * frameBytes;
            const int64_t got = readAt(fd.get(), reinterpret_cast<char *>(buffer.get()), bytes, offset);
            if (got < 0)
                return kReadFile;
            std::memset(reinterpret_cast<char *>(buffer.get()) + got, 0, static_cast<std::size_t>(bytes - got));
            for (int32_t i = 0; i < n; ++i) {
                const int16_t *src = buffer.get() + static_cast<std::size_t>(i) * scale * frameCodes;
                int16_t *dst = samples + static_cast<std::size_t>(r + i) * kSlots;
                if (run) {
                    std::memcpy(dst + slots[0], src, sizeof(int16_t) * static_cast<std::size_t>(on));
                } else {
                    for (int k = 0; k < on; ++k)
                        dst[slots[k]] = src[k];
                }
            }
            r += n;
        }
    }
    return vnx::kOk;
}
