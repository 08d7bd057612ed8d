// Shared scenes, the bee, the effects and a few species scenes, driven on a recording controller.

#include "RecordingPetControl.h"
#include "Services/Pet/PetRandom.h"
#include "Services/Pet/Species/PetEffects.h"
#include "Services/Pet/Species/SceneRules.h"
#include "Services/Pet/Species/SceneRunner.h"
#include "Services/Pet/Species/Species.h"

#include <gtest/gtest.h>

namespace {
// A pet of one kind on a known lane, with a runner and a log that ties recorded calls to scene
// steps. Tests start a scene, move the clock by hand and then read pet's calls. Members are
// initialised in declared order, so species and clock must stay ahead of pet, and pet ahead of
// runner.
struct Stage {
    // The default lane runs from 0 to 1000, which is what the ends and middles in the tests below
    // are measured against.
    explicit Stage(PetKind kind, double x = 500, Lane lane = {Lane::Kind::floor, std::nullopt, 100, 0, 1000})
        : species(Species::record(kind))
        , pet(clock, species.size, species.head)
        , runner(pet, clock) {
        pet.setLane(lane);
        pet.setX(x);
        pet.setSpeed(species.speed);
        pet.setHanging(species.movement == Movement::hang);
    }

    // Runs the scene, recording when each step starts.
    void run(const Scene &scene) {
        // Each step is wrapped in one that notes the time and the number of calls so far, then
        // runs the original and passes its wait on unchanged. The step is captured by value
        // because the scene is often a temporary that is gone before later steps run.
        Scene timed;
        for (const PetStep &step : scene) {
            timed.append([this, step](PetControl &p) {
                starts.append(clock.now());
                callsAtStep.append(int(pet.calls.size()));
                return step(p);
            });
        }
        // No announcement is handed over here. A test that needs the runner to settle one has to
        // call runner.run itself.
        runner.run(timed);
    }
    // The calls made by step i.
    QList<RecordingPetControl::Call> stepCalls(int i) const {
        // Step i's calls run from its own mark to the next step's. For the latest step started
        // there is no next mark, so the slice reaches the end of the recording and includes
        // whatever the ending added. Ask only for steps that have started: for a later index
        // value() gives 0 and the slice becomes the whole recording.
        const int from = callsAtStep.value(i);
        const int to = i + 1 < callsAtStep.size() ? callsAtStep.at(i + 1) : int(pet.calls.size());
        return pet.calls.mid(from, to - from);
    }

    Species species;
    ManualPetTimer clock;
    RecordingPetControl pet;
    SceneRunner runner;
    QList<double> starts;
    QList<int> callsAtStep;
};

// Filters a slice such as stepCalls gives, in recorded order. The control's own callsOf looks
// through the entire recording.
QList<RecordingPetControl::Call> only(const QList<RecordingPetControl::Call> &calls, const QString &op) {
    QList<RecordingPetControl::Call> out;
    for (const auto &c : calls) {
        if (c.op == op) {
            out.append(c);
        }
    }
    return out;
}
} // namespace

TEST(SharedScenes, ARemarkShowsForItsReadingTimeAndWaitsAMomentLonger) {
    // The two lengths are the ones whose reading times the runner tests pin. Repeating one plain
    // letter makes the string length equal the number of characters a reader sees.
    for (const auto &[length, shown] : {std::pair{10, 4.5}, std::pair{30, 5.8}}) {
        Stage stage(PetKind::zezoz);
        stage.run(stage.species.remark(QString(length, QChar(0x0628)), stage.species.happy));
        const auto says = stage.pet.callsOf("say");
        ASSERT_EQ(says.size(), 1);
        EXPECT_NEAR(says[0].n[0], shown, 1e-9);
        EXPECT_TRUE(says[0].flag) << "comic";
        EXPECT_EQ(stage.pet.callsOf("play").first().loop, stage.species.happy);
        // The interval last armed is the remark's own wait: 4.8 s for the short text and 6.1 s for
        // the long one. The extra 0.3 s keeps the scene from ending while the bubble is still up.
        EXPECT_NEAR(stage.clock.lastInterval(), shown + 0.3, 1e-9);
    }
}

