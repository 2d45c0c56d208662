/*
 * Holds the report wizard's logic apart from its windows. runWizard walks the steps; the lists
 * chosen there are kept in MeasurementState through the store functions and read back by the
 * stored ones. writeProtocol then turns them into a sheet with one row per file and one column per
 * chosen parameter. Channels and parameters travel as their display texts: channelNumber parses a
 * channel string, and parameterValue looks a value up by name. Changing such a text therefore also
 * changes what the code recognises.
 */
#include "reports/reportWizard.h"

#include "core/modValue.h"
#include "platform/dialogs/language.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "reports/folderProtocol.h"
#include "reports/protocolOutput.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace wizard {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

int32_t lastChannel(const MeasurementState &s)
{
    return s.ChannelDifferential == 1 ? 16 : 32;
}

} // namespace

// ---- Texts ----

QString channelString(const MeasurementState &s, int32_t channel)
{
    static const char16_t *const prefixes[] = {u"Биение - ", u"Вибрация - ", u"Тензо - ", u"Отметчик - ", u"Виток - "};
    const int32_t type = s.ChannelType(channel);
    const QString prefix = type >= 0 && type <= 4 ? QString::fromUtf16(prefixes[type]) : QString();
    // The text before the number is seven characters long, which is where channelNumber starts
    // reading. writeProtocol also compares the whole string to tell whether a later file has the
    // same channel.
    return QStringLiteral("Канал №") + QStringLiteral("%1").arg(channel, 2, 10, QLatin1Char('0')) + QStringLiteral(": ") +
           prefix + s.Place(channel) + QStringLiteral(" - ") + s.Direct(channel);
}

int32_t channelNumber(const QString &text)
{
    bool ok = false;
    // "Канал №03: ..." gives "03" and so 3. A shorter or different text fails to convert, and a
    // number outside 1 to 32 also ends as 0.
    const int32_t n = text.mid(7, 2).toInt(&ok);
    return ok && n >= 1 && n <= 32 ? n : 0;
}

QStringList channelsOn(const MeasurementState &s)
{
    QStringList list;
    for (int32_t c = 1; c <= lastChannel(s); ++c)
        if (s.ChannelOn(c) != 0)
            list << channelString(s, c);
    return list;
}

QStringList parameterNames(int32_t type)
{
    // These names are keys as well as labels: parameterValue matches them letter for letter, so a
    // name changed here must be changed there too. Types without a case offer nothing.
    switch (type) {
    case 0:
        return {QStringLiteral("0-20 Гц"), QStringLiteral("1 гармоника (Амплитуда)"), QStringLiteral("1 гармоника (Фаза)"),
                QStringLiteral("Смещение")};
    case 1:
        return {QStringLiteral("ОУ (макс.)"),        QStringLiteral("ОУ (сред.)"),        QStringLiteral("0-1 Гц (макс.)"),
                QStringLiteral("0-1 Гц (сред.)"),    QStringLiteral("1-30 Гц (макс.)"),   QStringLiteral("1-30 Гц (сред.)"),
                QStringLiteral("30-200 Гц (макс.)"), QStringLiteral("30-200 Гц (сред.)")};
    case 3:
        return {QStringLiteral("Частота вращения"), QStringLiteral("Количество оборотов")};
    default:
        return {};
    }
}

QString parametersCaption(int32_t index, int32_t count)
{
    return QStringLiteral("Мастер протокола (Шаг 4/%1-%2)").arg(index).arg(count);
}

QString parametersInfo(const QString &channelString)
{
    return QStringLiteral("Выберите и отсортируйте необходимые параметры: ") + channelString;
}

QStringList chosenNames(const MeasurementState &s, int32_t j)
{
    QStringList names;
    if (j < 0 || j > 31)
        return names;
    // Row j has eleven slots, 0 to 10. storeParameters fills at most ten, so the empty slot after
    // the last name ends the list.
    for (int k = 0; k <= 10 && !s.ReportParams(j, k).isEmpty(); ++k)
        names << s.ReportParams(j, k);
    return names;
}

