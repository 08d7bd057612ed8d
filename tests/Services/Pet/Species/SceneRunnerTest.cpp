// The scene runner: step timing, the ending that runs once, and what outlives a scene.

#include "Services/Pet/Species/SceneRunner.h"
#include "RecordingPetControl.h"

#include <gtest/gtest.h>

namespace {
// Gives each test a fresh clock, control and runner, plus a log of step start times. The clock
// comes first because the control and the runner are built from it, in that order.
struct RunnerFixture : ::testing::Test {
    ManualPetTimer clock;
    RecordingPetControl pet{clock};
    SceneRunner runner{pet, clock};
    QList<double> stepTimes;

    // The step logs the time it started and then hands its wait to the runner, so the log shows
    // both which steps ran and when. It captures the fixture by pointer and must not outlive it.
    PetStep stepReturning(double wait) {
        return [this, wait](PetControl &) {
            stepTimes.append(clock.now());
            return wait;
        };
    }
};
} // namespace

TEST_F(RunnerFixture, RunsTheFirstStepAtOnceAndEachNextAfterItsWaitNeverUnderFiftyMilliseconds) {
    // Waits of 0 and −3 are both raised to 0.05, which puts the starts at 0, 0.05, 0.10 and 1.60.
    // The last wait of 0.2 then ends the scene at 1.80.
    runner.run({stepReturning(0), stepReturning(-3), stepReturning(1.5), stepReturning(0.2)});
    // Checked before the clock moves: the first step runs inside run() itself, not on a timer.
    ASSERT_EQ(stepTimes.size(), 1);
    EXPECT_EQ(pet.prepared, 1);
    clock.advance(10);
    ASSERT_EQ(stepTimes.size(), 4);
    EXPECT_DOUBLE_EQ(stepTimes[0], 0);
    EXPECT_NEAR(stepTimes[1], 0.05, 1e-9);
    EXPECT_NEAR(stepTimes[2], 0.10, 1e-9);
    EXPECT_NEAR(stepTimes[3], 1.60, 1e-9);
    // The scene ends when the runner finds no further step, after the last step's wait.
    EXPECT_FALSE(runner.running());
    EXPECT_EQ(pet.idled, 1);
    EXPECT_EQ(pet.cleared, 1);
}

TEST_F(RunnerFixture, AnEmptySceneReturnsToIdlingAtOnce) {
    // Nothing advances the clock here, so the ending has to happen within run().
    runner.run({});
    EXPECT_FALSE(runner.running());
    EXPECT_EQ(pet.idled, 1);
    EXPECT_EQ(pet.cleared, 1);
}

TEST_F(RunnerFixture, RunDuringASceneEndsTheOldOneFirst) {
    int ignored = 0;
    auto announcement = std::make_shared<Announcement>();
    announcement->onIgnore = [&] { ++ignored; };
    PetLayer prop;
    runner.run({[&](PetControl &p) {
                    // This prop has no lifetime and therefore belongs to the scene, unlike the egg
                    // in the lifetime test below.
                    prop = p.prop(QImage(2, 2, QImage::Format_ARGB32), {6, 6}, {10, 10});
                    p.attach("bump", QImage(2, 2, QImage::Format_ARGB32), {5, 5}, {1, 1}, {0.5, 0.5}, false,
                             false, false);
                    return 5.0;
                },
                stepReturning(0)},
               announcement);
    ASSERT_TRUE(pet.shown(prop));

    bool propGoneAtFirstStep = false;
    bool attachmentGoneAtFirstStep = false;
    // The new scene looks at the leftovers from within its own first step. That proves the order:
    // the old scene is cleaned up before the new one touches the pet, not some time afterwards.
    runner.run({[&](PetControl &p) {
        propGoneAtFirstStep = !pet.shown(prop);
        attachmentGoneAtFirstStep = !p.attachment("bump");
        return 1.0;
    }});
    // Being replaced counts as ignored for an announcement nobody tapped, and it is reported while
    // run() is still starting the new scene.
    EXPECT_EQ(ignored, 1);
    EXPECT_TRUE(announcement->resolved);
    EXPECT_TRUE(propGoneAtFirstStep);
    EXPECT_TRUE(attachmentGoneAtFirstStep);
    EXPECT_EQ(pet.idled, 0) << "a replaced scene does not idle";
    // Ten seconds pass the 5 s the old scene was waiting for. Had its timer survived, its second
    // step would now have logged a time.
    clock.advance(10);
    EXPECT_EQ(ignored, 1);
    EXPECT_TRUE(stepTimes.isEmpty()) << "the old scene's remaining step never ran";
}

