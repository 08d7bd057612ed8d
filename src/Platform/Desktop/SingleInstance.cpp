#include "Platform/Desktop/SingleInstance.h"

#include "Utilities/AppIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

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
    , m_name(std::move(name)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() {
    // The note goes before the lock: a launch that finds no holder finds no note of one either.
    if (!m_socket.isEmpty())
        QFile::remove(socketNotePath());
}

QString SingleInstance::defaultName() {
    const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray hash =
        QCryptographicHash::hash(settings.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return QStringLiteral("%1-%2.sock").arg(AppIdentity::id(), QString::fromLatin1(hash));
}

QString SingleInstance::ownFolder(QString *failure) {
    // A folder of this user's own under the cache folder: a name in the shared temporary folder
    // could be taken first by another user to keep the application from starting.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                        QStringLiteral("/Reveziz/run");
    QDir().mkpath(own);
    const QByteArray path = QFile::encodeName(own);
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (failure)
            *failure = QStringLiteral("پوشه‌ی «%1» ساخته نشد").arg(own);
        return QString();
    }
    if (info.st_uid != ::getuid()) {
        if (failure)
            *failure =
                QStringLiteral("پوشه‌ی «%1» از آنِ کاربر دیگری است").arg(own);
        return QString();
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        if (failure)
            *failure =
                QStringLiteral(
                    "دسترسی پوشه‌ی «%1» را نمی‌توان فقط به کاربر داد")
                    .arg(own);
        return QString();
    }
    return own;
}

QString SingleInstance::lockFolder() {
    return ownFolder(nullptr); // nothing is claimed where it is empty
}

QStringList SingleInstance::socketFolders() {
    QStringList folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        folders << runtime;
    const QString own = lockFolder();
    if (!own.isEmpty() && !folders.contains(own))
        folders << own;
    return folders;
}

QString SingleInstance::besideLock(const QString &ending) const {
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return QString();
    QString name = m_name;
    if (name.endsWith(QLatin1String(".sock")))
        name.chop(5);
    return QDir(folder).filePath(name + ending);
}

QString SingleInstance::lockPath() const {
    return besideLock(QStringLiteral(".lock"));
}

QString SingleInstance::socketNotePath() const {
    return besideLock(QStringLiteral(".where"));
}

QString SingleInstance::socketPath() const {
    if (!m_socket.isEmpty())
        return m_socket;
    // The holder's note, in the user's own folder beside the lock: a path of a socket. Whatever it
    // names is asked only after its peer's user id is checked.
    QFile note(socketNotePath());
    if (!note.fileName().isEmpty() && note.open(QIODevice::ReadOnly)) {
        const QString named = QFile::decodeName(note.read(4096)).trimmed();
        if (QDir::isAbsolutePath(named))
            return named;
    }
    const QStringList folders = socketFolders();
    return folders.isEmpty() ? QString() : QDir(folders.first()).filePath(m_name);
}

void SingleInstance::addFailure(const QString &failure) {
    m_failure += (m_failure.isEmpty() ? QString() : QStringLiteral("؛ ")) + failure;
}

bool SingleInstance::listen() {
    for (const QString &folder : socketFolders()) {
        // The lock is ours: a socket left by a process that died is removed, then we listen.
        const QString path = QDir(folder).filePath(m_name);
        QLocalServer::removeServer(path);
        if (!m_server.listen(path)) {
            addFailure(QStringLiteral("سوکت «%1» ساخته نشد").arg(path));
            continue;
        }
        m_socket = path;
        // Where the socket is, for the launches that find the lock held. One that cannot read it
        // (it could not be written) asks where it would listen first.
        QSaveFile note(socketNotePath());
        if (note.open(QIODevice::WriteOnly)) {
            note.write(QFile::encodeName(path) + '\n');
            note.commit();
        }
        return true;
    }
    return false;
}

QString SingleInstance::unreachableMessage() {
    return QStringLiteral("ریوزیز هم‌اکنون باز است اما پاسخ نمی‌دهد. "
                          "کمی بعد دوباره امتحان کنید، یا آن را ببندید و دوباره باز کنید.");
}

QString SingleInstance::unclaimedMessage(const QString &failure) {
    return QStringLiteral("ریوزیز باز نشد: %1. دسترسی این پوشه را بررسی کنید و دوباره باز کنید.")
        .arg(failure);
}

SingleInstance::Role SingleInstance::claim(int timeoutMs) {
    if (m_server.isListening())
        return Role::primary;
    m_failure.clear();
    QString failure;
    if (ownFolder(&failure).isEmpty()) {
        m_failure = failure;
        return Role::failed;
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        if (listen()) {
            m_failure.clear(); // a runtime folder passed over is no failure of the claim
            return Role::primary;
        }
        m_lock->unlock();
        m_lock.reset();
        return Role::failed;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        m_failure = QStringLiteral("پرونده‌ی قفل در پوشه‌ی «%1» ساخته نشد")
                        .arg(lockFolder());
        m_lock.reset();
        return Role::failed;
    }
    m_lock.reset();

    // A live process holds the lock: ask it to show itself. One that is starting may not
    // listen yet, so connecting is tried again until the time is up.
    QElapsedTimer clock;
    clock.start();
    m_ask = std::make_unique<QLocalSocket>();
    QLocalSocket &socket = *m_ask;
    QString path;
    for (;;) {
        // Read again at each attempt: a holder that is starting writes it once it listens.
        path = socketPath();
        socket.connectToServer(path);
        if (socket.waitForConnected(int(std::max<qint64>(0, timeoutMs - clock.elapsed()))))
            break;
        socket.abort();
        if (clock.elapsed() >= timeoutMs)
            return Role::unanswered;
        QThread::msleep(50);
    }
    // Someone else's socket is not ours to talk to.
    if (peerUid(socket.socketDescriptor()) != qint64(::getuid())) {
        m_ask.reset();
        m_failure = QStringLiteral("سوکت «%1» از آنِ کاربر دیگری است").arg(path);
        return Role::failed;
    }
    socket.write(showRequest);
    socket.flush();
    m_answer.clear();
    while (!m_answer.endsWith('\n') && m_answer.size() <= showAnswer.size() &&
           socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
        m_answer += socket.readAll();
    if (m_answer == showAnswer)
        return Role::secondary;
    return Role::unanswered;
}

void SingleInstance::keepAsking() {
    if (!m_ask)
        return;
    QLocalSocket *socket = m_ask.get();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        m_answer += socket->readAll();
        if (m_answer == showAnswer) {
            socket->disconnect(this);
            emit answered();
        } else if (m_answer.endsWith('\n') || m_answer.size() > showAnswer.size()) {
            socket->abort(); // not an answer of ours: ends as a connection that went
        }
    });
    // Not listening yet, or gone before it answered (a start that failed and another that took
    // its place): asked again once the socket is there.
    connect(socket, &QLocalSocket::errorOccurred, this, [this] { askAgain(); });
    connect(socket, &QLocalSocket::disconnected, this, [this] {
        if (m_answer != showAnswer)
            askAgain();
    });
    connect(socket, &QLocalSocket::connected, this, [this, socket] {
        if (peerUid(socket->socketDescriptor()) != qint64(::getuid())) {
            socket->abort();
            return;
        }
        m_answer.clear();
        socket->write(showRequest);
        socket->flush();
    });
    if (socket->state() != QLocalSocket::ConnectedState)
        askAgain();
}

void SingleInstance::askAgain() {
    // A wait between two attempts: this launch waits on its message's window, and the running
    // instance, starting, comes to listen in a moment.
    if (m_askPending)
        return;
    m_askPending = true;
    QTimer::singleShot(250, this, [this] {
        m_askPending = false;
        if (!m_ask || m_ask->state() != QLocalSocket::UnconnectedState)
            return;
        m_ask->connectToServer(socketPath());
    });
}

void SingleInstance::answerWaiting() {
    if (!m_server.isListening())
        return;
    // Takes the connections made so far (one at each wait, which hands it on at once); each
    // request already sent is read and answered.
    for (int taken = 0; taken < 16; ++taken) {
        bool timedOut = false;
        m_server.waitForNewConnection(0, &timedOut);
        if (timedOut || !m_server.isListening())
            break;
    }
    for (QLocalSocket *socket : m_server.findChildren<QLocalSocket *>()) {
        if (socket->state() == QLocalSocket::ConnectedState && !socket->canReadLine())
            socket->waitForReadyRead(0);
    }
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
