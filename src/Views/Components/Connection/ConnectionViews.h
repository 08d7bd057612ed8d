#pragma once

// The texts and the behaviour of the connection views: the full-page placeholder whose texts
// follow the network monitor and which asks its page to reload when the connection returns (or,
// for a page the service refused, after a wait that grows), and
// the banner shown at the top of the main window while offline or while the service does not
// answer.

#include "Views/Components/Motion/PageLoad.h"
#include "Views/Keyboard/ScreenReader.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class NetworkMonitor;

// `ConnectionTexts.placeholder(stateName)` and `ConnectionTexts.banner(stateName)` for the views.
class ConnectionTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {title, message, symbol} of the placeholder for "checking", "online", "offline" or
    // "apiUnreachable".
    Q_INVOKABLE static QVariantMap placeholder(const QString &stateName);
    // {visible, symbol, text, showsHelp} of the banner.
    Q_INVOKABLE static QVariantMap banner(const QString &stateName);
    // The error view's two standard states: {title, message, tone}. Empty: "موردی یافت نشد"
    // unless a title is given; load failure: the connection texts with a retry.
    Q_INVOKABLE static QVariantMap empty(const QString &title = QString(),
                                         const QString &message = QString());
    Q_INVOKABLE static QVariantMap loadFailure();
    // PageLoad::serviceAway for the views.
    Q_INVOKABLE static bool serviceAway(const QString &stateName) { return PageLoad::serviceAway(stateName); }
    // What a screen reader is told as the state moves from `stateName`'s last telling, `told` (the
    // state whose banner was told last, or empty), to `stateName`: {text, told}. The banner's
    // words as it comes (once for each state it shows), the words of its going once the service
    // answers again; "checking" in between tells nothing, and no text means nothing to tell.
    Q_INVOKABLE static QVariantMap bannerTelling(const QString &told, const QString &stateName);
    // A page that was away arrived in a placeholder's place: a reader is told `text` (every
    // window's frame tells it, see MainFrame).
    Q_INVOKABLE void tellArrival(const QString &text) { emit arrivalTold(text); }

signals:
    void arrivalTold(const QString &text);
};

// What a connection placeholder tells a screen reader. As it takes its page's place where a reader
// can reach it (`shown`), its title and message, said once they have settled (the check that
// follows a failure often changes them within moments), and not again for the same words until its page has
// come back; once the page it stood for is shown again (`pageShown`), the page's arrival
// (`arrivalText`), once, for a page whose coming no focus move tells. A page that never had its
// placeholder shown tells nothing here. A reload the person asked for since (`retried`, by the
// retry) that failed is told as it shows the placeholder again, or, for a placeholder kept
// over the load (`loading`), as the load ends: "باز هم نرسید" before the placeholder's words.
// The keyboard's focus come to its retry (`retryFocused`), whose description a reader reads with
// it, the message is said there: its words as it is shown are its title alone, also when the
// focus comes while they still wait to be told (`announcer`). A page that came back in part
// (`pageInPart`: a notice of its own stands where the rest is missing, and tells what is missing
// and, once the rest comes, the page's arrival) is not told arrived here: the listener hears the
// notice alone.
class PlaceholderTelling : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY textsChanged)
    Q_PROPERTY(QString message MEMBER m_message NOTIFY textsChanged)
    Q_PROPERTY(bool pageShown READ pageShown WRITE setPageShown NOTIFY pageShownChanged)
    Q_PROPERTY(QString arrivalText READ arrivalText WRITE setArrivalText NOTIFY arrivalTextChanged)
    // The page's load runs while the placeholder stays shown.
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool retryFocused READ retryFocused WRITE setRetryFocused NOTIFY retryFocusedChanged)
    Q_PROPERTY(bool pageInPart MEMBER m_pageInPart NOTIFY pageInPartChanged)
    // What its tellings are said by.
    Q_PROPERTY(Announcer *announcer MEMBER m_announcer NOTIFY announcerChanged)
public:
    // What a failed reload's telling starts with.
    static QString failedAgainText();
    // How long its texts must stay as they are before they are told, milliseconds.
    static constexpr int settleMs = 500;

    explicit PlaceholderTelling(QObject *parent = nullptr);

    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool pageShown() const { return m_pageShown; }
    void setPageShown(bool shown);
    QString arrivalText() const { return m_arrivalText; }
    void setArrivalText(const QString &text);
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    bool retryFocused() const { return m_retryFocused; }
    void setRetryFocused(bool focused);
    // A reload of the page was asked for.
    Q_INVOKABLE void retried() { m_retried = true; }
    // Its page (or the section it stood for) came, and the placeholder went: a failure of an
    // earlier reload not yet told is no longer so, and is never told.
    Q_INVOKABLE void gaveWay();
    // Shown, its texts not yet told (they may still change).
    bool settling() const { return m_settle.isActive(); }