TEST(SharedScenes, DraggingDuringAPanicStopsItWithoutTheCrouch) {
    Stage stage(PetKind::hapoo);
    stage.run(stage.species.panic("وای!"));
    // One second in, the panic is still under way, so the ending comes from outside and not from
    // the last step.
    stage.clock.advance(1.0);
    stage.runner.end();
    EXPECT_FALSE(stage.pet.rigAnimations.contains("wobble"));
    // Enough time for any step still pending to run and give itself away by playing the crouch
    // loop.
    stage.clock.advance(30);
    for (const auto &call : stage.pet.callsOf("play")) {
        EXPECT_NE(call.loop, stage.species.crouch);
    }
}

TEST(SharedScenes, LaunchCheer) {
    {
        Stage stage(PetKind::zezoz);
        // With no position to run to, the cheer happens on the spot, hence no walk.
        const Scene scene = stage.species.launchCheer(std::nullopt, 40);
        stage.run(scene);
        EXPECT_TRUE(stage.pet.callsOf("walk").isEmpty());
        ASSERT_FALSE(stage.pet.callsOf("say").isEmpty());
        const QStringList launching = stage.species.talk().launching;
        // The clock has not moved yet, so the first line has to come from the first step.
        EXPECT_EQ(stage.pet.callsOf("say").first().s, launching.at(0));
        stage.clock.advance(120);
        QStringList said;
        for (const auto &call : stage.pet.callsOf("say")) {
            said.append(call.s);
        }
        // A cheer of 40 s has room for four lines but the list is used from the start again after
        // the third, so the fourth repeats the first.
        EXPECT_EQ(said, (QStringList{launching[0], launching[1], launching[2], launching[0]}));
        // Seven exclamation marks, one each even round, each living 1 s.
        const auto marks = stage.pet.callsOf("prop");
        EXPECT_EQ(marks.size(), 7);
        EXPECT_EQ(marks.first().lifetime, 1.0);
    }
    {
        Stage sloth(PetKind::tanbal);
        EXPECT_EQ(sloth.species.launchCheer(std::nullopt, 30).size(), 3);
        // A position to go to adds exactly one step to the sloth's cheer. The scenes are counted
        // here, not run.
        EXPECT_EQ(sloth.species.launchCheer(200, 30).size(), 4);
        Stage dog(PetKind::hapoo);
        const Scene cheer = dog.species.launchCheer(320, 40);
        dog.run(cheer);
        const auto walks = dog.pet.callsOf("walk");
        ASSERT_EQ(walks.size(), 1);
        // The walk's first number is its target, so the dog goes to the very position it was
        // given.
        EXPECT_DOUBLE_EQ(walks[0].n[0], 320);
        EXPECT_DOUBLE_EQ(walks[0].n[1], 300);
    }
}

TEST(SharedScenes, TheDronesBounceBeatsChangeOnlyItsAltitude) {
    Stage stage(PetKind::peyk, 400);
    stage.run(stage.species.bounceBeats(40));
    stage.clock.advance(30);
    const auto walks = stage.pet.callsOf("walk");
    // The drone does its beats as walks to the x it already has, 400, alternating between
    // altitudes 70 and 6. A change in x would show up as drift along the lane.
    ASSERT_EQ(walks.size(), 4);
    const double alts[] = {70, 6, 70, 6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(walks[i].n[0], 400);
        EXPECT_DOUBLE_EQ(walks[i].n[2], alts[i]);
    }
    EXPECT_FALSE(stage.pet.facingRight());
}

TEST(SharedScenes, TheDonkeysBeatsTiltThreeTimesWithTwoHops) {
    Stage stage(PetKind::donkey);
    const Scene beats = stage.species.bounceBeats(40);
    // The eight steps match the calls counted below: six poses and two leaps.
    ASSERT_EQ(beats.size(), 8);
    stage.run(beats);
    stage.clock.advance(30);
    const auto leaps = stage.pet.callsOf("leap");
    ASSERT_EQ(leaps.size(), 2);
    EXPECT_DOUBLE_EQ(leaps[0].n[1], 40);
    // The second hop is a tenth higher than the 40 asked for.
    EXPECT_DOUBLE_EQ(leaps[1].n[1], 44);
    // Three tilts make six poses, as each one is taken and then undone.
    EXPECT_EQ(only(stage.pet.callsOf("pose"), "pose").size(), 6);
}

