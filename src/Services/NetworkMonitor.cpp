#include "Services/NetworkMonitor.h"

#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Platform/System/PathMonitor.h"
#include "Services/UserPresence.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <utility>

namespace {

// One manager for every check of the process; it outlives any monitor, so a monitor released
// while its check runs never takes the manager with it. It goes before the application does:
// its connection thread must not deliver events while the application is being torn down.
QPointer<QNetworkAccessManager> s_checkManager;

// The least wait of a back-off check before the next may start beside it: a check that only takes
// its time on a loaded machine is not doubled.
constexpr int heldCheckMs = 1000;

QNetworkAccessManager &checkManager() {
    if (!s_checkManager) {
        s_checkManager = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine([] {
            // A check still waiting for its answer hears it end: its coroutine finishes
            // instead of waiting for good on a reply that is gone.
            for (QNetworkReply *reply : s_checkManager->findChildren<QNetworkReply *>())
                reply->abort();
            delete s_checkManager.data();
        });
    }
    return *s_checkManager;
}

} // namespace

NetworkMonitor::NetworkMonitor(QObject *parent)
    : NetworkMonitor(Options{}, parent) {}

NetworkMonitor::NetworkMonitor(Options options, QObject *parent)
    : QObject(parent)
    , m_pathMonitor(options.pathMonitor ? std::move(options.pathMonitor) : PathMonitor::createSystemMonitor())
    , m_baseURL(options.baseURL)
    , m_timeoutMs(options.timeoutMs)
    , m_recheckDelayMs(options.recheckDelayMs ? std::move(options.recheckDelayMs)
                                              : &NetworkMonitor::recheckDelayMs)
    , m_reloadDelayMs(options.reloadDelayMs ? std::move(options.reloadDelayMs)
                                            : &NetworkMonitor::backoffDelayMs) {
    m_backoff.setSingleShot(true);
    connect(&m_backoff, &QTimer::timeout, this, &NetworkMonitor::backoffFired);
    connect(m_pathMonitor.get(), &PathMonitor::pathUpdated, this,
            [this](bool satisfied) { pathChanged(satisfied); });
    m_pathMonitor->start();
    ping();
}

NetworkMonitor::~NetworkMonitor() = default;

int NetworkMonitor::backoffDelayMs(int attempt) {
    constexpr int first = 5000;
    constexpr int longest = longestBackoffMs;
    int delay = first;
    for (int i = 0; i < attempt && delay < longest; ++i)
        delay *= 2;
    return std::min(delay, longest);
}

int NetworkMonitor::recheckDelayMs(int attempt) {
    // Someone at the screen waits on the pages the service will bring: a check every few seconds
    // costs one small request; with nobody there the waits grow.
    const int delay = backoffDelayMs(attempt);
    return UserPresence::shared().away() ? delay : std::min(delay, presentRecheckMs);
}

QUrl NetworkMonitor::checkURL() const {
    QUrl url = m_baseURL.isValid() ? m_baseURL : APIConfig::baseURL();
    QString path = url.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/home"));
    return url;
}

QString NetworkMonitor::stateName() const {
    switch (m_state) {
    case State::checking:
        return QStringLiteral("checking");
    case State::online:
        return QStringLiteral("online");
    case State::offline:
        return QStringLiteral("offline");
    case State::apiUnreachable:
        return QStringLiteral("apiUnreachable");
    }
    return {};
}

template <typename Change>
void NetworkMonitor::telling(Change change) {
    const bool away = networkAway();
    change();
    if (networkAway() != away)
        emit networkAwayChanged();
}

void NetworkMonitor::setState(State state) {
    telling([&] { m_state = state; });
    emit stateChanged();
}

