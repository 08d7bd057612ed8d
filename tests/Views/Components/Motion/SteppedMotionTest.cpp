// What a view draws in motion (the error view's drawing, a loading shape's band) moves in steps
// for a few seconds when it comes on screen, then rests; never off screen, with reduced motion or
// with nobody at the screen. What shows a wait goes on after its play, a step a second, and says
// in words what it awaits.

#include "FakePetDesktop.h"
#include "Services/UserPresence.h"
#include "Views/Components/Motion/ErrorMotion.h"
#include "Views/Components/Motion/ShimmerMotion.h"
#include "Views/Components/Motion/WaitMotion.h"

#include <QSignalSpy>

#include <algorithm>
#include <cmath>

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

TEST_F(ShimmerMotionTest, SweepsInStepsForAFewSecondsThenAQuarterSweepASecond) {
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

    // A few seconds on it says in words what is awaited.
    int steps = perSweep + 1;
    while (!motion->longWait() && steps < 1000) {
        ticker->tick();
        ++steps;
    }
    EXPECT_GE(steps * ShimmerMotion::stepMs, SteppedMotion::wordsAfterMs);
    EXPECT_LT(steps * ShimmerMotion::stepMs, SteppedMotion::wordsAfterMs + ShimmerMotion::stepMs);

    // The play ends between two sweeps; the wait goes on, in the frames of every wait, a quarter of
    // a sweep a step: a band every second but one in four, each in another place.
    while (!motion->slow() && steps < 1000) {
        ticker->tick();
        ++steps;
    }
    EXPECT_GE(steps * ShimmerMotion::stepMs, SteppedMotion::playMs);
    EXPECT_LE(steps * ShimmerMotion::stepMs, SteppedMotion::playMs + ShimmerMotion::sweepMs);
    EXPECT_TRUE(motion->playing());
    EXPECT_FALSE(motion->sweeping());
    EXPECT_EQ(ticker->interval, WaitMotion::slowStepMs);
    QList<qreal> slowPhases;
    for (int i = 0; i < 4; ++i) {
        ticker->tick();
        slowPhases << (motion->sweeping() ? motion->phase() : qreal(99));
    }
    EXPECT_EQ(slowPhases, (QList<qreal>{-0.75, 0, 0.75, 99}));
    EXPECT_TRUE(motion->longWait());

    // Shown again, it is a new wait: it sweeps again, and the words wait again.
    motion->setActive(false);
    motion->setActive(true);
    EXPECT_TRUE(motion->playing());
    EXPECT_TRUE(motion->sweeping());
    EXPECT_FALSE(motion->longWait());
    EXPECT_EQ(ticker->interval, ShimmerMotion::stepMs);
}

TEST_F(ShimmerMotionTest, StandsStillWithNobodyThereAndWithReducedMotion) {
    motion->setActive(true);
    for (int i = 0; i < 3; ++i)
        ticker->tick();
    // Nobody has touched the keyboard or the pointer for a while: the next step stands it between
    // two sweeps, with the words; it only looks at the slow steps whether someone came back.
    idle->seconds = UserPresence::awaySeconds + 1;
    ticker->tick();
    EXPECT_FALSE(motion->sweeping());
    EXPECT_TRUE(motion->longWait());
    EXPECT_EQ(ticker->interval, WaitMotion::slowStepMs);
    for (int i = 0; i < 5; ++i)
        ticker->tick();
    EXPECT_FALSE(motion->sweeping());
    EXPECT_NEAR(motion->phase(), -1.5, 1e-9);
    // Back: the band moves again.
    idle->seconds = 0;
    ticker->tick();
    EXPECT_TRUE(motion->sweeping());

    // Reduced motion: it does not play, draws no band, and says what it waits for at once.
    motion->setActive(false);
    motion->setReduceMotion(true);
    motion->setActive(true);
    EXPECT_FALSE(motion->playing());
    EXPECT_FALSE(motion->sweeping());
    EXPECT_TRUE(motion->longWait());
}

namespace {

class WaitMotionTest : public ShimmerMotionTest {};

} // namespace

