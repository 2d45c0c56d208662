// The spreadsheet the protocols are written into. A workbook is built in memory with the operations
// the protocols use (a new workbook with its default sheet "Лист1", renaming a sheet, the text
// format on every cell, values set as their text, notes, finding a key text), then saved as an
// .xlsx file and opened in the desktop's spreadsheet application, which is where the workbook stays
// open for the user. Saving goes through a temporary file renamed into place, so a failure leaves
// an older file as it was. Tests install their own opener.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace spreadsheet {

// A cell by row and column, both from 1.
struct CellRef {
    int row = 1;
    int column = 1;
    bool operator==(const CellRef &) const = default;
    bool operator<(const CellRef &o) const { return std::pair(row, column) < std::pair(o.row, o.column); }
};

// "$B$3".
QString address(CellRef cell);
// The cell of "$B$3" or "B3"; nothing for a text that is no address.
std::optional<CellRef> cellOf(const QString &address);

// The text a value shows in a text-formatted cell: the shortest form with the decimal comma.
QString valueText(int32_t value);
QString valueText(double value);

class Workbook {
public:
    // A new workbook: one sheet named "Лист1", active, its cell A1 active.
    Workbook();

    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    QString sheetName(int index) const; // from 1
    // Renames the sheet called `from`; false when there is none or `to` is taken or not a valid name.
    bool renameSheet(const QString &from, const QString &to);

    // Every cell of the active sheet in the text format ("@").
    void setTextFormat() { active().textFormat = true; }
    bool textFormat() const { return active().textFormat; }
    void selectCell(CellRef cell) { active().activeCell = cell; }
    CellRef activeCell() const { return active().activeCell; }

    // A value set into a cell shows as its text; a cell outside the sheet's bounds is ignored.
    void setValue(CellRef cell, const QString &text);
    void setValue(CellRef cell, int32_t value) { setValue(cell, valueText(value)); }
    void setValue(CellRef cell, double value) { setValue(cell, valueText(value)); }
    QString text(CellRef cell) const;
    void addNote(CellRef cell, const QString &note);
    QString note(CellRef cell) const;

    // The first cell after the active one (row by row, wrapping round to the top) whose text
    // contains `what`, letter case aside; nothing when no cell does.
    std::optional<CellRef> find(const QString &what) const;

    // The cells of the active sheet that hold a text or a note, in row order.
    struct Content {
        QString text;
        QString note;
    };
    const std::map<CellRef, Content> &cells() const { return active().cells; }
    QString activeSheetName() const { return active().name; }

    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

private:
    struct Sheet {
        QString name;
        bool textFormat = false;
        CellRef activeCell;
        std::map<CellRef, Content> cells;
    };
    Sheet &active() { return sheets_[static_cast<std::size_t>(activeSheet_)]; }
    const Sheet &active() const { return sheets_[static_cast<std::size_t>(activeSheet_)]; }

    std::vector<Sheet> sheets_;
    int activeSheet_ = 0;
};

// Writes the workbook as an .xlsx file at `path`: its sheets in order, the text format on every
// column and every written cell, values as strings, notes as cell comments, the active sheet and
// cell kept. Through a temporary file in the same folder renamed over `path`. False with the reason
// in `error` when it cannot be written; an older file at `path` then stays as it was.
bool saveXlsx(const Workbook &book, const QString &path, QString *error = nullptr);

// Where a saved workbook is opened for the user.
class Opener {
public:
    virtual ~Opener() = default;
    // Opens the file in the spreadsheet application; false when that cannot be done.
    virtual bool open(const QString &path) = 0;
};
// Installs an opener (nullptr restores the desktop one: the application the desktop associates
// with .xlsx files); returns the previous one.
Opener *setOpener(Opener *opener);
bool OpenWorkbook(const QString &path);

} // namespace spreadsheet
