// The application's end when its display server goes away under it, and when a worker thread
// calls exit() while the process ends.

#include "DrivenApp.h"
#include "InnerProcess.h"
#include "Views/Components/Pictures/ImageCache.h"
#include "X11Rig.h"

#include <QProcess>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace {
constexpr char kInnerFlag[] = "REVEZIZ_DISPLAY_GOES_INNER";
constexpr char kLoading[] = "pictures are loading";
constexpr char kShown[] = "window shown";

// Waits for the inner process's end, which is no signal's and nothing the sanitizers report; all
// it said.
QByteArray endsCleanly(QProcess &inner, QByteArray output) {
    EXPECT_TRUE(inner.waitForFinished(60000)) << "the application did not end";
    output += inner.readAll();
    EXPECT_EQ(inner.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_TRUE(sanitizersSilent(output)) << output.toStdString();
    return output;
}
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
                sayToOuter(kLoading);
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
        startInnerOnDisplay(inner, rig.display, kInnerFlag,
                            QStringLiteral("AppExit.InnerLoadsPicturesUntilTheDisplayGoes"),
                            withoutLeakCheck(QProcessEnvironment::systemEnvironment()));
        QByteArray output;
        ASSERT_TRUE(innerSays(inner, output, kLoading) && output.contains(kLoading)) << output.toStdString();
        rig.endServer();
        const QByteArray said = endsCleanly(inner, output);
        EXPECT_EQ(inner.exitCode(), 1) << said.toStdString();
        if (HasFailure())
            return;
    }
}

namespace {

constexpr char kWorkerFlag[] = "REVEZIZ_WORKER_EXITS_INNER";
constexpr char kHandlersOnAWorker[] = "exit handlers run on a worker thread";
// The worker's exit() goes: after the application's quit, or from within the exit handlers.
std::atomic<bool> g_workerGoes = false;

void workerGoes() {
    g_workerGoes = true;
}

} // namespace

// The application as main() runs it, ended by SIGTERM from the outer case; a worker thread calls
// exit(3) the given milliseconds after the quit began, or ("handlers") once main()'s end is in
// the exit handlers, which then wait a while before they go on.
TEST(AppExit, InnerEndsWhileAWorkerExits) {
    const QString when = qEnvironmentVariable(kWorkerFlag);
    if (when.isEmpty())
        GTEST_SKIP();
    const bool inHandlers = when == QLatin1String("handlers");
    const int delayMs = when.toInt();
    // Registered first, so it runs after those below: says when a thread other than main's runs
    // the exit handlers.
    std::atexit([] {
        if (::gettid() != ::getpid())
            sayToOuter(kHandlersOnAWorker);
    });
    if (inHandlers)
        std::atexit([] {
            workerGoes();
            std::this_thread::sleep_for(std::chrono::seconds(1));
        });
    std::thread([delayMs] {
        while (!g_workerGoes)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::exit(3);
    }).detach();

    InnerApp inner;
    ASSERT_NO_FATAL_FAILURE(inner.start());
    if (!inHandlers)
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &workerGoes);
    sayToOuter(kShown);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// SIGTERM ends the application; meanwhile a worker thread calls exit(3) (as a library's fatal
// error does), at several moments through the end: while the quit runs, while main() ends, and
// while the C library's exit handlers run. The process ends each time with one of the two
// statuses, never by a signal, with nothing reported by the sanitizers, and the exit handlers
// never run on the worker beside main's.
TEST(AppExit, AWorkerExitingWhileTheProcessEndsEndsItCleanly) {
    if (!qEnvironmentVariableIsEmpty(kWorkerFlag))
        GTEST_SKIP();
    for (const char *when : {"0", "20", "50", "100", "150", "200", "300", "handlers"}) {
        SCOPED_TRACE(when);
        QProcess inner;
        QProcessEnvironment env = withoutLeakCheck(QProcessEnvironment::systemEnvironment());
        env.insert(QString::fromLatin1(kWorkerFlag), QString::fromLatin1(when));
        startInnerCase(inner, QStringLiteral("AppExit.InnerEndsWhileAWorkerExits"), env);
        QByteArray output;
        ASSERT_TRUE(innerSays(inner, output, kShown) && output.contains(kShown)) << output.toStdString();
        inner.terminate();
        const QByteArray said = endsCleanly(inner, output);
        EXPECT_TRUE(inner.exitCode() == 0 || inner.exitCode() == 3) << inner.exitCode() << said.toStdString();
        EXPECT_FALSE(said.contains(kHandlersOnAWorker)) << said.toStdString();
        if (HasFailure())
            return;
    }
}
