// The report wizard: its loop over step outcomes, its step windows (offscreen), the protocol it
// writes into the workbook, and the whole command with the save dialog, the wait window and the
// opened protocol.
#include "core/modLookup.h"
#include "core/modValue.h"
#include "platform/settings/settings.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "reports/frmReportWizard.h"
#include "reports/frmWait.h"
#include "reports/protocolOutput.h"
#include "reports/reportWizard.h"
#include "reports/standardProtocol.h"
#include "shell/commandTable.h"
#include "shell/modRecount.h"
#include "views/signal/parameterBar.h"
#include "tests/datafiles/fixtures.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempSettingsStore.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <utility>

using namespace wizard;
using spreadsheet::CellRef;

namespace {

// One row of a channel table. n is the channel number, counted from 1. Of the types used here, 0,
// 1 and 3 have a name that shows up in the channel's text, while 5 leaves the type out.
struct Channel {
    int32_t n;
    int32_t type;
    QString place;
    QString direct;
};

// The channel table of a data file as the reader would leave it.
void loadTable(const std::vector<Channel> &channels, int32_t differential = 0)
{
    MeasurementState &s = modValue;
    // All 32 channels are switched off and blanked first, so nothing of a table loaded earlier
    // stays on beside the new one.
    for (int32_t c = 1; c <= 32; ++c) {
        s.ChannelOn(c) = 0;
        s.ChannelType(c) = 1;
        s.Place(c).clear();
        s.Direct(c).clear();
    }
    for (const Channel &c : channels) {
        s.ChannelOn(c.n) = 1;
        s.ChannelType(c.n) = c.type;
        s.Place(c.n) = c.place;
        s.Direct(c.n) = c.direct;
    }
    s.ChannelDifferential = differential;
}

// Data files that exist only as the state their reading leaves: by file name, the channel table,
// the regime and the values each channel's recompute gives (VolumeFieldMax(0) = base + channel).
class FakeFiles {
public:
    // The callbacks hold a pointer to this object, so it must stay in place and alive while the
    // host can call them; the destructor takes them out again.
    FakeFiles()
    {
        reports::reportHost().openFile = [this] {
            // Only the file name is looked up, so "/data/a.vnx" and "a.vnx" in a temporary folder
            // find the same entry.
            const QString name = QFileInfo(modValue.PathFileData).fileName();
            // Noted before the lookup, so a refused file shows up in the list as well.
            opened << name;
            const auto f = files.find(name);
            if (f == files.end())
                return false; // refused: the state stays
            loadTable(f->second.channels);
            modValue.Mode = f->second.mode;
            base = f->second.base;
            // The hook runs last and sees the state of the finished read. It is optional, and
            // calling an empty std::function would throw.
            if (f->second.onOpen)
                f->second.onOpen();
            return true;
        };
        // Gives each channel and band its own value, so a cell shows where it came from. With base
        // 1000, channel 2 has the maximum 1020 in band 0 and 1021 in band 1, and the mean 1120 in
        // band 0.
        reports::reportHost().recountChannel = [this](int32_t ch) {
            recounted << ch;
            for (int b = 0; b <= 3; ++b) {
                modValue.VolumeFieldMax(b) = base + ch * 10 + b;
                modValue.VolumeFieldMean(b) = base + ch * 10 + b + 100;
            }
        };
    }
    ~FakeFiles() { reports::reportHost() = reports::ReportHost(); }

    struct File {
        std::vector<Channel> channels;
        QString mode;
        int32_t base = 0;
        std::function<void()> onOpen;
    };
    std::map<QString, File> files;
    QStringList opened;
    QList<int32_t> recounted;
    // Belongs to the file last opened with success; a refused file leaves it as it was.
    int32_t base = 0;
};

// Fills the stored choices directly, as if steps 1 to 4 had been gone through. params holds one
// list of names per chosen channel, in the order of the channels.
void choose(const QStringList &files, const QStringList &channels, const std::vector<QStringList> &params)
{
    modValue.ReportFolder = QStringLiteral("/data");
    storeFiles(modValue, files);
    storeChannels(modValue, channels);
    for (size_t j = 0; j < params.size(); ++j) {
        // storeParameters writes to the channel that ReportChannelIndex points at, which counts
        // from 1 while params counts from 0. The index is left on the last channel stored.
        modValue.ReportChannelIndex = int32_t(j + 1);
        storeParameters(modValue, params[j]);
    }
}

// Row and column count from 1. A cell that was not written reads as an empty text, which the tests
// use to check for gaps.
QString cell(const spreadsheet::Workbook &book, int row, int column)
{
    return book.text(CellRef{row, column});
}

} // namespace

class ReportWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetMeasurementState();
        // Comes after the reset; the revolution count test repeats this pair in the same order for
        // its second fresh start.
        InitLookupTables();
    }
    void TearDown() override
    {
        frmWait::Unload();
        // Tests put lambdas into the host that refer to their locals, so it is emptied once the
        // body has ended, also when a failed ASSERT ended it early.
        reports::reportHost() = reports::ReportHost();
        resetMeasurementState();
    }
    TempSettingsStore store;
};

// ---- The loop ----

namespace {

// Leaves the steps as `script` says (Cancel once it runs out), noting each shown step in `visited`
// ("1" to "5", step 4 as "4/channel").
std::function<Outcome(Step)> scriptedSteps(std::deque<Outcome> &script, QStringList &visited)
{
    // Both arguments are held by reference and must outlive the returned function. The script is
    // used up as it runs, so each run of the wizard needs its own.
    return [&script, &visited](Step step) {
        visited << (step == Step::SelectParameters ? QStringLiteral("4/%1").arg(modValue.ReportChannelIndex)
                                                   : QString::number(int(step)));
        // Cancel ends the loop when the script is too short; taking the front of an empty deque
        // would be undefined.
        if (script.empty())
            return Outcome::Cancel;
        const Outcome o = script.front();
        script.pop_front();
        return o;
    };
}

} // namespace

