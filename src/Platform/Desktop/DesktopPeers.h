#pragma once

// Desktop services on the session bus that Qt calls synchronously, asked first without waiting.
//
// Qt asks two of the desktop's services with calls that block the main thread up to the bus's
// default of 25 s each: the accessibility bus's launcher (org.a11y.Bus, two property reads when
// the first window is shown) and the tray's host (org.kde.StatusNotifierWatcher, an introspection
// and a property read when a tray icon is made or its availability asked). A service that owns
// its name but does not answer (hung, or stopped in a debugger) held the window back by 50 s and
// the tray's making by 25 s more, with no request sent meanwhile. Each is asked here first, with a
// bound; one that does not answer within it is left alone.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace DesktopPeers {

// How long a service may take to answer before it counts as held.
constexpr int answerBoundMs = 1500;

// Asks `service` for a property (org.freedesktop.DBus.Properties.Get of `interface`.`property` at
// `path`) on `bus` and calls `done` on this thread with whether any answer came (an
// error answer counts: the service, or the bus for a name nobody owns, answered) within `boundMs`.
// `done` runs later, never before this returns; not at all once `context` is gone.
void ask(QDBusConnection bus, const QString &service, const QString &path, const QString &interface,
         const QString &property, int boundMs, QObject *context, std::function<void(bool answered)> done);

// The accessibility bus's launcher, before the first window: where it owns its name but does
// not answer within `boundMs` (the event loop turns meanwhile, no input taken), Qt's bridge is
// told to skip its two blocking reads (it then only asks for the bus's address, without waiting,
// and stays off while that is unanswered). Returns whether the launcher answered, or does not run.
bool boundAccessibilityBus(QDBusConnection bus = QDBusConnection::sessionBus(), int boundMs = answerBoundMs);

// The tray's host, asked without waiting; `done(true)` once it answers or where there is none
// (the bus says so at once), `done(false)` where it owns its name but is held past `boundMs`.
void askTrayHost(QDBusConnection bus, QObject *context, std::function<void(bool answers)> done,
                 int boundMs = answerBoundMs);

} // namespace DesktopPeers
