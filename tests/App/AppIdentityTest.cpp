#include "Utilities/AppIdentity.h"
#include "App/RevezizApp.h"
#include "Networking/APIConfig.h"
#include "Platform/StatusItem.h"
#include "Services/InstalledApps/AppUpdateFlow.h"
#include "TestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QSettings>

// The running application reports the version, build number and id the build system set,
// and every place that names the application uses that one id.
TEST(AppIdentity, TheRunningApplicationReportsTheBuildSystemsVersionBuildAndId) {
    RevezizApp::configureApplication(*qGuiApp);
    const QString version = QStringLiteral(REVEZIZ_EXPECTED_VERSION);
    const QString build = QStringLiteral(REVEZIZ_EXPECTED_BUILD);

    EXPECT_EQ(QCoreApplication::applicationVersion(), version);
    EXPECT_EQ(AppUpdateFlow::currentAppVersion(), version);
    EXPECT_EQ(AppUpdateFlow::currentAppBuild(), std::optional<QString>(build));
    EXPECT_EQ(APIConfig::clientVersion(), version + QStringLiteral(" (") + build + QLatin1Char(')'));
    EXPECT_EQ(APIConfig::userAgent(), QStringLiteral("Reveziz-Mac/") + APIConfig::clientVersion());

    EXPECT_EQ(AppIdentity::id(), QStringLiteral(REVEZIZ_EXPECTED_APP_ID));
    EXPECT_EQ(QGuiApplication::desktopFileName(), AppIdentity::id());
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

// The desktop entry ties windows to the application by their class, which is the
// application name, and the tray draws the same icon the window and the launcher show.
TEST(AppIdentity, DesktopEntryMatchesTheWindowClassAndTheTrayShowsTheAppIcon) {
    RevezizApp::configureApplication(*qGuiApp);
    QSettings entry(QStringLiteral(REVEZIZ_DESKTOP_ENTRY), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("StartupWMClass")).toString(), QCoreApplication::applicationName());
    EXPECT_EQ(entry.value(QStringLiteral("Icon")).toString(), AppIdentity::id());

    const QImage icon = AppIdentity::iconImage(48);
    ASSERT_FALSE(icon.isNull());
    // The blue tile fills the middle; the corners stay transparent.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    const QColor middle = icon.pixelColor(24, 44);
    EXPECT_GT(middle.blue(), 200);
    EXPECT_EQ(StatusItem::symbolImage(48), icon);
}
