#include "platform/settings/iniFormat.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace settings::ini {
namespace {

bool isHexDigit(uint ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

const char kHex[] = "0123456789ABCDEF";

// A section or key name as written: `%XX`, `%UXXXX`, `/` as `\`.
void appendName(QByteArray &out, const QString &name)
{
    for (const QChar qc : name) {
        uint ch = qc.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                   ch == '-' || ch == '.') {
            out += static_cast<char>(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += kHex[ch / 16];
            out += kHex[ch % 16];
        } else {
            out += "%U";
            char digits[4];
            for (int i = 3; i >= 0; --i, ch >>= 4)
                digits[i] = kHex[ch % 16];
            out.append(digits, 4);
        }
    }
}

// A name as read: `%XX`, `%UXXXX` and `\` (for `/`) undone; other bytes stand for themselves.
QString readName(QByteArrayView bytes)
{
    if (!bytes.contains('%') && !bytes.contains('\\'))
        return QString::fromLatin1(bytes);
    QString name;
    name.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const char ch = bytes[i];
        if (ch == '\\') {
            name += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == n - 1) {
            name += QLatin1Char(ch);
            ++i;
            continue;
        }
        const bool wide = bytes[i + 1] == 'U';
        const qsizetype first = i + (wide ? 2 : 1);
        const int digits = wide ? 4 : 2;
        int value = 0;
        bool ok = first + digits <= n;
        for (int d = 0; ok && d < digits; ++d) {
            const int v = hexValue(bytes[first + d]);
            ok = v >= 0;
            value = value * 16 + v;
        }
        if (!ok) {
            name += QLatin1Char('%');
            ++i;
            continue;
        }
        name += QChar(static_cast<char16_t>(value));
        i = first + digits;
    }
    return name;
}

// Blanks at the end of an unquoted part go, down to `limit` (what an escape or a quote gave stays).
void chopBlanks(QString &s, qsizetype limit)
{
    while (s.size() > limit && (s.back() == QLatin1Char(' ') || s.back() == QLatin1Char('\t')))
        s.chop(1);
}

// A text as read: escapes undone, quotes taken off, blanks around unquoted parts dropped; commas
// outside quotes part it into a list, given back joined by ", " (the parts are joined as they are
// read, so that a long list costs no more than its text).
// A text that is its own value (no escape, quote or comma, no blank at either end), or one such
// text in quotes, in ASCII: read as the general reader reads it, without its steps.
std::optional<QString> plainText(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    const bool quoted = n >= 2 && bytes[0] == '"' && bytes[n - 1] == '"';
    const QByteArrayView inner = quoted ? bytes.sliced(1, n - 2) : bytes;
    for (const char ch : inner)
        if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\\' || ch == '"' || (!quoted && ch == ','))
            return std::nullopt;
    if (!quoted && n > 0 && (bytes[0] == ' ' || bytes[0] == '\t' || bytes[n - 1] == ' ' || bytes[n - 1] == '\t'))
        return std::nullopt;
    return QString::fromLatin1(inner);
}

// The forms the INI writer gives texts of other types and texts that would read as one.
QString typedText(QString current)
{
    if (!current.startsWith(QLatin1Char('@')))
        return current;
    if (current.startsWith(QLatin1String("@@")))
        return current.mid(1);
    if (!current.endsWith(QLatin1Char(')')))
        return current;
    if (current.startsWith(QLatin1String("@String(")))
        return current.mid(8).chopped(1);
    if (current.startsWith(QLatin1String("@ByteArray(")))
        return current.mid(11).chopped(1);
    if (current == QLatin1String("@Invalid()") || current.startsWith(QLatin1String("@Variant(")) ||
        current.startsWith(QLatin1String("@DateTime(")))
        return QString();
    const auto args = [&current](qsizetype open) { return current.mid(open + 1).chopped(1).split(QLatin1Char(' ')).size(); };
    if ((current.startsWith(QLatin1String("@Rect(")) && args(5) == 4) ||
        (current.startsWith(QLatin1String("@Size(")) && args(5) == 2) ||
        (current.startsWith(QLatin1String("@Point(")) && args(6) == 2))
        return QString();
    return current;
}

QString readText(QByteArrayView bytes)
{
    if (std::optional<QString> plain = plainText(bytes))
        return typedText(std::move(*plain));
    QString joined; // the parts before the current one, each followed by ", "
    QString current;
    bool list = false, inQuotes = false, quoted = false;
    qsizetype chopLimit = 0;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        const char ch = bytes[i];
        if (ch == '\\') {
            if (++i >= n)
                break;
            const char e = bytes[i++];
            // Whatever an escape gives is no trailing blank to drop.
            const struct Mark {
                QString &text;
                qsizetype &limit;
                ~Mark() { limit = text.size(); }
            } mark{current, chopLimit};
            switch (e) {
            case 'a': current += QChar(u'\a'); continue;
            case 'b': current += QChar(u'\b'); continue;
            case 'f': current += QChar(u'\f'); continue;
            case 'n': current += QChar(u'\n'); continue;
            case 'r': current += QChar(u'\r'); continue;
            case 't': current += QChar(u'\t'); continue;
            case 'v': current += QChar(u'\v'); continue;
            case '"': case '?': case '\'': case '\\': current += QLatin1Char(e); continue;
            default: break;
            }
            if (e == 'x' || (e >= '0' && e <= '7')) {
                // \x followed by hex digits, or octal digits: one character of that code.
                const int base = e == 'x' ? 16 : 8;
                if (e == 'x' && (i >= n || hexValue(bytes[i]) < 0))
                    continue; // "\x" without digits stands for nothing
                uint value = e == 'x' ? 0 : static_cast<uint>(e - '0');
                while (i < n) {
                    const int v = hexValue(bytes[i]);
                    if (v < 0 || v >= base)
                        break;
                    value = value * static_cast<uint>(base) + static_cast<uint>(v);
                    ++i;
                }
                current += QChar(static_cast<char16_t>(value));
            } else if (e == '\n' || e == '\r') {
                // A line continued on the next.
                if (i < n && (bytes[i] == '\n' || bytes[i] == '\r') && bytes[i] != e)
                    ++i;
            }
            // Any other escaped character stands for nothing.
            continue;
        }
        if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            chopLimit = current.size();
            continue;
        }
        if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopBlanks(current, chopLimit);
            joined += current;
            joined += QLatin1String(", ");
            current.clear();
            chopLimit = 0;
            list = true;
            quoted = false;
            ++i;
            skipBlanks();
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && bytes[j] != '\\' && bytes[j] != '"' && bytes[j] != ',')
            ++j;
        // UTF-8, a byte-order mark inside a text kept as the character it is.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        current += utf8(bytes.sliced(i, j - i));
        i = j;
    }
    if (!quoted)
        chopBlanks(current, chopLimit);
    if (list)
        return joined + current;
    return typedText(std::move(current));
}

