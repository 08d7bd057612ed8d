/*
 * Supplies the Persian texts of the connection views as maps chosen by state name, and tells a
 * placeholder when the connection returns. ConnectionWatch subscribes to its monitor only once it
 * is complete, active and has a network; the setters and componentComplete() all go through
 * start() and stop(), so they can come in any order. Each change of state is compared with the
 * last name seen, and an arrival at online emits returned().
 */
#include "Views/Components/ConnectionViews.h"

#include "Services/NetworkMonitor.h"

QVariantMap ConnectionTexts::placeholder(const QString &stateName) {
    if (stateName == QStringLiteral("offline"))
        return {{QStringLiteral("title"), QStringLiteral("فعلاً آفلاینیم")},
                {QStringLiteral("message"),
                 QStringLiteral("به‌محض وصل شدن اینترنت، این صفحه خودش پر می‌شود. تا آن موقع «مدیریت "
                                "برنامه‌ها» در دسترس است.")},
                {QStringLiteral("symbol"), QStringLiteral("wifi.slash")}};
    if (stateName == QStringLiteral("apiUnreachable"))
        return {{QStringLiteral("title"), QStringLiteral("ریوزیز کمی دور از دسترس است")},
                {QStringLiteral("message"),
                 QStringLiteral("اینترنت وصل است ولی سرور ریوزیز جواب نمی‌دهد. خودمان دوباره امتحان "
                                "می‌کنیم.")},
                {QStringLiteral("symbol"), QStringLiteral("arrow.triangle.2.circlepath")}};
    // Every other name ends here, "checking" and "online" as well as an unknown one, so the map is
    // never empty.
    return {{QStringLiteral("title"), QStringLiteral("یک لحظه…")},
            {QStringLiteral("message"), QStringLiteral("این صفحه هنوز نرسیده است. دوباره امتحان کنید.")},
            {QStringLiteral("symbol"), QStringLiteral("arrow.triangle.2.circlepath")}};
}

QVariantMap ConnectionTexts::banner(const QString &stateName) {
    if (stateName == QStringLiteral("offline"))
        return {{QStringLiteral("visible"), true},
                {QStringLiteral("symbol"), QStringLiteral("wifi.slash")},
                {QStringLiteral("text"), QStringLiteral("آفلاین هستید؛ صفحه‌هایی که قبلاً باز کرده‌اید در "
                                                        "دسترس‌اند.")},
                {QStringLiteral("showsHelp"), false}};
    if (stateName == QStringLiteral("apiUnreachable"))
        return {{QStringLiteral("visible"), true},
                {QStringLiteral("symbol"), QStringLiteral("exclamationmark.icloud")},
                {QStringLiteral("text"),
                 QStringLiteral("سرور ریوزیز فعلاً پاسخ نمی‌دهد؛ به‌محض برگشتن، صفحه‌ها خودشان به‌روز "
                                "می‌شوند.")},
                {QStringLiteral("showsHelp"), true}};
    // The hidden banner keeps the same four keys, so a view reading them never gets undefined.
    return {{QStringLiteral("visible"), false},
            {QStringLiteral("symbol"), QString()},
            {QStringLiteral("text"), QString()},
            {QStringLiteral("showsHelp"), false}};
}

QVariantMap ConnectionTexts::empty(const QString &title, const QString &message) {
    // Only the title has a fallback; an empty message is passed on empty.
    return {{QStringLiteral("title"), title.isEmpty() ? QStringLiteral("موردی یافت نشد") : title},
            {QStringLiteral("message"), message},
            {QStringLiteral("tone"), QStringLiteral("empty")}};
}

QVariantMap ConnectionTexts::loadFailure() {
    return {{QStringLiteral("title"), QStringLiteral("ارتباط با سرور برقرار نشد")},
            {QStringLiteral("message"),
             QStringLiteral("لطفاً اتصال اینترنت خود را بررسی کنید و دوباره تلاش کنید.")},
            {QStringLiteral("tone"), QStringLiteral("danger")}};
}

ConnectionWatch::ConnectionWatch(QObject *parent)
    : QObject(parent) {}

void ConnectionWatch::setNetwork(NetworkMonitor *network) {
    if (m_network == network)
        return;
    // Must run before m_network is replaced, because stop() disconnects from the monitor held
    // there; afterwards the old one could still call stateChanged().
    stop();
    m_network = network;
    emit networkChanged();
    start();
}

void ConnectionWatch::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    if (m_active)
        start();
    else
        stop();
}

void ConnectionWatch::componentComplete() {
    // Until this is set start() returns at once, so properties assigned while QML builds the
    // object start nothing.
    m_complete = true;
    start();
}

void ConnectionWatch::stop() {
    if (m_network)
        disconnect(m_network, nullptr, this, nullptr);
    // Cleared even when the monitor is already gone, else start() would refuse the next one.
    m_started = false;
}

void ConnectionWatch::start() {
    if (!m_complete || !m_active || !m_network || m_started)
        return;
    m_started = true;
    // The state current now is not a change.
    m_last = m_network->stateName();
    connect(m_network, &NetworkMonitor::stateChanged, this, &ConnectionWatch::stateChanged);
    // Tested from the event loop, not from inside the change that showed the placeholder: the
    // test announces a new state at once, and the page's bindings are still taking in the last.
    if (m_last == QStringLiteral("online"))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The queued call may run after a stop, a change of monitor or a loss of
                // connection, so all three conditions are tested again.
                if (m_started && m_network && m_network->stateName() == QStringLiteral("online"))
                    m_network->recheck();
            },
            Qt::QueuedConnection);
}

void ConnectionWatch::stateChanged() {
    const QString now = m_network->stateName();
    // A repeated signal with the same name is dropped: "online", "offline", "offline", "online"
    // emits returned() once, at the last.
    if (now == m_last)
        return;
    m_last = now;
    if (now == QStringLiteral("online"))
        emit returned();
}
