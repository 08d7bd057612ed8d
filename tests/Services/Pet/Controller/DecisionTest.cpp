#include "PetFixture.h"

#include <gtest/gtest.h>

using State = PetController::State;

namespace {
// Draws that keep every chance-based choice from firing: no roaming, no quirk, no perch.
const QList<double> never{0.999};
} // namespace

TEST(PetDecisions, IdleTimeMakesThePetDrowsyThenSleepyAndInputWakesIt) {
    struct Case {
        double idle;
        State state;
    };
    for (const Case &c : QList<Case>{{300, State::sleep}, {120, State::drowsy}, {119, State::idle}}) {
        PetFixture f;
        PetController &pet = f.make(PetFixture::species(), {}, never);
        f.desk.idle->seconds = c.idle;
        pet.decide();
        EXPECT_EQ(pet.state(), c.state) << c.idle;
    }

    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    f.desk.idle->seconds = 300;
    pet.decide();
    ASSERT_EQ(pet.state(), State::sleep);
    EXPECT_TRUE(pet.stage().hasAnimation(pet.zeeLayers().first(), "float"));
    // Still for exactly 3 s: it sleeps on, looking again every 4 s.
    f.desk.idle->seconds = 3;
    f.ticker.advance(4);
    EXPECT_EQ(pet.state(), State::sleep);
    f.desk.idle->seconds = 0.5;
    f.ticker.advance(4);
    EXPECT_EQ(pet.state(), State::notice);
    EXPECT_EQ(pet.currentLoop(), pet.species().wake);
    EXPECT_FALSE(pet.stage().hasAnimation(pet.zeeLayers().first(), "float"));
    // 2.5 s after waking it decides again and idles.
    f.ticker.advance(2.5);
    EXPECT_EQ(pet.state(), State::idle);
}

TEST(PetDecisions, ANapOrderedFromTheMenuHoldsUntilAClick) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    pet.napNow();
    EXPECT_EQ(pet.state(), State::sleep);
    EXPECT_TRUE(pet.forcedNap());
    f.desk.idle->seconds = 0;
    f.ticker.advance(120);
    EXPECT_EQ(pet.state(), State::sleep);
    const QPointF p = f.onPet();
    pet.pressed(p, 1, f.global(p));
    pet.released(1);
    EXPECT_EQ(pet.state(), State::notice);
    EXPECT_FALSE(pet.forcedNap());
}

TEST(PetDecisions, AHoveringFlierComesDownWhenItFallsAsleep) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::peyk), {}, never);
    ASSERT_EQ(pet.alt(), 90);
    f.desk.idle->seconds = 400;
    pet.decide();
    EXPECT_EQ(pet.state(), State::sleep);
    EXPECT_EQ(pet.alt(), 0);
    EXPECT_TRUE(pet.stage().hasAnimation(pet.rigLayer(), "move"));
}

TEST(PetDecisions, RoamingPicksAFarEnoughTargetAndIdlesAfterTheWalk) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
    pet.walk(300);
    f.ticker.advance(60);
    pet.startIdle();
    // Clock, talk and visits off: the only draws are the roaming chance (0.1 < 0.5) and the
    // target, 10 points away, which is replaced by the far (right) end.
    const double target = 310;
    const double fraction = (target - pet.lane().minX) / (pet.lane().maxX - pet.lane().minX);
    PetOptions quiet = pet.options();
    quiet.talk = 0;
    quiet.chase = 0;
    quiet.trash = 0;
    quiet.perching = false;
    pet.setOptions(quiet);
    f.draws({0.1, fraction});
    pet.decide();
    EXPECT_EQ(pet.state(), State::walk);
    EXPECT_DOUBLE_EQ(pet.x(), pet.lane().maxX);
    f.draws(never);
    f.ticker.advance(60);
    EXPECT_EQ(pet.state(), State::idle);
}

TEST(PetDecisions, ALaneSixtyPointsWideOrLessNeverMakesAWalk) {
    PetFixture f;
    // A screen just wide enough for the pet and a 60-point lane.
    f.desk.screens->list = {
        PetScreenInfo{1, QRectF(0, 0, 56 + 60 + 32, 600), QRectF(0, 0, 56 + 60 + 32, 580)}};
    PetOptions quiet;
    quiet.talk = 0;
    quiet.chase = 0;
    quiet.trash = 0;
    quiet.perching = false;
    quiet.roaming = 2;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), quiet, {0.0});
    ASSERT_EQ(pet.lane().maxX - pet.lane().minX, 60);
    pet.decide();
    EXPECT_EQ(pet.state(), State::idle);
}

TEST(PetDecisions, AnEmptySceneEndsAtOnceAndANapCutsAWaitingSceneShort) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    pet.run({});
    EXPECT_EQ(pet.state(), State::idle);

    int second = 0;
    pet.run(Scene{[](PetControl &) { return 1.0; },
                  [&](PetControl &) {
                      ++second;
                      return 1.0;
                  }});
    EXPECT_EQ(pet.state(), State::scene);
    // A nap cuts the scene short: its next beat never comes.
    pet.napNow();
    f.ticker.advance(1.5);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(pet.state(), State::sleep);
}

TEST(PetDecisions, AfterATransferThePetIsDrawnOnTheNewLaneButKeepsTheOldUntilTheSceneEnds) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
    const Lane old = pet.lane();
    const Lane high{Lane::Kind::window, 42, 500, 300, 700};
    pet.run(Scene{[&](PetControl &) { return pet.transfer(high, pet.x(), 0, 50, 0.6); },
                  [](PetControl &) { return 0.3; }});
    EXPECT_EQ(pet.lane(), old);
    EXPECT_EQ(pet.pendingLane(), high);
    EXPECT_TRUE(pet.facingRight()); // a transfer to the same x faces right
    f.ticker.advance(1.0);
    EXPECT_EQ(pet.lane(), high);
    EXPECT_FALSE(pet.pendingLane());
}
