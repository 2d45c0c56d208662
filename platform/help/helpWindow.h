// The help window: contents and keyword index on the left, the topic on the right.
#pragma once

#include "platform/help/help.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;

namespace help {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Reads the document; a missing, unreadable or oversized file is reported and leaves the
    // window as it was.
    bool openDocument(const QString &file);
    QString documentFile() const { return file_; }

    void showContents();
    void showHelpOnHelp();
    bool showsDocument() const { return onDocument_; }
    // The index page with `key` typed into its field and the first matching keyword selected.
    void showSearch(const QString &key);
    // Shows the topic of an anchor of the document.
    void showTopic(const QString &anchor);

    const Document &document() const { return doc_; }
    QTabWidget *tabs() const { return tabs_; }
    QTreeWidget *contentsTree() const { return contents_; }
    QLineEdit *keywordEdit() const { return keyEdit_; }
    QListWidget *keywordList() const { return keyList_; }
    QTextBrowser *browser() const { return browser_; }

private:
    void fillContents();
    void fillKeywords();
    void keyEdited(const QString &text);
    void openSelectedKeyword();

    Document doc_;
    QString file_;
    bool onDocument_ = false; // the browser shows the document, not the page on using help
    QTabWidget *tabs_ = nullptr;
    QTreeWidget *contents_ = nullptr;
    QLineEdit *keyEdit_ = nullptr;
    QListWidget *keyList_ = nullptr;
    QTextBrowser *browser_ = nullptr;
};

// The engine that serves the commands with one help window.
Engine &windowEngine();
// The help window while it is open (tests).
HelpWindow *openHelpWindow();

// Where a new help window of `size` goes: centred on its owner's window, moved inside the screen's
// `available` rectangle (an invalid one leaves it centred).
QPoint helpWindowPlace(const QRect &owner, const QSize &size, const QRect &available);

// The page on using the help.
QString helpOnHelpHtml();

} // namespace help
