// Any bytes as a protocol template (.xlsx): the reader must refuse them with a reason or accept them
// without a fault, and the filled copy of an accepted template reads back with its replaced cells.
// Bytes that begin with "<" are the active sheet's XML in an otherwise sound workbook, so that the
// fuzzer reaches the sheet's parse and rewrite past the archive's checksums.
#include "platform/spreadsheet/xlsxTemplate.h"
#include "tests/support/xlsxFixtures.h"

#include "tests/fuzz/harness.h"

#include <zlib.h>

using fuzzframe::require;
using spreadsheet::CellRef;
using spreadsheet::XlsxTemplate;

namespace {

void put(QByteArray &to, uint32_t value, int width)
{
    for (int k = 0; k < width; ++k, value >>= 8)
        to.append(static_cast<char>(value & 0xFF));
}

// The fixtures' workbook with `sheet` as its active sheet, every entry stored. The parts are made
// once and the archive is written here: making them and zipping them with libzip each round took
// most of the round.
QByteArray bookWithSheet(const QByteArray &sheet)
{
    static const std::vector<xlsxfix::Entry> parts = xlsxfix::bookEntries({});
    QByteArray zip, central;
    for (const xlsxfix::Entry &e : parts) {
        const QByteArray &data = e.name == QLatin1String("xl/worksheets/sheet2.xml") ? sheet : e.data;
        const QByteArray name = e.name.toUtf8();
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<uint32_t>(zip.size());
        // The fields local and central headers share: version needed, flags, stored, time, date,
        // CRC, both sizes, name length.
        QByteArray common;
        put(common, 20, 2), put(common, 0, 2), put(common, 0, 2), put(common, 0, 2), put(common, 0x21, 2);
        put(common, crc, 4), put(common, static_cast<uint32_t>(data.size()), 4), put(common, static_cast<uint32_t>(data.size()), 4);
        put(common, static_cast<uint32_t>(name.size()), 2), put(common, 0, 2);
        put(zip, 0x04034b50, 4);
        zip += common + name + data;
        put(central, 0x02014b50, 4), put(central, 20, 2);
        central += common;
        put(central, 0, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
        central += name;
    }
    const auto at = static_cast<uint32_t>(zip.size());
    zip += central;
    put(zip, 0x06054b50, 4), put(zip, 0, 2), put(zip, 0, 2);
    put(zip, static_cast<uint32_t>(parts.size()), 2), put(zip, static_cast<uint32_t>(parts.size()), 2);
    put(zip, static_cast<uint32_t>(central.size()), 4), put(zip, at, 4), put(zip, 0, 2);
    return zip;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (bytes.startsWith('<'))
        bytes = bookWithSheet(bytes);
    QString error;
    std::optional<XlsxTemplate> t = XlsxTemplate::read(bytes, QStringLiteral("fuzz.xlsx"), &error);
    if (!t) {
        require(!error.isEmpty(), "a refusal gives its reason");
        return 0;
    }
    const QString value = QStringLiteral("12,50 Гц <&> \"x\"");
    std::vector<CellRef> filled;
    if (const std::optional<CellRef> key = t->find(QStringLiteral("Varnetrix/Номинальный/Вибрация/Подшипник/верх/ОУ/С"))) {
        require(t->setValue(*key, value), "a found cell is held");
        filled.push_back(*key);
    }
    for (CellRef c : {CellRef{1, 1}, CellRef{2, 2}, CellRef{2, 3}})
        if (t->setValue(c, value))
            filled.push_back(c);
    const QByteArray copy = t->copyBytes(&error);
    require(!copy.isEmpty(), "an accepted template is copied");
    std::optional<XlsxTemplate> back = XlsxTemplate::read(copy, QStringLiteral("copy.xlsx"), &error);
    if (!back) {
        require(error.contains(QStringLiteral("МиБ")), "the copy of an accepted template reads back");
        return 0;
    }
    for (CellRef c : filled)
        require(back->text(c) == value, "a replaced cell holds its value");
    return 0;
}
