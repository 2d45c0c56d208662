#include "platform/spreadsheet/xlsxTemplate.h"

#include "platform/spreadsheet/xmlScanner.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace spreadsheet {

namespace {

constexpr int kTextNumberFormat = 49; // the built-in number format "@"
constexpr qsizetype kChunk = 1 << 16;  // bytes inflated at a time
// The compression of the rewritten sheet and styles: the fast end of deflate. On a sheet of a
// million cells the copy comes out about 14 % larger than at deflate's usual level 6 and is made
// about 20 % sooner.
constexpr zip_uint32_t kCompressionLevel = 1;

using Token = XmlScanner::Token;

QString mib(int64_t bytes)
{
    return QString::number(bytes >> 20) + QStringLiteral(" МиБ");
}

// Why a template was refused, or that it was stopped; the reader ends at the first one.
struct Refusal {
    QString reason;
    bool stopped = false;
    bool any() const { return stopped || !reason.isEmpty(); }
};

// libzip's error codes in the program's words (its own texts are English).
QString zipErrorText(int code)
{
    switch (code) {
    case ZIP_ER_MEMORY: return QStringLiteral("не хватает памяти");
    case ZIP_ER_CRC: return QStringLiteral("контрольная сумма не сходится");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("способ сжатия не поддерживается");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("часть зашифрована");
    case ZIP_ER_ZLIB:
    case ZIP_ER_INCONS:
    case ZIP_ER_NOZIP:
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return QStringLiteral("данные архива повреждены");
    case ZIP_ER_EXISTS: return QStringLiteral("имя части повторяется");
    case ZIP_ER_CANCELLED: return QStringLiteral("прервано");
    default: return QStringLiteral("ошибка архива %1").arg(code);
    }
}

// ---- zip ----

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// An archive over bytes that stay alive as long as it does; libzip's error code when it is none.
ZipPtr openArchive(const QByteArray &bytes, int *code = nullptr)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive && source)
        zip_source_free(source);
    if (code)
        *code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    return ZipPtr(archive);
}

uint64_t littleEndian(const QByteArray &bytes, qsizetype at, int width)
{
    uint64_t v = 0;
    for (int k = width - 1; k >= 0; --k)
        v = (v << 8) | static_cast<uint8_t>(bytes[at + k]);
    return v;
}

// The number of entries the archive's end record declares (its zip64 record when it has one),
// read before libzip builds its directory; -1 when there is no end record to read.
int64_t declaredEntries(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype at = n - 22; at >= 0 && at >= n - 22 - 65535; --at) {
        if (std::memcmp(bytes.constData() + at, "PK\x05\x06", 4) != 0)
            continue;
        const uint64_t entries = littleEndian(bytes, at + 10, 2);
        const bool zip64 = entries == 0xFFFF || littleEndian(bytes, at + 12, 4) == 0xFFFFFFFF ||
                           littleEndian(bytes, at + 16, 4) == 0xFFFFFFFF;
        if (zip64 && at >= 20 && std::memcmp(bytes.constData() + at - 20, "PK\x06\x07", 4) == 0) {
            const uint64_t record = littleEndian(bytes, at - 20 + 8, 8);
            if (record <= static_cast<uint64_t>(n) - 56 && std::memcmp(bytes.constData() + record, "PK\x06\x06", 4) == 0)
                return static_cast<int64_t>(std::min<uint64_t>(littleEndian(bytes, static_cast<qsizetype>(record) + 32, 8), INT64_MAX));
        }
        return static_cast<int64_t>(entries);
    }
    return -1;
}

// Part names compare without letter case; a leading "/" is dropped.
QString partName(QString name)
{
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

// Resolves a relationship target against the folder of the part that holds it. The path's steps
// are views into the two names, joined once at the end.
QString resolveTarget(const QString &fromPart, const QString &target)
{
    QString t = target;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    std::vector<QStringView> parts;
    if (!t.startsWith(QLatin1Char('/'))) {
        for (QStringView p : QStringView(fromPart).tokenize(u'/'))
            parts.push_back(p);
        if (!parts.empty())
            parts.pop_back();
    }
    for (QStringView p : QStringView(t).tokenize(u'/', Qt::SkipEmptyParts)) {
        if (p == u"..")
            !parts.empty() ? parts.pop_back() : void();
        else if (p != u".")
            parts.push_back(p);
    }
    qsizetype length = parts.empty() ? 0 : static_cast<qsizetype>(parts.size()) - 1;
    for (QStringView p : parts)
        length += p.size();
    QString out;
    out.reserve(length);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            out += QLatin1Char('/');
        out += parts[k];
    }
    return out;
}

QString shownName(const char *name)
{
    QString s = QString::fromUtf8(name);
    if (s.size() > 80)
        s = s.left(80) + QStringLiteral("…");
    return s;
}

// An entry name the copy must not carry to the program that unpacks it next: an absolute path
// (from the root, a drive) or one that climbs out of the archive.
QString badEntryName(QByteArrayView raw, const char *shown)
{
    if (raw.startsWith('/') || raw.startsWith('\\') ||
        (raw.size() >= 2 && raw[1] == ':' && ((raw[0] >= 'A' && raw[0] <= 'Z') || (raw[0] >= 'a' && raw[0] <= 'z'))))
        return QStringLiteral("имя части «%1» — абсолютный путь").arg(shownName(shown));
    qsizetype from = 0;
    for (qsizetype i = 0; i <= raw.size(); ++i) {
        if (i == raw.size() || raw[i] == '/' || raw[i] == '\\') {
            if (raw.sliced(from, i - from) == "..")
                return QStringLiteral("имя части «%1» выводит за пределы архива").arg(shownName(shown));
            from = i + 1;
        }
    }
    return QString();
}

// What the copy could not carry: an encrypted entry, a name it must not pass on (libzip refuses an
// archive with a name given twice when it opens it). Empty when none.
QString entryRefusal(zip_t *archive)
{
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    // The bytes of a stored entry pass through here only for their checksum: a buffer as large as
    // the largest such entry (at most a chunk), never cleared.
    std::unique_ptr<char[]> sink;
    qsizetype sinkSize = 0;
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        const char *raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const char *shown = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw || !shown || zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) < 0)
            return QStringLiteral("часть %1 не читается").arg(i + 1);
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return QStringLiteral("часть «%1» зашифрована").arg(shownName(shown));
        if (const QString bad = badEntryName(QByteArrayView(raw), shown); !bad.isEmpty())
            return bad;
        // The copy takes a stored entry through its checksum (a compressed one as it stands):
        // read it through here, so that a damaged one refuses the template, not its copy.
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE && (st.valid & ZIP_STAT_SIZE) && st.size > 0) {
            zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
            int code = file ? ZIP_ER_OK : zip_error_code_zip(zip_get_error(archive));
            // One byte more than the entry declares, so that its end is met in the same read.
            const auto wanted = static_cast<qsizetype>(std::min<zip_uint64_t>(st.size, kChunk - 1) + 1);
            if (wanted > sinkSize) {
                sink.reset(new char[static_cast<std::size_t>(wanted)]);
                sinkSize = wanted;
            }
            while (file && code == ZIP_ER_OK) {
                const zip_int64_t n = zip_fread(file, sink.get(), static_cast<zip_uint64_t>(sinkSize));
                if (n < 0)
                    code = zip_error_code_zip(zip_file_get_error(file));
                if (n <= 0)
                    break;
            }
            if (file)
                zip_fclose(file);
            if (code != ZIP_ER_OK)
                return QStringLiteral("часть «%1» повреждена: %2").arg(shownName(shown), zipErrorText(code));
        }
    }
    return QString();
}

// ---- parts as they inflate ----

// The parts of one archive: their inflated bytes counted against the limits, and the progress of
// those parts that count for it.
class Parts {
public:
    Parts(zip_t *archive, Refusal &refusal, const TemplateProgress &progress)
        : archive_(archive), refusal_(refusal), progress_(progress)
    {
    }

    zip_t *archive() const { return archive_; }
    Refusal &refusal() { return refusal_; }
    // The memory the part before held its bytes in, for the next part.
    XmlScanner::Memory takeMemory() { return std::exchange(memory_, XmlScanner::Memory{}); }
    void keepMemory(XmlScanner::Memory memory)
    {
        std::free(memory_.data);
        memory_ = std::move(memory);
    }
    ~Parts() { std::free(memory_.data); }
    Parts(const Parts &) = delete;
    Parts &operator=(const Parts &) = delete;

    // The entry index of a part, or -1; the first entry of that name, letter case aside (ASCII
    // letters, as libzip compares them). The names are put in a table at the first call, as a
    // workbook may name many parts.
    zip_int64_t locate(const QString &name)
    {
        if (names_.isEmpty()) {
            const zip_int64_t entries = zip_get_num_entries(archive_, 0);
            names_.reserve(static_cast<qsizetype>(entries));
            for (zip_int64_t i = 0; i < entries; ++i)
                if (const char *n = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS)) {
                    const QByteArray key = QByteArray(n).toLower();
                    if (!names_.contains(key))
                        names_.insert(key, i);
                }
        }
        return names_.value(partName(name).toUtf8().toLower(), -1);
    }
    // The size the archive declares for an entry (0 when it declares none).
    int64_t declaredSize(zip_int64_t index) const
    {
        zip_stat_t st;
        if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
            return 0;
        return static_cast<int64_t>(std::min<zip_uint64_t>(st.size, INT64_MAX));
    }

    // The progress goes from 0 to `total` bytes of counted parts.
    void setProgressTotal(int64_t total)
    {
        progressTotal_ = std::max<int64_t>(total, 1);
        report(0);
    }
    // `n` bytes more of a part were inflated; false when the limits or the caller stop the read.
    bool inflated(const QString &name, int64_t partBytes, int64_t n, bool counted)
    {
        total_ += n;
        if (partBytes > XlsxTemplate::kMaxPartBytes)
            return refuse(partTooLarge(name));
        if (total_ > XlsxTemplate::kMaxTotalBytes)
            return refuse(totalTooLarge());
        if (counted)
            report(n);
        return !refusal_.any();
    }
    // Refuses a part whose declared size is over a limit before any of it inflates.
    bool admit(const QString &name, int64_t declared)
    {
        if (declared > XlsxTemplate::kMaxPartBytes)
            return refuse(partTooLarge(name));
        if (total_ + declared > XlsxTemplate::kMaxTotalBytes)
            return refuse(totalTooLarge());
        return true;
    }
    bool refuse(const QString &reason)
    {
        if (!refusal_.any())
            refusal_.reason = reason;
        return false;
    }

