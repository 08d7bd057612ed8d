#include "Views/Components/Connection/ConnectionViews.h"

#include "Networking/APIClient.h"
#include "Services/NetworkMonitor.h"
#include "Utilities/PersianFormatter.h"

#include <algorithm>
#include <utility>

QVariantMap ConnectionTexts::placeholder(const QString &stateName) {
    if (stateName == QStringLiteral("offline"))
        return {{QStringLiteral("title"), QStringLiteral("فعلاً آفلاینیم")},
                {QStringLiteral("message"),
                 QStringLiteral("به‌محض وصل شدن اینترنت، این صفحه خودش پر "
                                "می‌شود. تا آن موقع «مدیریت "
                                "برنامه‌ها» در دسترس است.")},
                {QStringLiteral("symbol"), QStringLiteral("wifi.slash")}};
    if (stateName == QStringLiteral("apiUnreachable"))
        return {{QStringLiteral("title"), QStringLiteral("ریوزیز کمی دور از دسترس است")},
                {QStringLiteral("message"),
                 QStringLiteral(
                     "اینترنت وصل است ولی سرور ریوزیز جواب نمی‌دهد. "
                     "خودمان دوباره امتحان "
                     "می‌کنیم.")},
                {QStringLiteral("symbol"), QStringLiteral("arrow.triangle.2.circlepath")}};
    return {{QStringLiteral("title"), QStringLiteral("یک لحظه…")},
            {QStringLiteral("message"), QStringLiteral("این صفحه هنوز نرسیده است. دوباره امتحان کنید.")},
            {QStringLiteral("symbol"), QStringLiteral("arrow.triangle.2.circlepath")}};
}

QVariantMap ConnectionTexts::banner(const QString &stateName) {
    if (stateName == QStringLiteral("offline"))
        return {{QStringLiteral("visible"), true},
                {QStringLiteral("symbol"), QStringLiteral("wifi.slash")},
                {QStringLiteral("text"),
                 QStringLiteral(
                     "آفلاین هستید؛ صفحه‌هایی که قبلاً باز کرده‌اید "
                     "در "
                     "دسترس‌اند.")},
                {QStringLiteral("showsHelp"), false}};
    if (stateName == QStringLiteral("apiUnreachable"))
        return {
            {QStringLiteral("visible"), true},
            {QStringLiteral("symbol"), QStringLiteral("exclamationmark.icloud")},
            {QStringLiteral("text"),
             QStringLiteral(
                 "سرور ریوزیز فعلاً پاسخ نمی‌دهد؛ به‌محض برگشتن، "
                 "صفحه‌ها خودشان به‌روز "
                 "می‌شوند.")},
            {QStringLiteral("showsHelp"), true}};
    return {{QStringLiteral("visible"), false},
            {QStringLiteral("symbol"), QString()},
            {QStringLiteral("text"), QString()},
            {QStringLiteral("showsHelp"), false}};
}

QVariantMap ConnectionTexts::empty(const QString &title, const QString &message) {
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

QVariantMap ConnectionTexts::bannerTelling(const QString &told, const QString &stateName) {
    QString text;
    QString nowTold = told;
    if (PageLoad::serviceAway(stateName)) {
        if (told != stateName)
            text = banner(stateName).value(QStringLiteral("text")).toString();
        nowTold = stateName;
    } else if (stateName == QStringLiteral("online") && !told.isEmpty()) {
        text = told == QStringLiteral("offline")
                   ? QStringLiteral("اینترنت دوباره وصل است.")
                   : QStringLiteral("سرور ریوزیز دوباره پاسخ می‌دهد.");
        nowTold.clear();
    }
    return {{QStringLiteral("text"), text}, {QStringLiteral("told"), nowTold}};
}

PlaceholderTelling::PlaceholderTelling(QObject *parent)
    : QObject(parent) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &PlaceholderTelling::tellShown);
    connect(this, &PlaceholderTelling::textsChanged, this, &PlaceholderTelling::textsChange);
}

void PlaceholderTelling::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    if (!shown) {
        m_settle.stop();
        tellArrival();
        return;
    }
    m_awaitingPage = true;
    m_settle.start();
}

