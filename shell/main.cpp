// The program: one instance per user, the splash, then the main window.
#include "core/modConfig.h"
#include "core/modHelpers.h"
#include "platform/dialogs/language.h"
#include "platform/dialogs/windowRules.h"
#include "shell/modIconToTask.h"
#include "shell/trayicon.h"
#include "shell/frmMain.h"
#include "shell/frmStart.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnetrix"));
    QApplication::setApplicationVersion(programVersionText());
    // Calendars, spin boxes, the standard dialogs and buttons speak the program's language.
    dialogs::useProgramLanguage();
    // Every window, the splash first, shows the program's icon; Escape and the width of titles
    // follow the platform's dialogs in every window.
    QApplication::setWindowIcon(TrayIcon::picture(modIconToTask::kIdlePicture));
    windowrules::install();
    // Settings that cannot be written are said once, from the first write on (the launch counter).
    InstallSettingsWriteNotice();
    // The splash closes before the main window opens; that must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    startup::SingleInstance instance;
    if (!frmStart::Form_Initialize(instance))
        return 0;
    QObject::connect(&instance, &startup::SingleInstance::raiseRequested, &startup::RaiseMainWindow);

    startup::setMainWindowFactory([] {
        auto *main = new frmMain;
        main->setAttribute(Qt::WA_DeleteOnClose);
        // The program ends with its main window, whatever else is still open.
        QObject::connect(main, &QObject::destroyed, qApp, &QCoreApplication::quit);
        main->setCommandLine(QCoreApplication::arguments().mid(1));
        main->MDIForm_Load();
        return main;
    });

    auto *splash = new frmStart;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->Form_Load();
    return app.exec();
}
