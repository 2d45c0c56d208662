/*
 * Makes xlsx workbooks in memory for tests, alters finished archives and reads them back. A Book
 * becomes a list of package parts in bookEntries, and zipBytes packs that list with libzip;
 * largeBook fills a Book with a repeating mix of cells to feed into the same path. The functions
 * that mark, resize or rename an entry patch header bytes in place through changeHeaders and leave
 * the packed data alone, so header and content can disagree. No step touches the disk.
 */
#include "tests/support/xlsxFixtures.h"

#include <zip.h>

#include <QRegularExpression>

namespace xlsxfix {

QByteArray zipBytes(const std::vector<Entry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Opening the archive hands it one reference to the buffer, which zip_close gives up. This
    // extra one keeps the buffer alive so the finished bytes can be read, and zip_source_free
    // below releases it.
    zip_source_keep(buffer);
    zip_t *z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const Entry &e : entries) {
        // The last argument 0 means libzip neither copies nor frees the data. It is read as late
        // as zip_close, so the entries must stay unchanged until then.
        zip_source_t *s = zip_source_buffer(z, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
        const zip_int64_t i = zip_file_add(z, e.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 6);
    }
    // Packing and writing happen here; before this the buffer does not hold the archive.
    zip_close(z);
    QByteArray out;
    zip_source_open(buffer);
    // The position at the end gives the size; the second seek goes back to the start for the read.
    zip_source_seek(buffer, 0, SEEK_END);
    out.resize(static_cast<qsizetype>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(out.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

namespace {

QString escape(QString t)
{
    // The ampersand must be replaced first, or the one in a fresh &lt; would be escaped again to
    // &amp;lt;.
    return t.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
}

// Takes the digits at the end of a cell reference: "AB12" gives 12, and a reference without digits
// gives 0.
int rowOf(const QString &ref)
{
    static const QRegularExpression digits("[0-9]+$");
    return digits.match(ref).captured(0).toInt();
}

const char *kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves both as the namespace of the r: prefix and as the stem of the relationship types, as in
// "%1/worksheet".
const char *kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

} // namespace

// The parts refer to each other by path and by rId, so a renamed part or id must change in the
// content types, the relationships and the workbook together. The optional parts depend on
// stylesPart and calcChain.
std::vector<Entry> bookEntries(const Book &book)
{
    const QString main = kMain, rel = kRel;
    std::vector<Entry> out;
    out.push_back({"[Content_Types].xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                   "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                   "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                   "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                   "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>" +
                       QByteArray(book.calcChain ? "<Override PartName=\"/xl/calcChain.xml\" "
                                                   "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>"
                                                 : "") +
                       "</Types>"});
    out.push_back({"_rels/.rels",
                   QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"xl/workbook.xml\"/>"
                           "</Relationships>")
                       .arg(rel)
                       .toUtf8()});
    out.push_back({"docProps/app.xml", "<?xml version=\"1.0\"?><Properties><Application>Тест</Application></Properties>"});
    // The extra XML is filled in by the last arg(), so a percent sign followed by a digit inside
    // it is not taken for a placeholder. The sheet order fixes the tab numbers: 0 is the first
    // sheet, 1 the second.
    out.push_back({"xl/workbook.xml",
                   QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook xmlns=\"%1\" xmlns:r=\"%2\">"
                           "<bookViews><workbookView activeTab=\"%3\"/></bookViews><sheets>"
                           "<sheet name=\"Обложка\" sheetId=\"1\" r:id=\"rId1\"/>"
                           "<sheet name=\"Протокол\" sheetId=\"2\" r:id=\"rId2\"/></sheets>%4</workbook>")
                       .arg(main, rel)
                       .arg(book.activeTab)
                       .arg(book.workbookExtra)
                       .toUtf8()});
    // The two sheets use both forms of target: the first is relative to xl/, the second is
    // absolute from the package root. The ids are out of order as well, so a reader has to look a
    // sheet up by its id.
    QString rels = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"%1/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                           "<Relationship Id=\"rId2\" Type=\"%1/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
                           "<Relationship Id=\"rId4\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/>")
                       .arg(rel);
    if (book.stylesPart)
        rels += QString("<Relationship Id=\"rId3\" Type=\"%1/styles\" Target=\"styles.xml\"/>").arg(rel);
    if (book.calcChain)
        rels += QString("<Relationship Id=\"rId5\" Type=\"%1/calcChain\" Target=\"calcChain.xml\"></Relationship>").arg(rel);
    out.push_back({"xl/_rels/workbook.xml.rels", (rels + "</Relationships>").toUtf8()});

    // Shared strings: the cover's, then those of the protocol sheet.
    QStringList strings{"Varnetrix/Номинальный/Вибрация/Подшипник/верх/ОУ/С"};
    QString rows;
    int row = 0;
    // Cells must come grouped by row, because a row element is opened whenever the number changes.
    // A1, B1, A3 give rows 1 and 3 and no row 2; a later return to row 1 would open a second
    // element for it. Row 0 means that none is open yet.
    for (const Cell &c : book.cells) {
        const int r = rowOf(c.ref);
        if (r != row) {
            if (row)
                rows += "</row>";
            // Raw attribute text for the row, which must bring its own leading space.
            const auto extra = book.rowExtra.find(r);
            rows += QString("<row r=\"%1\"%2>").arg(r).arg(extra != book.rowExtra.end() ? extra->second : QString());
            row = r;
        }
        // A negative style leaves the attribute out, which differs from writing style 0.
        const QString s = c.style >= 0 ? QString(" s=\"%1\"").arg(c.style) : QString();
        switch (c.kind) {
        case Cell::Shared:
            // The size before the append is the index of the new string. The cover's string holds
            // index 0, so the first shared cell gets 1. Equal texts are not merged; each cell adds
            // its own string.
            rows += QString("<c r=\"%1\"%2 t=\"s\"><v>%3</v></c>").arg(c.ref, s).arg(strings.size());
            strings << c.text;
            break;
        case Cell::Inline:
            // The text is split after three characters into two runs: "строка 5" becomes "стр" and
            // "ока 5", which a reader must join again. The x in the phonetic run (rPh) is not part
            // of the cell's text. One arg() call with all four values keeps percent signs in the
            // text from being read as placeholders.
            rows += QString("<c r=\"%1\"%2 t=\"inlineStr\"><is><r><t>%3</t></r><r><t>%4</t></r><rPh><t>x</t></rPh></is></c>")
                        .arg(c.ref, s, escape(c.text.left(3)), escape(c.text.mid(3)));
            break;
        case Cell::Number:
            // Written without escaping, so the text must already be a plain number.
            rows += QString("<c r=\"%1\"%2><v>%3</v></c>").arg(c.ref, s, c.text);
            break;
        case Cell::Formula:
            // The cached value is a fixed 0, not the result of the formula.
            rows += QString("<c r=\"%1\"%2 t=\"str\"><f>%3</f><v>0</v></c>").arg(c.ref, s, escape(c.text));
            break;
        }
    }
    if (row)
        rows += "</row>";
    // A non-empty coverXml replaces the whole part; otherwise the cover is a single cell, A1,
    // showing shared string 0.
    out.push_back({"xl/worksheets/sheet1.xml",
                   !book.coverXml.isEmpty() ? book.coverXml
                                            : QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"%1\"><sheetData>"
                                                      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>")
                                                  .arg(main)
                                                  .toUtf8()});
    // With sheetXml set, the rows built above are dropped, but the shared strings their cells
    // added still go into the table below, so indexes in the given XML can count on them.
    out.push_back({"xl/worksheets/sheet2.xml",
                   !book.sheetXml.isEmpty() ? book.sheetXml : QString("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"%1\" "
                           "xmlns:r=\"%2\"><dimension ref=\"A1:C9\"/>%3<sheetData>%4</sheetData>"
                           "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
                           "</worksheet>")
                       .arg(main, rel, book.sheetExtra, rows)
                       .toUtf8()});
    // Both counts take the same number, since the generated sheets refer to each string exactly
    // once.
    QString sst = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"%1\" count=\"%2\" uniqueCount=\"%2\">")
                      .arg(main)
                      .arg(strings.size());
    for (const QString &s : strings)
        sst += "<si><t>" + escape(s) + "</t></si>";
    out.push_back({"xl/sharedStrings.xml", (sst + "</sst>").toUtf8()});
    // Two cell formats are defined, so 0 and 1 are the style numbers that cells, rows and columns
    // can use with this part.
    if (book.stylesPart)
        out.push_back({"xl/styles.xml",
                       QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<styleSheet xmlns=\"%1\">"
                               "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                               "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
                               "<borders count=\"1\"><border/></borders>"
                               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                               "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                               "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\">"
                               "<alignment horizontal=\"center\"/></xf></cellXfs>"
                               "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                               "</styleSheet>")
                           .arg(main)
                           .toUtf8()});
    if (book.calcChain)
        out.push_back({"xl/calcChain.xml", QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<calcChain xmlns=\"%1\">"
                                                   "<c r=\"A1\" i=\"2\"/></calcChain>")
                                               .arg(main)
                                               .toUtf8()});
    // A real PNG signature followed by 300 patterned bytes: 0, 37, 74 and so on, wrapping from 222
    // to 3. As 37 is odd, the first 256 cover every byte value once, zero included. It is not a
    // picture that decodes; it serves for comparing bytes, and is stored without compression.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 300; ++i)
        png.append(static_cast<char>((i * 37) & 0xFF));
    out.push_back({"xl/media/image1.png", png, true});
    return out;
}

