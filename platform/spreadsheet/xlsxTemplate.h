// A protocol template: an .xlsx workbook whose cells hold key texts. The template is read (never
// written): its active sheet's cells with their texts (shared and inline strings, numbers, formulas)
// and number formats. Keys are found and replaced in memory, and the filled copy is written as a new
// file: the replaced cells as inline strings, every cell of the active sheet in the text format "@",
// and the workbook made to compute its formulas afresh from the filled values. Formula results as
// the template's last calculation left them would show values of the keys, not of what replaced
// them, so every formula cell of every sheet loses its stored result (its <v>, an inline result,
// the result's type t and value metadata vm; the cells of an array formula's or a data table's range
// too), the workbook part asks for a full calculation when the workbook is opened
// (<calcPr fullCalcOnLoad="1"/>), and the calculation chain (the order of the last calculation,
// which the full calculation builds anew, and which would name a replaced formula cell as one still)
// is left out with its relationship and its content type. Every other zip entry, and every sheet
// without stored results, goes byte for byte as in the template.
//
// The file is treated as hostile input. Its parts are parsed while they inflate (no document type
// declarations, no entities, no external references), and its size is bounded: at most kMaxEntries
// zip entries, kMaxPartBytes inflated for any part read and kMaxTotalBytes for all of them
// together, counted while inflating (a size the archive declares refuses at once when it is over a
// limit, and is never trusted when it is under), at most kMaxCells cells with content, and no cell
// reference past XFD1048576. What the copy could not carry is refused when the template is read: an
// encrypted entry, an entry name that is absolute or climbs out of the archive (".."), a name given
// twice, a sheet (any of them) or a part the copy edits that is no well-formed XML.
//
// Reading and writing take time in proportion to the template (a million cells in about a second)
// and report their progress to a callback that may stop them.
#pragma once

#include "platform/spreadsheet/spreadsheet.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace spreadsheet {

// Progress of a long read or save: `done` of `total` (both at least 0, done at most total). Called
// at the start and then every so often; returning false stops the work (Cancel).
using TemplateProgress = std::function<bool(int64_t done, int64_t total)>;

class XlsxTemplate {
public:
    static constexpr int64_t kMaxEntries = 10000;
    static constexpr int64_t kMaxPartBytes = 64ll << 20;
    static constexpr int64_t kMaxTotalBytes = 256ll << 20;
    static constexpr int64_t kMaxFileBytes = 256ll << 20;
    static constexpr int64_t kMaxCells = 1000000;

    // Reads the workbook in `bytes`; nothing, with the reason in `error`, when it is no workbook this
    // reader takes. `name` is the file's name as the reason shows it. Stopped by `progress`: nothing,
    // with `error` empty.
    static std::optional<XlsxTemplate> read(const QByteArray &bytes, const QString &name, QString *error,
                                            const TemplateProgress &progress = {});
    // Reads the file at `path` (at most kMaxFileBytes).
    static std::optional<XlsxTemplate> readFile(const QString &path, QString *error, const TemplateProgress &progress = {});

    QString activeSheetName() const { return sheetName_; }

    // The text a cell shows (its replacement once replaced); empty for an empty cell.
    QString text(CellRef cell) const;
    // The formula of a formula cell, with its leading "="; empty otherwise.
    QString formula(CellRef cell) const;
    // Whether the cell's number format is the text format "@" (its own style, else its row's, else
    // its column's).
    bool textFormat(CellRef cell) const;

    // The first cell whose whole text equals `key` (letter case counting; a formula cell compares
    // its formula), taken row by row after A1, A1 itself last; a replaced cell no longer matches.
    std::optional<CellRef> find(const QString &key) const;
    // Puts `text` in place of the cell's whole content; false for a cell the sheet does not hold
    // (the template's cells are filled, never added).
    bool setValue(CellRef cell, const QString &text);
    int replacedCount() const { return static_cast<int>(replaced_.size()); }

    // The filled copy as .xlsx bytes; empty, with the reason in `error`, when it cannot be built
    // (stopped by `progress`: empty, with `error` empty).
    QByteArray copyBytes(QString *error, const TemplateProgress &progress = {}) const;
    // Writes the filled copy to `path` through a temporary file renamed into place; false with the
    // reason in `error` (an older file at `path` then stays as it was). Stopped by `progress`:
    // false with `error` empty, and nothing is written.
    bool save(const QString &path, QString *error, const TemplateProgress &progress = {}) const;

    XlsxTemplate(const XlsxTemplate &) = default;
    XlsxTemplate(XlsxTemplate &&) = default;
    XlsxTemplate &operator=(const XlsxTemplate &) = default;
    XlsxTemplate &operator=(XlsxTemplate &&) = default;
    ~XlsxTemplate();

private:
    XlsxTemplate() = default;
    friend class TemplateReader;
    friend class TemplateWriter;

    // A cell with content. Its texts are UTF-8: the shown text in one of the pools, the formula of
    // a formula cell (without its "=") among the sheet's texts.
    struct Cell {
        int32_t row = 1;
        uint16_t column = 1;
        uint8_t pool = kNoText;
        bool isFormula = false;
        int32_t style = -1; // -1: none given
        uint32_t at = 0, length = 0, formulaAt = 0, formulaLength = 0;
        CellRef ref() const { return {row, column}; }
    };
    static constexpr uint8_t kNoText = 0, kSheetTexts = 1, kSharedStrings = 2;
    struct Styles {
        QString path;                 // zip entry name; empty when the workbook has no styles part
        std::vector<bool> xfText;     // per cellXfs entry: number format "@"
        bool cellXfsList = false;     // a <cellXfs> with an end tag of its own, which clones go before
    };
    struct ColumnStyle {
        int min, max, style;
    };

    const Cell *cellAt(CellRef ref) const;
    int styleOf(CellRef ref) const;
    QByteArrayView textOf(const Cell &c) const;
    QByteArrayView formulaOf(const Cell &c) const;

    QByteArray bytes_;      // the template as read
    QString sheetPath_;     // zip entry of the active sheet
    int64_t sheetIndex_ = -1;
    int64_t stylesIndex_ = -1;
    QString sheetName_;
    Styles styles_;
    std::vector<Cell> cells_; // sorted by row, then column
    QByteArray sheetTexts_;   // the cells' own texts and formulas
    QByteArray strings_;      // the shared strings, one after another
    // The cells with a text to find, as (hash of the text, place in find order), sorted.
    std::vector<std::pair<uint32_t, uint32_t>> findIndex_;
    std::map<int, int> rowStyles_; // row → style, from <row s>
    std::vector<ColumnStyle> columnStyles_;
    std::map<CellRef, QString> replaced_;
    double defaultColumnWidth_ = 9.140625;

    // Which cells hold a formula's stored result, by their place among the sheet's <c> elements in
    // the order the sheet holds them: the active sheet's, and the other sheets that hold any.
    struct SheetResults {
        QString path;
        int64_t index = -1;
        std::vector<bool> cached;
    };
    std::vector<bool> activeResults_;
    std::vector<SheetResults> otherSheets_;
    QString workbookPath_;
    int64_t workbookIndex_ = -1;
    // The calculation chain the copy leaves out (chainIndex_ -1: none), the workbook's relationships
    // that name it and the content types that may.
    int64_t chainIndex_ = -1;
    QString chainPart_, relsPath_, typesPath_;
    int64_t relsIndex_ = -1, typesIndex_ = -1;
};

} // namespace spreadsheet
