/*
 * Reads a TVL data file in two steps, so that a bad file leaves the measurement on screen
 * untouched. parseTvl takes the header, the blocks and the trailer in file order into a TvlRecord
 * and stops at the first refusal; tvlTimeBase works out the sampling values on the way. commitTvl
 * then overwrites modValue and checks nothing again: it uses channel numbers as indexes, so it
 * must only get a record whose parse was ok.
 */
#include "datafiles/tvlFile.h"

#include "core/cp1251.h"
#include "core/modValue.h"
#include "core/oledate.h"
#include "datafiles/header.h"
#include "datafiles/versions.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vnx {

namespace {

ForeignRefusal refusal(ForeignProblem p, double value = 0, int channel = 0)
{
    return {p, value, channel};
}

// The text of a field up to its first NUL within `limit` characters.
QByteArray untilNul(const unsigned char *p, int limit)
{
    // With no NUL in the field std::find returns p + limit, so a text that fills its whole width
    // is kept whole and nothing beyond it is read.
    const auto *end = std::find(p, p + limit, 0);
    return QByteArray(reinterpret_cast<const char *>(p), static_cast<qsizetype>(end - p));
}

// Guards the casts to int32_t, which are undefined for a value out of range. NaN fails both
// comparisons and so does not fit either.
bool fitsWhole(double v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

} // namespace

// Example: 3000 rpm and a spacing of 0.5 Hz give 50 / 0.5 = 100 revolutions, 6000 / 3000 = 2
// poles, 100 revolutions of 0.02 s = 2 s, 1024 / 2 = 512 Hz and a step of 0.5 Hz.
TvlTimeBase tvlTimeBase(float freqRotorN, float lineSpacing, ForeignRefusal *bad)
{
    auto fail = [&](ForeignRefusal r) {
        if (bad)
            *bad = r;
        return TvlTimeBase{};
    };
    // The finite test is needed beside the sign test: NaN <= 0 is false, so NaN would pass the
    // second one alone.
    if (!std::isfinite(freqRotorN) || freqRotorN <= 0)
        return fail(refusal(ForeignProblem::NominalSpeed, freqRotorN));
    if (!std::isfinite(lineSpacing) || lineSpacing <= 0)
        return fail(refusal(ForeignProblem::LineSpacing, lineSpacing));
    TvlTimeBase t;
    const double speed = freqRotorN;
    const double revolutions = std::nearbyint(speed / 60.0 / lineSpacing);
    const double poles = std::nearbyint(50.0 * 60.0 * 2.0 / speed);
    const double inf = std::numeric_limits<double>::infinity();
    // A tiny speed or spacing is positive and finite, yet its quotient can exceed 32 bits. A
    // quotient that rounds to 0 does pass here (20000 rpm gives 0.3 poles, so 0); the duration is
    // then 0 and the rate reaches sampleRateUsable as infinity.
    if (!fitsWhole(revolutions) || !fitsWhole(poles))
        return fail(refusal(ForeignProblem::Derived, inf));
    t.NumberRotorRecord = static_cast<int32_t>(revolutions);
    t.Polus = static_cast<int32_t>(poles);
    t.FreqOneGarmonic = speed / 60.0;
    const double samples = TvlSamples;
    // TvlSamples cancels out: a revolution lasts Polus / 2 periods of the 50 Hz mains.
    t.RecordDuration = samples * t.NumberRotorRecord * t.Polus * 0.5 / TvlSamples / 50.0;
    const double rate = std::nearbyint(samples / t.RecordDuration);
    if (!sampleRateUsable(rate))
        return fail(refusal(ForeignProblem::Derived, rate));
    t.FreqDesc = static_cast<int32_t>(rate);
    // Follows the rounded revolutions, so it can differ from the file's spacing: 0.3 Hz at 3000
    // rpm gives 166.7, rounded to 167 revolutions, 3.34 s and a step of about 0.2994 Hz.
    t.StepDesc = 1.0 / t.RecordDuration;
    // Success clears the caller's refusal too, so a value left there from an earlier call cannot
    // be taken for this one's.
    if (bad)
        *bad = {};
    return t;
}

// On a refusal the record holds whatever was read up to that point; test ok() before using it.
TvlParse parseTvl(ByteSource &source)
{
    TvlParse out;
    TvlRecord &r = out.record;
    auto refuse = [&](ForeignRefusal why) {
        out.refusal = why;
        return out;
    };
    const int64_t length = source.length();
    // One byte more than the header is asked for, because the channel byte of the first block is
    // read together with it.
    if (length < TvlHeaderSize + 1)
        return refuse(refusal(ForeignProblem::Short, static_cast<double>(std::max<int64_t>(length, 0))));
    unsigned char h[TvlHeaderSize + 1];
    if (!source.read(0, h, sizeof h))
        return refuse(refusal(ForeignProblem::ReadError));

    r.agregat = h[2];
    r.lineSpacing = getSingle(h + 10);
    r.remark26 = getSingle(h + 26);
    r.remark30 = getSingle(h + 30);
    r.remark34 = getSingle(h + 34);
    r.freqRotorN = getSingle(h + 46);
    r.remark50 = getSingle(h + 50);
    r.remark54 = getSingle(h + 54);
    r.runout = getSingle(h + 58);
    r.mode = untilNul(h + 62, 56);
    for (int i = 0; i < 21; ++i)
        r.probe[static_cast<std::size_t>(i)] = getSingle(h + 142 + 4 * i);
    for (int i = 0; i < 40; ++i)
        r.marks[static_cast<std::size_t>(i)] = getLong(h + 396 + 4 * i);
    // The same byte opens the first block. Since it is checked here, the loop below cannot stop
    // before its first block, and an accepted record has at least one.
    r.firstChannel = h[TvlHeaderSize];
    if (r.firstChannel < 1 || r.firstChannel > TvlMaxBlocks)
        return refuse(refusal(ForeignProblem::NoBlock));

    ForeignRefusal bad;
    r.time = tvlTimeBase(r.freqRotorN, r.lineSpacing, &bad);
    if (bad)
        return refuse(bad);

    // Blocks while the first byte names a channel 1..7, at most seven; then the trailer.
    int64_t at = TvlHeaderSize;
    std::vector<unsigned char> block(TvlBlockSize);
    // The limit counts blocks, not different channels, so a channel may appear twice. After the
    // seventh block the next byte is not looked at: the trailer starts there.
    while (static_cast<int>(r.blocks.size()) < TvlMaxBlocks) {
        unsigned char first = 0;
        if (at >= length)
            return refuse(refusal(ForeignProblem::Short, static_cast<double>(length)));
        if (!source.read(at, &first, 1))
            return refuse(refusal(ForeignProblem::ReadError));
        // This byte already belongs to the trailer, as the start of the station text, so `at`
        // stays on it.
        if (first < 1 || first > TvlMaxBlocks)
            break;
        if (length - at < TvlBlockSize)
            return refuse(refusal(ForeignProblem::Short, static_cast<double>(length)));
        if (!source.read(at, block.data(), block.size()))
            return refuse(refusal(ForeignProblem::ReadError));
        const unsigned char *b = block.data();
        TvlBlock tb;
        tb.channel = b[0];
        // Taken as unsigned, so a year field with its top bit set stays positive and is left for
        // the calendar check in tvlBlockDate.
        tb.year = static_cast<uint16_t>(getInteger(b + 1));
        tb.d1 = b[3];
        tb.d2 = b[5];
        tb.hour = b[6];
        tb.minute = b[7];
        tb.second = b[8];
        tb.sensor = untilNul(b + 80, 40);
        std::copy(b + 336, b + 336 + TvlSamples, tb.samples.begin());
        tb.divisor = getSingle(b + 1872);
        r.blocks.push_back(std::move(tb));
        at += TvlBlockSize;
    }

    if (length - at < TvlTrailerSize)
        return refuse(refusal(ForeignProblem::Short, static_cast<double>(length)));
    unsigned char t[TvlTrailerSize];
    if (!source.read(at, t, sizeof t))
        return refuse(refusal(ForeignProblem::ReadError));
    r.station = untilNul(t, 35);
    for (int c = 0; c < 7; ++c) {
        r.types[static_cast<std::size_t>(c)] = t[81 + c];
        // Checked for all seven channels, with or without a block, because commitTvl copies every
        // type into the channel table. The refusal carries the code and the channel counted from
        // 1.
        if (t[81 + c] > 9)
            return refuse(refusal(ForeignProblem::ChannelType, t[81 + c], c + 1));
        r.ku[static_cast<std::size_t>(c)] = getSingle(t + 88 + 4 * c);
    }
    return out;
}

// D1 = 31 with D2 = 2 gives nothing, as does an hour of 24; QDate and QTime do the checking.
std::optional<double> tvlBlockDate(const TvlBlock &b)
{
    const QDate date(b.year, b.d2, b.d1);
    const QTime time(b.hour, b.minute, b.second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return oledate::fromDateTime(QDateTime(date, time));
}

// The defaults and the clearing come first, since they would wipe what the later lines write.
void commitTvl(const TvlRecord &r)
{
    MeasurementState &s = modValue;
    const TvlTimeBase &t = r.time;
    setHeaderDefaults(s);
    clearMeasurementForRecord(TvlSamples);

    s.FirstChannelActive = r.firstChannel;
    s.Active(r.firstChannel) = 1;
    s.Agregat = r.agregat;
    s.Remark(0) = remarkSingle(r.remark26);
    s.Remark(8) = s.Remark(9) = remarkSingle(r.remark30);
    s.Remark(2) = s.Remark(7) = remarkSingle(r.remark34);
    s.Remark(10) = s.Remark(11) = remarkSingle(r.remark50);
    s.Remark(12) = s.Remark(13) = remarkSingle(r.remark54);
    s.Remark(27) = QStringLiteral("Биение вала: ") + remarkSingle(r.runout);
    s.Mode = cp1251::decode(r.mode);
    for (int i = 1; i <= 7; ++i)
        for (int k = 1; k <= 3; ++k)
            s.ProbeFreq(k, i) = r.probe[static_cast<std::size_t>((i - 1) * 3 + k - 1)];
    s.SignalDataN = TvlSamples;

    // Positions relative to the first one; 64 bits, so no difference wraps.
    for (std::size_t k = 1; k < r.marks.size(); ++k) {
        // With a first mark at 100, a mark at 612 puts 1000 into row 512. A repeat of the first
        // mark gives 0, and a zero entry after it gives -100; both are skipped.
        const int64_t v = static_cast<int64_t>(r.marks[k]) - r.marks[0];
        if (v >= 1 && v <= TvlSamples) {
            s.SignalData(32, static_cast<long>(v)) = 1000;
            s.ChannelOn(32) = 1;
        }
    }
    s.Ku(32) = 1.25f;
    s.ChannelType(32) = 3;

    std::array<float, 8> divisor{};
    for (const TvlBlock &b : r.blocks) {
        s.ChannelOn(b.channel) = 1;
        // Every block with a valid date overwrites the one before, so the last such block in file
        // order decides; an invalid date leaves the earlier one standing.
        if (const std::optional<double> date = tvlBlockDate(b))
            s.FileDateTime = *date;
        s.SensorName(b.channel) = cp1251::decode(b.sensor);
        // These are still the raw bytes, 0..255. They can be scaled only once the trailer's Ku has
        // been stored.
        for (int k = 1; k <= TvlSamples; ++k)
            s.SignalData(b.channel, k) = b.samples[static_cast<std::size_t>(k - 1)];
        divisor[static_cast<std::size_t>(b.channel)] = b.divisor;
    }

    s.Station = cp1251::decode(r.station);
    for (int c = 1; c <= 7; ++c) {
        s.ChannelType(c) = r.types[static_cast<std::size_t>(c - 1)];
        s.Ku(c) = r.ku[static_cast<std::size_t>(c - 1)];
    }

    // Codes at ±10 V: the header defaults put every channel at that range.
    for (int c = 1; c <= 7; ++c) {
        // Scaling goes by channel and not by block: when two blocks name one channel, the later
        // samples and divisor have replaced the earlier, and they are scaled just once.
        if (s.ChannelOn(c) != 1)
            continue;
        const double a = divisor[static_cast<std::size_t>(c)];
        for (int k = 1; k <= TvlSamples; ++k)
            s.SignalData(c, k) = saturatedCode(s.SignalData(c, k) / a / kMilliVoltsPerCodeWidest * s.Ku(c));
    }

    s.StepDesc = r.lineSpacing;
    s.Imposition = false;
    s.SignalBegin = 1;
    s.SignalEnd = s.SignalDataN;
    s.FreqRotorN = r.freqRotorN;
    s.FreqSety = 50;
    s.NumberRotorRecord = t.NumberRotorRecord;
    s.FreqOneGarmonic = t.FreqOneGarmonic;
    s.Polus = t.Polus;
    s.RecordDuration = t.RecordDuration;
    s.FreqDesc = t.FreqDesc;
    s.ViewStyle = 1;
    s.StepDesc = t.StepDesc;
    s.BlockSizeFFT = s.BlockSizeFFTa = s.BlockSizeFFTr = MaxSamples;
    // Counted after the marks and the blocks have set ChannelOn. With the differential flag at 0
    // all 32 channels are looked at, so the tachometer channel 32 counts too.
    s.ChannelOnCount = countChannelsOn(s.ChannelOn.data(), s.ChannelDifferential);
}

} // namespace vnx
