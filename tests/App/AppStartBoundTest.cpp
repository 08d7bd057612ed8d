// The application's start against desktop services that own their names on the session bus and
// never answer: the window comes after the bounds of those waits, not after Qt's 25 s each.

#include "DrivenApp.h"
#include "InnerProcess.h"
#include "Platform/Desktop/DesktopPeers.h"
#include "Platform/Desktop/StatusItem.h"
#include "PrivateSessionBus.h"
#include "SilentBusPeer.h"
#include "X11Rig.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {
constexpr char kInnerFlag[] = "REVEZIZ_HELD_START_INNER";
constexpr char kFrame[] = "first frame after ";
} // namespace

// The application started as main() starts it, with its tray icon, on the display and bus the
// outer case gives; prints how long it took from the start to the window's first frame.
TEST(AppStartBound, InnerStartsBesideHeldDesktopServices) {
    if (qEnvironmentVariableIsEmpty(kInnerFlag))
        GTEST_SKIP();
    QElapsedTimer clock;
    clock.start();
    DesktopPeers::boundAccessibilityBus();
    RevezizApp::configureApplication(*qGuiApp);
    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    RevezizApp::Options options =
        DrivenApp::testOptions(QUrl(QStringLiteral("http://127.0.0.1:9")), workspace, notifier);
    options.showStatusItem = true;
    RevezizApp app(std::move(options));
    ASSERT_TRUE(app.start());
    QQuickWindow *window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    bool drawn = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { drawn = true; });
    window->show();
    ASSERT_TRUE(waitUntil([&] { return drawn; }, 180000));
    std::printf("%s%lld ms\n", kFrame, clock.elapsed());
    std::fflush(stdout);
}

// The accessibility bus's launcher and the tray's host both own their names and never answer.
// Qt's own calls to them block the main thread 25 s each (twice for the launcher), with no window
// and no request meanwhile; the start asks each first with a bound and leaves a held one alone.
TEST(AppStartBound, HeldDesktopServicesHoldTheFirstFrameOnlyForTheirBounds) {
    if (!qEnvironmentVariableIsEmpty(kInnerFlag))
        GTEST_SKIP();
    X11Rig rig(X11Rig::Options{.windowManager = false});
    if (!rig.missing.isEmpty())
        GTEST_SKIP() << qPrintable(rig.missing);
    PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    SilentBusPeer held(bus.address,
                       {QStringLiteral("org.a11y.Bus"), QStringLiteral("org.kde.StatusNotifierWatcher")});
    ASSERT_TRUE(held.registered);

    QProcess inner;
    // Qt's calls to the held services are never answered and are left pending at the end, with
    // the window's scene; what the inner process is checked for is its first frame.
    QProcessEnvironment env = withoutLeakCheck(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    startInnerOnDisplay(inner, rig.display, kInnerFlag,
                        QStringLiteral("AppStartBound.InnerStartsBesideHeldDesktopServices"), env);
    QByteArray output;
    ASSERT_TRUE(waitUntil(
        [&] {
            output += inner.readAll();
            return inner.state() == QProcess::NotRunning;
        },
        240000))
        << output.toStdString();
    const QRegularExpressionMatch frame =
        QRegularExpression(QString::fromLatin1(kFrame) + QStringLiteral("(\\d+) ms"))
            .match(QString::fromUtf8(output));
    ASSERT_TRUE(frame.hasMatch()) << output.toStdString();
    // Both were asked, and neither held the window for a blocking call's 25 s.
    EXPECT_GE(held.calls.load(), 2);
    EXPECT_LT(frame.captured(1).toLongLong(), 20000) << output.toStdString();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
}
