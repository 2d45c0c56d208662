// The program's help: an HTML document beside the program, shown in our own help window with
// its contents, a page on using the help and a keyword index. The program sends the classic help
// commands through one replaceable engine; tests install a recording engine.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace help {

enum Command : int {
    HELP_QUIT = 2,         // close the help window
    HELP_CONTENTS = 3,     // show the contents
    HELP_HELPONHELP = 4,   // show the page on using the help
    HELP_PARTIALKEY = 261, // open the keyword search with a (partial) key
};

class Engine {
public:
    virtual ~Engine() = default;
    // Runs one command for the help document `file`; `key` is the keyword of HELP_PARTIALKEY.
    virtual void command(QWidget *owner, const QString &file, int command, const QString &key) = 0;
};

// Installs an engine (nullptr restores the help window); returns the previous one.
Engine *setEngine(Engine *engine);
Engine &engine();

// The program's help-file setting (empty until the main window sets it).
void setHelpFile(const QString &path);
QString helpFile();
// The help document installed beside the program.
QString programHelpFile();

// ---- The document ----
struct Topic {
    int level = 1;  // 1..3, from the heading
    QString anchor; // name of the anchor inside the heading
    QString title;  // heading text
};
struct Keyword {
    QString text;
    QString anchor; // topic the keyword leads to
};
struct Document {
    QString html;
    QList<Topic> topics;     // in document order
    QList<Keyword> keywords; // the index: sorted by text, case-insensitive; no two texts alike
};

// Reads the topics (headings <hN><a name="..."></a>Title</hN>, N = 1..3) and the keywords
// (<!-- keywords: one; two --> after a heading) of a help document. A keyword given twice for one
// topic makes one entry; a keyword of several topics makes one entry per topic, its text followed
// by the topic's title in brackets.
Document parseDocument(const QString &html);

// The largest help document read, bytes.
inline constexpr qint64 kMaxDocumentBytes = 4 * 1024 * 1024;

// The first keyword (index) that begins with `key` (case-insensitive), else the first that holds
// it, else -1; an empty key gives 0 when there are keywords.
int findKeyword(const QList<Keyword> &keywords, const QString &key);

} // namespace help
