/*
 * Keeps the current engine and the help-file path, and turns help HTML into a topic list and a
 * keyword index. parseDocument finds headings and keyword comments with two patterns, merges the
 * matches by position so that each list belongs to the topic above it, then passes the keywords
 * through distinguishKeywords and sorts them. findKeyword searches the index in that order.
 */
#include "platform/help/help.h"

#include "platform/help/helpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <algorithm>

namespace help {
namespace {

// Null stands for the help window's engine. The pointer is not owned: setEngine hands the old one
// back without deleting it, so an installed engine must outlive its use here.
Engine *current = nullptr;

QString &helpFileSetting()
{
    static QString file;
    return file;
}

// Drops tags and decodes entities: "A &amp; <b>B</b>" becomes "A & B".
QString plainText(const QString &html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

// One index entry per keyword and topic: a keyword listed twice for one topic (in any case) is
// listed once, and a keyword that leads to several topics names its topic in each entry, so that
// no two entries of the index read alike.
void distinguishKeywords(Document &doc)
{
    QHash<QString, QString> titles;
    for (const Topic &t : doc.topics)
        titles.insert(t.anchor, t.title);
    QList<Keyword> kept;
    QHash<QString, QSet<QString>> anchorsOf; // by the keyword folded to lower case
    for (const Keyword &k : std::as_const(doc.keywords)) {
        QSet<QString> &anchors = anchorsOf[k.text.toCaseFolded()];
        if (anchors.contains(k.anchor))
            continue;
        anchors.insert(k.anchor);
        kept.append(k);
    }
    // A second pass, because the number of topics per keyword is known only once all are read.
    // "Печать" under the topics "Карта" and "Отчет" becomes "Печать (Карта)" and "Печать (Отчет)".
    for (Keyword &k : kept)
        if (anchorsOf.value(k.text.toCaseFolded()).size() > 1)
            k.text += QStringLiteral(" (") + titles.value(k.anchor) + QLatin1Char(')');
    doc.keywords = kept;
}

} // namespace

Engine *setEngine(Engine *engine)
{
    Engine *previous = current;
    current = engine;
    return previous;
}

Engine &engine()
{
    return current ? *current : windowEngine();
}

void setHelpFile(const QString &path)
{
    helpFileSetting() = path;
}

QString helpFile()
{
    return helpFileSetting();
}

QString programHelpFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Varnetrix.html"));
}

Document parseDocument(const QString &html)
{
    Document doc;
    doc.html = html;
    // The closing tag must repeat the opening level, and a title may span lines. The anchor name
    // needs at least one character, which lets an empty anchor below mean that no topic has come
    // yet.
    static const QRegularExpression heading(
        QStringLiteral("<h([1-3])[^>]*>\\s*<a\\s+name=\"([^\"]+)\"\\s*>\\s*</a>(.*?)</h\\1>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression keywords(QStringLiteral("<!--\\s*keywords:(.*?)-->"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);

    struct Mark {
        qsizetype at;
        bool isTopic;
        QRegularExpressionMatch match;
    };
    QList<Mark> marks;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        marks.append({m.capturedStart(), true, m});
    }
    for (auto it = keywords.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        marks.append({m.capturedStart(), false, m});
    }
    // A heading and a comment cannot start at the same position, so the order is fully determined.
    std::sort(marks.begin(), marks.end(), [](const Mark &a, const Mark &b) { return a.at < b.at; });

    QString anchor;
    for (const Mark &mark : marks) {
        if (mark.isTopic) {
            Topic t;
            t.level = mark.match.captured(1).toInt();
            t.anchor = mark.match.captured(2);
            t.title = plainText(mark.match.captured(3));
            anchor = t.anchor;
            doc.topics.append(t);
            continue;
        }
        if (anchor.isEmpty())
            continue; // a keyword list before the first topic leads nowhere
        // "печать; ; карта" gives two entries, as blank parts are dropped.
        for (const QString &part : mark.match.captured(1).split(QLatin1Char(';'))) {
            const QString text = part.simplified();
            if (!text.isEmpty())
                doc.keywords.append({text, anchor});
        }
    }
    distinguishKeywords(doc);
    // Sorting comes after distinguishKeywords, which changes the texts it sorts by. Texts that
    // compare equal keep their document order.
    std::stable_sort(doc.keywords.begin(), doc.keywords.end(), [](const Keyword &a, const Keyword &b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    return doc;
}

int findKeyword(const QList<Keyword> &keywords, const QString &key)
{
    if (keywords.isEmpty())
        return -1;
    const QString k = key.simplified();
    if (k.isEmpty())
        return 0;
    // The whole list is tried for a beginning before any inner match counts: for "карта", the
    // entry "Карта" wins over an earlier "Вся карта".
    for (qsizetype i = 0; i < keywords.size(); ++i)
        if (keywords[i].text.startsWith(k, Qt::CaseInsensitive))
            return static_cast<int>(i);
    for (qsizetype i = 0; i < keywords.size(); ++i)
        if (keywords[i].text.contains(k, Qt::CaseInsensitive))
            return static_cast<int>(i);
    return -1;
}

} // namespace help
