#include "datafiles/zntFile.h"

#include "core/cp1251.h"
#include "core/modValue.h"
#include "datafiles/header.h"
#include "datafiles/versions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vnx {

namespace {

constexpr int32_t kMaxN = MaxSamples;  // samples per channel a file may hold
constexpr double kOleMin = -657434.0;  // 1 January 100
constexpr double kOleMax = 2958465.0;  // 31 December 9999

ForeignRefusal refusal(ForeignProblem p, double value = 0, int channel = 0)
{
    return {p, value, channel};
}

// Channel type codes the program knows.
bool knownType(int type)
{
    return type >= 0 && type <= 9;
}

QByteArray counted(const unsigned char *p, int length, int width)
{
    return QByteArray(reinterpret_cast<const char *>(p), std::min(length, width));
}

// The code of each of the 256 sample bytes of a block: a byte below 128 reads byte + 256, the
// value scaled by the block's scale and the channel's Ku.
std::array<int16_t, 256> sampleCodes(float scale, float ku)
{
    std::array<int16_t, 256> codes{};
    for (int byte = 0; byte < 256; ++byte) {
        const int v = byte < 128 ? byte + 256 : byte;
        // Codes at ±10 V: the record's channels read at that range.
        codes[static_cast<std::size_t>(byte)] =
            saturatedCode(static_cast<double>(scale) * v / kMilliVoltsPerCodeWidest * ku);
    }
    return codes;
}

// Writes the block's N samples into its channel's rows: sample k to row k while the rows hold
// every sample, else to zntRow's row (a later sample overwrites an earlier one at the same row).
// The channel's rows 1..SignalDataN are checked against the matrix once; the samples then go in
// through a pointer, 32 codes apart (the channel index is the fast one).
void placeSamples(MeasurementState &s, int ch, const ZntBlock &b, const ZntTimeBase &t, int32_t N)
{
    using Samples = decltype(s.SignalData);
    if (N < 1)
        return;
    const std::array<int16_t, 256> codes = sampleCodes(b.scale, s.Ku(ch));
    arrays_detail::check(N, 1, static_cast<long>(b.samples.size()));
    const uint8_t *bytes = b.samples.data();
    int16_t *const first = &s.SignalData(ch, 1);
    (void)s.SignalData(ch, t.SignalDataN);
    if (t.placeFactor == 1.0 && N <= t.SignalDataN) {
        int16_t *cell = first;
        for (const uint8_t *end = bytes + N; bytes != end; ++bytes, cell += Samples::rows)
            *cell = codes[*bytes];
        return;
    }
    if (N > ZntMaxRows) {
        // Every sample has a row (zntRow's range is then the N samples): zntRow's placement, written
        // out on plain values (std::clamp's references would put them on the stack each time).
        const double factor = t.placeFactor, last = t.SignalDataN;
        for (int32_t k = 1; k <= N; ++k) {
            const double near = std::nearbyint(1.0 + (k - 1.0) * factor);
            const double row = near < 1.0 ? 1.0 : last < near ? last : near;
            first[(static_cast<std::size_t>(row) - 1) * Samples::rows] = codes[bytes[k - 1]];
        }
        return;
    }
    // A time base not made for N (the parse never gives one): row by row, checked.
    for (int32_t k = 1; k <= N; ++k)
        s.SignalData(ch, zntRow(t, N, k)) = codes[bytes[k - 1]];
}

} // namespace

