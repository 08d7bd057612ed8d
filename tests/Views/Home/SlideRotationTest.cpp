// The banner and hero sliders' index and automatic advance, on a clock the test moves.

#include "Views/Home/SlideRotation.h"

#include "FakePetDesktop.h"
#include "HomeTestSupport.h"
#include "Services/UserPresence.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using hometest::ManualClock;

namespace {

// A slider on screen with `count` slides.
void show(SlideRotation &r, int count, SlideRotation::Style style = SlideRotation::Style::Banner) {
    r.setStyle(style);
    r.setCount(count);
    r.setActive(true);
}

} // namespace

TEST(BannerRotation, AdvancesEverySevenSecondsAndWraps) {
    ManualClock clock;
    SlideRotation r;
    show(r, 3);
    clock.advance(6999);
    EXPECT_EQ(r.index(), 0);
    clock.advance(1);
    EXPECT_EQ(r.index(), 1);
    clock.advance(14000);
    EXPECT_EQ(r.index(), 0);
}

TEST(BannerRotation, ArrowsAndDotsWrapWithoutRestartingTheWait) {
    ManualClock clock;
    SlideRotation r;
    show(r, 3);
    r.previous();
    EXPECT_EQ(r.index(), 2);
    r.next();
    EXPECT_EQ(r.index(), 0);
    clock.advance(5000);
    r.select(2);
    EXPECT_EQ(r.index(), 2);
    r.select(3); // no such dot
    EXPECT_EQ(r.index(), 2);
    // The step falls due 7 s after the slider came on screen, 2 s after the click.
    clock.advance(2000);
    EXPECT_EQ(r.index(), 0);
}

TEST(BannerRotation, NoAdvanceWithOneSlideOrReducedMotion) {
    ManualClock clock;
    SlideRotation one;
    show(one, 1);
    EXPECT_FALSE(one.advancing());
    clock.advance(30000);
    EXPECT_EQ(one.index(), 0);

    SlideRotation calm;
    calm.setReduceMotion(true);
    show(calm, 3);
    EXPECT_FALSE(calm.advancing());
    clock.advance(30000);
    EXPECT_EQ(calm.index(), 0);
    calm.next(); // the arrows still work
    EXPECT_EQ(calm.index(), 1);

    // Read when the advance starts: turning it on later does not stop a running one.
    SlideRotation running;
    show(running, 3);
    running.setReduceMotion(true);
    clock.advance(7000);
    EXPECT_EQ(running.index(), 1);
}

TEST(BannerRotation, HoverSkipsTheStepsThatFallDue) {
    ManualClock clock;
    SlideRotation r;
    show(r, 3);
    clock.advance(1000);
    r.setHovered(true);
    clock.advance(20000); // steps at 7, 14 and 21 s are skipped
    EXPECT_EQ(r.index(), 0);
    r.setHovered(false);
    clock.advance(6999); // the next step is the next one of the rhythm, at 28 s
    EXPECT_EQ(r.index(), 0);
    clock.advance(1);
    EXPECT_EQ(r.index(), 1);
}

// The keyboard's focus on the slider holds it as the pointer does: no step falls while a
// listener stands on a banner, the arrows still turn it, and the rhythm goes on once the focus
// has left.
TEST(BannerRotation, FocusSkipsTheStepsThatFallDue) {
    ManualClock clock;
    SlideRotation r;
    show(r, 3);
    clock.advance(1000);
    r.setFocused(true);
    clock.advance(34000); // steps at 7, 14, 21, 28 and 35 s are skipped
    EXPECT_EQ(r.index(), 0);
    r.next();
    EXPECT_EQ(r.index(), 1);
    clock.advance(7000); // and the one at 42 s
    EXPECT_EQ(r.index(), 1);
    r.setFocused(false);
    clock.advance(6999); // the next is the one at 49 s
    EXPECT_EQ(r.index(), 1);
    clock.advance(1);
    EXPECT_EQ(r.index(), 2);
}

TEST(BannerRotation, ChangedSlideCountStartsAFreshWaitAndKeepsTheIndexInRange) {
    ManualClock clock;
    SlideRotation r;
    show(r, 4);
    r.select(3);
    clock.advance(5000);
    QSignalSpy indexChanges(&r, &SlideRotation::indexChanged);
    r.setCount(2);
    EXPECT_EQ(r.index(), 1); // back on the last slide there is
    EXPECT_EQ(indexChanges.count(), 1);
    clock.advance(6999); // a fresh 7 s wait from the change
    EXPECT_EQ(r.index(), 1);
    clock.advance(1);
    EXPECT_EQ(r.index(), 0);

    r.setCount(0);
    EXPECT_EQ(r.index(), 0);
    EXPECT_FALSE(r.advancing());
    r.next(); // nothing to step through
    EXPECT_EQ(r.index(), 0);
}

