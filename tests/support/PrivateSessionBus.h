#pragma once

// A session bus of the test's own: a dbus-daemon started for the test, made the process's
// session bus (DBUS_SESSION_BUS_ADDRESS) and stopped at the end. `address` stays empty when no
// dbus-daemon is installed.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

struct PrivateSessionBus {
    PrivateSessionBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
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
    }
    QProcess process;
    QString address;
};
