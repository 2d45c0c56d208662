#include "datafiles/loader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace vnx {

bool MemorySource::read(int64_t offset, unsigned char *out, std::size_t size)
{
    if (offset < 0 || static_cast<uint64_t>(offset) > size_ || size > size_ - static_cast<std::size_t>(offset))
        return false;
    if (size)
        std::memcpy(out, data_ + offset, size);
    return true;
}

namespace {

// Channel chan (0-based) stored in a cyclic body, ascending.
int storedChannels(const MeasurementState &s, int *chan)
{
    const int last = s.ChannelDifferential == 1 ? 16 : Channels;
    int count = 0;
    for (int c = 1; c <= last; ++c)
        if (s.ChannelOn(c) == 1)
            chan[count++] = c - 1;
    return count;
}

int64_t clampedSamples(const MeasurementState &s)
{
    return std::clamp<int64_t>(s.SignalDataN, 0, MaxSamples);
}

// The planar body and the matrix's rows are turned into each other one tile at a time: a run of
// kTile samples of every stored channel is gathered into a small contiguous tile (one short copy
// per channel), then transposed within the cache into kTile whole rows of the matrix.
constexpr int64_t kTile = 512;
constexpr std::size_t kRow = decltype(MeasurementState::SignalData)::rows;
using Tile = int16_t[Channels][kTile + 24];  // padded: the rows of a tile fall in different cache sets

// `count` codes, little-endian in the file, to and from host order.
void codesFromFile(int16_t *dst, const unsigned char *src, int64_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, src, static_cast<std::size_t>(count) * 2);
    } else {
        for (int64_t k = 0; k < count; ++k)
            dst[k] = getInteger(src + 2 * k);
    }
}
void codesToFile(unsigned char *dst, const int16_t *src, int64_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, src, static_cast<std::size_t>(count) * 2);
    } else {
        for (int64_t k = 0; k < count; ++k)
            putInteger(dst + 2 * k, src[k]);
    }
}

LoadResult refuse(LoadResult result, Problem problem, int64_t value = 0, int channel = 0)
{
    result.refusal = {problem, value, channel};
    return result;
}

} // namespace

void sizeSolidBlocks(MeasurementState &s, int64_t fileLength, int32_t dataOffset)
{
    s.SolidDataOffset = dataOffset;
    const double samples = s.ChannelOnCount > 0
                               ? static_cast<double>(fileLength - dataOffset) / 2.0 / s.ChannelOnCount
                               : 0.0;
    s.SolidSamples = samples;
    if (samples > MaxSamples) {
        s.SignalDataN = MaxSamples;
        // A partial last page counts as a page.
        const double pages = std::ceil(samples / MaxSamples);
        s.BlockCount = pages > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                     : static_cast<int32_t>(pages);
    } else {
        // The smallest power of two above the whole frames held (a power of two gives its double).
        const int64_t whole = samples >= 1 ? static_cast<int64_t>(samples) : 0;
        int64_t rows = 1;
        while (rows <= whole)
            rows <<= 1;
        s.SignalDataN = static_cast<int32_t>(std::min<int64_t>(rows, MaxSamples));
        s.BlockCount = 1;
    }
    s.BlockNumber = 1;
}

int64_t solidPageOffset(int32_t dataOffset, int64_t page, int64_t rows, int64_t channels)
{
    return dataOffset + (page - 1) * rows * channels * 2;
}

int64_t cyclicBodyBytes(const MeasurementState &s)
{
    int chan[Channels];
    return 2 * clampedSamples(s) * storedChannels(s, chan);
}

void writeCyclicBody(const MeasurementState &s, unsigned char *out)
{
    int chan[Channels];
    const int count = storedChannels(s, chan);
    const int64_t n = clampedSamples(s);
    const int16_t *matrix = s.SignalData.data();
    alignas(64) Tile tile;
    for (int64_t s0 = 0; s0 < n; s0 += kTile) {
        const int64_t len = std::min(kTile, n - s0);
        const int16_t *rows = matrix + static_cast<std::size_t>(s0) * kRow;
        for (int64_t k = 0; k < len; ++k)
            for (int i = 0; i < count; ++i)
                tile[i][k] = rows[static_cast<std::size_t>(k) * kRow + static_cast<std::size_t>(chan[i])];
        for (int i = 0; i < count; ++i)
            codesToFile(out + (i * n + s0) * 2, tile[i], len);
    }
}

void clearChannelsOff(MeasurementState &s)
{
    int chan[Channels];
    const int count = storedChannels(s, chan);
    if (count == static_cast<int>(kRow))
        return;
    // One mask per column of a row: the codes of channels that are on stay, the others become 0.
    alignas(64) std::array<int16_t, kRow> keep{};
    for (int i = 0; i < count; ++i)
        keep[static_cast<std::size_t>(chan[i])] = -1;
    const int64_t n = clampedSamples(s);
    int16_t *row = s.SignalData.data();
    for (int64_t r = 0; r < n; ++r, row += kRow)
        for (std::size_t c = 0; c < kRow; ++c)
            row[c] = static_cast<int16_t>(row[c] & keep[c]);
}

