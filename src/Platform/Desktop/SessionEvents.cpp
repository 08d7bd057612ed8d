/*
 * Gives the process one shared source of wake events, fed by logind's signal or by notifyWake(),
 * both ending in didWake().
 */
#include "Platform/Desktop/SessionEvents.h"

#include <QCoreApplication>
#include <QDBusConnection>

SessionEvents::SessionEvents(QObject *parent)
    : QObject(parent) {}

SessionEvents &SessionEvents::shared() {
    // Built on the first call only, so logind is subscribed once. The application object must
    // exist by then, as it becomes the parent.
    static SessionEvents *instance = [] {
        auto *events = new SessionEvents(qApp);
        events->listenToLogind();
        return events;
    }();
    return *instance;
}

void SessionEvents::notifyWake() {
    emit didWake();
}

void SessionEvents::onPrepareForSleep(bool sleeping) {
    // True means sleep is coming; only false is a wake.
    if (!sleeping)
        emit didWake();
}

void SessionEvents::listenToLogind() {
    // Naming the service makes the bus deliver the signal only from logind's own name.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));
}