TEST(SharedScenes, LaunchOutcomes) {
    Stage stage(PetKind::cow, 600);
    stage.run(stage.species.launchOpened(300));
    stage.clock.advance(30);
    EXPECT_EQ(stage.pet.callsOf("hearts").size(), 1);
    ASSERT_EQ(stage.pet.callsOf("walk").size(), 1);
    // The cow starts at 600 and walks to the position passed in, once.
    EXPECT_DOUBLE_EQ(stage.pet.callsOf("walk")[0].n[0], 300);
    // Any line from the list is accepted, so the test does not depend on which one is picked.
    EXPECT_TRUE(stage.species.talk().opened.contains(stage.pet.callsOf("say")[0].s));

    Stage failed(PetKind::zezoz);
    int tapped = 0;
    failed.run(failed.species.launchFailed([&] { ++tapped; }));
    // One second is past the opening 0.3 s pose, so the bubble is up and can be tapped.
    failed.clock.advance(1);
    const auto say = failed.pet.callsOf("say");
    ASSERT_EQ(say.size(), 1);
    // A lower bound, because bubble time grows with the text's reading time and 12 s is just the
    // least it may be.
    EXPECT_GE(say[0].n[0], 12);
    EXPECT_EQ(say[0].s, PetVoice::launchFailed);
    const auto question = failed.pet.callsOf("prop");
    ASSERT_EQ(question.size(), 1);
    EXPECT_EQ(question[0].lifetime, 6.0);
    EXPECT_TRUE(failed.pet.tapBubble());
    EXPECT_EQ(tapped, 1);
    // The scene lasts 0.3 + 3.0 + 0.3 + 9 + 0.05 = 12.65 s, so 30 more seconds see it to its
    // natural end.
    failed.clock.advance(30);
    // 0.3 (pose) + 3.0 + 0.3 + 12 − 3, then the runner's last 0.05 s.
    EXPECT_EQ(failed.pet.idled, 1);
}

TEST(BeeScene, TheBeeComesFromTheSideWithMoreRoomAndStingsFromBehind) {
    // At 0 there is clearly more room on the right. At 461 the two sides are equal, and the tie
    // must also go to the right.
    for (const double x : {0.0, 461.0}) { // the left end, and exactly the middle of a 1000-point lane
        Stage stage(PetKind::zezoz, x);
        stage.run(stage.species.beeScene());
        const auto made = stage.pet.callsOf("effectLayer");
        ASSERT_EQ(made.size(), 1);
        const QPointF head = stage.pet.head();
        // The bee appears 220 points to the right of the head and has to fly left, which is why
        // its image is mirrored first.
        EXPECT_DOUBLE_EQ(made[0].n[2], head.x() + 220);
        EXPECT_DOUBLE_EQ(made[0].n[3], head.y() + 70);
        EXPECT_TRUE(stage.pet.callsOf("setMirrored").first().flag);
        EXPECT_EQ(stage.pet.callsOf("cycleImages").first().s, "flap");
        // Stopping a millionth of a second short and then stepping over the mark pins the start at
        // 4.05 s without relying on how the summed waits round. The five waits before it are 2.1,
        // 0.7, 0.8, 0.4 and 0.05.
        stage.clock.advance(4.05 - 1e-6);
        ASSERT_EQ(stage.starts.size(), 5);
        stage.clock.advance(2e-6);
        ASSERT_EQ(stage.starts.size(), 6) << "the reaction starts 4.05 s in";
        // The sting point: 14 points in from the left edge of a pet facing right.
        const auto aim = only(stage.stepCalls(3), "move");
        ASSERT_EQ(aim.size(), 1);
        // The pet faces right, so its left edge is its back and the bee stings from behind.
        EXPECT_DOUBLE_EQ(aim[0].points[0].x(), x + 14);
        // The aim is taken from the head and the pet's height of 54, which puts it 18.9 points
        // from the head's y.
        EXPECT_DOUBLE_EQ(aim[0].points[0].y(), stage.pet.head().y() - 0.35 * 54);
    }
    Stage fromLeft(PetKind::zezoz, 1000);
    fromLeft.run(fromLeft.species.beeScene());
    // At the right end the bee comes from the left and flies right, the way it is drawn, so
    // nothing is mirrored yet. The clock has not moved, so this covers just the first step.
    EXPECT_TRUE(fromLeft.pet.callsOf("setMirrored").isEmpty());
    fromLeft.clock.advance(60);
    const auto mirrored = fromLeft.pet.callsOf("setMirrored");
    // The one mirroring comes later, when the bee turns round to leave.
    ASSERT_EQ(mirrored.size(), 1);
    EXPECT_TRUE(mirrored[0].flag) << "it leaves leftwards";
    // The last bubble is the reaction to the sting, and any line of the list will do.
    EXPECT_TRUE(fromLeft.species.talk().stung.contains(fromLeft.pet.callsOf("say").last().s));
}

