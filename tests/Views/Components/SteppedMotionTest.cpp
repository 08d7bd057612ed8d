// What a view draws in motion (the error view's drawing, a loading shape's band) moves in steps
// for a few seconds when it comes on screen, then rests; never off screen, with reduced motion or
// with nobody at the screen.

#include "FakePetDesktop.h"
#include "Services/UserPresence.h"
#include "Views/Components/ErrorMotion.h"
#include "Views/Components/ShimmerMotion.h"
#include "Views/Components/WaitMotion.h"

#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A ticker that fires only when the test says so.
class StepTicker final : public Ticker {
public:
    explicit StepTicker(StepTicker **self) { *self = this; }
    void start(int intervalMs, std::function<void()> onTick) override {
        interval = intervalMs;
        tick = std::move(onTick);
        running = true;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }

    int interval = 0;
    bool running = false;
    std::function<void()> tick;
};

class ErrorMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserPresence::shared().setSources(idle, session);
        ErrorMotion::setTickerFactory([this] { return std::make_unique<StepTicker>(&ticker); });
        motion = std::make_unique<ErrorMotion>();
    }
    void TearDown() override {
        motion.reset();
        ErrorMotion::setTickerFactory({});
        UserPresence::shared().setSources(nullptr, nullptr);
    }
    // Steps until it rests; the steps taken, or -1 when it plays past `limit`.
    int playOut(int limit = 1000) {
        for (int steps = 0; steps <= limit; ++steps) {
            if (!ticker->running)
                return steps;
            ticker->tick();
        }
        return -1;
    }

    std::shared_ptr<FakePetIdle> idle = std::make_shared<FakePetIdle>();
    std::shared_ptr<FakePetSession> session = std::make_shared<FakePetSession>();
    StepTicker *ticker = nullptr;
    std::unique_ptr<ErrorMotion> motion;
};

} // namespace

TEST_F(ErrorMotionTest, PlaysAFewCyclesInStepsWhenShownThenRestsWithTheBoltLit) {
    // Before it is shown it does not move, and shows the bolt lit.
    EXPECT_FALSE(motion->playing());
    EXPECT_DOUBLE_EQ(motion->bolt(), 1);

    QSignalSpy poses(motion.get(), &ErrorMotion::poseChanged);
    motion->setActive(true);
    ASSERT_TRUE(motion->playing());
    EXPECT_EQ(ticker->interval, ErrorMotion::stepMs);
    // At least the play's length, ending within one blink of the bolt after it; one pose a step.
    const int steps = playOut();
    EXPECT_GE(steps, ErrorMotion::playMs / ErrorMotion::stepMs);
    EXPECT_LE(steps, (ErrorMotion::playMs + ErrorMotion::boltMs) / ErrorMotion::stepMs);
    EXPECT_EQ(poses.size(), steps);
    EXPECT_FALSE(motion->playing());
    EXPECT_DOUBLE_EQ(motion->bolt(), 1);
    // The values stay within their ranges on the way.
    EXPECT_GE(motion->wrenchTilt(), 0);
    EXPECT_LE(motion->wrenchTilt(), 35);
    EXPECT_LE(motion->floatY(), 0);
    EXPECT_GE(motion->floatY(), -4);

    // Seen again, it plays on from where it rests (no jump), and rests again.
    const qint64 rested = motion->time();
    motion->setActive(false);
    motion->setActive(true);
    ASSERT_TRUE(motion->playing());
    ticker->tick();
    EXPECT_EQ(motion->time(), rested + ErrorMotion::stepMs);
    EXPECT_GT(playOut(), 0);
    EXPECT_FALSE(motion->playing());
}

