// GLib's first uses at start: the secret store's first request on its own thread and the network
// monitor's start on the main thread. Each inner case runs in a fresh process (this executable
// again): GLib registers a type once per process.

// GLib's header first: Qt's keyword macros (signals) would rename its fields.
#include <glib-object.h>

#include "Platform/Storage/SecretStore.h"
#include "Platform/System/GLibStart.h"
#include "Platform/System/PathMonitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <random>

#include <gtest/gtest.h>
#include <qt6keychain/keychain.h>

#include "InnerProcess.h"
#include "PrivateSessionBus.h"
#include "SilentBusPeer.h"
#include "TestSupport.h"

namespace {

const char *typesFlag = "REVEZIZ_GLIB_TYPES_INNER"; // "store" or "network"
const char *raceFlag = "REVEZIZ_GLIB_RACE_INNER";   // the start's number

// Every type GLib has registered so far, by name, with whether registering it took the lock under
// which classes are made (it implements interfaces, or is an interface that requires others): only
// such a registration can wait for a thread that makes a class.
QMap<QByteArray, bool> registeredTypes() {
    QMap<QByteArray, bool> types;
    std::function<void(GType)> walk = [&](GType type) {
        guint interfaces = 0;
        guint prerequisites = 0;
        g_free(g_type_interfaces(type, &interfaces));
        if (G_TYPE_IS_INTERFACE(type))
            g_free(g_type_interface_prerequisites(type, &prerequisites));
        types.insert(QByteArray(g_type_name(type)), interfaces > 0 || prerequisites > 0);
        guint count = 0;
        GType *children = g_type_children(type, &count);
        for (guint i = 0; i < count; ++i)
            walk(children[i]);
        g_free(children);
    };
    for (GType number = 1; number <= G_TYPE_FUNDAMENTAL_MAX >> G_TYPE_FUNDAMENTAL_SHIFT; ++number) {
        const GType fundamental = G_TYPE_MAKE_FUNDAMENTAL(number);
        if (g_type_name(fundamental))
            walk(fundamental);
    }
    return types;
}

// A session bus of the test's own with an unlocked keyring on it (gnome-keyring-daemon's secret
// service), and a second one on which the secret service's name belongs to a peer that never
// answers (a locked keyring whose prompt nobody answers). `ready` is false where they cannot start.
struct Keyrings {
    Keyrings() {
        silentAddress = silentBus.address;
        if (silentAddress.isEmpty())
            return;
        silent = std::make_unique<SilentBusPeer>(silentAddress,
                                                 QStringList{QStringLiteral("org.freedesktop.secrets")});
        bus = std::make_unique<PrivateSessionBus>();
        const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (bus->address.isEmpty() || program.isEmpty() || !silent->registered)
            return;
        diesWithTheTest(daemon);
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon.start(program, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        if (!daemon.waitForStarted(5000))
            return;
        daemon.write("reveziz");
        daemon.closeWriteChannel();
        QDBusConnection connection =
            QDBusConnection::connectToBus(bus->address, QStringLiteral("keyring-check"));
        ready = waitUntil(
            [&] {
                return connection.interface() &&
                       connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
            },
            10000);
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring-check"));
    }
    ~Keyrings() {
        daemon.kill();
        daemon.waitForFinished(2000);
    }
    PrivateSessionBus silentBus;
    QString silentAddress;
    std::unique_ptr<SilentBusPeer> silent;
    std::unique_ptr<PrivateSessionBus> bus;
    QProcess daemon;
    bool ready = false;
};

// A job of the keychain library run to its end; its error.
QKeychain::Error runJob(QKeychain::Job *job) {
    QEventLoop loop;
    QKeychain::Error error = QKeychain::OtherError;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        error = done->error();
        loop.quit();
    });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    loop.exec();
    return error;
}

} // namespace