TEST(BeeScene, TheCatJumpsWithSweatAndTheJellySpitsTheBeeOut) {
    Stage cat(PetKind::zezoz, 0);
    cat.run(cat.species.beeScene());
    cat.clock.advance(60);
    const auto leaps = cat.pet.callsOf("leap");
    ASSERT_EQ(leaps.size(), 1);
    EXPECT_DOUBLE_EQ(leaps[0].n[1], 80);
    EXPECT_EQ(cat.pet.callsOf("toss").size(), 4) << "four sweat drops";
    EXPECT_EQ(cat.pet.callsOf("scaleIn").first().s, "grow");
    // 2.1 + 0.7 + 0.8 + 0.4 + 0.05, then 0.4 + 0.05 + 0.55 + 0.05 + 1.2.
    EXPECT_NEAR(cat.starts.at(10), 4.05 + 2.25, 1e-9);
    EXPECT_EQ(cat.pet.idled, 1);

    Stage jelly(PetKind::jeleh, 0);
    jelly.run(jelly.species.beeScene());
    jelly.clock.advance(60);
    // The jelly's bee is removed partway through the scene. The departure step must cope with
    // that, as a move on the removed layer would address something no longer shown.
    EXPECT_EQ(jelly.pet.callsOf("removeLayer").size(), 1);
    // The departure is the scene's last step, so its slice is found from the number of steps that
    // started.
    const auto departure = jelly.stepCalls(int(jelly.starts.size()) - 1);
    EXPECT_TRUE(only(departure, "move").isEmpty()) << "no bee is left to fly off";
    EXPECT_EQ(jelly.pet.callsOf("toss").size(), 1);

    Stage drone(PetKind::peyk, 0);
    drone.run(drone.species.beeScene());
    drone.clock.advance(60);
    const auto sparks = drone.pet.callsOf("toss");
    ASSERT_EQ(sparks.size(), 5);
    const auto aim = only(drone.stepCalls(3), "move");
    // The first spark starts at the x the bee aimed for in the fourth step, so both have to be
    // worked out from the same sting point.
    EXPECT_DOUBLE_EQ(sparks[0].n[2], aim[0].points[0].x()) << "sparks from the sting point";

    Stage donkey(PetKind::donkey, 0);
    donkey.run(donkey.species.beeScene());
    donkey.clock.advance(60);
    // Three dirt tosses for each of three kicks and the four sweat drops of the jump, 13 in all.
    EXPECT_EQ(donkey.pet.callsOf("toss").size(), 3 * 3 + 4) << "three kicks of dirt and one sweaty jump";
}

