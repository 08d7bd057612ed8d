#pragma once

// A peer on a bus of the test's own (PrivateSessionBus) that owns the names given and never
// answers a call to them: a desktop service that is hung, or stopped in a debugger.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

#include <atomic>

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
    // Every call, introspection and properties included, is taken and never answered.
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override {
        ++calls;
        return true;
    }

    bool registered = false;
    std::atomic<int> calls{0};

private:
    QDBusConnection m_bus;
};