// A text as written (see the header).
void appendText(QByteArray &out, const QString &given)
{
    QString s = given;
    if (s.contains(QChar(u'\0')))
        s = QStringLiteral("@String(") + s + QLatin1Char(')');
    else if (s.startsWith(QLatin1Char('@')))
        s.prepend(QLatin1Char('@'));
    const qsizetype start = out.size();
    bool quotes = false, escapeDigit = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const uint ch = s[i].unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            quotes = true;
        // A digit right after a numeric escape would read as part of it.
        if (escapeDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeDigit = false;
        switch (ch) {
        case '\0': out += "\\0"; escapeDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += static_cast<char>(ch);
            break;
        default:
            if (ch <= 0x1F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeDigit = true;
            } else if (ch < 0x80) {
                out += static_cast<char>(ch);
            } else {
                // A character outside ASCII, a surrogate pair whole.
                const qsizetype len = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
                out += QStringView(s).sliced(i, len).toUtf8();
                i += len - 1;
            }
        }
    }
    if (quotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}


// A section's header line without its line end: `[Name]`, General as `[General]` (a section named
// General as `[%General]`).
void appendHeader(QByteArray &out, const QString &section)
{
    out += '[';
    if (section.isEmpty()) {
        out += "General";
    } else {
        QByteArray name;
        appendName(name, section);
        if (name.compare("General", Qt::CaseInsensitive) == 0)
            out += '%';
        out += name;
    }
    out += ']';
}

bool isSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The range [from, to) without the blanks at its ends.
std::pair<qsizetype, qsizetype> trimmedRange(const char *p, qsizetype from, qsizetype to)
{
    while (from < to && isSpace(p[from]))
        ++from;
    while (to > from && isSpace(p[to - 1]))
        --to;
    return {from, to};
}

// A path as the INI reader gives it: `/` at its ends and `/` repeated taken out.
QString normalPath(QString path)
{
    if (!path.startsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('/')) && !path.contains(QLatin1String("//")))
        return path;
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// The line end a file uses (that of its first line), for the lines an edit adds.
QByteArray lineEndOf(const QByteArray &bytes)
{
    const qsizetype at = bytes.indexOf('\n');
    return at > 0 && bytes[at - 1] == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

const QByteArray kBom("\xEF\xBB\xBF");

// The text of a document with its edits made, the lines not edited byte for byte (see write).
QByteArray edit(const Document &doc, const Edits &edits)
{
    const QByteArray &bytes = doc.bytes;
    const QByteArray nl = lineEndOf(bytes);
    // What replaces [at, skipTo): the bytes that go there. At one place, additions come first.
    struct Op {
        qsizetype at;
        qsizetype skipTo;
        int rank; // 0: an addition, 1: a change or removal
        QByteArray insert;
    };
    std::vector<Op> ops;
    using Line = Document::Line;
    const std::vector<Line> &lines = doc.lines;
    const auto sectionOf = [&lines](const Line &line) {
        return line.header < 0 ? QString() : lines[static_cast<std::size_t>(line.header)].section;
    };
    const auto keyLine = [](const QString &key, const QString &text) {
        QByteArray out;
        appendName(out, key);
        out += '=';
        appendText(out, text);
        return out;
    };

    // The lines of the paths edited.
    for (const Line &line : lines) {
        if (line.kind != Line::Kind::Key)
            continue;
        const auto e = edits.find(line.entry->first);
        if (e == edits.end())
            continue;
        if (!e->second) {
            ops.push_back({line.begin, line.next, 1, {}});
            continue;
        }
        if (!line.last || line.entry->second == *e->second)
            continue;
        // The name as the file writes it, unless a quote in it would pair with one of the text.
        const QByteArrayView name = QByteArrayView(bytes).sliced(line.begin, line.eq - line.begin);
        if (!name.contains('"')) {
            QByteArray text;
            appendText(text, *e->second);
            ops.push_back({line.eq + 1, line.end, 1, text});
        } else {
            const QString section = sectionOf(line);
            const QString &path = line.entry->first;
            const QString key = section.isEmpty() ? path : path.mid(section.size() + 1);
            ops.push_back({line.begin, line.end, 1, keyLine(key, *e->second)});
        }
    }

    // The keys the file does not have yet, by section.
    std::map<QString, std::vector<std::pair<QString, QString>>> added;
    for (const auto &[path, text] : edits) {
        if (!text || doc.entries.count(path) > 0)
            continue;
        const auto [section, key] = splitPath(path);
        added[section].push_back({key, *text});
    }
    bool content = false; // anything but blanks in the file
    for (qsizetype i = bytes.startsWith(kBom) ? 3 : 0; i < bytes.size() && !content; ++i)
        content = !isSpace(bytes[i]);
    const auto after = [&](const Line &line, const QByteArray &text) -> Op {
        // A line at the file's end without its line end gets one first.
        return line.next == line.end ? Op{line.end, line.end, 0, nl + text + nl} : Op{line.next, line.next, 0, text + nl};
    };
    for (const auto &[section, keys] : added) {
        // The section's last block: its header and the key lines under it. Keys outside any
        // section go under the last [General], else among the keys before the first header.
        int32_t header = -2; // -2: none
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == Line::Kind::Header && lines[i].section == section)
                header = static_cast<int32_t>(i);
        std::vector<const Line *> block;
        if (header == -2 && section.isEmpty())
            header = -1;
        if (header != -2)
            for (const Line &line : lines)
                if (line.kind == Line::Kind::Key && line.header == header)
                    block.push_back(&line);
        if (header == -1 && block.empty())
            header = -2;
        if (header != -2) {
            for (const auto &[key, text] : keys) {
                const QString path = section.isEmpty() ? key : section + QLatin1Char('/') + key;
                // After the last key line of the block whose path comes before, else first.
                const Line *before = nullptr;
                for (const Line *line : block)
                    if (line->entry->first < path)
                        before = line;
                if (before)
                    ops.push_back(after(*before, keyLine(key, text)));
                else if (header >= 0)
                    ops.push_back(after(lines[static_cast<std::size_t>(header)], keyLine(key, text)));
                else
                    ops.push_back({block.front()->begin, block.front()->begin, 0, keyLine(key, text) + nl});
            }
            continue;
        }
        // A new section, before the first header whose name comes after it, else at the end.
        QByteArray text;
        appendHeader(text, section);
        text += nl;
        for (const auto &[key, value] : keys)
            text += keyLine(key, value) + nl;
        const Line *next = nullptr;
        for (const Line &line : lines)
            if (line.kind == Line::Kind::Header && section < line.section) {
                next = &line;
                break;
            }
        if (next) {
            ops.push_back({next->begin, next->begin, 0, text + nl});
        } else {
            QByteArray lead;
            if (!bytes.isEmpty() && bytes.back() != '\n' && bytes.back() != '\r')
                lead += nl;
            if (content)
                lead += nl;
            ops.push_back({bytes.size(), bytes.size(), 0, lead + text});
            content = true;
        }
    }

    std::stable_sort(ops.begin(), ops.end(),
                     [](const Op &a, const Op &b) { return a.at != b.at ? a.at < b.at : a.rank < b.rank; });
    QByteArray out;
    out.reserve(bytes.size() + 256);
    qsizetype cursor = 0;
    for (const Op &op : ops) {
        if (op.at > cursor)
            out.append(bytes.constData() + cursor, op.at - cursor);
        cursor = std::max(cursor, op.at);
        out += op.insert;
        cursor = std::max(cursor, op.skipTo);
    }
    if (cursor < bytes.size())
        out.append(bytes.constData() + cursor, bytes.size() - cursor);
    return out;
}

} // namespace