TEST(BannerRotation, RunsOnlyOnScreen) {
    ManualClock clock;
    SlideRotation r;
    r.setCount(3);
    clock.advance(10000);
    EXPECT_EQ(r.index(), 0);
    r.setActive(true);
    clock.advance(7000);
    EXPECT_EQ(r.index(), 1);
    r.setActive(false);
    clock.advance(30000);
    EXPECT_EQ(r.index(), 1);
    r.setActive(true); // on screen again: a fresh wait
    clock.advance(6999);
    EXPECT_EQ(r.index(), 1);
    clock.advance(1);
    EXPECT_EQ(r.index(), 2);
}

// Nobody at the screen (idle for two minutes, or the screen locked): both kinds of slider skip
// the steps that fall due, and go on with the rhythm once someone is back.
TEST(BannerRotation, StepsWaitWhileNobodyIsAtTheScreen) {
    ManualClock clock;
    auto idle = std::make_shared<FakePetIdle>();
    auto session = std::make_shared<FakePetSession>();
    UserPresence::shared().setSources(idle, session);
    SlideRotation banner;
    show(banner, 3);
    SlideRotation hero;
    show(hero, 3, SlideRotation::Style::Hero);
    idle->seconds = UserPresence::awaySeconds;
    clock.advance(21000);
    EXPECT_EQ(banner.index(), 0);
    EXPECT_EQ(hero.index(), 0);
    idle->seconds = UserPresence::awaySeconds - 1;
    clock.advance(7000); // banner at 28 s, hero at 25 s
    EXPECT_EQ(banner.index(), 1);
    EXPECT_EQ(hero.index(), 1);
    session->lock(true);
    idle->seconds = 0;
    EXPECT_TRUE(UserPresence::shared().away());
    clock.advance(7000);
    EXPECT_EQ(banner.index(), 1);
    EXPECT_EQ(hero.index(), 1);
    session->lock(false);
    EXPECT_FALSE(UserPresence::shared().away());
    clock.advance(7000);
    EXPECT_EQ(banner.index(), 2);
    UserPresence::shared().setSources(nullptr, nullptr);
}

TEST(HeroRotation, AdvancesEveryFiveSecondsWithTheCountItStartedWith) {
    ManualClock clock;
    SlideRotation r;
    show(r, 10, SlideRotation::Style::Hero);
    clock.advance(5000 * 9);
    EXPECT_EQ(r.index(), 9);
    clock.advance(5000);
    EXPECT_EQ(r.index(), 0);

    // Fewer slides while it runs: it goes on counting to ten; the slide shown wraps.
    r.select(3);
    r.setCount(4);
    EXPECT_EQ(r.index(), 3);
    clock.advance(5000);
    EXPECT_EQ(r.index(), 4);
    EXPECT_EQ(r.shownIndex(), 0);
    // Coming on screen again starts counting with the slides there are now.
    r.setActive(false);
    r.setActive(true);
    clock.advance(5000);
    EXPECT_EQ(r.index(), 1);
}

TEST(HeroRotation, OneSlideNeverMovesAndHoverDoesNotStopIt) {
    ManualClock clock;
    SlideRotation one;
    show(one, 1, SlideRotation::Style::Hero);
    clock.advance(20000);
    EXPECT_EQ(one.index(), 0);
    EXPECT_FALSE(one.advancing());

    SlideRotation r;
    show(r, 3, SlideRotation::Style::Hero);
    r.setHovered(true);
    r.setReduceMotion(true);
    clock.advance(5000);
    EXPECT_EQ(r.index(), 1);
    // Leaving and coming back leaves exactly one advance running.
    r.setActive(false);
    r.setActive(true);
    r.setActive(false);
    r.setActive(true);
    clock.advance(5000);
    EXPECT_EQ(r.index(), 2);
}

