// The application's end when its display server goes away under it.

#include "DrivenApp.h"
#include "Views/Components/ImageCache.h"
#include "X11Rig.h"

#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {
constexpr char kInnerFlag[] = "REVEZIZ_DISPLAY_GOES_INNER";
constexpr char kLoading[] = "pictures are loading";
} // namespace

// The application on the display the outer case gives, its pictures loading without end: each
// address is new, so each picture is fetched and decoded while the display goes.
TEST(AppExit, InnerLoadsPicturesUntilTheDisplayGoes) {
    if (qEnvironmentVariableIsEmpty(kInnerFlag))
        GTEST_SKIP();
    StandInService svc;
    ASSERT_TRUE(svc.start());
    APIConfig::setBaseURL(svc.baseUrl());
    RevezizApp::configureApplication(*qGuiApp);
    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    RevezizApp app(DrivenApp::testOptions(svc.baseUrl(), workspace, notifier));
    ASSERT_TRUE(app.start());
    app.mainWindow()->show();

    QObject context;
    int next = 0;
    bool told = false;
    std::function<void()> loadNext = [&] {
        const QUrl url(svc.baseUrlString() + QStringLiteral("/media/screenshots/archive-box-1.png?n=") +
                       QString::number(next++));
        ImageCache::shared().load(url, &context, [&](const QImage &image) {
            if (!told && !image.isNull()) {
                told = true;
                std::printf("%s\n", kLoading);
                std::fflush(stdout);
            }
            loadNext();
        });
    };
    for (int i = 0; i < 16; ++i)
        loadNext();
    QCoreApplication::exec();
    ADD_FAILURE() << "the event loop returned while the display was there";
}

// Qt ends a process whose X server went away with exit(1). The worker threads (the picture
// cache's decoding, the network threads) still run then; the process ends with status 1 and
// never in freed state, round after round (the race is rare in a single round).
TEST(AppExit, TheDisplayGoingWhilePicturesLoadEndsWithStatusOne) {
    if (!qEnvironmentVariableIsEmpty(kInnerFlag))
        GTEST_SKIP();
    constexpr int rounds = 12;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        X11Rig rig(X11Rig::Options{.windowManager = false});
        if (!rig.missing.isEmpty())
            GTEST_SKIP() << qPrintable(rig.missing);
        QProcess inner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // What an abrupt end leaves allocated is no leak; a use of freed memory still aborts.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        startInnerOnDisplay(inner, rig.display, kInnerFlag,
                            QStringLiteral("AppExit.InnerLoadsPicturesUntilTheDisplayGoes"), env);
        QByteArray output;
        ASSERT_TRUE(waitUntil(
            [&] {
                output += inner.readAll();
                return output.contains(kLoading) || inner.state() == QProcess::NotRunning;
            },
            120000))
            << output.toStdString();
        ASSERT_TRUE(output.contains(kLoading)) << output.toStdString();
        rig.endServer();
        ASSERT_TRUE(inner.waitForFinished(60000)) << "the application did not end";
        output += inner.readAll();
        EXPECT_EQ(inner.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(inner.exitCode(), 1) << output.toStdString();
        EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
        EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
        if (HasFailure())
            return;
    }
}
