/*
 * Routes report text into one registered console window. The constructor puts the window into
 * g_console and installs an unloader; closing or destroying it undoes both, and
 * modValue.ConsoleShown follows Form_Load and Form_Unload. OutToConsole takes the registered
 * window or loads one, then writes the text and the caption. That caption is state as well:
 * RefreshFormaRotorConsole reads it back to tell whether the text on show is a rotor-shape report
 * it may replace.
 */
#include "views/spectral/frmViewConsole.h"

#include "core/formaReport.h"
#include "core/modHelpers.h"
#include "core/modValue.h"
#include "views/signal/panelBar.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>

namespace {

frmViewConsole *g_console = nullptr;

} // namespace

frmViewConsole *frmViewConsole::instance() { return g_console; }

frmViewConsole *frmViewConsole::load()
{
    // The result of new is not kept here because the constructor stores the window in g_console
    // itself; with WA_DeleteOnClose the window is deleted after its close.
    if (!g_console)
        new frmViewConsole;
    return g_console;
}

frmViewConsole::frmViewConsole() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("frmViewConsole"));
    setWindowTitle(QStringLiteral("Консоль"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 420);

    txtConsole = new QPlainTextEdit(this);
    txtConsole->setObjectName(QStringLiteral("txtConsole"));
    txtConsole->setReadOnly(true);
    txtConsole->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtConsole->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtConsole->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtConsole->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtConsole->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette pal = txtConsole->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, Qt::white);
    txtConsole->setPalette(pal);

    StatusBar = new PanelBar(1, this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setKey(1, QStringLiteral("MainText"));
    StatusBar->setPanelWidth(1, 1440);
    StatusBar->setText(1, QStringLiteral("Форма ротора"));

    g_console = this;
    // The unloader looks g_console up when it runs instead of capturing this, so it does nothing
    // once the console is gone.
    setViewUnloader(ViewWindow::Console, [] {
        if (g_console)
            g_console->close();
    });
    Form_Load();
}

frmViewConsole::~frmViewConsole()
{
    // After a close loaded_ is already false, so this runs only for a window destroyed without a
    // close event.
    if (loaded_)
        Form_Unload();
    // Between a close and the deferred deletion a new console may have registered; the test keeps
    // this destructor from wiping the new one's pointer and unloader.
    if (g_console == this) {
        g_console = nullptr;
        setViewUnloader(ViewWindow::Console, nullptr);
    }
}

void frmViewConsole::Form_Load()
{
    modValue.ConsoleShown = true;
    loaded_ = true;
}

void frmViewConsole::Form_Unload()
{
    modValue.ConsoleShown = false;
    loaded_ = false;
}

void frmViewConsole::closeEvent(QCloseEvent *event)
{
    if (loaded_)
        Form_Unload();
    // A closed console is no longer the console, though its deletion waits for the event loop.
    if (g_console == this) {
        g_console = nullptr;
        setViewUnloader(ViewWindow::Console, nullptr);
    }
    QWidget::closeEvent(event);
}

void frmViewConsole::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmViewConsole::Form_Resize()
{
    const int statusHeight = StatusBar->sizeHint().height();
    const int h = height() - statusHeight;
    // When the status bar takes the whole height, the text box keeps its previous height instead
    // of getting zero or a negative one.
    txtConsole->setGeometry(0, 0, width(), h > 0 ? h : txtConsole->height());
    StatusBar->setGeometry(0, height() - statusHeight, width(), statusHeight);
}

namespace {

const QString kFormaRotorCaption = QStringLiteral("Форма ротора");

// A report's text as the console's text box holds it: it breaks lines at LF, so the report's
// CR LF ends show as plain line ends.
QString consoleText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

void OutToConsole(const QString &caption, const QString &text)
{
    frmViewConsole *console = frmViewConsole::instance();
    if (console && modValue.ConsoleShown) {
        console->raise();
        console->activateWindow();
    } else {
        console = frmViewConsole::load();
        console->show();
    }
    console->txtConsole->setPlainText(consoleText(text));
    console->StatusBar->setText(1, caption);
}

void ReportFormaRotor()
{
    OutToConsole(kFormaRotorCaption, formaRotorReport(modValue));
}

void RefreshFormaRotorConsole()
{
    frmViewConsole *console = frmViewConsole::instance();
    if (!console || !modValue.ConsoleShown || console->StatusBar->text(1) != kFormaRotorCaption)
        return;
    const QString shown = consoleText(formaRotorReport(modValue));
    // toPlainText returns LF line ends, so the comparison works only on text that went through
    // consoleText. Setting equal text again would lose the reader's selection and scroll position.
    if (console->txtConsole->toPlainText() != shown)
        console->txtConsole->setPlainText(shown);
}
