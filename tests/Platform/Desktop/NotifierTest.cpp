#include "Platform/Desktop/Notifier.h"
#include "NotificationServer.h"
#include "PrivateSessionBus.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

TEST(DBusNotifier, ReplacesByIdentifierAndReportsActions) {
    PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    NotificationServer fake(bus.address);
    ASSERT_TRUE(fake.registered);
    QDBusConnection &server = fake.bus();

    // Its own connection to the private bus: the process's session bus is whichever bus the
    // first user of it found.
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    DBusNotifier notifier(client);
    EXPECT_TRUE(runTask(notifier.requestAuthorization()));
    notifier.registerCategory(QStringLiteral("updates"),
                              {{QStringLiteral("update-all"), QStringLiteral("Update all")}});

    NotificationRequest request;
    request.identifier = QStringLiteral("summary");
    request.title = QStringLiteral("one");
    request.categoryIdentifier = QStringLiteral("updates");
    notifier.post(request);
    ASSERT_TRUE(waitUntil([&] { return notifier.isShown(request.identifier); }, 10000));
    EXPECT_EQ(fake.calls.size(), 1);
    request.title = QStringLiteral("two");
    // The body is plain text: a name with markup characters shows as written.
    request.body = QStringLiteral("<b>Tom & Jerry</b> \"x\"");
    notifier.post(request);
    ASSERT_TRUE(waitUntil([&] { return fake.calls.size() == 2; }));
    EXPECT_EQ(fake.calls[1].summary, QStringLiteral("two"));
    EXPECT_EQ(fake.calls[1].body, QStringLiteral("&lt;b&gt;Tom &amp; Jerry&lt;/b&gt; \"x\""));
    EXPECT_EQ(fake.calls[0].replacesId, 0u);
    EXPECT_EQ(fake.calls[1].replacesId, 42u);
    EXPECT_EQ(fake.calls[0].actions,
              (QStringList{QStringLiteral("default"), QString(), QStringLiteral("update-all"),
                           QStringLiteral("Update all")}));

    QSignalSpy invoked(&notifier, &Notifier::actionInvoked);
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    signal << 42u << QStringLiteral("update-all");
    server.send(signal);
    ASSERT_TRUE(waitUntil([&] { return invoked.count() == 1; }));
    EXPECT_EQ(invoked[0][0].toString(), QStringLiteral("summary"));
    EXPECT_EQ(invoked[0][1].toString(), QStringLiteral("update-all"));

    // Another application's notification is not ours. A click on ours sent after it arrives
    // after it, so once that one is reported the other has been dealt with.
    QDBusMessage other = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                    QStringLiteral("org.freedesktop.Notifications"),
                                                    QStringLiteral("ActionInvoked"));
    other << 7u << QStringLiteral("default");
    server.send(other);
    QDBusMessage ours = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                   QStringLiteral("org.freedesktop.Notifications"),
                                                   QStringLiteral("ActionInvoked"));
    ours << 42u << QStringLiteral("default");
    server.send(ours);
    ASSERT_TRUE(waitUntil([&] { return invoked.count() >= 2; }, 10000));
    EXPECT_EQ(invoked.count(), 2);
    EXPECT_EQ(invoked[1][0].toString(), QStringLiteral("summary"));
    EXPECT_EQ(invoked[1][1].toString(), QStringLiteral("default"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

// The call to the service leaves the process from the bus's own thread, some time after the post:
// a process that ends waits until the service has answered everything posted, or for a bound
// when it does not answer.
TEST(DBusNotifier, TellsWhenTheServiceHasWhatWasPosted) {
    PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    NotificationServer service(bus.address);
    ASSERT_TRUE(service.registered);
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    DBusNotifier notifier(client);
    QObject context;
    NotificationRequest request;
    request.identifier = QStringLiteral("done");
    request.title = QStringLiteral("one");

    // Nothing on its way: at once.
    int told = 0;
    notifier.whenDelivered(
        &context, [&] { ++told; }, 60000);
    EXPECT_EQ(told, 1);

    // Told once the service has answered both, not before.
    service.answering = false;
    notifier.post(request);
    request.identifier = QStringLiteral("other");
    notifier.post(request);
    told = 0;
    notifier.whenDelivered(
        &context, [&] { ++told; }, 60000);
    ASSERT_TRUE(waitUntil([&] { return service.calls.size() == 2; }, 10000));
    // A round trip through the bus after the calls: an answer sent would have come by now.
    ASSERT_TRUE(runTask(notifier.requestAuthorization()));
    EXPECT_EQ(told, 0);
    service.answerHeld();
    ASSERT_TRUE(waitUntil([&] { return told > 0; }, 10000));
    EXPECT_TRUE(notifier.isShown(QStringLiteral("done")));
    EXPECT_TRUE(notifier.isShown(QStringLiteral("other")));

    // A service that does not answer: told after the bound.
    notifier.post(request);
    told = 0;
    notifier.whenDelivered(
        &context, [&] { ++told; }, 200);
    ASSERT_TRUE(waitUntil([&] { return told > 0; }, 10000));
    EXPECT_EQ(service.calls.size(), 3);
    // Once only, though the answer comes later; and never for a context that is gone.
    {
        QObject gone;
        notifier.whenDelivered(
            &gone, [&] { ++told; }, 200);
    }
    // The answer comes before the answer to a later call.
    service.answerHeld();
    ASSERT_TRUE(runTask(notifier.requestAuthorization()));
    EXPECT_EQ(told, 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}
