#include "platform/spreadsheet/xlsxTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace spreadsheet {

namespace {

constexpr int kTextNumberFormat = 49; // the built-in number format "@"

QString mib(int64_t bytes)
{
    return QString::number(bytes >> 20) + QStringLiteral(" МиБ");
}

// Why a template was refused; the reader stops at the first one.
struct Refusal {
    QString reason;
};

// ---- zip ----

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// An archive over bytes that stay alive as long as it does.
ZipPtr openArchive(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        zip_source_free(source);
    zip_error_fini(&error);
    return ZipPtr(archive);
}

// Part names compare without letter case; a leading "/" is dropped.
QString partName(QString name)
{
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

// Resolves a relationship target against the folder of the part that holds it.
QString resolveTarget(const QString &fromPart, const QString &target)
{
    QString t = target;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    if (!t.startsWith(QLatin1Char('/'))) {
        parts = fromPart.split(QLatin1Char('/'));
        parts.removeLast();
    }
    for (const QString &p : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            !parts.isEmpty() ? parts.removeLast() : void();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// Reads parts, counting what is inflated against the limits as it comes.
class PartReader {
public:
    explicit PartReader(zip_t *archive) : archive_(archive) {}

    // The entry index of a part, or -1.
    zip_int64_t locate(const QString &name) const
    {
        return zip_name_locate(archive_, partName(name).toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    }

    // The part's bytes; nothing with `refusal` set when it cannot be read within the limits.
    std::optional<QByteArray> read(zip_int64_t index, const QString &name, Refusal &refusal)
    {
        zip_file_t *file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            refusal.reason = QStringLiteral("часть «%1» не читается").arg(name);
            return std::nullopt;
        }
        QByteArray data;
        char chunk[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0) {
                refusal.reason = QStringLiteral("часть «%1» повреждена").arg(name);
                break;
            }
            if (n == 0) {
                zip_fclose(file);
                return data;
            }
            total_ += n;
            if (data.size() + n > XlsxTemplate::kMaxPartBytes) {
                refusal.reason = QStringLiteral("часть «%1» в распакованном виде больше %2")
                                     .arg(name, mib(XlsxTemplate::kMaxPartBytes));
                break;
            }
            if (total_ > XlsxTemplate::kMaxTotalBytes) {
                refusal.reason = QStringLiteral("распакованные части вместе больше %1").arg(mib(XlsxTemplate::kMaxTotalBytes));
                break;
            }
            data.append(chunk, static_cast<qsizetype>(n));
        }
        zip_fclose(file);
        return std::nullopt;
    }

private:
    zip_t *archive_;
    int64_t total_ = 0;
};

// ---- XML ----

// The part's text: UTF-8, with or without its byte-order mark.
std::optional<QString> decodePart(const QByteArray &bytes, const QString &name, Refusal &refusal)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(view);
    if (decoder.hasError()) {
        refusal.reason = QStringLiteral("часть «%1» не в кодировке UTF-8").arg(name);
        return std::nullopt;
    }
    return text;
}

// Walks a part's XML, calling `onStart` for each start element (with the reader on it; it may read
// on within that element). A document type declaration or an XML error refuses the part.
bool walkXml(const QString &xml, const QString &name, Refusal &refusal,
             const std::function<bool(QXmlStreamReader &)> &onStart)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::DTD) {
            refusal.reason = QStringLiteral("часть «%1» содержит объявление DOCTYPE").arg(name);
            return false;
        }
        if (t == QXmlStreamReader::EntityReference) {
            refusal.reason = QStringLiteral("часть «%1» содержит ссылку на сущность").arg(name);
            return false;
        }
        if (t == QXmlStreamReader::StartElement && !onStart(r))
            return false;
    }
    if (r.hasError()) {
        refusal.reason = QStringLiteral("часть «%1» повреждена: %2 (строка %3)")
                             .arg(name, r.errorString())
                             .arg(r.lineNumber());
        return false;
    }
    return true;
}

QString attr(const QXmlStreamReader &r, QLatin1StringView local)
{
    for (const QXmlStreamAttribute &a : r.attributes())
        if (a.name() == local && a.namespaceUri().isEmpty())
            return a.value().toString();
    return QString();
}

// A relationship id attribute ("r:id"), whatever the prefix of the relationships namespace.
QString relationshipId(const QXmlStreamReader &r)
{
    for (const QXmlStreamAttribute &a : r.attributes())
        if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("relationships")))
            return a.value().toString();
    return QString();
}

// The texts of <t> directly in `parent` or in its runs (<r>); phonetic runs are left out. The
// reader stands on `parent`'s start element and ends on its end element.
QString runText(QXmlStreamReader &r)
{
    QString text;
    int depth = 1;
    bool inRun = false;
    while (depth > 0 && !r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const bool take = r.name() == QLatin1String("t") && (depth == 1 || (depth == 2 && inRun));
            if (take) {
                text += r.readElementText(QXmlStreamReader::IncludeChildElements);
                continue;
            }
            if (depth == 1)
                inRun = r.name() == QLatin1String("r");
            ++depth;
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        } else if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference) {
            r.raiseError(QStringLiteral("DOCTYPE"));
        }
    }
    return text;
}

