// The real secret store against a private gnome-keyring-daemon on a private
// session bus. The outer test starts the bus and the daemon and runs the inner
// test in this same executable under them; it is skipped where they cannot start.
#include "Platform/SecretStore.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {
const char *innerFlag = "REVEZIZ_KEYRING_INNER";
}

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
    const QString script =
        QStringLiteral("printf reveziz | \"$1\" --unlock --components=secrets >/dev/null 2>&1 || exit 77; "
                       "exec \"$2\" --gtest_filter=SecretStoreKeyring.InnerRoundTrip");
    process.start(dbusRun, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                            QStringLiteral("sh"), daemon, QCoreApplication::applicationFilePath()});
    if (!process.waitForStarted(10000))
        GTEST_SKIP() << "dbus-run-session did not start";
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    if (process.exitCode() == 77 || !output.contains(QStringLiteral("InnerRoundTrip")))
        GTEST_SKIP() << "no session bus or keyring could be started: " << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
