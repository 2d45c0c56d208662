// Any bytes as a protocol template (.xlsx): the reader must refuse them with a reason or accept them
// without a fault, and the filled copy of an accepted template reads back with its replaced cells.
// Bytes that begin with "<" are the active sheet's XML in an otherwise sound workbook, so that the
// fuzzer reaches the sheet's parse and rewrite past the archive's checksums.
#include "platform/spreadsheet/xlsxTemplate.h"
#include "tests/support/xlsxFixtures.h"

#include "tests/fuzz/harness.h"

using fuzzframe::require;
using spreadsheet::CellRef;
using spreadsheet::XlsxTemplate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (bytes.startsWith('<')) {
        std::vector<xlsxfix::Entry> entries = xlsxfix::bookEntries({});
        for (xlsxfix::Entry &e : entries) {
            e.stored = true;
            if (e.name == QLatin1String("xl/worksheets/sheet2.xml"))
                e.data = bytes;
        }
        bytes = xlsxfix::zipBytes(entries);
    }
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
    if (copy.isEmpty())
        return 0; // e.g. an archive whose entries repeat a name
    std::optional<XlsxTemplate> back = XlsxTemplate::read(copy, QStringLiteral("copy.xlsx"), &error);
    if (!back) {
        require(error.contains(QStringLiteral("МиБ")), "the copy of an accepted template reads back");
        return 0;
    }
    for (CellRef c : filled)
        require(back->text(c) == value, "a replaced cell holds its value");
    return 0;
}
