// An idle window costs nothing: once the first screen has settled (the discover page with its
// pictures, the update sheet the launch opens over it), no animation or timer runs for an item
// that is not seen: hidden, under the sheet, scrolled out of its page, in a minimized window; with
// the screen locked, or closed to the tray, none runs at all. What moves by itself while a page
// waits (a loading shape's band, an error view's drawing) moves a while and rests, also when the
// service takes every call and never answers. A failure names each one by the path of the objects
// that hold it.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "DrivenApp.h"
#include "FakePetDesktop.h"
#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "QuickItems.h"
#include "RunningMotion.h"
#include "Services/NetworkMonitor.h"
#include "Services/UserPresence.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>

namespace {

// Waits as the window's event loop would run: what the window let go of is deleted meanwhile.
bool settleUntil(const std::function<bool()> &done, int timeoutMs = DrivenApp::loadedMachineMs) {
    return waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        timeoutMs);
}

struct IdleWindow : ::testing::Test {
    // Whether nothing answers at the service's address.
    virtual bool serviceAway() const { return false; }
    // Scripts the service before the application starts.
    virtual void scriptService() {}
    // How long the network monitor's checks wait for the service's answer.
    virtual int checkTimeoutMs() const { return NetworkMonitor::checkTimeoutMs; }

    void SetUp() override {
        UserPresence::shared().setSources(idle, session);
        ASSERT_TRUE(svc.start());
        scriptService();
        const QUrl base = svc.baseUrl();
        if (serviceAway())
            svc.stop();
        APIConfig::setBaseURL(base);
        RevezizApp::configureApplication(*qGuiApp);
        RevezizApp::Options options = DrivenApp::testOptions(base, workspace, notifier);
        options.state.network.timeoutMs = checkTimeoutMs();
        app = std::make_unique<RevezizApp>(std::move(options));
        ASSERT_TRUE(app->start());
        window = app->mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(settleUntil([&] { return window->isExposed(); }));
    }
    void TearDown() override {
        if (window)
            window->close();
        app.reset();
        UserPresence::shared().setSources(nullptr, nullptr);
    }

    QQuickItem *shown(const QString &name) { return findShown(window->contentItem(), name); }

    // The automatic advance of a banner slider, while it runs.
    std::optional<RunningMotion> advanceOf(const QString &slider) {
        for (const RunningMotion &m : runningMotion(window))
            if (m.path.contains(slider + QLatin1Char('/')) && m.path.endsWith(QLatin1String("/slideAdvance")))
                return m;
        return std::nullopt;
    }
    // Everything that runs, one path a line.
    QString running() {
        QStringList paths;
        for (const RunningMotion &m : runningMotion(window))
            paths << m.path;
        return paths.join(u'\n');
    }
    // What runs for the item named `view` (an error view's drawing), one path a line.
    QString runningFor(const QString &view) {
        QStringList paths;
        for (const RunningMotion &m : runningMotion(window))
            if (m.path.contains(view + QLatin1Char('/')))
                paths << m.path;
        return paths.join(u'\n');
    }
    // The drawing of the error view named `view` moves, seen.
    bool playsSeen(const QString &view) {
        const QList<RunningMotion> all = runningMotion(window);
        return std::any_of(all.begin(), all.end(), [&](const RunningMotion &m) {
            return m.shown && m.path.contains(view + QLatin1Char('/'));
        });
    }
    // Waits until `done` holds, while the window draws at most `frames` frames. What moves in
    // steps draws a frame a step however slowly a loaded machine brings them, so the budget holds
    // there too; what moves at the display's rate spends it within seconds. A wait in which
    // nothing is drawn for a loaded machine's patience fails as well.
    bool settleWithinFrames(const std::function<bool()> &done, int frames) {
        return withinFrames(window, done, frames,
                            [](const std::function<bool()> &until) { return settleUntil(until); });
    }
    // What moves by itself while a page waits (an error view's drawing, a loading shape's band)
    // plays for a few seconds, a frame a step (at most about 135 steps), then rests: nothing of
    // it runs any more.
    static constexpr int playFrames = 400;
    bool rests(const QString &view) {
        return settleWithinFrames([&] { return runningFor(view).isEmpty(); }, playFrames);
    }
    // Nothing of the window moves any more once what plays has rested.
    bool allRest() {
        return settleWithinFrames([&] { return running().isEmpty(); }, playFrames);
    }
    // The first screen made and drawn with its pictures: a few hundred frames at most.
    static constexpr int firstScreenFrames = 3000;
    // With nobody at the screen, what would play rests at its first step: a frame or two.
    static constexpr int restAtOnceFrames = 20;