signals:
    void shownChanged();
    void textsChanged();
    void pageShownChanged();
    void arrivalTextChanged();
    void loadingChanged();
    void retryFocusedChanged();
    void pageInPartChanged();
    void announcerChanged();
    // Words for a reader: the placeholder's, as it is shown.
    void tell(const QString &text);
    // Words for a reader: the page's, as it came back; told by the frame, the placeholder being
    // gone.
    void arrived(const QString &text);

private:
    void textsChange();
    void tellShown();
    void tellArrival();

    QTimer m_settle;
    bool m_shown = false;
    bool m_pageShown = false;
    bool m_loading = false;
    bool m_retryFocused = false;
    bool m_pageInPart = false;
    QPointer<Announcer> m_announcer;
    // The words of the last telling, as given to the announcer.
    QString m_lastTold;
    // A reload was asked for since the placeholder's words were last told.
    bool m_retried = false;
    // Shown since the page was last told arrived.
    bool m_awaitingPage = false;
    QString m_title;
    QString m_message;
    QString m_arrivalText;
    // What was told while the page has not come back.
    QString m_told;
};

// Follows a network monitor for a placeholder, and says when its page loads again by itself
// (reloadDue). Shown while the monitor says offline or the service away, the page loads again once
// the monitor says online after that: the connection came back. Shown while the monitor does not
// know the service away, the page failed on the service's own answer (a refusal, a body that does
// not decode, a redirect refused), or on a silence the monitor has not heard yet: the connection
// is tested again (so the banner comes for a silent service), but that check finding the service
// answering is no return. The page loads again after a wait that grows with each failure in a row
// (NetworkMonitor::failedLoadDelayMs, never less than a rate limit the service gave): asked again
// at once, a service that refuses would be asked many times a second. Each wait counts from the
// refusal: the placeholder shown again once the load it asked for failed, so a service slow to
// refuse still gets its whole wait between a refusal and the next call. A failure a minute after
// the last wait ended, or after a return, starts the waits over. It watches only while `active`
// (the placeholder is on screen): a page that keeps a hidden placeholder neither tests the
// connection nor reloads through it.
class ConnectionWatch : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(NetworkMonitor *network READ network WRITE setNetwork NOTIFY networkChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The page's load runs (for a page that keeps its placeholder over its load): no wait runs
    // meanwhile, and the next starts when the load ends refused.
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
    // A reload the placeholder asked for (`asked`) runs: a page that follows it keeps the
    // placeholder over that load, so that the focus on its retry stays where the person left it
    // while the page has not come. It holds from the ask, before the page's load starts (the
    // page's bindings may hear of that load before the watch does), until the load ends; a load
    // that has not started once the event loop turns holds nothing.
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
public:
    explicit ConnectionWatch(QObject *parent = nullptr);

    NetworkMonitor *network() const { return m_network; }
    void setNetwork(NetworkMonitor *network);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    bool holding() const { return m_asked; }
    // The placeholder asks its page to reload (its retry, or `reloadDue`), just before it does.
    Q_INVOKABLE void asked();
    // What is left of the wait before the page loads again by itself, milliseconds; -1 when none
    // runs (hidden, or waiting for the connection's return).
    int waitLeftMs() const { return m_wait.isActive() ? m_wait.remainingTime() : -1; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void networkChanged();
    void activeChanged();
    void loadingChanged();
    void holdingChanged();
    // The page loads again: the connection came back, or the wait after its failure is over.
    void reloadDue();

private:
    void start();
    void stop();
    void stateChanged();
    // Starts the wait before the next reload: the one running, else the next of the row.
    void startWait();
    void waitEnded();
    // A load the watch asked for was refused: the wait set at the call counts from now.
    void restartAfterRefusal();
    int leftMs() const;

    QPointer<NetworkMonitor> m_network;
    bool m_complete = false;
    bool m_active = true;
    bool m_loading = false;
    // A reload was asked for and has not ended.
    bool m_asked = false;
    bool m_started = false;
    QString m_last;
    // The monitor has said offline or the service away since the watch began.
    bool m_missed = false;
    QTimer m_wait;
    // The failures in a row, and when the wait of the last ends (steady clock; 0: none).
    int m_round = 0;
    qint64 m_dueNs = 0;
    // The round of that wait, and whether the watch has asked for a load since it began: the
    // placeholder shown again after it (the load refused) starts that wait over from then.
    int m_dueRound = 0;
    bool m_reloadAsked = false;
};
