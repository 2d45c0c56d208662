// The program's start: one instance per user, and the step from the splash to the main window.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace startup {

// ---- The main window ----

// Creates the main window, runs its load and shows it; returns it. The main window's part of the
// program installs it (shell/main.cpp) before the splash hands over.
using MainWindowFactory = std::function<QWidget *()>;
void setMainWindowFactory(MainWindowFactory factory);
bool hasMainWindowFactory();
// The main window made by the factory (nullptr before, or after it was destroyed).
QWidget *mainWindow();

// Restores the main window when it is minimised and brings it to the front; nothing while there
// is no main window (the first instance may still show its splash).
void RaiseMainWindow();

// ---- One instance per user ----

// The first instance holds a lock file and listens on a local socket, both in a per-user folder.
// A later start finds the lock held, asks the first instance to raise its main window, and ends.
// The only request accepted on the socket is that one.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder`: where the lock and the socket live; empty for the user's runtime folder.
    explicit SingleInstance(const QString &folder = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when no other instance runs; this one then holds the lock and listens from now on.
    // A folder that cannot hold the lock lets the program run (as if alone).
    bool claim();
    // In a later instance: asks the running one to raise its main window. True when it took the
    // request; waits at most timeoutMs.
    bool askToRaise(int timeoutMs = 3000);

    QString socketPath() const;
    QString lockPath() const;

    // The request and the answer on the socket.
    static constexpr const char *kRequest = "raise\n";
    static constexpr const char *kAnswer = "ok\n";

signals:
    // A later instance asked to raise the main window.
    void raiseRequested();

private:
    void serve();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};

} // namespace startup

// The start-up after the splash: page 1, one more launch counted, the lookup tables, then the main
// window (through the factory). Without a factory the program says so on stderr and ends with 1.
void StartUpMain();
