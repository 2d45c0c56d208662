// Any bytes as a settings file, edited as the store edits it: a write never gives a file the reader
// would refuse or read otherwise. The input is the file, then (after its first NUL) the edits, one a
// line: "Section/Key=text" stores a text, "Section/Key" removes the key; the first byte sets the
// size limit (256 bytes to 64 KiB). A write that is made reads back exactly as the edits say, holds
// no more bytes than the limit, and keeps every line of a key it did not edit; a write refused was
// one that could not be made (the file written whole would be too large or read otherwise);
// edits that change nothing change no byte; and the same edits made again change nothing.
#include "platform/settings/iniFormat.h"

#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "settings edit broke: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace settings::ini;
    if (size < 1)
        return 0;
    const qsizetype limit = qsizetype{256} << (data[0] % 9);
    const QByteArray input(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const qsizetype nul = input.indexOf('\0');
    const QByteArray file = nul < 0 ? input : input.left(nul);
    Edits edits;
    if (nul >= 0)
        for (const QByteArray &line : input.mid(nul + 1).split('\n')) {
            const qsizetype eq = line.indexOf('=');
            const QString path = QString::fromUtf8(eq < 0 ? line : line.left(eq));
            if (path.isEmpty())
                continue;
            if (eq < 0)
                edits[path] = std::nullopt;
            else
                edits[path] = QString::fromUtf8(line.mid(eq + 1));
        }

    const Document before = read(file);
    const Entries expected = applied(before.entries, edits);
    const Written written = write(before, edits, limit);
    if (written.unchanged) {
        require(expected == before.entries, "edits that change something left the file alone");
        return 0;
    }
    if (written.failure != Written::Failure::None) {
        // Refused only where no text can be had: written whole, too large or reading otherwise.
        const QByteArray whole = text(expected);
        require(whole.size() > limit || read(whole).entries != expected, "a write that could be made was refused");
        return 0;
    }
    const QByteArray &after = written.document.bytes;
    require(after.size() <= limit, "larger than the limit");
    const Document again = read(after);
    require(again.entries == expected, "does not read as the edits say");
    require(written.document.entries == expected, "the document given does not read as its text");
    if (written.edited) {
        // Every line of a key not edited is there, in its order, byte for byte.
        qsizetype from = 0;
        for (const Document::Line &line : before.lines) {
            if (line.kind != Document::Line::Kind::Key || edits.count(line.entry->first))
                continue;
            const QByteArrayView bytes = QByteArrayView(file).sliced(line.begin, line.end - line.begin);
            const qsizetype at = after.indexOf(bytes, from);
            require(at >= 0, "a line of a key not edited is gone or changed");
            from = at + bytes.size();
        }
    }
    const Written twice = write(written.document, edits, limit);
    require(twice.unchanged, "the same edits made again change the file");
    return 0;
}
