/*
 * Decides from a file's first bytes and its length whether it can feed an import, words the
 * channel lists and the differences for display, and computes where a channel's samples lie. The
 * layout assumed is a header followed by one block of 16-bit samples for each channel in use, in
 * channel order, with no gap for a channel that is off. The offset and length helpers take the
 * counts in a header as given, so readSource must have accepted it first.
 */
#include "datafiles/channelImport.h"

#include "core/modFormat.h"
#include "datafiles/versions.h"

namespace channelImport {

namespace {

QString twoDigit(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString typeName(const MeasurementState &s, int32_t type)
{
    return s.TypeNames.value(type);
}

QString channelText(int c)
{
    return QStringLiteral("Канал №") + twoDigit(c);
}

} // namespace

int listedChannels(const MeasurementState &s)
{
    // The measurement in memory sets the limit for the source list too: with differential inputs
    // in memory, channels 17 to 32 of a source are not offered.
    return s.ChannelDifferential == 1 ? 16 : 32;
}

std::vector<Item> sourceItems(const vnx::HeaderRecord &source, const MeasurementState &s)
{
    std::vector<Item> items;
    for (int c = 1; c <= listedChannels(s); ++c) {
        // A channel the source's own inputs do not use has no samples in the file.
        if (!vnx::channelInUse(source, vnx::ProgramMinor, c))
            continue;
        // Channels count from 1 but the header's arrays from 0: channel 3 is at index 2.
        const std::size_t i = static_cast<std::size_t>(c - 1);
        items.push_back({c, channelText(c) + QLatin1Char(' ') + typeName(s, source.ChannelType[i]) + QLatin1Char(' ') +
                                vnx::trimBlanks(source.Place[i]) + QLatin1Char(' ') + vnx::trimBlanks(source.Direct[i])});
    }
    return items;
}

std::vector<Item> destinationItems(const MeasurementState &s)
{
    std::vector<Item> items;
    for (int c = 1; c <= listedChannels(s); ++c) {
        QString text = channelText(c);
        if (s.ChannelOn(c) == 1)
            text += QLatin1Char(' ') + typeName(s, s.ChannelType(c)) + QLatin1Char(' ') + s.Place(c) + QLatin1Char(' ') +
                    s.Direct(c);
        // A channel that is off is still listed, by its number alone. The window relies on this,
        // taking row + 1 as the channel number.
        items.push_back({c, text});
    }
    return items;
}

QString differenceLines(const vnx::HeaderRecord &src, const MeasurementState &s)
{
    QString lines;
    const auto line = [&lines](const char *label, const QString &source, const QString &current) {
        lines += QString::fromUtf8(label) + source + QLatin1Char('/') + current + QStringLiteral("\r\n");
    };
    const auto whole = [&](const char *label, int32_t a, int32_t b) {
        if (a != b)
            line(label, QString::number(a), QString::number(b));
    };
    // The values are compared, not their texts, so a difference past the last decimal shown still
    // gives a line.
    const auto pictured = [&](const char *label, double a, double b, const char16_t *picture) {
        if (a != b)
            line(label, formatPattern(a, picture), formatPattern(b, picture));
    };
    whole("Количество полюсов ротора генератора: ", src.Polus, s.Polus);
    whole("Частота сети (Гц): ", src.FreqSety, s.FreqSety);
    whole("Количество оборотов для записи: ", src.NumberRotorRecord, s.NumberRotorRecord);
    pictured("Шаг дескритизации (Гц): ", src.StepDesc, s.StepDesc, u"0.0000");
    // The value in memory is narrowed to single precision first. A double such as 0.1 differs from
    // its single-precision copy, so an equal duration would otherwise be listed as different.
    if (src.RecordDuration != static_cast<float>(s.RecordDuration))
        line("Продолжительность записи: ", formatPattern(src.RecordDuration, u"0.00"),
             formatPattern(s.RecordDuration, u"0.00"));
    whole("Частота приведенной дискретизации (Гц): ", src.FreqDesc, s.FreqDesc);
    whole("Частота дискретизации (Гц): ", src.FreqDescR, s.FreqDescR);
    pictured("Частота вращения ротора генератора (об/мин): ", src.FreqRotorN, s.FreqRotorN, u"0.0");
    pictured("Частота первой гармоники (Гц): ", src.FreqOneGarmonic, s.FreqOneGarmonic, u"0.00");
    if (vnx::trimBlanks(src.Station) != s.Station)
        line("Станция: ", src.Station, s.Station);
    whole("Агрегат: ", src.Agregat, s.Agregat);
    return lines;
}

int64_t sampleOffset(int before, int32_t n, int32_t sample)
{
    // Two bytes per sample. With 2 channels before, 1000 samples each, sample 1 lies at header + 2
    // * (2 * 1000 + 1 - 1) = header + 4000. Widening `before` first keeps the product from
    // overflowing 32 bits.
    return int64_t{vnx::headerSize(vnx::ProgramMinor)} + 2 * (int64_t{before} * n + sample - 1);
}

int channelsBefore(const vnx::HeaderRecord &source, int channel)
{
    // The channel itself is not counted: with 1, 3 and 4 on, channel 4 has 2 before it, and
    // channel 1 has 0.
    int k = 0;
    for (int c = 1; c < channel; ++c)
        if (vnx::channelInUse(source, vnx::ProgramMinor, c))
            ++k;
    return k;
}

int64_t neededLength(const vnx::HeaderRecord &source)
{
    return int64_t{vnx::headerSize(vnx::ProgramMinor)} +
           2 * int64_t{vnx::countChannelsOn(source, vnx::ProgramMinor)} * source.SignalDataN;
}

QString versionMessage(int32_t major, int32_t minor)
{
    // The minor number alone decides, here as in readSource; the major one is only shown.
    if (minor == vnx::ProgramMinor)
        return {};
    return QStringLiteral("Файл данных сформирован в %1 версии (v%2.%3) программы, чем текущая.\r\nИмпорт невозможен.")
        .arg(minor < vnx::ProgramMinor ? QStringLiteral("младшей") : QStringLiteral("старшей"))
        .arg(major)
        .arg(minor);
}

Source readSource(const QByteArray &head, int64_t fileLength)
{
    // The order of the checks matters: each one makes sure of the bytes or values the next one
    // uses.
    Source source;
    const auto *bytes = reinterpret_cast<const unsigned char *>(head.constData());
    if (!vnx::magicMatches(bytes, static_cast<std::size_t>(head.size()))) {
        source.refusal = SourceRefusal::NotDataFile;
        return source;
    }
    if (head.size() < vnx::IdentitySize) {
        source.refusal = SourceRefusal::Corrupt;
        return source;
    }
    const vnx::Identity id = vnx::readIdentity(bytes);
    // Tested before the header's length, because the size and layout used below hold for this
    // version alone. A shorter file of another version is thus reported by its version, not as
    // corrupt.
    if (id.minor != vnx::ProgramMinor) {
        source.refusal = SourceRefusal::Version;
        source.major = id.major;
        source.minor = id.minor;
        return source;
    }
    if (head.size() < vnx::headerSize(vnx::ProgramMinor)) {
        source.refusal = SourceRefusal::Corrupt;
        return source;
    }
    const vnx::HeaderRecord header = vnx::decodeHeader(bytes, vnx::ProgramMinor);
    if (vnx::isContinuous(header, vnx::ProgramMinor)) {
        source.refusal = SourceRefusal::Continuous;
        return source;
    }
    // The length is worked out only from a header that passed checkHeader. A file longer than
    // needed is accepted.
    if (vnx::checkHeader(header, vnx::ProgramMinor) || fileLength < neededLength(header)) {
        source.refusal = SourceRefusal::Corrupt;
        return source;
    }
    source.header = header;
    return source;
}

QString refusalMessage(const Source &source)
{
    switch (source.refusal) {
    case SourceRefusal::None:
        return {};
    case SourceRefusal::NotDataFile:
        return QStringLiteral("Указанный файл не является файлом данных Varnetrix!");
    case SourceRefusal::Corrupt:
        return QStringLiteral("Файл данных повреждён или неполон.\r\nИмпорт невозможен.");
    case SourceRefusal::Version:
        return versionMessage(source.major, source.minor);
    case SourceRefusal::Continuous:
        return QStringLiteral("Файл непрерывной записи не может быть источником импорта.");
    }
    return {};
}

std::vector<int16_t> channelSamples(const vnx::HeaderRecord &source, const QByteArray &samples)
{
    const int32_t n = source.SignalDataN;
    // `samples` must start at the channel's first sample. Bytes past the n-th sample are ignored,
    // and n is widened before doubling so that a large count cannot overflow.
    if (n < 1 || samples.size() < qsizetype{n} * 2)
        return {};
    std::vector<int16_t> codes(static_cast<std::size_t>(n));
    for (int32_t j = 0; j < n; ++j)
        codes[static_cast<std::size_t>(j)] =
            vnx::getInteger(reinterpret_cast<const unsigned char *>(samples.constData()) + 2 * std::size_t(j));
    return codes;
}

} // namespace channelImport