private:
    static QString partTooLarge(const QString &name)
    {
        return QStringLiteral("часть «%1» в распакованном виде больше %2").arg(name, mib(XlsxTemplate::kMaxPartBytes));
    }
    static QString totalTooLarge()
    {
        return QStringLiteral("распакованные части вместе больше %1").arg(mib(XlsxTemplate::kMaxTotalBytes));
    }
    void report(int64_t n)
    {
        progressDone_ = std::min(progressDone_ + n, progressTotal_);
        if (progress_ && !refusal_.stopped && !progress_(progressDone_, progressTotal_))
            refusal_.stopped = true;
    }

    zip_t *archive_;
    Refusal &refusal_;
    const TemplateProgress &progress_;
    int64_t total_ = 0;
    int64_t progressDone_ = 0, progressTotal_ = 1;
    XmlScanner::Memory memory_;
    QHash<QByteArray, zip_int64_t> names_; // entry names in lower case → the first entry of each
};

// One part's XML, read while the part inflates.
class PartXml {
public:
    PartXml(Parts &parts, zip_int64_t index, QString name, bool counted = false)
        : parts_(parts), index_(index), name_(std::move(name)), counted_(counted)
    {
        x_.adopt(parts_.takeMemory());
    }
    ~PartXml()
    {
        if (file_)
            zip_fclose(file_);
        parts_.keepMemory(x_.release());
    }
    PartXml(const PartXml &) = delete;
    PartXml &operator=(const PartXml &) = delete;

    XmlScanner &x() { return x_; }
    const QString &name() const { return name_; }
    // Called before the bytes read so far are let go: the offset up to which they go.
    std::function<void(int64_t)> beforeFeed;

    // The next token; Invalid with the refusal set when the part cannot be read.
    Token next()
    {
        for (;;) {
            const Token t = x_.next();
            if (t == XmlScanner::NeedData) {
                if (!feed())
                    return XmlScanner::Invalid;
                continue;
            }
            if (t == XmlScanner::Invalid)
                parts_.refuse(QStringLiteral("часть «%1» %2").arg(name_, x_.problemText()));
            return t;
        }
    }
    // Reads on to the end of the element whose start was just read, appending its text (that of
    // its children too) to `out` when given.
    bool finishElement(QByteArray *out)
    {
        const int depth = x_.depth();
        for (;;) {
            const Token t = next();
            if (t == XmlScanner::Invalid || t == XmlScanner::EndDocument)
                return false;
            if (t == XmlScanner::Text && out)
                x_.appendText(*out);
            else if (t == XmlScanner::EndElement && x_.depth() < depth)
                return true;
        }
    }
    // Reads on to the end of the element whose start was just read, calling `child` at the start of
    // each of its children (their own children are passed over), which may read its element on to
    // its end. False when the part ends or cannot be read first, or `child` returns false.
    template <class Child>
    bool eachChild(Child child)
    {
        const int base = x_.depth();
        for (;;) {
            const Token t = next();
            if (t == XmlScanner::Invalid || t == XmlScanner::EndDocument)
                return false;
            if (t == XmlScanner::EndElement && x_.depth() < base)
                return true;
            if (t == XmlScanner::StartElement && x_.depth() == base + 1 && !child(x_.name()))
                return false;
        }
    }

private:
    bool feed()
    {
        if (parts_.refusal().any())
            return false;
        if (!file_) {
            declared_ = parts_.declaredSize(index_);
            if (!parts_.admit(name_, declared_))
                return false;
            file_ = zip_fopen_index(parts_.archive(), static_cast<zip_uint64_t>(index_), 0);
            if (!file_) {
                const int code = zip_error_code_zip(zip_get_error(parts_.archive()));
                return parts_.refuse(code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP
                                         ? QStringLiteral("часть «%1» зашифрована").arg(name_)
                                         : QStringLiteral("часть «%1» не читается: %2").arg(name_, zipErrorText(code)));
            }
        }
        if (beforeFeed)
            beforeFeed(x_.consumed());
        // A chunk as large as what the part declares is still to come (and at least a little, as
        // the declaration is not trusted), so that a small part takes little memory.
        const qsizetype chunk = static_cast<qsizetype>(std::clamp<int64_t>(declared_ - partBytes_ + 1, 4096, kChunk));
        char *to = x_.reserve(chunk);
        const zip_int64_t n = zip_fread(file_, to, static_cast<zip_uint64_t>(chunk));
        if (n < 0)
            return parts_.refuse(QStringLiteral("часть «%1» повреждена: %2").arg(name_, zipErrorText(zip_error_code_zip(zip_file_get_error(file_)))));
        if (n == 0) {
            x_.finish();
            return true;
        }
        partBytes_ += n;
        if (!parts_.inflated(name_, partBytes_, n, counted_))
            return false;
        x_.commit(static_cast<qsizetype>(n));
        return true;
    }

    Parts &parts_;
    zip_int64_t index_;
    QString name_;
    bool counted_;
    zip_file_t *file_ = nullptr;
    int64_t declared_ = 0, partBytes_ = 0;
    XmlScanner x_;
};

// ---- values in the parts ----

std::optional<int> parseIndex(QByteArrayView text, int64_t limit)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < 0 || v > limit)
        return std::nullopt;
    return static_cast<int>(v);
}

std::optional<int> parseIndex(const std::optional<QByteArrayView> &text, int64_t limit)
{
    return text ? parseIndex(*text, limit) : std::nullopt;
}

