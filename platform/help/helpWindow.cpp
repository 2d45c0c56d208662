/*
 * Runs help commands in one shared window, where a contents tree and a keyword index stand beside
 * a text browser. A command first makes sure the right document is loaded, which parses it and
 * fills both lists, then picks the page to show and brings the window to the front. Tree items,
 * chosen keywords and links to topics all end in showTopic with an anchor name. onDocument_ tells
 * whether the browser holds the document or the built-in page on using the help.
 */
#include "platform/help/helpWindow.h"

#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace help {
namespace {

QString tr8(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The QPointer turns null by itself when the window is destroyed, so a window the user has closed
// is not used again.
QPointer<HelpWindow> &window()
{
    static QPointer<HelpWindow> w;
    return w;
}

class WindowEngine final : public Engine {
public:
    void command(QWidget *owner, const QString &file, int command, const QString &key) override
    {
        if (command == HELP_QUIT) {
            if (HelpWindow *w = window()) {
                w->close();
                w->deleteLater();
                // deleteLater waits for the event loop, so the pointer is cleared now: a command
                // that comes before the deletion builds a new window instead of reusing the dying
                // one.
                window() = nullptr;
            }
            return;
        }
        HelpWindow *w = window();
        const bool created = !w;
        if (created)
            w = new HelpWindow;
        // The document is read again only when the path differs. If it cannot be opened,
        // openDocument has already told the user and the command is dropped: a new window is
        // deleted, while an existing one keeps its former document.
        if (w->documentFile() != file && !w->openDocument(file)) {
            if (created)
                delete w;
            return;
        }
        // Shared only once the document is open, so a window deleted above never gets here.
        window() = w;
        if (created) {
            // Attribute and position are set only for a new window; one already open stays where
            // the user moved it.
            w->setAttribute(Qt::WA_DeleteOnClose);
            if (owner) {
                QWidget *top = owner->window();
                const QScreen *screen = top->screen();
                w->move(helpWindowPlace(top->geometry(), w->size(), screen ? screen->availableGeometry() : QRect()));
            }
        }
        // Above a modal dialog (a message box, the date editor) the help would be blocked like
        // every other window; it takes its turn above the dialog instead, which gets the keyboard
        // back when the help closes.
        QWidget *modal = QApplication::activeModalWidget();
        // A window that is already application-modal skips this, so it is not hidden and shown
        // again for each command.
        if (modal && modal != w && w->windowModality() != Qt::ApplicationModal) {
            w->hide(); // a shown window keeps the modality it was shown with
            w->setWindowModality(Qt::ApplicationModal);
        }
        // A command not listed here still brings the window up, with the page it already had.
        switch (command) {
        case HELP_CONTENTS: w->showContents(); break;
        case HELP_HELPONHELP: w->showHelpOnHelp(); break;
        case HELP_PARTIALKEY: w->showSearch(key); break;
        default: break;
        }
        w->show();
        w->raise();
        w->activateWindow();
    }
};

} // namespace

// Built on the first call. The engine has no state of its own; what lasts between commands is the
// pointer in window().
Engine &windowEngine()
{
    static WindowEngine engine;
    return engine;
}

HelpWindow *openHelpWindow()
{
    return window();
}

// Centres a window of the given size on the owner. An owner of 1000 x 800 at (0, 0) and a size of
// 900 x 620 give (499 - 449, 399 - 309) = (50, 90).
QPoint helpWindowPlace(const QRect &owner, const QSize &size, const QRect &available)
{
    QPoint at = owner.center() - QRect(QPoint(0, 0), size).center();
    // right() and bottom() are the last pixels inside, hence the + 1: on a screen 1920 pixels wide
    // starting at 0, a 900-pixel window starts at 1020 at most. An invalid rectangle, passed when
    // no screen is known, skips the limits.
    if (available.isValid()) {
        // Left and top edges win when the window is larger than the screen: its title bar stays.
        at.setX(std::max(std::min(at.x(), available.right() + 1 - size.width()), available.left()));
        at.setY(std::max(std::min(at.y(), available.bottom() + 1 - size.height()), available.top()));
    }
    return at;
}

// The page has no anchor named "contents"; its closing link works because the window's
// anchorClicked handler turns that fragment into showContents.
QString helpOnHelpHtml()
{
    return tr8(R"(<html><body>
<h1>Как пользоваться справкой</h1>
<p>Окно справки делится на две части. Слева находятся вкладки <b>Содержание</b> и <b>Указатель</b>,
справа — текст выбранного раздела.</p>
<h2>Содержание</h2>
<p>Вкладка <b>Содержание</b> показывает разделы справки в том порядке, в каком они идут в документе.
Щелкните раздел, чтобы перейти к нему. Разделы второго уровня раскрываются под своими главами.</p>
<h2>Указатель</h2>
<p>Вкладка <b>Указатель</b> служит для поиска по ключевым словам. Начните вводить слово в поле над списком:
список сразу переходит к первому ключевому слову, которое начинается с введенных букв (достаточно
нескольких первых букв). Если такого слова нет, выбирается первое слово, в котором введенный текст
встречается. Нажмите <b>Enter</b> или дважды щелкните слово в списке, чтобы открыть раздел.</p>
<h2>Ссылки</h2>
<p>Подчеркнутые слова в тексте — ссылки на другие разделы. Щелчок по ссылке открывает раздел.</p>
<h2>Где находится справка</h2>
<p>Текст справки хранится в файле <i>Varnetrix.html</i> рядом с программой. Его можно открыть и в любом
обозревателе. Окно справки закрывается само при выходе из программы.</p>
<p><a href="#contents">Вернуться к содержанию</a></p>
</body></html>)");
}

// Widgets made here without a parent get one when they are added to a tab, splitter or layout, so
// they are destroyed with the window. The order of the addTab calls matters: showContents and
// showSearch select the tabs by the numbers 0 and 1.
HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr8("Справка Varnetrix"));
    resize(900, 620);

    tabs_ = new QTabWidget;
    contents_ = new QTreeWidget;
    contents_->setHeaderHidden(true);
    tabs_->addTab(contents_, tr8("Содержание"));

    auto *indexPage = new QWidget;
    auto *indexLayout = new QVBoxLayout(indexPage);
    indexLayout->addWidget(new QLabel(tr8("Введите первые буквы ключевого слова:")));
    keyEdit_ = new QLineEdit;
    indexLayout->addWidget(keyEdit_);
    keyList_ = new QListWidget;
    indexLayout->addWidget(keyList_);
    auto *showButton = new QPushButton(tr8("Показать"));
    indexLayout->addWidget(showButton);
    tabs_->addTab(indexPage, tr8("Указатель"));

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tabs_);
    auto *helpOnHelp = new QPushButton(tr8("Как пользоваться справкой"));
    leftLayout->addWidget(helpOnHelp);

    browser_ = new QTextBrowser;
    // The browser only reports clicks; left to open links itself, it would try to load the target
    // in place of the text given by setHtml.
    browser_->setOpenLinks(false);

    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 3);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(splitter);

    // Clicks and activation, such as Enter, are both connected; when one action raises both
    // signals, the second merely scrolls to the same anchor.
    connect(contents_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { showTopic(item->data(0, Qt::UserRole).toString()); });
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { showTopic(item->data(0, Qt::UserRole).toString()); });
    // textEdited reports typing only, not setText, which is why showSearch calls keyEdited itself.
    connect(keyEdit_, &QLineEdit::textEdited, this, &HelpWindow::keyEdited);
    connect(keyEdit_, &QLineEdit::returnPressed, this, &HelpWindow::openSelectedKeyword);
    connect(keyList_, &QListWidget::itemActivated, this, [this] { openSelectedKeyword(); });
    connect(showButton, &QPushButton::clicked, this, &HelpWindow::openSelectedKeyword);
    connect(helpOnHelp, &QPushButton::clicked, this, &HelpWindow::showHelpOnHelp);
    // Web links go to the desktop's browser, "#contents" to the contents, and any other fragment
    // is taken as a topic's anchor. A link with neither a web scheme nor a fragment does nothing.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            QDesktopServices::openUrl(url);
            return;
        }
        if (url.fragment() == QLatin1String("contents") && url.path().isEmpty()) {
            showContents();
            return;
        }
        if (url.hasFragment())
            showTopic(url.fragment());
    });
}