// Registers the types of the start, then runs one path and says every type it registered.
TEST(GLibStart, InnerTypesOfOnePath) {
    const QByteArray path = qgetenv(typesFlag);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only under GLibStart.TheStoreAndTheNetworkMonitorLeaveNoTypeForBothToRegister";
    GLibStart::registerTypes();
    const QMap<QByteArray, bool> before = registeredTypes();
    if (path == "network") {
        std::unique_ptr<PathMonitor> monitor = PathMonitor::createSystemMonitor();
        bool reported = false;
        QObject::connect(monitor.get(), &PathMonitor::pathUpdated, [&] { reported = true; });
        monitor->start();
        ASSERT_TRUE(waitUntil([&] { return reported; }, 20000));
    } else {
        // What the secret store asks, in the keychain library it asks through: a read of nothing, a
        // write, a read of it and its removal.
        const QString service = SecretStore::serviceName();
        const QString key = QStringLiteral("reveziz.glib-start");
        auto *missing = new QKeychain::ReadPasswordJob(service);
        missing->setKey(key);
        EXPECT_EQ(runJob(missing), QKeychain::EntryNotFound);
        auto *write = new QKeychain::WritePasswordJob(service);
        write->setKey(key);
        write->setBinaryData("token");
        ASSERT_EQ(runJob(write), QKeychain::NoError);
        auto *read = new QKeychain::ReadPasswordJob(service);
        read->setKey(key);
        EXPECT_EQ(runJob(read), QKeychain::NoError);
        auto *remove = new QKeychain::DeletePasswordJob(service);
        remove->setKey(key);
        EXPECT_EQ(runJob(remove), QKeychain::NoError);
    }
    const QMap<QByteArray, bool> after = registeredTypes();
    for (auto type = after.cbegin(); type != after.cend(); ++type) {
        if (!before.contains(type.key()))
            sayToOuter(("registered " + type.key() + (type.value() ? " locking" : "")).constData());
    }
    sayToOuter("path done");
}

// Once the start has registered its types, the secret store's requests and the network monitor's
// start register no type in common whose registration takes the class lock: neither can be
// halfway through registering one that the other, making a class, waits for. Also with a system
// bus, which the network monitor then connects to as the secret service library connects to the
// session bus.
TEST(GLibStart, TheStoreAndTheNetworkMonitorLeaveNoTypeForBothToRegister) {
    Keyrings keyrings;
    if (!keyrings.ready)
        GTEST_SKIP() << "no session bus or keyring could be started";
    PrivateSessionBus systemBus; // made the session bus too: the keyring's is given to the store
    const QString keyringAddress = keyrings.bus->address;
    for (const bool withSystemBus : {false, true}) {
        QMap<QByteArray, QSet<QByteArray>> registered;
        for (const char *path : {"store", "network"}) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(typesFlag), QString::fromLatin1(path));
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyringAddress);
            if (withSystemBus)
                env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus.address);
            else
                env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent"));
            QProcess inner;
            startInnerCase(inner, QStringLiteral("GLibStart.InnerTypesOfOnePath"), withoutLeakCheck(env));
            QByteArray output;
            ASSERT_TRUE(innerSays(inner, output, "path done", 60000)) << path << ":\n"
                                                                      << output.toStdString();
            for (const QByteArray &line : output.split('\n')) {
                if (line.startsWith("registered ") && line.endsWith(" locking"))
                    registered[path].insert(line.mid(11, line.size() - 11 - 8));
            }
            inner.waitForFinished(10000);
        }
        const QSet<QByteArray> both = registered["store"] & registered["network"];
        EXPECT_TRUE(both.isEmpty()) << (withSystemBus ? "with" : "without") << " a system bus, both register "
                                    << QList<QByteArray>(both.cbegin(), both.cend()).join(' ').toStdString();
    }
}

