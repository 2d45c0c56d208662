// The text of a settings file: the INI form the store has always kept its applications in (that of
// QSettings' IniFormat, so that files written by earlier versions of the program read the same and
// the files written now read the same in them). A file is `[Section]` lines, each followed by its
// `Key=Text` lines; keys outside any section go under `[General]` (a section of that name is
// written `[%General]`). Names other than letters, digits, `_`, `-` and `.` are written as `%XX`
// (up to U+00FF) or `%UXXXX`, a `/` inside a key as `\`; texts are UTF-8 with C escapes (`\n`,
// `\"`, `\\`, `\xN` for other control characters, `\0`), in quotes where they hold `;`, `,` or `=`
// or begin or end with a blank; a text beginning with `@` is written `@@...`, one holding a NUL
// `@String(...)`.
//
// A file that is changed is edited, not written anew: the lines of the keys changed are replaced,
// removed or added, and every other byte stays as it was (comments, the order of keys, a text the
// form reads as a list, written as the user or another program wrote it).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace settings::ini {

// "Section/Key" -> text; the part before the first `/` is the section (none: outside any section).
using Entries = std::map<QString, QString>;

struct Parsed {
    Entries entries;
    // A line the reader could not take whole (a section name without its closing bracket); what
    // could be read of the file is in `entries` all the same.
    bool formatError = false;
};

// A file as read, with where its section and key lines lie. The lines point into `entries`, so a
// document moves but is never copied.
struct Document {
    struct Line {
        enum class Kind : uint8_t { Header, Key };
        qsizetype begin = 0; // the line's first byte
        qsizetype end = 0;   // where its line end begins (a comment on it included)
        qsizetype next = 0;  // after its line end ("\r\n", "\n" or "\r"); `end` at the file's end
        qsizetype eq = -1;   // key lines: the `=`
        int32_t header = -1; // the header line of the section it lies in (-1: before any header)
        Kind kind = Kind::Key;
        bool last = false;   // key lines: the last line of its path, the one whose text counts
        const Entries::value_type *entry = nullptr; // key lines: the path and the text it reads as
        QString section;     // header lines: the section's name ("" for General)
    };

    QByteArray bytes;
    Entries entries;
    bool formatError = false;
    std::vector<Line> lines; // section and key lines only, in the file's order

    Document() = default;
    Document(Document &&) = default;
    Document &operator=(Document &&) = default;
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
};

// Reads a file's text. A key listed twice keeps its last text; a text that the form splits into a
// list (commas outside quotes) is the one text it was, its parts joined by ", "; texts of other
// types (`@Variant(...)`, `@Rect(...)`, `@Invalid()`) read as empty, as the INI reader gives them.
// Time and memory in proportion to the file.
Document read(const QByteArray &bytes);
Parsed parse(const QByteArray &bytes);

// The file's text for `entries`: keys outside any section first, then the sections, each in the
// order of its name, keys in the order of theirs, a blank line between sections.
QByteArray text(const Entries &entries);

// Splits "Section/Key" at its first `/` (no `/`: a key outside any section).
std::pair<QString, QString> splitPath(const QString &path);

// Changes to a file by path, exactly as the file spells it: the text to store, or none to remove
// every line of the path.
using Edits = std::map<QString, std::optional<QString>>;

// What `entries` become with `edits` made; whether `got` is that.
Entries applied(const Entries &entries, const Edits &edits);
bool readsAs(const Entries &got, const Entries &entries, const Edits &edits);

// A file edited: the document's text with the edits made, and that text read. A changed key's
// last line gets the new text (its name as the file writes it), its other lines and every line of
// a removed key go, and a new key goes into its section (the last one of that name), among its keys
// in the order of their names, or into a new section placed among the others in the order of their
// names; nothing else changes. Edits that change nothing (a text the file already gives the key)
// leave the bytes as they are. The new text is read again and must read as `applied` says, else the
// file is written whole in the form of `text` (only a file the edit cannot be made in, such as a
// line whose quotes do not pair); a text that still does not read so, or is larger than `limit`,
// is not given.
struct Written {
    enum class Failure { None, TooLarge, Unreadable };
    Failure failure = Failure::None;
    bool unchanged = false; // the edits change nothing: the document's text stays as it is
    Document document; // the new text and how it reads (failure None, not unchanged)
    bool edited = true; // false where the text had to be written whole
};
Written write(const Document &document, const Edits &edits, qsizetype limit);

} // namespace settings::ini
