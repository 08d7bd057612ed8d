// The species registry and records: one record per kind, built once, handed out as copies.

#include "RecordingPetControl.h"
#include "Services/Pet/Art/ZezozArt.h"
#include "Services/Pet/PetRandom.h"
#include "Services/Pet/Species/SceneRunner.h"
#include "Services/Pet/Species/Species.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {
// Drops the first entry of all(). The tests below need a record for each kind that is left, so the
// kind without one has to stay first in that list.
QList<PetKind> species() {
    return PetKinds::all().mid(1);
}

// Every loop a scene plays, with what the scene did, so the frame names can be checked.
QList<FrameLoop> loopsOf(const Species &s) {
    // idle() is a call, not a field: for some kinds it draws new holds each time. That does no
    // harm here, as only the frame names are checked.
    return {s.walk, s.notice, s.happy, s.drowsy, s.sleep, s.wake, s.held, s.crouch, s.leap, s.idle()};
}

// Runs a scene to its end on a recording controller and returns the controller's record.
struct Played {
    QList<RecordingPetControl::Call> calls;
    // The manual clock's reading after play() has advanced it by 600, so it is not the scene's own
    // length.
    double seconds = 0;
    int steps = 0;
};

// Sets the controller up from the record (size, head, speed, hanging or not) before the scene
// runs, then wraps each step so that it is counted and its wait checked. The waits are served by a
// manual clock, so no real time passes.
Played play(const Species &s, const Scene &scene, Lane lane = {Lane::Kind::floor, std::nullopt, 100, 0, 1000},
            double x = 500) {
    ManualPetTimer clock;
    RecordingPetControl pet(clock, s.size, s.head);
    pet.setLane(lane);
    pet.setX(x);
    pet.setSpeed(s.speed);
    pet.setHanging(s.movement == Movement::hang);
    pet.setTrashX(700);
    SceneRunner runner(pet, clock);
    Played out;
    Scene counted;
    for (const PetStep &step : scene) {
        // The step is copied into the lambda, but `out` is held by reference, so the wrapped scene
        // may run only while play() is still active.
        counted.append([&out, step](PetControl &p) {
            ++out.steps;
            const double wait = step(p);
            // Both checks are needed: an infinite wait would pass the comparison with zero below.
            EXPECT_TRUE(std::isfinite(wait));
            EXPECT_GE(wait, 0);
            return wait;
        });
    }
    runner.run(counted);
    // A scene whose waits add up to more than 600 seconds is still running after this and fails
    // the next line.
    clock.advance(600);
    EXPECT_FALSE(runner.running());
    out.calls = pet.calls;
    out.seconds = clock.now();
    return out;
}
} // namespace

TEST(SpeciesRegistry, EveryKindHasItsRecordAndNoneHasNone) {
    EXPECT_FALSE(Species::make(PetKind::none));
    for (PetKind kind : species()) {
        const auto record = Species::make(kind);
        // Asserted rather than expected, because the next lines dereference the record.
        ASSERT_TRUE(record) << PetKinds::rawValue(kind).toStdString();
        EXPECT_EQ(record->kind, kind);
        EXPECT_EQ(record->name(), PetKinds::label(kind));
    }
    EXPECT_EQ(Species::make(PetKind::rubah)->name(), QString::fromUtf8("روباه پیکسلی"));
    EXPECT_EQ(Species::make(PetKind::fox)->name(), QString::fromUtf8("روباه"));
    EXPECT_TRUE(Species::make(PetKind::rubah)->pixelated);
    EXPECT_FALSE(Species::make(PetKind::fox)->pixelated);
}

TEST(SpeciesRegistry, EachRecordIsBuiltOnceAndHandedOutAsACopy) {
    for (PetKind kind : species()) {
        // Compares addresses, not contents: two calls must return a reference to one stored
        // object.
        EXPECT_EQ(&Species::record(kind), &Species::record(kind));
    }
    auto first = *Species::make(PetKind::zezoz);
    // Changes made to one copy must reach neither a later copy nor the stored record: 0.9 is
    // written here, and both still read 0.12 below.
    first.perchChance = 0.9;
    first.hops = true;
    const auto second = *Species::make(PetKind::zezoz);
    EXPECT_DOUBLE_EQ(second.perchChance, 0.12);
    EXPECT_FALSE(second.hops);
    EXPECT_DOUBLE_EQ(Species::record(PetKind::zezoz).perchChance, 0.12);
}

// A species has to state only what differs from these values: the pixel fox sets a glow and its
// own heart glyph, jeleh sets hops, and the chicken lowers gravity to 0.7.
TEST(SpeciesRegistry, DefaultedFieldsOfANewRecord) {
    const Species s;
    EXPECT_FALSE(s.hops);
    EXPECT_FALSE(s.glow);
    EXPECT_DOUBLE_EQ(s.gravity, 1.0);
    EXPECT_DOUBLE_EQ(s.perchChance, 0);
    EXPECT_EQ(s.heartGlyph, ZezozArt::heart());
    // trash is unset by default, so callers test it before calling it, as the scene test below
    // does.
    EXPECT_FALSE(s.trash);
}