// One start: the secret store's first read and the network monitor's start, in the order and at
// the distance the start's number picks.
TEST(GLibStart, InnerFirstReadBesideTheNetworkMonitor) {
    const QByteArray number = qgetenv(raceFlag);
    if (number.isEmpty())
        GTEST_SKIP() << "runs only under GLibStart.TheStoresFirstReadAndTheNetworkMonitorNeverHoldEachOther";
    std::mt19937 random(number.toUInt());
    // Mostly the read first: its thread then meets the monitor's start, which follows within 12 ms.
    const bool readFirst = random() % 4 != 0;
    const auto distance = std::chrono::microseconds(random() % 12000);
    SecretStore::setAnswerTimeoutMs(1500);
    KeychainSecretStore store;
    std::optional<SecretStore::ReadResult> read;
    std::unique_ptr<PathMonitor> monitor = PathMonitor::createSystemMonitor();
    bool reported = false;
    QObject::connect(monitor.get(), &PathMonitor::pathUpdated, [&] { reported = true; });
    const auto wait = [](std::chrono::microseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
        }
    };
    const auto startRead = [&] {
        store.readAsync(QStringLiteral("reveziz.glib-start"),
                        [&](SecretStore::ReadResult result) { read = result; });
    };
    if (readFirst) {
        startRead();
        wait(distance);
        monitor->start();
    } else {
        monitor->start();
        wait(distance);
        startRead();
    }
    sayToOuter("both started");
    // A store that never answers ends the read after its bound.
    ASSERT_TRUE(waitUntil([&] { return reported && read.has_value(); }, 20000));
    sayToOuter("both answered");
}

// The secret store's first read and the network monitor's start, in many fresh processes, in both
// orders and at many distances, beside a keyring that answers and one that never does, with and
// without a system bus: none stops. REVEZIZ_GLIB_RACE_STARTS sets how many starts (a longer run
// outside the suite).
TEST(GLibStart, TheStoresFirstReadAndTheNetworkMonitorNeverHoldEachOther) {
    Keyrings keyrings;
    if (!keyrings.ready)
        GTEST_SKIP() << "no session bus or keyring could be started";
    PrivateSessionBus systemBus;
    const int starts = qEnvironmentVariableIsSet("REVEZIZ_GLIB_RACE_STARTS")
                           ? qEnvironmentVariableIntValue("REVEZIZ_GLIB_RACE_STARTS")
                           : 24;
    constexpr int atOnce = 4;
    struct Start {
        int number = 0;
        std::unique_ptr<QProcess> process;
        QByteArray output;
        QElapsedTimer since;
    };
    std::list<Start> running;
    int next = 0;
    int held = 0;
    QStringList failures;
    while (next < starts || !running.empty()) {
        while (next < starts && int(running.size()) < atOnce) {
            Start start;
            start.number = next++;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(raceFlag), QString::number(start.number));
            const bool answers = start.number % 3 != 2;
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       answers ? keyrings.bus->address : keyrings.silentAddress);
            env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       start.number % 2 ? systemBus.address : QStringLiteral("unix:path=/nonexistent"));
            start.process = std::make_unique<QProcess>();
            startInnerCase(*start.process, QStringLiteral("GLibStart.InnerFirstReadBesideTheNetworkMonitor"),
                           withoutLeakCheck(env));
            start.since.start();
            running.push_back(std::move(start));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (auto start = running.begin(); start != running.end();) {
            start->output += start->process->readAll();
            const bool ended = start->process->state() == QProcess::NotRunning;
            // A start that has not got both going within 20 s is held for good (both take well under
            // a second, also under the sanitizers on a loaded machine).
            const bool stuck = !start->output.contains("both started") && start->since.elapsed() > 20000;
            if (!ended && !stuck) {
                ++start;
                continue;
            }
            if (stuck) {
                ++held;
                start->process->kill();
                start->process->waitForFinished(2000);
            } else if (!start->output.contains("both answered") || start->process->exitCode() != 0) {
                failures << QStringLiteral("start %1:\n%2")
                                .arg(start->number)
                                .arg(QString::fromUtf8(start->output));
            }
            start = running.erase(start);
        }
    }
    std::printf("%d starts, %d held\n", starts, held);
    EXPECT_EQ(held, 0) << "of " << starts << " starts";
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}
