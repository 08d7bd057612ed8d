/*
 * Drives a pet through moves, presses, drags, releases and right clicks, and checks the state,
 * loop, bubbles, menu and lane that follow. Each test builds its own fixture and moves time by
 * advancing its ticker. A press has to land on the pet before a drag or a click can come of it.
 * Moves and presses pass two positions: the point in the panel, which decides whether the pet is
 * hit, and the point on the screen.
 */
#include "PetFixture.h"

#include <gtest/gtest.h>

using State = PetController::State;

namespace {
const QList<double> never{0.999};
}

TEST(PetPointer, HoveringTurnsThePetAndStrokingMakesItHappyOnTheThirdReversal) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    const QPointF p = f.onPet();
    pet.mouseMoved(p, 0, f.global(p) + QPointF(100, 0));
    EXPECT_TRUE(pet.hovering());
    EXPECT_EQ(pet.state(), State::notice);
    EXPECT_TRUE(pet.facingRight());

    // Jitter of 6 points or less never counts.
    for (int i = 0; i < 8; ++i)
        pet.mouseMoved(p, i % 2 ? 6 : -6, f.global(p));
    EXPECT_EQ(pet.currentLoop(), pet.species().notice);

    const int rootLayers = int(pet.stage().children(pet.stage().root()).size());
    // The moves run -10, 10, -10, 10: the first only sets a direction, so the fourth makes the
    // third reversal.
    for (int i = 0; i < 4; ++i) {
        f.ticker.advance(0.1);
        pet.mouseMoved(p, i % 2 ? 10 : -10, f.global(p));
    }
    EXPECT_EQ(pet.currentLoop(), pet.species().happy);
    EXPECT_EQ(int(pet.stage().children(pet.stage().root()).size()), rootLayers + 3); // hearts

    pet.mouseMoved(p + QPointF(0, 500), 1, f.global(p));
    EXPECT_FALSE(pet.hovering());
}

TEST(PetPointer, AClickSaysTheClickLineAndADoubleClickPlaysTheSpecialScene) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    const QPointF p = f.onPet();
    pet.pressed(p, 1, f.global(p));
    pet.released(1);
    EXPECT_EQ(pet.state(), State::notice);
    EXPECT_EQ(pet.bubbles().size(), 1);
    EXPECT_TRUE(pet.stage().hasAnimation(pet.rigLayer(), "jump"));

    // A double click arrives as a press with count 1, then a press and a release with count 2.
    pet.pressed(p, 1, f.global(p));
    pet.pressed(p, 2, f.global(p));
    pet.released(2);
    EXPECT_EQ(pet.state(), State::scene);

    // During a scene a click does nothing.
    const qsizetype bubbles = pet.bubbles().size();
    pet.pressed(p, 1, f.global(p));
    pet.released(1);
    EXPECT_EQ(pet.state(), State::scene);
    EXPECT_EQ(pet.bubbles().size(), bubbles);
}

TEST(PetPointer, APressMovedThreePointsOrLessIsAClickAndAReleaseWithoutAPressIsNothing) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    pet.released(1);
    EXPECT_EQ(pet.state(), State::idle);
    const QPointF p = f.onPet();
    pet.pressed(p, 1, f.global(p));
    pet.dragged(f.global(p) + QPointF(3, 0));
    EXPECT_NE(pet.state(), State::drag);
    pet.released(1);
    EXPECT_EQ(pet.state(), State::notice);

    // A press beside the pet starts nothing.
    pet.pressed(p + QPointF(0, 120), 1, f.global(p));
    // 50 points is far past the 3-point limit, so only the missed press keeps the drag from
    // starting.
    pet.dragged(f.global(p) + QPointF(50, 0));
    EXPECT_NE(pet.state(), State::drag);
}

TEST(PetPointer, TheMenuOpensOnThePetOnlyAndItsCommandsNapHideAndTurnOff) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(), {}, never);
    const QPointF p = f.onPet();
    pet.rightPressed(p + QPointF(0, 150), f.global(p));
    EXPECT_TRUE(f.menu.isEmpty());
    pet.rightPressed(p, f.global(p));
    ASSERT_EQ(f.menu.size(), 4);
    EXPECT_EQ(f.menu[0].title, QStringLiteral("بخواب"));
    EXPECT_EQ(f.menu[1].title, QStringLiteral("یک ساعت پنهان شو"));
    EXPECT_TRUE(f.menu[2].title.isEmpty());
    EXPECT_EQ(f.menu[3].title, QStringLiteral("خاموش کردن ") + pet.species().name());

    // The entry with the empty title takes index 2, so the commands sit at 0, 1 and 3. Hiding is a
    // pause reason that the ticker lifts after 3600 seconds.
    f.menu[1].action();
    EXPECT_EQ(pet.pauseReasons(), QSet<QString>{"hidden"});
    f.ticker.advance(3600);
    EXPECT_TRUE(pet.pauseReasons().isEmpty());
    EXPECT_EQ(pet.state(), State::idle);

    f.menu[3].action();
    EXPECT_EQ(f.turnedOff, 1);
}

TEST(PetPointer, AFlierLetGoHighGlidesHomeWithinItsAltitudeRange) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::peyk, QSizeF(56, 64)), {}, never);
    const QPointF p = f.onPet();
    pet.pressed(p, 1, f.global(p));
    pet.dragged(f.global(p) + QPointF(0, 600));
    f.ticker.advance(0.5);
    pet.released(1);
    EXPECT_EQ(pet.state(), State::scene);
    // The 600-point lift is cut to 300 - 64 - 40 = 196: 64 is the pet's height, and 300 is also
    // the height of an air lane's strip.
    EXPECT_DOUBLE_EQ(pet.alt(), 300 - 64 - 40);
    f.ticker.advance(1);
    EXPECT_EQ(pet.lane().kind, Lane::Kind::air);
    EXPECT_EQ(pet.lane().y, 70);
}
