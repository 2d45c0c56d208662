#include "platform/settings/iniFormat.h"

#include <QStringDecoder>
#include <QStringList>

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
QString readName(const QByteArray &bytes)
{
    QString name;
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
// outside quotes part it into a list, given back joined by ", ".
QString readText(const QByteArray &bytes)
{
    QStringList parts;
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
            parts << current;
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
        current += utf8(QByteArrayView(bytes.constData() + i, j - i));
        i = j;
    }
    if (!quoted)
        chopBlanks(current, chopLimit);
    if (list) {
        parts << current;
        return parts.join(QStringLiteral(", "));
    }
    // The forms the INI writer gives texts of other types and texts that would read as one.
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

} // namespace

std::pair<QString, QString> splitPath(const QString &path)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    return slash < 0 ? std::pair{QString(), path} : std::pair{path.left(slash), path.mid(slash + 1)};
}

Parsed parse(const QByteArray &given)
{
    Parsed result;
    QByteArray bytes = given;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString section; // "" outside any section, else "Name/"
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // One line: up to a line end that no backslash escapes; a `;` outside quotes begins a
        // comment that runs to the line's end.
        QByteArray line;
        bool inQuotes = false, comment = false;
        while (i < n && bytes[i] != '\n' && bytes[i] != '\r') {
            const char ch = bytes[i];
            if (!comment && ch == ';' && !inQuotes)
                comment = true;
            if (comment) {
                ++i;
                continue;
            }
            if (ch == '"')
                inQuotes = !inQuotes;
            line += ch;
            ++i;
            if (ch == '\\' && i < n) {
                line += bytes[i];
                const char next = bytes[i++];
                if ((next == '\n' || next == '\r') && i < n && (bytes[i] == '\n' || bytes[i] == '\r') &&
                    bytes[i] != next)
                    line += bytes[i++];
            }
        }
        while (i < n && (bytes[i] == '\n' || bytes[i] == '\r'))
            ++i;

        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith('[')) {
            qsizetype close = trimmed.indexOf(']');
            if (close < 0) {
                result.formatError = true;
                close = trimmed.size();
            }
            // "General" stands for no section, "%General" for a section of that name, told by the
            // name as written.
            const QByteArray written = trimmed.mid(1, close - 1).trimmed();
            QString name;
            if (written.compare("%General", Qt::CaseInsensitive) == 0)
                name = QString::fromLatin1(written.mid(1));
            else if (written.compare("General", Qt::CaseInsensitive) != 0)
                name = readName(written);
            section = name.isEmpty() ? QString() : name + QLatin1Char('/');
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue; // neither a section nor a key: nothing to read
        // The path as the INI reader gives it: `/` at its ends and `/` repeated taken out.
        const QStringList parts = (section + readName(line.left(eq).trimmed())).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        result.entries[parts.join(QLatin1Char('/'))] = readText(line.mid(eq + 1));
    }
    return result;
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
        out += "]\n";
        for (const auto &[key, value] : keys) {
            appendName(out, key);
            out += '=';
            appendText(out, value);
            out += '\n';
        }
    }
    return out;
}

} // namespace settings::ini
