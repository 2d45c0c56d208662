// Any bytes as a settings file: the reader must take them without a fault, and what it reads,
// written by the store's writer and read again, must read the same from then on (the writer's
// text of it is its own fixed point).
#include "platform/settings/iniFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const settings::ini::Parsed first = settings::ini::parse(bytes);
    const QByteArray text = settings::ini::text(first.entries);
    const settings::ini::Parsed second = settings::ini::parse(text);
    if (second.formatError) {
        std::fprintf(stderr, "the writer's text does not read cleanly\n");
        std::abort();
    }
    if (settings::ini::text(second.entries) != text) {
        std::fprintf(stderr, "the writer's text does not read back to itself\n");
        std::abort();
    }
    return 0;
}
