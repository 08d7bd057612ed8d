// Scene lengths and the details of the kinds' scenes, on a recording controller.

#include "RecordingPetControl.h"
#include "Services/Pet/Species/SceneRunner.h"
#include "Services/Pet/Species/Species.h"

#include <gtest/gtest.h>

namespace {
// Holds one kind's record together with the clock, the recording control and the runner that play
// it. The member order matters: C++ initialises members as declared, and pet is built from clock
// and species while runner is built from pet and clock, so moving a line here would hand out
// unbuilt objects.
struct Playthrough {
    explicit Playthrough(PetKind kind, double x = 500)
        : species(Species::record(kind))
        , pet(clock, species.size, species.head)
        , runner(pet, clock) {
        pet.setX(x);
        pet.setSpeed(species.speed);
        pet.setHanging(species.movement == Movement::hang);
    }
    // The clock of a fresh Playthrough starts at zero, so the finish time is also the scene's
    // length. A second play on the same object would give a time counted from the first. 120 s
    // leaves ample room, as the longest row in the table below takes 22.5 s.
    double play(const Scene &scene) {
        runner.run(scene);
        clock.advance(120);
        return pet.finishedAt;
    }
    Species species;
    ManualPetTimer clock;
    RecordingPetControl pet;
    SceneRunner runner;
};

enum class Which { special, quirk0, quirk1, chase, announce, announceWithIcon };

// Turns a table entry into a scene, so that the rows can stay plain data. A row may name a quirk
// only if the kind has it: for a missing index value() gives a default-built entry, not a scene
// maker.
Scene build(const Species &s, Which which) {
    auto announcement = std::make_shared<Announcement>();
    announcement->text = "خبر";
    switch (which) {
    case Which::special:
        return s.special();
    case Which::quirk0:
        return s.quirks.value(0)();
    case Which::quirk1:
        return s.quirks.value(1)();
    case Which::chase:
        return s.chase();
    case Which::announce:
        return s.announce(announcement);
    // Having an icon changes the timing, whatever the icon looks like: the jelly takes 13.55 s
    // without one and 14.4 s with one.
    case Which::announceWithIcon:
        announcement->icon = QImage(4, 4, QImage::Format_ARGB32);
        return s.announce(announcement);
    }
    return {};
}
} // namespace

// Scenes without walks or leaps last the sum of their waits.
TEST(SceneLengths, ScenesWithoutMovesLastTheirWaits) {
    // Two lengths are written as sums so that their waits stay readable: the chicken's is 0.1 + 3
    // × 0.43 + 0.6 = 1.99. The jelly's 0.05 equals the shortest wait the runner allows.
    const struct {
        PetKind kind;
        Which which;
        double seconds;
    } rows[] = {
        {PetKind::zezoz, Which::special, 2.8},
        {PetKind::zezoz, Which::quirk0, 2.4},
        {PetKind::zezoz, Which::announce, 16.8},
        {PetKind::hapoo, Which::special, 1.7},
        {PetKind::peyk, Which::special, 0.6},
        {PetKind::peyk, Which::quirk1, 1.2},
        {PetKind::tanbal, Which::special, 3.0},
        {PetKind::tanbal, Which::announce, 17.0},
        {PetKind::tanbal, Which::chase, 22.5},
        {PetKind::cow, Which::special, 2.2},
        {PetKind::cow, Which::quirk0, 4.2},
        {PetKind::cow, Which::chase, 5.0},
        {PetKind::donkey, Which::special, 0.95},
        {PetKind::sheep, Which::special, 8.4},
        {PetKind::sheep, Which::quirk0, 1.8},
        {PetKind::sheep, Which::quirk1, 3.8},
        {PetKind::sheep, Which::chase, 5.7},
        {PetKind::chicken, Which::quirk0, 0.1 + 3 * 0.43 + 0.6},
        {PetKind::jeleh, Which::announce, 0.05 + 13.5},
        {PetKind::jeleh, Which::announceWithIcon, 14.4},
        {PetKind::jeleh, Which::chase, 6.5},
        {PetKind::panda, Which::quirk0, 5.2},
    };
    for (const auto &row : rows) {
        // A new Playthrough for each row keeps the finish time counted from zero and carries no
        // look or position over from the row before.
        Playthrough run(row.kind);
        // The tolerance absorbs rounding from adding many waits. On failure the number after the
        // kind is the position in Which, from 0 for special to 5 for announceWithIcon.
        EXPECT_NEAR(run.play(build(run.species, row.which)), row.seconds, 1e-9)
            << PetKinds::rawValue(row.kind).toStdString() << " " << int(row.which);
    }
}

