// A protocol template: an .xlsx workbook whose cells hold key texts. The template is read (never
// written): its active sheet's cells with their texts (shared and inline strings, numbers, formulas)
// and number formats. Keys are found and replaced in memory, and the filled copy is written as a new
// file: every zip entry other than the active sheet and the styles byte for byte as in the template,
// the replaced cells as inline strings, and every cell of the active sheet in the text format "@".
//
// The file is treated as hostile input: it is only parsed (no document type declarations, no
// external references), and its size is bounded: at most kMaxEntries zip entries, kMaxPartBytes
// inflated for any part read and kMaxTotalBytes for all of them together, counted while inflating
// (the sizes the archive declares are not trusted), at most kMaxCells cells with content, and no
// cell reference past XFD1048576.
#pragma once

#include "platform/spreadsheet/spreadsheet.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace spreadsheet {

class XlsxTemplate {
public:
    static constexpr int64_t kMaxEntries = 10000;
    static constexpr int64_t kMaxPartBytes = 64ll << 20;
    static constexpr int64_t kMaxTotalBytes = 256ll << 20;
    static constexpr int64_t kMaxFileBytes = 256ll << 20;
    static constexpr int64_t kMaxCells = 1000000;

    // Reads the workbook in `bytes`; nothing, with the reason in `error`, when it is no workbook this
    // reader takes. `name` is the file's name as the reason shows it.
    static std::optional<XlsxTemplate> read(const QByteArray &bytes, const QString &name, QString *error);
    // Reads the file at `path` (at most kMaxFileBytes).
    static std::optional<XlsxTemplate> readFile(const QString &path, QString *error);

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

    // The filled copy as .xlsx bytes; empty, with the reason in `error`, when it cannot be built.
    QByteArray copyBytes(QString *error) const;
    // Writes the filled copy to `path` through a temporary file renamed into place; false with the
    // reason in `error` (an older file at `path` then stays as it was).
    bool save(const QString &path, QString *error) const;

    XlsxTemplate(const XlsxTemplate &) = default;
    XlsxTemplate(XlsxTemplate &&) = default;
    XlsxTemplate &operator=(const XlsxTemplate &) = default;
    XlsxTemplate &operator=(XlsxTemplate &&) = default;
    ~XlsxTemplate();

private:
    XlsxTemplate() = default;

    struct Cell {
        CellRef ref;
        int style = -1; // -1: none given
        bool isFormula = false;
        QString text;    // the shown text
        QString formula; // with its "="
    };
    struct Styles {
        QString path;         // zip entry name; empty when the workbook has no styles part
        QString xml;          // decoded text
        std::vector<bool> xfText;     // per cellXfs entry: number format "@"
        std::vector<std::pair<qsizetype, qsizetype>> xfSpans; // each xf element's text in `xml`
        qsizetype cellXfsTagStart = -1, cellXfsTagEnd = -1, cellXfsEnd = -1; // start tag, and "</cellXfs>"
    };
    friend class TemplateReader;

    const Cell *cellAt(CellRef ref) const;
    int styleOf(CellRef ref) const;

    QByteArray bytes_;       // the template as read
    QString sheetPath_;      // zip entry of the active sheet
    int64_t sheetIndex_ = -1;
    int64_t stylesIndex_ = -1;
    QString sheetXml_;       // its decoded text
    QString sheetName_;
    Styles styles_;
    std::vector<Cell> cells_;                  // sorted by row, then column
    QHash<QString, std::vector<int>> byText_;  // cell indexes in find order per text
    std::map<int, int> rowStyles_; // row → style, from <row s>
    struct ColumnStyle {
        int min, max, style;
    };
    std::vector<ColumnStyle> columnStyles_;
    std::set<int> usedStyles_;
    std::map<CellRef, QString> replaced_;
    double defaultColumnWidth_ = 9.140625;
};

} // namespace spreadsheet