// Where a start tag begins in the text: the last "<" before its end (no "<" stands in attributes).
qsizetype tagStart(const QString &xml, qsizetype tagEnd)
{
    return xml.lastIndexOf(QLatin1Char('<'), tagEnd - 1);
}

// The tag's name with its prefix, as written.
QString tagName(const QString &tag)
{
    qsizetype end = 1;
    while (end < tag.size() && !tag[end].isSpace() && tag[end] != QLatin1Char('/') && tag[end] != QLatin1Char('>'))
        ++end;
    return tag.mid(1, end - 1);
}

QString prefixOf(const QString &qualified)
{
    const qsizetype colon = qualified.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : qualified.left(colon + 1);
}

// Sets an unprefixed attribute in a start tag's text, replacing its value or adding it.
QString setAttribute(const QString &tag, const QString &name, const QString &value)
{
    const QRegularExpression existing(QStringLiteral("(\\s)%1\\s*=\\s*(\"[^\"]*\"|'[^']*')").arg(name));
    const QString assignment = name + QStringLiteral("=\"") + value + QLatin1Char('"');
    QString out = tag;
    const QRegularExpressionMatch m = existing.match(out);
    if (m.hasMatch()) {
        out.replace(m.capturedStart(0), m.capturedLength(0), m.captured(1) + assignment);
        return out;
    }
    const qsizetype at = 1 + tagName(out).size();
    out.insert(at, QLatin1Char(' ') + assignment);
    return out;
}