// A view that comes by itself (a placeholder taking a page's place once the service is found
// silent) stands still when nobody has touched the keyboard or the pointer for longer than a play;
// shown soon after an input it plays. A view shown in answer to the user plays whatever the time.
TEST_F(ErrorMotionTest, ComeByItselfLongAfterTheLastInputItStandsStill) {
    const double longAgo = ErrorMotion::playMs / 1000.0 + 1;
    struct Case {
        bool restsUnasked;
        double idleSeconds;
        bool plays;
    };
    for (const Case &c : {Case{true, longAgo, false}, Case{true, 1, true}, Case{false, longAgo, true}}) {
        SCOPED_TRACE(testing::Message() << c.restsUnasked << " " << c.idleSeconds);
        motion = std::make_unique<ErrorMotion>();
        motion->setRestsUnasked(c.restsUnasked);
        idle->seconds = c.idleSeconds;
        motion->setActive(true);
        EXPECT_EQ(motion->playing(), c.plays);
        EXPECT_DOUBLE_EQ(motion->bolt(), 1);
        if (c.plays)
            EXPECT_GT(playOut(), 0);
        EXPECT_FALSE(motion->playing());
        EXPECT_DOUBLE_EQ(motion->bolt(), 1);
    }
    // Resting unasked, it plays when it comes on screen again after an input.
    motion->setRestsUnasked(true);
    idle->seconds = longAgo;
    motion->setActive(false);
    motion->setActive(true);
    EXPECT_FALSE(motion->playing());
    idle->seconds = 0;
    motion->setActive(false);
    motion->setActive(true);
    EXPECT_TRUE(motion->playing());
}

TEST_F(ErrorMotionTest, HoldsStillOffScreenWithReducedMotionAndWithNobodyThere) {
    // Leaving the screen stops it at once, where it stands.
    motion->setActive(true);
    for (int i = 0; i < 5; ++i)
        ticker->tick();
    const qint64 at = motion->time();
    motion->setActive(false);
    EXPECT_FALSE(motion->playing());
    EXPECT_EQ(motion->time(), at);

    // Reduced motion: it does not play, and shows the lit pose.
    motion->setReduceMotion(true);
    motion->setActive(true);
    EXPECT_FALSE(motion->playing());
    EXPECT_DOUBLE_EQ(motion->bolt(), 1);
    // Asked for while it plays, it comes to rest at once.
    motion->setReduceMotion(false);
    ASSERT_TRUE(motion->playing());
    ticker->tick();
    motion->setReduceMotion(true);
    EXPECT_FALSE(motion->playing());
    EXPECT_DOUBLE_EQ(motion->bolt(), 1);
    motion->setReduceMotion(false);
    ASSERT_TRUE(motion->playing());

    // Nobody has touched the keyboard or the pointer for a while: the next step rests it, lit.
    ticker->tick();
    idle->seconds = UserPresence::awaySeconds + 1;
    ticker->tick();
    EXPECT_FALSE(motion->playing());
    EXPECT_DOUBLE_EQ(motion->bolt(), 1);

    // The screen locked: the step finds nobody there either.
    idle->seconds = 0;
    motion->setActive(false);
    motion->setActive(true);
    ASSERT_TRUE(motion->playing());
    session->lock(true);
    ticker->tick();
    EXPECT_FALSE(motion->playing());
    session->lock(false);
}

namespace {

class ShimmerMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserPresence::shared().setSources(idle, session);
        SteppedMotion::setTickerFactory([this] { return std::make_unique<StepTicker>(&ticker); });
        motion = std::make_unique<ShimmerMotion>();
    }
    void TearDown() override {
        motion.reset();
        SteppedMotion::setTickerFactory({});
        UserPresence::shared().setSources(nullptr, nullptr);
    }

    std::shared_ptr<FakePetIdle> idle = std::make_shared<FakePetIdle>();
    std::shared_ptr<FakePetSession> session = std::make_shared<FakePetSession>();
    StepTicker *ticker = nullptr;
    std::unique_ptr<ShimmerMotion> motion;
};

} // namespace

