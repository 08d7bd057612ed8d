#include "Platform/Desktop/PetSessionWatch.h"
#include "PrivateSessionBus.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// FakeLogind answers with this path and the session signals are sent from it, so the two have to
// stay the same for the watch to match them.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// logind's manager on a private bus: it names one session for whatever id it is asked.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Keeps every id in call order, so comparing the whole list checks the id as well as the
    // number of calls.
    QStringList asked;
public slots:
    QDBusObjectPath GetSession(const QString &id) {
        asked << id;
        return QDBusObjectPath(sessionPath);
    }
};

// power-profiles-daemon: the active profile as a property.
class FakePowerProfiles : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
public:
    // Starts as power-saver so that a watch can find low power by reading the property, before any
    // change signal is sent.
    QString profile = QStringLiteral("power-saver");
    QString activeProfile() const { return profile; }
};

// One private bus standing in for both the system bus (logind) and the session bus (the
// screensaver), with a service connection per sender name.
struct Desktop {
    Desktop() {
        // Without a bus the four connection pointers stay null. The send helpers dereference them,
        // so a test has to skip on an empty address before using any.
        if (bus.address.isEmpty())
            return;
        logind = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address, QStringLiteral("logind")));
        // The object is exported before the name is claimed: whoever sees the service appear can
        // call it at once.
        logind->registerObject(PetSessionWatch::logindPath, &manager, QDBusConnection::ExportAllSlots);
        logind->registerService(PetSessionWatch::logindService);
        screensaver = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address, QStringLiteral("saver")));
        screensaver->registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
        // Claims no service name, so its signals differ from the screensaver's by their sender
        // alone.
        stranger = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address, QStringLiteral("stranger")));
        power = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus.address, QStringLiteral("power")));
        power->registerObject(PetSessionWatch::powerPath, &profiles, QDBusConnection::ExportAllProperties);
        power->registerService(PetSessionWatch::powerService);
    }
    ~Desktop() {
        logind.reset();
        screensaver.reset();
        stranger.reset();
        power.reset();
        // Connection names are shared by the whole process, and connectToBus returns an existing
        // connection of that name. Left open, "logind" would hand the next test a connection to
        // this test's dead bus.
        for (const char *name : {"logind", "saver", "stranger", "power", "watcher"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }
    // The first call opens the connection and later ones return the same one, so both constructor
    // arguments of a watch, and the address pinged below, belong to a single bus client.
    QDBusConnection client() { return QDBusConnection::connectToBus(bus.address, QStringLiteral("watcher")); }

    // Returns once the watch has heard everything `from` sent before: the bus passes on one
    // sender's messages in order, so the watch's connection answers a call from the same sender
    // only after it took in those signals, whose delivery to the watch is then waiting in this
    // thread's queue.
    void heardEverythingFrom(QDBusConnection &from) {
        // The D-Bus library itself answers Ping, with no object registered. An object living in
        // this thread could not answer, as the blocking call below keeps the thread from handling
        // events.
        const QDBusMessage ping = QDBusMessage::createMethodCall(client().baseService(), QStringLiteral("/"),
                                                                 QStringLiteral("org.freedesktop.DBus.Peer"),
                                                                 QStringLiteral("Ping"));
        const QDBusMessage answer = from.call(ping, QDBus::Block, 10000);
        ASSERT_NE(answer.type(), QDBusMessage::InvalidMessage);
        // Delivers the signals now waiting in the queue, so a check made right after this call
        // sees their effect.
        QCoreApplication::sendPostedEvents();
    }

    // A signal needs neither a registered object nor a claimed name, so any connection can send
    // one for any path. It has no destination: the bus passes it to whoever subscribed.
    static void send(QDBusConnection &from, const QString &path, const QString &interface,
                     const QString &name, const QVariantList &arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        from.send(signal);
    }
    void sleep(bool sleeping) {
        send(*logind, PetSessionWatch::logindPath, QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), {sleeping});
    }
    void session(const QString &name, const QVariantList &arguments = {}) {
        send(*logind, sessionPath, QStringLiteral("org.freedesktop.login1.Session"), name, arguments);
    }
    // The arguments follow the standard PropertiesChanged layout: the interface, the changed
    // values, then the names of properties changed without a value. Only the keys in `changed` are
    // announced.
    void properties(const QVariantMap &changed) {
        send(*logind, sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("PropertiesChanged"),
             {QStringLiteral("org.freedesktop.login1.Session"), changed, QStringList()});
    }
    void saver(QDBusConnection &from, bool active) {
        send(from, QStringLiteral("/org/freedesktop/ScreenSaver"),
             QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), {active});
    }

    // Announces the name without touching `profiles`, whose property still reads power-saver. A
    // watch has to take the new value from the signal.
    void profile(const QString &name) {
        send(*power, PetSessionWatch::powerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("PropertiesChanged"),
             {PetSessionWatch::powerService, QVariantMap{{QStringLiteral("ActiveProfile"), name}},
              QStringList()});
    }

    // Members are destroyed in reverse order, so the bus, declared first, outlives the objects and
    // connections that use it.
    PrivateSessionBus bus;
    FakeLogind manager;
    FakePowerProfiles profiles;
    std::unique_ptr<QDBusConnection> logind, screensaver, stranger, power;
};

} // namespace

