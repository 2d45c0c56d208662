/*
 * Composes the device information text from version, status and module buffers, and converts a
 * word of 16 digital lines to check boxes and back. The two conversions are inverses over the low
 * 16 bits; wordToBoxes drops higher bits.
 */
#include "setup/deviceTools.h"

#include "core/libraryBinding.h"

namespace devicetools {

QString infoText(int32_t major, int32_t minor, int32_t revision, int32_t status,
                 const std::array<QByteArray, 8> &buffers)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Библиотека Varnetrix.dll версии %1.%2.%3").arg(major).arg(minor).arg(revision) + crlf;
    if (status != 0)
        return text + QStringLiteral("> Нет данных АЦП!!!");
    for (const QByteArray &b : buffers) {
        QString part = dll::fromAnsi(b.constData(), static_cast<std::size_t>(b.size()));
        part.replace(QLatin1Char('\n'), crlf);
        text += part + crlf + crlf;
    }
    return text;
}

std::array<bool, 16> wordToBoxes(int32_t word)
{
    std::array<bool, 16> boxes{};
    int32_t v = word & 0xFFFF; // the 16 lines; the library gives no more
    // Must run from the highest bit down: bit <= v proves a bit set only once all larger ones are
    // subtracted. For 5 it takes 4, then 1.
    for (int i = 15; i >= 0; --i) {
        const int32_t bit = 1 << i;
        if (bit <= v) {
            v -= bit;
            boxes[static_cast<size_t>(i)] = true;
        }
    }
    return boxes;
}

int32_t boxesToWord(const std::array<bool, 16> &boxes)
{
    int32_t v = 0;
    for (int i = 0; i < 16; ++i)
        if (boxes[static_cast<size_t>(i)])
            v += 1 << i;
    return v;
}

} // namespace devicetools
