// What shows a wait without an end it could show (a spinner, a download ring's turning arc for a
// queued or connecting item, a download row's sliding bar) turns in steps for a few seconds when it
// comes on screen, then goes on a step a second for as long as the wait lasts, a frame a second
// for all of them together; shown again, it plays again; with nobody at the screen it stands
// still. A row's bar at rest stands in the middle of its track, never like progress from its
// leading end, and a row coming back to connecting at a retry goes on with its wait, no new play.

#include "ComponentScene.h"
#include "FakePetDesktop.h"
#include "RunningMotion.h"
#include "Services/UserPresence.h"
#include "Views/Components/Motion/WaitMotion.h"

#include <QQmlProperty>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct WaitingMotion : ::testing::Test {
    // How long a loaded machine may take to draw a frame.
    static constexpr int loadedMachineMs = 30000;

    void SetUp() override { UserPresence::shared().setSources(idle, session); }
    void TearDown() override { UserPresence::shared().setSources(nullptr, nullptr); }

    // Everything of the window that runs, one path a line.
    static QString running(QQuickWindow *window) {
        QStringList paths;
        for (const RunningMotion &m : runningMotion(window))
            paths << m.path;
        return paths.join(u'\n');
    }
    // Waits until `done` holds, while the window draws at most `frames` frames.
    static bool within(QQuickWindow *window, const std::function<bool()> &done, int frames) {
        return withinFrames(window, done, frames, [](const std::function<bool()> &until) {
            return waitUntil(until, loadedMachineMs);
        });
    }
    // Every wait's motion of the window has played and goes on in slow steps.
    static bool allSlow(QQuickWindow *window) {
        const QList<WaitMotion *> motions = window->findChildren<WaitMotion *>();
        return !motions.isEmpty() && std::all_of(motions.begin(), motions.end(),
                                                 [](WaitMotion *m) { return m->playing() && m->slow(); });
    }

    std::shared_ptr<FakePetIdle> idle = std::make_shared<FakePetIdle>();
    std::shared_ptr<FakePetSession> session = std::make_shared<FakePetSession>();
};

} // namespace

TEST_F(WaitingMotion, SpinnersRingsAndBarsPlayThenGoOnAStepASecond) {
    ComponentScene scene(
        "Column {\n"
        "  objectName: \"waits\"\n"
        "  Spinner { size: 28 }\n"
        "  DownloadRing { objectName: \"queuedRing\"; phase: \"queued\" }\n"
        "  DownloadRing { objectName: \"connectingRing\"; phase: \"connecting\" }\n"
        "  DownloadListRow { width: 500; itemId: \"r\"; title: \"Tool\"; ringPhase: \"connecting\"\n"
        "    status: ({ text: \"\", warning: false, countdown: false, dimmed: false,\n"
        "               bar: \"indeterminate\", barColor: \"primary\", fill: 0 }) }\n"
        "}");
    ASSERT_TRUE(scene.window);
    QQuickItem *waits = scene.item("waits");
    QQuickItem *spinner = scene.item("spinnerArc");
    QQuickItem *queued = scene.item("queuedRing")->findChild<QQuickItem *>(QStringLiteral("spinningArc"));
    QQuickItem *connecting =
        scene.item("connectingRing")->findChild<QQuickItem *>(QStringLiteral("spinningArc"));
    QQuickItem *bar = scene.item("indeterminateBar");
    ASSERT_TRUE(waits && spinner && queued && connecting && bar);

    // How many poses each one takes on its way.
    int spinnerPoses = 0, queuedPoses = 0, connectingPoses = 0, barPoses = 0;
    QObject::connect(spinner, &QQuickItem::rotationChanged, spinner, [&] { ++spinnerPoses; });
    QObject::connect(queued, &QQuickItem::rotationChanged, queued, [&] { ++queuedPoses; });
    QObject::connect(connecting, &QQuickItem::rotationChanged, connecting, [&] { ++connectingPoses; });
    QObject::connect(bar, &QQuickItem::xChanged, bar, [&] { ++barPoses; });
    const auto poses = [&] { return std::array{spinnerPoses, queuedPoses, connectingPoses, barPoses}; };
    const char *names[] = {"spinner", "queued ring", "connecting ring", "bar"};

    // On screen, they move in steps, a frame a step; after a few seconds each has played a few
    // cycles, not at the display's rate, and goes on in slow steps.
    ASSERT_FALSE(running(scene.window).isEmpty());
    ASSERT_TRUE(within(
        scene.window, [&] { return allSlow(scene.window); }, 400));
    const auto played = poses();
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(played[i], 8) << names[i];
        EXPECT_LE(played[i], 160) << names[i];
    }
    // Then each still changes at every slow step, all of them in the same frames: three steps,
    // about three frames.
    EXPECT_TRUE(within(
        scene.window,
        [&] {
            const auto now = poses();
            for (int i = 0; i < 4; ++i)
                if (now[i] < played[i] + 3)
                    return false;
            return true;
        },
        8))
        << "the slow steps are not drawn together";

    // Hidden and shown again, they play again.
    waits->setVisible(false);
    ASSERT_TRUE(waitUntil([&] { return running(scene.window).isEmpty(); }));
    waits->setVisible(true);
    ASSERT_TRUE(waitUntil([&] { return !running(scene.window).isEmpty(); }));
    ASSERT_TRUE(within(
        scene.window, [&] { return allSlow(scene.window); }, 400));

    // Nobody has touched the keyboard or the pointer for a while: they stand still (their steps
    // only look whether someone came back); back, they move again.
    idle->seconds = UserPresence::awaySeconds + 1;
    const QList<WaitMotion *> motions = scene.window->findChildren<WaitMotion *>();
    ASSERT_EQ(motions.size(), 4);
    QTimer *tick = motions.first()->findChild<QTimer *>(QStringLiteral("waitMotion"));
    ASSERT_TRUE(tick);
    int ticks = 0;
    QObject::connect(tick, &QTimer::timeout, tick, [&] { ++ticks; });
    ASSERT_TRUE(waitUntil([&] { return ticks >= 2; }, loadedMachineMs));
    const auto standing = poses();
    ASSERT_TRUE(waitUntil([&] { return ticks >= 5; }, loadedMachineMs));
    EXPECT_EQ(poses(), standing) << "moves with nobody at the screen";
    for (WaitMotion *m : motions)
        EXPECT_TRUE(m->longWait()) << "no words with nobody at the screen";
    idle->seconds = 0;
    EXPECT_TRUE(waitUntil([&] { return poses()[0] > standing[0]; }, loadedMachineMs));
}

