/*
 * Probes a property on a bus service with an asynchronous call and turns the outcome into one yes
 * or no: did anything answer in time. The accessibility check waits for that result in a local
 * event loop and sets an environment variable when it is no, so it has to run before Qt reads that
 * variable. The tray check hands its caller's callback straight to the same probe and returns at
 * once.
 */
#include "Platform/Desktop/DesktopPeers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace DesktopPeers {

void ask(QDBusConnection bus, const QString &service, const QString &path, const QString &interface,
         const QString &property, int boundMs, QObject *context, std::function<void(bool answered)> done) {
    if (!bus.isConnected()) {
        // No bus: Qt has nobody to wait for either.
        QTimer::singleShot(0, context, [done = std::move(done)] { done(true); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << property;
    // The context owns the watcher, so destroying the context also drops the pending callback.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, boundMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        const QString error = reply.errorName();
        // Only the timeout errors count as held. An error such as ServiceUnknown is still an
        // answer and gives true.
        const bool held = reply.type() == QDBusMessage::ErrorMessage &&
                          (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                           error == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
                           error == QLatin1String("org.freedesktop.DBus.Error.TimedOut"));
        done(!held);
    });
}

bool boundAccessibilityBus(QDBusConnection bus, int boundMs) {
    const QString launcher = QStringLiteral("org.a11y.Bus");
    if (!bus.isConnected() || !bus.interface())
        return true;
    // Qt's bridge asks only a launcher that owns its name (the bus daemon answers this itself).
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(launcher);
    if (!owned.isValid() || !owned.value())
        return true;
    std::optional<bool> answered;
    QEventLoop loop;
    // Declared after the loop and the result, so it is destroyed first and no late callback can
    // touch them.
    QObject context;
    ask(bus, launcher, QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Status"),
        QStringLiteral("IsEnabled"), boundMs, &context, [&](bool heard) {
            answered = heard;
            loop.quit();
        });
    if (!answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A loop that ended without any answer leaves the optional empty, which counts as held.
    if (answered.value_or(false))
        return true;
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    std::fprintf(stderr, "reveziz: the accessibility bus (org.a11y.Bus) does not answer; screen readers are "
                         "not reached\n");
    return false;
}

void askTrayHost(QDBusConnection bus, QObject *context, std::function<void(bool answers)> done, int boundMs) {
    const QString host = QStringLiteral("org.kde.StatusNotifierWatcher");
    ask(std::move(bus), host, QStringLiteral("/StatusNotifierWatcher"), host,
        QStringLiteral("IsStatusNotifierHostRegistered"), boundMs, context, std::move(done));
}

} // namespace DesktopPeers