// Every check comes before the first change to doc_, file_ or the browser, so a failure leaves the
// former document in use.
bool HelpWindow::openDocument(const QString &file)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        dialogs::MsgBox(tr8("Не удается открыть файл справки") + QLatin1Char('\n') + file, dialogs::vbExclamation,
                        tr8("Справка"));
        return false;
    }
    // A file of exactly 4194304 bytes is still accepted; the read below is bounded by the same
    // number.
    if (f.size() > kMaxDocumentBytes) {
        dialogs::MsgBox(tr8("Файл справки слишком велик") + QLatin1Char('\n') + file, dialogs::vbExclamation,
                        tr8("Справка"));
        return false;
    }
    doc_ = parseDocument(QString::fromUtf8(f.read(kMaxDocumentBytes)));
    file_ = file;
    browser_->setHtml(doc_.html);
    onDocument_ = true;
    fillContents();
    fillKeywords();
    return true;
}

void HelpWindow::fillContents()
{
    contents_->clear();
    // The latest item at each level, with index 0 unused. A heading goes under the nearest filled
    // level above its own: after a level 1, a level 3 without a level 2 between them becomes a
    // child of the level 1.
    QTreeWidgetItem *parents[4] = {nullptr, nullptr, nullptr, nullptr};
    for (const Topic &t : doc_.topics) {
        const int level = std::clamp(t.level, 1, 3);
        QTreeWidgetItem *parent = nullptr;
        for (int l = level - 1; l >= 1 && !parent; --l)
            parent = parents[l];
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
        item->setText(0, t.title);
        item->setData(0, Qt::UserRole, t.anchor);
        parents[level] = item;
        // Forgets deeper items of the previous branch. For levels 1, 2, 1, 3 the last heading goes
        // under the second chapter, not under the first one's section.
        for (int l = level + 1; l <= 3; ++l)
            parents[l] = nullptr;
    }
    contents_->expandAll();
}