TEST_F(ReportWizard, LoopFollowsTheOutcomes)
{
    using O = Outcome;
    struct Case {
        const char *what;
        int32_t channels;
        std::vector<O> outcomes; // the script; Cancel once it runs out
        QStringList visited;     // "step" or "4/channel"
        bool confirmed;
    };
    // Traced for Back on channel 3 of 5: three Next lead through steps 1 to 3, two more through
    // channels 1 and 2, Back on channel 3 shows channel 2, and Next returns to channel 3. There
    // the script is empty, so Cancel ends the run unconfirmed.
    const Case cases[] = {
        {"straight through", 2, {O::Next, O::Next, O::Next, O::Next, O::Next, O::Next}, {"1", "2", "3", "4/1", "4/2", "5"}, true},
        {"Back at step 5 goes to step 4 for the first channel", 2,
         {O::Next, O::Next, O::Next, O::Next, O::Next, O::Back, O::Next, O::Next, O::Next},
         {"1", "2", "3", "4/1", "4/2", "5", "4/1", "4/2", "5"}, true},
        {"Back on channel 3 of 5 shows channel 2", 5, {O::Next, O::Next, O::Next, O::Next, O::Next, O::Back, O::Next},
         {"1", "2", "3", "4/1", "4/2", "4/3", "4/2", "4/3"}, false},
        {"Back on channel 1 goes to step 3", 2, {O::Next, O::Next, O::Next, O::Back, O::Next},
         {"1", "2", "3", "4/1", "3", "4/1"}, false},
        {"3 -> 2 -> 1 and forward again", 1, {O::Next, O::Next, O::Back, O::Back, O::Next, O::Next, O::Next},
         {"1", "2", "3", "2", "1", "2", "3", "4/1"}, false},
        {"Cancel at step 1", 1, {}, {"1"}, false},
        {"Cancel at step 5", 1, {O::Next, O::Next, O::Next, O::Next, O::Cancel}, {"1", "2", "3", "4/1", "5"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The loop takes the number of step 4 pages from this count; no channel list is needed.
        modValue.ReportChannelCount = c.channels;
        std::deque<O> script(c.outcomes.begin(), c.outcomes.end());
        QStringList visited;
        const auto steps = scriptedSteps(script, visited);
        const bool confirmed = runWizard(modValue, [&](Step step) {
            // The step windows report through these two flags, so the loop has to clear them
            // before it shows a step. One left over from the step before would count as an answer
            // to this one.
            EXPECT_FALSE(modValue.WizardOK);
            EXPECT_FALSE(modValue.WizardBack);
            return steps(step);
        });
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(confirmed, c.confirmed);
    }
}

TEST_F(ReportWizard, OkOnStepFiveAsksWhereTheProtocolGoesAndCancelThereShowsStepFiveAgain)
{
    using O = Outcome;
    modValue.ReportChannelCount = 1;
    // OK; Cancel in the save dialog; Back; forward to step 5 again; OK; a file is chosen.
    std::deque<O> script{O::Next, O::Next, O::Next, O::Next, O::Next, O::Next, O::Back, O::Next, O::Next};
    // The answers of the save dialog: cancelled twice, then a file is chosen. Each refusal leads
    // back to step 5 and not to the start of the wizard.
    std::deque<bool> chosen{false, false, true};
    QStringList visited;
    const bool confirmed = runWizard(
        modValue, scriptedSteps(script, visited),
        [&] {
            // Noted in the same list as the steps, so the comparison also covers when the question
            // comes.
            visited << QStringLiteral("file");
            const bool answer = chosen.front();
            chosen.pop_front();
            return answer;
        });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(visited, (QStringList{"1", "2", "3", "4/1", "5", "file", "5", "file", "5", "4/1", "5", "file"}));
    EXPECT_TRUE(script.empty());
    EXPECT_TRUE(chosen.empty());

    // Never asked when the wizard ends before its confirmation.
    int asked = 0;
    // The callback would both count and confirm, so a single stray call would fail the two checks.
    EXPECT_FALSE(runWizard(
        modValue, [](Step step) { return step == Step::Confirm ? O::Cancel : O::Next; }, [&] { return ++asked > 0; }));
    EXPECT_EQ(asked, 0);
}

// ---- Texts ----

TEST_F(ReportWizard, ChannelStringsAndParameterNames)
{
    // Given out of order on purpose: channelsOn must list them by number, 3, 7, 12, whatever the
    // order of loading.
    loadTable({{3, 0, "Подшипник", "верх"}, {12, 5, "Подшипник", "верх"}, {7, 3, "Вал", "ось"}});
    EXPECT_EQ(channelString(modValue, 3), "Канал №03: Биение - Подшипник - верх");
    EXPECT_EQ(channelString(modValue, 12), "Канал №12: Подшипник - верх");
    EXPECT_EQ(channelString(modValue, 7), "Канал №07: Отметчик - Вал - ось");
    // channelNumber reads the number back out of the text; the wizard stores its channels as these
    // texts, so the two functions have to agree on the format.
    EXPECT_EQ(channelNumber(channelString(modValue, 12)), 12);
    EXPECT_EQ(channelsOn(modValue), (QStringList{channelString(modValue, 3), channelString(modValue, 7),
                                                 channelString(modValue, 12)}));
    EXPECT_EQ(channelCaption(modValue, 3), "Подшипник - Биение - верх");

    EXPECT_EQ(parameterNames(0), (QStringList{"0-20 Гц", "1 гармоника (Амплитуда)", "1 гармоника (Фаза)", "Смещение"}));
    EXPECT_EQ(parameterNames(1).size(), 8);
    EXPECT_EQ(parameterNames(1).last(), "30-200 Гц (сред.)");
    EXPECT_EQ(parameterNames(3), (QStringList{"Частота вращения", "Количество оборотов"}));
    // A type without names gives an empty list, which step 4 shows as an empty page and the
    // protocol as a channel without columns.
    for (int type : {2, 4, 5, 9})
        EXPECT_TRUE(parameterNames(type).isEmpty()) << type;
    EXPECT_EQ(parametersCaption(2, 5), "Мастер протокола (Шаг 4/2-5)");

    // A differential first file: channels 1..16 only.
    std::vector<Channel> all;
    // All 32 channels are switched on, so the limit to 16 can only come from the differential
    // flag.
    for (int32_t c = 1; c <= 32; ++c)
        all.push_back({c, 1, "ВГП", "ВБ"});
    loadTable(all, 1);
    EXPECT_EQ(channelsOn(modValue).size(), 16);
    EXPECT_EQ(channelNumber(channelsOn(modValue).last()), 16);
}

TEST_F(ReportWizard, SummaryLineByLine)
{
    loadTable({{1, 0, "ВГП", "ВБ"}, {2, 5, "НГП", "ЛБ"}});
    choose({"a.vnx", "b.vnx"}, {channelString(modValue, 1), channelString(modValue, 2)},
           {{"Смещение", "0-20 Гц"}, {}});
    // Built after the choices are stored, because the window takes its text from the state when it
    // is created.
    frmReport05OK step;
    const QStringList lines = summaryText(modValue).split("\r\n");
    // Each name is followed by a tab, so a line of names also ends with one. A channel without
    // names still gets its line, left empty.
    EXPECT_EQ(lines, (QStringList{"Обрабатываемые файлы:", "a.vnx", "b.vnx", "", "Обрабатываемые каналы:",
                                  "Канал №01: Биение - ВГП - ВБ", "Канал №02: НГП - ЛБ", "", "Обрабатываемые параметры:",
                                  "Канал №01: Биение - ВГП - ВБ", "Смещение\t0-20 Гц\t", "", "Канал №02: НГП - ЛБ", "",
                                  "", "", ""}));
    // The text box hands its lines back with "\n", while the summary is built with "\r\n".
    EXPECT_EQ(step.txtInfo->toPlainText(), summaryText(modValue).replace("\r\n", "\n"));
    EXPECT_EQ(step.windowTitle(), "Мастер протокола");
}

// Step 5 with 32 channels, all their parameters and several files: every line fits the box (it
// never scrolls sideways), and the first lines stand at the box's left edge, also after a click on
// the box's bottom strip, where the step before has its "Далее >" button and a sideways scroll bar
// took a stray second click. Checked at the page's size and at a narrower one.
TEST_F(ReportWizard, StepFivePaintsItsWholeSummary)
{
    std::vector<Channel> all;
    for (int32_t c = 1; c <= 32; ++c)
        all.push_back({c, 1, "Верхний генераторный подшипник", "Нижний бьеф, правый берег"});
    loadTable(all);
    // Each of the 32 channels gets the eight names of type 1, which makes the line of names far
    // wider than the box unless it wraps.
    choose({"a.vnx", "b.vnx", "c.vnx", "d.vnx", "e.vnx"}, channelsOn(modValue),
           std::vector<QStringList>(32, parameterNames(1)));
    // Text pixels (darker than mid-grey) in the first line of the box, near its left edge.
    auto firstLineInked = [](QPlainTextEdit *box) {
        // Only the viewport is grabbed, so the frame and the scroll bars add no dark pixels to the
        // count.
        const QImage picture = box->viewport()->grab().toImage();
        const int lineHeight = box->fontMetrics().lineSpacing();
        int inked = 0;
        for (int y = 0; y < std::min(picture.height(), lineHeight + 6); ++y)
            for (int x = 0; x < std::min(picture.width(), 60); ++x)
                inked += qGray(picture.pixel(x, y)) < 128;
        return inked;
    };
    // Width 0 stands for the page's own size.
    for (const int width : {0, 420}) {
        SCOPED_TRACE(width);
        frmReport05OK step;
        if (width > 0)
            step.resize(width, step.height());
        step.show();
        // The layout is settled only once the window is shown; before that, neither the scroll
        // range nor the picture would tell anything about the wrapped text.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&step));
        QPlainTextEdit *box = step.txtInfo;
        EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0) << "no line wider than the box";
        EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
        EXPECT_GT(firstLineInked(box), 20) << "the first line drawn from the left edge";
        // A second click meant for the step before lands on the box's bottom strip.
        const QPoint strip(box->width() * 3 / 4, box->height() - box->fontMetrics().height() / 2);
        // Finds the widget that really lies at this point, be it the text area or a scroll bar, so
        // that the clicks go where a user's would.
        QWidget *under = step.childAt(box->mapTo(&step, strip));
        ASSERT_NE(under, nullptr);
        // A double click and a single one follow each other at the same spot; the position is
        // translated into the coordinates of the widget that was hit.
        QTest::mouseDClick(under, Qt::LeftButton, {}, under->mapFrom(box, strip));
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(box, strip));
        QCoreApplication::processEvents();
        EXPECT_EQ(box->horizontalScrollBar()->value(), 0);
        EXPECT_GT(firstLineInked(box), 20) << "still drawn after the stray click";
    }
}

