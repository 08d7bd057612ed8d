#include "Utilities/AppIdentity.h"
#include "App/RevezizApp.h"
#include "InnerProcess.h"
#include "Networking/APIConfig.h"
#include "Platform/Desktop/StatusItem.h"
#include "Services/InstalledApps/AppUpdateFlow.h"
#include "TestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QThread>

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

namespace {

// Set for the inner run of this executable that ends while the icon is drawn.
const char *iconExitInnerFlag = "REVEZIZ_ICON_EXIT_INNER";

} // namespace

TEST(AppIdentity, InnerApplicationEndsWhileTheIconIsDrawn) {
    if (qEnvironmentVariableIsEmpty(iconExitInnerFlag))
        GTEST_SKIP();
    // The drawing ends only once the application is on its way out.
    AppIdentity::setDrawingDoneForTesting([] {
        for (int i = 0; i < 1000 && !QCoreApplication::closingDown(); ++i)
            QThread::msleep(10);
    });
    AppIdentity::apply(*qGuiApp);
}

// The large icon sizes are drawn on another thread. An application that ends before they are
// drawn ends cleanly: the drawing never reads the application object as it goes.
TEST(AppIdentity, AnApplicationEndingWhileItsIconIsDrawnEndsCleanly) {
    if (!qEnvironmentVariableIsEmpty(iconExitInnerFlag))
        GTEST_SKIP();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(iconExitInnerFlag), QStringLiteral("1"));
    startInnerCase(process, QStringLiteral("AppIdentity.InnerApplicationEndsWhileTheIconIsDrawn"), env);
    ASSERT_TRUE(process.waitForFinished(90000)) << "the inner process did not exit";
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_TRUE(sanitizersSilent(output.toUtf8())) << output.toStdString();
}
