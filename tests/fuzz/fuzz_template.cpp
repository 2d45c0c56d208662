// Any bytes as a protocol template (.xlsx): the reader must refuse them with a reason or accept them
// without a fault, and the filled copy of an accepted template reads back with its replaced cells.
// Bytes that begin with "<" are the active sheet's XML in an otherwise sound workbook, so that the
// fuzzer reaches the sheet's parse and rewrite past the archive's checksums.
#include "platform/spreadsheet/xlsxTemplate.h"
#include "tests/support/xlsxFixtures.h"

#include "tests/fuzz/harness.h"

#include <zlib.h>

#include <cstdlib>

using fuzzframe::require;
using spreadsheet::CellRef;
using spreadsheet::XlsxTemplate;

namespace {

void put(QByteArray &to, uint32_t value, int width)
{
    for (int k = 0; k < width; ++k, value >>= 8)
        to.append(static_cast<char>(value & 0xFF));
}

// One entry of the workbook the sheets go into: its name, its data as the archive holds it, and
// the fields of its headers.
struct Part {
    QByteArray name, data;
    uint32_t crc = 0, size = 0;
    uint16_t method = 0; // 0 stored, 8 deflated
    bool sheet = false;  // the active sheet, whose data each round brings (stored)
};

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

uint32_t crcOf(const QByteArray &data)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), static_cast<uInt>(data.size())));
}

// The fixtures' workbook, its parts deflated once as a workbook's usually are; the active sheet
// stays out, as each round stores its own.
const std::vector<Part> &bookParts()
{
    static const std::vector<Part> parts = [] {
        std::vector<Part> out;
        for (const xlsxfix::Entry &e : xlsxfix::bookEntries({})) {
            Part p;
            p.name = e.name.toUtf8();
            p.sheet = e.name == QLatin1String("xl/worksheets/sheet2.xml");
            if (!p.sheet) {
                p.crc = crcOf(e.data);
                p.size = static_cast<uint32_t>(e.data.size());
                p.data = rawDeflate(e.data);
                p.method = 8;
            }
            out.push_back(p);
        }
        return out;
    }();
    return parts;
}

// The fixtures' workbook with `sheet` as its active sheet, stored, so that the fuzzer's bytes reach
// the sheet's parse past the archive's checksums. The other parts are deflated once, so that the
// copy takes them as they stand (a stored part would be deflated anew in every round's copy).
QByteArray bookWithSheet(const QByteArray &sheet)
{
    const std::vector<Part> &parts = bookParts();
    const uint32_t sheetCrc = crcOf(sheet);
    qsizetype local = 0, directory = 0;
    for (const Part &p : parts) {
        local += 30 + p.name.size() + (p.sheet ? sheet.size() : p.data.size());
        directory += 46 + p.name.size();
    }
    QByteArray zip, central;
    zip.reserve(local + directory + 22);
    central.reserve(directory);
    for (const Part &p : parts) {
        const QByteArray &data = p.sheet ? sheet : p.data;
        const uint32_t crc = p.sheet ? sheetCrc : p.crc;
        const auto size = p.sheet ? static_cast<uint32_t>(sheet.size()) : p.size;
        const auto offset = static_cast<uint32_t>(zip.size());
        // The fields local and central headers share: version needed, flags, method, time, date,
        // CRC, both sizes, name length.
        const auto common = [&](QByteArray &to) {
            put(to, 20, 2), put(to, 0, 2), put(to, p.method, 2), put(to, 0, 2), put(to, 0x21, 2);
            put(to, crc, 4), put(to, static_cast<uint32_t>(data.size()), 4), put(to, size, 4);
            put(to, static_cast<uint32_t>(p.name.size()), 2), put(to, 0, 2);
        };
        put(zip, 0x04034b50, 4);
        common(zip);
        zip += p.name;
        zip += data;
        put(central, 0x02014b50, 4), put(central, 20, 2);
        common(central);
        put(central, 0, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
        central += p.name;
    }
    const auto at = static_cast<uint32_t>(zip.size());
    zip += central;
    put(zip, 0x06054b50, 4), put(zip, 0, 2), put(zip, 0, 2);
    put(zip, static_cast<uint32_t>(parts.size()), 2), put(zip, static_cast<uint32_t>(parts.size()), 2);
    put(zip, static_cast<uint32_t>(central.size()), 4), put(zip, at, 4), put(zip, 0, 2);
    return zip;
}

} // namespace

// libzip turns each entry's DOS time into local time when it opens an archive or an entry, and with
// TZ unset the C library looks at /etc/localtime again on every such call (a stat each time). The
// same zone named once is read once.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 0);
    return 0;
}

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
