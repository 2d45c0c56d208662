// The program: one instance per user, the splash, then the main window.
#include "core/modHelpers.h"
#include "shell/frmStart.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnetrix"));
    QApplication::setApplicationVersion(programVersionText());
    // The splash closes before the main window opens; that must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    startup::SingleInstance instance;
    if (!frmStart::Form_Initialize(instance))
        return 0;
    QObject::connect(&instance, &startup::SingleInstance::raiseRequested, &startup::RaiseMainWindow);

    // The main window is made here, once its part of the program exists:
    //     startup::setMainWindowFactory([] { auto *w = new frmMain; w->MDIForm_Load(); return w; });
    // Without it the program ends after the splash with a message on stderr.

    auto *splash = new frmStart;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->Form_Load();
    return app.exec();
}