std::pair<QString, QString> splitPath(const QString &path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    return slash < 0 ? std::pair{QString(), path} : std::pair{path.left(slash), path.mid(slash + 1)};
}

Document read(const QByteArray &given)
{
    using Line = Document::Line;
    Document doc;
    doc.bytes = given;
    const char *p = doc.bytes.constData();
    const qsizetype n = doc.bytes.size();
    qsizetype i = doc.bytes.startsWith(kBom) ? 3 : 0;
    QString section; // "" outside any section, else "Name/"
    int32_t header = -1;
    Entries::iterator after = doc.entries.end();
    doc.lines.reserve(static_cast<std::size_t>(doc.bytes.count('\n') + 1));
    while (i < n) {
        // One line: up to a line end that no backslash escapes; a `;` outside quotes begins a
        // comment that runs to the line's end.
        const qsizetype begin = i;
        qsizetype contentEnd = -1;
        bool inQuotes = false;
        while (i < n && p[i] != '\n' && p[i] != '\r') {
            const char ch = p[i];
            if (ch == ';' && !inQuotes) {
                contentEnd = i;
                while (i < n && p[i] != '\n' && p[i] != '\r')
                    ++i;
                break;
            }
            if (ch == '"')
                inQuotes = !inQuotes;
            ++i;
            if (ch == '\\' && i < n) {
                const char next = p[i++];
                if ((next == '\n' || next == '\r') && i < n && (p[i] == '\n' || p[i] == '\r') && p[i] != next)
                    ++i;
            }
        }
        const qsizetype end = i;
        if (contentEnd < 0)
            contentEnd = end;
        if (i < n)
            i += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
        const qsizetype next = i;

        const auto [from, to] = trimmedRange(p, begin, contentEnd);
        if (from == to)
            continue;
        if (p[from] == '[') {
            qsizetype close = from + 1;
            while (close < to && p[close] != ']')
                ++close;
            if (close == to)
                doc.formatError = true;
            // "General" stands for no section, "%General" for a section of that name, told by the
            // name as written.
            const auto [nameFrom, nameTo] = trimmedRange(p, from + 1, close);
            const QByteArrayView written(p + nameFrom, nameTo - nameFrom);
            QString name;
            if (written.compare("%General", Qt::CaseInsensitive) == 0)
                name = QString::fromLatin1(written.sliced(1));
            else if (written.compare("General", Qt::CaseInsensitive) != 0)
                name = readName(written);
            section = name.isEmpty() ? QString() : name + QLatin1Char('/');
            header = static_cast<int32_t>(doc.lines.size());
            Line line;
            line.kind = Line::Kind::Header;
            line.begin = begin;
            line.end = end;
            line.next = next;
            line.header = header;
            line.section = name;
            doc.lines.push_back(std::move(line));
            continue;
        }
        qsizetype eq = begin;
        while (eq < contentEnd && p[eq] != '=')
            ++eq;
        if (eq == contentEnd)
            continue; // neither a section nor a key: nothing to read
        const auto [keyFrom, keyTo] = trimmedRange(p, begin, eq);
        const QByteArrayView name(p + keyFrom, keyTo - keyFrom);
        QString path;
        if (!name.contains('%') && !name.contains('\\')) {
            // A plain name: the path in one piece.
            path.reserve(section.size() + name.size());
            path += section;
            path += QLatin1StringView(name);
        } else {
            path = section + readName(name);
        }
        path = normalPath(std::move(path));
        if (path.isEmpty())
            continue;
        // Files hold their keys mostly in the order of their paths: the place after the last key
        // is tried first, which makes reading them take time in proportion to the file.
        const auto entry = doc.entries.insert_or_assign(after, path, readText(QByteArrayView(p + eq + 1, contentEnd - eq - 1)));
        after = std::next(entry);
        Line line;
        line.begin = begin;
        line.end = end;
        line.next = next;
        line.eq = eq;
        line.header = header;
        line.entry = &*entry;
        doc.lines.push_back(std::move(line));
    }
    // The last line of each path is the one whose text counts.
    std::unordered_set<const void *> seen;
    seen.reserve(doc.entries.size());
    for (auto line = doc.lines.rbegin(); line != doc.lines.rend(); ++line)
        if (line->kind == Line::Kind::Key)
            line->last = seen.insert(line->entry).second;
    return doc;
}