// ---- The steps ----

TEST_F(ReportWizard, StepOneTakesEveryFileOfTheFolderUpTo101)
{
    QTemporaryDir dir;
    frmReport01Files step;
    EXPECT_EQ(step.windowTitle(), "Мастер протокола (Шаг 1)");
    EXPECT_EQ(step.cmbTypeFiles->currentText(), "Файлы Varnetrix (*.vnx)");
    step.setFolder(dir.path());
    {
        ScriptedDialogs boxes;
        // The folder is still empty, so Next shows this box and the step stays open with WizardOK
        // unset.
        boxes.expectMessage("Отсутствуют файлы для формирования протокола!");
        step.cmbNext_Click();
        EXPECT_EQ(boxes.messages()[0].title, "Мастер протокола");
        EXPECT_EQ(boxes.messages()[0].icon(), dialogs::vbExclamation);
        EXPECT_FALSE(modValue.WizardOK);
    }
    auto touch = [&](const QString &name) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // Makes 101 files from the last number to the first, the odd ones with a capital letter.
    // Neither the order of creation nor a sort that minds the case would give the order expected
    // below.
    for (int i = 100; i >= 0; --i)
        touch(QStringLiteral("%1 %2.vnx").arg(i % 2 ? "Замер" : "замер").arg(i, 3, 10, QLatin1Char('0')));
    // Left out by the *.vnx filter, so the count is exactly at the limit of 101, which is still
    // accepted.
    touch("notes.txt");
    step.setFolder(dir.path());
    step.cmbNext_Click();
    EXPECT_TRUE(modValue.WizardOK);
    EXPECT_EQ(modValue.ReportFileCount, 101);
    EXPECT_EQ(QDir(modValue.ReportFolder), QDir(dir.path()));
    EXPECT_EQ(modValue.ReportFiles(0), "замер 000.vnx");
    EXPECT_EQ(modValue.ReportFiles(1), "Замер 001.vnx") << "letter case aside, in name order";
    EXPECT_EQ(modValue.ReportFiles(100), "замер 100.vnx");

    // No wizard loop runs here to clear the flag between two presses of Next.
    modValue.WizardOK = false;
    step.cmbTypeFiles->setCurrentIndex(1); // all files: 102
    ScriptedDialogs boxes;
    boxes.expectMessage("101");
    step.cmbNext_Click();
    EXPECT_FALSE(modValue.WizardOK);
    EXPECT_EQ(modValue.ReportFileCount, 101) << "nothing taken";
    EXPECT_EQ(boxes.messages()[0].text, tooManyFilesText(102));
    // The count and the limit with their nouns in the forms they take.
    EXPECT_EQ(tooManyFilesText(102), "В папке 102 файла. Протокол составляется не более чем из 101 файла: "
                                     "выберите папку с меньшим числом файлов.");
    // The noun follows the last digits: 102 takes the form for 2 to 4, 111 the plural used for 11
    // to 14, and 121 the singular.
    EXPECT_TRUE(tooManyFilesText(111).startsWith("В папке 111 файлов."));
    EXPECT_TRUE(tooManyFilesText(121).startsWith("В папке 121 файл."));
}

