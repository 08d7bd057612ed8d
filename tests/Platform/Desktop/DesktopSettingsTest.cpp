/*
 * Runs PortalDesktopSettings against a fake settings portal on a private session bus and checks
 * how it turns portal values into colour scheme and reduced motion. Starting values travel through
 * Read calls to FakePortal's table; later ones are pushed as SettingChanged signals from the same
 * connection. The fake must be published before the settings object is built, and the tests then
 * wait for isReady. Signals sent over one connection arrive in order, so a change with a visible
 * effect shows that those sent before it have been handled.
 */
#include "Platform/Desktop/DesktopSettings.h"
#include "PrivateSessionBus.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

namespace {

// The desktop portal's settings interface on a private bus: answers Read from a table, with
// the value wrapped twice as the portal does, and sends SettingChanged on request.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QHash<QString, QVariant> values; // "namespace/key" -> value
    int reads = 0;

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key) {
        ++reads;
        const auto found = values.constFind(nameSpace + QLatin1Char('/') + key);
        if (found == values.constEnd()) {
            // Sending the error marks the reply as already handled, so Qt does not send the empty
            // value returned below.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // The inner QDBusVariant is the portal's extra wrapping and the outer one is the declared
        // return type. A stored 1u therefore travels as a variant holding a variant holding 1u.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }
};

// Without a dbus-daemon the address is empty and connection stays null. publish and change
// dereference it, so a test must check the address first and skip.
struct Portal {
    Portal() {
        if (bus.address.isEmpty())
            return;
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address, QStringLiteral("portal")));
    }
    // The object is registered before the name is claimed, so a client that sees the service owned
    // can already call Read on it.
    bool publish() {
        return connection->registerObject(PortalDesktopSettings::path, &fake,
                                          QDBusConnection::ExportAllSlots) &&
               connection->registerService(PortalDesktopSettings::service);
    }
    // Only sends the signal: the table behind Read keeps its old value. The value is wrapped once
    // here, unlike the double wrapping in a Read reply.
    void change(const QString &nameSpace, const QString &key, const QVariant &value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            PortalDesktopSettings::path, PortalDesktopSettings::interface, QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        connection->send(signal);
    }
    ~Portal() {
        // Drops the handle first, because a named connection closes only when no QDBusConnection
        // still refers to it.
        connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }
    PrivateSessionBus bus;
    FakePortal fake;
    std::unique_ptr<QDBusConnection> connection;
};

// Qt keeps connections by name and returns the existing one for a name in use. Each test must
// disconnect "client" at its end, or the next would get a connection to the earlier private bus.
QDBusConnection clientBus(const QString &address) {
    return QDBusConnection::connectToBus(address, QStringLiteral("client"));
}

} // namespace

TEST(DesktopSettings, ReadsThePortalAndFollowsItsChanges) {
    Portal portal;
    if (portal.bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    portal.fake.values.insert(QStringLiteral("org.freedesktop.appearance/color-scheme"),
                              QVariant::fromValue(1u));
    portal.fake.values.insert(QStringLiteral("org.gnome.desktop.interface/enable-animations"), false);
    ASSERT_TRUE(portal.publish());

    PortalDesktopSettings settings(clientBus(portal.bus.address));
    ASSERT_TRUE(waitUntil([&] { return settings.isReady(); }));
    EXPECT_TRUE(settings.prefersDark());
    EXPECT_TRUE(settings.reduceMotion()); // animations off on the desktop

    // The spy starts after isReady, so the counts below cover only pushed changes, not the initial
    // reads.
    QSignalSpy scheme(&settings, &DesktopSettings::colorSchemeChanged);
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                  QVariant::fromValue(2u));
    ASSERT_TRUE(waitUntil([&] { return scheme.count() == 1; }));
    EXPECT_EQ(settings.colorScheme(), DesktopSettings::ColorScheme::preferLight);
    EXPECT_FALSE(settings.prefersDark());

    // The freedesktop reduced-motion key, once seen, wins over the desktop's own.
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"),
                  QVariant::fromValue(0u));
    // enable-animations is still false, which alone gave reduced motion above; the 0 from
    // reduced-motion now overrides it.
    ASSERT_TRUE(waitUntil([&] { return !settings.reduceMotion(); }));
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                  QVariant::fromValue(1u)); // arrives after the change before it
    // The second scheme change acts as a marker: once it is counted, the enable-animations signal
    // sent before it has been processed too, so the next check is not made too early.
    ASSERT_TRUE(waitUntil([&] { return scheme.count() == 2; }));
    EXPECT_FALSE(settings.reduceMotion());

    // Other keys and values of the wrong type change nothing.
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                  QVariant::fromValue(1u));
    // A string where the portal sends an unsigned number. The scheme must stay preferDark and the
    // count stay 2, checked once the reduced-motion change sent after it takes effect.
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                  QStringLiteral("light"));
    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"),
                  QVariant::fromValue(1u));
    ASSERT_TRUE(waitUntil([&] { return settings.reduceMotion(); }));
    EXPECT_EQ(settings.colorScheme(), DesktopSettings::ColorScheme::preferDark);
    EXPECT_EQ(scheme.count(), 2);

    // Another peer on the bus sending the same signal is not the portal.
    {
        QDBusConnection impostor =
            QDBusConnection::connectToBus(portal.bus.address, QStringLiteral("impostor"));
        QDBusMessage signal = QDBusMessage::createSignal(
            PortalDesktopSettings::path, PortalDesktopSettings::interface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)));
        impostor.send(signal);
        // Its signal has reached the bus once a call after it is answered; the portal's change
        // then comes after it.
        impostor.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"),
                      QVariant::fromValue(0u));
        ASSERT_TRUE(waitUntil([&] { return !settings.reduceMotion(); }));
        EXPECT_EQ(settings.colorScheme(), DesktopSettings::ColorScheme::preferDark);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

TEST(DesktopSettings, WithoutAPortalTheDesktopIsLightWithMotion) {
    PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    PortalDesktopSettings settings(clientBus(bus.address));
    // Nobody owns the portal's name on this bus, so readiness must also follow from reads that
    // fail.
    ASSERT_TRUE(waitUntil([&] { return settings.isReady(); }));
    EXPECT_FALSE(settings.prefersDark());
    EXPECT_FALSE(settings.reduceMotion());
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));

    // No bus at all: the same, at once.
    PortalDesktopSettings unconnected(QDBusConnection(QStringLiteral("nothing")));
    // Checked without waiting, so the constructor itself must have settled readiness when its
    // connection is not open.
    EXPECT_TRUE(unconnected.isReady());
    EXPECT_FALSE(unconnected.prefersDark());
}

#include "DesktopSettingsTest.moc"
