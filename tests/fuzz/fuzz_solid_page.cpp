// Any bytes as a continuous record: a file the data-file reader takes as one is paged through as
// the program pages it (the library's page reader, with the page size, channels and header the
// reader left in the state): the first pages, the last one and the one past it, at the page reader's
// scales 1, 2 and 4. Every read succeeds, every row of a channel that is on holds the code the file has there
// (computed here from the bytes, zero past the file's end, a code cut by the end keeping its low
// byte), and no slot of a channel that is off is touched.
#include "library/Varnetrix.h"
#include "tests/fuzz/harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

using fuzzframe::require;

// The library's test hooks are not part of this build: no step fails on purpose.
namespace vnx {
bool faultInjected(const char *)
{
    return false;
}
} // namespace vnx

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MeasurementState &s = modValue;
    vnx::MemorySource source(data, size);
    const vnx::LoadResult loaded = vnx::loadDataFile(source, s, nullptr);
    if (!loaded.ok() || !loaded.continuous) {
        fuzzframe::clearRound(s);
        return 0;
    }
    // The record as a file the page reader opens by name.
    static const int fd = ::memfd_create("fuzz_solid_page", MFD_CLOEXEC);
    require(fd >= 0, "no memory file");
    require(::ftruncate(fd, 0) == 0 && ::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size), "memory file");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    const int32_t rows = s.SignalDataN, channels = s.ChannelOnCount, header = s.SolidDataOffset;
    require(rows >= 1 && rows <= vnx::MaxSamples && channels >= 1 && channels <= 32, "page layout");
    std::vector<int> filled;
    for (int l = 0; l < (s.ChannelDifferential == 1 ? 16 : 32); ++l)
        if (s.ChannelOn(l + 1) == 1)
            filled.push_back(l);
    require(static_cast<int>(filled.size()) == channels, "channels on");
    // The file's bytes, zero past its end.
    const auto code = [&](int64_t at) -> int16_t {
        const auto byte = [&](int64_t i) { return i >= 0 && i < static_cast<int64_t>(size) ? data[i] : uint8_t{0}; };
        return static_cast<int16_t>(byte(at) | byte(at + 1) << 8);
    };
    constexpr int16_t kUntouched = 0x5A5A;
    std::vector<int16_t> page(static_cast<std::size_t>(rows) * 32);
    for (const int32_t scale : {1, 2, 4})
        for (const int32_t first : {1, 2, s.BlockCount, s.BlockCount + 1}) {
            if (first < 1)
                continue;
            std::fill(page.begin(), page.end(), kUntouched);
            const int32_t status = ReadSolidBlock(rows, channels, header, first, path.c_str(), s.ChannelDifferential,
                                                  s.ChannelOn.data(), page.data(), scale);
            require(status == 0, "a page not read");
            for (int32_t j = 1; j <= scale; ++j)
                for (int32_t r = (j - 1) * rows / scale; r < j * rows / scale; ++r) {
                    const int64_t frame = (int64_t{first} - 1 + (j - 1)) * rows +
                                          int64_t{r - (j - 1) * rows / scale} * scale;
                    const int64_t at = header + frame * channels * 2;
                    const bool past = at >= static_cast<int64_t>(size);
                    for (int k = 0; k < channels; ++k)
                        require(page[static_cast<std::size_t>(r) * 32 + filled[k]] == (past ? 0 : code(at + 2 * k)),
                                "a code that is not the file's");
                }
            for (int32_t r = 0; r < rows; ++r)
                for (int l = 0; l < 32; ++l)
                    if (s.ChannelOn(l + 1) != 1 || l >= (s.ChannelDifferential == 1 ? 16 : 32))
                        require(page[static_cast<std::size_t>(r) * 32 + l] == kUntouched, "a slot that is off touched");
        }
    fuzzframe::clearRound(s);
    return 0;
}