ZntTimeBase zntTimeBase(int16_t poles, int16_t revolutions, float f, int32_t N, ForeignRefusal *bad)
{
    ZntTimeBase t;
    auto fail = [&](ForeignRefusal r) {
        if (bad)
            *bad = r;
        return ZntTimeBase{};
    };
    if (N < 1 || N > kMaxN)
        return fail(refusal(ForeignProblem::SampleCount, N));
    if (!std::isfinite(f) || f <= 0)
        return fail(refusal(ForeignProblem::RotationFrequency, f));
    if (revolutions <= 0)
        return fail(refusal(ForeignProblem::Revolutions, revolutions));
    const double freq = f;
    if (poles > 0) {
        t.Polus = poles;
    } else {
        const double derived = std::nearbyint(100.0 / freq);
        if (!(derived <= std::numeric_limits<int32_t>::max()))
            return fail(refusal(ForeignProblem::Derived, std::numeric_limits<double>::infinity()));
        t.Polus = static_cast<int32_t>(derived);
    }
    t.RecordDurationFile = revolutions / freq;
    // Above 32768 samples the rows take every (N / 32768)-th sample: the rate is that of the rows.
    const int32_t kept = std::min(N, ZntMaxRows);
    const double rate = std::nearbyint(kept / t.RecordDurationFile);
    if (!sampleRateUsable(rate))
        return fail(refusal(ForeignProblem::Derived, rate));
    t.FreqDesc = static_cast<int32_t>(rate);
    int32_t rows = 1;
    while (rows <= N && rows < ZntMaxRows)
        rows <<= 1;
    t.SignalDataN = std::min(rows, ZntMaxRows);
    t.RecordDuration = static_cast<double>(t.SignalDataN) / t.FreqDesc;
    t.StepDesc = static_cast<double>(t.FreqDesc) / t.SignalDataN;
    t.placeFactor = N > ZntMaxRows ? static_cast<double>(ZntMaxRows) / N : 1.0;
    if (bad)
        *bad = {};
    return t;
}

int32_t zntRow(const ZntTimeBase &t, int32_t N, double m)
{
    // Within the file's samples, or within the record's rows when it holds fewer samples than rows.
    const double last = N > ZntMaxRows ? N : t.SignalDataN;
    if (!(m >= 1 && m <= last))
        return 0;
    const double row = std::nearbyint(1.0 + (m - 1.0) * t.placeFactor);
    return static_cast<int32_t>(std::clamp(row, 1.0, static_cast<double>(t.SignalDataN)));
}

ZntParse parseZnt(ByteSource &source)
{
    ZntParse out;
    ZntRecord &r = out.record;
    auto refuse = [&](ForeignRefusal why) {
        out.refusal = why;
        return out;
    };
    const int64_t length = source.length();
    if (length < ZntHeaderSize)
        return refuse(refusal(ForeignProblem::Short, static_cast<double>(std::max<int64_t>(length, 0))));
    unsigned char h[ZntHeaderSize];
    if (!source.read(0, h, sizeof h))
        return refuse(refusal(ForeignProblem::ReadError));

    r.station = counted(h + 17, h[16], 40);
    r.mode = counted(h + 58, h[57], 40);
    r.agregat = getInteger(h + 260);
    r.poles = getInteger(h + 262);
    r.freqRotorN = getSingle(h + 264);
    r.remark272 = getSingle(h + 272);
    r.remark280 = getLong(h + 280);
    r.remark284 = getInteger(h + 284);
    r.remark286 = getInteger(h + 286);
    r.remark288 = getInteger(h + 288);
    r.revolutions = getInteger(h + 292);
    r.date = getDouble(h + 296);
    r.stepDesc = getSingle(h + 308);
    r.f = getSingle(h + 316);
    const int blocks = h[322];
    r.N = getLong(h + 324);
    for (int i = 0; i < 60; ++i)
        r.probe[static_cast<std::size_t>(i)] = getSingle(h + 328 + 4 * i);
    for (int i = 0; i < ZntMarkPositions; ++i)
        r.marks[static_cast<std::size_t>(i)] = getLong(h + 584 + 4 * i);
    r.remark1392 = getSingle(h + 1392);
    r.remark1396 = getSingle(h + 1396);
    r.remark1400 = getSingle(h + 1400);
    r.remark1404 = getSingle(h + 1404);

    if (blocks < 1)
        return refuse(refusal(ForeignProblem::NoBlock));
    ForeignRefusal bad;
    r.time = zntTimeBase(r.poles, r.revolutions, r.f, r.N, &bad);
    if (bad)
        return refuse(bad);
    const int64_t blockSize = ZntBlockHead + 1 + static_cast<int64_t>(r.N);
    if (length < ZntHeaderSize + blocks * blockSize)
        return refuse(refusal(ForeignProblem::Short, static_cast<double>(length)));

    // The block heads, in file order; the samples only of each channel's last block, the one
    // whose samples stay.
    std::array<int, 33> lastBlock{};
    for (int b = 0; b < blocks; ++b) {
        unsigned char head[ZntBlockHead];
        if (!source.read(ZntHeaderSize + b * blockSize, head, sizeof head))
            return refuse(refusal(ForeignProblem::ReadError));
        ZntBlock block;
        block.channel = head[0];
        if (block.channel < 1 || block.channel > Channels)
            return refuse(refusal(ForeignProblem::ChannelNumber, block.channel));
        block.sensor = counted(head + 2, head[1], 80);
        block.type = head[83];
        if (!knownType(block.type))
            return refuse(refusal(ForeignProblem::ChannelType, block.type, block.channel));
        block.ku = getSingle(head + 84);
        block.scale = getSingle(head + 108);
        lastBlock[static_cast<std::size_t>(block.channel)] = b + 1;
        r.blocks.push_back(std::move(block));
    }
    // The first block's channel is the current one.
    r.firstChannel = r.blocks.front().channel;
    for (int b = 0; b < blocks; ++b) {
        ZntBlock &block = r.blocks[static_cast<std::size_t>(b)];
        if (lastBlock[static_cast<std::size_t>(block.channel)] != b + 1)
            continue;
        block.samples.resize(static_cast<std::size_t>(r.N));
        if (!source.read(ZntHeaderSize + b * blockSize + ZntBlockHead, block.samples.data(), block.samples.size()))
            return refuse(refusal(ForeignProblem::ReadError));
    }
    return out;
}