TEST(SceneRules, ChaseBeeAndTrashTriggersDrawOnlyOnceTheirGatesHold) {
    // Each case: the rule with its inputs applied to a roll source, whether it fires, and whether
    // it drew a roll (a closed gate must leave the draw to the next rule).
    using Rule = std::function<bool(const SceneRules::Roll &)>;
    // Binds the inputs and leaves the roll open, so that rules with different parameters fit one
    // table and the loop can supply a counted roll.
    const auto bee = [](int level, double input, double sinceLast) -> Rule {
        return
            [=](const SceneRules::Roll &roll) { return SceneRules::beeDue(level, input, sinceLast, roll); };
    };
    const auto chase = [](int level, double input, double sinceLast) -> Rule {
        return
            [=](const SceneRules::Roll &roll) { return SceneRules::chaseDue(level, input, sinceLast, roll); };
    };
    const auto trash = [](int level, bool scene, bool known, double input,
                          std::optional<double> since) -> Rule {
        return [=](const SceneRules::Roll &roll) {
            return SceneRules::trashDue(level, scene, known, input, since, roll);
        };
    };
    // Closed-gate rows use a roll of 0, which would fire at any chance above zero, so a false
    // result can only come from the gate. The other rows sit on either side of a limit: input 59
    // passes where 60 does not, 301 s passes where 300 does not, and a roll equal to the chance
    // does not fire. Level 1 of the bee gives 8 / 3600, about 0.0022, and level 3 gives 8 / 700,
    // about 0.0114.
    struct Case {
        const char *name;
        Rule rule;
        double roll;
        bool fires;
        bool draws;
    } cases[] = {
        {"bee off", bee(0, 1, 1000), 0, false, false},
        {"bee level 1 under its chance", bee(1, 59, 301), 8.0 / 3600 - 1e-9, true, true},
        {"bee level 1 at its chance", bee(1, 59, 301), 8.0 / 3600, false, true},
        {"bee level 2", bee(2, 0, 301), 8.0 / 1500 - 1e-9, true, true},
        {"bee above 3 counts as 3", bee(9, 0, 301), 8.0 / 700 - 1e-9, true, true},
        {"bee with input a minute ago", bee(3, 60, 301), 0, false, false},
        {"bee five minutes after the last", bee(3, 0, 300), 0, false, false},
        {"chase level 1 under its chance", chase(1, 10, 601), 60.0 / 3600 - 1e-9, true, true},
        {"chase level 1 at its chance", chase(1, 10, 601), 60.0 / 3600, false, true},
        {"chase above 3 counts as 3", chase(5, 10, 601), 0.099, true, true},
        {"chase ten minutes after the last", chase(3, 10, 600), 0, false, false},
        {"chase off", chase(0, 10, 10000), 0, false, false},
        {"chase with input a minute ago", chase(3, 60, 10000), 0, false, false},
        {"trash never visited", trash(1, true, true, 10, std::nullopt), 0.079, true, true},
        {"trash at its chance", trash(1, true, true, 10, std::nullopt), 0.08, false, true},
        {"trash a day after at level 1", trash(1, true, true, 10, 86400), 0, false, false},
        {"trash a day and a second after at level 1", trash(1, true, true, 10, 86401), 0, true, true},
        {"trash three hours after at level 2", trash(2, true, true, 10, 10800), 0, false, false},
        {"trash three hours and a second after at level 2", trash(2, true, true, 10, 10801), 0, true, true},
        {"trash off", trash(0, true, true, 10, std::nullopt), 0, false, false},
        {"trash without a scene", trash(1, false, true, 10, std::nullopt), 0, false, false},
        {"trash nowhere to be found", trash(1, true, false, 10, std::nullopt), 0, false, false},
        {"trash with input a minute ago", trash(1, true, true, 60, std::nullopt), 0, false, false},
    };
    for (const Case &c : cases) {
        int drawn = 0;
        // Counts how often the rule asks for a number. Comparing the count to 0 or 1 catches a
        // rule that draws before checking its gates, and one that draws twice.
        const bool fired = c.rule([&] {
            ++drawn;
            return c.roll;
        });
        EXPECT_EQ(fired, c.fires) << c.name;
        EXPECT_EQ(drawn, c.draws ? 1 : 0) << c.name;
    }
}