QString summaryText(const MeasurementState &s)
{
    QString text = QStringLiteral("Обрабатываемые файлы:") + kCrLf;
    for (const QString &file : storedFiles(s))
        text += file + kCrLf;
    text += kCrLf + QStringLiteral("Обрабатываемые каналы:") + kCrLf;
    const QStringList channels = storedChannels(s);
    for (const QString &channel : channels)
        text += channel + kCrLf;
    text += kCrLf + QStringLiteral("Обрабатываемые параметры:") + kCrLf;
    // j is the position in the chosen list, not the channel number; the parameter rows are stored
    // by that position.
    for (int j = 0; j < channels.size(); ++j) {
        text += channels[j] + kCrLf;
        for (const QString &name : chosenNames(s, j))
            text += name + QLatin1Char('\t');
        text += kCrLf + kCrLf;
    }
    return text + kCrLf;
}

QString channelCaption(const MeasurementState &s, int32_t channel)
{
    const int32_t type = s.ChannelType(channel);
    // A type without an entry in TypeNames leaves the middle part empty instead of reading past
    // the list.
    const QString typeName = type >= 0 && type < s.TypeNames.size() ? s.TypeNames[type] : QString();
    return s.Place(channel) + QStringLiteral(" - ") + typeName + QStringLiteral(" - ") + s.Direct(channel);
}

// ---- List steps ----

ListButtons listButtons(int count, int selected, bool nextOnEmpty)
{
    ListButtons b;
    const bool valid = selected >= 0 && selected < count;
    b.up = valid && selected > 0;
    b.down = valid && selected < count - 1;
    // Remove needs only a non-empty list, not a valid selection: removeEntry then deletes nothing
    // and selects the last entry.
    b.remove = count > 0;
    b.next = count > 0 || nextOnEmpty;
    return b;
}

int moveUp(QStringList &list, int selected)
{
    // The first entry, or a selection outside the list, leaves the list as it is and returns the
    // selection unchanged.
    if (selected <= 0 || selected >= list.size())
        return selected;
    list.swapItemsAt(selected - 1, selected);
    return selected - 1;
}

int moveDown(QStringList &list, int selected)
{
    if (selected < 0 || selected >= list.size() - 1)
        return selected;
    list.swapItemsAt(selected, selected + 1);
    return selected + 1;
}

int removeEntry(QStringList &list, int selected)
{
    if (list.isEmpty())
        return -1;
    if (selected >= 0 && selected < list.size())
        list.removeAt(selected);
    if (list.isEmpty())
        return -1;
    // From A, B, C, removing index 1 keeps 1, now C. Removing index 2 leaves 2 out of range, so
    // the new last entry, 1, is selected.
    return selected >= 0 && selected < list.size() ? selected : static_cast<int>(list.size()) - 1;
}

QString tooManyFilesText(int count)
{
    // "из" takes the genitive: "из 101 файла", "из 150 файлов".
    return QStringLiteral("В папке ") + dialogs::countText(count, u"файл", u"файла", u"файлов") +
           QStringLiteral(". Протокол составляется не более чем из ") +
           dialogs::countText(kMaxFiles, u"файла", u"файлов", u"файлов") +
           QStringLiteral(": выберите папку с меньшим числом файлов.");
}

void storeFiles(MeasurementState &s, const QStringList &files)
{
    const int n = std::min<int>(files.size(), kMaxFiles);
    // Writes all 101 slots, so no name from an earlier, longer list remains behind the new ones.
    // The bound goes with kMaxFiles; change them together.
    for (int i = 0; i <= 100; ++i)
        s.ReportFiles(i) = i < n ? files[i] : QString();
    s.ReportFileCount = n;
}

QStringList storedFiles(const MeasurementState &s)
{
    QStringList list;
    // The clamp keeps a count outside the array's range from indexing past it.
    for (int i = 0; i < std::clamp<int32_t>(s.ReportFileCount, 0, kMaxFiles); ++i)
        list << s.ReportFiles(i);
    return list;
}

void storeChannels(MeasurementState &s, const QStringList &channels)
{
    const int n = std::min<int>(channels.size(), 32);
    // As with the files, unused slots are emptied. The position i given to a channel here is the
    // row its parameters use.
    for (int i = 0; i <= 31; ++i)
        s.ReportChannels(i) = i < n ? channels[i] : QString();
    s.ReportChannelCount = n;
}

