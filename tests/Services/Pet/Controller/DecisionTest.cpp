/*
 * Drives a PetController through single decisions and checks which state or scene comes out and
 * how the pet leaves it again. Each test makes a fresh PetFixture, sets the seconds since the last
 * input and the random draws, and then calls decide, or starts a nap, walk or scene directly. Time
 * moves only when the test advances the ticker, so timed steps can be checked on either side of
 * their moment. Draws are used up in the order the controller asks for them, so a test sets them
 * right before the decision they are meant for.
 */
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
    // 120 seconds already counts as drowsy, while 119 still leaves the pet idle.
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
    // The floating sleep marks run only while it sleeps; the same check after waking expects the
    // animation to be gone.
    EXPECT_TRUE(pet.stage().hasAnimation(pet.zeeLayers().first(), "float"));
    // Still for exactly 3 s: it sleeps on, looking again every 4 s.
    f.desk.idle->seconds = 3;
    f.ticker.advance(4);
    EXPECT_EQ(pet.state(), State::sleep);
    // Changing the input time does not wake the pet by itself. It wakes at its next look, which
    // the 4 seconds below reach.
    f.desk.idle->seconds = 0.5;
    f.ticker.advance(4);
    EXPECT_EQ(pet.state(), State::notice);
    EXPECT_EQ(pet.currentLoop(), pet.species().wake);
    EXPECT_FALSE(pet.stage().hasAnimation(pet.zeeLayers().first(), "float"));
    // 2.5 s after waking it decides again and idles.
    f.ticker.advance(2.5);
    EXPECT_EQ(pet.state(), State::idle);
}

TEST(PetDecisions, ASleepingPetsPictureChangesOnlyWhenItsBreathTurns) {
    // Kinds with a breath of two even frames, of two uneven ones, and none.
    for (const PetKind kind : {PetKind::zezoz, PetKind::peyk, PetKind::jeleh}) {
        const std::string name = PetKinds::rawValue(kind).toStdString();
        PetFixture f;
        PetController &pet = f.make(PetFixture::species(kind), PetFixture::quiet(), never);
        // Far above the 300 seconds that bring sleep, so the pet stays asleep for the whole
        // measurement.
        f.desk.idle->seconds = 100000;
        pet.decide();
        ASSERT_EQ(pet.state(), State::sleep) << name;
        f.ticker.advance(3);
        // settle returns the seconds until the next change. Moving there first makes the loop
        // measure whole intervals, not the rest of one already begun.
        f.ticker.advance(pet.stage().settle(true)); // on a change
        // The stage's next change, as the window's timer asks for it, over half a minute: never
        // continuous, and at most one picture a second.
        double elapsed = 0;
        int pictures = 0;
        while (elapsed < 30) {
            const double next = pet.stage().settle(true);
            // This also keeps the loop moving: with a wait of 0, elapsed would never grow.
            ASSERT_GE(next, 0.99) << name << " at " << elapsed << " s";
            ASSERT_GE(pet.stage().settle(false), 0.99) << name << " with a compositor";
            // The last wait is cut to end 1 ms past 30 seconds, so rounding cannot leave elapsed
            // just short of the end and add another picture.
            const double wait = std::min(next, 30 - elapsed + 0.001);
            f.ticker.advance(wait);
            elapsed += wait;
            ++pictures;
        }
        EXPECT_EQ(pet.state(), State::sleep) << name;
        // With waits of at least 0.99 s, 30 of them cover 29.7 s and the 31st finishes the half
        // minute.
        EXPECT_LE(pictures, 31) << name;
    }
}

