// Any bytes as the source file of a channel import: the import's reader must refuse them with its
// message or take them without a fault. A source taken holds the header and every block its header
// promises; each channel it offers lies inside that, and its samples are read from there (a short
// read gives none). The lists and the question about differing record values are built as the
// window builds them, against a measurement that differs from every source.
#include "datafiles/channelImport.h"
#include "tests/fuzz/harness.h"

#include <cstdint>

using fuzzframe::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace channelImport;
    const QByteArray file(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto fileLength = static_cast<int64_t>(size);
    const Source source = readSource(file.left(vnx::headerSize(vnx::ProgramMinor)), fileLength);
    const QString message = refusalMessage(source);
    require(message.isEmpty() == (source.refusal == SourceRefusal::None), "a refusal without its message");
    if (source.refusal != SourceRefusal::None)
        return 0;
    const vnx::HeaderRecord &h = source.header;
    require(h.SignalDataN >= 1 && h.SignalDataN <= vnx::MaxSamples, "SignalDataN");
    require(neededLength(h) <= fileLength, "a source shorter than its blocks");

    MeasurementState &s = modValue;
    s.Polus = -1;
    s.Station = QStringLiteral("none");
    for (const int differential : {0, 1}) {
        s.ChannelDifferential = differential;
        (void)destinationItems(s);
        (void)differenceLines(h, s);
        for (const Item &item : sourceItems(h, s)) {
            require(item.channel >= 1 && item.channel <= listedChannels(s), "a channel outside the list");
            const int64_t at = sampleOffset(channelsBefore(h, item.channel), h.SignalDataN, 1);
            const int64_t bytes = int64_t{2} * h.SignalDataN;
            require(at >= vnx::headerSize(vnx::ProgramMinor) && at + bytes <= neededLength(h),
                    "a channel's samples outside the blocks");
            const std::vector<int16_t> codes = channelSamples(h, file.mid(at, bytes));
            require(codes.size() == static_cast<std::size_t>(h.SignalDataN), "a channel read short");
            require(channelSamples(h, file.mid(at, bytes - 1)).empty(), "a short read gave samples");
        }
    }
    return 0;
}
