#pragma once

// One running application per user. The first process holds a lock file in the user's runtime
// folder for its whole life and listens on a local socket there that only the same user can
// reach (owner-only socket, and the peer's user id is checked). The lock decides who runs;
// the socket only carries "show": a later launch asks the holder to show its window and exits,
// and when the holder does not answer (stopped, or busy), it says so and exits all the same.
// A lock or socket left by a process that died is taken over.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { primary, secondary, failed };

    // `name` is the socket's file name inside the runtime folder.
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);

    // "reveziz-<hash of the settings folder>.sock": one instance per user and settings folder,
    // so a run with its own settings (a test, a screenshot run) is an instance of its own.
    static QString defaultName();
    ~SingleInstance() override;

    // Becomes the primary instance (the lock taken, the socket listening), or, when another
    // process holds the lock, asks it to show its window (waiting up to timeoutMs for its
    // answer) and reports secondary; failed when it cannot be reached or nothing could be
    // claimed. Never starts a second primary beside a live one.
    Role claim(int timeoutMs = 3000);

    // The socket's full path.
    QString socketPath() const;
    // The lock file's full path, beside the socket.
    QString lockPath() const;

    // What a second launch says when the running instance does not answer.
    static QString unreachableMessage();

    // The folder of the socket: $XDG_RUNTIME_DIR when set, else a folder of this user's own
    // (owner-only) under the cache folder; empty when that folder is not the user's.
    static QString runtimeFolder();

signals:
    // Another launch asked this instance to show itself.
    void activationRequested();

private:
    bool listen();
    void onNewConnection();

    QString m_name;
    QLockFile m_lock;
    QLocalServer m_server;
};
