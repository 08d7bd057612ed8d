#pragma once

// The desktop's look preferences: whether it prefers a dark appearance and whether it asks for
// less motion. Read from the desktop portal's settings (org.freedesktop.portal.Settings) on the
// session bus and followed through its SettingChanged signal. Where no portal answers, the
// desktop counts as light with motion on.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

class DesktopSettings : public QObject {
    Q_OBJECT
public:
    // org.freedesktop.appearance color-scheme.
    enum class ColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };

    explicit DesktopSettings(QObject *parent = nullptr);
    ~DesktopSettings() override;

    bool prefersDark() const { return m_scheme == ColorScheme::preferDark; }
    ColorScheme colorScheme() const { return m_scheme; }
    bool reduceMotion() const { return m_reduceMotion; }

    // Tests set the preferences by hand.
    void setColorScheme(ColorScheme scheme);
    void setReduceMotion(bool reduce);

    // The desktop's settings of this session, following the portal on the session bus.
    static DesktopSettings &system();

signals:
    void colorSchemeChanged();
    void reduceMotionChanged();

protected:
    ColorScheme m_scheme = ColorScheme::noPreference;
    bool m_reduceMotion = false;
};

// The portal's settings on a bus: read once at creation, then followed.
class PortalDesktopSettings final : public DesktopSettings {
    Q_OBJECT
public:
    explicit PortalDesktopSettings(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QObject *parent = nullptr);

    // True once every first read has answered (or failed).
    bool isReady() const { return m_pendingReads == 0; }

    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

signals:
    void ready();

private slots:
    void settingChanged(const QDBusMessage &message);

private:
    void read(const QString &nameSpace, const QString &key);
    void take(const QString &nameSpace, const QString &key, const QVariant &value);

    QDBusConnection m_bus;
    // The unique bus name of the portal that answered, so changes are taken only from it.
    QString m_owner;
    int m_pendingReads = 0;
    // The freedesktop reduced-motion key wins over the desktop-specific one.
    bool m_haveReducedMotionKey = false;
};