    bool advanceSeen(const QString &slider) {
        const std::optional<RunningMotion> advance = advanceOf(slider);
        return advance && advance->shown;
    }

    // The mouse wheel turned over the page's margin, a notch each time the page has moved, until
    // the page is at its end (or its top); then waits until it rests. (A stream of touchpad
    // updates faster than the frames restarts the page's flick before it moves, and can hold it
    // a pixel short of its end.)
    bool scrollTo(bool bottom) {
        QQuickItem *page = shown(QStringLiteral("discoverScroller"));
        if (!page)
            return false;
        const QPoint over = page->mapToScene(QPointF(page->width() - 8, page->height() / 2)).toPoint();
        const auto there = [&] {
            return QQmlProperty::read(page, bottom ? "atYEnd" : "atYBeginning").toBool();
        };
        QElapsedTimer timer;
        timer.start();
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        // It gives up only once the page has not moved for a loaded machine's patience.
        while (!there() && timer.elapsed() < DrivenApp::loadedMachineMs) {
            const int dy = bottom ? -120 : 120;
            QWheelEvent event(over, window->mapToGlobal(over), QPoint(), QPoint(0, dy), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // As the window system stamps it: the page reads the turn's speed from the stamps.
            event.setTimestamp(ulong(clock.elapsed()));
            QCoreApplication::sendEvent(window, &event);
            const qreal before = QQmlProperty::read(page, "contentY").toReal();
            if (settleUntil(
                    [&] { return there() || QQmlProperty::read(page, "contentY").toReal() != before; }, 2000))
                timer.restart();
        }
        return there() && settleUntil([&] { return !QQmlProperty::read(page, "moving").toBool(); });
    }

    std::shared_ptr<FakePetIdle> idle = std::make_shared<FakePetIdle>();
    std::shared_ptr<FakePetSession> session = std::make_shared<FakePetSession>();

    StandInService svc;
    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    std::unique_ptr<RevezizApp> app;
    QQuickWindow *window = nullptr;
};

struct IdleOffline : IdleWindow {
    bool serviceAway() const override { return true; }
};

// A service that takes every call and never answers; the monitor's checks wait a few seconds.
struct IdleHeld : IdleWindow {
    void scriptService() override { ASSERT_TRUE(svc.holdEverything()); }
    static constexpr int heldCheckMs = 3000;
    int checkTimeoutMs() const override { return heldCheckMs; }
};

// A service that answers until the first screen has settled and then takes every call and answers
// none (a server stopped mid-session, a proxy that holds).
struct IdleHeldLater : IdleWindow {
    void SetUp() override {
        IdleWindow::SetUp();
        ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("applicationUpdateView")) != nullptr; }));
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(settleUntil([&] { return !shown(QStringLiteral("applicationUpdateView")); }));
        ASSERT_TRUE(
            settleUntil([&] { return app->appState().network()->state() == NetworkMonitor::State::online; }));
        // A call waits 10 s here, and a call left waiting has the service checked as long.
        APIClient::shared().setRequestTimeoutMs(callTimeoutMs);
        ASSERT_TRUE(svc.holdEverything());
    }
    void TearDown() override {
        IdleWindow::TearDown();
        APIClient::shared().setRequestTimeoutMs(APIConfig::requestTimeoutMs);
    }
    int checkTimeoutMs() const override { return 3000; }
    static constexpr int callTimeoutMs = 10000;
    // The connection placeholder comes once the call has waited out its time-out, and the monitor,
    // whose check waited as long, has found the service silent.
    static constexpr int placeholderMs = DrivenApp::loadedMachineMs + callTimeoutMs;
};

} // namespace

