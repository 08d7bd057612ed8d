/*
 * Runs DBusNotifier against a notification server faked on a private bus, with separate
 * connections for server and client. The test posts twice under one identifier and reads the
 * recorded Notify calls to see that the second replaces the first, with its body escaped. It then
 * sends ActionInvoked signals from the server side and checks which of them the notifier reports.
 * The fake lives in the test's thread, so its slots run only while a wait handles events.
 */
#include "Platform/Notifier.h"
#include "PrivateSessionBus.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

// A notification server on a private session bus: records Notify calls and answers ids.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // What one Notify call carried, without the application name, icon and timeout, which the fake
    // ignores.
    struct Call {
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    // Raised before use, so the first new notification gets 42, the id the test expects.
    uint nextId = 41;

public slots:
    // The parameter types make up the D-Bus signature of Notify, so the unused ones have to stay
    // for a call to match this slot.
    uint Notify(const QString &, uint replacesId, const QString &, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int) {
        calls.append({replacesId, summary, body, actions, hints});
        // Zero asks for a new notification; any other id is kept. The first post sends 0 and gets
        // 42, the second sends 42 and gets 42 back.
        return replacesId ? replacesId : ++nextId;
    }
    // The return value is the first output, the server's name, and the reference parameters are
    // the other three, in this order.
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }
    void CloseNotification(uint) {}
};

} // namespace

TEST(DBusNotifier, ReplacesByIdentifierAndReportsActions) {
    PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection server = QDBusConnection::connectToBus(bus.address, QStringLiteral("server"));
    ASSERT_TRUE(server.isConnected());
    FakeNotificationServer fake;
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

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
    // The second post has to name id 42, which the notifier learns only from the server's answer,
    // so that answer is awaited before posting again.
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
    // Actions travel as a flat list of key and label pairs: "default" with an empty label for a
    // click on the notification itself, then the button of the registered category.
    EXPECT_EQ(fake.calls[0].actions,
              (QStringList{QStringLiteral("default"), QString(), QStringLiteral("update-all"),
                           QStringLiteral("Update all")}));

    QSignalSpy invoked(&notifier, &Notifier::actionInvoked);
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    // The literal is unsigned because the signal's id is an unsigned 32-bit integer; a plain 42
    // would be sent as a signed one.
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
    // The fake never gave out id 7, so the notifier cannot have an identifier for it.
    other << 7u << QStringLiteral("default");
    server.send(other);
    QDBusMessage ours = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                   QStringLiteral("org.freedesktop.Notifications"),
                                                   QStringLiteral("ActionInvoked"));
    ours << 42u << QStringLiteral("default");
    server.send(ours);
    ASSERT_TRUE(waitUntil([&] { return invoked.count() >= 2; }, 10000));
    EXPECT_EQ(invoked.count(), 2);
    // Both clicks carry "default", so it is the identifier that shows this report came from id 42.
    EXPECT_EQ(invoked[1][0].toString(), QStringLiteral("summary"));
    EXPECT_EQ(invoked[1][1].toString(), QStringLiteral("default"));
    // Frees both names, so that a later test in this process connecting as "client" gets its own
    // bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

#include "NotifierTest.moc"
