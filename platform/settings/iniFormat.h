// The text of a settings file: the INI form the store has always kept its applications in (that of
// QSettings' IniFormat, so that files written by earlier versions of the program read the same and
// the files written now read the same in them). A file is `[Section]` lines, each followed by its
// `Key=Text` lines; keys outside any section go under `[General]` (a section of that name is
// written `[%General]`). Names other than letters, digits, `_`, `-` and `.` are written as `%XX`
// (up to U+00FF) or `%UXXXX`, a `/` inside a key as `\`; texts are UTF-8 with C escapes (`\n`,
// `\"`, `\\`, `\xN` for other control characters, `\0`), in quotes where they hold `;`, `,` or `=`
// or begin or end with a blank; a text beginning with `@` is written `@@...`, one holding a NUL
// `@String(...)`.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <utility>

namespace settings::ini {

// "Section/Key" -> text; the part before the first `/` is the section (none: outside any section).
using Entries = std::map<QString, QString>;

struct Parsed {
    Entries entries;
    // A line the reader could not take whole (a section name without its closing bracket); what
    // could be read of the file is in `entries` all the same.
    bool formatError = false;
};

// Reads a file's text. A key listed twice keeps its last text; a text that the form splits into a
// list (commas outside quotes) is the one text it was, its parts joined by ", "; texts of other
// types (`@Variant(...)`, `@Rect(...)`, `@Invalid()`) read as empty, as the INI reader gives them.
Parsed parse(const QByteArray &bytes);

// The file's text for `entries`: keys outside any section first, then the sections, each in the
// order of its name, keys in the order of theirs, a blank line between sections.
QByteArray text(const Entries &entries);

// Splits "Section/Key" at its first `/` (no `/`: a key outside any section).
std::pair<QString, QString> splitPath(const QString &path);

} // namespace settings::ini