TEST_F(ReportWizard, ListStepsMoveAndRemoveAndTheirButtons)
{
    loadTable({{1, 0, "ВГП", "ВБ"}, {2, 1, "НГП", "ЛБ"}, {5, 5, "ГП", "ПБ"}});
    choose({"a.vnx", "b.vnx", "c.vnx"}, channelsOn(modValue), {});
    frmReport02SelectFiles files;
    EXPECT_EQ(files.windowTitle(), "Мастер протокола (Шаг 2)");
    EXPECT_EQ(files.lstList->currentRow(), 0);
    EXPECT_FALSE(files.cmdUp->isEnabled());
    EXPECT_TRUE(files.cmdDown->isEnabled());
    // The selection moves along with its entry, so two clicks carry "a.vnx" from row 0 to row 2,
    // where Down has nowhere left to go and is disabled.
    files.cmdDown_Click();
    files.cmdDown_Click();
    EXPECT_EQ(files.lstList->currentRow(), 2);
    EXPECT_FALSE(files.cmdDown->isEnabled());
    // Steps 2 and 3 store the list on each click, without waiting for Next.
    EXPECT_EQ(storedFiles(modValue), (QStringList{"b.vnx", "c.vnx", "a.vnx"}));
    files.cmdUp_Click();
    EXPECT_EQ(storedFiles(modValue), (QStringList{"b.vnx", "a.vnx", "c.vnx"}));

    frmReport03SelectChannels channels;
    // Removing the last of three rows selects row 1; removing that one leaves only channel 1.
    channels.lstList->setCurrentRow(2);
    channels.cmdRemove_Click();
    EXPECT_EQ(channels.lstList->currentRow(), 1) << "the new last entry";
    channels.cmdRemove_Click();
    EXPECT_EQ(modValue.ReportChannelCount, 1);
    EXPECT_EQ(modValue.ReportChannels(0), channelString(modValue, 1));
    EXPECT_TRUE(channels.cmbNext->isEnabled());
    channels.cmdRemove_Click();
    EXPECT_EQ(modValue.ReportChannelCount, 0);
    EXPECT_FALSE(channels.cmdRemove->isEnabled());
    // A protocol needs at least one channel, so Next is disabled, while Previous and Cancel still
    // let the user leave the step.
    EXPECT_FALSE(channels.cmbNext->isEnabled());
    EXPECT_TRUE(channels.cmdPrevious->isEnabled());
    EXPECT_TRUE(channels.cmdCancel->isEnabled());

    // Opening empty: step 3 without Next; step 4 of a channel without parameters keeps it.
    frmReport03SelectChannels none;
    EXPECT_FALSE(none.cmbNext->isEnabled());
    EXPECT_FALSE(none.cmdRemove->isEnabled());
    choose({"a.vnx"}, channelsOn(modValue), {});
    // The third chosen channel is number 5, whose type has no parameters. Here an empty list does
    // not block Next, or the wizard could not get past this channel.
    modValue.ReportChannelIndex = 3;
    frmReport04SelectParameters voltage;
    EXPECT_EQ(voltage.lstList->count(), 0);
    EXPECT_TRUE(voltage.cmbNext->isEnabled());
    voltage.cmbNext_Click();
    // chosenNames counts channels from 0, ReportChannelIndex from 1, so 2 and 3 mean the same
    // channel.
    EXPECT_TRUE(chosenNames(modValue, 2).isEmpty());

    // Step 4 swaps in the list only, always starts from the full offer, and stores on Next.
    modValue.ReportChannelIndex = 2;
    // A choice of one name is stored beforehand to show that the page ignores it and offers all
    // eight names again.
    storeParameters(modValue, {"ОУ (макс.)"});
    modValue.ReportChannelCount = 5; // the caption's count
    frmReport04SelectParameters vibration;
    EXPECT_EQ(vibration.windowTitle(), "Мастер протокола (Шаг 4/2-5)");
    EXPECT_EQ(vibration.lblInfo->text(), "Выберите и отсортируйте необходимые параметры: " + channelString(modValue, 2));
    EXPECT_EQ(vibration.entries(), parameterNames(1));
    // Row 0 goes below row 1, then the entry in row 2 is taken out. The expected list further down
    // is made with the same two changes.
    vibration.cmdDown_Click();
    vibration.lstList->setCurrentRow(2);
    vibration.cmdRemove_Click();
    EXPECT_EQ(chosenNames(modValue, 1), QStringList{"ОУ (макс.)"}) << "nothing stored before Next";
    vibration.cmbNext_Click();
    QStringList expected = parameterNames(1);
    expected.swapItemsAt(0, 1);
    expected.removeAt(2);
    EXPECT_EQ(chosenNames(modValue, 1), expected);
    EXPECT_TRUE(modValue.WizardOK);
    EXPECT_FALSE(modValue.WizardBack);
}

TEST_F(ReportWizard, StepTwoOpensTheFirstFileAndTakesItsChannels)
{
    FakeFiles data;
    data.files["a.vnx"] = {{{1, 0, "ВГП", "ВБ"}, {2, 1, "НГП", "ЛБ"}}, "Холостой ход", 0, {}};
    data.files["b.vnx"] = {{{4, 3, "Вал", "ось"}}, "Нагрузка", 0, {}};
    // The first file is one that the fake files do not know, so opening it is refused.
    choose({"missing.vnx", "a.vnx", "b.vnx"}, {}, {});
    {
        frmReport02SelectFiles step;
        step.cmbNext_Click();
        EXPECT_FALSE(modValue.WizardOK) << "a refused first file keeps step 2 open";
        EXPECT_EQ(data.opened, QStringList{"missing.vnx"});
        // Removes the selected first row, so "a.vnx" moves up and becomes the file whose channels
        // are read.
        step.cmdRemove_Click();
        step.cmbNext_Click();
        EXPECT_TRUE(modValue.WizardOK);
        EXPECT_EQ(storedChannels(modValue), (QStringList{"Канал №01: Биение - ВГП - ВБ", "Канал №02: Вибрация - НГП - ЛБ"}));
    }
    // Back from step 3 and forward with another first file: that file's channels, afresh.
    modValue.WizardOK = false;
    frmReport02SelectFiles again;
    // Puts "b.vnx" first. The new order is already stored by the click, so it survives leaving the
    // step with Previous.
    again.cmdDown_Click();
    again.cmdPrevious_Click();
    EXPECT_TRUE(modValue.WizardBack);
    frmReport02SelectFiles next;
    next.cmbNext_Click();
    EXPECT_EQ(data.opened.last(), "b.vnx");
    // The channels of the new first file replace the stored ones; nothing of "a.vnx" is kept.
    EXPECT_EQ(storedChannels(modValue), QStringList{"Канал №04: Отметчик - Вал - ось"});
}

