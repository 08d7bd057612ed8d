#pragma once

// A peer on a bus of the test's own (PrivateSessionBus) that owns the names given and does not
// answer a call to them: a desktop service that is hung, or stopped in a debugger; or, once told
// to answer, one that was still starting and now answers every call it holds and each one after.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

#include <QList>
#include <QVariant>

#include <atomic>
#include <mutex>

class SilentBusPeer : public QDBusVirtualObject {
public:
    SilentBusPeer(const QString &address, const QStringList &names)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("silent-peer"))) {
        registered = m_bus.isConnected() &&
                     m_bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
        for (const QString &name : names)
            registered = registered && m_bus.registerService(name);
    }
    ~SilentBusPeer() override {
        m_bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("silent-peer"));
    }
    // Lets go of a name, as a service that ends does.
    bool release(const QString &name) { return m_bus.unregisterService(name); }

    QString introspect(const QString &) const override { return {}; }
    // Every call, introspection and properties included, is taken and held (never answered
    // until answerFromNowOn()).
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override {
        ++calls;
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_answering)
            m_bus.send(answerTo(message));
        else
            m_held.append(message);
        return true;
    }
    // Answers each call held, and every later one at once (a property read gets `true`).
    void answerFromNowOn() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answering = true;
        for (const QDBusMessage &message : std::as_const(m_held))
            m_bus.send(answerTo(message));
        m_held.clear();
    }

    bool registered = false;
    std::atomic<int> calls{0};

private:
    static QDBusMessage answerTo(const QDBusMessage &call) {
        return call.createReply(QVariant::fromValue(QDBusVariant(QVariant(true))));
    }

    QDBusConnection m_bus;
    std::mutex m_mutex;
    QList<QDBusMessage> m_held;
    bool m_answering = false;
};