// A connecting row's bar: at rest (reduced motion) in the middle of the track, touching neither
// end, so it does not read as a download begun; a retry (the row counting down, then connecting
// again) goes on with the same wait in slow steps, with no fresh play.
TEST_F(WaitingMotion, AConnectingRowsBarNeverLooksLikeProgressNorReplaysAtARetry) {
    ComponentScene scene(
        "DownloadListRow { objectName: \"row\"; width: 500; itemId: \"r\"; title: \"Tool\"\n"
        "  ringPhase: \"connecting\"\n"
        "  status: ({ text: \"در حال اتصال…\", warning: false, countdown: false, dimmed: false,\n"
        "             bar: \"indeterminate\", barColor: \"primary\", fill: 0 }) }");
    ASSERT_TRUE(scene.window);
    QQuickItem *row = scene.item("row");
    QQuickItem *bar = scene.item("indeterminateBar");
    QQuickItem *track = scene.item("rowProgress");
    ASSERT_TRUE(row && bar && track);
    auto *sliding = bar->findChild<WaitMotion *>();
    ASSERT_TRUE(sliding);

    const auto notLikeProgress = [&] {
        const QRectF segment = bar->mapRectToItem(track, QRectF(0, 0, bar->width(), bar->height()));
        return segment.left() > track->width() * 0.2 && segment.right() < track->width() * 0.8;
    };
    // Before it plays and with reduced motion, it stands in the middle.
    scene.objects.desktop.setReduceMotion(true);
    ASSERT_TRUE(waitUntil([&] { return !sliding->playing(); }));
    EXPECT_TRUE(notLikeProgress());
    EXPECT_TRUE(sliding->longWait());
    scene.objects.desktop.setReduceMotion(false);
    ASSERT_TRUE(sliding->playing());

    // Its play done, a retry: the row counts down (a filled bar), then connects again.
    ASSERT_TRUE(within(
        scene.window, [&] { return sliding->slow(); }, 400));
    for (int attempt = 0; attempt < 3; ++attempt) {
        row->setProperty("status", QVariantMap{{"text", QStringLiteral("قطع شد")},
                                               {"warning", true},
                                               {"countdown", false},
                                               {"dimmed", false},
                                               {"bar", "fill"},
                                               {"barColor", "warning"},
                                               {"fill", 0.0}});
        ASSERT_TRUE(waitUntil([&] { return !bar->isVisible() && !sliding->playing(); }));
        row->setProperty("status", QVariantMap{{"text", QStringLiteral("در حال اتصال…")},
                                               {"warning", false},
                                               {"countdown", false},
                                               {"dimmed", false},
                                               {"bar", "indeterminate"},
                                               {"barColor", "primary"},
                                               {"fill", 0.0}});
        ASSERT_TRUE(bar->isVisible());
        EXPECT_TRUE(sliding->playing());
        EXPECT_TRUE(sliding->slow()) << "a fresh play at retry " << attempt;
    }
}
