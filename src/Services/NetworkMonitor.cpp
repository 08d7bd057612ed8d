#include "Services/NetworkMonitor.h"

#include "Networking/APIConfig.h"
#include "Platform/PathMonitor.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

namespace {

// One manager for every check of the process; it outlives any monitor, so a monitor released
// while its check runs never takes the manager with it. It goes before the application does:
// its connection thread must not deliver events while the application is being torn down.
QPointer<QNetworkAccessManager> s_checkManager;

QNetworkAccessManager &checkManager() {
    if (!s_checkManager) {
        s_checkManager = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine([] { delete s_checkManager.data(); });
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
    , m_timeoutMs(options.timeoutMs) {
    connect(m_pathMonitor.get(), &PathMonitor::pathUpdated, this,
            [this](bool satisfied) { pathChanged(satisfied); });
    m_pathMonitor->start();
    ping();
}

NetworkMonitor::~NetworkMonitor() = default;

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
    if (!satisfied) {
        setState(State::offline);
        co_return;
    }
    if (m_state == State::offline || m_state == State::checking) {
        QCoro::Task<void> check = ping();
        co_await check;
    }
}

void NetworkMonitor::recheck() {
    m_recheck.cancel();
    m_recheck = CancelToken::create();
    runCheck(m_recheck);
}

QCoro::Task<void> NetworkMonitor::ping() {
    QCoro::Task<void> check = runCheck(CancelToken());
    co_await check;
}

QCoro::Task<void> NetworkMonitor::runCheck(CancelToken cancel) {
    if (!m_hasInternet) {
        setState(State::offline);
        co_return;
    }
    setState(State::checking);

    QNetworkRequest request(checkURL());
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = checkManager().head(request);
    if (CancelSignal *signal = cancel.signal())
        connect(signal, &CancelSignal::cancelled, reply, &QNetworkReply::abort);

    QPointer<NetworkMonitor> self(this);
    co_await reply;
    reply->deleteLater();
    // A check cancelled by a newer recheck() records nothing; neither does a released monitor.
    if (!self || cancel.isCancelled())
        co_return;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        setState(status.toInt() <= 499 ? State::online : State::apiUnreachable);
        co_return;
    }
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