// ---- The protocol ----

TEST_F(ReportWizard, ParameterValues)
{
    MeasurementState &s = modValue;
    // The values all differ, so a name that read the wrong field would show it. Band 1 is behind
    // both "0-20 Гц" and "0-1 Гц (макс.)".
    s.VolumeFieldMax(1) = 37;
    s.VolumeFieldMean(3) = 12;
    s.ProbeAmpl(0) = 55;
    s.ProbePhase(0) = 271;
    s.RotorSpeedText = "166,7 об/мин";
    s.NumberRotorRecord = 17;
    // Zero means that the samples were not cut. This state has no tachometer marks either, so the
    // count comes from NumberRotorRecord; once a cut is set, its own count wins.
    s.NumberRotorCut = 0;
    s.ChannelZeroCode(4) = 0;
    s.KS(4) = 600;
    s.Ku(4) = 8;
    s.AccountOffset = true;
    EXPECT_EQ(parameterValue(s, "0-20 Гц", 4), "37");
    EXPECT_EQ(parameterValue(s, "0-1 Гц (макс.)", 4), "37");
    EXPECT_EQ(parameterValue(s, "30-200 Гц (сред.)", 4), "12");
    EXPECT_EQ(parameterValue(s, "1 гармоника (Амплитуда)", 4), "55");
    EXPECT_EQ(parameterValue(s, "1 гармоника (Фаза)", 4), "271");
    EXPECT_EQ(parameterValue(s, "Частота вращения", 4), "166,7 об/мин");
    EXPECT_EQ(parameterValue(s, "Количество оборотов", 4), "17");
    s.NumberRotorCut = 12;
    EXPECT_EQ(parameterValue(s, "Количество оборотов", 4), "12");
    EXPECT_EQ(parameterValue(s, "Смещение", 4), "-94") << "(0 - 600) * 1,25 / 8 = -93,75, the next whole number below";
    // Without AccountOffset the 600 is not subtracted: 100 * 1,25 / 8 = 15,625, and the next whole
    // number below is 15.
    s.AccountOffset = false;
    s.ChannelZeroCode(4) = 100;
    EXPECT_EQ(parameterValue(s, "Смещение", 4), "15");
    s.Ku(4) = 0;
    EXPECT_EQ(parameterValue(s, "Смещение", 4), "") << "no sensitivity: no offset";
}

TEST_F(ReportWizard, ProtocolSheet)
{
    FakeFiles data;
    const std::vector<Channel> table = {{1, 0, "ВГП", "ВБ"}, {2, 1, "НГП", "ЛБ"}, {3, 5, "ГП", "ПБ"}};
    data.files["a.vnx"] = {table, "Холостой ход", 1000, {}};
    data.files["c.vnx"] = {{{1, 0, "ВГП", "ВБ"}, {2, 1, "ТП", "ЛБ"}}, "Нагрузка", 3000, {}}; // channel 2 moved
    // Must come before choose, because channelString builds its texts from the table in memory.
    loadTable(table);
    // Channel 2 first with its names reordered, then channel 3 without names, then channel 1.
    choose({"a.vnx", "missing.vnx", "c.vnx"},
           {channelString(modValue, 2), channelString(modValue, 3), channelString(modValue, 1)},
           {{"ОУ (сред.)", "ОУ (макс.)"}, {}, {"0-20 Гц"}});
    spreadsheet::Workbook book;
    std::vector<std::pair<int, int>> progress;
    ProtocolIo io;
    // The same calls as in the real command, so the fake files serve them through the host.
    io.loadFile = [](const QString &path) { return reports::loadReportFile(path); };
    io.recount = [](int32_t ch) { reports::recountReportChannel(ch); };
    io.progress = [&](int done, int total) { progress.emplace_back(done, total); };
    io.cancelled = [] { return false; };
    ASSERT_TRUE(writeProtocol(modValue, book, io));

    EXPECT_EQ(book.sheetName(1), "Протокол");
    EXPECT_TRUE(book.textFormat());
    EXPECT_EQ(book.activeCell(), (CellRef{1, 1}));
    EXPECT_EQ(cell(book, 1, 2), "НГП - Вибрация - ЛБ");
    EXPECT_EQ(cell(book, 1, 4), "ВГП - Биение - ВБ") << "the caption of a channel without names is replaced";
    EXPECT_EQ(cell(book, 2, 2), "ОУ (сред.)");
    EXPECT_EQ(cell(book, 2, 3), "ОУ (макс.)");
    EXPECT_EQ(cell(book, 2, 4), "0-20 Гц");
    // Counted row by row: two captions, three names, four cells for "a.vnx", one for the file not
    // read, which carries only the note, and two for "c.vnx". An empty value therefore adds no
    // cell.
    EXPECT_EQ(book.cells().size(), 2u + 3u + 4u + 1u + 2u);

    EXPECT_EQ(cell(book, 3, 1), "Холостой ход");
    EXPECT_EQ(book.note(CellRef{3, 1}), "Файл: a.vnx");
    // Base 1000, plus 20 for channel 2, plus 0 for band 0, plus 100 for the mean.
    EXPECT_EQ(cell(book, 3, 2), "1120") << "mean of band 0 of channel 2";
    EXPECT_EQ(cell(book, 3, 3), "1020");
    EXPECT_EQ(cell(book, 3, 4), "1011") << "band 1 of channel 1";

    // A file that cannot be read keeps its row and its note, so the rows still match the list of
    // files.
    EXPECT_EQ(book.note(CellRef{4, 1}), "Файл: missing.vnx");
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(cell(book, 4, c), "") << "a file not read has no values, not those of the file before";

    EXPECT_EQ(cell(book, 5, 1), "Нагрузка");
    // A value is written only if the file's own channel matches the chosen text. Here channel 2 is
    // at "ТП" instead of "НГП", so its cell stays empty and it is not recounted.
    EXPECT_EQ(cell(book, 5, 2), "") << "channel 2 has another place in this file";
    EXPECT_EQ(cell(book, 5, 3), "");
    EXPECT_EQ(cell(book, 5, 4), "3011");
    EXPECT_EQ(data.recounted, (QList<int32_t>{2, 1, 1})) << "only channels with names, only where they match";
    EXPECT_EQ(data.opened, (QStringList{"a.vnx", "missing.vnx", "c.vnx"}));
    // Three files times three channels. Progress also counts the channels that are skipped, so it
    // reaches its total whatever the files contain.
    ASSERT_EQ(progress.size(), 9u);
    for (size_t k = 0; k < progress.size(); ++k)
        EXPECT_EQ(progress[k], std::make_pair(int(k) + 1, 9));
}