TEST(SceneEffects, TossesAndTheirTimes) {
    ManualPetTimer clock;
    // A size of 78 by 54 and x = 200 put the middle at 200 + 39 = 239. The pet faces left, so
    // effects that depend on direction have to come out reversed.
    RecordingPetControl pet(clock, {78, 54}, {58, 36});
    pet.setX(200);
    pet.setFacingRight(false);
    PetEffects::landingDust(pet);
    auto dust = pet.callsOf("toss");
    ASSERT_EQ(dust.size(), 2);
    // Mirror images about the pet's middle (239).
    EXPECT_DOUBLE_EQ(dust[0].n[2] + dust[1].n[2], 2 * 239);
    // The two puffs also travel equally far in opposite directions.
    EXPECT_DOUBLE_EQ(dust[0].n[4], -dust[1].n[4]);

    // The recording is cleared before each effect, since callsOf would otherwise return the
    // earlier tosses too.
    pet.calls.clear();
    PetEffects::sweat(pet);
    const auto drops = pet.callsOf("toss");
    ASSERT_EQ(drops.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(drops[i].n[3], pet.head().y() + 8);
        // The drops follow each other at 0, 0.12, 0.24 and 0.36 s.
        EXPECT_NEAR(drops[i].n[8], 0.12 * i, 1e-9);
        // How far each drop falls may vary, so the test gives a range from −30 to −10 instead of a
        // value.
        EXPECT_LE(drops[i].n[5], -10);
        EXPECT_GE(drops[i].n[5], -30);
    }

    pet.calls.clear();
    // A count of zero must do nothing at all, not even record an empty toss.
    PetEffects::scatter(pet, PetProps::spark(), {10, 10}, 0, 0.03);
    EXPECT_TRUE(pet.calls.isEmpty());
    PetEffects::scatter(pet, PetProps::spark(), {10, 10}, 5, 0.03);
    // The fifth of five starts after four gaps of 0.03 s.
    EXPECT_NEAR(pet.callsOf("toss").at(4).n[8], 0.12, 1e-9);

    pet.calls.clear();
    PetEffects::layEgg(pet);
    const auto egg = pet.callsOf("prop");
    ASSERT_EQ(egg.size(), 1);
    // Facing left puts the pet's back on the right, so the egg goes 12 points in from the right
    // edge, at 266.
    EXPECT_DOUBLE_EQ(egg[0].n[2], 200 + 78 - 12);
    EXPECT_EQ(egg[0].lifetime, 8.0);

    pet.calls.clear();
    PetEffects::sigh(pet);
    const auto puff = pet.callsOf("effectLayer");
    ASSERT_EQ(puff.size(), 1);
    EXPECT_DOUBLE_EQ(puff[0].n[2], pet.head().x() - 10);
    // The puff starts 10 points to the left of the head and drifts 12 further, the way the pet is
    // facing.
    EXPECT_DOUBLE_EQ(pet.callsOf("move")[0].points[0].x(), pet.head().x() - 22);
    EXPECT_TRUE(pet.callsOf("move")[0].flag);
}

TEST(SceneEffects, AFlierGlidesInAndFlapsOnlyWithTwoFrames) {
    ManualPetTimer clock;
    RecordingPetControl pet(clock);
    // The single frame leaves nothing to alternate with, so no flapping may be started.
    const PetLayer single = PetEffects::flier(pet, {PetProps::firefly()}, {300, 200}, -1, 2.0);
    EXPECT_TRUE(single);
    EXPECT_TRUE(pet.callsOf("cycleImages").isEmpty());
    const auto start = pet.callsOf("effectLayer")[0];
    // A side of −1 starts the flight 170 points to the left of the target, at (130, 250).
    EXPECT_DOUBLE_EQ(start.n[2], 300 - 170);
    EXPECT_DOUBLE_EQ(start.n[3], 250);
    const auto path = pet.callsOf("move")[0];
    ASSERT_EQ(path.points.size(), 2);
    // 215 is halfway between 130 and 300, but 234 is not the halfway height of 225, so the path is
    // bent and not a straight line. It ends exactly on the target.
    EXPECT_EQ(path.points[0], QPointF(215, 234));
    EXPECT_EQ(path.points[1], QPointF(300, 200));
    EXPECT_FALSE(path.flag);

    // Two frames share a cycle of 0.32 s, so each is shown for 0.16 s.
    PetEffects::flier(pet, PetProps::butterfly(), {300, 200}, 1, 1.6);
    const auto flap = pet.callsOf("cycleImages");
    ASSERT_EQ(flap.size(), 1);
    EXPECT_EQ(flap[0].s, "flap");
    // key times 0, 0.5, 1, then the duration and the frame count.
    EXPECT_EQ(flap[0].n, (QList<double>{0, 0.5, 1, 0.32, 2}));
}

