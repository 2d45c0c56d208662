// Reading a continuous record back: one page of 1,048,576 frames through ReadSolidBlock, at scale
// 1 and decimated, beside one plain read call of the same bytes. The record file (4 pages of 32
// channels, 256 MiB) is made in /tmp (or the folder given in VARNETRIX_BENCH_DIR) and read from the
// page cache.
#include "library/Varnetrix.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kHeader = 14173;
constexpr int32_t kRows = 1048576;
constexpr int kPages = 4;

const std::string &recordFile()
{
    static const std::string path = [] {
        const char *dir = std::getenv("VARNETRIX_BENCH_DIR");
        std::string p = std::string(dir ? dir : "/tmp") + "/varnetrix_bench_readback.vnx";
        FILE *f = std::fopen(p.c_str(), "wb");
        const std::vector<char> header(kHeader, 'H');
        std::fwrite(header.data(), 1, header.size(), f);
        std::vector<int16_t> page(static_cast<std::size_t>(kRows) * 32);
        for (std::size_t i = 0; i < page.size(); ++i)
            page[i] = static_cast<int16_t>(i * 7);
        for (int k = 0; k < kPages; ++k)
            std::fwrite(page.data(), 2, page.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

std::vector<int16_t> &matrix()
{
    static std::vector<int16_t> m(static_cast<std::size_t>(kRows) * 32);
    return m;
}

// state.range(0): channels on (from slot 0), state.range(1): scale.
void BM_ReadSolidBlock(benchmark::State &state)
{
    const auto channels = static_cast<int32_t>(state.range(0));
    const auto scale = static_cast<int32_t>(state.range(1));
    std::array<int32_t, 32> on{};
    for (int j = 0; j < channels; ++j)
        on[static_cast<std::size_t>(j)] = 1;
    const std::string &path = recordFile();
    for (auto _ : state) {
        const int32_t status = ReadSolidBlock(kRows, channels, kHeader, 1, path.c_str(), 0, on.data(),
                                              matrix().data(), scale);
        if (status != 0)
            state.SkipWithError("ReadSolidBlock failed");
        benchmark::DoNotOptimize(matrix().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kRows) * channels * 2 * scale);
}
BENCHMARK(BM_ReadSolidBlock)->Args({32, 1})->Args({8, 1})->Args({32, 4})->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same bytes as one page of 32 channels with one read call, for comparison.
void BM_PlainRead(benchmark::State &state)
{
    const std::string &path = recordFile();
    const std::size_t bytes = static_cast<std::size_t>(kRows) * 32 * 2;
    const auto buffer = std::make_unique_for_overwrite<char[]>(bytes);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::pread(fd, buffer.get() + done, bytes - done, kHeader + static_cast<off_t>(done));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(recordFile().c_str());
    return 0;
}