// The revolution count of a protocol row is its own file's: a vnx opened after a tvl (whose reading
// cut its samples to 3 revolutions) gives the count the same vnx gives after a fresh start, in the
// wizard's "Количество оборотов" and in the standard protocol's N column.
TEST_F(ReportWizard, RevolutionCountComesFromTheRowsOwnFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fixtures::VnxFile vnxFile = fixtures::sample(12);
    vnxFile.NumberRotorRecord = 17;
    // The array counts from 0 and the channels from 1.
    vnxFile.ChannelType[0] = 3; // channel 1: the tachometer, with the N column
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("b.vnx").toStdString(), fixtures::fileBytes(vnxFile)));
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("a.tvl").toStdString(), fixtures::tvlBytes(fixtures::tvlSample())));

    // The readers of File > Open; the report's recompute leaves the revolutions alone.
    const auto open = [&dir](const char *name) {
        modValue.PathFileData = dir.filePath(QString::fromLatin1(name));
        // A read that gives no answer at all counts as a failure, like one that answers false.
        return commands::readDataFile(modValue.PathFileData).value_or(false);
    };
    reports::reportHost().openFile = [] { return commands::readDataFile(modValue.PathFileData).value_or(false); };
    // Does nothing, so the counts checked below can only come from reading the file.
    reports::reportHost().recountChannel = [](int32_t) {};
    struct Counts {
        QString wizard, standard;
    };
    const auto protocol = [&dir] {
        const reports::ReportRunScope running;
        choose({"b.vnx"}, {channelString(modValue, 1)}, {{"Количество оборотов"}});
        // Comes after choose, which sets the folder to "/data", where the files of this test do
        // not exist.
        modValue.ReportFolder = dir.path();
        spreadsheet::Workbook book;
        ProtocolIo io;
        io.loadFile = [](const QString &path) { return reports::loadReportFile(path); };
        io.recount = [](int32_t ch) { reports::recountReportChannel(ch); };
        // Neither progress nor cancelled is set: writeProtocol has to get along without these
        // callbacks.
        EXPECT_TRUE(writeProtocol(modValue, book, io));
        spreadsheet::Workbook standard;
        // Uses the state that the wizard's run has just left in memory, so both counts belong to
        // the same reading of the file. The heading N stands in row 2 and the count below it.
        EXPECT_EQ(reports::writeStandardChannel(standard, 0, 2, modValue, 1), 3);
        EXPECT_EQ(standard.text({2, 4}), "N");
        return Counts{cell(book, 3, 2), standard.text({3, 4})};
    };

    ASSERT_TRUE(open("b.vnx"));
    const Counts fresh = protocol();
    EXPECT_EQ(fresh.wizard, "17");
    EXPECT_EQ(fresh.standard, "17");

    resetMeasurementState();
    InitLookupTables();
    // In place before the tvl is opened, because it is the reading itself that cuts the samples to
    // whole revolutions.
    modValue.OtmetchickLevel = 500;
    modValue.OtmetchickDirect = 1;
    ASSERT_TRUE(open("a.tvl"));
    // Without a cut left over from the tvl, the comparison below would prove nothing.
    ASSERT_EQ(modValue.NumberRotorCut, 3) << "the tvl's samples are cut to whole revolutions";
    ASSERT_TRUE(open("b.vnx"));
    const Counts after = protocol();
    EXPECT_EQ(after.wizard, fresh.wizard);
    EXPECT_EQ(after.standard, fresh.standard);
}