QString PlaceholderTelling::failedAgainText() {
    return QStringLiteral("باز هم نرسید");
}

void PlaceholderTelling::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
    // A reload kept under the placeholder ended with the placeholder still shown: it failed, told
    // once the texts have settled.
    if (!loading && m_shown && m_retried)
        m_settle.start();
}

void PlaceholderTelling::textsChange() {
    // Told once the state has settled: the check that follows a failure often changes the texts
    // within moments.
    if (m_settle.isActive())
        m_settle.start();
}

void PlaceholderTelling::tellShown() {
    if (!m_shown || m_title.isEmpty())
        return;
    const QString words =
        m_message.isEmpty() ? m_title : m_title + PersianFormatter::listSeparator() + m_message;
    // Shown again (or still shown) after a reload that failed as well: that is told, with what it
    // says. Shown again with no reload asked for since: what it says has been said.
    if (std::exchange(m_retried, false) && !m_told.isEmpty()) {
        m_told = words;
        m_lastTold = failedAgainText() + PersianFormatter::listSeparator() + words;
        emit tell(m_lastTold);
        return;
    }
    if (words == m_told)
        return;
    m_told = words;
    // The focus on the retry reads the message with it.
    m_lastTold = m_retryFocused ? m_title : words;
    emit tell(m_lastTold);
}

void PlaceholderTelling::gaveWay() {
    m_retried = false;
    if (m_announcer && m_lastTold.startsWith(failedAgainText()))
        m_announcer->withdraw(m_lastTold);
}

void PlaceholderTelling::setRetryFocused(bool focused) {
    if (focused == m_retryFocused)
        return;
    m_retryFocused = focused;
    emit retryFocusedChanged();
    // Come while the placeholder's words wait to be told: the reader is to read the message with
    // the retry, so that the title alone is left to tell.
    if (focused && m_announcer && m_announcer->pending() && m_announcer->text() == m_lastTold &&
        !m_message.isEmpty() && m_lastTold == m_title + PersianFormatter::listSeparator() + m_message) {
        m_lastTold = m_title;
        emit tell(m_lastTold);
    }
}

void PlaceholderTelling::setPageShown(bool shown) {
    if (shown == m_pageShown)
        return;
    m_pageShown = shown;
    emit pageShownChanged();
    tellArrival();
}

void PlaceholderTelling::setArrivalText(const QString &text) {
    if (text == m_arrivalText)
        return;
    m_arrivalText = text;
    emit arrivalTextChanged();
    tellArrival();
}

void PlaceholderTelling::tellArrival() {
    if (!m_awaitingPage || m_shown || !m_pageShown)
        return;
    // Back in part: the notice where the rest is missing says so, and the page's arrival once the
    // rest comes; «ویترین» told here and that notice at once would say the page twice.
    if (m_pageInPart) {
        m_awaitingPage = false;
        m_told.clear();
        m_retried = false;
        return;
    }
    if (m_arrivalText.isEmpty())
        return;
    m_awaitingPage = false;
    m_told.clear();
    m_retried = false;
    emit arrived(m_arrivalText);
}

ConnectionWatch::ConnectionWatch(QObject *parent)
    : QObject(parent) {
    m_wait.setSingleShot(true);
    // Never before its time (a coarse timer may fire a little early).
    m_wait.setTimerType(Qt::PreciseTimer);
    connect(&m_wait, &QTimer::timeout, this, &ConnectionWatch::waitEnded);
}

void ConnectionWatch::setNetwork(NetworkMonitor *network) {
    if (m_network == network)
        return;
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

void ConnectionWatch::asked() {
    if (std::exchange(m_asked, true))
        return;
    emit holdingChanged();
    // The page starts its load from the same call; one that did not (nothing to load) holds
    // nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_asked && !m_loading) {
                m_asked = false;
                emit holdingChanged();
            }
        },
        Qt::QueuedConnection);
}

void ConnectionWatch::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    // The load asked for has ended.
    const bool released = !loading && std::exchange(m_asked, false);
    emit loadingChanged();
    if (released)
        emit holdingChanged();
    if (!m_started || !m_network || m_missed)
        return;
    if (m_loading) {
        m_wait.stop();
        return;
    }
    // The load ended with the placeholder still up: refused, and the wait counts from now.
    restartAfterRefusal();
    startWait();
}