// A spinner's turn, a ring's quarter arc, a row's sliding bar: a cycle in whole steps, played a few
// seconds from the start of a cycle, where it also stands before it plays; then, while the wait
// lasts, a step a second, each a visible change; after a few seconds, words.
TEST_F(WaitMotionTest, GoesRoundInStepsThenAStepASecondAndSaysWhatItAwaits) {
    WaitMotion wait;
    wait.setCycleMs(1000); // 14.3 steps: rounded up to 15
    EXPECT_EQ(wait.cycleMs(), 15 * WaitMotion::stepMs);
    EXPECT_DOUBLE_EQ(wait.angle(), 0);
    // The bar stands in the middle of its track, not at an end where progress would begin.
    EXPECT_DOUBLE_EQ(wait.swing(), 0.5);

    wait.setActive(true);
    ASSERT_TRUE(wait.playing());
    EXPECT_FALSE(wait.longWait());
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
    // There and back at an even pace, reaching both ends: no step stands where the one before did.
    EXPECT_NEAR(*std::max_element(swings.begin(), swings.end()), 1, 0.07);
    EXPECT_NEAR(*std::min_element(swings.begin(), swings.end()), 0, 0.07);
    for (int i = 1; i < swings.size(); ++i) {
        EXPECT_GE(std::abs(swings[i] - swings[i - 1]), 1.0 / 15 - 1e-9) << i;
        EXPECT_LE(std::abs(swings[i] - swings[i - 1]), 2.0 / 15 + 1e-9) << i;
    }

    // Words come after a few seconds of the wait, not before.
    int steps = 15;
    while (!wait.longWait() && steps < 1000) {
        ticker->tick();
        ++steps;
    }
    EXPECT_EQ(steps, (SteppedMotion::wordsAfterMs + WaitMotion::stepMs - 1) / WaitMotion::stepMs);
    // The play ends at the start of a cycle; the wait goes on in slow steps, never resting.
    while (ticker->interval == WaitMotion::stepMs && steps < 1000) {
        ticker->tick();
        ++steps;
    }
    EXPECT_GE(steps * WaitMotion::stepMs, SteppedMotion::playMs);
    EXPECT_LE(steps * WaitMotion::stepMs, SteppedMotion::playMs + wait.cycleMs());
    EXPECT_DOUBLE_EQ(wait.angle(), 0);
    EXPECT_TRUE(wait.playing());
    EXPECT_TRUE(wait.slow());
    EXPECT_EQ(ticker->interval, WaitMotion::slowStepMs);
    EXPECT_LE(WaitMotion::slowStepMs, 1000);
    for (int i = 0; i < 40; ++i) {
        const qreal before = wait.angle();
        ticker->tick();
        EXPECT_NE(wait.angle(), before) << i;
        EXPECT_TRUE(wait.playing());
    }
    EXPECT_TRUE(wait.longWait());

    // Off screen it stops where it stands; a showing again is a new wait: a play, no words yet.
    wait.setActive(false);
    EXPECT_FALSE(wait.playing());
    wait.setActive(true);
    EXPECT_EQ(ticker->interval, WaitMotion::stepMs);
    EXPECT_FALSE(wait.slow());
    EXPECT_FALSE(wait.longWait());
}

// With reduced motion it stands at the start of its cycle and says what it awaits at once; with
// nobody at the screen it stands the same way at its next step, and only looks, a step a second,
// whether someone came back, then goes on in slow steps.
TEST_F(WaitMotionTest, StandsStillAndSaysItWithReducedMotionOrNobodyThere) {
    WaitMotion wait;
    wait.setCycleMs(840);
    wait.setReduceMotion(true);
    wait.setActive(true);
    EXPECT_FALSE(wait.playing());
    EXPECT_TRUE(wait.longWait());
    EXPECT_DOUBLE_EQ(wait.angle(), 0);
    EXPECT_DOUBLE_EQ(wait.swing(), 0.5);

    wait.setReduceMotion(false);
    ASSERT_TRUE(wait.playing());
    for (int i = 0; i < 5; ++i)
        ticker->tick();
    ASSERT_NE(wait.angle(), 0);
    EXPECT_FALSE(wait.longWait());
    idle->seconds = UserPresence::awaySeconds + 1;
    QSignalSpy poses(&wait, &WaitMotion::poseChanged);
    ticker->tick();
    EXPECT_DOUBLE_EQ(wait.angle(), 0);
    EXPECT_TRUE(wait.longWait());
    EXPECT_EQ(ticker->interval, WaitMotion::slowStepMs);
    poses.clear();
    for (int i = 0; i < 10; ++i)
        ticker->tick();
    EXPECT_EQ(poses.size(), 0) << "moves with nobody at the screen";
    // The screen locked: the same.
    idle->seconds = 0;
    session->lock(true);
    ticker->tick();
    EXPECT_EQ(poses.size(), 0);
    session->lock(false);

    // Someone came back: the next slow step moves it, and so on, with no fresh play.
    ticker->tick();
    EXPECT_EQ(poses.size(), 1);
    EXPECT_EQ(ticker->interval, WaitMotion::slowStepMs);
    EXPECT_TRUE(wait.longWait());
}

// A view whose every showing is one wait (a download's attempts, each coming back to connecting)
// plays in full only once: shown again, it goes on where it was, in slow steps once the play is
// over, its words kept. Other views start a new wait at each showing.
TEST_F(WaitMotionTest, TheSameWaitShownAgainGoesOnWithoutAFreshPlay) {
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "same wait" : "new wait");
        WaitMotion wait;
        wait.setSameWait(same);
        wait.setActive(true);
        // Hidden half way through its play and shown again: the play goes on, it does not start over.
        for (int i = 0; i < 30; ++i)
            ticker->tick();
        wait.setActive(false);
        wait.setActive(true);
        int steps = 0;
        while (ticker->interval == WaitMotion::stepMs && steps < 1000) {
            ticker->tick();
            ++steps;
        }
        const int fullPlay = SteppedMotion::playMs / WaitMotion::stepMs;
        if (same)
            EXPECT_LT(steps, fullPlay - 20);
        else
            EXPECT_GE(steps, fullPlay);
        ASSERT_TRUE(wait.slow());
        ASSERT_TRUE(wait.longWait());

        // Shown again after the play: slow steps at once and the words kept, or a new play.
        wait.setActive(false);
        wait.setActive(true);
        EXPECT_TRUE(wait.playing());
        EXPECT_EQ(wait.slow(), same);
        EXPECT_EQ(ticker->interval, same ? WaitMotion::slowStepMs : WaitMotion::stepMs);
        EXPECT_EQ(wait.longWait(), same);
    }
}