TEST_F(RunnerFixture, CuttingASceneShortSkipsTheRestAndUndoesItsLook) {
    // The first step changes three separate parts of the look, so that each can be seen to be
    // undone. The second step exists to be skipped.
    runner.run({[](PetControl &p) {
                    p.wobble(12, 0.14);
                    p.fade(0.2, 0.3);
                    p.pose(14, 3, 0.3);
                    return 2.0;
                },
                [](PetControl &p) {
                    p.play({{"loaf", 1.0}});
                    return 1.0;
                }});
    // One second in, the scene is still inside the first step's 2 s wait, with a timer pending.
    clock.advance(1);
    runner.end(); // the user starts dragging
    runner.end(); // ends exactly once
    EXPECT_EQ(pet.cleared, 1);
    EXPECT_FALSE(pet.rigAnimations.contains("wobble"));
    EXPECT_DOUBLE_EQ(pet.opacity, 1);
    EXPECT_DOUBLE_EQ(pet.noseDown, 0);
    clock.advance(10);
    EXPECT_TRUE(pet.callsOf("play").isEmpty());
    // Ending from outside clears the look but does not start idling. That happens when a scene
    // runs out of steps, as in the first test.
    EXPECT_EQ(pet.idled, 0);
    EXPECT_FALSE(clock.armed());
}

TEST_F(RunnerFixture, ATappedAnnouncementRunsItsActionOnceAndIsNotReportedIgnored) {
    int tapped = 0;
    int ignored = 0;
    auto announcement = std::make_shared<Announcement>();
    announcement->onTap = [&] { ++tapped; };
    announcement->onIgnore = [&] { ++ignored; };
    runner.run({[announcement](PetControl &p) {
                   p.say("خبر", BubbleStyle::comic, 12, [announcement] { announcement->tap(); });
                   return 12.0;
               }},
               announcement);
    // Both taps come while the scene is still in its 12 s wait. The first resolves the
    // announcement, which stops the second from acting and keeps the scene's natural end from
    // reporting it as ignored.
    announcement->tap();
    announcement->tap();
    clock.advance(20);
    EXPECT_EQ(tapped, 1);
    EXPECT_EQ(ignored, 0);
}

TEST_F(RunnerFixture, PropsWithALifetimeOutliveTheSceneAndGoOnTheirOwnTime) {
    PetLayer sceneProp;
    PetLayer egg;
    runner.run({[&](PetControl &p) {
        sceneProp = p.prop(QImage(2, 2, QImage::Format_ARGB32), {6, 6}, {10, 10});
        egg = p.prop(QImage(2, 2, QImage::Format_ARGB32), {6, 6}, {20, 10}, false, 8.0);
        return 1.0;
    }});
    // The scene ends at 1.0 and takes its own prop with it. The egg was laid at 0 for 8 s, so it
    // is still there at 1.05 + 6.9 = 7.95 and gone at 8.05.
    clock.advance(1.05);
    EXPECT_FALSE(runner.running());
    EXPECT_FALSE(pet.shown(sceneProp));
    EXPECT_TRUE(pet.shown(egg));
    clock.advance(6.9);
    EXPECT_TRUE(pet.shown(egg));
    clock.advance(0.1);
    EXPECT_FALSE(pet.shown(egg));
}

