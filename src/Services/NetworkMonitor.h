#pragma once

// Whether the machine has a network path and whether the service's API answers. Two inputs:
// the system's path monitor, and a reachability check of our own (HEAD <API base>/home, which
// waits as long as a call of the API client may: a service that answers slowly is slow, not
// away). While a path exists but the service does not answer, the check runs again by itself on
// a back-off (5 s, doubling to 60 s; back to 5 s on any path change; at most 5 s while someone is
// at the screen), so the banner clears and shown placeholders reload once the service is back; a
// successful answer to any call of the API client says so sooner (serviceAnswered), and a call
// that waits long for its answer has the service checked at once (serviceOverdue). A check counts
// only on the path it began on: when the path goes the checks under way stop, and an answer that
// comes after the path went or came is dropped (the path's change decides, and the checks it
// starts). The path monitor's "no path" is a hint, not a lock: nothing is asked by itself while
// it stands (no poll wakes an idle process), but an answered call and a check the person asks for
// (recheck) are made and believed, and the same "no path" said again changes nothing heard since.
// Its first report is no change of the path: it tells what the path has been since the start.
// Main thread only.

#include "Networking/APIConfig.h"
#include "Networking/CancelToken.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "Platform/System/PathMonitor.h"

class NetworkMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the app-wide state")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // "checking", "online", "offline" or "apiUnreachable", for QML (which cannot look up
    // lower-case enumeration keys).
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    Q_PROPERTY(bool hasInternet READ hasInternet NOTIFY hasInternetChanged)
    // Whether the application knows of no way to the service: offline (the path went, or was
    // never there, and nothing answered since), or checking at the person's ask while it said so.
    // What the downloads wait on: not the system's path alone, which an answered call or a check
    // overrules; a service on a path that does not answer is not "away" for them (their files
    // may come from elsewhere, and a transfer that cannot connect fails as it does).
    Q_PROPERTY(bool networkAway READ networkAway NOTIFY networkAwayChanged)

