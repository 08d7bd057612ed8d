#include "CleanState.h"

#include "Networking/APIConfig.h"
#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"
#include "Platform/Desktop/Notifier.h"
#include "Platform/Desktop/StatusItem.h"
#include "Platform/Storage/SecretStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/System/ProcessRunner.h"
#include "Services/InstalledApps/AppUpdateInstaller.h"
#include "Services/UserPresence.h"
#include "Services/ViewEnvironment.h"
#include "TestSupport.h"
#include "ViewModels/AppDetailViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace cleanstate {

namespace {

// What the process started with, taken before the first test.
const QString &startingVersion() {
    static const QString version = QCoreApplication::applicationVersion();
    return version;
}

} // namespace

void reset() {
    QCoreApplication::setApplicationVersion(startingVersion());

    {
        // Settings objects of one process share what they hold: this empties the shared store.
        QSettings settings(UserDefaults::standard().fileName(), QSettings::IniFormat);
        settings.clear();
        settings.sync();
    }
    // No write of the settings failed yet.
    UserDefaults::standard().forgetWriteFailures();

    SecretStore::setShared(std::make_shared<MemorySecretStore>());
    SecretStore::setAnswerTimeoutMs(10000);
    CookieStore::resetShared();
    AuthTokenStore::forgetSessionCopy();
    // Nothing a test forgot to aim elsewhere may leave this machine.
    APIConfig::setBaseURL(QUrl(QStringLiteral("http://127.0.0.1:9")));

    // Item records an earlier test's service sent: shown at once, they would be replaced by this
    // test's own as it runs.
    DetailCache::shared() = DetailCache();
    Notifier::setShared(nullptr);
    // The tray's host of an earlier test's bus answered that test, not this one.
    StatusItem::forgetTrayHost();
    ViewEnvironment::clear();
    // Someone is at the screen, which is seen.
    UserPresence::shared().setSources(nullptr, nullptr);

    for (const char *tool : {AppUpdateInstaller::diskImageTool, AppUpdateInstaller::attributeTool,
                             AppUpdateInstaller::shellTool, AppUpdateInstaller::openTool})
        ProcessRunner::setToolPath(QString::fromLatin1(tool), QString());
    AppUpdateInstaller::setWritableCheck({});
    AppUpdateInstaller::setRunningBundleIdentifier(std::nullopt);
    AppUpdateInstaller::setTerminateHandlers({}, {});

    // Files earlier tests left in the shared home.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString &folder : {testHome() + QStringLiteral("/partials"),
                                  testHome() + QStringLiteral("/Downloads"), data + QStringLiteral("/Trash")})
        QDir(folder).removeRecursively();
}

} // namespace cleanstate