TEST(PetDecisions, ANapOrderedFromTheMenuHoldsUntilAClick) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    pet.napNow();
    EXPECT_EQ(pet.state(), State::sleep);
    EXPECT_TRUE(pet.forcedNap());
    // Input this recent would wake an ordinary sleeper at its next 4-second look; a forced nap
    // must hold through two minutes of it.
    f.desk.idle->seconds = 0;
    f.ticker.advance(120);
    EXPECT_EQ(pet.state(), State::sleep);
    // A press and a release on the pet wake it and also clear the forced nap.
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
    // The height drops to 0 at once as a value, while the "move" animation checked next shows the
    // descent.
    EXPECT_EQ(pet.alt(), 0);
    EXPECT_TRUE(pet.stage().hasAnimation(pet.rigLayer(), "move"));
}

TEST(PetDecisions, RoamingPicksAFarEnoughTargetAndIdlesAfterTheWalk) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
    // Brings the pet to x = 300 and lets the walk finish, so the target of 310 is known to be too
    // near.
    pet.walk(300);
    f.ticker.advance(60);
    pet.startIdle();
    // Clock, talk and visits off: the only draws are the roaming chance (0.1 < 0.5) and the
    // target, 10 points away, which is replaced by the far (right) end.
    const double target = 310;
    // Inverts the mapping of a draw onto the lane, minX + draw × (maxX − minX), so that this draw
    // lands on 310.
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
    // x is already the destination when the walk begins; shownX follows the picture on its way.
    EXPECT_DOUBLE_EQ(pet.x(), pet.lane().maxX);
    // Without this, a leftover low draw could start another walk before the idle check.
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
    // A draw of 0.0 would pass the roaming chance, so the width of the lane is what keeps the pet
    // from walking.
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
    // Each beat returns the seconds until the next one, so the second beat would be due 1 second
    // after the first.
    pet.run(Scene{[](PetControl &) { return 1.0; },
                  [&](PetControl &) {
                      ++second;
                      return 1.0;
                  }});
    EXPECT_EQ(pet.state(), State::scene);
    // A nap cuts the scene short: its next beat never comes.
    pet.napNow();
    // Goes past the moment the second beat was due, so a beat left on the clock would be counted.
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
    // The first beat has already run when run returns: the new lane is pending, but lane() still
    // gives the old one.
    EXPECT_EQ(pet.lane(), old);
    EXPECT_EQ(pet.pendingLane(), high);
    EXPECT_TRUE(pet.facingRight()); // a transfer to the same x faces right
    f.ticker.advance(1.0);
    // The scene's end makes the pending lane the current one and clears it.
    EXPECT_EQ(pet.lane(), high);
    EXPECT_FALSE(pet.pendingLane());
}