namespace {

// The eased (in-out quadratic) progress after each step of a fade but the last.
constexpr double easedSteps[] = {0.02, 0.08, 0.18, 0.32, 0.5, 0.68, 0.82, 0.92, 0.98};

// Moves the clock on step by step through a fade of `fadeMs`, checking the eased progress.
void expectSteppedFade(ManualClock &clock, SlideRotation &r, int fadeMs, int previous) {
    const int stepMs = fadeMs / SlideRotation::fadeSteps;
    EXPECT_EQ(r.previousIndex(), previous);
    EXPECT_EQ(r.transition(), 0);
    for (double expected : easedSteps) {
        clock.advance(stepMs - 1);
        const double before = r.transition();
        clock.advance(1);
        EXPECT_LT(before, expected);
        EXPECT_NEAR(r.transition(), expected, 1e-9);
        EXPECT_EQ(r.previousIndex(), previous);
    }
    clock.advance(stepMs);
    EXPECT_EQ(r.transition(), 1);
    EXPECT_EQ(r.previousIndex(), -1);
}

} // namespace

// A change of slide fades in a fixed number of eased steps over the fade's time, the replaced
// slide named until the end; the views change (and draw) once per step, never in between.
TEST(SlideFade, StepsThroughAnEasedFadeAndEndsWhole) {
    ManualClock clock;
    SlideRotation banner;
    show(banner, 3);
    EXPECT_EQ(banner.transition(), 1);
    EXPECT_EQ(banner.previousIndex(), -1);
    QSignalSpy changes(&banner, &SlideRotation::transitionChanged);
    clock.advance(7000);
    ASSERT_EQ(banner.index(), 1);
    expectSteppedFade(clock, banner, SlideRotation::bannerFadeMs, 0);
    EXPECT_EQ(changes.count(), SlideRotation::fadeSteps + 1);
    clock.advance(6000); // nothing moves between turns
    EXPECT_EQ(changes.count(), SlideRotation::fadeSteps + 1);

    // An arrow fades too; so does a hero, in its own time, naming the replaced slide also as
    // the slide shown.
    banner.previous();
    expectSteppedFade(clock, banner, SlideRotation::bannerFadeMs, 1);

    SlideRotation hero;
    show(hero, 10, SlideRotation::Style::Hero);
    hero.select(9);
    clock.advance(SlideRotation::heroFadeMs);
    hero.setCount(4); // shows slide 1 of 4; the wait goes on
    clock.advance(5000 - SlideRotation::heroFadeMs);
    ASSERT_EQ(hero.index(), 0);
    EXPECT_EQ(hero.previousShownIndex(), 1);
    expectSteppedFade(clock, hero, SlideRotation::heroFadeMs, 9);
}

// A change while a slide fades in starts over from the slide coming in, now whole beneath the
// next one.
TEST(SlideFade, AChangeMidFadeStartsOverFromTheSlideComingIn) {
    ManualClock clock;
    SlideRotation r;
    show(r, 4);
    r.next();
    clock.advance(5 * 45);
    EXPECT_NEAR(r.transition(), 0.5, 1e-9);
    r.select(3);
    expectSteppedFade(clock, r, SlideRotation::bannerFadeMs, 1);
}

// With reduced motion, off screen or with other slides, a change is whole at once and a running
// fade ends.
TEST(SlideFade, ReducedMotionOffScreenAndNewSlidesChangeAtOnce) {
    ManualClock clock;
    const auto whole = [](const SlideRotation &r) { return r.transition() == 1 && r.previousIndex() == -1; };
    const auto midFade = [&clock](SlideRotation &r) {
        r.next();
        clock.advance(100);
        ASSERT_GT(r.transition(), 0);
        ASSERT_LT(r.transition(), 1);
    };

    SlideRotation calm;
    calm.setReduceMotion(true);
    show(calm, 3);
    QSignalSpy changes(&calm, &SlideRotation::transitionChanged);
    calm.next();
    EXPECT_EQ(calm.index(), 1);
    EXPECT_TRUE(whole(calm));
    EXPECT_EQ(changes.count(), 0);
    calm.setReduceMotion(false);
    midFade(calm);
    calm.setReduceMotion(true);
    EXPECT_TRUE(whole(calm));

    SlideRotation hero; // the hero's advance goes on with reduced motion; its fade does not
    show(hero, 3, SlideRotation::Style::Hero);
    hero.setReduceMotion(true);
    clock.advance(5000);
    EXPECT_EQ(hero.index(), 1);
    EXPECT_TRUE(whole(hero));

    SlideRotation away;
    away.setCount(3);
    away.next();
    EXPECT_TRUE(whole(away));
    away.setActive(true);
    midFade(away);
    away.setActive(false);
    EXPECT_TRUE(whole(away));

    SlideRotation fewer;
    show(fewer, 3);
    midFade(fewer);
    fewer.setCount(2);
    EXPECT_TRUE(whole(fewer));
    EXPECT_EQ(fewer.index(), 1);
}
