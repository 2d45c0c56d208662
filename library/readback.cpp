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
    // 4. The slots scanned, and which of them are filled.
    const int scanned = differential == 1 ? 16 : 32;
    int slots[kSlots];
    int on = 0;
    for (int l = 0; l < scanned; ++l)
        if (channelOn[l] == 1)
            slots[on++] = l;
    // A row takes `on` codes of a frame of C: more would read past the frame.
    if (on > channelCount)
        return vnx::kBadParameters;

    // 1. The page buffer.
    const int64_t pageCodes = static_cast<int64_t>(rows) * channelCount;
    const int64_t pageBytes = pageCodes * 2;
    std::unique_ptr<int16_t[]> buffer;
    if (!vnx::faultInjected("PageBuffer"))
        buffer.reset(new (std::nothrow) int16_t[static_cast<std::size_t>(pageCodes)]);
    if (!buffer)
        return kPageMemory;

    // 2. The file, which must be a regular one (a pipe or a device would block or never end).
    Fd fd(::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st{};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return kOpenFile;

    // 3. Where the first page starts.
    const int64_t start = headerSize + (static_cast<int64_t>(firstPage) - 1) * pageBytes;
    const int64_t fileLength = st.st_size;

    // 5. Each page of the file gives its share of the rows.
    for (int64_t j = 1; j <= scale; ++j) {
        const auto first = static_cast<int32_t>((j - 1) * rows / scale);
        const auto end = static_cast<int32_t>(j * rows / scale);
        const int64_t offset = start + (j - 1) * pageBytes;
        if (offset >= fileLength) {
            // Nothing of this page or the later ones is in the file: their rows are zeros.
            for (int32_t r = first; r < rows; ++r) {
                int16_t *dst = samples + static_cast<std::size_t>(r) * kSlots;
                for (int k = 0; k < on; ++k)
                    dst[slots[k]] = 0;
            }
            break;
        }
        if (first == end)
            continue; // this page gives no row
        // Only the part of the page up to its last sampled frame is needed.
        const int64_t needed =
            std::min(pageBytes, (static_cast<int64_t>(end - first - 1) * scale * channelCount + channelCount) * 2);
        const int64_t got = readAt(fd.get(), reinterpret_cast<char *>(buffer.get()), needed, offset);
        if (got < 0)
            return kReadFile;
        std::memset(reinterpret_cast<char *>(buffer.get()) + got, 0, static_cast<std::size_t>(needed - got));
        const int16_t *src = buffer.get();
        const int64_t skip = static_cast<int64_t>(scale - 1) * channelCount;
        int64_t w = 0;
        for (int32_t r = first; r < end; ++r) {
            int16_t *dst = samples + static_cast<std::size_t>(r) * kSlots;
            for (int k = 0; k < on; ++k)
                dst[slots[k]] = src[w++];
            w += skip + (channelCount - on);
        }
    }
    return vnx::kOk;
}