void keepWindowInsideRecord(MeasurementState &s)
{
    if (s.SignalBegin >= 1 && s.SignalBegin <= s.SignalEnd && s.SignalEnd <= s.SignalDataN)
        return;
    s.SignalBegin = 1;
    s.SignalEnd = s.SignalDataN;
}

bool readCyclicBody(ByteSource &source, int64_t offset, const int *chan, int count, int64_t n, int16_t *matrix)
{
    // A stretch of kChunk samples of every stored channel is read at a time (one read per channel)
    // before its rows are touched. The rows as they were are then kept aside, unless they held only
    // zeros, and the stretch is written into them a tile at a time. When a later read fails, every
    // stretch written is put back from what was kept aside.
    constexpr int64_t kChunk = 16384;
    constexpr std::size_t kChunkRows = static_cast<std::size_t>(kChunk) * kRow;
    static const int16_t zeros[2048] = {};  // one page
    const int64_t width = std::min(kChunk, n);
    std::vector<int16_t> chunk;
    std::vector<std::unique_ptr<int16_t[]>> before;  // per stretch written; empty: it was all zeros
    auto putBack = [&] {
        for (std::size_t j = 0; j < before.size(); ++j) {
            int16_t *rows = matrix + j * kChunkRows;
            const std::size_t codes = static_cast<std::size_t>(std::min(kChunk, n - static_cast<int64_t>(j) * kChunk)) * kRow;
            if (before[j])
                std::memcpy(rows, before[j].get(), codes * sizeof(int16_t));
            else
                std::memset(rows, 0, codes * sizeof(int16_t));
        }
        return false;
    };
    auto allZero = [&](const int16_t *p, std::size_t codes) {
        for (std::size_t k = 0; k < codes; k += std::size(zeros))
            if (std::memcmp(p + k, zeros, std::min(std::size(zeros), codes - k) * sizeof(int16_t)) != 0)
                return false;
        return true;
    };
    try {
        chunk.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(width));
        before.reserve(static_cast<std::size_t>((n + kChunk - 1) / kChunk));
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (int64_t s0 = 0; s0 < n; s0 += kChunk) {
        const int64_t len = std::min(kChunk, n - s0);
        for (int i = 0; i < count; ++i) {
            auto *into = reinterpret_cast<unsigned char *>(chunk.data() + i * width);
            if (!source.read(offset + (i * n + s0) * 2, into, static_cast<std::size_t>(len) * 2))
                return putBack();
            if constexpr (std::endian::native != std::endian::little)
                codesFromFile(chunk.data() + i * width, into, len);
        }
        int16_t *rows = matrix + static_cast<std::size_t>(s0) * kRow;
        const std::size_t codes = static_cast<std::size_t>(len) * kRow;
        std::unique_ptr<int16_t[]> kept;
        if (!allZero(rows, codes)) {
            kept.reset(new (std::nothrow) int16_t[codes]);
            if (!kept)
                return putBack();
            std::memcpy(kept.get(), rows, codes * sizeof(int16_t));
        }
        before.push_back(std::move(kept));
        // Whole rows: the channels that are not stored become 0.
        for (int64_t t0 = 0; t0 < len; t0 += kTile) {
            const int64_t tile = std::min(kTile, len - t0);
            int16_t *tileRows = rows + static_cast<std::size_t>(t0) * kRow;
            std::memset(tileRows, 0, static_cast<std::size_t>(tile) * kRow * sizeof(int16_t));
            for (int i = 0; i < count; ++i) {
                const int16_t *from = chunk.data() + i * width + t0;
                const auto c = static_cast<std::size_t>(chan[i]);
                for (int64_t k = 0; k < tile; ++k)
                    tileRows[static_cast<std::size_t>(k) * kRow + c] = from[k];
            }
        }
    }
    return true;
}