bool validXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Text as element content: escaped, carriage returns kept, characters XML cannot hold dropped.
QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (!validXmlChar(c))
            continue;
        switch (c) {
        case U'&': out += QStringLiteral("&amp;"); break;
        case U'<': out += QStringLiteral("&lt;"); break;
        case U'>': out += QStringLiteral("&gt;"); break;
        case U'\r': out += QStringLiteral("&#13;"); break;
        default: out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

QString columnLetters(int column)
{
    QString out;
    for (int c = column; c > 0; c = (c - 1) / 26)
        out.prepend(QChar(u'A' + (c - 1) % 26));
    return out;
}

QString cellName(CellRef c)
{
    return columnLetters(c.column) + QString::number(c.row);
}

// "B3" → row 3, column 2; nothing for another text or a cell past XFD1048576.
std::optional<CellRef> parseRef(QStringView text)
{
    qsizetype i = 0;
    int64_t column = 0, row = 0;
    while (i < text.size() && i < 4 && text[i].isLetter() && text[i].unicode() < 128) {
        column = column * 26 + (text[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    const qsizetype letters = i;
    while (i < text.size() && i < letters + 8 && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        row = row * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    if (letters == 0 || i == letters || i != text.size() || column > Workbook::kMaxColumns || row < 1 ||
        row > Workbook::kMaxRows)
        return std::nullopt;
    return CellRef{static_cast<int>(row), static_cast<int>(column)};
}

std::optional<int> parseIndex(const QString &text, int64_t limit)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < 0 || v > limit)
        return std::nullopt;
    return static_cast<int>(v);
}

// Cell positions in a sheet's text, read the same way for reading and for writing: a cell's own
// reference, or the next column of its row; a row's own number, or the next row.
class CellCursor {
public:
    // A <row>: false for a row past the sheet.
    bool row(const QString &r)
    {
        if (r.isEmpty()) {
            ++row_;
        } else {
            const std::optional<int> n = parseIndex(r, Workbook::kMaxRows);
            if (!n || *n < 1)
                return false;
            row_ = *n;
        }
        column_ = 0;
        return row_ <= Workbook::kMaxRows;
    }
    // A <c>: its cell, or nothing for a reference past the sheet.
    std::optional<CellRef> cell(const QString &r)
    {
        if (r.isEmpty()) {
            if (row_ < 1)
                row_ = 1;
            if (++column_ > Workbook::kMaxColumns)
                return std::nullopt;
            return CellRef{row_, column_};
        }
        const std::optional<CellRef> c = parseRef(r);
        if (c)
            row_ = c->row, column_ = c->column;
        return c;
    }

    int currentRow() const { return row_; }

private:
    int row_ = 0;
    int column_ = 0;
};


// The parts of a worksheet the template looks at, each met only where the sheet's layout puts it
// (a <c> in a <row> in <sheetData> of the root), so that same-named elements of extensions are
// passed by.
enum class SheetItem { FormatPr, Cols, Col, ColsEnd, SheetData, Row, Cell };
enum class Step { Enter, Consumed, Stop };

bool scanSheet(const QString &xml, const QString &part, Refusal &refusal,
               const std::function<Step(SheetItem, QXmlStreamReader &)> &on)
{
    QXmlStreamReader r(xml);
    // The open elements, by what they are to the layout.
    enum Open : uint8_t { Other, Cols, SheetData, Row };
    std::vector<Open> stack;
    const auto parentIs = [&](Open parent, std::size_t depth) { return stack.size() == depth && stack.back() == parent; };
    while (!r.atEnd()) {
        const auto tok = r.readNext();
        if (tok == QXmlStreamReader::DTD || tok == QXmlStreamReader::EntityReference) {
            refusal.reason = QStringLiteral("часть «%1» содержит объявление DOCTYPE").arg(part);
            return false;
        }
        if (tok == QXmlStreamReader::StartElement) {
            const auto name = r.name();
            std::optional<SheetItem> item;
            Open open = Other;
            if (stack.size() == 1 && name == QLatin1String("sheetFormatPr")) {
                item = SheetItem::FormatPr;
            } else if (stack.size() == 1 && name == QLatin1String("cols")) {
                item = SheetItem::Cols;
                open = Cols;
            } else if (stack.size() == 1 && name == QLatin1String("sheetData")) {
                item = SheetItem::SheetData;
                open = SheetData;
            } else if (parentIs(Cols, 2) && name == QLatin1String("col")) {
                item = SheetItem::Col;
            } else if (parentIs(SheetData, 2) && name == QLatin1String("row")) {
                item = SheetItem::Row;
                open = Row;
            } else if (parentIs(Row, 3) && name == QLatin1String("c")) {
                item = SheetItem::Cell;
            }
            const Step step = item ? on(*item, r) : Step::Enter;
            if (step == Step::Stop)
                return false;
            if (step == Step::Enter)
                stack.push_back(open);
        } else if (tok == QXmlStreamReader::EndElement) {
            const bool cols = stack.size() == 2 && stack.back() == Cols;
            if (!stack.empty())
                stack.pop_back();
            if (cols && on(SheetItem::ColsEnd, r) == Step::Stop)
                return false;
        }
    }
    if (r.hasError()) {
        refusal.reason = QStringLiteral("часть «%1» повреждена: %2 (строка %3)").arg(part, r.errorString()).arg(r.lineNumber());
        return false;
    }
    return true;
}

// The length of the start tag at the front of `element` ("<x a='>'>" is 9 long).
qsizetype startTagLength(QStringView element)
{
    QChar quote;
    for (qsizetype i = 0; i < element.size(); ++i) {
        const QChar ch = element[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            quote = ch;
        } else if (ch == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return element.size();
}

QString badRef(const QString &r)
{
    return QStringLiteral("ссылка на ячейку «%1» за пределами листа (последняя ячейка XFD1048576)").arg(r.left(40));
}

} // namespace

// Reads the template's parts into an XlsxTemplate.
class TemplateReader {
public:
    TemplateReader(XlsxTemplate &t, zip_t *archive) : t_(t), archive_(archive), parts_(archive) {}

    bool run(Refusal &refusal)
    {
        refusal_ = &refusal;
        const zip_int64_t entries = zip_get_num_entries(archive_, 0);
        if (entries > XlsxTemplate::kMaxEntries)
            return refuse(QStringLiteral("в архиве больше %1 частей").arg(XlsxTemplate::kMaxEntries));

        // The workbook part, from the package's relationships.
        QString workbook = QStringLiteral("xl/workbook.xml");
        if (parts_.locate(QStringLiteral("_rels/.rels")) >= 0) {
            const auto rels = relationships(QStringLiteral("_rels/.rels"), QString());
            if (!rels)
                return false;
            for (const Relationship &rel : *rels)
                if (rel.type.endsWith(QLatin1String("/officeDocument")))
                    workbook = rel.target;
        }
        const std::optional<QString> wbXml = text(workbook, true);
        if (!wbXml)
            return false;
        struct SheetEntry {
            QString name, id;
        };
        std::vector<SheetEntry> sheets;
        int activeTab = 0;
        bool viewSeen = false;
        if (!walkXml(*wbXml, workbook, refusal, [&](QXmlStreamReader &r) {
                if (r.name() == QLatin1String("workbookView") && !viewSeen) {
                    viewSeen = true;
                    activeTab = parseIndex(attr(r, QLatin1String("activeTab")), 65535).value_or(0);
                } else if (r.name() == QLatin1String("sheet")) {
                    sheets.push_back({attr(r, QLatin1String("name")), relationshipId(r)});
                }
                return true;
            }))
            return false;
        if (sheets.empty())
            return refuse(QStringLiteral("в книге нет листов"));
        if (activeTab >= static_cast<int>(sheets.size()))
            activeTab = 0;
        const SheetEntry &active = sheets[static_cast<std::size_t>(activeTab)];
        t_.sheetName_ = active.name;

        const QString wbRels = resolveTarget(workbook, QStringLiteral("_rels/") + workbook.section(QLatin1Char('/'), -1) +
                                                           QStringLiteral(".rels"));
        const auto rels = relationships(wbRels, workbook);
        if (!rels)
            return false;
        QString sheetPart, stringsPart, stylesPart;
        for (const Relationship &rel : *rels) {
            if (rel.id == active.id)
                sheetPart = rel.target;
            else if (rel.type.endsWith(QLatin1String("/sharedStrings")))
                stringsPart = rel.target;
            else if (rel.type.endsWith(QLatin1String("/styles")))
                stylesPart = rel.target;
        }
        if (sheetPart.isEmpty())
            return refuse(QStringLiteral("нет части активного листа «%1»").arg(active.name));

        if (!stringsPart.isEmpty() && parts_.locate(stringsPart) >= 0 && !readStrings(stringsPart))
            return false;
        if (!stylesPart.isEmpty() && parts_.locate(stylesPart) >= 0 && !readStyles(stylesPart))
            return false;
        return readSheet(sheetPart);
    }

private:
    struct Relationship {
        QString id, type, target;
    };

    bool refuse(const QString &reason)
    {
        refusal_->reason = reason;
        return false;
    }

    // A part's text; a missing part is refused when `required`, else gives an empty text.
    std::optional<QString> text(const QString &name, bool required, zip_int64_t *index = nullptr)
    {
        const zip_int64_t at = parts_.locate(name);
        if (index)
            *index = at;
        if (at < 0) {
            if (required)
                refuse(QStringLiteral("нет части «%1»").arg(name));
            return required ? std::nullopt : std::optional<QString>(QString());
        }
        const std::optional<QByteArray> bytes = parts_.read(at, name, *refusal_);
        if (!bytes)
            return std::nullopt;
        return decodePart(*bytes, name, *refusal_);
    }

    std::optional<std::vector<Relationship>> relationships(const QString &part, const QString &owner)
    {
        const std::optional<QString> xml = text(part, false);
        if (!xml)
            return std::nullopt;
        std::vector<Relationship> out;
        if (!walkXml(*xml, part, *refusal_, [&](QXmlStreamReader &r) {
                if (r.name() == QLatin1String("Relationship") &&
                    attr(r, QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) != 0)
                    out.push_back({attr(r, QLatin1String("Id")), attr(r, QLatin1String("Type")),
                                   resolveTarget(owner.isEmpty() ? QStringLiteral("x") : owner,
                                                 attr(r, QLatin1String("Target")))});
                return true;
            }))
            return std::nullopt;
        return out;
    }

    bool readStrings(const QString &part)
    {
        const std::optional<QString> xml = text(part, true);
        if (!xml)
            return false;
        return walkXml(*xml, part, *refusal_, [&](QXmlStreamReader &r) {
            if (r.name() == QLatin1String("si"))
                strings_.push_back(runText(r));
            return true;
        });
    }

    bool readStyles(const QString &part)
    {
        XlsxTemplate::Styles &s = t_.styles_;
        zip_int64_t index = -1;
        const std::optional<QString> xml = text(part, true, &index);
        if (!xml)
            return false;
        s.xml = *xml;
        QHash<int, QString> codes;
        std::vector<int> xfFormats;
        QXmlStreamReader r(s.xml);
        bool inCellXfs = false;
        while (!r.atEnd()) {
            const auto tok = r.readNext();
            if (tok == QXmlStreamReader::DTD || tok == QXmlStreamReader::EntityReference)
                return refuse(QStringLiteral("часть «%1» содержит объявление DOCTYPE").arg(part));
            if (tok == QXmlStreamReader::StartElement) {
                const qsizetype end = r.characterOffset();
                if (r.name() == QLatin1String("numFmt")) {
                    if (const auto id = parseIndex(attr(r, QLatin1String("numFmtId")), 1 << 30))
                        codes.insert(*id, attr(r, QLatin1String("formatCode")));
                } else if (r.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                    s.cellXfsTagStart = tagStart(s.xml, end);
                    s.cellXfsTagEnd = end;
                } else if (inCellXfs && r.name() == QLatin1String("xf")) {
                    xfFormats.push_back(parseIndex(attr(r, QLatin1String("numFmtId")), 1 << 30).value_or(0));
                    const qsizetype start = tagStart(s.xml, end);
                    r.skipCurrentElement();
                    s.xfSpans.emplace_back(start, r.characterOffset());
                }
            } else if (tok == QXmlStreamReader::EndElement && r.name() == QLatin1String("cellXfs") && inCellXfs) {
                inCellXfs = false;
                const qsizetype end = r.characterOffset();
                // "<cellXfs/>" has no end tag of its own to add before.
                s.cellXfsEnd = end == s.cellXfsTagEnd ? -1 : tagStart(s.xml, end);
            }
        }
        if (r.hasError())
            return refuse(QStringLiteral("часть «%1» повреждена: %2 (строка %3)")
                              .arg(part, r.errorString())
                              .arg(r.lineNumber()));
        for (int f : xfFormats)
            s.xfText.push_back(f == kTextNumberFormat || codes.value(f) == QLatin1String("@"));
        s.path = part;
        t_.stylesIndex_ = index;
        return true;
    }

    bool readSheet(const QString &part)
    {
        zip_int64_t index = -1;
        const std::optional<QString> xml = text(part, true, &index);
        if (!xml)
            return false;
        t_.sheetXml_ = *xml;
        t_.sheetPath_ = part;
        t_.sheetIndex_ = index;
        CellCursor cursor;
        double baseWidth = -1;
        const bool walked = scanSheet(t_.sheetXml_, part, *refusal_, [&](SheetItem item, QXmlStreamReader &r) {
            switch (item) {
            case SheetItem::FormatPr: {
                bool ok = false;
                const double w = attr(r, QLatin1String("defaultColWidth")).toDouble(&ok);
                if (ok && w > 0 && w < 256)
                    t_.defaultColumnWidth_ = w;
                const double b = attr(r, QLatin1String("baseColWidth")).toDouble(&ok);
                if (ok && b >= 0 && b < 256 && attr(r, QLatin1String("defaultColWidth")).isEmpty())
                    baseWidth = b;
                return Step::Enter;
            }
            case SheetItem::Col: {
                const auto min = parseIndex(attr(r, QLatin1String("min")), Workbook::kMaxColumns);
                const auto max = parseIndex(attr(r, QLatin1String("max")), Workbook::kMaxColumns);
                const auto style = parseIndex(attr(r, QLatin1String("style")), 1 << 30);
                if (!min || !max || *min < 1 || *max < *min) {
                    refuse(QStringLiteral("столбцы «%1:%2» за пределами листа")
                               .arg(attr(r, QLatin1String("min")).left(12), attr(r, QLatin1String("max")).left(12)));
                    return Step::Stop;
                }
                t_.columnStyles_.push_back({*min, *max, style.value_or(-1)});
                if (style)
                    t_.usedStyles_.insert(*style);
                return Step::Enter;
            }
            case SheetItem::Row:
                if (!cursor.row(attr(r, QLatin1String("r")))) {
                    refuse(QStringLiteral("строка «%1» за пределами листа").arg(attr(r, QLatin1String("r")).left(12)));
                    return Step::Stop;
                }
                if (const auto style = parseIndex(attr(r, QLatin1String("s")), 1 << 30)) {
                    t_.rowStyles_[cursor.currentRow()] = *style;
                    t_.usedStyles_.insert(*style);
                }
                return Step::Enter;
            case SheetItem::Cell:
                return readCell(r, cursor) ? Step::Consumed : Step::Stop;
            default:
                return Step::Enter;
            }
        });
        if (!walked)
            return false;
        if (baseWidth >= 0)
            t_.defaultColumnWidth_ = baseWidth + 1.140625; // the padding of the default font
        return finish();
    }

    bool readCell(QXmlStreamReader &r, CellCursor &cursor)
    {
        const QString ref = attr(r, QLatin1String("r"));
        const std::optional<CellRef> at = cursor.cell(ref);
        if (!at)
            return refuse(badRef(ref));
        if (static_cast<int64_t>(t_.cells_.size()) >= XlsxTemplate::kMaxCells)
            return refuse(QStringLiteral("на листе больше %1 ячеек").arg(XlsxTemplate::kMaxCells));
        XlsxTemplate::Cell cell;
        cell.ref = *at;
        if (const auto style = parseIndex(attr(r, QLatin1String("s")), 1 << 30)) {
            cell.style = *style;
            t_.usedStyles_.insert(*style);
        }
        const QString type = attr(r, QLatin1String("t"));
        QString value, formula, inlineText;
        bool hasFormula = false;
        int depth = 1;
        while (depth > 0 && !r.atEnd()) {
            const auto tok = r.readNext();
            if (tok == QXmlStreamReader::StartElement) {
                if (depth == 1 && r.name() == QLatin1String("v")) {
                    value = r.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (depth == 1 && r.name() == QLatin1String("f")) {
                    hasFormula = true;
                    formula = r.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (depth == 1 && r.name() == QLatin1String("is")) {
                    inlineText = runText(r);
                } else {
                    ++depth;
                }
            } else if (tok == QXmlStreamReader::EndElement) {
                --depth;
            } else if (tok == QXmlStreamReader::DTD || tok == QXmlStreamReader::EntityReference) {
                r.raiseError(QStringLiteral("DOCTYPE"));
            }
        }
        if (type == QLatin1String("s")) {
            const auto i = parseIndex(value.trimmed(), 1 << 30);
            cell.text = i && *i < static_cast<int>(strings_.size()) ? strings_[static_cast<std::size_t>(*i)] : QString();
        } else if (type == QLatin1String("inlineStr")) {
            cell.text = inlineText;
        } else {
            cell.text = value;
        }
        if (hasFormula) {
            cell.isFormula = true;
            cell.formula = QLatin1Char('=') + formula;
        }
        t_.cells_.push_back(std::move(cell));
        return true;
    }

    // Sorts the cells, refuses a cell given twice, and builds the find order: row by row after A1,
    // A1 itself last.
    bool finish()
    {
        auto &cells = t_.cells_;
        std::stable_sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) { return a.ref < b.ref; });
        for (std::size_t i = 1; i < cells.size(); ++i)
            if (cells[i].ref == cells[i - 1].ref)
                return refuse(QStringLiteral("ячейка %1 записана дважды").arg(cellName(cells[i].ref)));
        std::optional<int> a1;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto &c = cells[i];
            if (c.ref == CellRef{1, 1}) {
                a1 = static_cast<int>(i);
                continue;
            }
            const QString &key = c.isFormula ? c.formula : c.text;
            if (!key.isEmpty())
                t_.byText_[key].push_back(static_cast<int>(i));
        }
        if (a1) {
            const auto &c = cells[static_cast<std::size_t>(*a1)];
            const QString &key = c.isFormula ? c.formula : c.text;
            if (!key.isEmpty())
                t_.byText_[key].push_back(*a1);
        }
        return true;
    }

    XlsxTemplate &t_;
    zip_t *archive_;
    PartReader parts_;
    Refusal *refusal_ = nullptr;
    std::vector<QString> strings_;
};

XlsxTemplate::~XlsxTemplate() = default;

std::optional<XlsxTemplate> XlsxTemplate::read(const QByteArray &bytes, const QString &name, QString *error)
{
    const auto fail = [&](const QString &message) -> std::optional<XlsxTemplate> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const auto notWorkbook = [&](const QString &reason) {
        return fail(QStringLiteral("Файл \"%1\" не является книгой Excel (.xlsx): %2.").arg(name, reason));
    };
    if (bytes.startsWith("\xD0\xCF\x11\xE0"))
        return fail(QStringLiteral("Файл \"%1\" — книга Excel старого формата (.xls). Шаблон протокола читается "
                                   "только в формате .xlsx: сохраните его как «Книга Excel (*.xlsx)» и выберите "
                                   "снова.")
                        .arg(name));
    if (bytes.size() > kMaxFileBytes)
        return notWorkbook(QStringLiteral("файл больше %1").arg(mib(kMaxFileBytes)));
    if (!bytes.startsWith("PK"))
        return notWorkbook(QStringLiteral("это не архив .xlsx"));

    XlsxTemplate t;
    t.bytes_ = bytes;
    ZipPtr archive = openArchive(t.bytes_);
    if (!archive)
        return notWorkbook(QStringLiteral("архив повреждён"));
    Refusal refusal;
    TemplateReader reader(t, archive.get());
    if (!reader.run(refusal))
        return notWorkbook(refusal.reason);
    return t;
}

std::optional<XlsxTemplate> XlsxTemplate::readFile(const QString &path, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(shown, file.errorString());
        return std::nullopt;
    }
    if (file.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("Файл \"%1\" не является книгой Excel (.xlsx): файл больше %2.").arg(shown, mib(kMaxFileBytes));
        return std::nullopt;
    }
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    return read(bytes, shown, error);
}

const XlsxTemplate::Cell *XlsxTemplate::cellAt(CellRef ref) const
{
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), ref, [](const Cell &c, CellRef r) { return c.ref < r; });
    return it != cells_.end() && it->ref == ref ? &*it : nullptr;
}

