/*
 * Turns D-Bus signals into a few booleans and announces each one only when its value changes. The
 * constructor subscribes on whichever bus is connected; the session lookup and the first power
 * profile read are asynchronous, so their results arrive later through the event loop. Session
 * signals can be subscribed only once the lookup has given an object path. The lock state joins
 * two flags, logind's and the screensaver's, so the lock handlers compare isLocked() before and
 * after instead of a single flag.
 */
#include "Platform/Desktop/PetSessionWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <unistd.h>

namespace {
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

PetSessionWatch::PetSessionWatch(QDBusConnection system, QDBusConnection session, QObject *parent)
    : QObject(parent)
    , m_system(std::move(system))
    , m_session(std::move(session)) {
    if (m_system.isConnected()) {
        m_system.connect(logindService, logindPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                         SLOT(onPrepareForSleep(bool)));
        findSession();
        followPowerProfiles();
    }
    if (m_session.isConnected()) {
        // The freedesktop screensaver interface, and GNOME's own where that is what runs.
        m_session.connect(QStringLiteral("org.freedesktop.ScreenSaver"),
                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                          QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"),
                          this, SLOT(onScreensaverActive(bool)));
        // The same interface on a second object path. Both feed one slot, which emits nothing for
        // a value it already holds, so a signal sent on both paths counts once.
        m_session.connect(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/ScreenSaver"),
                          QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"),
                          this, SLOT(onScreensaverActive(bool)));
        m_session.connect(QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
                          QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                          SLOT(onScreensaverActive(bool)));
    }
}

void PetSessionWatch::findSession() {
    // This process's session: the one named by XDG_SESSION_ID, else logind's pick for the caller.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID", QStringLiteral("auto"));
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, logindPath, managerInterface,
                                                       QStringLiteral("GetSession"));
    call << id;
    // The wait is at most 5000 ms and doesn't block. As a child of this object, the watcher goes
    // with it if no reply has come by then.
    auto *watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (!reply.isError()) {
            followSession(reply.value().path());
            return;
        }
        QDBusMessage byPid = QDBusMessage::createMethodCall(logindService, logindPath, managerInterface,
                                                            QStringLiteral("GetSessionByPID"));
        // QtDBus picks the wire type from the C++ type: GetSessionByPID takes an unsigned 32-bit
        // number, and a plain pid_t would be sent as a signed one.
        byPid << uint(::getpid());
        auto *second = new QDBusPendingCallWatcher(m_system.asyncCall(byPid, 5000), this);
        connect(second, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w2) {
            w2->deleteLater();
            QDBusPendingReply<QDBusObjectPath> r = *w2;
            if (!r.isError() && !r.value().path().isEmpty())
                followSession(r.value().path());
            else
                emit sessionNotFound();
        });
    });
}

void PetSessionWatch::followSession(const QString &path) {
    // Only the first path is followed; a second call would connect the slots to another session as
    // well.
    if (path.isEmpty() || !m_sessionPath.isEmpty())
        return;
    m_sessionPath = path;
    m_system.connect(logindService, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(onLock()));
    m_system.connect(logindService, path, sessionInterface, QStringLiteral("Unlock"), this, SLOT(onUnlock()));
    m_system.connect(logindService, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onSessionProperties(QString, QVariantMap, QStringList)));
    emit sessionFound();
}

void PetSessionWatch::onPrepareForSleep(bool sleeping) {
    if (sleeping == m_asleep)
        return;
    m_asleep = sleeping;
    emit sleepChanged(sleeping);
}

void PetSessionWatch::setLogindLocked(bool locked) {
    // With the screensaver already active, a Lock signal sets the flag but isLocked() was true and
    // stays true, so nothing is emitted.
    const bool before = isLocked();
    m_logindLocked = locked;
    if (isLocked() != before)
        emit lockChanged(isLocked());
}

void PetSessionWatch::onLock() {
    setLogindLocked(true);
}

void PetSessionWatch::onUnlock() {
    // Unlocking ends the lock whichever side told of it.
    const bool before = isLocked();
    // Both flags are cleared before emitting. With both set, setLogindLocked(false) alone would
    // leave isLocked() true through the screensaver flag. A LockedHint or ActiveChanged of false
    // that follows then changes nothing.
    m_logindLocked = false;
    m_screensaverActive = false;
    if (before)
        emit lockChanged(false);
}

void PetSessionWatch::onSessionProperties(const QString &interface, const QVariantMap &changed,
                                          const QStringList &) {
    // An object's interfaces share one PropertiesChanged signal, whose first argument names the
    // interface concerned.
    if (interface != sessionInterface)
        return;
    // The map holds only what changed, so a missing property leaves the state as it was.
    if (auto it = changed.constFind(QStringLiteral("Active"));
        it != changed.constEnd() && it->typeId() == QMetaType::Bool) {
        if (it->toBool() != m_active) {
            m_active = it->toBool();
            emit activeChanged(m_active);
        }
    }
    // Shares its flag with the Lock signal: Lock followed by a LockedHint of true emits
    // lockChanged once.
    if (auto it = changed.constFind(QStringLiteral("LockedHint"));
        it != changed.constEnd() && it->typeId() == QMetaType::Bool)
        setLogindLocked(it->toBool());
}

void PetSessionWatch::onScreensaverActive(bool active) {
    const bool before = isLocked();
    m_screensaverActive = active;
    if (isLocked() != before)
        emit lockChanged(isLocked());
}

void PetSessionWatch::followPowerProfiles() {
    // Subscribed before the current value is asked for, so a change made in between is still
    // heard.
    m_system.connect(powerService, powerPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onPowerProperties(QString, QVariantMap, QStringList)));
    QDBusMessage get =
        QDBusMessage::createMethodCall(powerService, powerPath, propertiesInterface, QStringLiteral("Get"));
    // Get takes an interface name, then a property name; here the interface is spelled like the
    // service.
    get << powerService << QStringLiteral("ActiveProfile");
    auto *watcher = new QDBusPendingCallWatcher(m_system.asyncCall(get, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // Get wraps its result in a D-Bus variant, hence the second unwrapping below.
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError())
            setProfile(reply.value().variant());
    });
}

void PetSessionWatch::onPowerProperties(const QString &interface, const QVariantMap &changed,
                                        const QStringList &) {
    if (interface == powerService && changed.contains(QStringLiteral("ActiveProfile")))
        setProfile(changed.value(QStringLiteral("ActiveProfile")));
}

void PetSessionWatch::setProfile(const QVariant &profile) {
    if (profile.typeId() != QMetaType::QString)
        return;
    const bool saving = profile.toString() == QLatin1String("power-saver");
    // Going from "balanced" to "performance" is false both times and emits nothing.
    if (saving == m_powerSaving)
        return;
    m_powerSaving = saving;
    emit powerSavingChanged(saving);
}
