#include "shell/startup.h"

#include "core/modConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace startup {
namespace {

MainWindowFactory &factory()
{
    static MainWindowFactory f;
    return f;
}

QPointer<QWidget> &madeWindow()
{
    static QPointer<QWidget> w;
    return w;
}

// Longest text a client may send before its connection is dropped.
constexpr qint64 kMaxRequest = 64;

} // namespace

void setMainWindowFactory(MainWindowFactory f)
{
    factory() = std::move(f);
}

bool hasMainWindowFactory()
{
    return static_cast<bool>(factory());
}

QWidget *mainWindow()
{
    return madeWindow();
}

void RaiseMainWindow()
{
    QWidget *w = mainWindow();
    if (!w)
        return;
    if (w->isMinimized())
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->raise();
    w->activateWindow();
}

SingleInstance::SingleInstance(const QString &folder, QObject *parent) : QObject(parent), folder_(folder)
{
    if (folder_.isEmpty()) {
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder_.isEmpty())
            folder_ = QDir::tempPath() + QStringLiteral("/varnetrix-%1").arg(::getuid());
    }
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

QString SingleInstance::socketPath() const
{
    return QDir(folder_).filePath(QStringLiteral("varnetrix.socket"));
}

QString SingleInstance::lockPath() const
{
    return QDir(folder_).filePath(QStringLiteral("varnetrix.lock"));
}

bool SingleInstance::claim()
{
    if (lock_ && lock_->isLocked())
        return true;
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock is stale only when the process that took it is gone, however old it is.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError)
            return false;
        return true; // no lock can be kept here: run alone, without a socket
    }
    // We hold the lock, so a socket left by an ended instance can go.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
    server_->listen(socketPath());
    return true;
}

void SingleInstance::serve()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that says nothing useful in time is dropped.
        QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray request(kRequest);
            QByteArray got = socket->property("got").toByteArray();
            got += socket->read(kMaxRequest - got.size() + 1);
            socket->setProperty("got", got);
            if (got.size() < request.size() && request.startsWith(got))
                return; // not complete yet
            if (got == request) {
                socket->write(kAnswer);
                socket->flush();
                socket->disconnectFromServer();
                emit raiseRequested();
                return;
            }
            socket->abort();
        });
    }
}

bool SingleInstance::askToRaise(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < static_cast<qsizetype>(std::strlen(kAnswer)) && socket.waitForReadyRead(timeoutMs))
        answer += socket.read(kMaxRequest);
    return answer == kAnswer;
}

} // namespace startup

void StartUpMain()
{
    StartUpMainPrepare();
    if (!startup::hasMainWindowFactory()) {
        std::fputs("Varnetrix: главное окно программы ещё не подключено (нет фабрики главного окна); "
                   "программа завершается после заставки.\n",
                   stderr);
        QCoreApplication::exit(1);
        return;
    }
    startup::madeWindow() = startup::factory()();
    // The splash closed before the main window opened; from now on closing the last window ends
    // the program.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}