QStringList storedChannels(const MeasurementState &s)
{
    QStringList list;
    for (int i = 0; i < std::clamp<int32_t>(s.ReportChannelCount, 0, 32); ++i)
        list << s.ReportChannels(i);
    return list;
}

void storeParameters(MeasurementState &s, const QStringList &names)
{
    // ReportChannelIndex counts from 1 and is set by runWizard before step 4 is shown; the rows
    // count from 0.
    const int32_t j = s.ReportChannelIndex - 1;
    if (j < 0 || j > 31)
        return;
    // At most ten names are kept and further ones are dropped, which leaves slot 10 empty as the
    // end mark chosenNames stops at.
    const int n = std::min<int>(names.size(), 10);
    for (int k = 0; k <= 10; ++k)
        s.ReportParams(j, k) = k < n ? names[k] : QString();
}

// ---- The loop ----

bool runWizard(MeasurementState &s, const std::function<Outcome(Step)> &show, const std::function<bool()> &confirm)
{
    // Every step starts with both flags cleared, so a window never sees those of the step before.
    // The loop itself goes by the returned Outcome alone.
    auto showStep = [&](Step step) {
        s.WizardOK = false;
        s.WizardBack = false;
        return show(step);
    };
    Step step = Step::Files;
    int32_t channel = 1; // step 4's position in the chosen channels
    for (;;) {
        if (step == Step::SelectParameters) {
            // The count is read again on each pass. With two channels, position runs 1, 2, and at
            // 3 the loop moves on to Confirm; with none, 1 is already past the end and step 4 is
            // not shown.
            const int32_t n = s.ReportChannelCount;
            if (channel > n) {
                step = Step::Confirm;
                continue;
            }
            s.ReportChannelIndex = channel;
            const Outcome o = showStep(step);
            if (o == Outcome::Cancel)
                return false;
            if (o == Outcome::Back) {
                if (channel == 1)
                    step = Step::SelectChannels;
                else
                    --channel;
            } else {
                ++channel;
            }
            continue;
        }
        const Outcome o = showStep(step);
        if (o == Outcome::Cancel)
            return false;
        switch (step) {
        case Step::Files:
            step = Step::SelectFiles; // step 1 has no Back
            break;
        case Step::SelectFiles:
            step = o == Outcome::Back ? Step::Files : Step::SelectChannels;
            break;
        case Step::SelectChannels:
            step = o == Outcome::Back ? Step::SelectFiles : Step::SelectParameters;
            // Reset on both ways out, so step 4 always begins with the first channel after the
            // channel list was shown.
            channel = 1;
            break;
        case Step::Confirm:
            if (o == Outcome::Next) {
                // Without a confirm callback, Next is enough to finish. Cancel on this page has
                // already returned false above.
                if (!confirm || confirm())
                    return true;
                break; // no file chosen: the confirmation page again
            }
            step = Step::SelectParameters;
            channel = 1;
            break;
        // Handled at the top of the loop before the switch; the case only completes the list of
        // steps.
        case Step::SelectParameters:
            break;
        }
    }
}

// ---- The protocol ----

QString askProtocolFile(const MeasurementState &s, const QDate &date)
{
    // The empty second argument means no path is refused: samePath never matches an empty one.
    return reports::askProtocolPath(reports::defaultProtocolName(QStringLiteral("Протокол"), date), QString(),
                                    s.ReportFolder);
}