TEST(SpeciesScenes, TheCatHuntsTowardsTheRoomierSide) {
    Stage tie(PetKind::zezoz, 461); // 461 to the left, 461 to the right of a 922-wide range
    // Replaces the default lane with a range of 922, so that x = 461 leaves the same room on both
    // sides. The tie goes right.
    tie.pet.setLane({Lane::Kind::floor, std::nullopt, 100, 0, 922});
    tie.run(tie.species.chase());
    EXPECT_TRUE(tie.pet.facingRight());
    // One point further there are 462 points on the left and 460 on the right, enough to turn the
    // hunt round.
    Stage nearer(PetKind::zezoz, 462);
    nearer.pet.setLane({Lane::Kind::floor, std::nullopt, 100, 0, 922});
    nearer.run(nearer.species.chase());
    EXPECT_FALSE(nearer.pet.facingRight());
}

TEST(SpeciesScenes, TheCatsTrashDiveLeavesCrumbsThatOutliveTheScene) {
    Stage stage(PetKind::zezoz, 20);
    // No trash position is known, so the dive has to pick its spot from where the pet stands: 20 −
    // 44 = −24, which the lane raises to 0.
    stage.pet.setTrashX(std::nullopt);
    stage.run(stage.species.trash());
    stage.clock.advance(60);
    // Both steps compared below must have started, and the clock has gone far past the scene's end
    // by now.
    ASSERT_EQ(stage.starts.size(), 12);
    // Steps 7 to 11 wait 0.6 × 4 + 1.8; with the last step's 1.0 the scene ends 5.2 s after step 7.
    EXPECT_NEAR(stage.starts.at(11) - stage.starts.at(6), 4.2, 1e-9);
    EXPECT_EQ(stage.pet.idled, 1);
    const auto walk = stage.pet.callsOf("walk");
    ASSERT_EQ(walk.size(), 1);
    EXPECT_DOUBLE_EQ(walk[0].n[0], 0) << "44 points left, clamped at minX";
    const auto crumbs = stage.pet.callsOf("prop");
    ASSERT_EQ(crumbs.size(), 1);
    EXPECT_EQ(crumbs[0].lifetime, 120.0);
    // The crumbs last 120 s and were dropped less than 60 s ago, so they are still there although
    // the scene is over and its attachments are gone.
    EXPECT_TRUE(stage.pet.shown(crumbs[0].layer));
    EXPECT_TRUE(stage.pet.attachments.isEmpty());
    EXPECT_EQ(stage.pet.callsOf("swapAttachment").size(), 3);
}

TEST(SpeciesScenes, AnnouncementsTapOnceAndTakeTheirTime) {
    Stage cat(PetKind::zezoz);
    int tapped = 0;
    int ignored = 0;
    auto announcement = std::make_shared<Announcement>();
    announcement->text = "خبر";
    announcement->onTap = [&] { ++tapped; };
    announcement->onIgnore = [&] { ++ignored; };
    // The runner is called directly so that it knows the announcement and could report it as
    // ignored at the end.
    cat.runner.run(cat.species.announce(announcement), announcement);
    // By 3.1 s the cat's bubble is up and can be tapped.
    cat.clock.advance(3.1);
    EXPECT_TRUE(cat.pet.tapBubble());
    // A second tap by another route must not run the action again: the announcement itself keeps
    // count, not the bubble.
    announcement->tap();
    // Takes the clock to 23.1 s, past the end of the cat's 16.8 s announcement, where an untapped
    // one would be reported as ignored.
    cat.clock.advance(20);
    EXPECT_EQ(tapped, 1);
    EXPECT_EQ(ignored, 0);
    EXPECT_NEAR(cat.pet.callsOf("sceneFinished").size(), 1, 0);

    // The dog fetches from the nearer end: the middle goes right.
    Stage dog(PetKind::hapoo, 500);
    dog.run(dog.species.announce(std::make_shared<Announcement>()));
    EXPECT_DOUBLE_EQ(dog.pet.callsOf("walk")[0].n[0], 1000);
    // One point to the left of the middle is enough to send the dog to 0 instead of 1000.
    Stage left(PetKind::hapoo, 499);
    left.run(left.species.announce(std::make_shared<Announcement>()));
    EXPECT_DOUBLE_EQ(left.pet.callsOf("walk")[0].n[0], 0);

    // The drone's banner is the announcement: a click on it taps.
    Stage drone(PetKind::peyk, 300);
    int bannerTaps = 0;
    auto banner = std::make_shared<Announcement>();
    banner->text = "آپدیت";
    banner->onTap = [&] { ++bannerTaps; };
    // The runner is not given this announcement, so a tap can reach it only through the scene's
    // own click handler.
    drone.run(drone.species.announce(banner));
    // Advances to exactly the moment the next step is due, so the test need not know how long the
    // first step waits before the banner appears.
    drone.clock.advance(drone.clock.due() - drone.clock.now());
    ASSERT_TRUE(drone.pet.attachment("banner"));
    EXPECT_TRUE(drone.pet.click(drone.pet.attachment("banner")));
    // The banner still takes the second click, but the announcement is already resolved and the
    // count stays at 1.
    EXPECT_TRUE(drone.pet.click(drone.pet.attachment("banner")));
    EXPECT_EQ(bannerTaps, 1);
}

