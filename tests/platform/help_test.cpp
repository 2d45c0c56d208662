/*
 * Tests the help from the parsing of its HTML to the window that shows it. parseDocument turns
 * headings into topics and keyword comments into a sorted index, which findKeyword searches by
 * position; helpWindowPlace works out the window's corner by arithmetic alone. The window tests
 * send commands to one shared engine, which opens a window, reuses it for later commands and drops
 * it on HELP_QUIT. The engine outlives a test, so the fixture has to clear it afterwards.
 */
#include "platform/help/help.h"
#include "platform/help/helpWindow.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/FileBytes.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QKeyEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Five headings give three topics: the one without an anchor and the h4 are left out. Markup
// inside a title is dropped, so the first reads "Первая глава". A keyword list belongs to the
// topic before it, items are trimmed, and the empty item after the last semicolon gives no entry.
const char *kFixture = R"(<html><body>
<!-- keywords: nowhere -->
<h1><a name="one"></a>Первая <b>глава</b></h1>
<!-- keywords: Запись; файл данных ;  -->
<h2><a name="two"></a>Раздел</h2>
<!-- keywords: архив -->
<h2>без якоря</h2>
<h3 class="x"><a name="three"></a>Пункт</h3>
<!--keywords:Спектр-->
<h4><a name="four"></a>Не раздел</h4>
</body></html>)";

// Types text the way a keyboard does (QTest knows only Latin keys).
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // The line edit inserts the event's text, so the key code can stay unknown. sendEvent
        // delivers at once, which lets the event live on the stack and leaves the widget up to
        // date on return.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

TEST(HelpDocument, TopicsAndKeywords)
{
    const help::Document doc = help::parseDocument(QString::fromUtf8(kFixture));
    ASSERT_EQ(doc.topics.size(), 3);
    EXPECT_EQ(doc.topics[0].title, QString::fromUtf8("Первая глава"));
    EXPECT_EQ(doc.topics[0].level, 1);
    EXPECT_EQ(doc.topics[2].anchor, "three");
    EXPECT_EQ(doc.topics[2].level, 3);

    // Joining text and anchor lets one comparison check the words, their order and their targets.
    QStringList texts;
    for (const help::Keyword &k : doc.keywords)
        texts << k.text + "@" + k.anchor;
    // Sorted without regard to case; a list before the first topic leads nowhere.
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("архив@two"), QString::fromUtf8("Запись@one"),
                                  QString::fromUtf8("Спектр@three"), QString::fromUtf8("файл данных@one")}));

    // Results are positions in the sorted list above. "зап" starts "Запись" at 1, whatever the
    // case; nothing starts with "ДАН", so the match inside "файл данных" at 3 is taken. An empty
    // search gives the first entry, or -1 when there is none.
    EXPECT_EQ(help::findKeyword(doc.keywords, QString::fromUtf8("зап")), 1);
    EXPECT_EQ(help::findKeyword(doc.keywords, QString::fromUtf8("ДАН")), 3) << "falls back to a part of a word";
    EXPECT_EQ(help::findKeyword(doc.keywords, QString()), 0);
    EXPECT_EQ(help::findKeyword(doc.keywords, "zzz"), -1);
    EXPECT_EQ(help::findKeyword({}, ""), -1);

    // A heading that is never closed yields no topic.
    EXPECT_TRUE(help::parseDocument("<h1><a name=\"x\">").topics.isEmpty());
}

