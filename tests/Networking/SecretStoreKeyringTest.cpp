// The real secret store against a private gnome-keyring-daemon on a private
// session bus. The outer test starts the bus and the daemon and runs the inner
// test in this same executable under them; it is skipped where they cannot start.
#include "Platform/Storage/SecretStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <optional>

#include <gtest/gtest.h>

#include "InnerProcess.h"
#include "PrivateSessionBus.h"
#include "TestSupport.h"

namespace {
const char *innerFlag = "REVEZIZ_KEYRING_INNER";
SecretStore::ReadResult readWithoutWaiting(SecretStore &store, const QString &key);
} // namespace

TEST(SecretStoreKeyring, InnerRoundTrip) {
    if (qEnvironmentVariableIsEmpty(innerFlag))
        GTEST_SKIP() << "runs only under SecretStoreKeyring.RealSecretService";
    KeychainSecretStore store;
    const QString key = QStringLiteral("reveziz.test");
    ASSERT_TRUE(store.write(key, "first")) << "the secret service refused the write";
    ASSERT_TRUE(store.write(key, QStringLiteral("دوم").toUtf8()));
    SecretStore::ReadResult read = store.read(key);
    EXPECT_EQ(read.status, SecretStore::ReadStatus::Found);
    EXPECT_EQ(QString::fromUtf8(read.data), QStringLiteral("دوم"));
    EXPECT_TRUE(store.remove(key));
    EXPECT_TRUE(store.remove(key));
    EXPECT_EQ(store.read(key).status, SecretStore::ReadStatus::NotFound);

    bool done = false;
    bool ok = false;
    store.writeAsync(key, "async", [&](bool result) {
        ok = result;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_TRUE(ok);
    EXPECT_EQ(store.read(key).data, QByteArray("async"));

    // A read without waiting (on a thread of the store's own) tells its answer on the calling
    // thread, never before the call returns: what is there, then that nothing is.
    for (const auto &[value, status] : {std::pair{QByteArray("async"), SecretStore::ReadStatus::Found},
                                        std::pair{QByteArray(), SecretStore::ReadStatus::NotFound}}) {
        if (status == SecretStore::ReadStatus::NotFound)
            ASSERT_TRUE(store.remove(key));
        std::optional<SecretStore::ReadResult> answer;
        QThread *answeredOn = nullptr;
        store.readAsync(key, [&](SecretStore::ReadResult result) {
            answer = result;
            answeredOn = QThread::currentThread();
        });
        EXPECT_FALSE(answer);
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 10000));
        EXPECT_EQ(answer->status, status);
        EXPECT_EQ(answer->data, value);
        EXPECT_EQ(answeredOn, QThread::currentThread());
    }
}

// The keyring locked, with no unlock prompt that can be answered (none can be shown here, as
// one declined): the item is there, but a lookup finds nothing and says no more. That is no
// answer: the read fails and the removal removed nothing, so nobody takes the item for gone.
TEST(SecretStoreKeyring, InnerLockedCollection) {
    if (qEnvironmentVariableIsEmpty(innerFlag))
        GTEST_SKIP() << "runs only under SecretStoreKeyring.RealSecretService";
    KeychainSecretStore store;
    const QString key = QStringLiteral("reveziz.auth_token");
    ASSERT_TRUE(store.write(key, "token"));
    ASSERT_EQ(store.read(key).status, SecretStore::ReadStatus::Found);

    const QString service = QStringLiteral("org.freedesktop.secrets");
    QDBusMessage alias = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/secrets"),
                                                        QStringLiteral("org.freedesktop.Secret.Service"),
                                                        QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const QDBusMessage aliasReply = QDBusConnection::sessionBus().call(alias);
    ASSERT_EQ(aliasReply.type(), QDBusMessage::ReplyMessage) << aliasReply.errorMessage().toStdString();
    const QDBusObjectPath collection = aliasReply.arguments().constFirst().value<QDBusObjectPath>();
    QDBusMessage lock = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{collection});
    const QDBusMessage lockReply = QDBusConnection::sessionBus().call(lock);
    ASSERT_EQ(lockReply.type(), QDBusMessage::ReplyMessage) << lockReply.errorMessage().toStdString();

    EXPECT_EQ(store.read(key).status, SecretStore::ReadStatus::Failed);
    EXPECT_EQ(readWithoutWaiting(store, key).status, SecretStore::ReadStatus::Failed);
    EXPECT_FALSE(store.remove(key));
}

