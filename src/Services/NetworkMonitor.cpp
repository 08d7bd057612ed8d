#include "Services/NetworkMonitor.h"

#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Platform/PathMonitor.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>

namespace {

// One manager for every check of the process; it outlives any monitor, so a monitor released
// while its check runs never takes the manager with it. It goes before the application does:
// its connection thread must not deliver events while the application is being torn down.
QPointer<QNetworkAccessManager> s_checkManager;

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
    constexpr int longest = 60000;
    int delay = first;
    for (int i = 0; i < attempt && delay < longest; ++i)
        delay *= 2;
    return std::min(delay, longest);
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

void NetworkMonitor::setState(State state) {
    m_state = state;
    emit stateChanged();
}

void NetworkMonitor::setHasInternet(bool value) {
    m_hasInternet = value;
    emit hasInternetChanged();
}

QCoro::Task<void> NetworkMonitor::pathChanged(bool satisfied) {
    setHasInternet(satisfied);
    // Any change of the path starts the back-off from its shortest wait.
    m_backoffAttempt = 0;
    if (!satisfied) {
        m_backoff.stop();
        setState(State::offline);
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
    m_backoff.start(m_recheckDelayMs(m_backoffAttempt));
    if (m_backoffAttempt < 16)
        ++m_backoffAttempt;
}

void NetworkMonitor::backoffFired() {
    // A check still running reschedules when it ends.
    if (m_checksRunning == 0)
        runCheck(CancelToken(), Announce::quietly);
}

void NetworkMonitor::serviceAnswered(qint64 sentAtNs) {
    if (!m_hasInternet || m_state == State::online || sentAtNs < m_lastCheckStartedNs)
        return;
    setState(State::online);
    // Online: no re-check is due (scheduleBackoff stops it and starts the back-off afresh).
    scheduleBackoff();
}

void NetworkMonitor::serviceOverdue(qint64 sentAtNs) {
    if (!m_hasInternet || m_state != State::online || m_checksRunning > 0 || sentAtNs < m_lastCheckStartedNs)
        return;
    runCheck(CancelToken(), Announce::quietly);
}

void NetworkMonitor::recheck() {
    m_recheck.cancel();
    m_recheck = CancelToken::create();
    runCheck(m_recheck, Announce::checking);
}

QCoro::Task<void> NetworkMonitor::ping() {
    QCoro::Task<void> check = runCheck(CancelToken(), Announce::checking);
    co_await check;
}

QCoro::Task<void> NetworkMonitor::runCheck(CancelToken cancel, Announce announce) {
    if (!m_hasInternet) {
        setState(State::offline);
        co_return;
    }
    // A re-check of the back-off keeps the banner and placeholders as they are until it has
    // an answer: they would blink at every attempt otherwise.
    if (announce == Announce::checking)
        setState(State::checking);
    ++m_checksRunning;
    m_lastCheckStartedNs = APIClient::steadyNowNs();

    QNetworkRequest request(checkURL());
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = checkManager().head(request);
    if (CancelSignal *signal = cancel.signal())
        connect(signal, &CancelSignal::cancelled, reply, &QNetworkReply::abort);

    QPointer<NetworkMonitor> self(this);
    co_await reply;
    reply->deleteLater();
    if (!self)
        co_return;
    --m_checksRunning;
    // A check cancelled by a newer recheck() records nothing: the newer one decides.
    if (cancel.isCancelled())
        co_return;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        setState(status.toInt() <= 499 ? State::online : State::apiUnreachable);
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
}