QByteArray bookBytes(const Book &book)
{
    return zipBytes(bookEntries(book));
}

// The content depends on nothing but the arguments, so two calls alike give equal books. The
// counter n runs over the cells row by row from 0 and chooses the kind of each.
Book largeBook(int rows, int columns, const QString &key, int keyEvery)
{
    Book book;
    // The first col element spans columns B to D and the second covers G, so E and F between them
    // have no definition.
    book.sheetExtra = "<sheetFormatPr baseColWidth=\"10\" defaultRowHeight=\"15\"/><cols>"
                      "<col min=\"2\" max=\"4\" width=\"12.5\" style=\"1\" customWidth=\"1\"/>"
                      "<col min=\"7\" max=\"7\" width=\"3\" customWidth=\"1\"/></cols>";
    // Widened before the multiplication, so that the product is not computed in int.
    book.cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    int n = 0;
    for (int r = 1; r <= rows; ++r) {
        // Every fifth row carries a style of its own: rows 5 and 15 get 1, rows 10 and 20 get 0.
        if (r % 5 == 0)
            book.rowExtra[r] = QString(" s=\"%1\" customFormat=\"1\"").arg(r % 10 == 0 ? 0 : 1);
        for (int c = 1; c <= columns; ++c, ++n) {
            QString ref;
            // Column letters count in base 26 without a zero, hence the k - 1. Column 26 gives Z;
            // 27 gives A, then k becomes 1 and gives another A, so AA; 28 gives AB.
            for (int k = c; k > 0; k = (k - 1) / 26)
                ref.prepend(QChar(u'A' + (k - 1) % 26));
            ref += QString::number(r);
            // Cycles through -1, 0 and 1: A1 gets 1, B1 gets -1 (no style attribute) and C1 gets
            // 0.
            const int style = (r + c) % 3 - 1;
            // With keyEvery 5 the key lands on n = 4, 9, 14 and so on, by turns shared and inline.
            // An even keyEvery hits odd n alone, so the key is then always inline. Zero or less
            // places no key.
            if (keyEvery > 0 && n % keyEvery == keyEvery - 1) {
                book.cells.push_back({ref, key, n % 2 ? Cell::Inline : Cell::Shared, style});
                continue;
            }
            switch (n % 4) {
            // The ampersand and angle brackets make the text depend on escaping when written and
            // unescaping when read.
            case 0: book.cells.push_back({ref, QString("текст %1 & <%2>").arg(r).arg(c), Cell::Shared, style}); break;
            case 1: book.cells.push_back({ref, QString("строка %1").arg(n), Cell::Inline, style}); break;
            case 2: book.cells.push_back({ref, QString::number(n * 0.25), Cell::Number, style}); break;
            default: book.cells.push_back({ref, QString("SUM(A%1:B%1)").arg(r), Cell::Formula, style}); break;
            }
        }
    }
    return book;
}