TEST(SpeciesScenes, TheDogsTailChaseEndsFacingLeftWithStars) {
    Stage stage(PetKind::hapoo);
    // Set before the run because the first step executes at once. The dog starts facing left and
    // has to end that way after all its turning.
    stage.pet.setFacingRight(false);
    stage.run(stage.species.chase());
    stage.clock.advance(20);
    EXPECT_FALSE(stage.pet.facingRight());
    const auto stars = stage.pet.callsOf("attach");
    ASSERT_EQ(stars.size(), 1);
    EXPECT_EQ(stars[0].s, "stars");
    // The place is given relative to the pet: 59 and 62 are nowhere near the 500 where the dog
    // stands.
    EXPECT_DOUBLE_EQ(stars[0].n[2], 59);
    EXPECT_DOUBLE_EQ(stars[0].n[3], 62);
    EXPECT_FALSE(stars[0].flag);
}

TEST(SpeciesScenes, TheFoxCatchesTwoPreyOfThree) {
    // At 900 there is far more room on the left, so the prey is laid out in that direction, the
    // first at 900 − 90 + 42 = 852.
    Stage stage(PetKind::fox, 900);
    stage.run(stage.species.chase());
    stage.clock.advance(30);
    const auto prey = stage.pet.callsOf("prop");
    ASSERT_EQ(prey.size(), 3);
    // Near the left-hand room side the offsets are clamped before half the width is added.
    EXPECT_DOUBLE_EQ(prey[0].n[2], 900 - 90 + 42);
    const auto removed = stage.pet.callsOf("removeLayer");
    // The catches are told apart by layer, not just counted: the first and third prey are removed
    // by the fox.
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[0].layer, prey[0].layer);
    EXPECT_EQ(removed[1].layer, prey[2].layer);
    const auto escape = stage.pet.callsOf("move");
    // The second prey is the one that gets away, so it is moved and never removed.
    ASSERT_EQ(escape.size(), 1);
    EXPECT_EQ(escape[0].layer, prey[1].layer);
    EXPECT_TRUE(escape[0].flag);
}

TEST(SpeciesScenes, TheSheepHidesTheButterflyInItsWool) {
    Stage stage(PetKind::sheep, 300);
    stage.run(stage.species.chase());
    stage.clock.advance(20);
    const auto hidden = stage.pet.callsOf("setHidden");
    // The butterfly is hidden and later shown again, so the layer is kept alive in between and not
    // removed.
    ASSERT_EQ(hidden.size(), 2);
    EXPECT_TRUE(hidden[0].flag);
    EXPECT_FALSE(hidden[1].flag);
    EXPECT_TRUE(stage.pet.facingRight()) << "two turns bring it back";
}

TEST(SpeciesScenes, TheJellyBudsInItsOwnColour) {
    Stage stage(PetKind::jeleh);
    PetOptions options;
    // The options have to be in place before the run, as the first step may already pick the bud's
    // image.
    options.variant = 6;
    stage.pet.setOptions(options);
    stage.run(stage.species.special());
    const auto bud = stage.pet.callsOf("prop");
    ASSERT_EQ(bud.size(), 1);
    // A jelly of variant 6 is expected to bud with the happy frame of frames(2), so the bud
    // follows the chosen variant and not the default one.
    EXPECT_EQ(bud[0].image, stage.species.frames(2).value("happy"));
    EXPECT_EQ(bud[0].s, "smooth");
}