// Rows must stay in the order of doc_.keywords, since keyEdited uses the index from findKeyword as
// a row number; sorting the list widget would break that.
void HelpWindow::fillKeywords()
{
    keyList_->clear();
    for (const Keyword &k : doc_.keywords) {
        auto *item = new QListWidgetItem(k.text, keyList_);
        item->setData(Qt::UserRole, k.anchor);
    }
}

void HelpWindow::showContents()
{
    tabs_->setCurrentIndex(0);
    // Set again even when the document is already shown, as the page on using the help may have
    // taken its place.
    browser_->setHtml(doc_.html);
    onDocument_ = true;
    if (!doc_.topics.isEmpty())
        browser_->scrollToAnchor(doc_.topics.front().anchor);
    contents_->setFocus();
}

void HelpWindow::showHelpOnHelp()
{
    browser_->setHtml(helpOnHelpHtml());
    // doc_ and both lists stay as they are, so the next jump to a topic can restore the document.
    onDocument_ = false;
}

void HelpWindow::showSearch(const QString &key)
{
    tabs_->setCurrentIndex(1);
    keyEdit_->setText(key);
    keyEdited(key);
    keyEdit_->setFocus();
    // With the key selected, the user's next typing replaces it.
    keyEdit_->selectAll();
}

void HelpWindow::showTopic(const QString &anchor)
{
    // Returns before the page is switched, so an empty anchor leaves the page on using the help in
    // place.
    if (anchor.isEmpty())
        return;
    // The page on using the help replaces the document; bring the document back first.
    if (!onDocument_) {
        browser_->setHtml(doc_.html);
        onDocument_ = true;
    }
    browser_->scrollToAnchor(anchor);
}

void HelpWindow::keyEdited(const QString &text)
{
    const int row = findKeyword(doc_.keywords, text);
    // With no match the row is -1, which clears the current item, so openSelectedKeyword then does
    // nothing. An emptied field selects row 0.
    keyList_->setCurrentRow(row);
    if (row >= 0)
        keyList_->scrollToItem(keyList_->item(row), QAbstractItemView::PositionAtTop);
}

void HelpWindow::openSelectedKeyword()
{
    if (QListWidgetItem *item = keyList_->currentItem())
        showTopic(item->data(Qt::UserRole).toString());
}

} // namespace help
