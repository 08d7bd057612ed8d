#pragma once

// Whether the machine has a network path and whether the service's API answers. Two inputs:
// the system's path monitor, and a reachability check of our own (HEAD <API base>/home with a
// 6-second time-out). While a path exists but the service does not answer, the check runs again
// by itself on a back-off (5 s, doubling to 60 s; back to 5 s on any path change), so the
// banner clears and shown placeholders reload once the service is back; a successful answer to
// any call of the API client says so sooner (serviceAnswered), and a call that waits long for its
// answer has the service checked at once (serviceOverdue). Main thread only.

#include "Networking/CancelToken.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

#include "Platform/PathMonitor.h"

class NetworkMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the app-wide state")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // "checking", "online", "offline" or "apiUnreachable", for QML (which cannot look up
    // lower-case enumeration keys).
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool hasInternet READ hasInternet NOTIFY hasInternetChanged)

public:
    enum class State { checking, online, offline, apiUnreachable };
    Q_ENUM(State)

    static constexpr int checkTimeoutMs = 6000;

    struct Options {
        // none: the system's path monitor
        std::unique_ptr<PathMonitor> pathMonitor;
        // none: APIConfig::baseURL()
        QUrl baseURL;
        int timeoutMs = checkTimeoutMs;
        // The wait before the n-th re-check (n from 0) while the service does not answer;
        // none: backoffDelayMs.
        std::function<int(int)> recheckDelayMs;
    };

    // 5 s, doubling with every further attempt, at most 60 s.
    static int backoffDelayMs(int attempt);

    // Starts watching the path and runs a first check at once.
    explicit NetworkMonitor(QObject *parent = nullptr);
    explicit NetworkMonitor(Options options, QObject *parent = nullptr);
    ~NetworkMonitor() override;

    State state() const { return m_state; }
    bool hasInternet() const { return m_hasInternet; }
    QString stateName() const;
    // Checks started and not yet ended (a cancelled one ends as soon as its request stops).
    int checksRunning() const { return m_checksRunning; }

    // Cancels the check the previous recheck() started (it then records nothing) and starts
    // a new one; returns at once.
    Q_INVOKABLE void recheck();
    // Runs one check; returns when state holds its outcome. Never throws.
    QCoro::Task<void> ping();
    // A call to the service, sent at `sentAtNs` (APIClient::steadyNowNs()), got a successful
    // answer: with a network path, the service is online at once (the banner goes without waiting
    // for the next re-check). A call sent before the last check started says nothing that check
    // does not know better: an answer that was on its way when the service went does not hide
    // the banner. A check under way still records its own outcome when it ends.
    void serviceAnswered(qint64 sentAtNs);
    // A call to the service, sent at `sentAtNs`, has waited a few seconds without an answer
    // (APIClient::answerOverdue): the service may be holding its calls (a stopped server, a proxy
    // that holds). While the monitor says online and no check runs, a check starts now, quietly:
    // the state stays online until it has its outcome, and a service that does not answer it in
    // its time-out is unreachable. A call sent before the last check began says nothing that
    // check does not know better.
    void serviceOverdue(qint64 sentAtNs);

    // The address of the check.
    QUrl checkURL() const;

signals:
    void stateChanged();
    void hasInternetChanged();

private:
    enum class Announce { checking, quietly };
    QCoro::Task<void> runCheck(CancelToken cancel, Announce announce);
    QCoro::Task<void> pathChanged(bool satisfied);
    void setState(State state);
    void setHasInternet(bool value);
    // After a check's outcome: re-check later while a path exists but no answer came.
    void scheduleBackoff();
    void backoffFired();

    State m_state = State::checking;
    bool m_hasInternet = true;
    std::unique_ptr<PathMonitor> m_pathMonitor;
    QUrl m_baseURL;
    int m_timeoutMs = checkTimeoutMs;
    CancelToken m_recheck;
    std::function<int(int)> m_recheckDelayMs;
    QTimer m_backoff;
    int m_backoffAttempt = 0;
    int m_checksRunning = 0;
    qint64 m_lastCheckStartedNs = 0; // of the steady clock
};
