/*
 * Builds a workbook with three rows for a data file and a block of columns for a channel that is
 * on. runStandardProtocol asks its questions first, then hands runOverFiles two callbacks that
 * share the workbook and a running column number. The file callback writes the regime and sends
 * the column back to 2. The channel callback recomputes the channel's values in modValue, writes
 * its block from there and moves the column on by the width returned.
 */
#include "reports/standardProtocol.h"

#include "core/modFormat.h"
#include "core/settingsText.h"
#include "platform/dialogs/dialogs.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "reports/folderProtocol.h"
#include "reports/protocolOutput.h"

#include <QDate>

namespace reports {

using spreadsheet::CellRef;

namespace {

// A type outside the list gives an empty text instead of an index out of range.
QString typeName(const MeasurementState &s, int32_t type)
{
    return type >= 0 && type < s.TypeNames.size() ? s.TypeNames[type] : QString();
}

} // namespace

void startStandardWorkbook(spreadsheet::Workbook &book)
{
    book.renameSheet(QStringLiteral("Лист") + QString::number(book.sheetCount()), QStringLiteral("Протокол"));
    // In the text format an entry such as "5/12" stays as written, where a general format could
    // turn it into a date.
    book.setTextFormat();
    book.selectCell({1, 1});
}

void writeStandardFile(spreadsheet::Workbook &book, int fileIndex, const QString &fileName, bool read,
                       const MeasurementState &s)
{
    // The same row as the channels' values: file 0 gives row 3, file 1 row 6. Channel blocks start
    // at column 2, so column 1 is free.
    const CellRef cell{3 * fileIndex + 3, 1};
    if (read)
        book.setValue(cell, s.Mode);
    book.addNote(cell, QStringLiteral("Файл: ") + fileName);
}

QString probeFrequencyLabel(float frequency, float found)
{
    // A found frequency of 0 means there is no peak to show, so 50 with 0 gives "50 Гц".
    return (found == 0 ? settingsText::singleText(frequency) : formatStandard(found)) + QStringLiteral(" Гц");
}

int writeStandardChannel(spreadsheet::Workbook &book, int fileIndex, int column, const MeasurementState &s,
                         int32_t ch)
{
    // File 2 takes rows 7, 8 and 9.
    const int top = 3 * fileIndex + 1, label = top + 1, value = top + 2;
    book.setValue({top, column}, s.Place(ch));
    book.setValue({label, column}, typeName(s, s.ChannelType(ch)));
    book.setValue({value, column}, s.Direct(ch));
    // Each case returns the width of its block, counting the first column; a smaller number would
    // let the next channel overwrite this one's last columns.
    switch (s.ChannelType(ch)) {
    case 0: { // runout
        book.setValue({label, column + 1}, QStringLiteral("0-20Гц"));
        book.setValue({value, column + 1}, volumeFieldText(s, ch, 1, true));
        book.setValue({label, column + 2}, QStringLiteral("1 гарм.(А)"));
        book.setValue({value, column + 2}, s.ProbeAmpl(0));
        book.setValue({label, column + 3}, QStringLiteral("1 гарм.(Ф)"));
        book.setValue({value, column + 3}, s.ProbePhase(0));
        book.setValue({label, column + 4}, QStringLiteral("Смещение"));
        const std::optional<double> offset = shaftOffset(s, ch); // none for Ku 0: an empty cell
        book.setValue({value, column + 4}, offset ? spreadsheet::valueText(*offset) : QString());
        return 5;
    }
    case 1: { // vibration: four bands, seven probe frequencies
        static const char16_t *const bands[] = {u"ОУ", u"0-1 Гц", u"1-30 Гц", u"30-200 Гц"};
        // The bands fill column + 1 to column + 4.
        for (int b = 0; b <= 3; ++b) {
            const CellRef at{value, column + 1 + b};
            book.setValue({label, at.column}, QString::fromUtf16(bands[b]));
            // The overall band's notes are spelled with a Latin C, the others with the Cyrillic С.
            const QString mean = b == 0 ? QStringLiteral("Cреднее") : QStringLiteral("Среднее");
            if (s.SignalParameterMax) {
                book.setValue(at, volumeFieldText(s, ch, b, true) + QLatin1Char('/') + volumeFieldText(s, ch, b, false));
                book.addNote(at, QStringLiteral("Максимальное/") + mean);
            } else {
                book.setValue(at, volumeFieldText(s, ch, b, false));
                book.addNote(at, mean);
            }
        }
        for (int k = 1; k <= 7; ++k) {
            const CellRef at{value, column + 4 + k};
            // A skipped probe leaves its column blank, so probe k stays at column + 4 + k and the
            // width stays 12.
            if (s.ProbeFreq(k, ch) == -1)
                continue;
            book.setValue({label, at.column}, probeFrequencyLabel(s.ProbeFreq(k, ch), s.ProbeFreqFound(k, ch)));
            // Amplitude 12 with phase 45 reads "12/45"; at zero amplitude a phase has no meaning,
            // hence the dash.
            book.setValue(at, s.ProbeAmpl(k) != 0
                                  ? QString::number(s.ProbeAmpl(k)) + QLatin1Char('/') + QString::number(s.ProbePhase(k))
                                  : QStringLiteral("0/-"));
            book.addNote(at, QStringLiteral("Амплитуда/Фаза"));
        }
        return 12;
    }
    case 3: { // tachometer mark
        book.setValue({label, column + 1}, QStringLiteral("n, об/мин"));
        book.addNote({label, column + 1}, QStringLiteral("Частота вращения"));
        // Speed and revolutions are taken from the record as a whole, not from ch.
        book.setValue({value, column + 1}, s.RotorSpeedText);
        book.setValue({label, column + 2}, QStringLiteral("N"));
        book.addNote({label, column + 2}, QStringLiteral("Количество оборотов"));
        book.setValue({value, column + 2}, recordRevolutions(s));
        return 3;
    }
    default:
        return 1;
    }
}

void runStandardProtocol(QWidget *owner)
{
    MeasurementState &s = modValue;
    if (s.ReportRunning || reportRefused())
        return;
    const QString title = QString::fromUtf16(kFolderProtocolTitle);
    if (s.PathFileData.isEmpty()) {
        // Called for what it tells the user; the list is not used, and the question below is not
        // asked.
        protocolFilesOrSay();
        return;
    }
    if (dialogs::MsgBox(QStringLiteral("Сформировать протокол?"), dialogs::vbYesNo + dialogs::vbExclamation, title) !=
        dialogs::vbYes)
        return;
    const std::optional<QStringList> files = protocolFilesOrSay();
    if (!files || !confirmReplaceData())
        return;
    // The last question: an empty path ends the command before the run scope or the workbook
    // exists.
    const QString target = askProtocolPath(defaultProtocolName(QStringLiteral("Протокол"), QDate::currentDate()));
    if (target.isEmpty())
        return;

    ReportRunScope running;
    spreadsheet::Workbook book;
    startStandardWorkbook(book);
    int column = 2;
    FolderRunSteps steps;
    steps.file = [&](int i, const QString &name, bool read) {
        writeStandardFile(book, i, name, read, modValue);
        column = 2;
    };
    steps.channel = [&](int i, int32_t ch) {
        // Returning before the column moves means a channel that is off leaves no gap.
        if (modValue.ChannelOn(ch) == 0)
            return;
        // Must come before the writing, which reads the recomputed values from the state. A runout
        // block at column 2 puts the next channel at 7, and a vibration block there puts the one
        // after at 19.
        recountReportChannel(ch);
        column += writeStandardChannel(book, i, column, modValue, ch);
    };
    // Cancelled or not, the rows written so far make the protocol.
    const bool whole = runOverFiles(dataFolderOf(s.PathFileData), *files, owner, steps);
    running.restoreViews();
    saveAndOpenProtocol(book, target, title, whole);
}

} // namespace reports