// A record that was not cut states the revolutions its tachometer marks span, as the parameter bar
// counts them, whatever the revolutions to record say (32 here, as a continuous record of minutes
// would still say); a cut record states the cut's.
TEST_F(ReportWizard, RevolutionsOfAnUncutRecordAreThoseItsMarksSpan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A pulse counts only if all its 4 rows fit. They start at 35, 105 and so on up to 35 + 467 *
    // 70 = 32725, which makes 468 pulses and 467 revolutions between them.
    constexpr int kRows = 32768, kPeriod = 70, kFirst = 35;
    fixtures::VnxFile vnxFile = fixtures::sample(12, 2, kRows);
    // Far from the real 467, so a count taken from this field would be noticed.
    vnxFile.NumberRotorRecord = 32;
    ASSERT_EQ(vnxFile.ChannelType[1], 3) << "channel 2 is the tachometer";
    // Channel 2's body: a 4-row pulse every 70 rows from row 35, nothing between; the revolutions
    // between the first and the last pulse, counted here.
    int pulses = 0;
    for (int r = 1; r <= kRows; ++r) {
        const bool pulse = r >= kFirst && (r - kFirst) % kPeriod < 4;
        if (r >= kFirst && (r - kFirst) % kPeriod == 0 && r + 3 <= kRows)
            ++pulses;
        // The body holds one channel after the other: the first kRows values belong to channel 1,
        // so row r of channel 2 is at kRows + r - 1.
        vnxFile.body[static_cast<std::size_t>(kRows + r - 1)] = pulse ? 3000 : 0;
    }
    const int revolutions = pulses - 1;
    ASSERT_EQ(revolutions, 467);
    ASSERT_TRUE(fixtures::writeFile(dir.filePath("r.vnx").toStdString(), fixtures::fileBytes(vnxFile)));

    // The open of File > Open: the reader, then the marks of the whole record.
    reports::reportHost().openFile = [] {
        if (!commands::readDataFile(modValue.PathFileData).value_or(false))
            return false;
        // The marks are looked for between these two bounds, so they have to span the whole record
        // before the search starts.
        modValue.SignalBegin = 1;
        modValue.SignalEnd = modValue.SignalDataN;
        modRecount::FindMarksAndSpeed();
        return true;
    };
    reports::reportHost().recountChannel = [](int32_t) {};
    modValue.OtmetchickAuto = 0;
    // Halfway between the 0 and the 3000 written into the pulse channel.
    modValue.OtmetchickLevel = 1500;
    modValue.OtmetchickDirect = 1;
    modValue.OtmetchickDrebezg = 10;
    modValue.OtmetchickNoise = 100;
    const auto protocol = [&dir] {
        const reports::ReportRunScope running;
        choose({"r.vnx"}, {channelString(modValue, 2)}, {{"Количество оборотов"}});
        modValue.ReportFolder = dir.path();
        spreadsheet::Workbook book;
        ProtocolIo io;
        io.loadFile = [](const QString &path) { return reports::loadReportFile(path); };
        io.recount = [](int32_t ch) { reports::recountReportChannel(ch); };
        EXPECT_TRUE(writeProtocol(modValue, book, io));
        spreadsheet::Workbook standard;
        EXPECT_EQ(reports::writeStandardChannel(standard, 0, 2, modValue, 2), 3);
        return std::make_pair(cell(book, 3, 2), standard.text({3, 4}));
    };
    // The path is set by hand because the host is called directly, without loadReportFile. This
    // first open is needed since choosing the channel reads its text from the table in memory.
    modValue.PathFileData = dir.filePath(QStringLiteral("r.vnx"));
    ASSERT_TRUE(reports::reportHost().openFile());
    const auto uncut = protocol();
    const QString expected = QString::number(revolutions);
    EXPECT_EQ(uncut.first, expected) << "the wizard's cell";
    EXPECT_EQ(uncut.second, expected) << "the standard protocol's N";
    // The parameter bar ends its text with a space, so the expected text has one too.
    EXPECT_EQ(signalview::parameterBarTexts(modValue, 2, {}).panels[1].text,
              QStringLiteral("Количество оборотов: ") + expected + QLatin1Char(' '));

    // Cut to whole revolutions: the cut's count.
    modValue.NumberRotorCut = 12;
    EXPECT_EQ(parameterValue(modValue, "Количество оборотов", 2), "12");
    spreadsheet::Workbook standard;
    reports::writeStandardChannel(standard, 0, 2, modValue, 2);
    EXPECT_EQ(standard.text({3, 4}), "12");
    // The wizard reads its file again: the samples read are not cut, and count as their marks do.
    const auto again = protocol();
    EXPECT_EQ(again.first, expected);
    EXPECT_EQ(again.second, expected);
}

TEST_F(ReportWizard, CancelKeepsTheRowsWritten)
{
    FakeFiles data;
    const std::vector<Channel> table = {{1, 0, "ВГП", "ВБ"}, {2, 1, "НГП", "ЛБ"}};
    data.files["a.vnx"] = {table, "Холостой ход", 1000, {}};
    data.files["b.vnx"] = {table, "Нагрузка", 2000, {}};
    loadTable(table);
    choose({"a.vnx", "b.vnx"}, channelsOn(modValue), {{"0-20 Гц"}, {"ОУ (макс.)"}});
    spreadsheet::Workbook book;
    int checks = 0;
    ProtocolIo io;
    io.loadFile = [](const QString &path) { return reports::loadReportFile(path); };
    io.recount = [](int32_t ch) { reports::recountReportChannel(ch); };
    // The question is asked after each channel. Two files with two channels make four, and the
    // third comes after channel 1 of "b.vnx", so that value is written and the one of channel 2 is
    // not.
    io.cancelled = [&] { return ++checks == 3; }; // after the first channel of the second file
    // false only says that the run was cut short; the workbook keeps what was written and can
    // still be saved.
    EXPECT_FALSE(writeProtocol(modValue, book, io));
    EXPECT_EQ(cell(book, 3, 2), "1011");
    EXPECT_EQ(cell(book, 3, 3), "1020");
    EXPECT_EQ(cell(book, 4, 1), "Нагрузка");
    // Base 2000, plus 10 for channel 1, plus 1 for band 1.
    EXPECT_EQ(cell(book, 4, 2), "2011");
    EXPECT_EQ(cell(book, 4, 3), "");
}

// ---- The command ----

class ReportCommand : public ReportWizard {
protected:
    void SetUp() override
    {
        // The base class resets the state, so it has to run before the report folder is set below.
        ReportWizard::SetUp();
        ASSERT_TRUE(dir.isValid());
        target = QDir(dir.path()).filePath("protocol.xlsx");
        modValue.ReportFolder = dir.path();
        table = {{1, 0, "ВГП", "ВБ"}, {2, 1, "НГП", "ЛБ"}};
        data.files["a.vnx"] = {table, "Холостой ход", 1000, {}};
        data.files["b.vnx"] = {table, "Нагрузка", 2000, {}};
    }

    // The steps as a user fills them: two files, both channels, one name each.
    std::function<Outcome(Step)> user(Step cancelAt = Step(0))
    {
        // The steps are numbered from 1, so the default cancelAt of 0 matches none of them and the
        // user goes through to the end. The lambda uses the fixture and must not outlive it.
        return [this, cancelAt](Step step) {
            EXPECT_TRUE(modValue.ReportRunning);
            if (step == cancelAt)
                return Outcome::Cancel;
            switch (step) {
            case Step::Files:
                storeFiles(modValue, {"a.vnx", "b.vnx"});
                break;
            case Step::SelectFiles:
                // Reads the first file as step 2 does, since the channels on offer come from its
                // table. This adds one entry to data.opened before the protocol is written.
                if (!reports::loadReportFile(QDir(modValue.ReportFolder).filePath(modValue.ReportFiles(0))))
                    return Outcome::Cancel;
                storeChannels(modValue, channelsOn(modValue));
                break;
            case Step::SelectParameters:
                // ReportChannelIndex is a place in the list of chosen channels. It can stand for
                // the channel number here because channels 1 and 2 are both chosen, in that order.
                storeParameters(modValue, {parameterNames(modValue.ChannelType(modValue.ReportChannelIndex)).first()});
                break;
            default:
                break;
            }
            return Outcome::Next;
        };
    }

    QTemporaryDir dir;
    QString target;
    std::vector<Channel> table;
    // Installs its callbacks when the fixture is built, before SetUp runs; the entries for the
    // files are added there.
    FakeFiles data;
    RecordingOpener opener;
};