QString parameterValue(const MeasurementState &s, const QString &name, int32_t channel)
{
    using spreadsheet::valueText;
    struct Band {
        const char16_t *name;
        bool max;
        int band;
    };
    // Each row gives the name, whether the maximum or the mean is read, and the band index. "0-20
    // Гц" and "0-1 Гц (макс.)" both read the maximum of band 1.
    static const Band bands[] = {
        {u"0-20 Гц", true, 1},           {u"ОУ (макс.)", true, 0},         {u"ОУ (сред.)", false, 0},
        {u"0-1 Гц (макс.)", true, 1},    {u"0-1 Гц (сред.)", false, 1},    {u"1-30 Гц (макс.)", true, 2},
        {u"1-30 Гц (сред.)", false, 2},  {u"30-200 Гц (макс.)", true, 3}, {u"30-200 Гц (сред.)", false, 3},
    };
    for (const Band &b : bands)
        if (name == QStringView(b.name))
            return volumeFieldText(s, channel, b.band, b.max);
    if (name == u"1 гармоника (Амплитуда)")
        return valueText(s.ProbeAmpl(0));
    if (name == u"1 гармоника (Фаза)")
        return valueText(s.ProbePhase(0));
    if (name == u"Смещение") {
        // No sensitivity: no offset, rather than an infinite one.
        const std::optional<double> offset = shaftOffset(s, channel);
        return offset ? valueText(*offset) : QString();
    }
    if (name == u"Частота вращения")
        return s.RotorSpeedText;
    if (name == u"Количество оборотов")
        return valueText(recordRevolutions(s));
    return {};
}

bool writeProtocol(MeasurementState &s, spreadsheet::Workbook &book, const ProtocolIo &io)
{
    using spreadsheet::CellRef;
    // Finds the sheet by its default name: in a workbook with one sheet, "Лист1" becomes
    // "Протокол".
    book.renameSheet(QStringLiteral("Лист") + QString::number(book.sheetCount()), QStringLiteral("Протокол"));
    book.setTextFormat();
    book.selectCell({1, 1});

    const QStringList channels = storedChannels(s);
    const QStringList files = storedFiles(s);
    // Collected once, before a file is loaded, so that headings and all rows share one column
    // layout.
    std::vector<QStringList> names;
    for (int j = 0; j < channels.size(); ++j)
        names.push_back(chosenNames(s, j));

    // Headings from the channel table in memory (the first file's).
    int column = 2;
    for (int j = 0; j < channels.size(); ++j) {
        const int32_t n = channelNumber(channels[j]);
        // The caption does not advance the column, so it stands above its channel's first name.
        // With three names and then two, the captions fall in columns 2 and 5.
        if (n != 0)
            book.setValue(CellRef{1, column}, channelCaption(s, n));
        for (const QString &name : names[size_t(j)])
            book.setValue(CellRef{2, column++}, name);
    }

    const int total = int(files.size() * channels.size());
    for (int i = 0; i < files.size(); ++i) {
        // Without a loadFile callback every file counts as not read.
        const bool read = io.loadFile && io.loadFile(QDir(s.ReportFolder).filePath(files[i]));
        const CellRef regime{i + 3, 1};
        // After a failed read s still holds the previous file's data, so its regime must not be
        // written in this row.
        if (read)
            book.setValue(regime, s.Mode);
        book.addNote(regime, QStringLiteral("Файл: ") + files[i]);
        column = 2;
        for (int j = 0; j < channels.size(); ++j) {
            const QStringList &chosen = names[size_t(j)];
            const int32_t n = channelNumber(channels[j]);
            // Besides being on, the channel must give the same string as when it was chosen: a
            // file in which its type, place or direction differs gets no values. The columns are
            // skipped all the same, so the channels after it stay under their headings.
            if (!read || n == 0 || s.ChannelOn(n) != 1 || channelString(s, n) != channels[j]) {
                column += int(chosen.size());
            } else if (!chosen.isEmpty()) {
                // Must come before the values are read, since the probe values hold one channel at
                // a time. A channel without chosen names skips this work.
                if (io.recount)
                    io.recount(n);
                for (const QString &name : chosen) {
                    const QString value = parameterValue(s, name, n);
                    // An empty value leaves the cell untouched, but the column still advances,
                    // which keeps the next value under its own name.
                    if (!value.isEmpty())
                        book.setValue(CellRef{i + 3, column}, value);
                    ++column;
                }
            }
            // Asked after each channel, including skipped ones, and before progress is reported,
            // so a cancelled run reports no further step.
            if (io.cancelled && io.cancelled())
                return false;
            if (io.progress)
                io.progress(std::min(total, int(channels.size()) * i + j + 1), total);
        }
    }
    return true;
}

} // namespace wizard