QString XlsxTemplate::text(CellRef cell) const
{
    if (const auto it = replaced_.find(cell); it != replaced_.end())
        return it->second;
    const Cell *c = cellAt(cell);
    return c ? c->text : QString();
}

QString XlsxTemplate::formula(CellRef cell) const
{
    if (replaced_.count(cell))
        return QString();
    const Cell *c = cellAt(cell);
    return c && c->isFormula ? c->formula : QString();
}

int XlsxTemplate::styleOf(CellRef ref) const
{
    if (const Cell *c = cellAt(ref); c && c->style >= 0)
        return c->style;
    if (const auto it = rowStyles_.find(ref.row); it != rowStyles_.end())
        return it->second;
    for (const ColumnStyle &col : columnStyles_)
        if (ref.column >= col.min && ref.column <= col.max && col.style >= 0)
            return col.style;
    return 0;
}

bool XlsxTemplate::textFormat(CellRef cell) const
{
    const int style = styleOf(cell);
    return style >= 0 && style < static_cast<int>(styles_.xfText.size()) && styles_.xfText[static_cast<std::size_t>(style)];
}

std::optional<CellRef> XlsxTemplate::find(const QString &key) const
{
    const auto it = byText_.constFind(key);
    if (it == byText_.constEnd())
        return std::nullopt;
    for (int i : *it) {
        const CellRef ref = cells_[static_cast<std::size_t>(i)].ref;
        if (!replaced_.count(ref))
            return ref;
    }
    return std::nullopt;
}