TEST_F(ShimmerMotionTest, SweepsInStepsForAFewSecondsThenRestsWithoutABand) {
    // Before it is shown no band is drawn.
    EXPECT_FALSE(motion->playing());
    EXPECT_FALSE(motion->sweeping());

    motion->setActive(true);
    ASSERT_TRUE(motion->playing());
    EXPECT_TRUE(motion->sweeping());
    EXPECT_EQ(ticker->interval, ShimmerMotion::stepMs);
    // The band crosses in even steps, from -1.5 to 1.5 over a sweep, and jumps back.
    const int perSweep = ShimmerMotion::sweepMs / ShimmerMotion::stepMs;
    QList<qreal> phases;
    for (int i = 0; i < perSweep + 1; ++i) {
        ticker->tick();
        phases << motion->phase();
    }
    EXPECT_NEAR(phases.first(), -1.5 + 3.0 / perSweep, 1e-9);
    EXPECT_NEAR(phases[perSweep - 2], 1.5 - 3.0 / perSweep, 1e-9);
    EXPECT_NEAR(phases[perSweep - 1], -1.5, 1e-9);
    EXPECT_TRUE(motion->sweeping());

    // It rests at the end of a sweep once it has played a few seconds: no band, no timer.
    int steps = perSweep + 1;
    while (ticker->running && steps < 1000) {
        ticker->tick();
        ++steps;
    }
    EXPECT_GE(steps * ShimmerMotion::stepMs, SteppedMotion::playMs);
    EXPECT_LE(steps * ShimmerMotion::stepMs, SteppedMotion::playMs + ShimmerMotion::sweepMs);
    EXPECT_FALSE(motion->playing());
    EXPECT_FALSE(motion->sweeping());

    // Shown again, it sweeps again.
    motion->setActive(false);
    motion->setActive(true);
    EXPECT_TRUE(motion->playing());
    EXPECT_TRUE(motion->sweeping());
}

TEST_F(ShimmerMotionTest, StandsStillWithNobodyThereAndWithReducedMotion) {
    motion->setActive(true);
    for (int i = 0; i < 3; ++i)
        ticker->tick();
    // Nobody has touched the keyboard or the pointer for a while: the next step rests it.
    idle->seconds = UserPresence::awaySeconds + 1;
    ticker->tick();
    EXPECT_FALSE(motion->playing());
    EXPECT_FALSE(motion->sweeping());

    // Reduced motion: it does not play, and draws no band.
    idle->seconds = 0;
    motion->setActive(false);
    motion->setReduceMotion(true);
    motion->setActive(true);
    EXPECT_FALSE(motion->playing());
    EXPECT_FALSE(motion->sweeping());
}

namespace {

class WaitMotionTest : public ShimmerMotionTest {};

} // namespace

// A spinner's turn, a ring's quarter arc, a row's sliding bar: a cycle in whole steps, played a few
// seconds and rested at the start of a cycle, where it also stands before it plays.
TEST_F(WaitMotionTest, GoesRoundInStepsThenRestsAtTheStartOfACycle) {
    WaitMotion wait;
    wait.setCycleMs(1000); // 14.3 steps: rounded up to 15
    EXPECT_EQ(wait.cycleMs(), 15 * WaitMotion::stepMs);
    EXPECT_DOUBLE_EQ(wait.angle(), 0);
    EXPECT_DOUBLE_EQ(wait.swing(), 0);

    wait.setActive(true);
    ASSERT_TRUE(wait.playing());
    EXPECT_EQ(ticker->interval, WaitMotion::stepMs);
    QList<qreal> angles, swings;
    for (int i = 0; i < 15; ++i) {
        ticker->tick();
        angles << wait.angle();
        swings << wait.swing();
    }
    EXPECT_NEAR(angles.first(), 24, 1e-9);
    EXPECT_NEAR(angles[13], 336, 1e-9);
    EXPECT_NEAR(angles.last(), 0, 1e-9);
    // There and back, eased: slow at both ends, furthest at the middle of the cycle.
    EXPECT_LT(swings.first(), 0.1);
    EXPECT_GT(*std::max_element(swings.begin(), swings.end()), 0.95);
    EXPECT_NEAR(swings.last(), 0, 1e-9);

    int steps = 15;
    while (ticker->running && steps < 1000) {
        ticker->tick();
        ++steps;
    }
    EXPECT_GE(steps * WaitMotion::stepMs, SteppedMotion::playMs);
    EXPECT_LE(steps * WaitMotion::stepMs, SteppedMotion::playMs + wait.cycleMs());
    EXPECT_FALSE(wait.playing());
    EXPECT_DOUBLE_EQ(wait.angle(), 0);

    // Nobody at the screen: shown again, it rests at its first step, back at the start.
    wait.setActive(false);
    wait.setActive(true);
    idle->seconds = UserPresence::awaySeconds + 1;
    ticker->tick();
    EXPECT_FALSE(wait.playing());
    EXPECT_DOUBLE_EQ(wait.angle(), 0);
}