TEST(PetControlArithmetic, BubbleTimeIsAtLeastTheGivenOne) {
    EXPECT_DOUBLE_EQ(PetControl::readingTime("0123456789"), 4.5);
    EXPECT_NEAR(PetControl::readingTime(QString(30, 'a')), 5.8, 1e-9);
    // The result is the longer of the given time and one derived from the text. Four characters
    // raise 1.4 to 2.0 but leave 6.0 alone, and thirty raise 1.6 to 0.8 × 5.8 = 4.64 but leave
    // 12.0 alone.
    EXPECT_DOUBLE_EQ(PetControl::bubbleSeconds("هاپ!", 1.4), 2.0);
    EXPECT_DOUBLE_EQ(PetControl::bubbleSeconds("هاپ!", 6.0), 6.0);
    EXPECT_NEAR(PetControl::bubbleSeconds(QString(30, 'a'), 1.6), 0.8 * 5.8, 1e-9);
    EXPECT_DOUBLE_EQ(PetControl::bubbleSeconds(QString(30, 'a'), 12.0), 12.0);
    // Characters are what a reader sees: an emoji with its modifier counts once.
    EXPECT_EQ(PetControl::characters(QString::fromUtf8("👍🏽ab")), 3);
    // Three durations give four times: the fraction at which each part starts, and a closing 1.
    const QList<double> times = PetControl::keyTimes({0.2, 0.2, 0.6});
    ASSERT_EQ(times.size(), 4);
    EXPECT_DOUBLE_EQ(times[0], 0);
    EXPECT_DOUBLE_EQ(times[1], 0.2);
    EXPECT_DOUBLE_EQ(times[2], 0.4);
    EXPECT_DOUBLE_EQ(times[3], 1);
}

TEST(PetRecords, KindsOptionsAndLanes) {
    EXPECT_EQ(PetKinds::all().size(), 13);
    EXPECT_EQ(PetKinds::all().first(), PetKind::none);
    for (PetKind kind : PetKinds::all()) {
        // Each kind has to survive the trip to its raw name and back, or a stored choice could
        // come back as another pet.
        EXPECT_EQ(PetKinds::fromRawValue(PetKinds::rawValue(kind)), kind);
    }
    // The lookup is case-sensitive, and an unknown name gives an empty result instead of falling
    // back to PetKind::none.
    EXPECT_FALSE(PetKinds::fromRawValue("Zezoz"));
    EXPECT_FALSE(PetKinds::fromRawValue("cat"));
    EXPECT_EQ(PetKinds::label(PetKind::rubah), QString::fromUtf8("روباه پیکسلی"));

    // Every field is out of range, two of them below 0 and three above their top, so both ends of
    // the clamping are exercised.
    PetOptions wild;
    wild.variant = -2;
    wild.chase = 9;
    wild.trash = -1;
    wild.roaming = 5;
    wild.talk = 4;
    const PetOptions c = wild.clamped();
    EXPECT_EQ(c.variant, 0);
    EXPECT_EQ(c.chase, 3);
    EXPECT_EQ(c.trash, 0);
    EXPECT_EQ(c.roaming, 2);
    EXPECT_EQ(c.talk, 3);
    // The defaults already lie within the ranges, so clamping must leave them untouched.
    EXPECT_EQ(PetOptions().clamped(), PetOptions());

    const Lane narrow{Lane::Kind::window, 7, 300, 100, 80}; // minX above maxX: the upper bound wins
    // Raising 10 to the lower bound 100 and then cutting to 80 gives 80; the opposite order would
    // give 100. std::clamp is no substitute, as its behaviour is undefined when the bounds are
    // crossed.
    EXPECT_DOUBLE_EQ(narrow.clamp(10), 80);
    const Lane lane{Lane::Kind::floor, std::nullopt, 0, 10, 90};
    EXPECT_DOUBLE_EQ(lane.clamp(5), 10);
    EXPECT_DOUBLE_EQ(lane.clamp(95), 90);
}
