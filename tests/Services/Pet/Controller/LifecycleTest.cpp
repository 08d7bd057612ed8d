// The pet's life around the desktop's events: pausing and resuming, a change of screens and a
// change of colour.

#include "PetFixture.h"

#include <gtest/gtest.h>

using State = PetController::State;

namespace {
// Draws lie in [0, 1], and one this close to the top keeps the pet from starting anything by
// chance; the first test swaps in 0.0 where it wants the pet to roam.
const QList<double> never{0.999};
} // namespace

TEST(PetPausing, APauseFreezesThePetWhereItIsShownUntilItsLastReasonGoes) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), PetFixture::quiet(), never);
    // Heading for the farther end of the lane keeps the walk unfinished after one second. A
    // finished walk would leave nothing for the pause to freeze.
    const double target = pet.x() < 700 ? pet.lane().maxX : pet.lane().minX;
    pet.walk(target);
    f.ticker.advance(1.0);
    const double shown = pet.shownX();
    ASSERT_NE(shown, target);

    // Until now x() held the walk's target while shownX() followed the animation. Pausing writes
    // the shown place into x(), removes the animations from both layers and leaves the "stand"
    // picture.
    f.desk.session->lock(true);
    EXPECT_DOUBLE_EQ(pet.x(), shown) << "the walk stops where it is shown";
    EXPECT_TRUE(pet.stage().animationKeys(pet.rigLayer()).isEmpty());
    EXPECT_TRUE(pet.stage().animationKeys(pet.spriteLayer()).isEmpty());
    EXPECT_EQ(pet.stage().image(pet.spriteLayer()), pet.species().frames(0).value("stand"));
    // Covered too, then unlocked: still paused, and nothing is decided meanwhile.
    f.desk.session->setCover(QRectF(0, 0, 1440, 900));
    // The cover arrived before the unlock, so the set of reasons goes from two to one without
    // being empty in between, and the pet stays paused.
    f.desk.session->lock(false);
    EXPECT_EQ(pet.pauseReasons(), QSet<QString>{QStringLiteral("occluded")});
    // A draw of 0.0 makes an unpaused pet roam, as the end of this test shows. Two minutes without
    // movement therefore come from the pause and not from an unlucky draw.
    f.draws({0.0});
    f.ticker.advance(120);
    EXPECT_DOUBLE_EQ(pet.x(), shown);
    EXPECT_TRUE(pet.stage().animationKeys(pet.rigLayer()).isEmpty());
    // The cover goes: the idle life starts again.
    f.draws(never);
    // The high draw is in place before the cover goes, so the pet restarts as idle. Only then does
    // 0.0 come back to let it move within 15 seconds.
    f.desk.session->setCover(std::nullopt);
    EXPECT_TRUE(pet.pauseReasons().isEmpty());
    EXPECT_EQ(pet.state(), State::idle);
    f.draws({0.0});
    f.ticker.advance(15);
    EXPECT_NE(pet.x(), shown) << "it roams again";
}

TEST(PetScreensChange, TheHomeLaneIsTakenAgainExceptDuringADragOrAFall) {
    // The display keeps its id 7 but is only 800 points wide, so a pet parked at the right end of
    // the 1440-point screen's lane is now off the screen.
    const QList<PetScreenInfo> narrow{PetScreenInfo{7, QRectF(0, 0, 800, 600), QRectF(0, 40, 800, 560)}};
    const QList<PetScreenInfo> replaced{PetScreenInfo{9, QRectF(0, 0, 1024, 768), QRectF(0, 50, 1024, 718)}};
    struct Case {
        const char *name;
        std::function<void(PetFixture &)> before;
        QList<PetScreenInfo> screens;
        State after;
        bool rehomed;
        quint32 display;
    } cases[] = {
        {"walking, the screen narrower",
         [](PetFixture &f) {
             f.pet->walk(f.pet->lane().maxX);
             f.ticker.advance(0.5);
         },
         narrow, State::idle, true, 7},
        {"in a scene, the screen narrower",
         [](PetFixture &f) { f.pet->run(Scene{[](PetControl &) { return 30.0; }}); }, narrow, State::idle,
         true, 7},
        {"its screen replaced by another", [](PetFixture &) {}, replaced, State::idle, true, 9},
        {"held by the pointer",
         [](PetFixture &f) {
             // The press alone is followed by a move of 80 points upwards, which turns it into a
             // drag. A held pet keeps its lane, since the pointer decides where it is.
             const QPointF p = f.onPet();
             f.pet->pressed(p, 1, f.global(p));
             f.pet->dragged(f.global(p) + QPointF(0, 80));
         },
         narrow, State::drag, false, 7},
    };
    for (const Case &c : cases) {
        PetFixture f;
        PetController &pet = f.make(PetFixture::species(), {}, never);
        pet.walk(pet.lane().maxX);
        f.ticker.advance(60);
        c.before(f);
        // Taken after the case's own set-up, so a difference later can only come from the change
        // of screens.
        const Lane lane = pet.lane();
        f.desk.screens->set(c.screens);
        EXPECT_EQ(pet.state(), c.after) << c.name;
        EXPECT_EQ(pet.displayID(), c.display) << c.name;
        if (c.rehomed) {
            EXPECT_EQ(pet.lane(), pet.homeLane()) << c.name;
            EXPECT_GE(pet.x(), pet.lane().minX) << c.name;
            EXPECT_LE(pet.x(), pet.lane().maxX) << c.name;
            EXPECT_FALSE(pet.sceneRunning()) << c.name;
        } else {
            EXPECT_EQ(pet.lane(), lane) << c.name;
        }
    }
}

TEST(PetOptionsChange, ANewColourShowsAtOnceWithoutChangingWhatThePetDoes) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    pet.walk(pet.lane().minX);
    const State state = pet.state();
    // A loop holds frame names and durations, not pictures. It can stay equal across a change of
    // colour while the images on the layer differ.
    const FrameLoop loop = pet.currentLoop();
    const PetFrames first = pet.species().frames(0);
    const PetFrames second = pet.species().frames(1);
    const QString frame = loop.first().frame;
    // If both colours drew this frame alike, the checks below would pass without any change of
    // colour.
    ASSERT_NE(first.value(frame), second.value(frame));
    EXPECT_EQ(pet.stage().image(pet.spriteLayer()), first.value(frame));

    PetOptions options = pet.options();
    options.variant = 1;
    pet.setOptions(options);
    EXPECT_EQ(pet.state(), state);
    EXPECT_EQ(pet.currentLoop(), loop);
    EXPECT_EQ(pet.stage().image(pet.spriteLayer()), second.value(frame));
    // Every frame of the loop is the new colour's.
    for (double t : {0.1, 0.35, 0.6, 0.85}) {
        // The stage can be asked what it will show at a later time, so the running animation is
        // sampled without moving the clock. This catches old pictures left in the animation behind
        // a correct still image.
        const QImage shown = pet.stage().shown(pet.spriteLayer(), f.ticker.mediaTime() + t).image;
        EXPECT_TRUE(std::any_of(second.cbegin(), second.cend(), [&](const QImage &i) { return i == shown; }))
            << t;
    }
}