TEST_F(IdleWindow, NothingMovesUnseenOnTheFirstScreenNorInTheTray) {
    // The first screen settles: the discover page with its pictures, the update sheet over it. On
    // a loaded machine that takes as long as it takes, while the window goes on drawing the page
    // as it is made and its pictures as they come.
    ASSERT_TRUE(settleWithinFrames(
        [&] {
            QQuickItem *discover = shown(QStringLiteral("discoverView"));
            return discover && QQmlProperty::read(discover, QStringLiteral("ready")).toBool() &&
                   !waitingForPictures(discover) && shown(QStringLiteral("applicationUpdateView"));
        },
        firstScreenFrames));
    // A fade that was under way ends by itself; what still runs unseen then never ends. Under the
    // sheet, the banners hold still.
    settleUntil([&] { return runningUnseen(window).isEmpty(); });
    EXPECT_EQ(runningUnseen(window), QString()) << "runs while not seen, under the update sheet";

    // The sheet goes (Escape): the top banner turns again, seen, with the pointer off it.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !shown(QStringLiteral("applicationUpdateView")); }));
    ASSERT_TRUE(settleUntil([&] { return advanceSeen(QStringLiteral("topSlider")); }));

    // Scrolled to the page's end, the banners are out of view and hold still.
    ASSERT_TRUE(scrollTo(true)) << [&] {
        QQuickItem *p = shown(QStringLiteral("discoverScroller"));
        return QStringLiteral("y %1 h %2 ch %3 end %4 moving %5 orig %6")
            .arg(QQmlProperty::read(p, "contentY").toDouble())
            .arg(p->height())
            .arg(QQmlProperty::read(p, "contentHeight").toDouble())
            .arg(QQmlProperty::read(p, "atYEnd").toBool())
            .arg(QQmlProperty::read(p, "moving").toBool())
            .arg(QQmlProperty::read(p, "originY").toDouble())
            .toStdString();
    }();
    settleUntil([&] { return runningUnseen(window).isEmpty(); });
    EXPECT_EQ(runningUnseen(window), QString()) << "runs while scrolled out of view";
    EXPECT_FALSE(advanceOf(QStringLiteral("topSlider")));
    ASSERT_TRUE(scrollTo(false));
    ASSERT_TRUE(settleUntil([&] { return advanceSeen(QStringLiteral("topSlider")); }));

    // The screen locked: nothing of the window runs; unlocked, the banner turns again.
    session->lock(true);
    settleUntil([&] { return running().isEmpty(); });
    EXPECT_EQ(running(), QString()) << "runs while the screen is locked";
    session->lock(false);
    ASSERT_TRUE(settleUntil([&] { return advanceSeen(QStringLiteral("topSlider")); }));

    // Minimized: nothing runs unseen, the banner included.
    window->showMinimized();
    ASSERT_TRUE(settleUntil([&] { return window->visibility() == QWindow::Minimized; }));
    settleUntil([&] { return runningUnseen(window).isEmpty(); });
    EXPECT_EQ(runningUnseen(window), QString()) << "runs in the minimized window";
    EXPECT_FALSE(advanceOf(QStringLiteral("topSlider")));
    window->showNormal();
    ASSERT_TRUE(settleUntil([&] { return advanceSeen(QStringLiteral("topSlider")); }));

    // Closed to the tray: nothing of the window runs any more.
    window->close();
    ASSERT_TRUE(settleUntil([&] { return !window->isVisible(); }));
    settleUntil([&] { return runningUnseen(window).isEmpty(); });
    EXPECT_EQ(runningUnseen(window), QString()) << "runs in the closed window";
    EXPECT_FALSE(advanceOf(QStringLiteral("topSlider")));
    ASSERT_TRUE(app);
    EXPECT_EQ(dynamic_cast<RecordingShell &>(app->shell()).terminations, 0);
}

// The apps list's empty result: its drawing plays a while, seen, then rests.
TEST_F(IdleWindow, TheEmptyResultsDrawingPlaysAWhileThenRests) {
    const QByteArray empty = R"({"data":[],"meta":{"current_page":1,"last_page":1,"total":0}})";
    ASSERT_TRUE(svc.script(QStringLiteral("GET /software/apps"), Answer::withStatus(200, empty)));
    ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("applicationUpdateView")) != nullptr; }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !shown(QStringLiteral("applicationUpdateView")); }));
    app->appState().select(QStringLiteral("apps"));
    ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("listEmpty")) != nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return playsSeen(QStringLiteral("listEmpty")); }));
    EXPECT_TRUE(rests(QStringLiteral("listEmpty"))) << "moves without end:\n"
                                                    << runningFor(QStringLiteral("listEmpty")).toStdString();
}

