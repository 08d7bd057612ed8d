#pragma once

// Events of the user's session that services react to. The waking of the machine from
// sleep comes from logind's PrepareForSleep(false) signal on the system bus; anything
// else (tests, another source) may announce a wake with notifyWake().

#include <QObject>

class SessionEvents : public QObject {
    Q_OBJECT
public:
    explicit SessionEvents(QObject *parent = nullptr);

    // The events of this session, listening to logind once created.
    static SessionEvents &shared();

    // Announces that the machine woke from sleep.
    void notifyWake();

signals:
    void didWake();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    void listenToLogind();
};