namespace {

// Reads a little-endian number of up to four bytes, from the highest byte down: 34 12 (hex) gives
// 0x1234. The cast to uint8_t stops a byte of 0x80 or more from being sign-extended.
uint32_t le(const QByteArray &b, qsizetype at, int width)
{
    uint32_t v = 0;
    for (int k = width - 1; k >= 0; --k)
        v = (v << 8) | static_cast<uint8_t>(b[at + k]);
    return v;
}

// The counterpart of le(): overwrites width bytes, lowest first, and never changes the length of
// the array.
void putLe(QByteArray &b, qsizetype at, uint32_t v, int width)
{
    for (int k = 0; k < width; ++k, v >>= 8)
        b[at + k] = static_cast<char>(v & 0xFF);
}

// Calls `change(central, local)` with the offsets of the entry's central and local headers.
template <class Change>
void changeHeaders(const QByteArray &zip, const QString &name, Change change)
{
    // The end record sits at the tail of the archive, so the search runs from the back. Without
    // one, nothing is changed.
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    if (end < 0)
        return;
    // The end record holds the start of the central directory at offset 16 and the number of
    // entries at offset 10. The walk also stops at the first header without the right signature.
    qsizetype at = le(zip, end + 16, 4);
    for (uint32_t i = 0, n = le(zip, end + 10, 2); i < n && zip.mid(at, 4) == "PK\x01\x02"; ++i) {
        // Read before the callback runs, as it edits the same array this reference sees. The
        // callback must keep the archive's length, or the offsets used for later entries would be
        // wrong.
        const uint32_t nameLength = le(zip, at + 28, 2), extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2);
        if (zip.mid(at + 46, nameLength) == name.toUtf8())
            change(at, static_cast<qsizetype>(le(zip, at + 42, 4)));
        // The fixed part of a central header is 46 bytes. For "xl/workbook.xml", 15 bytes long,
        // with no extra field or comment, the next header starts 61 bytes on.
        at += 46 + nameLength + extra + comment;
    }
}

} // namespace

