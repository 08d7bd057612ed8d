/*
 * Checks where a pet stands and how it moves against numbers worked out by hand: home lanes,
 * walks, poses, attachments and props. The tests fix the size, movement or speed through the
 * fixture where the numbers depend on them, then step a manual clock. Two views of the pet run
 * side by side: x() and alt() give the place it is bound for, while shownX() and the stage's
 * shown() give what the animations display at the clock's present time. Running animations are
 * found by layer and name, such as "move" on the rig and "hop" on the sprite.
 */
#include "PetFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
}

TEST(PetCreation, EachMovementStartsOnItsHomeLane) {
    // 1440 × 900 with a 70-point bottom panel: the panel strip is the screen less 40 points,
    // centred, with 8-point margins.
    PetFixture walker;
    PetController &w = walker.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)));
    // The strip is 1440 - 40 = 1400 wide and runs from 20 to 1420; the margins make that 28 to
    // 1412. A lane bounds the pet's left edge, so its width of 56 comes off the right end.
    EXPECT_EQ(w.lane(), (Lane{Lane::Kind::floor, std::nullopt, 70, 28, 1412 - 56}));
    EXPECT_EQ(w.alt(), 0);
    EXPECT_GE(w.x(), 28);
    EXPECT_LE(w.x(), 1356);
    EXPECT_EQ(w.state(), PetController::State::idle);
    // The panel reaches 40 points beyond the pet at both ends of the lane, from -12 to 1452, which
    // leaves it 1464 wide.
    EXPECT_EQ(w.panelFrame(), QRectF(std::round(28 - 40), 70, std::round(1356 + 56 + 40 - (28 - 40)), 190));

    PetFixture flier;
    PetController &f = flier.make(PetFixture::species(PetKind::peyk, QSizeF(56, 40)));
    EXPECT_EQ(f.lane().kind, Lane::Kind::air);
    EXPECT_EQ(f.lane().minX, 16);
    // The air lane has 16-point margins and again gives up the pet's width on the right, so it
    // runs from 16 to 1368.
    EXPECT_EQ(f.lane().maxX, 1440 - 56 - 16);
    EXPECT_EQ(f.alt(), 90);
    EXPECT_EQ(f.panelFrame().height(), 300);

    // A hanger without windows hangs under the top bar, in the right-hand 380 points.
    PetFixture hanger;
    PetController &h = hanger.make(PetFixture::species(PetKind::tanbal, QSizeF(56, 40)));
    EXPECT_EQ(h.lane(), (Lane{Lane::Kind::hang, std::nullopt, 875, 1440 - 380, 1440 - 56 - 24}));
    // Its strip hangs below the line.
    EXPECT_EQ(h.panelFrame().y() + h.panelFrame().height(), 875);
}

TEST(PetMotion, WalkTakesItsTimeMovesTheModelAtOnceAndTheRigAlongTheWay) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::jeleh, QSizeF(56, 40), Movement::walk, 60));
    pet.setOptions(pet.options());
    const double start = 400;
    pet.haltMotion();
    // Put the pet at a known place.
    pet.walk(start);
    // The lane is 1328 points long, at most 23 seconds at 60 points a second, so the walk has
    // finished by now.
    f.ticker.advance(60);
    ASSERT_DOUBLE_EQ(pet.x(), start);
    ASSERT_NEAR(pet.shownX(), start, 1e-6);

    // 300 points at 60 points a second take 5 seconds.
    const double time = pet.walk(start + 300);
    EXPECT_DOUBLE_EQ(time, 5);
    EXPECT_DOUBLE_EQ(pet.x(), start + 300); // the target as soon as the walk starts
    EXPECT_TRUE(pet.facingRight());
    EXPECT_EQ(pet.currentLoop(), pet.species().walk);
    // A hopping species hops 5 / 0.7 times, the last hop cut off.
    const QList<PetAnimation> hop = pet.stage().animations(pet.spriteLayer(), "hop");
    ASSERT_EQ(hop.size(), 1);
    // 5 / 0.7 is about 7.14: seven whole hops and part of an eighth, so the hopping stops together
    // with the walk.
    EXPECT_NEAR(hop.first().repeatCount, 5 / 0.7, 1e-9);
    f.ticker.advance(2.5);
    EXPECT_NEAR(pet.shownX(), start + 150, 1e-6);

    // Halting pins the pet where it shows.
    pet.haltMotion();
    // x() was 700 since the walk began and falls back to 550, the place shown halfway through.
    EXPECT_NEAR(pet.x(), start + 150, 1e-6);
    EXPECT_FALSE(pet.stage().hasAnimation(pet.rigLayer(), "move"));
    EXPECT_FALSE(pet.stage().hasAnimation(pet.spriteLayer(), "hop"));

    // A walk of no distance lasts 1 / speed and turns the pet left.
    EXPECT_DOUBLE_EQ(pet.walk(pet.x()), 1.0 / 60);
    EXPECT_FALSE(pet.facingRight());
}

TEST(PetMotion, ReduceMotionDropsTheHopWobbleAndSpinButNotTheWalk) {
    PetFixture f;
    // Set before the pet is built, so it is in force from the start.
    f.desk.session->reduce = true;
    PetController &pet = f.make(PetFixture::species(PetKind::jeleh));
    pet.walk(pet.x() + 100);
    EXPECT_TRUE(pet.stage().hasAnimation(pet.rigLayer(), "move"));
    EXPECT_FALSE(pet.stage().hasAnimation(pet.spriteLayer(), "hop"));
    pet.wobble(5, 1);
    pet.spin(1, 1);
    EXPECT_FALSE(pet.stage().hasAnimation(pet.rigLayer(), "wobble"));
    EXPECT_FALSE(pet.stage().hasAnimation(pet.rigLayer(), "spin"));
}

