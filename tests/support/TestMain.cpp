// The main of every test executable: a private home and XDG folders per process, an
// offscreen QGuiApplication (QApplication when a test needs widgets), the bundled fonts.

#include "CleanState.h"
#include "TestSupport.h"

#include "Platform/SecretStore.h"
#include "Utilities/FontLoader.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

static QString g_home;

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", qgetenv("TZ").isEmpty() ? QByteArray("Asia/Tehran") : qgetenv("TZ"));

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Reveziz"));
    QCoreApplication::setApplicationName(QStringLiteral("Reveziz"));
    FontLoader::registerBundledFonts();
    // Tests never touch the desktop's real secret store.
    SecretStore::setShared(std::make_shared<MemorySecretStore>());
    // Every test starts clean, whatever ran before it in this process.
    ::testing::UnitTest::GetInstance()->listeners().Append(new cleanstate::Listener);
    return RUN_ALL_TESTS();
}