bool XlsxTemplate::setValue(CellRef cell, const QString &text)
{
    if (!cellAt(cell))
        return false;
    replaced_[cell] = text;
    return true;
}

namespace {

// Text-format clones of the styles the sheet uses, added to the styles part.
class TextStyles {
public:
    TextStyles(const QString &xml, const std::vector<bool> &xfText, const std::vector<std::pair<qsizetype, qsizetype>> &spans)
        : xml_(xml), xfText_(xfText), spans_(spans)
    {
    }

    // The style index that shows `style` in the text format.
    int of(int style)
    {
        const int count = static_cast<int>(xfText_.size());
        if (style < 0 || style >= count)
            style = 0;
        if (const auto it = map_.find(style); it != map_.end())
            return it->second;
        if (xfText_[static_cast<std::size_t>(style)])
            return map_[style] = style;
        const auto [start, end] = spans_[static_cast<std::size_t>(style)];
        const QString element = xml_.mid(start, end - start);
        const qsizetype tagLength = startTagLength(element);
        QString tag = element.left(tagLength);
        tag = setAttribute(tag, QStringLiteral("numFmtId"), QString::number(kTextNumberFormat));
        tag = setAttribute(tag, QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
        added_ += tag + element.mid(tagLength);
        const int index = count + addedCount_++;
        return map_[style] = index;
    }

    // The styles part with the clones at the end of <cellXfs> and its count brought up to date.
    QString styles(qsizetype tagStart, qsizetype tagEnd, qsizetype listEnd) const
    {
        if (addedCount_ == 0)
            return xml_;
        const QString tag = setAttribute(xml_.mid(tagStart, tagEnd - tagStart), QStringLiteral("count"),
                                         QString::number(static_cast<qsizetype>(xfText_.size()) + addedCount_));
        return xml_.left(tagStart) + tag + xml_.mid(tagEnd, listEnd - tagEnd) + added_ + xml_.mid(listEnd);
    }

private:
    const QString &xml_;
    const std::vector<bool> &xfText_;
    const std::vector<std::pair<qsizetype, qsizetype>> &spans_;
    std::map<int, int> map_;
    QString added_;
    int addedCount_ = 0;
};

struct Edit {
    qsizetype start, end;
    QString text;
};

QString applyEdits(const QString &xml, std::vector<Edit> edits)
{
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.start < b.start; });
    QString out;
    out.reserve(xml.size() + xml.size() / 8);
    qsizetype at = 0;
    for (const Edit &e : edits) {
        if (e.start < at)
            continue; // inside an element already replaced
        out += QStringView(xml).mid(at, e.start - at);
        out += e.text;
        at = e.end;
    }
    out += QStringView(xml).mid(at);
    return out;
}