TEST(KindScenes, TheDroneHuntsAnInsectUnderItsCentreLine) {
    // So near the right end there is no space for a hunt to the right. The insect is expected at
    // 950 − 160 + 36 = 826.
    Playthrough run(PetKind::peyk, 950);
    run.play(run.species.chase());
    const auto bug = run.pet.callsOf("prop").first();
    // At the right end it hunts left, 160 points.
    EXPECT_DOUBLE_EQ(bug.n[2], 950 - 160 + 36);
    const auto flight = run.pet.callsOf("walk").first();
    EXPECT_DOUBLE_EQ(flight.n[2], 50) << "altitude";
    EXPECT_EQ(run.pet.callsOf("removeLayer").size(), 2) << "the insect, then the beam";

    Playthrough trash(PetKind::peyk);
    trash.pet.setTrashX(600);
    trash.play(trash.species.trash());
    const auto scraps = trash.pet.callsOf("move");
    // Six moves, of which the first and last are pinned: 0.7 and 1.45 lie five equal steps of 0.15
    // apart.
    ASSERT_EQ(scraps.size(), 6);
    EXPECT_DOUBLE_EQ(scraps.first().n[0], 0.7);
    EXPECT_DOUBLE_EQ(scraps.last().n[0], 1.45);
}

TEST(KindScenes, TheSlothsLeafHangsBesideItAndReturns) {
    Playthrough run(PetKind::tanbal);
    int taps = 0;
    auto announcement = std::make_shared<Announcement>();
    announcement->text = "آپدیت";
    announcement->onTap = [&] { ++taps; };
    // The announcement goes to the runner as well as into the scene, because the runner settles it
    // when the scene ends.
    run.runner.run(run.species.announce(announcement), announcement);
    const auto leaf = run.pet.callsOf("attach").first();
    // With n[0] as the width and n[2] as the centre, the leaf's right edge lies at 2 whatever its
    // width. A width of 20 would give a centre of −8 and a span from −18 to 2.
    EXPECT_DOUBLE_EQ(leaf.n[2], 2 - leaf.n[0] / 2);
    EXPECT_FALSE(leaf.flag) << "not mirrored";
    // Both clicks land on the leaf, yet the action runs once, since the first tap resolves the
    // announcement.
    EXPECT_TRUE(run.pet.click(run.pet.attachment("leaf")));
    EXPECT_TRUE(run.pet.click(run.pet.attachment("leaf")));
    EXPECT_EQ(taps, 1);
    run.clock.advance(30);
    const auto slides = run.pet.callsOf("slide");
    ASSERT_EQ(slides.size(), 2);
    // The two slides cancel out, so the leaf ends where it started.
    EXPECT_DOUBLE_EQ(slides[0].n[1] + slides[1].n[1], 0);
    EXPECT_TRUE(run.pet.callsOf("say").isEmpty());
}

TEST(KindScenes, TheDonkeyKicksTheCanOutBehindIt) {
    Playthrough run(PetKind::donkey, 300);
    // With no trash position known, the scene has to play out from where the pet stands.
    run.pet.setTrashX(std::nullopt);
    run.play(run.species.trash());
    const auto can = run.pet.callsOf("toss");
    ASSERT_EQ(can.size(), 1);
    // The can starts at 384 and travels +70 across, while the last walk goes to 180, which is 120
    // the other way from 300.
    EXPECT_DOUBLE_EQ(can[0].n[2], 300 + 84);
    EXPECT_DOUBLE_EQ(can[0].n[4], 70);
    EXPECT_DOUBLE_EQ(can[0].n[5], -20);
    EXPECT_DOUBLE_EQ(run.pet.callsOf("walk").last().n[0], 180);
}

TEST(KindScenes, TheChickensSpecialHopIsClampedAtTheLaneEnd) {
    Playthrough run(PetKind::chicken, 1000);
    run.play(run.species.special());
    // The pet already stands at 1000, so a hop that would carry it further has to land on the spot
    // it left.
    EXPECT_DOUBLE_EQ(run.pet.callsOf("leap").first().n[0], 1000);
    const auto egg = run.pet.callsOf("prop").first();
    EXPECT_EQ(egg.lifetime, 8.0);
}

TEST(KindScenes, TheFoxCarriesItsLootMirrored) {
    Playthrough red(PetKind::fox);
    red.play(red.species.trash());
    const auto loot = red.pet.callsOf("attach").first();
    EXPECT_EQ(loot.image, PetProps::sock());
    EXPECT_DOUBLE_EQ(loot.n[2], 76);
    EXPECT_TRUE(loot.flag);
    // The second fox kind shares the expectation but not the numbers: its loot is another image
    // and sits at 80 instead of 76.
    Playthrough pixel(PetKind::rubah);
    pixel.play(pixel.species.trash());
    EXPECT_EQ(pixel.pet.callsOf("attach").first().image, PetProps::chip());
    EXPECT_DOUBLE_EQ(pixel.pet.callsOf("attach").first().n[2], 80);
}