// Sets bit 0 of the flags, the ZIP mark for encryption, in both headers, so a reader sees it
// whichever one it consults. The data itself stays unencrypted.
QByteArray markEncrypted(QByteArray zip, const QString &name)
{
    changeHeaders(zip, name, [&](qsizetype central, qsizetype local) {
        zip[central + 8] = static_cast<char>(zip[central + 8] | 1);
        zip[local + 6] = static_cast<char>(zip[local + 6] | 1);
    });
    return zip;
}

// Overwrites the uncompressed size in both headers. The packed data and its compressed size stay,
// so the entry can claim far more or less than it unpacks to.
QByteArray declareSize(QByteArray zip, const QString &name, uint32_t size)
{
    changeHeaders(zip, name, [&](qsizetype central, qsizetype local) {
        putLe(zip, central + 24, size, 4);
        putLe(zip, local + 22, size, 4);
    });
    return zip;
}

QByteArray renameEntry(QByteArray zip, const QString &name, const QString &to)
{
    // The new name must be as long as the old one in UTF-8 bytes, where a Cyrillic letter takes
    // two. The length fields are not updated: a longer name would run over the bytes that follow,
    // and a shorter one would keep the old name's end.
    const QByteArray bytes = to.toUtf8();
    changeHeaders(zip, name, [&](qsizetype central, qsizetype local) {
        zip.replace(central + 46, bytes.size(), bytes);
        zip.replace(local + 30, bytes.size(), bytes);
    });
    return zip;
}

// Gives name and unpacked content in the archive's own order. Bytes that do not open as an archive
// give an empty list.
std::vector<std::pair<QString, QByteArray>> entries(const QByteArray &bytes)
{
    std::vector<std::pair<QString, QByteArray>> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t *z = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        // A successful open takes over the source; after a failed one it still belongs to this
        // function and must be freed here.
        if (src)
            zip_source_free(src);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // Sized from the header and filled with zeros, so an entry that cannot be opened comes
        // back as zeros of its declared length.
        QByteArray data(static_cast<qsizetype>(st.size), '\0');
        zip_file_t *f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        out.emplace_back(QString::fromUtf8(st.name), data);
    }
    // Closes the archive without writing anything and releases the source with it.
    zip_discard(z);
    return out;
}

} // namespace xlsxfix