QByteArray bufferBytes(zip_source_t *source)
{
    QByteArray out;
    if (zip_source_open(source) < 0)
        return out;
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    if (size > 0) {
        out.resize(static_cast<qsizetype>(size));
        if (zip_source_read(source, out.data(), static_cast<zip_uint64_t>(size)) != size)
            out.clear();
    }
    zip_source_close(source);
    return out;
}

} // namespace

QByteArray XlsxTemplate::copyBytes(QString *error) const
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };

    // The styles gain the text format; without a styles part (or its list of cell formats) the
    // cells keep the formats they have.
    const bool formatting = !styles_.path.isEmpty() && styles_.cellXfsEnd >= 0 && !styles_.xfText.empty();
    TextStyles text(styles_.xml, styles_.xfText, styles_.xfSpans);

    std::vector<Edit> edits;
    CellCursor cursor;
    bool colsSeen = false;
    qsizetype colsStart = -1;
    std::vector<Edit> colEdits;
    QString colsPrefix;
    Refusal refusal;
    const auto gapColumn = [&](const QString &prefix, int min, int max) {
        return QStringLiteral("<%1col min=\"%2\" max=\"%3\" width=\"%4\" style=\"%5\"/>")
            .arg(prefix)
            .arg(min)
            .arg(max)
            .arg(defaultColumnWidth_, 0, 'g', 12)
            .arg(text.of(0));
    };
    const bool scanned = scanSheet(sheetXml_, sheetPath_, refusal, [&](SheetItem item, QXmlStreamReader &r) {
        const qsizetype tagEnd = r.characterOffset();
        const qsizetype start = tagStart(sheetXml_, tagEnd);
        const QString tag = sheetXml_.mid(start, tagEnd - start);
        switch (item) {
        case SheetItem::Row: {
            cursor.row(attr(r, QLatin1String("r")));
            const auto style = parseIndex(attr(r, QLatin1String("s")), 1 << 30);
            if (formatting && style)
                edits.push_back({start, tagEnd, setAttribute(tag, QStringLiteral("s"), QString::number(text.of(*style)))});
            return Step::Enter;
        }
        case SheetItem::Cell: {
            const std::optional<CellRef> ref = cursor.cell(attr(r, QLatin1String("r")));
            const auto style = parseIndex(attr(r, QLatin1String("s")), 1 << 30);
            const auto replacement = ref ? replaced_.find(*ref) : replaced_.end();
            if (replacement != replaced_.end()) {
                r.skipCurrentElement();
                const QString prefix = prefixOf(tagName(tag));
                QString styleAttribute;
                if (formatting)
                    styleAttribute = QStringLiteral(" s=\"%1\"").arg(text.of(style.value_or(0)));
                else if (style)
                    styleAttribute = QStringLiteral(" s=\"%1\"").arg(*style);
                edits.push_back({start, r.characterOffset(),
                                 QStringLiteral("<%1c r=\"%2\"%3 t=\"inlineStr\"><%1is><%1t xml:space=\"preserve\">%4</%1t></%1is></%1c>")
                                     .arg(prefix, cellName(*ref), styleAttribute, escapeText(replacement->second))});
                return Step::Consumed;
            }
            if (formatting)
                edits.push_back({start, tagEnd, setAttribute(tag, QStringLiteral("s"), QString::number(text.of(style.value_or(0))))});
            r.skipCurrentElement();
            return Step::Consumed;
        }
        case SheetItem::Cols:
            colsSeen = true;
            colsStart = start;
            colsPrefix = prefixOf(tagName(tag));
            return Step::Enter;
        case SheetItem::Col: {
            const int min = parseIndex(attr(r, QLatin1String("min")), Workbook::kMaxColumns).value_or(1);
            const int max = parseIndex(attr(r, QLatin1String("max")), Workbook::kMaxColumns).value_or(min);
            const auto style = parseIndex(attr(r, QLatin1String("style")), 1 << 30);
            r.skipCurrentElement();
            const qsizetype end = r.characterOffset();
            const QString element = sheetXml_.mid(start, end - start);
            const qsizetype length = startTagLength(element);
            QString edited = element;
            if (formatting)
                edited = setAttribute(element.left(length), QStringLiteral("style"), QString::number(text.of(style.value_or(0)))) +
                         element.mid(length);
            colEdits.push_back({min, max, edited});
            return Step::Consumed;
        }
        case SheetItem::ColsEnd: {
            if (!formatting)
                return Step::Enter;
            // The sheet's own columns in order, with the columns none of them covers in between.
            std::stable_sort(colEdits.begin(), colEdits.end(), [](const Edit &a, const Edit &b) { return a.start < b.start; });
            QString cols = sheetXml_.mid(colsStart, startTagLength(QStringView(sheetXml_).mid(colsStart)));
            int next = 1;
            for (const Edit &c : colEdits) {
                if (c.start > next)
                    cols += gapColumn(colsPrefix, next, static_cast<int>(c.start) - 1);
                cols += c.text;
                next = std::max<int>(next, static_cast<int>(c.end) + 1);
            }
            if (next <= Workbook::kMaxColumns)
                cols += gapColumn(colsPrefix, next, Workbook::kMaxColumns);
            cols += QStringLiteral("</%1cols>").arg(colsPrefix);
            const qsizetype end = r.characterOffset();
            edits.push_back({colsStart, end, cols});
            return Step::Enter;
        }
        case SheetItem::SheetData:
            if (formatting && !colsSeen) {
                const QString prefix = prefixOf(tagName(tag));
                edits.push_back({start, start,
                                 QStringLiteral("<%1cols>%2</%1cols>").arg(prefix, gapColumn(prefix, 1, Workbook::kMaxColumns))});
            }
            return Step::Enter;
        default:
            return Step::Enter;
        }
    });
    if (!scanned)
        return fail(refusal.reason);
    const QByteArray sheet = applyEdits(sheetXml_, std::move(edits)).toUtf8();
    const QByteArray styles = formatting ? text.styles(styles_.cellXfsTagStart, styles_.cellXfsTagEnd, styles_.cellXfsEnd).toUtf8()
                                         : QByteArray();

    ZipPtr source = openArchive(bytes_);
    if (!source)
        return fail(QStringLiteral("архив шаблона не читается"));
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &zerror);
    zip_error_fini(&zerror);
    if (!buffer)
        return fail(QStringLiteral("нет памяти для копии"));
    zip_source_keep(buffer);
    zip_error_init(&zerror);
    zip_t *copy = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerror);
    zip_error_fini(&zerror);
    if (!copy) {
        zip_source_free(buffer);
        return fail(QStringLiteral("копия не создаётся"));
    }
    QString why;
    const zip_int64_t entries = zip_get_num_entries(source.get(), 0);
    for (zip_int64_t i = 0; i < entries && why.isEmpty(); ++i) {
        const char *name = zip_get_name(source.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) {
            why = QStringLiteral("часть %1 не читается").arg(i);
            break;
        }
        zip_source_t *data = nullptr;
        if (i == sheetIndex_)
            data = zip_source_buffer(copy, sheet.constData(), static_cast<zip_uint64_t>(sheet.size()), 0);
        else if (formatting && i == stylesIndex_)
            data = zip_source_buffer(copy, styles.constData(), static_cast<zip_uint64_t>(styles.size()), 0);
        else // the entry's compressed data as it stands
            data = zip_source_zip(copy, source.get(), static_cast<zip_uint64_t>(i), 0, 0, -1);
        const zip_int64_t added = data ? zip_file_add(copy, name, data, ZIP_FL_ENC_RAW) : -1;
        if (added < 0) {
            if (data)
                zip_source_free(data);
            why = QStringLiteral("часть «%1» не записывается: %2").arg(QString::fromUtf8(name), QString::fromUtf8(zip_strerror(copy)));
            break;
        }
        if (i == sheetIndex_ || (formatting && i == stylesIndex_))
            zip_set_file_compression(copy, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 6);
    }
    if (!why.isEmpty()) {
        zip_discard(copy);
        zip_source_free(buffer);
        return fail(why);
    }
    if (zip_close(copy) < 0) {
        why = QString::fromUtf8(zip_strerror(copy));
        zip_discard(copy);
        zip_source_free(buffer);
        return fail(why);
    }
    QByteArray out = bufferBytes(buffer);
    zip_source_free(buffer);
    if (out.isEmpty())
        return fail(QStringLiteral("копия пуста"));
    return out;
}

bool XlsxTemplate::save(const QString &path, QString *error) const
{
    const QString shown = QDir::toNativeSeparators(path);
    QString why;
    const QByteArray bytes = copyBytes(&why);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("Не удалось составить протокол \"%1\": %2.").arg(shown, why);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл \"%1\": %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}

} // namespace spreadsheet