LoadResult loadDataFile(ByteSource &source, MeasurementState &state, HeaderRecord *probe)
{
    LoadResult result;
    const int64_t length = source.length();
    result.fileLength = length;
    if (length < 0)
        return refuse(result, Problem::ReadError);

    // The first 5238 bytes: the version-0 header, whose first 22 bytes identify every version.
    std::vector<unsigned char> head(ProbeSize, 0);
    const auto probeBytes = static_cast<std::size_t>(std::min<int64_t>(length, ProbeSize));
    if (!source.read(0, head.data(), probeBytes))
        return refuse(result, Problem::ReadError);
    if (probe)
        *probe = decodeHeader(head.data(), 0);
    if (!magicMatches(head.data(), probeBytes))
        return refuse(result, Problem::NotDataFile);
    if (probeBytes < static_cast<std::size_t>(IdentitySize))
        return refuse(result, Problem::ShortHeader, length);
    result.identity = readIdentity(head.data());
    if (!knownVersion(result.identity.minor))
        return refuse(result, Problem::UnknownVersion, result.identity.minor);

    const int version = result.identity.minor;
    const int32_t size = headerSize(version);
    result.version = version;
    result.dataOffset = size;
    if (length < size)
        return refuse(result, Problem::ShortHeader, length);
    head.resize(static_cast<std::size_t>(size));
    if (static_cast<std::size_t>(size) > probeBytes &&
        !source.read(static_cast<int64_t>(probeBytes), head.data() + probeBytes, static_cast<std::size_t>(size) - probeBytes))
        return refuse(result, Problem::ReadError);

    const HeaderRecord record = decodeHeader(head.data(), version);
    if (const Refusal bad = checkHeader(record, version)) {
        result.refusal = bad;
        return result;
    }
    const int channels = countChannelsOn(record, version);
    result.continuous = isContinuous(record, version);

    const int64_t behindHeader = length - size;
    if (result.continuous) {
        if (behindHeader < 2LL * channels)
            return refuse(result, Problem::NoFrame, length);
        const double pages = std::ceil(static_cast<double>(behindHeader) / 2.0 / channels / MaxSamples);
        if (pages > std::numeric_limits<int32_t>::max())
            return refuse(result, Problem::RecordTooLong, length);
    } else {
        const int64_t n = record.SignalDataN;
        if (behindHeader < 2LL * n * channels)
            return refuse(result, Problem::ShortBody, length);
        // The samples go straight from the file into the matrix, without a second copy of the body;
        // a read that fails part-way puts back the rows it had written.
        int chan[Channels];
        int count = 0;
        for (int c = 1; c <= Channels; ++c)
            if (channelInUse(record, version, c))
                chan[count++] = c - 1;
        if (!readCyclicBody(source, size, chan, count, n, state.SignalData.data()))
            return refuse(result, Problem::ReadError);
    }

    // Everything has passed: only now does the state change.
    setHeaderDefaults(state);
    convertHeader(record, version, state);
    state.ChannelOnCount = channels;
    // Nothing of the file before may show through: the samples of channels that are off in this
    // file are cleared, and the analysed window is kept only while it lies inside the record.
    if (result.continuous) {
        sizeSolidBlocks(state, length, size);
        keepWindowInsideRecord(state);
        clearChannelsOff(state);
    } else {
        // The samples are in place, with the channels that are off in this file cleared over the
        // record's rows; rows above the record keep their codes.
        state.SignalBegin = 1;
        state.SignalEnd = state.SignalDataN;
    }
    return result;
}

QString refusalMessage(const LoadResult &result, const QString &path)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString refused = QStringLiteral("Загрузка невозможна!");
    const Refusal &r = result.refusal;
    auto damaged = [&](const QString &what) {
        return QStringLiteral("Файл данных повреждён (%1)!").arg(what) + crlf + path + crlf + refused;
    };
    switch (r.problem) {
    case Problem::None:
        return {};
    case Problem::NotDataFile:
        return QStringLiteral("Указанный файл не является файлом данных Varnetrix!");
    case Problem::UnknownVersion:
        return QStringLiteral("Файл данных неизвестной или старшей версии (v%1.%2).")
                   .arg(result.identity.major)
                   .arg(result.identity.minor) +
               crlf + refused;
    case Problem::CannotOpen:
        return QStringLiteral("Невозможно открыть файл данных!") + crlf + path;
    case Problem::ReadError:
        return QStringLiteral("Невозможно чтение файла данных!") + crlf + path;
    case Problem::ShortHeader:
        return QStringLiteral("Файл данных короче своего заголовка!") + crlf + path + crlf + refused;
    case Problem::ShortBody:
        return QStringLiteral("Файл данных короче, чем указано в его заголовке!") + crlf + path + crlf + refused;
    case Problem::SampleCount:
        return damaged(QStringLiteral("число отсчётов %1").arg(r.value));
    case Problem::MarkerCount:
        return damaged(QStringLiteral("число маркеров %1").arg(r.value));
    case Problem::CurrentChannel:
        return damaged(QStringLiteral("номер текущего канала %1").arg(r.value));
    case Problem::ChannelType:
        return damaged(QStringLiteral("тип канала %1: %2").arg(r.channel).arg(r.value));
    case Problem::InputRange:
        return damaged(QStringLiteral("диапазон канала %1: %2").arg(r.channel).arg(r.value));
    case Problem::ViewStyle:
        return damaged(QStringLiteral("вид окон %1").arg(r.value));
    case Problem::Synchro:
        return damaged(QStringLiteral("параметр синхронизации %1").arg(r.value));
    case Problem::NoChannelOn:
        return damaged(QStringLiteral("нет ни одного включённого канала"));
    case Problem::NoFrame:
        return damaged(QStringLiteral("нет ни одного кадра данных"));
    case Problem::RecordTooLong:
        return damaged(QStringLiteral("слишком длинная запись"));
    }
    return {};
}

} // namespace vnx
