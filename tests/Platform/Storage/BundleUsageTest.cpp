/*
 * Checks how BundleUsage maps an executable's path to the application bundle holding it, and
 * whether it finds a bundle in use. The first test only compares paths; the second starts a real
 * process from a bundle made in a temporary folder.
 */
#include "Platform/Storage/BundleUsage.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

TEST(BundleUsage, AnExecutableBelongsToTheBundleWhoseContentsMacOSHoldsIt) {
    // Only an absolute path with the file directly in Contents/MacOS of a named .app folder
    // counts: MacOS/lib/worker is one level too deep, and a folder called just ".app" has no name.
    const struct {
        const char *executable;
        std::optional<QString> bundle;
    } cases[] = {
        {"/Apps/Tool.app/Contents/MacOS/Tool", QStringLiteral("/Apps/Tool.app")},
        {"/Apps/./x/../Tool.app/Contents/MacOS/helper", QStringLiteral("/Apps/Tool.app")},
        // A helper bundle inside another is the helper's own.
        {"/Apps/Tool.app/Contents/Helpers/Agent.app/Contents/MacOS/Agent",
         QStringLiteral("/Apps/Tool.app/Contents/Helpers/Agent.app")},
        {"/Apps/Tool.app/Contents/Resources/run", std::nullopt},
        {"/Apps/Tool.app/Contents/MacOS/lib/worker", std::nullopt},
        {"/Apps/Tool/Contents/MacOS/Tool", std::nullopt},
        {"/Apps/.app/Contents/MacOS/Tool", std::nullopt},
        {"Tool.app/Contents/MacOS/Tool", std::nullopt},
        {"/usr/bin/sleep", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BundleUsage::bundleOfExecutable(QString::fromUtf8(c.executable)), c.bundle) << c.executable;
}

TEST(BundleUsage, ABundleRunsWhileAProcessRunsItsExecutable) {
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("Tool.app"));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/Tool");
    // A copy of sleep gives a program that stays running and whose executable path lies inside the
    // bundle.
    ASSERT_TRUE(QFile::copy(sleep, executable));
    // The link points to the folder it lies in, so linked/Tool.app and Tool.app are one folder
    // under two paths.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("linked"))));
    const QString linkedBundle = dir.filePath(QStringLiteral("linked/Tool.app"));
    EXPECT_FALSE(BundleUsage::isRunning(BundleUsage::runningBundles(), bundle));

    QProcess process;
    process.start(executable, {QStringLiteral("60")});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return BundleUsage::isRunning(BundleUsage::runningBundles(), bundle); }));
    // One snapshot serves the checks below, so they differ only in the path asked about.
    const QSet<QString> running = BundleUsage::runningBundles();
    // The bundle reached through a link to its folder is the same bundle.
    EXPECT_TRUE(BundleUsage::isRunning(running, linkedBundle));
    EXPECT_TRUE(BundleUsage::isRunning(running, bundle + QStringLiteral("/")));
    EXPECT_FALSE(BundleUsage::isRunning(running, dir.filePath(QStringLiteral("Other.app"))));
    EXPECT_FALSE(BundleUsage::isRunning(running, QString()));

    process.kill();
    // Waits until the process has ended and been reaped; the fresh snapshot below can then no
    // longer list it.
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_FALSE(BundleUsage::isRunning(BundleUsage::runningBundles(), bundle));
}
