// The main of every test executable: a private home and XDG folders per process, an
// offscreen QGuiApplication (QApplication when a test needs widgets), the bundled fonts.

#include "CleanState.h"
#include "TestSupport.h"

#include "Platform/Storage/SecretStore.h"
#include "Utilities/FontLoader.h"
#include "ViewModels/AsyncSupport.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <utility>

static QString g_home;

// Every case by its full name, in the order the executable runs them.
static QStringList caseNames() {
    QStringList names;
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
            names << QStringLiteral("%1.%2").arg(QString::fromUtf8(suite.name()),
                                                 QString::fromUtf8(suite.GetTestInfo(j)->name()));
    }
    return names;
}

// REVEZIZ_TEST_PART="k/n" runs the k-th of n parts of the executable (every n-th case, from the
// k-th), all in this one process. The variable is taken out of the environment, so a process a
// test starts (an inner run of this executable, say) runs whatever it asks for.
static bool selectPart() {
    const QString part = qEnvironmentVariable("REVEZIZ_TEST_PART");
    qunsetenv("REVEZIZ_TEST_PART");
    if (part.isEmpty())
        return false;
    const QStringList fields = part.split(QLatin1Char('/'));
    const int index = fields.value(0).toInt() - 1;
    const int total = fields.value(1).toInt();
    if (fields.size() != 2 || total < 1 || index < 0 || index >= total) {
        std::fprintf(stderr, "REVEZIZ_TEST_PART must read k/n with 1 <= k <= n\n");
        std::exit(2);
    }
    const QStringList names = caseNames();
    QStringList chosen;
    for (int i = index; i < names.size(); i += total)
        chosen << names.at(i);
    // No case in this part: a filter that matches nothing.
    GTEST_FLAG_SET(filter,
                   chosen.isEmpty() ? std::string("-*") : chosen.join(QLatin1Char(':')).toStdString());
    return true;
}

// After a failed part: each failed case once more in a process of its own, to tell whether it
// fails alone too or only after the cases that ran before it in this process.
static void rerunFailedAlone(const QString &program) {
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo &info = *suite.GetTestInfo(j);
            if (!info.should_run() || !info.result()->Failed())
                continue;
            const QString name = QStringLiteral("%1.%2").arg(QString::fromUtf8(info.test_suite_name()),
                                                             QString::fromUtf8(info.name()));
            QProcess alone;
            alone.setProcessChannelMode(QProcess::ForwardedChannels);
            alone.start(program, {QStringLiteral("--gtest_filter=") + name});
            const bool passed = alone.waitForFinished(300000) && alone.exitStatus() == QProcess::NormalExit &&
                                alone.exitCode() == 0;
            std::printf("[ ALONE    ] %s %s\n", qPrintable(name),
                        passed ? "passes on its own: it fails only after the cases before it in this process"
                               : "fails on its own too");
            std::fflush(stdout);
        }
    }
}

QString testHome() {
    return g_home;
}

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir home(QDir::tempPath() + "/reveziz-test-XXXXXX");
    g_home = home.path();
    for (const char *sub : {"config", "data", "cache", "runtime"})
        QDir(home.path()).mkpath(sub);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // In a run without a session bus (ctest, CI), every process of the run finds none at once: an
    // address where nothing listens. Tests that need one start their own (PrivateSessionBus).
    // Without an address, libdbus launches a bus for a process on an X display, forking from the
    // threaded process; under the address sanitizer the child can stop for good in malloc before
    // it runs the launcher, and the process waits for it without end.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                ("unix:path=" + home.path() + "/runtime/no-session-bus").toUtf8());
    // Offscreen, drawn in software, on Tehran's clock and in UTF-8, unless the run says otherwise.
    for (const auto &[name, value] :
         {std::pair{"QT_QPA_PLATFORM", "offscreen"}, std::pair{"QT_QUICK_BACKEND", "software"},
          std::pair{"TZ", "Asia/Tehran"}, std::pair{"LANG", "C.UTF-8"}}) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    }

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Reveziz"));
    QCoreApplication::setApplicationName(QStringLiteral("Reveziz"));
    FontLoader::registerBundledFonts();
    // Tests never touch the desktop's real secret store.
    SecretStore::setShared(std::make_shared<MemorySecretStore>());
    // Every test starts clean, whatever ran before it in this process.
    ::testing::UnitTest::GetInstance()->listeners().Append(new cleanstate::Listener);
    const bool inParts = selectPart();
    const int result = RUN_ALL_TESTS();
    // A screen model's work cancelled by the last case ends on the event loop (a cancelled
    // pause wakes on a zero timer): let it end, so that no coroutine is left waiting at exit.
    waitUntil([] { return ViewModelSupport::underway().idle(); }, 10000);
    if (result != 0 && inParts)
        rerunFailedAlone(QCoreApplication::applicationFilePath());
    return result;
}