void commitZnt(const ZntRecord &r)
{
    MeasurementState &s = modValue;
    const ZntTimeBase &t = r.time;
    setHeaderDefaults(s);
    // Every row of the new record starts at 0, also those the previous record did not reach.
    clearMeasurementForRecord(t.SignalDataN);

    s.FirstChannelActive = r.firstChannel;
    s.Active(r.firstChannel) = 1;
    s.Station = cp1251::decode(r.station);
    s.Mode = cp1251::decode(r.mode);
    s.Agregat = r.agregat;
    // A date outside the calendar keeps the one the defaults gave.
    if (std::isfinite(r.date) && r.date >= kOleMin && r.date <= kOleMax)
        s.FileDateTime = r.date;
    s.Imposition = false;
    for (int i = 1; i <= 15; ++i)
        for (int k = 1; k <= 4; ++k)
            s.ProbeFreq(k, i) = r.probe[static_cast<std::size_t>((i - 1) * 4 + k - 1)];

    for (int32_t m : r.marks)
        if (const int32_t row = zntRow(t, r.N, std::nearbyint(m / 2.0))) {
            s.SignalData(32, row) = 1000;
            s.ChannelOn(32) = 1;
        }
    s.Ku(32) = 1.25f;
    s.ChannelType(32) = 3;

    s.Remark(0) = remarkSingle(r.remark272);
    s.Remark(2) = QString::number(r.remark280);
    s.Remark(24) = QString::number(r.remark284);
    s.Remark(7) = QString::number(r.remark286);
    s.Remark(10) = s.Remark(11) = QString::number(r.remark288);
    s.Remark(8) = remarkSingle(r.remark1392);
    s.Remark(12) = s.Remark(13) = remarkSingle(r.remark1396);
    s.Remark(3) = s.Remark(4) = s.Remark(5) = remarkSingle(r.remark1400);
    s.Remark(1) = remarkSingle(r.remark1404);

    for (const ZntBlock &b : r.blocks) {
        const int ch = b.channel;
        s.ChannelOn(ch) = 1;
        s.SensorName(ch) = cp1251::decode(b.sensor);
        s.ChannelType(ch) = b.type;
        s.Ku(ch) = b.type == 1 ? 1.0f : b.ku;
        if (b.samples.empty())
            continue;
        placeSamples(s, ch, b, t, r.N);
    }

    s.Polus = t.Polus;
    s.NumberRotorRecord = r.revolutions;
    s.FreqSety = 50;
    s.FreqRotorN = r.freqRotorN;
    s.FreqDesc = t.FreqDesc;
    s.SignalData(32, 1) = 1000;
    s.SignalData(32, zntRow(t, r.N, r.N)) = 1000;

    s.SignalDataN = t.SignalDataN;
    s.SignalBegin = 1;
    s.SignalEnd = s.SignalDataN;
    s.RecordDuration = t.RecordDuration;
    s.StepDesc = t.StepDesc;
    s.ViewStyle = 1;
    s.BlockSizeFFT = s.BlockSizeFFTa = s.BlockSizeFFTr = MaxSamples;
    s.ChannelOnCount = countChannelsOn(s.ChannelOn.data(), s.ChannelDifferential);
}

} // namespace vnx