// With the service away: the store front's connection placeholder and the connection help's
// offline view play a while when they come on screen, only where seen, then rest; with nobody at
// the screen they rest at once.
TEST_F(IdleOffline, TheConnectionPlaceholderAndTheOfflineViewPlayAWhileThenRest) {
    const QString placeholder = QStringLiteral("connectionPlaceholder");
    const QString offline = QStringLiteral("hero");
    ASSERT_TRUE(settleUntil([&] { return shown(placeholder) != nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return playsSeen(placeholder); }));

    // The connection help opens over it: the offline view plays, the placeholder under the sheet
    // holds still.
    app->appState().setShowConnectionHelp(true);
    ASSERT_TRUE(settleUntil([&] { return playsSeen(offline); }));
    settleUntil([&] { return runningUnseen(window).isEmpty(); });
    EXPECT_EQ(runningUnseen(window), QString()) << "runs under the connection help";
    EXPECT_TRUE(rests(offline)) << "moves without end:\n" << runningFor(offline).toStdString();
    EXPECT_EQ(runningFor(placeholder), QString());

    // The sheet goes: the placeholder plays again, and rests.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return playsSeen(placeholder); }));
    EXPECT_TRUE(rests(placeholder)) << "moves without end:\n" << runningFor(placeholder).toStdString();

    // Minimized and shown again: it plays; nobody has touched the screen for a while, so it rests
    // at its next step.
    window->showMinimized();
    ASSERT_TRUE(settleUntil([&] { return window->visibility() == QWindow::Minimized; }));
    window->showNormal();
    ASSERT_TRUE(settleUntil([&] { return playsSeen(placeholder); }));
    idle->seconds = UserPresence::awaySeconds + 1;
    EXPECT_TRUE(settleWithinFrames([&] { return runningFor(placeholder).isEmpty(); }, restAtOnceFrames))
        << "moves with nobody at the screen";
}

// A service that takes every call and never answers: once the network monitor has found it
// silent, the store front shows its connection placeholder instead of the skeleton, and then
// nothing of the window moves; an apps list opened meanwhile does the same; with nobody at the
// screen a page opened rests at once.
TEST_F(IdleHeld, ThePagesShowThePlaceholderAndComeToRest) {
    const QString placeholder = QStringLiteral("connectionPlaceholder");
    // The monitor's check waits out its time-out first.
    ASSERT_TRUE(settleUntil([&] { return shown(placeholder) != nullptr; },
                            DrivenApp::loadedMachineMs + IdleHeld::heldCheckMs))
        << "the store front still waits under its skeleton";
    EXPECT_FALSE(shown(QStringLiteral("discoverSkeleton")));
    EXPECT_TRUE(allRest()) << "moves without end:\n" << running().toStdString();

    app->appState().select(QStringLiteral("apps"));
    ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("listPlaceholder")) != nullptr; }))
        << "the apps list still waits under its skeleton";
    EXPECT_FALSE(shown(QStringLiteral("listSkeleton")));
    EXPECT_TRUE(allRest()) << "moves without end:\n" << running().toStdString();

    // Nobody has touched the screen for a while: the store front, built anew, rests at its first
    // step.
    idle->seconds = UserPresence::awaySeconds + 1;
    app->appState().select(QStringLiteral("discover"));
    ASSERT_TRUE(settleUntil([&] { return shown(placeholder) != nullptr; }));
    EXPECT_TRUE(settleWithinFrames([&] { return running().isEmpty(); }, restAtOnceFrames))
        << "moves with nobody at the screen:\n"
        << running().toStdString();
}

// The service holds its calls mid-session: an item page opened then shows its spinner until its
// call has waited out its time-out and the monitor, asked by the call left waiting, has found the
// service silent; then the connection placeholder, and nothing of the window moves any more.
TEST_F(IdleHeldLater, TheItemPageShowsThePlaceholderAndComesToRest) {
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("detailProgress")) != nullptr; }));
    ASSERT_TRUE(
        settleUntil([&] { return shown(QStringLiteral("detailPlaceholder")) != nullptr; }, placeholderMs))
        << "the item page still waits under its spinner";
    EXPECT_FALSE(shown(QStringLiteral("detailProgress")));
    EXPECT_TRUE(allRest()) << "moves without end:\n" << running().toStdString();
}

// The same for a search typed then: its spinners and loading row give way to the texts of a search
// that could not reach the service, and nothing moves any more.
TEST_F(IdleHeldLater, TheSearchShowsTheConnectionTextsAndComesToRest) {
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("queryField")) != nullptr; }));
    for (const QChar c : QStringLiteral("ابزار")) {
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("capsuleSpinner")) != nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return shown(QStringLiteral("retryButton")) != nullptr; }, placeholderMs))
        << "the search still waits under its spinner";
    EXPECT_TRUE(shown(QStringLiteral("emptyMessage")));
    EXPECT_FALSE(shown(QStringLiteral("capsuleSpinner")));
    EXPECT_FALSE(shown(QStringLiteral("loadingRow")));
    EXPECT_TRUE(allRest()) << "moves without end:\n" << running().toStdString();
}
