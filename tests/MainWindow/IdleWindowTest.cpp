// An idle window costs nothing: once the first screen has settled (the discover page with its
// pictures, the update sheet the launch opens over it), no animation or timer runs for an item
// that is not drawn; closed to the tray, none runs at all. A failure names each one by the
// path of the objects that hold it.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "DrivenApp.h"
#include "Networking/APIConfig.h"
#include "QuickItems.h"
#include "RunningMotion.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Waits as the window's event loop would run: what the window let go of is deleted meanwhile.
bool settleUntil(const std::function<bool()> &done, int timeoutMs = 5000) {
    return waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        timeoutMs);
}

// An Image still loading, or an item that says it is busy, under `item` and on screen.
bool waitingForPictures(QQuickItem *item) {
    if (!item || !item->isVisible())
        return false;
    const QVariant status = item->property("status");
    if (status.isValid() && QByteArray(item->metaObject()->className()).contains("Image") &&
        status.toInt() == 2 /* Loading */)
        return true;
    const QVariant busy = item->property("busy");
    if (busy.typeId() == QMetaType::Bool && busy.toBool())
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), waitingForPictures);
}

struct IdleWindow : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        APIConfig::setBaseURL(svc.baseUrl());
        RevezizApp::configureApplication(*qGuiApp);
        app = std::make_unique<RevezizApp>(DrivenApp::testOptions(svc.baseUrl(), workspace, notifier));
        ASSERT_TRUE(app->start());
        window = app->mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(settleUntil([&] { return window->isExposed(); }));
    }
    void TearDown() override {
        if (window)
            window->close();
        app.reset();
    }

    QQuickItem *shown(const QString &name) { return findShown(window->contentItem(), name); }

    StandInService svc;
    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    std::unique_ptr<RevezizApp> app;
    QQuickWindow *window = nullptr;
};

} // namespace

TEST_F(IdleWindow, NothingMovesUnseenOnTheFirstScreenNorInTheTray) {
    // The first screen settles: the discover page with its pictures, the update sheet over it.
    ASSERT_TRUE(settleUntil(
        [&] {
            QQuickItem *discover = shown(QStringLiteral("discoverView"));
            return discover && QQmlProperty::read(discover, QStringLiteral("ready")).toBool() &&
                   !waitingForPictures(discover) && shown(QStringLiteral("applicationUpdateView"));
        },
        15000));
    // A fade that was under way ends by itself; what still runs unseen then never ends.
    settleUntil([&] { return runningUnseen(window).isEmpty(); }, 3000);
    EXPECT_EQ(runningUnseen(window), QString()) << "runs while not drawn";

    // Closed to the tray: nothing of the window runs any more.
    window->close();
    ASSERT_TRUE(settleUntil([&] { return !window->isVisible(); }));
    settleUntil([&] { return runningUnseen(window).isEmpty(); }, 3000);
    EXPECT_EQ(runningUnseen(window), QString()) << "runs in the closed window";
    ASSERT_TRUE(app);
    EXPECT_EQ(dynamic_cast<RecordingShell &>(app->shell()).terminations, 0);
}