Parsed parse(const QByteArray &bytes)
{
    Document doc = read(bytes);
    return {std::move(doc.entries), doc.formatError};
}

QByteArray text(const Entries &entries)
{
    std::map<QString, std::map<QString, QString>> sections;
    for (const auto &[path, value] : entries) {
        const auto [section, key] = splitPath(path);
        sections[section][key] = value;
    }
    QByteArray out;
    for (const auto &[section, keys] : sections) {
        if (!out.isEmpty())
            out += '\n';
        appendHeader(out, section);
        out += '\n';
        for (const auto &[key, value] : keys) {
            appendName(out, key);
            out += '=';
            appendText(out, value);
            out += '\n';
        }
    }
    return out;
}

Entries applied(const Entries &entries, const Edits &edits)
{
    Entries result = entries;
    for (const auto &[path, text] : edits) {
        if (text)
            result.insert_or_assign(path, *text);
        else
            result.erase(path);
    }
    return result;
}

bool readsAs(const Entries &got, const Entries &entries, const Edits &edits)
{
    // In step through both, in the order of their paths: `got` holds what `entries` holds, less
    // the paths removed and with the texts stored; no copy of either is made.
    auto g = got.begin();
    auto e = entries.begin();
    auto d = edits.begin();
    for (;;) {
        // The next path of `entries` and `edits` together, and its text there (none: removed).
        const QString *path = nullptr;
        const QString *text = nullptr;
        const bool fromEntries = e != entries.end() && (d == edits.end() || e->first < d->first);
        if (fromEntries) {
            path = &e->first;
            text = &e->second;
            ++e;
        } else if (d != edits.end()) {
            if (e != entries.end() && e->first == d->first)
                ++e;
            path = &d->first;
            text = d->second ? &*d->second : nullptr;
            ++d;
        } else {
            return g == got.end();
        }
        if (!text)
            continue;
        if (g == got.end() || g->first != *path || g->second != *text)
            return false;
        ++g;
    }
}

Written write(const Document &document, const Edits &given, qsizetype limit)
{
    // Only what changes the file.
    Edits edits;
    for (const auto &[path, text] : given) {
        const auto held = document.entries.find(path);
        if (text ? held == document.entries.end() || held->second != *text : held != document.entries.end())
            edits.emplace(path, text);
    }
    Written result;
    if (edits.empty()) {
        result.unchanged = true;
        return result;
    }
    bool tooLarge = false;
    for (const bool whole : {false, true}) {
        const QByteArray bytes = whole ? text(applied(document.entries, edits)) : edit(document, edits);
        if (bytes.size() > limit) {
            tooLarge = true;
            continue;
        }
        Document written = read(bytes);
        if (!readsAs(written.entries, document.entries, edits))
            continue;
        result.document = std::move(written);
        result.edited = !whole;
        return result;
    }
    result.failure = tooLarge ? Written::Failure::TooLarge : Written::Failure::Unreadable;
    return result;
}

} // namespace settings::ini
