// Small .xlsx workbooks for the template tests and the template fuzzer's seeds, assembled part by
// part with libzip: a cover sheet and a protocol sheet (the active one), shared and inline strings,
// numbers and formulas, a styles part with a date format.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace xlsxfix {

// One zip entry; `stored` keeps it uncompressed.
struct Entry {
    QString name;
    QByteArray data;
    bool stored = false;
};
QByteArray zipBytes(const std::vector<Entry> &entries);

// A cell of the protocol sheet.
struct Cell {
    enum Kind { Shared, Inline, Number, Formula };
    QString ref;  // "C2"
    QString text; // the string, the number's text or the formula without "="
    Kind kind = Shared;
    int style = -1; // -1: no s attribute
};

// The parts of a workbook whose protocol sheet holds `cells` (rows in the order their cells come).
// `sheetExtra` goes right before <sheetData> (a <sheetFormatPr>, <cols>); `stylesPart` false leaves
// the styles part out; `rowExtra` adds attributes to a row's start tag (" s=\"1\""); a non-empty
// `sheetXml` is the protocol sheet's whole text instead of the one made from the cells, and a
// non-empty `coverXml` the cover sheet's. `workbookExtra` goes after the workbook's <sheets> (its
// <definedNames>, <calcPr>, <extLst>); `calcChain` adds a calculation chain over the protocol
// sheet's first cell, with its relationship and its content type.
struct Book {
    Book(std::vector<Cell> c = {}, QString extra = {}, bool styles = true, int tab = 1)
        : cells(std::move(c)), sheetExtra(std::move(extra)), stylesPart(styles), activeTab(tab)
    {
    }
    std::vector<Cell> cells;
    QString sheetExtra;
    bool stylesPart = true;
    int activeTab = 1; // 0 the cover sheet, 1 the protocol sheet
    std::map<int, QString> rowExtra;
    QByteArray sheetXml;
    QByteArray coverXml;
    QString workbookExtra;
    bool calcChain = false;
};
std::vector<Entry> bookEntries(const Book &book);
QByteArray bookBytes(const Book &book);

// A protocol sheet of rows × columns cells of every kind (shared, inline, number, formula; with
// and without a style; every `keyEvery`-th cell holds `key`), columns with gaps, styled rows.
Book largeBook(int rows, int columns, const QString &key, int keyEvery);

// The archive with the headers (local and central) of the entry `name` changed: marked as
// encrypted, or declaring `size` bytes uncompressed (a size the archive lies about).
QByteArray markEncrypted(QByteArray zip, const QString &name);
QByteArray declareSize(QByteArray zip, const QString &name, uint32_t size);
// The archive with the entry `name` renamed `to` (a name of the same length), which libzip would
// not write itself when the name is taken.
QByteArray renameEntry(QByteArray zip, const QString &name, const QString &to);

// The uncompressed data of every entry, by name; empty when the bytes are no zip.
std::vector<std::pair<QString, QByteArray>> entries(const QByteArray &zip);

} // namespace xlsxfix
