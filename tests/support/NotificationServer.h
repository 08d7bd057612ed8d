#pragma once

// A notification service on a bus of the test's own (PrivateSessionBus): records the Notify
// calls and answers each with an id, at once or, while `answering` is false, only when
// `answerHeld` is called.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class NotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    explicit NotificationServer(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("notification-server"))) {
        registered = m_bus.isConnected() &&
                     m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                          QDBusConnection::ExportAllSlots) &&
                     m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationServer() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
    }

    // The service's own connection, to send its signals.
    QDBusConnection &bus() { return m_bus; }

    // Sends the answers held so far.
    void answerHeld() {
        for (const QDBusMessage &reply : std::as_const(m_held))
            m_bus.send(reply);
        m_held.clear();
    }

    bool registered = false;
    bool answering = true;
    QList<Call> calls;
    uint nextId = 41;

public slots:
    uint Notify(const QString &, uint replacesId, const QString &, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int) {
        calls.append({replacesId, summary, body, actions, hints});
        const uint id = replacesId ? replacesId : ++nextId;
        if (!answering) {
            setDelayedReply(true);
            m_held.append(message().createReply(id));
        }
        return id;
    }
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }
    void CloseNotification(uint) {}

private:
    QDBusConnection m_bus;
    QList<QDBusMessage> m_held;
};