TEST(PetMotion, AFlierWalksToARandomHeightUnlessGivenOne) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::peyk, QSizeF(56, 64)));
    f.draws({0.0});
    pet.walk(pet.x() + 200);
    // Draws map onto heights from 50 up to 240 less the pet's height, so 0.0 gives 50 and, with a
    // pet 64 high, 1.0 gives 176.
    EXPECT_DOUBLE_EQ(pet.alt(), 50);
    f.draws({1.0});
    pet.walk(pet.x() + 200);
    EXPECT_NEAR(pet.alt(), 240 - 64, 1e-6);
    // A given height is taken as it is, even above the 176 that a draw can reach.
    pet.walk(pet.x() - 100, std::nullopt, 300);
    EXPECT_DOUBLE_EQ(pet.alt(), 300);
}

TEST(PetMotion, PoseTiltsTowardsTheNoseAndSinksTheBody) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)));
    pet.face(true);
    const double y0 = pet.stage().position(pet.rigLayer()).y();
    EXPECT_EQ(pet.pose(20, 6, 0), 0);
    // Facing right, 20 degrees become a negative rotation in radians; facing left, the sign flips.
    EXPECT_NEAR(pet.stage().transform(pet.rigLayer()).rotation, -20 * pi / 180, 1e-12);
    EXPECT_DOUBLE_EQ(pet.stage().position(pet.rigLayer()).y(), y0 - 6);
    // The sink is measured from the resting height and not from the last pose, so a zero pose
    // brings the body back exactly.
    EXPECT_EQ(pet.pose(0, 0, 0), 0);
    EXPECT_DOUBLE_EQ(pet.stage().position(pet.rigLayer()).y(), y0);
    pet.face(false);
    EXPECT_EQ(pet.pose(20, 0, 0.3), 0.3);
    // The layer holds the final angle at once; the "poseTurn" animation covers the 0.3 seconds on
    // the way there.
    EXPECT_NEAR(pet.stage().transform(pet.rigLayer()).rotation, 20 * pi / 180, 1e-12);
    EXPECT_TRUE(pet.stage().hasAnimation(pet.rigLayer(), "poseTurn"));
}

TEST(PetMotion, AttachmentsMirrorWithTheFacingAndSlideInThePetsOwnBox) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)));
    pet.face(true);
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    pet.attach("bump", image, {4, 4}, {10, 20}, {0.5, 0.5}, false, true, false);
    const quint64 bump = pet.attachment("bump").id;
    EXPECT_EQ(pet.stage().position(bump), QPointF(10, 20));
    pet.face(false);
    // Mirrored in a box 56 wide, 10 from the left becomes 56 - 10 = 46.
    EXPECT_EQ(pet.stage().position(bump), QPointF(46, 20));
    EXPECT_EQ(pet.stage().transform(bump), PetTransform::mirrored(true));
    pet.slide("bump", {4, 0}, 0.2);
    // The slide moves the point from 10 to 14 in the unmirrored box, which shows at 56 - 14 = 42.
    // The stored position changes at once, whatever the duration.
    EXPECT_EQ(pet.stage().position(bump), QPointF(42, 20));
    // Re-attaching under the name replaces the layer.
    pet.attach("bump", image, {4, 4}, {1, 1}, {0.5, 0.5}, false, false, false);
    // An id kept from before a re-attach is stale, so callers must look the layer up by name
    // again.
    EXPECT_FALSE(pet.stage().exists(bump));
}

TEST(PetMotion, PropsWithALifetimeFadeInTheirLastSecondAndHeartsLeaveTogether) {
    PetFixture f;
    PetController &pet = f.make();
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    const quint64 prop = pet.prop(image, {8, 8}, pet.head(), false, 5.0).id;
    f.ticker.advance(3.9);
    // At 3.9 of 5 seconds the fade has not begun. At 4.5 it is half done, and at 5.1 the layer is
    // gone.
    EXPECT_DOUBLE_EQ(pet.stage().shown(prop).opacity, 1);
    f.ticker.advance(0.6);
    EXPECT_NEAR(pet.stage().shown(prop).opacity, 0.5, 1e-9);
    f.ticker.advance(0.6);
    EXPECT_FALSE(pet.stage().exists(prop));

    // The root has other children too, so the hearts are counted against this number.
    const qsizetype before = pet.stage().children(pet.stage().root()).size();
    pet.hearts();
    EXPECT_EQ(pet.stage().children(pet.stage().root()).size(), before + 3);
    f.ticker.advance(2.05);
    EXPECT_EQ(pet.stage().children(pet.stage().root()).size(), before + 3);
    // All three hearts are there at 2.05 seconds and none at 2.15, so they go together and not one
    // by one.
    f.ticker.advance(0.1);
    EXPECT_EQ(pet.stage().children(pet.stage().root()).size(), before);
}

TEST(PetMotion, ARelaidStripClearsPersistentPropsAndAnUnchangedOneKeepsThem) {
    PetFixture f;
    PetController &pet = f.make();
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    // The clock stands still in this test, so the lifetime cannot be what removes the prop.
    const quint64 prop = pet.prop(image, {8, 8}, pet.head(), false, 30.0).id;
    pet.layoutStrip();
    EXPECT_TRUE(pet.stage().exists(prop));
    // A walk past the lane's end widens the strip.
    pet.walk(pet.lane().maxX + 300);
    EXPECT_FALSE(pet.stage().exists(prop));
}
