#pragma once

// The texts and the behaviour of the connection views: the full-page placeholder whose texts
// follow the network monitor and which asks its page to reload when the connection returns, and
// the banner shown at the top of the main window while offline or while the service does not
// answer.

#include "Views/Components/PageLoad.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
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
};

// Follows a network monitor for a placeholder: when it appears while the monitor says online,
// the connection is tested again (the page failed although the monitor believed it was fine);
// afterwards every return to online, after another state, emits returned(). It watches only
// while `active` (the placeholder is on screen): a page that keeps a hidden placeholder neither
// tests the connection nor reloads through it.
class ConnectionWatch : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(NetworkMonitor *network READ network WRITE setNetwork NOTIFY networkChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    explicit ConnectionWatch(QObject *parent = nullptr);

    NetworkMonitor *network() const { return m_network; }
    void setNetwork(NetworkMonitor *network);
    bool active() const { return m_active; }
    void setActive(bool active);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void networkChanged();
    void activeChanged();
    // The connection came back: the page reloads.
    void returned();

private:
    void start();
    void stop();
    void stateChanged();

    QPointer<NetworkMonitor> m_network;
    bool m_complete = false;
    bool m_active = true;
    bool m_started = false;
    QString m_last;
};
