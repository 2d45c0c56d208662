/*
 * Converts between QString and single-byte text by table lookup, so iconv runs only while the
 * tables are built. The first call to decode, encode or encodeField builds both directions, and
 * later calls only read them. Encoding goes by UTF-16 unit, so a surrogate pair gives two '?'.
 */
#include "core/cp1251.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace cp1251 {
namespace {

struct Tables {
    std::array<char16_t, 256> toUnicode{};
    std::array<unsigned char, 65536> fromUnicode{};
    // Tells the character whose byte is 0 from characters with no byte, as fromUnicode holds 0 for
    // both.
    std::array<bool, 65536> mapped{};

    Tables()
    {
        // Each byte on its own through iconv. The few byte values the code page leaves undefined
        // (0x98) keep their Latin-1 value, so every byte survives a read and a write unchanged.
        for (int b = 0; b < 256; ++b)
            toUnicode[b] = static_cast<char16_t>(b);
        iconv_t cd = iconv_open("UTF-16LE", "CP1251");
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            for (int b = 0; b < 256; ++b) {
                char in = static_cast<char>(b);
                unsigned char out[8] = {};
                char *inp = &in;
                char *outp = reinterpret_cast<char *>(out);
                std::size_t inLeft = 1, outLeft = sizeof out;
                // Back to the initial state, so that a failed byte leaves nothing behind for the
                // next.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // Accepted only as exactly one two-byte unit, low byte first: 0xC0 gives 10 04,
                // read as 0x0410.
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) && outLeft == sizeof out - 2)
                    toUnicode[b] = static_cast<char16_t>(out[0] | (out[1] << 8));
            }
            iconv_close(cd);
        }
        // Downwards, so that the lowest byte would win if two shared a character.
        for (int b = 255; b >= 0; --b) {
            fromUnicode[toUnicode[b]] = static_cast<unsigned char>(b);
            mapped[toUnicode[b]] = true;
        }
    }
};

const Tables &tables()
{
    // Initialised once even when threads race here; static also keeps some 128 KiB off the stack.
    static const Tables t;
    return t;
}

} // namespace

QString decode(const char *bytes, std::size_t size)
{
    const Tables &t = tables();
    QString text(static_cast<qsizetype>(size), Qt::Uninitialized);
    QChar *out = text.data();
    for (std::size_t i = 0; i < size; ++i)
        out[i] = QChar(t.toUnicode[static_cast<unsigned char>(bytes[i])]);
    return text;
}

QByteArray encode(const QString &text)
{
    const Tables &t = tables();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        bytes[i] = t.mapped[u] ? static_cast<char>(t.fromUnicode[u]) : '?';
    }
    return bytes;
}

void encodeField(const QString &text, char *field, std::size_t width)
{
    const Tables &t = tables();
    // With width 8, 3 characters leave 5 blanks; 10 are cut to 8, with no terminating zero.
    const std::size_t n = std::min<std::size_t>(width, static_cast<std::size_t>(text.size()));
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = text.at(static_cast<qsizetype>(i)).unicode();
        field[i] = t.mapped[u] ? static_cast<char>(t.fromUnicode[u]) : '?';
    }
    std::memset(field + n, ' ', width - n);
}

} // namespace cp1251
