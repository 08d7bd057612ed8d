#include "Platform/SingleInstance.h"

#include "Utilities/AppIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QByteArray showRequest = "show\n";
const QByteArray showAnswer = "ok\n";

// The user id of the process at the other end of a local socket, or -1.
qint64 peerUid(qintptr descriptor) {
    struct ucred cred = {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return qint64(cred.uid);
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_lock(lockPath()) {
    // Only a lock whose process is gone is stale, however old it is.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray hash =
        QCryptographicHash::hash(settings.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return QStringLiteral("%1-%2.sock").arg(AppIdentity::id(), QString::fromLatin1(hash));
}

QString SingleInstance::runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    // Without a runtime folder, a folder of this user's own under the cache folder: a name in
    // the shared temporary folder could be taken first by another user to keep the
    // application from starting.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                        QStringLiteral("/Reveziz/run");
    QDir().mkpath(own);
    const QByteArray path = QFile::encodeName(own);
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return QString(); // nothing is claimed then
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return QString();
    return own;
}

QString SingleInstance::socketPath() const {
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(m_name);
}

bool SingleInstance::listen() {
    return m_server.listen(socketPath());
}

QString SingleInstance::lockPath() const {
    QString path = socketPath();
    if (path.isEmpty())
        return QString();
    if (path.endsWith(QLatin1String(".sock")))
        path.chop(5);
    return path + QStringLiteral(".lock");
}

QString SingleInstance::unreachableMessage() {
    return QStringLiteral("ریوزیز هم‌اکنون باز است اما پاسخ نمی‌دهد. "
                          "کمی بعد دوباره امتحان کنید، یا آن را ببندید و دوباره باز کنید.");
}

SingleInstance::Role SingleInstance::claim(int timeoutMs) {
    if (m_server.isListening())
        return Role::primary;
    const QString path = socketPath();
    if (path.isEmpty())
        return Role::failed;
    if (m_lock.tryLock(0)) {
        // Ours now: a socket left by a process that died is removed, then we listen.
        QLocalServer::removeServer(path);
        if (listen())
            return Role::primary;
        m_lock.unlock();
        return Role::failed;
    }
    if (m_lock.error() != QLockFile::LockFailedError)
        return Role::failed;

    // A live process holds the lock: ask it to show itself. One that is starting may not
    // listen yet, so connecting is tried again until the time is up.
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(std::max<qint64>(0, timeoutMs - clock.elapsed()))))
            break;
        socket.abort();
        if (clock.elapsed() >= timeoutMs)
            return Role::failed;
        QThread::msleep(50);
    }
    // Someone else's socket is not ours to talk to.
    if (peerUid(socket.socketDescriptor()) != qint64(::getuid()))
        return Role::failed;
    socket.write(showRequest);
    socket.flush();
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() <= showAnswer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer == showAnswer ? Role::secondary : Role::failed;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUid(socket->socketDescriptor()) != qint64(::getuid())) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(64);
            if (line == showRequest) {
                socket->write(showAnswer);
                socket->flush();
                emit activationRequested();
            }
            socket->disconnectFromServer();
        });
    }
}
