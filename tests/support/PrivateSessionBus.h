#pragma once

// A session bus of the test's own: a dbus-daemon started for the test, made the process's
// session bus (DBUS_SESSION_BUS_ADDRESS) and stopped at the end, when the variable is set back.
// `address` stays empty when no dbus-daemon is installed.

#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

struct PrivateSessionBus {
    PrivateSessionBus()
        : m_before(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
        , m_hadOne(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        diesWithTheTest(process);
        process.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        if (!process.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(process.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~PrivateSessionBus() {
        process.kill();
        process.waitForFinished(2000);
        if (address.isEmpty())
            return;
        if (m_hadOne)
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_before);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    QProcess process;
    QString address;

private:
    QByteArray m_before;
    bool m_hadOne;
};