void ConnectionWatch::restartAfterRefusal() {
    if (!std::exchange(m_reloadAsked, false))
        return;
    const qint64 now = APIClient::steadyNowNs();
    if (m_dueNs != 0 && now < m_dueNs)
        m_dueNs = now + qint64(m_network->failedLoadDelayMs(m_dueRound)) * 1'000'000;
}

void ConnectionWatch::componentComplete() {
    m_complete = true;
    start();
}

void ConnectionWatch::stop() {
    if (m_network)
        disconnect(m_network, nullptr, this, nullptr);
    m_wait.stop();
    m_started = false;
    // Gone from the screen: a load it asked for no longer keeps it. Told from the event loop: the
    // page's bindings that hid the placeholder are still being evaluated, and would hear of it in
    // the middle.
    if (m_asked)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_active && std::exchange(m_asked, false))
                    emit holdingChanged();
            },
            Qt::QueuedConnection);
}

void ConnectionWatch::start() {
    if (!m_complete || !m_active || !m_network || m_started)
        return;
    m_started = true;
    // The state current now is not a change.
    m_last = m_network->stateName();
    m_missed = PageLoad::serviceAway(m_last);
    connect(m_network, &NetworkMonitor::stateChanged, this, &ConnectionWatch::stateChanged);
    if (m_missed)
        return;
    // Tested from the event loop, not from inside the change that showed the placeholder: the
    // test announces a new state at once, and the page's bindings are still taking in the last.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_started || !m_network || m_missed)
                return;
            if (m_network->stateName() == QStringLiteral("online"))
                m_network->recheck();
            // Shown again after the load the watch asked for: that load was refused now, and its
            // wait counts from here (its request may have reached the service late, or the
            // service taken its time to refuse). A wait already set at the call starts over;
            // else the next of the row starts now.
            restartAfterRefusal();
            startWait();
        },
        Qt::QueuedConnection);
}

void ConnectionWatch::stateChanged() {
    const QString now = m_network->stateName();
    if (now == m_last)
        return;
    m_last = now;
    if (PageLoad::serviceAway(now)) {
        // The return decides now, not the wait.
        m_missed = true;
        m_wait.stop();
    } else if (now == QStringLiteral("online") && m_missed) {
        m_missed = false;
        m_round = 0;
        m_dueNs = 0;
        m_reloadAsked = true;
        emit reloadDue();
        startWait();
    }
}

int ConnectionWatch::leftMs() const {
    const qint64 left = m_dueNs - APIClient::steadyNowNs();
    const int own = left <= 0 ? 0 : int((left + 999'999) / 1'000'000);
    return std::max(own, m_network->rateLimitLeftMs());
}

void ConnectionWatch::startWait() {
    // Shown again after its page was asked to load (or still shown, for a page that keeps its
    // placeholder over the load): should that load fail too, the next comes after the next wait.
    if (!m_started || !m_network || m_missed || m_loading)
        return;
    const qint64 now = APIClient::steadyNowNs();
    if (now >= m_dueNs) {
        constexpr qint64 quietNs = qint64(NetworkMonitor::longestBackoffMs) * 1'000'000;
        if (m_dueNs == 0 || now - m_dueNs > quietNs)
            m_round = 0;
        m_dueRound = m_round;
        m_dueNs = now + qint64(m_network->failedLoadDelayMs(m_round)) * 1'000'000;
        if (m_round < 16)
            ++m_round;
    }
    m_wait.start(leftMs());
}

void ConnectionWatch::waitEnded() {
    if (!m_started || !m_network || m_missed)
        return;
    // A rate limit heard meanwhile holds the page longer.
    if (const int left = leftMs(); left > 0) {
        m_wait.start(left);
        return;
    }
    m_reloadAsked = true;
    emit reloadDue();
    // A page that keeps its placeholder over its load: the next wait starts once that load has
    // ended (startWait waits for it), or, for a page that does not say it loads, from the call.
    startWait();
}