TEST(SecretStoreKeyring, RealSecretService) {
    if (!qEnvironmentVariableIsEmpty(innerFlag))
        GTEST_SKIP();
    const QString dbusRun = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbusRun.isEmpty() || daemon.isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(innerFlag), QStringLiteral("1"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString script = QStringLiteral(
        "printf reveziz | \"$1\" --unlock --components=secrets >/dev/null 2>&1 || exit 77; "
        "exec \"$2\" "
        "--gtest_filter=SecretStoreKeyring.InnerRoundTrip:SecretStoreKeyring.InnerLockedCollection");
    process.start(dbusRun, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                            QStringLiteral("sh"), daemon, QCoreApplication::applicationFilePath()});
    if (!process.waitForStarted(10000))
        GTEST_SKIP() << "dbus-run-session did not start";
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    if (process.exitCode() == 77 || !output.contains(QStringLiteral("InnerRoundTrip")))
        GTEST_SKIP() << "no session bus or keyring could be started: " << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << output.toStdString();
}

namespace {

const char *silentFlag = "REVEZIZ_SILENT_SECRETS_INNER";

// Takes every call made to it and never answers, as a locked keyring whose unlock prompt
// nobody answers.
class SilentObject final : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override {
        ++calls;
        return true;
    }
    std::atomic<int> calls{0};
};

// A private session bus on which the secret service's name is owned by a SilentObject. The bus
// stays until the process ends: the secret service library ends the process (SIGTERM) when the
// session bus it speaks on goes.
struct SilentSecrets {
    SilentSecrets() {
        static PrivateSessionBus *const kept = new PrivateSessionBus;
        const PrivateSessionBus &bus = *kept;
        if (bus.address.isEmpty())
            return;
        QDBusConnection owner = QDBusConnection::connectToBus(bus.address, QStringLiteral("silent-secrets"));
        ready = owner.isConnected() && owner.registerService(QStringLiteral("org.freedesktop.secrets")) &&
                owner.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath);
    }
    ~SilentSecrets() { QDBusConnection::disconnectFromBus(QStringLiteral("silent-secrets")); }
    SilentObject silent;
    bool ready = false;
};

// A read that does not wait, waited for.
SecretStore::ReadResult readWithoutWaiting(SecretStore &store, const QString &key) {
    std::optional<SecretStore::ReadResult> read;
    store.readAsync(key, [&](SecretStore::ReadResult result) { read = result; });
    EXPECT_TRUE(waitUntil([&] { return read.has_value(); }, 20000));
    return read.value_or(SecretStore::ReadResult{SecretStore::ReadStatus::NotFound, {}});
}

} // namespace

// The store's first call waits out its bound, whether it waits for the answer ("wait") or not
// ("nowait"); the store is then known not to answer, and every kind of call fails at once.
TEST(SecretStoreKeyring, InnerSilentService) {
    const QByteArray first = qgetenv(silentFlag);
    if (first.isEmpty())
        GTEST_SKIP() << "runs only under SecretStoreKeyring.ALockedStoreThatNeverAnswers";
    SilentSecrets service;
    ASSERT_TRUE(service.ready);
    SecretStore::setAnswerTimeoutMs(1500);

    KeychainSecretStore store;
    QElapsedTimer clock;
    clock.start();
    const QString token = QStringLiteral("reveziz.auth_token");
    EXPECT_EQ((first == "nowait" ? readWithoutWaiting(store, token) : store.read(token)).status,
              SecretStore::ReadStatus::Failed);
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_GT(service.silent.calls.load(), 0) << "the store never asked the service";
    // Known not to answer: the next calls fail without another wait.
    clock.restart();
    EXPECT_EQ(store.read(token).status, SecretStore::ReadStatus::Failed);
    EXPECT_FALSE(store.write(token, "token"));
    bool done = false;
    bool ok = true;
    store.writeAsync(QStringLiteral("reveziz.cookies"), "[]", [&](bool result) {
        ok = result;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(readWithoutWaiting(store, QStringLiteral("reveziz.cookies")).status,
              SecretStore::ReadStatus::Failed);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(SecretStoreKeyring, ALockedStoreThatNeverAnswers) {
    if (!qEnvironmentVariableIsEmpty(silentFlag))
        GTEST_SKIP();
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // A process of its own: the secret service library keeps the first session bus it met.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DESKTOP_SESSION"));
    for (const char *first : {"wait", "nowait"}) {
        env.insert(QString::fromLatin1(silentFlag), QLatin1String(first));
        startInnerCase(process, QStringLiteral("SecretStoreKeyring.InnerSilentService"), env);
        ASSERT_TRUE(process.waitForFinished(60000)) << first;
        const QString output = QString::fromUtf8(process.readAll());
        EXPECT_EQ(process.exitCode(), 0) << first << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << first << output.toStdString();
    }
}
