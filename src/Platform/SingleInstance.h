#pragma once

// One running application per user. The first process listens on a local socket that only
// the same user can reach (owner-only socket in the user's runtime folder, and the peer's
// user id is checked); a later launch asks it to show its window and then exits.

#include <QLocalServer>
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

    // Becomes the primary instance, or, when one is running, asks it to show its window
    // (waiting up to timeoutMs for its answer) and reports secondary. A socket left behind by
    // a process that died is taken over.
    Role claim(int timeoutMs = 3000);

    // The socket's full path.
    QString socketPath() const;

    // The folder of the socket: $XDG_RUNTIME_DIR when set, else the temporary folder.
    static QString runtimeFolder();

signals:
    // Another launch asked this instance to show itself.
    void activationRequested();

private:
    bool listen();
    void onNewConnection();

    QString m_name;
    QLocalServer m_server;
};