TEST(PetDecisions, TheChaseTheBeeAndTheTrashVisitComeOnlyThroughTheirGates) {
    // Each case lets the pet live `after` seconds without anything firing, then makes one
    // decision with the given input time and draws. Talk, perching and quirks are off, so a scene
    // that is neither the chase nor the trash visit is the bee.
    struct Case {
        const char *name;
        int chase;
        int trash;
        // Seconds lived with no chance firing before the decision. For the bee, 299 is too early
        // and 301 is enough.
        double after;
        double input;
        // Seconds since the stored last visit; without a value nothing is stored, as before a
        // first visit.
        std::optional<double> lastTrashAgo;
        // Used in order, and a chance fires only on a draw below it: 0.099 starts the chase and
        // 0.1 does not. For the bee, 0.5 misses the chase and 0.0 then hits the bee.
        QList<double> draws;
        const char *plays;
    } cases[] = {
        {"a chase under its chance", 3, 0, 0, 10, {}, {0.099}, "chase"},
        {"a chase at its chance", 3, 0, 0, 10, {}, {0.1}, ""},
        {"no chase with input a minute ago", 3, 0, 0, 60, {}, {0.0}, ""},
        {"no bee in the first five minutes", 1, 0, 299, 10, {}, {0.5, 0.0, 0.999}, ""},
        {"the bee after five minutes, on the draw after the chase's",
         1,
         0,
         301,
         10,
         {},
         {0.5, 0.0, 0.999},
         "bee"},
        {"a first trash visit", 0, 1, 0, 10, {}, {0.079}, "trash"},
        {"a trash visit at its chance", 0, 1, 0, 10, {}, {0.08}, ""},
        {"a day after the last visit at level 1", 0, 1, 0, 10, 86400, {0.0}, ""},
        {"three hours after the last visit at level 2", 0, 2, 0, 10, 10801, {0.0}, "trash"},
        {"no trash visit with input a minute ago", 0, 2, 0, 60, {}, {0.0}, ""},
    };
    for (const Case &c : cases) {
        // Declared before the fixture, so it outlives the controller whose scenes write to it by
        // reference.
        QStringList played;
        PetFixture f;
        Species species = PetFixture::species();
        species.quirks.clear();
        species.chase = [&played] {
            played << "chase";
            // A single beat of 30 seconds keeps the scene running while the state is checked.
            return Scene{[](PetControl &) { return 30.0; }};
        };
        species.trash = [&played] {
            played << "trash";
            return Scene{[](PetControl &) { return 30.0; }};
        };
        PetOptions options = PetFixture::quiet();
        options.perching = false;
        options.chase = c.chase;
        options.trash = c.trash;
        if (c.lastTrashAgo)
            f.defaults->setValue(QString::fromLatin1(PetDefaults::lastTrash),
                                 (f.ticker.now() - *c.lastTrashAgo).toDateTime());
        PetController &pet = f.make(species, options, never);
        f.ticker.advance(c.after);
        // A scene begun during the wait would make the decision below meaningless, so the test
        // stops here.
        ASSERT_NE(pet.state(), State::scene) << c.name;
        f.desk.idle->seconds = c.input;
        f.draws(c.draws);
        pet.decide();
        const QString expected = QString::fromLatin1(c.plays);
        // The bee has no recording scene of its own, so it shows as a running scene that left
        // played empty.
        if (expected == QLatin1String("bee"))
            EXPECT_TRUE(played.isEmpty() && pet.state() == State::scene) << c.name;
        else if (expected.isEmpty())
            EXPECT_TRUE(played.isEmpty() && pet.state() != State::scene) << c.name;
        else
            EXPECT_EQ(played, QStringList{expected}) << c.name;
        const bool visited = expected == QLatin1String("trash");
        // A visit stores the current time as it starts. In the other cases the stored value is
        // absent or a day old, so it cannot equal now.
        EXPECT_EQ(f.defaults->value(QString::fromLatin1(PetDefaults::lastTrash)).toDateTime() ==
                      f.ticker.now().toDateTime(),
                  visited)
            << c.name;
    }
}

TEST(PetDecisions, ATrashVisitStaysOnTheLaneAndIsStoredForTheNext) {
    PetFixture f;
    PetOptions options = PetFixture::quiet();
    options.trash = 2;
    PetController &pet = f.make(PetFixture::species(), options, never);
    const Lane lane = pet.lane();
    // Taken before the decision because the clock moves on during the visit, and the stored time
    // must be its start.
    const PetDate visitAt = f.ticker.now();
    f.draws({0.0, 0.999});
    pet.decide();
    ASSERT_EQ(pet.state(), State::scene);
    f.draws(never);
    double lowest = pet.shownX();
    double highest = lowest;
    // At most 600 steps of 0.1 s, so a visit that never ends fails the check below instead of
    // hanging. The shown position is sampled at each step, since x alone would miss places passed
    // on the way.
    for (int i = 0; i < 600 && pet.state() == State::scene; ++i) {
        f.ticker.advance(0.1);
        lowest = std::min(lowest, pet.shownX());
        highest = std::max(highest, pet.shownX());
    }
    EXPECT_NE(pet.state(), State::scene) << "the visit ends";
    // The small margin allows for rounding in the animated position.
    EXPECT_GE(lowest, lane.minX - 1e-6);
    EXPECT_LE(highest, lane.maxX + 1e-6);
    EXPECT_EQ(f.defaults->value(QString::fromLatin1(PetDefaults::lastTrash)).toDateTime(),
              visitAt.toDateTime());
}