TEST(PetSessionWatch, FollowsSleepLockAndTheSessionsActivity) {
    Desktop desktop;
    if (desktop.bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    // Set only around the constructor, so the id has to be picked up there; the variable is
    // removed again to keep it from later tests.
    qputenv("XDG_SESSION_ID", "31");
    PetSessionWatch watch(desktop.client(), desktop.client());
    qunsetenv("XDG_SESSION_ID");
    ASSERT_TRUE(waitUntil([&] { return !watch.sessionPath().isEmpty(); }, 10000));
    EXPECT_EQ(desktop.manager.asked, QStringList{QStringLiteral("31")});
    QSignalSpy sleep(&watch, &PetSessionWatch::sleepChanged);
    QSignalSpy lock(&watch, &PetSessionWatch::lockChanged);
    QSignalSpy active(&watch, &PetSessionWatch::activeChanged);

    desktop.sleep(true);
    ASSERT_TRUE(waitUntil([&] { return watch.isAsleep(); }, 10000));
    desktop.sleep(false);
    ASSERT_TRUE(waitUntil([&] { return !watch.isAsleep(); }, 10000));
    // One signal for going to sleep and one for waking.
    EXPECT_EQ(sleep.count(), 2);

    desktop.session(QStringLiteral("Lock"));
    ASSERT_TRUE(waitUntil([&] { return watch.isLocked(); }, 10000));
    // The screensaver going on while locked changes nothing; unlocking ends both.
    desktop.saver(*desktop.screensaver, true);
    desktop.heardEverythingFrom(*desktop.screensaver);
    // Still 1: the lock was reported once, and the screensaver adds no second report.
    EXPECT_EQ(lock.count(), 1);
    // No ActiveChanged(false) is sent, so the wait below succeeds only if Unlock clears the
    // screensaver's state too.
    desktop.session(QStringLiteral("Unlock"));
    ASSERT_TRUE(waitUntil([&] { return !watch.isLocked(); }, 10000));
    EXPECT_EQ(lock.count(), 2);

    desktop.properties({{QStringLiteral("Active"), false}});
    ASSERT_TRUE(waitUntil([&] { return !watch.isActive(); }, 10000));
    desktop.properties({{QStringLiteral("LockedHint"), true}});
    ASSERT_TRUE(waitUntil([&] { return watch.isLocked(); }, 10000));
    // Both values change in one message, and both have to be applied.
    desktop.properties({{QStringLiteral("Active"), true}, {QStringLiteral("LockedHint"), false}});
    ASSERT_TRUE(waitUntil([&] { return watch.isActive() && !watch.isLocked(); }, 10000));
    // Active went to false and back to true. The LockedHint message between them, which does not
    // mention Active, adds no report.
    EXPECT_EQ(active.count(), 2);
}

TEST(PetSessionWatch, ThePowerSaverProfileIsLowPower) {
    Desktop desktop;
    if (desktop.bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    PetSessionWatch watch(desktop.client(), desktop.client());
    // Read at the start, then followed.
    ASSERT_TRUE(waitUntil([&] { return watch.isPowerSaving(); }, 10000));
    desktop.profile(QStringLiteral("balanced"));
    ASSERT_TRUE(waitUntil([&] { return !watch.isPowerSaving(); }, 10000));
    desktop.profile(QStringLiteral("power-saver"));
    ASSERT_TRUE(waitUntil([&] { return watch.isPowerSaving(); }, 10000));
}

TEST(PetSessionWatch, TheScreensaverLocksAndOnlyItsOwnSignalsCount) {
    Desktop desktop;
    if (desktop.bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    PetSessionWatch watch(desktop.client(), desktop.client());
    QSignalSpy lock(&watch, &PetSessionWatch::lockChanged);

    // The screensaver's own signals are heard (which also shows the watch is listening).
    desktop.saver(*desktop.screensaver, true);
    ASSERT_TRUE(waitUntil([&] { return watch.isLocked(); }, 10000));
    desktop.saver(*desktop.screensaver, false);
    ASSERT_TRUE(waitUntil([&] { return !watch.isLocked(); }, 10000));
    EXPECT_EQ(lock.count(), 2);

    // Another program claiming the screen is locked is not heard.
    desktop.saver(*desktop.stranger, true);
    // A wait for "still unlocked" would pass before the signal arrived; this makes sure it was
    // taken in first.
    desktop.heardEverythingFrom(*desktop.stranger);
    EXPECT_FALSE(watch.isLocked());
    EXPECT_EQ(lock.count(), 2);
}

TEST(PetSessionWatch, WithoutLogindNothingIsFollowed) {
    PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    {
        // No service is registered on this bus, so the session lookup has to fail. The inner scope
        // ends the watch before its connection is closed.
        PetSessionWatch watch(QDBusConnection::connectToBus(bus.address, QStringLiteral("lonely")),
                              QDBusConnection::connectToBus(bus.address, QStringLiteral("lonely")));
        QSignalSpy notFound(&watch, &PetSessionWatch::sessionNotFound);
        ASSERT_TRUE(waitUntil([&] { return notFound.count() > 0; }, 10000));
        EXPECT_TRUE(watch.sessionPath().isEmpty());
        // With no session to follow, the watch keeps the state that holds nothing back: active and
        // unlocked.
        EXPECT_TRUE(watch.isActive());
        EXPECT_FALSE(watch.isLocked());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
}

#include "PetSessionWatchTest.moc"
