#pragma once

// What the desktop pet hears of the user's session on D-Bus: the machine going to sleep and
// waking (logind's PrepareForSleep on the system bus), the screen locking and unlocking (the
// logind session's Lock and Unlock signals and its LockedHint, and the screensaver's
// ActiveChanged on the session bus), and the session becoming inactive and active again (the
// session's Active property, as when another user's session takes the seat).
//
// The power profile (power-profiles-daemon's ActiveProfile, "power-saver") tells of low power.
//
// Senders are the services' own bus names; signals of any other sender are not heard.

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

class PetSessionWatch final : public QObject {
    Q_OBJECT
public:
    explicit PetSessionWatch(QDBusConnection system = QDBusConnection::systemBus(),
                             QDBusConnection session = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);

    bool isAsleep() const { return m_asleep; }
    bool isLocked() const { return m_logindLocked || m_screensaverActive; }
    bool isActive() const { return m_active; }
    bool isPowerSaving() const { return m_powerSaving; }
    // The logind session followed; empty until it is known.
    QString sessionPath() const { return m_sessionPath; }

    static inline const QString logindService = QStringLiteral("org.freedesktop.login1");
    static inline const QString logindPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString powerService = QStringLiteral("net.hadess.PowerProfiles");
    static inline const QString powerPath = QStringLiteral("/net/hadess/PowerProfiles");

signals:
    void sleepChanged(bool asleep);
    void lockChanged(bool locked);
    void activeChanged(bool active);
    // The logind session was found and is followed.
    void sessionFound();
    // logind named no session for this process, or is not there: no session is followed.
    void sessionNotFound();
    void powerSavingChanged(bool saving);

private slots:
    void onPrepareForSleep(bool sleeping);
    void onLock();
    void onUnlock();
    void onSessionProperties(const QString &interface, const QVariantMap &changed,
                             const QStringList &invalidated);
    void onScreensaverActive(bool active);
    void onPowerProperties(const QString &interface, const QVariantMap &changed,
                           const QStringList &invalidated);

private:
    void findSession();
    void followSession(const QString &path);
    void setLogindLocked(bool locked);
    void followPowerProfiles();
    void setProfile(const QVariant &profile);

    QDBusConnection m_system;
    QDBusConnection m_session;
    QString m_sessionPath;
    bool m_asleep = false;
    bool m_logindLocked = false;
    bool m_screensaverActive = false;
    bool m_active = true;
    bool m_powerSaving = false;
};