// "B3" → row 3, column 2; nothing for another text or a cell past XFD1048576.
std::optional<CellRef> parseRef(QByteArrayView text)
{
    qsizetype i = 0;
    int64_t column = 0, row = 0;
    const auto letter = [&](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    while (i < text.size() && i < 4 && letter(text[i])) {
        column = column * 26 + ((text[i] & ~0x20) - 'A' + 1);
        ++i;
    }
    const qsizetype letters = i;
    while (i < text.size() && i < letters + 8 && text[i] >= '0' && text[i] <= '9') {
        row = row * 10 + (text[i] - '0');
        ++i;
    }
    if (letters == 0 || i == letters || i != text.size() || column > Workbook::kMaxColumns || row < 1 ||
        row > Workbook::kMaxRows)
        return std::nullopt;
    return CellRef{static_cast<int>(row), static_cast<int>(column)};
}

QByteArray columnLetters(int column)
{
    QByteArray out;
    for (int c = column; c > 0; c = (c - 1) / 26)
        out.prepend(static_cast<char>('A' + (c - 1) % 26));
    return out;
}

QByteArray cellName(CellRef c)
{
    return columnLetters(c.column) + QByteArray::number(c.row);
}

// Cell positions in a sheet's text, read the same way for reading and for writing: a cell's own
// reference, or the next column of its row; a row's own number, or the next row.
class CellCursor {
public:
    // A <row>: false for a row past the sheet.
    bool row(QByteArrayView r)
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
    std::optional<CellRef> cell(QByteArrayView r)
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
// passed by. A step that answers Consumed has read on past the element's end.
enum class SheetItem { FormatPr, Cols, Col, ColsEnd, SheetData, Row, Cell };
enum class Step { Enter, Consumed, Stop };

template <class On>
bool walkSheet(PartXml &xml, On &&on)
{
    XmlScanner &x = xml.x();
    // The open elements, by what they are to the layout.
    enum Open : uint8_t { Other, Cols, SheetData, Row };
    std::vector<Open> stack;
    const auto parentIs = [&](Open parent, std::size_t depth) { return stack.size() == depth && stack.back() == parent; };
    for (;;) {
        const Token t = xml.next();
        if (t == XmlScanner::Invalid)
            return false;
        if (t == XmlScanner::EndDocument)
            return true;
        if (t == XmlScanner::StartElement) {
            const QByteArrayView name = x.name();
            std::optional<SheetItem> item;
            Open open = Other;
            if (stack.size() == 1 && name == "sheetFormatPr") {
                item = SheetItem::FormatPr;
            } else if (stack.size() == 1 && name == "cols") {
                item = SheetItem::Cols;
                open = Cols;
            } else if (stack.size() == 1 && name == "sheetData") {
                item = SheetItem::SheetData;
                open = SheetData;
            } else if (parentIs(Cols, 2) && name == "col") {
                item = SheetItem::Col;
            } else if (parentIs(SheetData, 2) && name == "row") {
                item = SheetItem::Row;
                open = Row;
            } else if (parentIs(Row, 3) && name == "c") {
                item = SheetItem::Cell;
            }
            const Step step = item ? on(*item) : Step::Enter;
            if (step == Step::Stop)
                return false;
            if (step == Step::Enter)
                stack.push_back(open);
        } else if (t == XmlScanner::EndElement) {
            const bool cols = stack.size() == 2 && stack.back() == Cols;
            if (!stack.empty())
                stack.pop_back();
            if (cols && on(SheetItem::ColsEnd) == Step::Stop)
                return false;
        }
    }
}

// The texts of <t> directly in the element just started or in its runs (<r>); phonetic runs are
// left out. Reads on to the element's end.
bool runText(PartXml &xml, QByteArray &out)
{
    XmlScanner &x = xml.x();
    const int base = x.depth();
    bool inRun = false;
    for (;;) {
        const Token t = xml.next();
        if (t == XmlScanner::Invalid || t == XmlScanner::EndDocument)
            return false;
        if (t == XmlScanner::StartElement) {
            const int level = x.depth() - base;
            if (x.name() == "t" && (level == 1 || (level == 2 && inRun))) {
                if (!xml.finishElement(&out))
                    return false;
                continue;
            }
            if (level == 1)
                inRun = x.name() == "r";
        } else if (t == XmlScanner::EndElement && x.depth() < base) {
            return true;
        }
    }
}

// What the styles part says about the cell formats: each <xf> of <cellXfs> with its number format,
// the number formats that are "@", and where the last <cellXfs> stands. With `spans`, also where
// the <xf> elements whose index is marked there stand (the copy clones them).
struct StylesScan {
    std::vector<int> xfFormats;
    std::unordered_map<int, bool> textCodes; // numFmtId → its code is "@"
    int64_t cellXfsTagStart = -1, cellXfsTagEnd = -1, cellXfsEnd = -1; // start tag, and "</cellXfs>"
    struct Span {
        int64_t start, tagEnd, end;
    };
    std::unordered_map<int, Span> spans;
};

bool scanStyles(PartXml &xml, StylesScan &s, const std::vector<bool> *wanted)
{
    XmlScanner &x = xml.x();
    bool inCellXfs = false;
    QByteArray scratch;
    for (;;) {
        const Token t = xml.next();
        if (t == XmlScanner::Invalid)
            return false;
        if (t == XmlScanner::EndDocument)
            return true;
        if (t == XmlScanner::StartElement) {
            const QByteArrayView name = x.name();
            if (name == "numFmt") {
                if (const auto id = parseIndex(x.value("numFmtId", scratch), 1 << 30)) {
                    const bool text = x.value("formatCode", scratch).value_or(QByteArrayView()) == "@";
                    if (text || s.textCodes.count(*id))
                        s.textCodes[*id] = text;
                }
            } else if (name == "cellXfs") {
                inCellXfs = true;
                s.cellXfsTagStart = x.tokenStart();
                s.cellXfsTagEnd = x.tokenEnd();
            } else if (inCellXfs && name == "xf") {
                const int index = static_cast<int>(s.xfFormats.size());
                s.xfFormats.push_back(parseIndex(x.value("numFmtId", scratch), 1 << 30).value_or(0));
                const int64_t start = x.tokenStart(), tagEnd = x.tokenEnd();
                if (!xml.finishElement(nullptr))
                    return false;
                if (wanted && index < static_cast<int>(wanted->size()) && (*wanted)[static_cast<std::size_t>(index)])
                    s.spans[index] = {start, tagEnd, x.tokenEnd()};
            }
        } else if (t == XmlScanner::EndElement && inCellXfs && x.name() == "cellXfs") {
            inCellXfs = false;
            // "<cellXfs/>" has no end tag of its own to add before.
            s.cellXfsEnd = x.tokenStart() == x.tokenEnd() ? -1 : x.tokenStart();
        }
    }
}

QByteArray badRef(QByteArrayView r)
{
    return r.first(std::min<qsizetype>(r.size(), 40)).toByteArray();
}

// A text hash for the find index (FNV-1a), over `prefix` and then `text`.
uint32_t textHash(QByteArrayView prefix, QByteArrayView text)
{
    uint32_t h = 2166136261u;
    for (char c : prefix)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    for (char c : text)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

void mark(std::vector<bool> &bits, std::size_t at)
{
    if (bits.size() <= at)
        bits.resize(at + 1);
    bits[at] = true;
}

// Which cells of a sheet hold a formula's result as the workbook's last calculation stored it: a
// cell with a formula (<f>, a shared formula's other cells included), and a cell inside the range
// of an array formula or a data table other than its first cell, which holds the formula. Told of
// each <c> of the sheet in turn, its <f>, <v> and <is>.
class FormulaResults {
public:
    // A cell starts: where it is (nothing when it has no place on the sheet), and whether its tag
    // gives the result's type (t). The result's metadata (vm) goes with a stored value, so a cell
    // is looked at for it only when it has one.
    void cell(std::optional<CellRef> at, bool typed)
    {
        at_ = at;
        formula_ = false;
        result_ = typed;
    }
    // Its <f>: an array formula or a data table marks the range it fills when it starts there.
    void formula(const XmlScanner &x, QByteArray &scratch)
    {
        formula_ = true;
        const std::optional<QByteArrayView> type = x.value("t", scratch);
        if (!at_ || !type || (*type != "array" && *type != "dataTable"))
            return;
        const QByteArrayView ref = x.value("ref", scratch).value_or(QByteArrayView());
        const qsizetype colon = ref.indexOf(':');
        if (colon < 0)
            return;
        const std::optional<CellRef> first = parseRef(ref.first(colon)), last = parseRef(ref.sliced(colon + 1));
        if (first && last && *first == *at_ && last->row >= first->row && last->column >= first->column)
            ranges_[first->column] = {first->row, last->row, last->column};
    }
    // Its <v> or <is>.
    void value() { result_ = true; }
    // Whether the cell holds a result that the copy leaves out.
    bool cached()
    {
        return result_ && (formula_ || inRange());
    }

private:
    // Whether the cell lies in a range marked before it. The ranges of a sheet do not overlap, and
    // the cells come row by row: the range with the greatest first column not after the cell's is
    // the only one that can hold it, and a range whose rows are past is let go on the way. (In a
    // sheet where ranges overlap or rows go back, a cell of a range may keep its result; the full
    // calculation on load replaces it.)
    bool inRange()
    {
        if (!at_ || ranges_.empty())
            return false;
        auto it = ranges_.upper_bound(at_->column);
        while (it != ranges_.begin()) {
            --it;
            const Range &r = it->second;
            if (r.lastRow < at_->row) {
                it = ranges_.erase(it);
                continue;
            }
            return at_->column <= r.lastColumn && at_->row >= r.firstRow && !(at_->row == r.firstRow && at_->column == it->first);
        }
        return false;
    }

    struct Range {
        int firstRow, lastRow, lastColumn;
    };
    std::map<int, Range> ranges_; // by first column
    std::optional<CellRef> at_;
    bool formula_ = false, result_ = false;
};

} // namespace

// Reads the template's parts into an XlsxTemplate.
class TemplateReader {
public:
    TemplateReader(XlsxTemplate &t, Parts &parts) : t_(t), parts_(parts) {}

    bool run()
    {
        // The package's relationships name the workbook part; without them it is the usual one.
        QString workbook = QStringLiteral("xl/workbook.xml");
        if (parts_.locate(QStringLiteral("_rels/.rels")) >= 0) {
            const auto rels = relationships(QStringLiteral("_rels/.rels"), QString());
            if (!rels)
                return false;
            for (const Relationship &rel : *rels)
                if (rel.type.endsWith(QLatin1String("/officeDocument")))
                    workbook = rel.target;
        }
        struct SheetEntry {
            QString name, id;
        };
        std::vector<SheetEntry> sheets;
        int activeTab = 0;
        {
            const std::optional<zip_int64_t> index = required(workbook);
            if (!index)
                return false;
            t_.workbookPath_ = workbook;
            t_.workbookIndex_ = *index;
            PartXml xml(parts_, *index, workbook);
            XmlScanner &x = xml.x();
            bool viewSeen = false;
            for (Token tok; (tok = xml.next()) != XmlScanner::EndDocument;) {
                if (tok == XmlScanner::Invalid)
                    return false;
                if (tok != XmlScanner::StartElement)
                    continue;
                if (x.name() == "workbookView" && !viewSeen) {
                    viewSeen = true;
                    activeTab = parseIndex(x.value("activeTab", scratch_), 65535).value_or(0);
                } else if (x.name() == "sheet") {
                    sheets.push_back({QString::fromUtf8(x.attributeOr("name")),
                                      QString::fromUtf8(x.attributeInNamespace("relationships", "id"))});
                }
            }
        }
        if (sheets.empty())
            return parts_.refuse(QStringLiteral("в книге нет листов"));
        if (activeTab >= static_cast<int>(sheets.size()))
            activeTab = 0;
        const SheetEntry &active = sheets[static_cast<std::size_t>(activeTab)];
        t_.sheetName_ = active.name;

        const QString wbRels = resolveTarget(workbook, QStringLiteral("_rels/") + workbook.section(QLatin1Char('/'), -1) +
                                                           QStringLiteral(".rels"));
        const std::optional<zip_int64_t> relsIndex = required(wbRels);
        if (!relsIndex)
            return false;
        const auto rels = relationships(wbRels, workbook);
        if (!rels)
            return false;
        QString sheetPart, stringsPart, stylesPart, chainPart;
        for (const Relationship &rel : *rels) {
            if (rel.id == active.id)
                sheetPart = rel.target;
            else if (rel.type.endsWith(QLatin1String("/sharedStrings")))
                stringsPart = rel.target;
            else if (rel.type.endsWith(QLatin1String("/styles")))
                stylesPart = rel.target;
            else if (rel.type.endsWith(QLatin1String("/calcChain")))
                chainPart = rel.target;
        }
        if (sheetPart.isEmpty())
            return parts_.refuse(QStringLiteral("нет части активного листа «%1»").arg(active.name));
        const std::optional<zip_int64_t> sheetIndex = required(sheetPart);
        if (!sheetIndex)
            return false;
        const zip_int64_t stringsIndex = stringsPart.isEmpty() ? -1 : parts_.locate(stringsPart);
        const zip_int64_t stylesIndex = stylesPart.isEmpty() ? -1 : parts_.locate(stylesPart);

        // The other sheets, each part once, none that the workbook takes for another part: the copy
        // leaves their formulas' stored results out too.
        std::unordered_set<zip_int64_t> claimed{t_.workbookIndex_, *relsIndex, *sheetIndex, stringsIndex, stylesIndex};
        claimed.erase(-1);
        QHash<QString, const QString *> targets; // relationship → its part
        for (const Relationship &rel : *rels)
            targets.insert(rel.id, &rel.target);
        std::vector<std::pair<zip_int64_t, QString>> others;
        for (const SheetEntry &sheet : sheets) {
            const QString *target = targets.value(sheet.id);
            if (sheet.id == active.id || !target)
                continue;
            const zip_int64_t at = parts_.locate(*target);
            if (at >= 0 && claimed.insert(at).second)
                others.emplace_back(at, *target);
        }

        // The three parts that may be large and the other sheets make the progress.
        int64_t total = 0;
        for (zip_int64_t i : {stringsIndex, stylesIndex, *sheetIndex})
            total += std::min(parts_.declaredSize(i), XlsxTemplate::kMaxPartBytes);
        for (const auto &[at, part] : others)
            total += std::min(parts_.declaredSize(at), XlsxTemplate::kMaxPartBytes);
        parts_.setProgressTotal(total);
        if (stringsIndex >= 0 && !readStrings(stringsIndex, stringsPart))
            return false;
        if (stylesIndex >= 0 && !readStyles(stylesIndex, stylesPart))
            return false;
        if (!readSheet(*sheetIndex, sheetPart))
            return false;
        for (const auto &[at, part] : others) {
            XlsxTemplate::SheetResults sheet{part, at, {}};
            if (!readResults(at, part, sheet.cached))
                return false;
            if (!sheet.cached.empty())
                t_.otherSheets_.push_back(std::move(sheet));
        }

        // The calculation chain, unless the workbook takes its part for another one; the content
        // types are read when it is there, as the copy edits them.
        const QString types = QStringLiteral("[Content_Types].xml");
        const zip_int64_t chainIndex = chainPart.isEmpty() ? -1 : parts_.locate(chainPart);
        const zip_int64_t typesIndex = parts_.locate(types);
        if (chainIndex >= 0 && !claimed.count(chainIndex) && typesIndex != chainIndex && !claimed.count(typesIndex)) {
            if (typesIndex >= 0 && !readThrough(typesIndex, types))
                return false;
            t_.chainIndex_ = chainIndex;
            t_.chainPart_ = chainPart;
            t_.relsPath_ = wbRels;
            t_.relsIndex_ = *relsIndex;
            t_.typesPath_ = types;
            t_.typesIndex_ = typesIndex;
        }
        return !parts_.refusal().any();
    }

private:
    struct Relationship {
        QString id, type, target;
    };

    // The index of a part that must be there; nothing, refused as missing, when it is not.
    std::optional<zip_int64_t> required(const QString &name)
    {
        const zip_int64_t at = parts_.locate(name);
        if (at < 0) {
            parts_.refuse(QStringLiteral("нет части «%1»").arg(name));
            return std::nullopt;
        }
        return at;
    }

    std::optional<std::vector<Relationship>> relationships(const QString &part, const QString &owner)
    {
        PartXml xml(parts_, parts_.locate(part), part);
        XmlScanner &x = xml.x();
        std::vector<Relationship> out;
        for (Token t; (t = xml.next()) != XmlScanner::EndDocument;) {
            if (t == XmlScanner::Invalid)
                return std::nullopt;
            if (t != XmlScanner::StartElement || x.name() != "Relationship")
                continue;
            const auto text = [&](QByteArrayView name) { return QString::fromUtf8(x.value(name, scratch_).value_or(QByteArrayView())); };
            if (text("TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
                continue;
            out.push_back({text("Id"), text("Type"), resolveTarget(owner.isEmpty() ? QStringLiteral("x") : owner, text("Target"))});
        }
        return out;
    }

    bool readStrings(zip_int64_t index, const QString &part)
    {
        PartXml xml(parts_, index, part, true);
        XmlScanner &x = xml.x();
        stringEnds_.clear();
        for (Token t; (t = xml.next()) != XmlScanner::EndDocument;) {
            if (t == XmlScanner::Invalid)
                return false;
            if (t == XmlScanner::StartElement && x.name() == "si") {
                if (!runText(xml, t_.strings_))
                    return false;
                stringEnds_.push_back(static_cast<uint32_t>(t_.strings_.size()));
            }
        }
        return true;
    }

    bool readStyles(zip_int64_t index, const QString &part)
    {
        PartXml xml(parts_, index, part, true);
        StylesScan scan;
        if (!scanStyles(xml, scan, nullptr))
            return false;
        XlsxTemplate::Styles &s = t_.styles_;
        s.xfText.reserve(scan.xfFormats.size());
        for (int f : scan.xfFormats) {
            const auto code = scan.textCodes.find(f);
            s.xfText.push_back(f == kTextNumberFormat || (code != scan.textCodes.end() && code->second));
        }
        s.cellXfsList = scan.cellXfsEnd >= 0;
        s.path = part;
        t_.stylesIndex_ = index;
        return true;
    }

    bool readSheet(zip_int64_t index, const QString &part)
    {
        t_.sheetPath_ = part;
        t_.sheetIndex_ = index;
        PartXml xml(parts_, index, part, true);
        XmlScanner &x = xml.x();
        CellCursor cursor;
        double baseWidth = -1;
        const bool walked = walkSheet(xml, [&](SheetItem item) {
            switch (item) {
            case SheetItem::FormatPr: {
                bool ok = false;
                const std::optional<QByteArray> defaultWidth = x.attribute("defaultColWidth");
                const double w = defaultWidth.value_or(QByteArray()).toDouble(&ok);
                if (ok && w > 0 && w < 256)
                    t_.defaultColumnWidth_ = w;
                const double b = x.attributeOr("baseColWidth").toDouble(&ok);
                if (ok && b >= 0 && b < 256 && defaultWidth.value_or(QByteArray()).isEmpty())
                    baseWidth = b;
                return Step::Enter;
            }
            case SheetItem::Col: {
                const QByteArray minText = x.attributeOr("min"), maxText = x.attributeOr("max");
                const auto min = parseIndex(QByteArrayView(minText), Workbook::kMaxColumns);
                const auto max = parseIndex(QByteArrayView(maxText), Workbook::kMaxColumns);
                const auto style = parseIndex(x.value("style", scratch_), 1 << 30);
                if (!min || !max || *min < 1 || *max < *min) {
                    parts_.refuse(QStringLiteral("столбцы «%1:%2» за пределами листа")
                                      .arg(QString::fromUtf8(minText.left(12)), QString::fromUtf8(maxText.left(12))));
                    return Step::Stop;
                }
                t_.columnStyles_.push_back({*min, *max, style.value_or(-1)});
                return Step::Enter;
            }
            case SheetItem::Row: {
                const QByteArrayView r = x.value("r", scratch_).value_or(QByteArrayView());
                if (!cursor.row(r)) {
                    parts_.refuse(QStringLiteral("строка «%1» за пределами листа").arg(QString::fromUtf8(r.first(std::min<qsizetype>(r.size(), 12)))));
                    return Step::Stop;
                }
                if (const auto style = parseIndex(x.value("s", scratch_), 1 << 30))
                    t_.rowStyles_[cursor.currentRow()] = *style;
                return Step::Enter;
            }
            case SheetItem::Cell:
                return readCell(xml, cursor) ? Step::Consumed : Step::Stop;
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

    bool readCell(PartXml &xml, CellCursor &cursor)
    {
        XmlScanner &x = xml.x();
        const QByteArrayView ref = x.value("r", scratch_).value_or(QByteArrayView());
        const std::optional<CellRef> at = cursor.cell(ref);
        if (!at)
            return parts_.refuse(QStringLiteral("ссылка на ячейку «%1» за пределами листа (последняя ячейка XFD1048576)")
                                     .arg(QString::fromUtf8(badRef(ref))));
        if (static_cast<int64_t>(t_.cells_.size()) >= XlsxTemplate::kMaxCells)
            return parts_.refuse(QStringLiteral("на листе больше %1 ячеек").arg(XlsxTemplate::kMaxCells));
        XlsxTemplate::Cell cell;
        cell.row = at->row;
        cell.column = static_cast<uint16_t>(at->column);
        if (const auto style = parseIndex(x.value("s", scratch_), 1 << 30))
            cell.style = *style;
        const std::optional<QByteArrayView> type = x.value("t", scratch_);
        const bool shared = type == "s", inlineString = type == "inlineStr";
        results_.cell(at, type.has_value());
        value_.clear();
        formula_.clear();
        inline_.clear();
        bool hasFormula = false;
        // The cell's children: its value, formula and inline string (the last of each counts).
        const bool read = xml.eachChild([&](QByteArrayView name) {
            if (name == "v") {
                results_.value();
                value_.clear();
                return xml.finishElement(&value_);
            }
            if (name == "f") {
                hasFormula = true;
                results_.formula(x, scratch_);
                formula_.clear();
                return xml.finishElement(&formula_);
            }
            if (name == "is") {
                results_.value();
                inline_.clear();
                return runText(xml, inline_);
            }
            return true;
        });
        if (!read)
            return false;
        if (results_.cached())
            mark(t_.activeResults_, t_.cells_.size());
        // The texts come from the sheet's own bytes, so they fit where the sheet did.
        QByteArray &texts = t_.sheetTexts_;
        if (shared) {
            const auto i = parseIndex(QByteArrayView(value_).trimmed(), 1 << 30);
            if (i && *i < static_cast<int>(stringEnds_.size())) {
                const uint32_t from = *i == 0 ? 0 : stringEnds_[static_cast<std::size_t>(*i - 1)];
                cell.pool = XlsxTemplate::kSharedStrings;
                cell.at = from;
                cell.length = stringEnds_[static_cast<std::size_t>(*i)] - from;
            }
        } else {
            const QByteArray &text = inlineString ? inline_ : value_;
            cell.pool = XlsxTemplate::kSheetTexts;
            cell.at = static_cast<uint32_t>(texts.size());
            cell.length = static_cast<uint32_t>(text.size());
            texts.append(text);
        }
        if (hasFormula) {
            cell.isFormula = true;
            cell.formulaAt = static_cast<uint32_t>(texts.size());
            cell.formulaLength = static_cast<uint32_t>(formula_.size());
            texts.append(formula_);
        }
        t_.cells_.push_back(cell);
        return true;
    }

    // Sorts the cells, refuses a cell given twice, and builds the find index in find order: row
    // by row after A1, A1 itself last.
    bool finish()
    {
        auto &cells = t_.cells_;
        const auto before = [](const XlsxTemplate::Cell &a, const XlsxTemplate::Cell &b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        if (!std::is_sorted(cells.begin(), cells.end(), before))
            std::stable_sort(cells.begin(), cells.end(), before);
        for (std::size_t i = 1; i < cells.size(); ++i)
            if (cells[i].row == cells[i - 1].row && cells[i].column == cells[i - 1].column)
                return parts_.refuse(QStringLiteral("ячейка %1 записана дважды").arg(QString::fromLatin1(cellName(cells[i].ref()))));
        const uint32_t count = static_cast<uint32_t>(cells.size());
        auto &index = t_.findIndex_;
        index.reserve(cells.size());
        for (uint32_t i = 0; i < count; ++i) {
            const XlsxTemplate::Cell &c = cells[i];
            const uint32_t order = c.row == 1 && c.column == 1 ? count : i;
            if (c.isFormula)
                index.emplace_back(textHash("=", t_.formulaOf(c)), order);
            else if (c.length > 0)
                index.emplace_back(textHash({}, t_.textOf(c)), order);
        }
        std::sort(index.begin(), index.end());
        return true;
    }

    // Another sheet: which of its cells hold a formula's stored result.
    bool readResults(zip_int64_t index, const QString &part, std::vector<bool> &cached)
    {
        PartXml xml(parts_, index, part, true);
        XmlScanner &x = xml.x();
        CellCursor cursor;
        FormulaResults results;
        std::size_t ordinal = 0;
        return walkSheet(xml, [&](SheetItem item) {
            if (item == SheetItem::Row) {
                cursor.row(x.value("r", scratch_).value_or(QByteArrayView()));
                return Step::Enter;
            }
            if (item != SheetItem::Cell)
                return Step::Enter;
            const std::optional<CellRef> at = cursor.cell(x.value("r", scratch_).value_or(QByteArrayView()));
            results.cell(at, x.value("t", scratch_).has_value());
            const bool read = xml.eachChild([&](QByteArrayView name) {
                if (name == "f")
                    results.formula(x, scratch_);
                else if (name == "v" || name == "is")
                    results.value();
                return true;
            });
            if (!read)
                return Step::Stop;
            if (results.cached())
                mark(cached, ordinal);
            ++ordinal;
            return Step::Consumed;
        });
    }

    // A part the copy edits: read through, so that one that is no XML refuses the template.
    bool readThrough(zip_int64_t index, const QString &part)
    {
        PartXml xml(parts_, index, part);
        for (Token t; (t = xml.next()) != XmlScanner::EndDocument;)
            if (t == XmlScanner::Invalid)
                return false;
        return true;
    }

    XlsxTemplate &t_;
    Parts &parts_;
    std::vector<uint32_t> stringEnds_; // where each shared string ends in the pool
    QByteArray scratch_, value_, formula_, inline_;
    FormulaResults results_; // the active sheet's
};

XlsxTemplate::~XlsxTemplate() = default;

std::optional<XlsxTemplate> XlsxTemplate::read(const QByteArray &bytes, const QString &name, QString *error,
                                               const TemplateProgress &progress)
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
    const QString tooMany = QStringLiteral("в архиве больше %1 частей").arg(kMaxEntries);
    if (declaredEntries(bytes) > kMaxEntries)
        return notWorkbook(tooMany);

    XlsxTemplate t;
    t.bytes_ = bytes;
    int code = 0;
    ZipPtr archive = openArchive(t.bytes_, &code);
    if (!archive)
        return notWorkbook(code == ZIP_ER_EXISTS ? QStringLiteral("две части архива названы одинаково") : QStringLiteral("архив повреждён"));
    if (zip_get_num_entries(archive.get(), 0) > kMaxEntries)
        return notWorkbook(tooMany);
    if (const QString refusal = entryRefusal(archive.get()); !refusal.isEmpty())
        return notWorkbook(refusal);
    Refusal refusal;
    Parts parts(archive.get(), refusal, progress);
    TemplateReader reader(t, parts);
    if (!reader.run() || refusal.any()) {
        if (refusal.stopped)
            return fail(QString());
        return notWorkbook(refusal.reason.isEmpty() ? QStringLiteral("книга повреждена") : refusal.reason);
    }
    return t;
}

std::optional<XlsxTemplate> XlsxTemplate::readFile(const QString &path, QString *error, const TemplateProgress &progress)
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
    return read(bytes, shown, error, progress);
}

QByteArrayView XlsxTemplate::textOf(const Cell &c) const
{
    switch (c.pool) {
    case kSheetTexts: return QByteArrayView(sheetTexts_).sliced(c.at, c.length);
    case kSharedStrings: return QByteArrayView(strings_).sliced(c.at, c.length);
    default: return QByteArrayView();
    }
}

QByteArrayView XlsxTemplate::formulaOf(const Cell &c) const
{
    return c.isFormula ? QByteArrayView(sheetTexts_).sliced(c.formulaAt, c.formulaLength) : QByteArrayView();
}

const XlsxTemplate::Cell *XlsxTemplate::cellAt(CellRef ref) const
{
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), ref, [](const Cell &c, CellRef r) { return c.ref() < r; });
    return it != cells_.end() && it->ref() == ref ? &*it : nullptr;
}

QString XlsxTemplate::text(CellRef cell) const
{
    if (const auto it = replaced_.find(cell); it != replaced_.end())
        return it->second;
    const Cell *c = cellAt(cell);
    return c ? QString::fromUtf8(textOf(*c)) : QString();
}

QString XlsxTemplate::formula(CellRef cell) const
{
    if (replaced_.count(cell))
        return QString();
    const Cell *c = cellAt(cell);
    return c && c->isFormula ? QLatin1Char('=') + QString::fromUtf8(formulaOf(*c)) : QString();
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
    const QByteArray wanted = key.toUtf8();
    if (wanted.isEmpty())
        return std::nullopt;
    const uint32_t h = textHash({}, wanted);
    const uint32_t count = static_cast<uint32_t>(cells_.size());
    auto it = std::lower_bound(findIndex_.begin(), findIndex_.end(), std::make_pair(h, uint32_t(0)));
    for (; it != findIndex_.end() && it->first == h; ++it) {
        const Cell &c = cells_[it->second == count ? 0 : it->second];
        const bool same = c.isFormula ? wanted.startsWith('=') && QByteArrayView(wanted).sliced(1) == formulaOf(c)
                                      : QByteArrayView(wanted) == textOf(c);
        if (same && !replaced_.count(c.ref()))
            return c.ref();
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

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The tag's name with its prefix, as written.
QByteArrayView tagName(QByteArrayView tag)
{
    qsizetype end = 1;
    while (end < tag.size() && !isBlank(tag[end]) && tag[end] != '/' && tag[end] != '>')
        ++end;
    return tag.sliced(1, end - 1);
}

QByteArray prefixOf(QByteArrayView qualified)
{
    const qsizetype colon = qualified.indexOf(':');
    return colon < 0 ? QByteArray() : qualified.first(colon + 1).toByteArray();
}

// Appends the pieces one after another (no temporaries between them).
template <class... Pieces>
void appendAll(QByteArray &out, const Pieces &...pieces)
{
    (out.append(pieces), ...);
}

// An attribute of a start tag as written: the blanks before it, its name, and the byte after its
// closing quote.
struct TagAttribute {
    qsizetype blanks, at, nameEnd, end;
};

// The attribute of `tag` that begins at or after `from` (the end of the one before, or of the tag's
// name) into `a`; false after the last one.
bool nextAttribute(QByteArrayView tag, qsizetype from, TagAttribute &a)
{
    qsizetype i = from;
    while (i < tag.size() && isBlank(tag[i]))
        ++i;
    if (i >= tag.size() || tag[i] == '/' || tag[i] == '>')
        return false;
    const qsizetype at = i;
    while (i < tag.size() && !isBlank(tag[i]) && tag[i] != '=')
        ++i;
    const qsizetype nameEnd = i;
    while (i < tag.size() && isBlank(tag[i]))
        ++i;
    if (i >= tag.size() || tag[i] != '=')
        return false;
    ++i;
    while (i < tag.size() && isBlank(tag[i]))
        ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
        return false;
    const qsizetype close = tag.indexOf(tag[i], i + 1);
    if (close < 0)
        return false;
    a = {from, at, nameEnd, close + 1};
    return true;
}

// Appends the start tag `tag` with its unprefixed attribute `name` set to `value`: the value
// replaced where the tag has the attribute (written name="value" after the blank before it), else
// the attribute added after the tag's name.
void setAttribute(QByteArray &out, QByteArrayView tag, QByteArrayView name, QByteArrayView value)
{
    const qsizetype nameEnd = 1 + tagName(tag).size();
    for (TagAttribute a{0, 0, 0, nameEnd}; nextAttribute(tag, a.end, a);) {
        if (tag.sliced(a.at, a.nameEnd - a.at) == name && a.at > a.blanks) {
            appendAll(out, tag.first(a.at), name, "=\"", value, '"', tag.sliced(a.end));
            return;
        }
    }
    appendAll(out, tag.first(nameEnd), ' ', name, "=\"", value, '"', tag.sliced(nameEnd));
}

// The start tag `tag` without its unprefixed attributes `drop`, each left out with the blanks
// before it.
QByteArray withoutAttributes(QByteArrayView tag, std::initializer_list<QByteArrayView> drop)
{
    QByteArray out;
    out.reserve(tag.size());
    qsizetype copied = 0;
    for (TagAttribute a{0, 0, 0, 1 + tagName(tag).size()}; nextAttribute(tag, a.end, a);) {
        if (std::find(drop.begin(), drop.end(), tag.sliced(a.at, a.nameEnd - a.at)) != drop.end()) {
            out.append(tag.sliced(copied, a.blanks - copied));
            copied = a.end;
        }
    }
    out.append(tag.sliced(copied));
    return out;
}

QByteArray withAttribute(QByteArrayView tag, QByteArrayView name, QByteArrayView value)
{
    QByteArray out;
    out.reserve(tag.size() + name.size() + value.size() + 4);
    setAttribute(out, tag, name, value);
    return out;
}

// Text as element content (UTF-8): escaped, carriage returns kept, characters XML cannot hold dropped.
void appendEscaped(QByteArray &out, const QString &text)
{
    for (char32_t c : text.toUcs4()) {
        if (!isXmlChar(c))
            continue;
        switch (c) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'\r': out += "&#13;"; break;
        default: appendUtf8(out, c);
        }
    }
}

// Text-format clones of the styles the sheet uses, added to the styles part.
class TextStyles {
public:
    TextStyles(const QByteArray &xml, const std::vector<bool> &xfText, const StylesScan &scan)
        : xml_(xml), xfText_(xfText), scan_(scan)
    {
    }

    // The style index (as text) that shows `style` in the text format.
    const QByteArray &of(int style)
    {
        const int count = static_cast<int>(xfText_.size());
        if (style < 0 || style >= count)
            style = 0;
        if (const auto it = map_.find(style); it != map_.end())
            return it->second;
        const auto span = scan_.spans.find(style);
        if (xfText_[static_cast<std::size_t>(style)] || span == scan_.spans.end())
            return map_[style] = QByteArray::number(style);
        const QByteArrayView element = QByteArrayView(xml_).sliced(span->second.start, span->second.end - span->second.start);
        const qsizetype tagLength = span->second.tagEnd - span->second.start;
        const QByteArray tag = withAttribute(element.first(tagLength), "numFmtId", QByteArray::number(kTextNumberFormat));
        setAttribute(added_, tag, "applyNumberFormat", "1");
        added_.append(element.sliced(tagLength));
        return map_[style] = QByteArray::number(count + addedCount_++);
    }

    // The styles part with the clones at the end of the last <cellXfs> and its count brought up to
    // date; a byte-order mark is left out, as in the sheet.
    QByteArray styles() const
    {
        const qsizetype from = xml_.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        if (addedCount_ == 0)
            return xml_.sliced(from);
        const qsizetype tagStart = scan_.cellXfsTagStart, tagEnd = scan_.cellXfsTagEnd, listEnd = scan_.cellXfsEnd;
        QByteArray out;
        out.reserve(xml_.size() + added_.size() + 16);
        out.append(QByteArrayView(xml_).sliced(from, tagStart - from));
        setAttribute(out, QByteArrayView(xml_).sliced(tagStart, tagEnd - tagStart), "count",
                     QByteArray::number(static_cast<qsizetype>(xfText_.size()) + addedCount_));
        out.append(QByteArrayView(xml_).sliced(tagEnd, listEnd - tagEnd));
        out.append(added_);
        out.append(QByteArrayView(xml_).sliced(listEnd));
        return out;
    }

private:
    const QByteArray &xml_;
    const std::vector<bool> &xfText_;
    const StylesScan &scan_;
    std::unordered_map<int, QByteArray> map_;
    QByteArray added_;
    int addedCount_ = 0;
};

// A whole part inflated into memory (the styles part, which the copy rewrites as a whole).
std::optional<QByteArray> inflateWhole(zip_t *archive, zip_int64_t index, QString *why)
{
    zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        *why = zipErrorText(zip_error_code_zip(zip_get_error(archive)));
        return std::nullopt;
    }
    // Chunks as large as what the part declares is still to come (at least a little, as the
    // declaration is not trusted, and at most kChunk), so that a small part takes little memory.
    zip_stat_t st;
    const int64_t declared = zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
                                 ? static_cast<int64_t>(std::min<zip_uint64_t>(st.size, XlsxTemplate::kMaxPartBytes))
                                 : 0;
    QByteArray out;
    for (;;) {
        const qsizetype at = out.size();
        const qsizetype chunk = static_cast<qsizetype>(std::clamp<int64_t>(declared - at + 1, 4096, kChunk));
        out.resize(at + chunk);
        const zip_int64_t n = zip_fread(file, out.data() + at, static_cast<zip_uint64_t>(chunk));
        if (n < 0) {
            *why = zipErrorText(zip_error_code_zip(zip_file_get_error(file)));
            zip_fclose(file);
            return std::nullopt;
        }
        out.resize(at + static_cast<qsizetype>(n));
        if (n == 0 || out.size() > XlsxTemplate::kMaxPartBytes)
            break;
    }
    zip_fclose(file);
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

// Writes the filled copy: the sheets read again as they inflate and written with their edits
// spliced in (on the active sheet the replaced cells and the text format, on every sheet the
// formulas' stored results left out), the styles with the text-format clones, the workbook part
// asking for a full calculation on load, the calculation chain left out with its relationship and
// content type, every other entry as it stands.
class TemplateWriter {
public:
    TemplateWriter(const XlsxTemplate &t, const TemplateProgress &progress) : t_(t), progress_(progress) {}

    // Progress: the sheets' rewrite makes the first half, compressing the copy the second.
    static constexpr int64_t kSteps = 1000;

    QByteArray run(QString *error)
    {
        const auto fail = [&](const QString &why) {
            if (error)
                *error = why;
            return QByteArray();
        };
        const auto stopped = [&]() {
            if (error)
                error->clear();
            return QByteArray();
        };
        if (!step(0))
            return stopped();
        ZipPtr source = openArchive(t_.bytes_);
        if (!source)
            return fail(QStringLiteral("архив шаблона не читается"));

        // The styles gain the text format; without a styles part (or its list of cell formats) the
        // cells keep the formats they have.
        formatting_ = !t_.styles_.path.isEmpty() && t_.styles_.cellXfsList && !t_.styles_.xfText.empty();
        Refusal refusal;
        const TemplateProgress none;
        Parts parts(source.get(), refusal, none);
        if (formatting_) {
            QString why;
            const std::optional<QByteArray> styles = inflateWhole(source.get(), t_.stylesIndex_, &why);
            if (!styles)
                return fail(QStringLiteral("часть «%1» не читается: %2").arg(t_.styles_.path, why));
            stylesXml_ = *styles;
            // Where the cell formats the sheet uses stand, for their clones.
            std::vector<bool> wanted(t_.styles_.xfText.size(), false);
            const auto want = [&](int style) {
                if (style < 0 || style >= static_cast<int>(wanted.size()))
                    style = 0;
                wanted[static_cast<std::size_t>(style)] = true;
            };
            want(0);
            for (const XlsxTemplate::Cell &c : t_.cells_)
                want(c.style);
            for (const auto &[row, style] : t_.rowStyles_)
                want(style);
            for (const XlsxTemplate::ColumnStyle &c : t_.columnStyles_)
                want(c.style);
            PartXml xml(parts, t_.stylesIndex_, t_.styles_.path);
            xml.x().feedAll(stylesXml_);
            if (!scanStyles(xml, scan_, &wanted) || scan_.xfFormats.size() != t_.styles_.xfText.size() || scan_.cellXfsEnd < 0)
                return fail(QStringLiteral("часть «%1» читается не так, как при чтении шаблона").arg(t_.styles_.path));
        }
        TextStyles text(stylesXml_, t_.styles_.xfText, scan_);
        text_ = &text;

        // The active sheet, then the other sheets that hold formula results.
        const int64_t sheetSize = std::max<int64_t>(1, parts.declaredSize(t_.sheetIndex_));
        rewriteTotal_ = sheetSize;
        for (const XlsxTemplate::SheetResults &s : t_.otherSheets_)
            rewriteTotal_ += std::max<int64_t>(1, parts.declaredSize(s.index));
        sheet_.reserve(static_cast<qsizetype>(std::min<int64_t>(sheetSize + sheetSize / 8 + 4096, XlsxTemplate::kMaxPartBytes * 2)));
        if (!rewriteSheet(parts, {t_.sheetIndex_, t_.sheetPath_, t_.activeResults_, true}, sheet_))
            return refusal.stopped || stopped_ ? stopped() : fail(refusal.reason);
        others_.resize(t_.otherSheets_.size());
        for (std::size_t k = 0; k < t_.otherSheets_.size(); ++k) {
            const XlsxTemplate::SheetResults &s = t_.otherSheets_[k];
            if (!rewriteSheet(parts, {s.index, s.path, s.cached, false}, others_[k]))
                return refusal.stopped || stopped_ ? stopped() : fail(refusal.reason);
        }
        if (!step(kSteps / 2))
            return stopped();

        QString why;
        if (!rewriteWorkbook(source.get(), parts, &why))
            return fail(why);
        if (t_.chainIndex_ >= 0) {
            const auto chainRelationship = [&](XmlScanner &x) {
                QByteArray scratch;
                return x.name() == "Relationship" && x.value("Type", scratch).value_or(QByteArrayView()).endsWith("/calcChain");
            };
            const auto chainType = [&](XmlScanner &x) {
                if (x.name() != "Override")
                    return false;
                const QString name = partName(QString::fromUtf8(x.attributeOr("PartName")));
                return name.compare(t_.chainPart_, Qt::CaseInsensitive) == 0;
            };
            if (!leaveOut(source.get(), parts, t_.relsIndex_, t_.relsPath_, chainRelationship, rels_, &why) ||
                (t_.typesIndex_ >= 0 && !leaveOut(source.get(), parts, t_.typesIndex_, t_.typesPath_, chainType, types_, &why)))
                return fail(why);
        }
        const QByteArray styles = formatting_ ? text.styles() : QByteArray();
        return pack(source.get(), styles, error);
    }

private:
    bool step(int64_t done)
    {
        if (progress_ && !stopped_ && !progress_(std::clamp<int64_t>(done, 0, kSteps), kSteps))
            stopped_ = true;
        return !stopped_;
    }

    // Bytes of the sheet from `copied_` up to `to` go to the copy (or are dropped while an element
    // that the copy writes anew is read).
    void flush(int64_t to)
    {
        copied_ = std::max(copied_, x_->documentStart()); // a byte-order mark is left out
        if (to <= copied_)
            return;
        if (mode_ != Drop) {
            QByteArray &sink = mode_ == Copy ? *out_ : capture_;
            sink.append(x_->held(copied_, to));
        }
        copied_ = to;
    }

    // A sheet to write again: the active one takes the replaced cells and the text format; on every
    // one the cells `cached` marks lose their formula's stored result.
    struct SheetJob {
        zip_int64_t index;
        const QString &path;
        const std::vector<bool> &cached;
        bool active;
    };

    bool rewriteSheet(Parts &parts, const SheetJob &job, QByteArray &out)
    {
        PartXml xml(parts, job.index, job.path);
        XmlScanner &x = xml.x();
        x_ = &x;
        out_ = &out;
        copied_ = 0;
        mode_ = Copy;
        const bool formatting = job.active && formatting_;
        int64_t reported = 0;
        xml.beforeFeed = [&](int64_t consumed) {
            flush(consumed);
            if (consumed - reported >= (1 << 20)) {
                reported = consumed;
                step((rewritten_ + consumed) * (kSteps / 2) / rewriteTotal_);
            }
        };
        CellCursor cursor;
        std::size_t ordinal = 0;
        bool colsSeen = false;
        QByteArray colsStart, colsPrefix, scratch;
        struct Column {
            int min, max;
            QByteArray text;
        };
        std::vector<Column> columns;
        const QByteArray width = QByteArray::number(t_.defaultColumnWidth_, 'g', 12);
        const auto gapColumn = [&](QByteArray &to, const QByteArray &prefix, int min, int max) {
            appendAll(to, '<', prefix, "col min=\"", QByteArray::number(min), "\" max=\"", QByteArray::number(max), "\" width=\"", width,
                      "\" style=\"", text_->of(0), "\"/>");
        };
        const auto tag = [&]() { return x.held(x.tokenStart(), x.tokenEnd()); };
        // The current start tag goes to the copy with `attribute` set.
        const auto editTag = [&](QByteArrayView attribute, const QByteArray &value) {
            flush(x.tokenStart());
            setAttribute(mode_ == Copy ? *out_ : capture_, tag(), attribute, value);
            copied_ = x.tokenEnd();
        };
        const bool walked = walkSheet(xml, [&](SheetItem item) {
            if (stopped_)
                return Step::Stop;
            switch (item) {
            case SheetItem::Row: {
                cursor.row(x.value("r", scratch).value_or(QByteArrayView()));
                const auto style = parseIndex(x.value("s", scratch), 1 << 30);
                if (formatting && style)
                    editTag("s", text_->of(*style));
                return Step::Enter;
            }
            case SheetItem::Cell: {
                const bool cached = ordinal < job.cached.size() && job.cached[ordinal];
                ++ordinal;
                const std::optional<CellRef> ref = cursor.cell(x.value("r", scratch).value_or(QByteArrayView()));
                const auto style = parseIndex(x.value("s", scratch), 1 << 30);
                const auto replacement = job.active && ref ? t_.replaced_.find(*ref) : t_.replaced_.end();
                if (replacement != t_.replaced_.end())
                    return replaceCell(xml, *ref, style, replacement->second);
                if (cached)
                    return leaveResultOut(xml, formatting ? std::optional(text_->of(style.value_or(0))) : std::nullopt);
                if (formatting)
                    editTag("s", text_->of(style.value_or(0)));
                return xml.finishElement(nullptr) ? Step::Consumed : Step::Stop;
            }
            case SheetItem::Cols:
                colsSeen = true;
                if (!formatting)
                    return Step::Enter;
                flush(x.tokenStart());
                colsPrefix = prefixOf(x.qualifiedName());
                colsStart = tag().toByteArray();
                if (x.emptyElement()) { // "<cols/>" opens a list here
                    colsStart.chop(2);
                    while (!colsStart.isEmpty() && isBlank(colsStart.back()))
                        colsStart.chop(1);
                    colsStart += '>';
                }
                copied_ = x.tokenEnd();
                mode_ = Drop; // the list is written anew at its end
                return Step::Enter;
            case SheetItem::Col: {
                if (!formatting)
                    return xml.finishElement(nullptr) ? Step::Consumed : Step::Stop;
                const int min = parseIndex(x.value("min", scratch), Workbook::kMaxColumns).value_or(1);
                const int max = parseIndex(x.value("max", scratch), Workbook::kMaxColumns).value_or(min);
                const auto style = parseIndex(x.value("style", scratch), 1 << 30);
                flush(x.tokenStart());
                capture_.clear();
                mode_ = Capture;
                editTag("style", text_->of(style.value_or(0)));
                if (!xml.finishElement(nullptr))
                    return Step::Stop;
                flush(x.tokenEnd());
                mode_ = Drop;
                columns.push_back({min, max, capture_});
                return Step::Consumed;
            }
            case SheetItem::ColsEnd: {
                if (!formatting)
                    return Step::Enter;
                flush(x.tokenEnd());
                mode_ = Copy;
                // The sheet's own columns in order, with the columns none of them covers in between.
                std::stable_sort(columns.begin(), columns.end(), [](const Column &a, const Column &b) { return a.min < b.min; });
                out += colsStart;
                int next = 1;
                for (const Column &c : columns) {
                    if (c.min > next)
                        gapColumn(out, colsPrefix, next, c.min - 1);
                    out += c.text;
                    next = std::max(next, c.max + 1);
                }
                if (next <= Workbook::kMaxColumns)
                    gapColumn(out, colsPrefix, next, Workbook::kMaxColumns);
                appendAll(out, "</", colsPrefix, "cols>");
                return Step::Enter;
            }
            case SheetItem::SheetData:
                if (formatting && !colsSeen) {
                    flush(x.tokenStart());
                    const QByteArray prefix = prefixOf(x.qualifiedName());
                    appendAll(out, '<', prefix, "cols>");
                    gapColumn(out, prefix, 1, Workbook::kMaxColumns);
                    appendAll(out, "</", prefix, "cols>");
                }
                return Step::Enter;
            default:
                return Step::Enter;
            }
        });
        if (walked)
            flush(x.consumed());
        rewritten_ += std::max<int64_t>(1, x.consumed());
        x_ = nullptr;
        return walked && !stopped_;
    }

    // The cell whose start tag was just read, written anew as an inline string holding `text`.
    Step replaceCell(PartXml &xml, CellRef ref, std::optional<int> style, const QString &text)
    {
        XmlScanner &x = xml.x();
        flush(x.tokenStart());
        const QByteArray prefix = prefixOf(x.qualifiedName());
        const Mode mode = mode_;
        mode_ = Drop;
        if (!xml.finishElement(nullptr))
            return Step::Stop;
        copied_ = x.tokenEnd();
        mode_ = mode;
        QByteArray &out = mode_ == Copy ? *out_ : capture_;
        appendAll(out, '<', prefix, "c r=\"", cellName(ref), '"');
        if (formatting_)
            appendAll(out, " s=\"", text_->of(style.value_or(0)), '"');
        else if (style)
            appendAll(out, " s=\"", QByteArray::number(*style), '"');
        appendAll(out, " t=\"inlineStr\"><", prefix, "is><", prefix, "t xml:space=\"preserve\">");
        appendEscaped(out, text);
        appendAll(out, "</", prefix, "t></", prefix, "is></", prefix, "c>");
        return Step::Consumed;
    }

    // The cell whose start tag was just read, without its formula's stored result: its value (<v>),
    // an inline result (<is>), and the result's type and metadata (t, vm) are left out; the
    // formula, the style (set to `style` when given) and the rest stay.
    Step leaveResultOut(PartXml &xml, std::optional<QByteArray> style)
    {
        XmlScanner &x = xml.x();
        flush(x.tokenStart());
        const QByteArray tag = withoutAttributes(x.held(x.tokenStart(), x.tokenEnd()), {"t", "vm"});
        QByteArray &out = mode_ == Copy ? *out_ : capture_;
        if (style)
            setAttribute(out, tag, "s", *style);
        else
            out.append(tag);
        copied_ = x.tokenEnd();
        const bool read = xml.eachChild([&](QByteArrayView name) {
            if (name != "v" && name != "is")
                return true;
            flush(x.tokenStart());
            const Mode mode = mode_;
            mode_ = Drop;
            if (!xml.finishElement(nullptr))
                return false;
            flush(x.tokenEnd());
            mode_ = mode;
            return true;
        });
        return read ? Step::Consumed : Step::Stop;
    }

    // The workbook part asking for a full calculation when it is opened: fullCalcOnLoad="1" on its
    // <calcPr>, or a <calcPr> with it added where the part's order of elements puts it (before the
    // first element that follows it, else before the root's end tag).
    bool rewriteWorkbook(zip_t *source, Parts &parts, QString *why)
    {
        const QString &path = t_.workbookPath_;
        const std::optional<QByteArray> bytes = inflateWhole(source, t_.workbookIndex_, why);
        if (!bytes) {
            *why = QStringLiteral("часть «%1» не читается: %2").arg(path, *why);
            return false;
        }
        static const char *const following[] = {"oleSize",       "customWorkbookViews", "pivotCaches",       "smartTagPr", "smartTagTypes",
                                                "webPublishing", "fileRecoveryPr",      "webPublishObjects", "extLst"};
        PartXml xml(parts, t_.workbookIndex_, path);
        XmlScanner &x = xml.x();
        x.feedAll(*bytes);
        QByteArray prefix;
        int64_t insertAt = -1, rootEnd = -1;
        std::vector<std::pair<int64_t, int64_t>> calcPr; // their start tags
        for (Token t; (t = xml.next()) != XmlScanner::EndDocument;) {
            if (t == XmlScanner::Invalid) {
                *why = QStringLiteral("часть «%1» читается не так, как при чтении шаблона").arg(path);
                return false;
            }
            if (t == XmlScanner::StartElement && x.depth() == 1) {
                prefix = prefixOf(x.qualifiedName());
            } else if (t == XmlScanner::StartElement && x.depth() == 2 && prefixOf(x.qualifiedName()) == prefix) {
                if (x.name() == "calcPr")
                    calcPr.emplace_back(x.tokenStart(), x.tokenEnd());
                else if (insertAt < 0 && std::any_of(std::begin(following), std::end(following), [&](const char *n) { return x.name() == n; }))
                    insertAt = x.tokenStart();
            } else if (t == XmlScanner::EndElement && x.depth() == 0 && x.tokenEnd() > x.tokenStart()) {
                rootEnd = x.tokenStart();
            }
        }
        const QByteArrayView in(*bytes);
        workbook_.reserve(in.size() + 40);
        if (calcPr.empty()) {
            const int64_t at = insertAt >= 0 ? insertAt : rootEnd;
            if (at < 0) {
                *why = QStringLiteral("в части «%1» нет места для параметров вычислений").arg(path);
                return false;
            }
            appendAll(workbook_, in.first(at), '<', prefix, "calcPr fullCalcOnLoad=\"1\"/>", in.sliced(at));
            return true;
        }
        int64_t from = 0;
        for (const auto &[start, end] : calcPr) {
            workbook_.append(in.sliced(from, start - from));
            setAttribute(workbook_, in.sliced(start, end - start), "fullCalcOnLoad", "1");
            from = end;
        }
        workbook_.append(in.sliced(from));
        return true;
    }

    // The part without those children of its root that `drop` picks, each left out whole.
    template <class Drop>
    bool leaveOut(zip_t *source, Parts &parts, zip_int64_t index, const QString &path, Drop drop, QByteArray &out, QString *why)
    {
        const std::optional<QByteArray> bytes = inflateWhole(source, index, why);
        if (!bytes) {
            *why = QStringLiteral("часть «%1» не читается: %2").arg(path, *why);
            return false;
        }
        PartXml xml(parts, index, path);
        XmlScanner &x = xml.x();
        x.feedAll(*bytes);
        const QByteArrayView in(*bytes);
        out.reserve(in.size());
        int64_t from = 0;
        for (Token t; (t = xml.next()) != XmlScanner::EndDocument;) {
            if (t == XmlScanner::StartElement && x.depth() == 2 && drop(x)) {
                const int64_t start = x.tokenStart();
                if (!xml.finishElement(nullptr))
                    t = XmlScanner::Invalid;
                else {
                    out.append(in.sliced(from, start - from));
                    from = x.tokenEnd();
                }
            }
            if (t == XmlScanner::Invalid) {
                *why = QStringLiteral("часть «%1» читается не так, как при чтении шаблона").arg(path);
                return false;
            }
        }
        out.append(in.sliced(from));
        return true;
    }

    // The copy: every entry in order but the calculation chain, the rewritten ones in their new form.
    QByteArray pack(zip_t *source, const QByteArray &styles, QString *error)
    {
        const auto fail = [&](const QString &why) {
            if (error)
                *error = why;
            return QByteArray();
        };
        std::unordered_map<zip_int64_t, const QByteArray *> rewritten;
        for (std::size_t k = 0; k < t_.otherSheets_.size(); ++k)
            rewritten.emplace(t_.otherSheets_[k].index, &others_[k]);
        if (t_.chainIndex_ >= 0) {
            rewritten[t_.relsIndex_] = &rels_;
            if (t_.typesIndex_ >= 0)
                rewritten[t_.typesIndex_] = &types_;
        }
        rewritten[t_.workbookIndex_] = &workbook_;
        if (formatting_)
            rewritten[t_.stylesIndex_] = &styles;
        rewritten[t_.sheetIndex_] = &sheet_;

        zip_error_t zerror;
        zip_error_init(&zerror);
        zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &zerror);
        zip_error_fini(&zerror);
        if (!buffer)
            return fail(zipErrorText(ZIP_ER_MEMORY));
        zip_source_keep(buffer);
        zip_error_init(&zerror);
        zip_t *copy = zip_open_from_source(buffer, ZIP_TRUNCATE, &zerror);
        zip_error_fini(&zerror);
        if (!copy) {
            zip_source_free(buffer);
            return fail(QStringLiteral("копия не создаётся"));
        }
        QString why;
        const zip_int64_t entries = zip_get_num_entries(source, 0);
        for (zip_int64_t i = 0; i < entries && why.isEmpty(); ++i) {
            const char *name = zip_get_name(source, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (!name) {
                why = QStringLiteral("часть %1 не читается").arg(i + 1);
                break;
            }
            const auto edited = rewritten.find(i);
            if (edited == rewritten.end() && i == t_.chainIndex_)
                continue;
            zip_source_t *data = nullptr;
            if (edited != rewritten.end())
                data = zip_source_buffer(copy, edited->second->constData(), static_cast<zip_uint64_t>(edited->second->size()), 0);
            else // the entry's compressed data as it stands
                data = zip_source_zip(copy, source, static_cast<zip_uint64_t>(i), 0, 0, -1);
            const zip_int64_t added = data ? zip_file_add(copy, name, data, ZIP_FL_ENC_RAW) : -1;
            if (added < 0) {
                if (data)
                    zip_source_free(data);
                why = QStringLiteral("часть «%1» не записывается: %2").arg(shownName(name), zipErrorText(zip_error_code_zip(zip_get_error(copy))));
                break;
            }
            if (edited != rewritten.end())
                zip_set_file_compression(copy, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, kCompressionLevel);
        }
        if (why.isEmpty()) {
            zip_register_progress_callback_with_state(copy, 0.001, &TemplateWriter::packProgress, nullptr, this);
            zip_register_cancel_callback_with_state(copy, &TemplateWriter::packCancel, nullptr, this);
            if (zip_close(copy) < 0)
                why = stopped_ ? QString() : QStringLiteral("копия не записывается: %1").arg(zipErrorText(zip_error_code_zip(zip_get_error(copy))));
            else
                copy = nullptr;
        }
        if (copy) {
            zip_discard(copy);
            zip_source_free(buffer);
            if (stopped_) {
                if (error)
                    error->clear();
                return QByteArray();
            }
            return fail(why);
        }
        QByteArray out = bufferBytes(buffer);
        zip_source_free(buffer);
        if (out.isEmpty())
            return fail(QStringLiteral("копия пуста"));
        return out;
    }

    static void packProgress(zip_t *, double fraction, void *self)
    {
        static_cast<TemplateWriter *>(self)->packed_ = fraction;
    }
    // Asked by libzip all along the compression: the caller is asked each time another step of the
    // progress is reached.
    static int packCancel(zip_t *, void *me)
    {
        auto *self = static_cast<TemplateWriter *>(me);
        const int64_t done = kSteps / 2 + static_cast<int64_t>(self->packed_ * (kSteps / 2));
        if (done > self->lastPacked_) {
            self->lastPacked_ = done;
            self->step(done);
        }
        return self->stopped_ ? 1 : 0;
    }

    enum Mode { Copy, Capture, Drop };

    const XlsxTemplate &t_;
    const TemplateProgress &progress_;
    bool stopped_ = false;
    bool formatting_ = false;
    QByteArray stylesXml_;
    StylesScan scan_;
    TextStyles *text_ = nullptr;
    XmlScanner *x_ = nullptr;
    int64_t rewriteTotal_ = 1, rewritten_ = 0; // bytes of the sheets to rewrite, and of those done
    int64_t copied_ = 0;
    Mode mode_ = Copy;
    QByteArray *out_ = nullptr; // the sheet being written
    QByteArray sheet_, capture_, workbook_, rels_, types_;
    std::vector<QByteArray> others_; // the other sheets written again, as otherSheets_
    double packed_ = 0;
    int64_t lastPacked_ = -1;
};

QByteArray XlsxTemplate::copyBytes(QString *error, const TemplateProgress &progress) const
{
    TemplateWriter writer(*this, progress);
    return writer.run(error);
}

bool XlsxTemplate::save(const QString &path, QString *error, const TemplateProgress &progress) const
{
    const QString shown = QDir::toNativeSeparators(path);
    QString why;
    const QByteArray bytes = copyBytes(&why, progress);
    if (bytes.isEmpty()) {
        if (error)
            *error = why.isEmpty() ? QString() : QStringLiteral("Не удалось составить протокол \"%1\": %2.").arg(shown, why);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл \"%1\": %2").arg(shown, file.errorString());
        return false;
    }
    // The last moment a Cancel leaves nothing behind: the temporary file is dropped, not renamed.
    if (progress && !progress(TemplateWriter::kSteps, TemplateWriter::kSteps)) {
        file.cancelWriting();
        if (error)
            error->clear();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл \"%1\": %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}

} // namespace spreadsheet
