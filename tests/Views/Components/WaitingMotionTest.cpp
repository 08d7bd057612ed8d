// What shows a wait without an end it could show (a spinner, a download ring's turning arc for a
// queued or connecting item, a download row's sliding bar) turns in steps for a few seconds when it
// comes on screen and then stands still, drawing no further frame; shown again, it plays again;
// with nobody at the screen it rests at its next step.

#include "ComponentScene.h"
#include "FakePetDesktop.h"
#include "RunningMotion.h"
#include "Services/UserPresence.h"

#include <QQmlProperty>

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
    // Waits until nothing of the window runs any more, while it draws at most `frames` frames.
    static bool restsWithinFrames(QQuickWindow *window, int frames) {
        return withinFrames(
            window, [&] { return running(window).isEmpty(); }, frames,
            [](const std::function<bool()> &until) { return waitUntil(until, loadedMachineMs); });
    }

    std::shared_ptr<FakePetIdle> idle = std::make_shared<FakePetIdle>();
    std::shared_ptr<FakePetSession> session = std::make_shared<FakePetSession>();
};

} // namespace

TEST_F(WaitingMotion, SpinnersRingsAndBarsTurnInStepsAWhileThenStandStill) {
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

    // Every pose each one takes on its way.
    QSet<int> spinnerPoses, queuedPoses, connectingPoses, barPoses;
    const auto pose = [](qreal value) { return int(std::lround(value * 1000)); };
    QObject::connect(spinner, &QQuickItem::rotationChanged, spinner,
                     [&] { spinnerPoses << pose(spinner->rotation()); });
    QObject::connect(queued, &QQuickItem::rotationChanged, queued,
                     [&] { queuedPoses << pose(queued->rotation()); });
    QObject::connect(connecting, &QQuickItem::rotationChanged, connecting,
                     [&] { connectingPoses << pose(connecting->rotation()); });
    QObject::connect(bar, &QQuickItem::xChanged, bar,
                     [&] { barPoses << pose(QQmlProperty::read(bar, "phase").toReal()); });

    // On screen, they move; a few seconds later they rest, a frame a step meanwhile.
    ASSERT_FALSE(running(scene.window).isEmpty());
    EXPECT_TRUE(restsWithinFrames(scene.window, 400)) << "moves without end:\n"
                                                      << running(scene.window).toStdString();
    // Each went through a turn (or there and back) in a dozen or so steps, not at the display's
    // rate.
    for (const auto &[name, poses] :
         {std::pair{"spinner", &spinnerPoses}, std::pair{"queued ring", &queuedPoses},
          std::pair{"connecting ring", &connectingPoses}, std::pair{"bar", &barPoses}}) {
        EXPECT_GE(poses->size(), 8) << name;
        EXPECT_LE(poses->size(), 33) << name;
    }

    // Hidden and shown again, they play again, and rest again.
    waits->setVisible(false);
    ASSERT_TRUE(waitUntil([&] { return running(scene.window).isEmpty(); }));
    waits->setVisible(true);
    ASSERT_TRUE(waitUntil([&] { return !running(scene.window).isEmpty(); }));

    // Nobody has touched the keyboard or the pointer for a while: they rest at their next step.
    idle->seconds = UserPresence::awaySeconds + 1;
    EXPECT_TRUE(restsWithinFrames(scene.window, 20)) << "moves with nobody at the screen:\n"
                                                     << running(scene.window).toStdString();
}
