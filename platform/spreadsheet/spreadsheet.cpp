/*
 * Keeps a workbook's texts and notes in memory, writes it out through libxlsxwriter and hands
 * finished files to a replaceable opener. Rows and columns count from 1, and the edits that fill
 * the cell map drop positions outside the sheet, so the save can shift stored cells to the
 * library's zero-based indexes without checking again. Saving reads the book through its public
 * accessors and doesn't open the result; opening is a separate call that goes to the one opener
 * shared by the process.
 */
#include "platform/spreadsheet/spreadsheet.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>

namespace spreadsheet {

namespace {

// Base 26 without a zero digit, hence the c - 1 in both the remainder and the division. Column 28:
// 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A in front, so "AB"; column 26 gives "Z" and stops.
// A column below 1 gives an empty text.
QString columnLetters(int column)
{
    QString out;
    for (int c = column; c > 0; c = (c - 1) / 26)
        out.prepend(QChar(u'A' + (c - 1) % 26));
    return out;
}

bool inSheet(CellRef c)
{
    return c.row >= 1 && c.row <= Workbook::kMaxRows && c.column >= 1 && c.column <= Workbook::kMaxColumns;
}

// A sheet name the spreadsheet takes: 1 to 31 characters, none of : \ / ? * [ ].
bool validSheetName(const QString &name)
{
    static const QRegularExpression bad(QStringLiteral("[:\\\\/?*\\[\\]]"));
    return !name.isEmpty() && name.size() <= 31 && !name.contains(bad);
}

class DesktopOpener final : public Opener {
public:
    bool open(const QString &path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

Opener &desktopOpener()
{
    static DesktopOpener desktop;
    return desktop;
}

// Returns a reference to the pointer itself, so setOpener can assign through it. The pointer
// starts at the desktop opener on first use and is not null afterwards, which lets OpenWorkbook
// call it unchecked.
Opener *&currentOpener()
{
    static Opener *opener = &desktopOpener();
    return opener;
}

} // namespace

QString address(CellRef cell)
{
    return QLatin1Char('$') + columnLetters(cell.column) + QLatin1Char('$') + QString::number(cell.row);
}

std::optional<CellRef> cellOf(const QString &text)
{
    // The digit and letter limits keep the numbers small enough for int: at most 9999999 for the
    // row and 18278 ("ZZZ") for the column. The sheet's real bounds are checked after the
    // conversion.
    static const QRegularExpression form(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int column = 0;
    // Reads the letters as digits 1 to 26, the inverse of columnLetters: "AB" is 1 * 26 + 2 = 28,
    // and "XFD" is 16384, the last column.
    for (QChar ch : m.captured(1).toUpper())
        column = column * 26 + (ch.unicode() - u'A' + 1);
    const CellRef c{m.captured(2).toInt(), column};
    if (!inSheet(c))
        return std::nullopt;
    return c;
}

QString valueText(int32_t value)
{
    return QString::number(value);
}

QString valueText(double value)
{
    // Infinity and NaN become an empty text, so setting one into a cell clears its value.
    if (!std::isfinite(value))
        return QString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as "0,3", not
    // "0,30000000000000004".
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

Workbook::Workbook()
{
    Sheet first;
    first.name = QStringLiteral("Лист1");
    sheets_.push_back(first);
}

QString Workbook::sheetName(int index) const
{
    if (index < 1 || index > sheetCount())
        return QString();
    return sheets_[static_cast<std::size_t>(index - 1)].name;
}

bool Workbook::renameSheet(const QString &from, const QString &to)
{
    if (!validSheetName(to))
        return false;
    Sheet *found = nullptr;
    for (Sheet &s : sheets_) {
        // A name held by another sheet is refused whatever its letter case, but the sheet being
        // renamed may change just the case of its own name. The loop runs on after finding the
        // sheet, since a later one may already hold the new name.
        if (s.name.compare(to, Qt::CaseInsensitive) == 0 && s.name.compare(from, Qt::CaseInsensitive) != 0)
            return false;
        if (s.name.compare(from, Qt::CaseInsensitive) == 0)
            found = &s;
    }
    if (!found)
        return false;
    found->name = to;
    return true;
}

void Workbook::setValue(CellRef cell, const QString &text)
{
    if (!inSheet(cell))
        return;
    Content &c = active().cells[cell];
    c.text = text;
    // A cell stays in the map only while it has a text or a note; clearing the text of a noted
    // cell keeps the note. The reference c is dead after the erase.
    if (c.text.isEmpty() && c.note.isEmpty())
        active().cells.erase(cell);
}

QString Workbook::text(CellRef cell) const
{
    const auto it = active().cells.find(cell);
    return it == active().cells.end() ? QString() : it->second.text;
}

void Workbook::addNote(CellRef cell, const QString &note)
{
    if (!inSheet(cell) || note.isEmpty())
        return;
    active().cells[cell].note = note;
}

QString Workbook::note(CellRef cell) const
{
    const auto it = active().cells.find(cell);
    return it == active().cells.end() ? QString() : it->second.note;
}

// With hits in A1 and B2 and B2 active, the answer is A1; B2 itself comes up only when nothing
// else matches. Cells holding just a note are skipped.
std::optional<CellRef> Workbook::find(const QString &what) const
{
    const auto &cells = active().cells;
    const auto matches = [&](const std::pair<const CellRef, Content> &c) {
        return !c.second.text.isEmpty() && c.second.text.contains(what, Qt::CaseInsensitive);
    };
    // After the active cell to the end, then from the top up to and including it.
    for (auto it = cells.upper_bound(active().activeCell); it != cells.end(); ++it)
        if (matches(*it))
            return it->first;
    for (auto it = cells.begin(); it != cells.end() && !(active().activeCell < it->first); ++it)
        if (matches(*it))
            return it->first;
    return std::nullopt;
}

bool saveXlsx(const Workbook &book, const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        return fail(QStringLiteral("Папка \"%1\" не существует.").arg(QDir::toNativeSeparators(folder.path())));

    // The workbook goes to a temporary file beside the target, renamed over it when complete.
    QTemporaryFile temp(folder.filePath(QStringLiteral(".%1-XXXXXX.xlsx").arg(target.completeBaseName())));
    if (!temp.open())
        return fail(QStringLiteral("Нет доступа к папке \"%1\": %2")
                        .arg(QDir::toNativeSeparators(folder.path()), temp.errorString()));
    const QString tempPath = temp.fileName();
    // Closing releases the handle but keeps the file, which the library then writes by name. The
    // QTemporaryFile object still removes that name when it goes out of scope, so early returns
    // leave nothing behind.
    temp.close();

    lxw_workbook *wb = workbook_new(QFile::encodeName(tempPath).constData());
    if (!wb)
        return fail(QStringLiteral("Не удалось создать книгу \"%1\".").arg(QDir::toNativeSeparators(path)));
    lxw_format *textFormat = workbook_add_format(wb);
    format_set_num_format(textFormat, "@");
    lxw_error status = LXW_NO_ERROR;
    for (int i = 1; i <= book.sheetCount() && status == LXW_NO_ERROR; ++i) {
        const QByteArray name = book.sheetName(i).toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        if (!ws) {
            status = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            break;
        }
        // The book exposes cells, format and selection for its active sheet alone, so any other
        // sheet is written with just its name.
        if (book.sheetName(i) != book.activeSheetName())
            continue;
        worksheet_activate(ws);
        if (book.textFormat())
            worksheet_set_column(ws, 0, Workbook::kMaxColumns - 1, LXW_DEF_COL_WIDTH, textFormat);
        for (const auto &[cell, content] : book.cells()) {
            // The library counts from 0: B3, row 3 and column 2 here, becomes row 2 and column 1.
            const auto row = static_cast<lxw_row_t>(cell.row - 1);
            const auto col = static_cast<lxw_col_t>(cell.column - 1);
            if (!content.text.isEmpty())
                status = worksheet_write_string(ws, row, col, content.text.toUtf8().constData(),
                                                book.textFormat() ? textFormat : nullptr);
            if (status == LXW_NO_ERROR && !content.note.isEmpty())
                status = worksheet_write_comment(ws, row, col, content.note.toUtf8().constData());
            if (status != LXW_NO_ERROR)
                break;
        }
        const CellRef a = book.activeCell();
        worksheet_set_selection(ws, static_cast<lxw_row_t>(a.row - 1), static_cast<lxw_col_t>(a.column - 1),
                                static_cast<lxw_row_t>(a.row - 1), static_cast<lxw_col_t>(a.column - 1));
    }
    const lxw_error closed = workbook_close(wb); // frees the workbook in every case
    // An earlier write error takes precedence over the result of closing, so the message names the
    // first cause.
    if (status == LXW_NO_ERROR)
        status = closed;
    if (status != LXW_NO_ERROR) {
        QFile::remove(tempPath);
        return fail(QStringLiteral("Не удалось записать книгу \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(status))));
    }
    // QTemporaryFile creates its file for the owner alone; the rename keeps the mode, so reading
    // is opened to others beforehand.
    QFile::setPermissions(tempPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
    // QFile::rename refuses an existing target, while POSIX rename replaces it in one step. That
    // works only within one file system, which is why the temporary file sits in the target's
    // folder.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) !=
        0) {
        QFile::remove(tempPath);
        return fail(QStringLiteral("Не удалось заменить файл \"%1\".").arg(QDir::toNativeSeparators(path)));
    }
    return true;
}

// The caller keeps ownership, so an installed opener must outlive its use here. The returned
// pointer can be passed back to restore the earlier state.
Opener *setOpener(Opener *opener)
{
    Opener *previous = currentOpener();
    currentOpener() = opener ? opener : &desktopOpener();
    return previous;
}

bool OpenWorkbook(const QString &path)
{
    return currentOpener()->open(path);
}

} // namespace spreadsheet