TEST(HelpDocument, EveryIndexEntryReadsOnce)
{
    const char *html = R"(<html><body>
<h1><a name="gap"></a>Зазор</h1>
<!-- keywords: зазор; Запись; запись; wav -->
<h2><a name="rec"></a>Запись</h2>
<!-- keywords: зазор; ЗАПИСЬ; WAV -->
<!-- keywords: зазор -->
</body></html>)";
    const help::Document doc = help::parseDocument(QString::fromUtf8(html));
    QStringList texts;
    for (const help::Keyword &k : doc.keywords)
        texts << k.text + "@" + k.anchor;
    // Twice for one topic (in any case): one entry, as first written. Of two topics: one entry each,
    // named by its topic.
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("wav (Зазор)@gap"), QString::fromUtf8("WAV (Запись)@rec"),
                                  QString::fromUtf8("зазор (Зазор)@gap"), QString::fromUtf8("зазор (Запись)@rec"),
                                  QString::fromUtf8("Запись (Зазор)@gap"), QString::fromUtf8("ЗАПИСЬ (Запись)@rec")}));
    // The two wav entries hold places 0 and 1. The topic's name is added after the keyword, so the
    // bare word still matches the start of entry 2.
    EXPECT_EQ(help::findKeyword(doc.keywords, QString::fromUtf8("зазор")), 2) << "the keyword alone still finds it";
}