int NetworkMonitor::rateLimitLeftMs() const {
    const qint64 left = m_rateLimitedUntilNs - APIClient::steadyNowNs();
    return left <= 0 ? 0 : int((left + 999'999) / 1'000'000);
}

void NetworkMonitor::serviceRateLimited(qint64 seconds) {
    // A limit beyond any sense (a service's mistake) keeps the pages waiting an hour at most; a
    // click on a retry loads at once anyway.
    const qint64 until = APIClient::steadyNowNs() + std::clamp<qint64>(seconds, 0, 3600) * 1'000'000'000;
    m_rateLimitedUntilNs = std::max(m_rateLimitedUntilNs, until);
}

void NetworkMonitor::setHasInternet(bool value) {
    telling([&] { m_hasInternet = value; });
    emit hasInternetChanged();
}

QCoro::Task<void> NetworkMonitor::pathChanged(bool satisfied) {
    if (!std::exchange(m_pathReported, true)) {
        // The first report tells what the path has been since the start, not that it changed:
        // the start's check and the calls sent meanwhile went on it, and still count. A path was
        // assumed until now; with none, nothing more is asked by itself, the start's check still
        // decides (no answer: offline), and what was heard stands.
        if (satisfied)
            co_return;
        setHasInternet(false);
        m_backoff.stop();
        m_backoffAttempt = 0;
        if (m_state == State::apiUnreachable)
            setState(State::offline);
        co_return;
    }
    if (satisfied != m_hasInternet) {
        // The path went or came: what was asked before says nothing of the path there is now.
        // The checks under way count no longer (their answers are dropped), and a call sent
        // before counts as no answer of the service.
        ++m_pathGeneration;
        m_pathChangedNs = APIClient::steadyNowNs();
        m_checksRunning = 0;
        m_backoffChecks.clear();
    } else if (!satisfied) {
        // The path said gone again (GIO tells every change of the routes, a default route or
        // not): nothing new. What a check or an answered call learnt since holds.
        co_return;
    }
    setHasInternet(satisfied);
    // Any change of the path starts the back-off from its shortest wait.
    m_backoffAttempt = 0;
    if (!satisfied) {
        m_backoff.stop();
        setState(State::offline);
        // The checks of the path that went end now, so that whoever awaits one hears "offline"
        // at once instead of after the check's whole wait.
        const CancelToken gone = std::exchange(m_pathChecks, CancelToken::create());
        gone.cancel();
        co_return;
    }
    if (m_state == State::offline || m_state == State::checking) {
        QCoro::Task<void> check = ping();
        co_await check;
    } else if (m_state == State::apiUnreachable && m_checksRunning == 0) {
        scheduleBackoff();
    }
}

void NetworkMonitor::scheduleBackoff() {
    const bool unanswered = m_state == State::apiUnreachable || m_state == State::offline;
    if (!m_hasInternet || !unanswered) {
        m_backoff.stop();
        if (m_state == State::online)
            m_backoffAttempt = 0;
        return;
    }
    m_backoffWaitMs = m_recheckDelayMs(m_backoffAttempt);
    m_backoff.start(m_backoffWaitMs);
    if (m_backoffAttempt < 16)
        ++m_backoffAttempt;
}

void NetworkMonitor::backoffFired() {
    // A check that still waits (the service that went may hold it to its time-out) does not keep
    // the next from starting after the same wait, and the first to end reschedules. Once too many
    // wait, the newest gives way to the next: the older ones wait their whole time, so a service
    // that comes back answering slowly is heard, while the newest, made again at every wait,
    // hears one that comes back answering at once.
    while (m_backoffChecks.size() >= maxChecksAtOnce)
        m_backoffChecks.takeLast().cancel();
    const CancelToken token = CancelToken::create();
    m_backoffChecks.append(token);
    runCheck(token, Announce::quietly, m_timeoutMs);
    const bool unanswered = m_state == State::apiUnreachable || m_state == State::offline;
    if (m_checksRunning > 0 && m_hasInternet && unanswered)
        m_backoff.start(std::max(m_backoffWaitMs, heldCheckMs));
}

void NetworkMonitor::serviceAnswered(qint64 sentAtNs) {
    // Heard while a check runs, the answer tells what that check asks; once none runs, a call
    // sent before the last check began tells nothing newer than its outcome.
    if (m_checksRunning == 0 && sentAtNs < m_lastCheckStartedNs)
        return;
    // Sent before the path went or came, it was answered (if at all) on a path gone since.
    if (sentAtNs < m_pathChangedNs)
        return;
    m_lastAnsweredNs = APIClient::steadyNowNs();
    // The service answered, whatever the system says of the path: its "no path" is a hint (a
    // route the system does not count, a monitor that missed the network's return).
    if (m_state == State::online)
        return;
    setState(State::online);
    // Online: no re-check is due (scheduleBackoff stops it and starts the back-off afresh).
    scheduleBackoff();
}

void NetworkMonitor::serviceOverdue(qint64 sentAtNs, int callTimeoutMs) {
    if (m_state != State::online || m_checksRunning > 0 || sentAtNs < m_lastCheckStartedNs)
        return;
    // The check waits until the call's own time-out at least: a service that answers the call
    // in its time is slow, not away.
    const qint64 callLeftMs = (sentAtNs - APIClient::steadyNowNs()) / 1'000'000 + callTimeoutMs;
    runCheck(CancelToken(), Announce::quietly, int(std::max<qint64>(m_timeoutMs, callLeftMs)));
}

void NetworkMonitor::recheck() {
    m_recheck.cancel();
    m_recheck = CancelToken::create();
    runCheck(m_recheck, Announce::checking, m_timeoutMs);
}

QCoro::Task<void> NetworkMonitor::ping() {
    // Without a path nothing is asked by itself: the path's return, an answered call or a check
    // the person asks for says more.
    if (!m_hasInternet) {
        setState(State::offline);
        co_return;
    }
    QCoro::Task<void> check = runCheck(CancelToken(), Announce::checking, m_timeoutMs);
    co_await check;
}

QCoro::Task<void> NetworkMonitor::runCheck(CancelToken cancel, Announce announce, int timeoutMs) {
    // A re-check of the back-off keeps the banner and placeholders as they are until it has
    // an answer: they would blink at every attempt otherwise.
    if (announce == Announce::checking)
        setState(State::checking);
    ++m_checksRunning;
    const quint64 generation = m_pathGeneration;
    const qint64 startedNs = APIClient::steadyNowNs();
    m_lastCheckStartedNs = startedNs;

    QNetworkRequest request(checkURL());
    request.setTransferTimeout(timeoutMs);
    // Redirects as the calls take them: within the service's origin only. One to elsewhere is
    // the service's own answer; what answers there says nothing of the service.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply *reply = checkManager().head(request);
    if (CancelSignal *signal = cancel.signal())
        connect(signal, &CancelSignal::cancelled, reply, &QNetworkReply::abort);
    connect(m_pathChecks.signal(), &CancelSignal::cancelled, reply, &QNetworkReply::abort);

    QPointer<NetworkMonitor> self(this);
    co_await reply;
    reply->deleteLater();
    if (!self)
        co_return;
    // Begun on a path that has gone or come since: its answer, whatever it says, is of that path.
    // The path's change set the state and started the checks of the path there is now.
    if (generation != m_pathGeneration)
        co_return;
    --m_checksRunning;
    m_backoffChecks.removeIf([&](const CancelToken &t) { return t.signal() == cancel.signal(); });
    // A check cancelled by a newer recheck() records nothing: the newer one decides.
    if (cancel.isCancelled())
        co_return;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    bool refusedSinceAnswer = false;
    if (status.isValid() && status.toInt() <= 499) {
        m_lastAnsweredNs = APIClient::steadyNowNs();
        setState(State::online);
    } else if (m_lastAnsweredNs >= startedNs) {
        // The service answered meanwhile (a call, or a newer check): this check's silence is
        // older news. A refusal may not be: the answer may have been the last of a service that
        // has gone since, so the service is checked again after the back-off's first wait.
        const bool silent = !status.isValid() && (reply->error() == QNetworkReply::OperationCanceledError ||
                                                  reply->error() == QNetworkReply::TimeoutError);
        refusedSinceAnswer = !silent;
    } else if (status.isValid()) {
        setState(State::apiUnreachable);
    } else if (!m_hasInternet) {
        // No answer, and the system says there is no path: offline, as it said.
        setState(State::offline);
    } else {
        switch (reply->error()) {
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
            setState(State::offline);
            break;
        default:
            setState(State::apiUnreachable);
            break;
        }
    }
    scheduleBackoff();
    if (refusedSinceAnswer && m_hasInternet && m_state == State::online)
        m_backoff.start(m_recheckDelayMs(0));
}
