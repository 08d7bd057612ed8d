#pragma once

// One running application per user and settings folder. The first process holds a lock file for
// its whole life, always in one place every launch of that settings folder shares whatever its
// environment: a folder of the user's own (owner-only) under the cache folder. A runtime folder
// ($XDG_RUNTIME_DIR) set or not, or one where nothing can be made (another user's, kept by `su`),
// never leads two launches to two locks. It listens on a local socket that only the same user can
// reach (owner-only socket, and the peer's user id is checked), in the runtime folder where one
// can be made there, else beside the lock, and writes where beside the lock: a later launch asks
// the socket the holder named. The lock decides who runs; the socket only carries "show": a later
// launch asks the holder to show its window and exits. When the holder does not answer in time
// (stopped, or busy in its start), the launch says so and goes on asking: a late answer ends it
// as an answer in time would. A lock or socket left by a process that died is taken over. Where
// no lock or socket can be made, the claim says what failed.

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // primary: this process runs; secondary: the running one was asked to show itself and said
    // so; unanswered: one runs (its lock is held) but did not answer in time; failed: nothing
    // could be claimed nor asked (failure() says what).
    enum class Role { primary, secondary, unanswered, failed };

    // `name` is the socket's file name; the lock's is the same with ".lock" for ".sock".
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);

    // "reveziz-<hash of the settings folder>.sock": one instance per user and settings folder,
    // so a run with its own settings (a test, a screenshot run) is an instance of its own.
    static QString defaultName();
    ~SingleInstance() override;

    // Becomes the primary instance (the lock taken, the socket listening), or, when another
    // process holds the lock, asks it to show its window (waiting up to timeoutMs for its
    // answer) and reports secondary; unanswered when it did not answer in time, failed when
    // nothing could be claimed (failure() says why). Never starts a second primary beside a live
    // one.
    Role claim(int timeoutMs = 3000);

    // After claim() said unanswered: goes on asking the running instance, without blocking (its
    // socket is connected again while it does not listen), and emits answered() once it has
    // answered "show".
    void keepAsking();

    // Answers, at once and without the event loop, the launches that asked this primary instance
    // so far: a start that holds the event loop long (loading the window) calls it between its
    // steps, so that a second launch is not left waiting for the whole start.
    void answerWaiting();

    // The socket's full path: where this instance listens; else where the holder of the lock says
    // it listens; else where a claim would try first.
    QString socketPath() const;
    // The lock file's full path, in the user's own folder (empty when that folder is not usable).
    QString lockPath() const;
    // The file beside the lock where its holder writes the path of its socket.
    QString socketNotePath() const;
    // Why the last claim failed, in Persian; empty unless it did.
    QString failure() const { return m_failure; }

    // What a second launch says when the running instance does not answer.
    static QString unreachableMessage();
    // What a launch says when it could claim nothing: `failure` says why.
    static QString unclaimedMessage(const QString &failure);

    // The folder of the lock: a folder of this user's own (owner-only) under the cache folder;
    // empty when that folder is not the user's.
    static QString lockFolder();

signals:
    // Another launch asked this instance to show itself.
    void activationRequested();
    // The running instance answered a launch that keeps asking (keepAsking).
    void answered();

private:
    // The folders the socket may be made in, in order: the runtime folder when there is one, then
    // the user's own.
    static QStringList socketFolders();
    static QString ownFolder(QString *failure);
    // The path beside the lock with this ending for ".sock".
    QString besideLock(const QString &ending) const;
    // Listens in the first folder where a socket can be made, and writes where beside the lock.
    bool listen();
    void addFailure(const QString &failure);
    void onNewConnection();
    void askAgain();

    QString m_name;
    QString m_socket; // where this instance listens, once it does
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    QString m_failure;
    std::unique_ptr<QLocalSocket> m_ask; // a launch that keeps asking: its connection
    QByteArray m_answer;
    bool m_askPending = false;
};