TEST(HelpDocument, InstalledDocumentIsComplete)
{
    QFile f(help::programHelpFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << help::programHelpFile().toStdString();
    const help::Document doc = help::parseDocument(QString::fromUtf8(f.readAll()));
    EXPECT_GE(doc.topics.size(), 15);
    EXPECT_GE(doc.keywords.size(), 60);
    QSet<QString> anchors;
    // This pass must finish before the keywords are checked, since they are looked up in the set
    // it fills.
    for (const help::Topic &t : doc.topics) {
        EXPECT_FALSE(anchors.contains(t.anchor)) << "anchor twice: " << t.anchor.toStdString();
        anchors.insert(t.anchor);
    }
    for (const help::Keyword &k : doc.keywords)
        EXPECT_TRUE(anchors.contains(k.anchor)) << k.text.toStdString();
    for (const char *word : {"vnx", "znt", "tvl", "WAVE", "Пуск измерений", "Спектр", "F1"})
        EXPECT_GE(help::findKeyword(doc.keywords, QString::fromUtf8(word)), 0) << word;

    // No two entries of the index read alike, whatever their case.
    QSet<QString> entries;
    // A keyword used by two topics passes, because the topic names added to it make the two texts
    // differ.
    for (const help::Keyword &k : doc.keywords) {
        EXPECT_FALSE(entries.contains(k.text.toCaseFolded())) << "listed twice: " << k.text.toStdString();
        entries.insert(k.text.toCaseFolded());
    }
}

TEST(HelpWindowPlace, CentredOnItsOwnerAndInsideTheScreen)
{
    const QRect screen(0, 0, 1366, 768);
    const QSize help(900, 620);
    // The help is centred on its owner, then pushed inside the screen. For the second case x is
    // 195 + 250 - 450 = -5 and y is 147 + 59 - 310 = -104, so both become 0. For the third x would
    // be 800, but 1366 - 900 = 466 is the furthest right that fits.
    const struct {
        QRect owner;
        QPoint at;
    } cases[] = {
        {QRect(0, 0, 1366, 768), QPoint(233, 74)},      // centred: (1366 - 900) / 2, (768 - 620) / 2
        {QRect(195, 147, 500, 118), QPoint(0, 0)},      // a message box near the top left: not above the screen
        {QRect(1200, 700, 100, 60), QPoint(466, 148)},  // near the bottom right: its right and bottom edges inside
        {QRect(-500, 100, 200, 100), QPoint(0, 0)},     // an owner partly off the screen
    };
    for (const auto &c : cases)
        EXPECT_EQ(help::helpWindowPlace(c.owner, help, screen), c.at) << c.owner.x() << "," << c.owner.y();
    // Larger than the screen: the top left corner stays on it.
    EXPECT_EQ(help::helpWindowPlace(QRect(0, 0, 1366, 768), QSize(1600, 900), screen), QPoint(0, 0));
    // No screen known: centred.
    EXPECT_EQ(help::helpWindowPlace(QRect(100, 100, 100, 100), QSize(50, 50), QRect()), QPoint(125, 125));
}

class HelpWindowEngine : public ::testing::Test {
protected:
    void TearDown() override
    {
        help::engine().command(nullptr, QString(), help::HELP_QUIT, QString());
        // No event loop runs between tests, so a window waiting for deleteLater would live on into
        // the next one unless its deletion is sent here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(HelpWindowEngine, CommandsDriveOneWindow)
{
    const QString file = help::programHelpFile();
    help::Engine &engine = help::engine();
    engine.command(nullptr, file, help::HELP_CONTENTS, QString());
    help::HelpWindow *w = help::openHelpWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
    EXPECT_GE(w->contentsTree()->topLevelItemCount(), 5);
    EXPECT_TRUE(w->showsDocument());

    engine.command(nullptr, file, help::HELP_HELPONHELP, QString());
    EXPECT_EQ(help::openHelpWindow(), w) << "one window serves every command";
    EXPECT_FALSE(w->showsDocument());
    EXPECT_TRUE(w->browser()->toPlainText().contains(QString::fromUtf8("Как пользоваться справкой")));

    engine.command(nullptr, file, help::HELP_PARTIALKEY, QString());
    EXPECT_EQ(w->tabs()->currentIndex(), 1);
    EXPECT_TRUE(w->keywordEdit()->text().isEmpty());
    // Typing alone must select a match in the list, before Return is pressed.
    typeText(w->keywordEdit(), QString::fromUtf8("вибро"));
    ASSERT_NE(w->keywordList()->currentItem(), nullptr);
    EXPECT_TRUE(w->keywordList()->currentItem()->text().startsWith(QString::fromUtf8("вибро"), Qt::CaseInsensitive));
    // Return opens the selected keyword's topic, so the browser must be back on the program's
    // document after the help on help shown earlier.
    QTest::keyClick(w->keywordEdit(), Qt::Key_Return);
    EXPECT_TRUE(w->showsDocument());

    engine.command(nullptr, file, help::HELP_QUIT, QString());
    // Checked without running any events: the engine must let go of the window at once. Don't use
    // w after this.
    EXPECT_EQ(help::openHelpWindow(), nullptr);
}

TEST_F(HelpWindowEngine, AboveAModalDialogTheHelpTakesTheKeyboard)
{
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    help::engine().command(&dialog, help::programHelpFile(), help::HELP_CONTENTS, QString());
    // A QPointer turns null if the window is deleted, so the checks below cannot touch a dead one.
    const QPointer<help::HelpWindow> w = help::openHelpWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // An application-modal dialog blocks input to other windows, so the help has to be modal
    // itself and lie above it.
    EXPECT_EQ(QApplication::activeModalWidget(), w.data()) << "the help is not blocked by the dialog";
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog) << "the dialog has the keyboard back";
    dialog.close();

    // Without a modal dialog the help is a window beside the others.
    help::engine().command(nullptr, help::programHelpFile(), help::HELP_CONTENTS, QString());
    ASSERT_NE(help::openHelpWindow(), nullptr);
    EXPECT_EQ(help::openHelpWindow()->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HelpWindowEngine, MissingOrOversizedDocumentIsReported)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.html");
    const QString big = dir.filePath("big.html");
    // One byte over the limit is enough to be refused.
    writeFile(big, QByteArray(help::kMaxDocumentBytes + 1, 'x'));
    ScriptedDialogs script;
    script.expectMessage(QString::fromUtf8("Не удается открыть файл справки"))
        .expectMessage(QString::fromUtf8("слишком велик"));
    help::engine().command(nullptr, missing, help::HELP_CONTENTS, QString());
    help::engine().command(nullptr, big, help::HELP_PARTIALKEY, QString());
    EXPECT_EQ(help::openHelpWindow(), nullptr);
    // Quitting must not try to open the missing file: a third message box has no scripted answer
    // and would fail the test.
    help::engine().command(nullptr, missing, help::HELP_QUIT, QString()); // nothing open: nothing to do
}