public:
    enum class State { checking, online, offline, apiUnreachable };
    Q_ENUM(State)

    // As long as a call of the API client may wait for its answer.
    static constexpr int checkTimeoutMs = APIConfig::requestTimeoutMs;
    // The longest wait between two checks while the service does not answer and someone is at the
    // screen, so that the pages come back within seconds of the service.
    static constexpr int presentRecheckMs = 5000;
    // The longest wait of a back-off.
    static constexpr int longestBackoffMs = 60000;
    // The back-off's checks that may wait at once while the service does not answer: one held by
    // a service that went does not keep the next from hearing it come back. Once this many wait,
    // the newest gives way to the next: the others wait their whole time (a service that comes
    // back answering in 16 s is heard), and the newest hears one that answers at once.
    static constexpr int maxChecksAtOnce = 3;

    struct Options {
        // none: the system's path monitor
        std::unique_ptr<PathMonitor> pathMonitor;
        // none: APIConfig::baseURL()
        QUrl baseURL;
        int timeoutMs = checkTimeoutMs;
        // The wait before the n-th re-check (n from 0) while the service does not answer;
        // none: recheckDelayMs.
        std::function<int(int)> recheckDelayMs;
        // The n-th wait (n from 0) of the pages that failed while the service answers, before they
        // load again by themselves; none: backoffDelayMs.
        std::function<int(int)> reloadDelayMs;
    };

    // 5 s, doubling with every further attempt, at most 60 s.
    static int backoffDelayMs(int attempt);
    // The wait before the n-th re-check: backoffDelayMs, at most presentRecheckMs while someone
    // is at the screen (UserPresence).
    static int recheckDelayMs(int attempt);

    // Starts watching the path and runs a first check at once.
    explicit NetworkMonitor(QObject *parent = nullptr);
    explicit NetworkMonitor(Options options, QObject *parent = nullptr);
    ~NetworkMonitor() override;

    State state() const { return m_state; }
    bool hasInternet() const { return m_hasInternet; }
    bool networkAway() const {
        return m_state == State::offline || (m_state == State::checking && !m_hasInternet);
    }
    QString stateName() const;
    // Checks started on the present path and not yet ended (a cancelled one ends as soon as its
    // request stops; one begun before the path went or came counts no longer).
    int checksRunning() const { return m_checksRunning; }

    // Cancels the check the previous recheck() started (it then records nothing) and starts
    // a new one, also while the system reports no path (the person asks: an answer says online,
    // none says offline); returns at once.
    Q_INVOKABLE void recheck();
    // Runs one check; returns when state holds its outcome (at once when the path goes meanwhile:
    // "offline"). Never throws.
    QCoro::Task<void> ping();
    // A call to the service, sent at `sentAtNs` (APIClient::steadyNowNs()), got a successful
    // answer: the service is online at once, whatever the system says of the path (the banner goes
    // without waiting for the next re-check). An answer heard while a check runs counts whenever its call was
    // sent, and that check can no longer say the service away: the service answers. Once no check
    // runs, a call sent before the last check started says nothing that check does not know
    // better: an answer that was on its way when the service went does not hide the banner. Nor
    // does the answer to a call sent before the path last went or came: the path's own check
    // decides.
    void serviceAnswered(qint64 sentAtNs);
    // A call to the service, sent at `sentAtNs`, that may wait `callTimeoutMs` for its answer, has
    // waited a few seconds without one (APIClient::answerOverdue): the service may be holding its
    // calls (a stopped server, a proxy that holds), or only be slow. While the monitor says online
    // (also where an answer overruled the system's "no path") and no check runs, a check starts now, quietly:
    // the state stays online until it has its outcome, and the check waits at least as long as the call may,
    // so a service that answers the call is never told away first. A call sent before the last check began
    // says nothing that check does not know better.
    void serviceOverdue(qint64 sentAtNs, int callTimeoutMs = 0);

    // The address of the check.
    QUrl checkURL() const;

    // The n-th wait (n from 0) of a page whose load failed although the monitor does not know the
    // service away: the service answered, but not with the page (any status, a body that does not
    // decode, a redirect refused), and a page asked again at once would be refused again, over
    // and over. The page loads again by itself only after it (ConnectionWatch): 5 s doubling to a
    // minute by default (backoffDelayMs).
    int failedLoadDelayMs(int round) const { return std::max(0, m_reloadDelayMs(round)); }
    // What is left of the last rate limit the service gave (serviceRateLimited), milliseconds; 0
    // once it is over.
    int rateLimitLeftMs() const;
    // The service refused a call for its rate and takes calls again in `seconds`
    // (APIClient::rateLimited): no page loads again by itself before.
    void serviceRateLimited(qint64 seconds);

signals:
    void stateChanged();
    void hasInternetChanged();
    void networkAwayChanged();

private:
    enum class Announce { checking, quietly };
    QCoro::Task<void> runCheck(CancelToken cancel, Announce announce, int timeoutMs);
    QCoro::Task<void> pathChanged(bool satisfied);
    void setState(State state);
    void setHasInternet(bool value);
    // Emits networkAwayChanged when `change` changed it.
    template <typename Change>
    void telling(Change change);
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
    int m_backoffWaitMs = 0;            // the back-off's last wait
    QList<CancelToken> m_backoffChecks; // the back-off's checks still waiting, oldest first
    int m_checksRunning = 0;
    qint64 m_lastCheckStartedNs = 0; // of the steady clock
    // Whether the path monitor has reported yet: its first report is no change of the path.
    bool m_pathReported = false;
    // Counts the path's comings and goings: a check counts only on the path it began on.
    quint64 m_pathGeneration = 0;
    qint64 m_pathChangedNs = 0; // of the steady clock
    // Cancelled when the path goes: the checks under way stop.
    CancelToken m_pathChecks = CancelToken::create();
    // When an answer last told that the service answers (a check's, or a call's that counted).
    qint64 m_lastAnsweredNs = 0;
    std::function<int(int)> m_reloadDelayMs;
    qint64 m_rateLimitedUntilNs = 0; // of the steady clock
};
