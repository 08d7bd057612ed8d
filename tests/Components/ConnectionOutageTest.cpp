// A service outage as the user meets it: the real main window against the stand-in service,
// which stops and comes back on the same port while nobody touches the window.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "Networking/APIConfig.h"
#include "QuickItems.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Waits as the window's event loop would run: pages that were closed are deleted meanwhile.
bool settleUntil(const std::function<bool()> &done, int timeoutMs) {
    return waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        timeoutMs);
}

} // namespace

TEST(ConnectionOutage, TheBannerClearsAndThePageReloadsByItselfOnceTheServiceIsBack) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    const int port = svc.port();
    const QUrl base = svc.baseUrl();
    svc.stop();

    APIConfig::setBaseURL(base);
    RevezizApp::configureApplication(*qGuiApp);
    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    RevezizApp::Options options;
    DownloadService::Dependencies downloads;
    downloads.partialsRoot = testHome() + QStringLiteral("/partials");
    downloads.downloadsFolder = testHome() + QStringLiteral("/Downloads");
    downloads.sweepOrphanPartials = false;
    downloads.workspace = &workspace;
    options.state.downloads = std::move(downloads);
    options.state.network.pathMonitor = std::make_unique<ManualPathMonitor>();
    options.state.network.baseURL = base;
    options.state.notifier = &notifier;
    options.state.startInstalledChecks = false;
    options.showStatusItem = false;
    options.shell = std::make_unique<RecordingShell>();
    auto app = std::make_unique<RevezizApp>(std::move(options));
    ASSERT_TRUE(app->start());
    QQuickWindow *window = app->mainWindow();
    ASSERT_NE(window, nullptr);
    auto shown = [&](const char *name) {
        return findShown(window->contentItem(), QString::fromLatin1(name));
    };

    // The service is down: the banner says so and the store front shows its placeholder.
    ASSERT_TRUE(
        settleUntil([&] { return shown("connectionBanner") && shown("connectionPlaceholder"); }, 15000));
    EXPECT_EQ(app->appState().network()->state(), NetworkMonitor::State::apiUnreachable);
    EXPECT_EQ(shown("discoverPage"), nullptr);

    // It comes back where it was; nobody clicks anything.
    ASSERT_TRUE(svc.start(QStringLiteral("127.0.0.1"), port));
    ASSERT_TRUE(svc.script("GET /appcast.xml", Answer::withStatus(404, "")));
    ASSERT_TRUE(settleUntil(
        [&] {
            return !shown("connectionBanner") && !shown("connectionPlaceholder") && shown("discoverPage");
        },
        30000));
    EXPECT_EQ(app->appState().network()->state(), NetworkMonitor::State::online);
    EXPECT_FALSE(svc.requests(QStringLiteral("GET"), QStringLiteral("/discover")).isEmpty());

    window->close();
    app.reset();
}