TEST_F(ReportCommand, CancelAnywhereWritesNothingAndEndsTheReport)
{
    {
        // OK on step 5, Cancel in the save dialog: step 5 again, where Cancel ends the wizard.
        ScriptedDialogs boxes;
        boxes.expectFile(std::nullopt);
        int confirmations = 0;
        const auto steps = user();
        ReportMaster(nullptr, [&](Step step) {
            if (step == Step::Confirm)
                return ++confirmations == 1 ? Outcome::Next : Outcome::Cancel;
            return steps(step);
        });
        EXPECT_TRUE(boxes.allUsed());
        EXPECT_EQ(confirmations, 2) << "Cancel in the save dialog shows step 5 again";
        EXPECT_EQ(data.opened, QStringList{"a.vnx"}) << "only step 2's first file; no protocol run";
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(opener.opened.isEmpty());
        EXPECT_FALSE(modValue.ReportRunning);
    }
    // Ends the wizard at each of the five steps in turn. The later rounds also show that an ended
    // report does not block the next one.
    for (Step step : {Step::Files, Step::SelectFiles, Step::SelectChannels, Step::SelectParameters, Step::Confirm}) {
        ScriptedDialogs boxes; // no box at all: the protocol's file is asked for only on OK in step 5
        ReportMaster(nullptr, user(step));
        EXPECT_FALSE(modValue.ReportRunning) << int(step);
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(opener.opened.isEmpty());
    }
}

TEST_F(ReportCommand, WritesOpensAndSaysSo)
{
    modValue.DataSaved = false;
    modValue.ReminderFileSave = true;
    {
        ScriptedDialogs boxes;
        // With No the command ends before its first step, so no save dialog is shown.
        boxes.expectMessage("Данные не сохранены, продолжить?", dialogs::vbNo);
        ReportMaster(nullptr, user());
        EXPECT_TRUE(boxes.files().isEmpty()) << "the question comes first";
    }
    // A protocol saved elsewhere before: the wizard still proposes its own report folder.
    QTemporaryDir elsewhere;
    // This remembered folder would win if the wizard did not pass its own; the start path checked
    // below has to lie in the report folder.
    settings::SaveSetting(QStringLiteral("Varnetrix"), QStringLiteral("Report"), QStringLiteral("ProtocolFolder"),
                          elsewhere.path());
    ScriptedDialogs boxes;
    // The box comes over views that show the current channel of the record in memory again.
    int viewsRestored = 0;
    int restoredAtBox = -1;
    // Counts the calls instead of recomputing the views.
    commands::overrideProcedure("RecountAll", [&] { ++viewsRestored; });
    boxes.expectMessage("Данные не сохранены, продолжить?", dialogs::vbYes)
        .expectFile(target)
        .expectMessage("Протокол успешно сформирован.")
        .whileShown([&] { restoredAtBox = viewsRestored; });
    int filesAtConfirmation = -1;
    const auto steps = user();
    ReportMaster(nullptr, [&](Step step) {
        // Notes how many save dialogs there were when step 5 appeared. Zero proves that the
        // question follows the confirmation.
        if (step == Step::Confirm)
            filesAtConfirmation = int(boxes.files().size());
        return steps(step);
    });
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(filesAtConfirmation, 0) << "the file is asked for after step 5";
    EXPECT_EQ(boxes.messages().last().icon(), dialogs::vbInformation);
    EXPECT_EQ(boxes.messages().last().title, "Мастер протокола");
    // When the file opens by itself, the box does without the path.
    EXPECT_EQ(boxes.messages().last().text, "Протокол успешно сформирован.");
    ASSERT_EQ(boxes.files().size(), 1);
    EXPECT_EQ(boxes.files()[0].startPath,
              QDir(dir.path()).filePath(QStringLiteral("Протокол ") + QDate::currentDate().toString("yyyy-MM-dd") +
                                        QStringLiteral(".xlsx")));
    EXPECT_EQ(opener.opened, QStringList{target});
    EXPECT_GT(QFileInfo(target).size(), 0);
    EXPECT_FALSE(modValue.ReportRunning);
    EXPECT_FALSE(modValue.WaitShown);
    // "a.vnx" is read twice: once in step 2 for its channels and again when the protocol goes
    // through its files.
    EXPECT_EQ(data.opened, (QStringList{"a.vnx", "a.vnx", "b.vnx"}));
    EXPECT_EQ(restoredAtBox, 1);
    EXPECT_EQ(viewsRestored, 1);
    // The override refers to a local counter, so it is taken out before the counter goes away.
    commands::clearOverrides();
}

TEST_F(ReportCommand, WithoutASpreadsheetApplicationTheSuccessBoxSaysWhereTheProtocolIs)
{
    opener.succeed = false;
    ScriptedDialogs boxes;
    // The same opening words as after a full success, but the rest of the box tells that the file
    // did not open and where it is.
    boxes.expectFile(target).expectMessage("Протокол успешно сформирован.");
    ReportMaster(nullptr, user());
    EXPECT_TRUE(boxes.allUsed());
    ASSERT_EQ(boxes.messages().size(), 1) << "one box: written, where, not opened";
    const dialogs::MessageRequest &box = boxes.messages()[0];
    EXPECT_EQ(box.title, "Мастер протокола");
    EXPECT_EQ(box.icon(), dialogs::vbInformation);
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(target))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("Открыть его не удалось")) << box.text.toStdString();
    // A failed opening does not undo the save.
    EXPECT_GT(QFileInfo(target).size(), 0);
    EXPECT_FALSE(modValue.ReportRunning);
}

TEST_F(ReportCommand, CancelInTheWaitWindowStillWritesTheFileWithoutAMessage)
{
    // The user presses Cancel while the second file is read.
    data.files["b.vnx"].onOpen = [] { modValue.WaitCancel = true; };
    ScriptedDialogs boxes;
    // No message is scripted. Only the protocol's run reads "b.vnx", as step 2 opens just the
    // first file, so the Cancel takes effect after the save path is chosen.
    boxes.expectFile(target);
    ReportMaster(nullptr, user());
    EXPECT_TRUE(boxes.allUsed());
    EXPECT_EQ(boxes.messages().size(), 0);
    // The partial protocol is saved and opened like a complete one; only the box about success is
    // left out.
    EXPECT_EQ(opener.opened, QStringList{target});
    EXPECT_FALSE(modValue.ReportRunning);
    EXPECT_FALSE(modValue.WaitShown);
}