TEST(SpeciesRegistry, IdleHoldsLieBetweenTwoAndAHalfAndFiveSeconds) {
    const Species cat = Species::record(PetKind::zezoz);
    {
        // Replaces the random source until the brace closes. The first idle() gets 0.0 and lands
        // on the lower bound, 2.5; the second gets 1.0 and lands on the upper one, 5.0. The loop
        // after the block draws from the usual source again.
        PetRandom::ScopedSource ends({0.0, 1.0});
        EXPECT_DOUBLE_EQ(cat.idle().first().seconds, 2.5);
        EXPECT_DOUBLE_EQ(cat.idle().first().seconds, 5.0);
    }
    // A set drops duplicates, so fifty equal holds would leave one entry and fail the size check.
    QSet<double> holds;
    for (int i = 0; i < 50; ++i) {
        const double hold = cat.idle().first().seconds;
        EXPECT_GE(hold, 2.5);
        EXPECT_LE(hold, 5.0);
        holds.insert(hold);
    }
    EXPECT_GT(holds.size(), 1);
    // The drone's rotors and the sloth's stand never vary.
    EXPECT_EQ(Species::record(PetKind::peyk).idle(), Species::record(PetKind::peyk).idle());
    EXPECT_EQ(Species::record(PetKind::peyk).idle().size(), 51);
    EXPECT_EQ(Species::record(PetKind::peyk).idle().last(), (FrameStep{"blink", 0.12}));
    EXPECT_EQ(Species::record(PetKind::tanbal).idle(),
              (FrameLoop{{"stand", 4.0}, {"blink", 1.2}, {"stand", 3.0}}));
}

TEST(SpeciesRegistry, VariantIndexesAreTakenIntoRange) {
    const Species cat = Species::record(PetKind::zezoz);
    ASSERT_EQ(cat.variants.size(), 5);
    EXPECT_EQ(cat.variants.at(2).name, QString::fromUtf8("کرمی"));
    // Variant 7 draws the cream coat (7 mod 5 = 2); a negative index wraps from the end.
    EXPECT_EQ(cat.frames(7).value("stand"), ZezozArt::image("stand", ZezozArt::Coat::cream));
    // In C++ -1 % 5 is -1, so a plain remainder is not enough: the index has to become 4, the last
    // of the five coats.
    EXPECT_EQ(cat.frames(-1).value("stand"), ZezozArt::image("stand", ZezozArt::Coat::ginger));
    for (PetKind kind : species()) {
        const Species &s = Species::record(kind);
        const int count = int(s.variants.size());
        ASSERT_GT(count, 0);
        // Holds for a single variant too: with a count of 1, the indexes 2 and 1 both come down to
        // 0.
        EXPECT_EQ(s.frames(count + 1).value("stand"), s.frames(1).value("stand"))
            << PetKinds::rawValue(kind).toStdString();
    }
}

// Checks the loops held in the record first, then plays each scene and checks the loops it hands
// to the controller. A frame name missing from the art fails with the kind, the place and the
// name.
TEST(SpeciesRecords, EveryLoopAndSceneShowsFramesTheArtHas) {
    for (PetKind kind : species()) {
        const Species &s = Species::record(kind);
        // Names are looked up in the art of variant 0 only.
        const PetFrames frames = s.frames(0);
        const auto check = [&](const FrameLoop &loop, const char *where) {
            EXPECT_FALSE(loop.isEmpty()) << PetKinds::rawValue(kind).toStdString() << " " << where;
            for (const FrameStep &f : loop) {
                EXPECT_TRUE(frames.contains(f.frame))
                    << PetKinds::rawValue(kind).toStdString() << " " << where << " " << f.frame.toStdString();
            }
        };
        for (const FrameLoop &loop : loopsOf(s)) {
            check(loop, "record loop");
        }
        auto announcement = std::make_shared<Announcement>();
        announcement->text = "خبر";
        announcement->icon = QImage(8, 8, QImage::Format_ARGB32);
        QList<Scene> scenes{s.special(),
                            s.announce(announcement),
                            s.chase(),
                            s.beeScene(),
                            s.launchCheer(400, 40),
                            s.launchCheer(std::nullopt, 30),
                            s.launchOpened(300),
                            s.launchFailed([] {}),
                            s.panic("وای!"),
                            s.remark("سلام", s.happy)};
        for (const auto &quirk : s.quirks) {
            scenes.append(quirk());
        }
        // The guard lets a kind without a trash scene reach the expectation below and be reported
        // there, instead of calling something unset.
        if (s.trash) {
            scenes.append(s.trash());
        }
        for (const Scene &scene : scenes) {
            const Played played = play(s, scene);
            for (const auto &call : played.calls) {
                if (call.op == "play") {
                    check(call.loop, "scene");
                }
            }
        }
        EXPECT_TRUE(s.trash) << "every kind visits the trash";
        EXPECT_FALSE(s.quirks.isEmpty());
    }
}

TEST(SpeciesRecords, ThePixelFoxGlowsInOneColourAndTheDroneFlies) {
    const Species rubah = Species::record(PetKind::rubah);
    ASSERT_TRUE(rubah.glow);
    // rgb() leaves the alpha out, so only red, green and blue are compared.
    EXPECT_EQ(rubah.glow->rgb(), QColor(0x41, 0xF0, 0xFF).rgb());
    EXPECT_EQ(rubah.heartGlyph, PetProps::spark());
    EXPECT_EQ(Species::record(PetKind::peyk).movement, Movement::fly);
    EXPECT_EQ(Species::record(PetKind::tanbal).movement, Movement::hang);
    EXPECT_TRUE(Species::record(PetKind::jeleh).hops);
    EXPECT_FALSE(Species::record(PetKind::jeleh).glow);
    EXPECT_DOUBLE_EQ(Species::record(PetKind::chicken).gravity, 0.7);
    // U+2026 is the single ellipsis character, not three full stops.
    EXPECT_EQ(Species::record(PetKind::tanbal).clickLine, QString(QChar(0x2026)));
}
