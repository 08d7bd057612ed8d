#include "Platform/Desktop/DesktopPeers.h"
#include "Platform/Desktop/StatusItem.h"
#include "PrivateSessionBus.h"
#include "SilentBusPeer.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QScopeGuard>

#include <optional>

namespace {

constexpr int boundMs = 400;

// The tray's host as a desktop runs it: answers whether a host shows the icons.
class TrayHost : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    bool hostRegistered() const { return true; }
};

// A bus of the case's own, reached from the case's side through a connection of its own.
struct Bus {
    Bus()
        : connection(QDBusConnection::connectToBus(bus.address, QStringLiteral("desktop-peers-case"))) {}
    ~Bus() { QDBusConnection::disconnectFromBus(QStringLiteral("desktop-peers-case")); }
    PrivateSessionBus bus;
    QDBusConnection connection;
};

// What the tray's host was found to do, and after how long.
struct Asked {
    std::optional<bool> answers;
    qint64 afterMs = -1;
};

Asked askTrayHost(QDBusConnection bus) {
    Asked asked;
    QObject context;
    QElapsedTimer clock;
    clock.start();
    DesktopPeers::askTrayHost(
        bus, &context,
        [&](bool answers) {
            asked.answers = answers;
            asked.afterMs = clock.elapsed();
        },
        boundMs);
    waitUntil([&] { return asked.answers.has_value(); }, 20000);
    return asked;
}

} // namespace

// A held tray host is found out within the bound (Qt's own question would wait 25 s); a host that
// answers, and a desktop with none (the bus answers for it), are told apart from it.
TEST(DesktopPeers, TheTrayHostIsAskedWithABound) {
    Bus b;
    if (b.bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    ASSERT_TRUE(b.connection.isConnected());

    const Asked none = askTrayHost(b.connection);
    ASSERT_TRUE(none.answers.has_value());
    EXPECT_TRUE(*none.answers) << "no host: nothing to wait for";

    {
        SilentBusPeer held(b.bus.address, {QStringLiteral("org.kde.StatusNotifierWatcher")});
        ASSERT_TRUE(held.registered);
        const Asked asked = askTrayHost(b.connection);
        ASSERT_TRUE(asked.answers.has_value());
        EXPECT_FALSE(*asked.answers);
        EXPECT_GE(asked.afterMs, boundMs - 50);
        EXPECT_GE(held.calls.load(), 1);
    }

    TrayHost host;
    QDBusConnection hostBus = QDBusConnection::connectToBus(b.bus.address, QStringLiteral("tray-host"));
    ASSERT_TRUE(hostBus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &host,
                                       QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(hostBus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    const Asked answered = askTrayHost(b.connection);
    ASSERT_TRUE(answered.answers.has_value());
    EXPECT_TRUE(*answered.answers);
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-host"));
}

// A tray host that owns its name but answers only after a while (a panel still starting at
// login) answers the questions it holds then, its name never changing hands: questions that
// outlived their bound are followed by ones that wait longer, and the icon is made once one of
// them is answered.
TEST(DesktopPeers, ATrayHostThatAnswersLateGetsItsIcon) {
    Bus b;
    if (b.bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    ASSERT_TRUE(b.connection.isConnected());
    SilentBusPeer host(b.bus.address, {QStringLiteral("org.kde.StatusNotifierWatcher")});
    ASSERT_TRUE(host.registered);
    StatusItem item;
    constexpr int shortBoundMs = 100;
    item.install(b.connection, shortBoundMs);
    // Two questions outlived their bounds and a third was asked, all held.
    ASSERT_TRUE(waitUntil([&] { return host.calls.load() >= 3; }, 20000));
    EXPECT_FALSE(item.hasIcon());
    EXPECT_FALSE(StatusItem::trayHostAnswered());

    host.answerFromNowOn();
    ASSERT_TRUE(waitUntil([&] { return item.hasIcon(); }, 20000));
    EXPECT_TRUE(StatusItem::trayHostAnswered());
}

// A launcher of the accessibility bus that owns its name and never answers holds the start no
// longer than the bound: Qt's bridge is told to skip its two blocking reads. Without a launcher,
// nothing is waited for and Qt is told nothing.
TEST(DesktopPeers, AHeldAccessibilityBusHoldsTheStartOnlyForTheBound) {
    Bus b;
    if (b.bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    ASSERT_TRUE(b.connection.isConnected());
    const QByteArray alwaysOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
    const std::optional<QByteArray> before =
        qEnvironmentVariableIsSet(alwaysOn) ? std::optional(qgetenv(alwaysOn)) : std::nullopt;
    qunsetenv(alwaysOn);
    const auto restore = qScopeGuard([&] {
        if (before)
            qputenv(alwaysOn, *before);
        else
            qunsetenv(alwaysOn);
    });

    EXPECT_TRUE(DesktopPeers::boundAccessibilityBus(b.connection, boundMs));
    EXPECT_FALSE(qEnvironmentVariableIsSet(alwaysOn));

    SilentBusPeer held(b.bus.address, {QStringLiteral("org.a11y.Bus")});
    ASSERT_TRUE(held.registered);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(DesktopPeers::boundAccessibilityBus(b.connection, boundMs));
    EXPECT_GE(clock.elapsed(), boundMs - 50);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(qEnvironmentVariableIsSet(alwaysOn));
    EXPECT_GE(held.calls.load(), 1);
}

#include "DesktopPeersTest.moc"
