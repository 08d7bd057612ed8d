#include "PetFixture.h"

#include <gtest/gtest.h>

using State = PetController::State;

namespace {

const QList<double> never{0.999};

// A window whose top edge is `rise` points above the floor (y 70 on the fake screen).
PetWindow windowAbove(quint64 id, double rise, double x = 200, double width = 600) {
    return PetWindow{id, QRectF(x, 70 + rise - 300, width, 300)};
}

} // namespace

TEST(PetPerching, OnlyAWindowMoreThanSixtyPointsUpIsATarget) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
    f.desk.windows->list = {windowAbove(1, 60)};
    EXPECT_FALSE(pet.perchScene());
    f.desk.windows->list = {windowAbove(1, 61)};
    EXPECT_TRUE(pet.perchScene());
    // Too narrow for the pet plus 60 points.
    f.desk.windows->list = {windowAbove(1, 200, 200, 115)};
    EXPECT_FALSE(pet.perchScene());
    // Higher than a walker's 400 points.
    f.desk.windows->list = {windowAbove(1, 401)};
    EXPECT_FALSE(pet.perchScene());
    // A small window in front covering the band above the top edge.
    f.desk.windows->list = {PetWindow{2, QRectF(450, 70 + 200 - 10, 100, 100)}, windowAbove(1, 200)};
    EXPECT_FALSE(pet.perchScene());
    // The application's own main window in front hides the top edge, and is no place itself.
    PetWindow own = windowAbove(2, 250, 100, 800);
    own.coverOnly = true;
    f.desk.windows->list = {own, windowAbove(1, 200)};
    EXPECT_FALSE(pet.perchScene());
    f.desk.windows->list = {own};
    EXPECT_FALSE(pet.perchScene());
    // Elsewhere on the screen it hides nothing.
    own.frame.moveLeft(900);
    f.desk.windows->list = {own, windowAbove(1, 200)};
    ASSERT_TRUE(pet.perchScene());
}

TEST(PetPerching, ThePetLeapsOntoTheWindowAndComesHomeWhenItMoves) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
    pet.walk(400);
    f.ticker.advance(60);
    f.desk.windows->list = {windowAbove(9, 200)};
    std::optional<Scene> scene = pet.perchScene();
    ASSERT_TRUE(scene);
    pet.run(*scene);
    f.ticker.advance(1.2);
    EXPECT_EQ(pet.lane(), (Lane{Lane::Kind::window, 9, 270, 208, 800 - 56 - 8}));
    EXPECT_EQ(pet.state(), State::idle);

    // Unmoved, the watch leaves it there.
    f.ticker.advance(2.1);
    EXPECT_EQ(pet.lane().window, std::optional<quint64>(9));

    // Moved by a point: home within 2 s by the fall scene.
    f.desk.windows->list = {PetWindow{9, windowAbove(9, 200).frame.translated(1, 0)}};
    f.ticker.advance(2.0);
    EXPECT_EQ(pet.state(), State::scene);
    f.ticker.advance(1.0);
    EXPECT_EQ(pet.lane().kind, Lane::Kind::floor);
    EXPECT_EQ(pet.lane().y, 70);
}

TEST(PetPerching, SwitchingPerchingOffBringsAPerchedPetDown) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
    f.desk.windows->list = {windowAbove(3, 150)};
    pet.run(*pet.perchScene());
    f.ticker.advance(1.2);
    ASSERT_EQ(pet.lane().kind, Lane::Kind::window);
    PetOptions off = pet.options();
    off.perching = false;
    pet.setOptions(off);
    f.ticker.advance(1.0);
    EXPECT_EQ(pet.lane().kind, Lane::Kind::floor);
}

TEST(PetPerching, AHangingPetUnderAWindowThatGoesFadesOutAndReappearsUnderTheTopBar) {
    PetFixture f;
    f.desk.windows->list = {PetWindow{4, QRectF(300, 400, 600, 300)}};
    PetController &pet = f.make(PetFixture::species(PetKind::tanbal, QSizeF(56, 40)), {}, never);
    ASSERT_EQ(pet.lane().window, std::optional<quint64>(4));
    EXPECT_EQ(pet.lane().y, 400);
    EXPECT_EQ(pet.lane().minX, 312);
    f.desk.windows->list = {};
    f.ticker.advance(2.0);
    EXPECT_EQ(pet.stage().opacity(pet.rigLayer()), 0);
    f.ticker.advance(0.5);
    EXPECT_EQ(pet.lane().kind, Lane::Kind::hang);
    EXPECT_FALSE(pet.lane().window);
    EXPECT_EQ(pet.stage().opacity(pet.rigLayer()), 1);
}

TEST(PetFalling, ADroppedPetLandsOnAWindowBelowItOrOnTheFloor) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
    f.desk.windows->list = {windowAbove(5, 200, 100, 800)};
    const Lane onWindow = pet.landingLane(400, 500);
    EXPECT_EQ(onWindow.window, std::optional<quint64>(5));
    EXPECT_EQ(onWindow.y, 270);
    // A pet below the window's top falls past it to the floor.
    EXPECT_EQ(pet.landingLane(400, 250).kind, Lane::Kind::floor);
    // Less than 40 points above the floor is no landing place.
    f.desk.windows->list = {windowAbove(5, 40, 100, 800)};
    EXPECT_EQ(pet.landingLane(400, 500).kind, Lane::Kind::floor);

    PetOptions off;
    off.perching = false;
    PetFixture g;
    PetController &other = g.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), off, never);
    g.desk.windows->list = {windowAbove(5, 200, 100, 800)};
    EXPECT_EQ(other.landingLane(400, 500).kind, Lane::Kind::floor);
}

TEST(PetFalling, ThrownUpHighItFallsWithGravityBouncesOffTheEdgeAndLands) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
    pet.walk(1300);
    f.ticker.advance(120);
    const QPointF start = f.onPet();
    pet.pressed(start, 1, f.global(start));
    // A fast flick to the right and up.
    for (int i = 1; i <= 5; ++i) {
        f.ticker.advance(0.01);
        pet.dragged(f.global(start) + QPointF(30.0 * i, 40.0 * i));
    }
    EXPECT_EQ(pet.state(), State::drag);
    pet.released(1);
    EXPECT_EQ(pet.state(), State::fall);
    EXPECT_NEAR(std::hypot(pet.velocity().x(), pet.velocity().y()), 1500, 1e-6);
    EXPECT_GT(pet.velocity().x(), 0);
    // It never leaves the screen's free area and rebounds from its right edge.
    bool rebounded = false;
    for (int i = 0; i < 300 && pet.state() == State::fall; ++i) {
        f.ticker.advance(1.0 / 30);
        EXPECT_LE(pet.shownX(), 1440 - 56 + 1e-6);
        rebounded = rebounded || pet.velocity().x() < 0;
    }
    EXPECT_TRUE(rebounded);
    EXPECT_NE(pet.state(), State::fall);
    EXPECT_EQ(pet.lane().kind, Lane::Kind::floor);
}

TEST(PetFalling, APetLandingBeyondTheLanesEndWalksBackOntoIt) {
    PetFixture f;
    PetController &pet = f.make(PetFixture::species(PetKind::zezoz, QSizeF(56, 40)), {}, never);
    pet.walk(pet.lane().maxX);
    f.ticker.advance(120);
    const QPointF start = f.onPet();
    pet.pressed(start, 1, f.global(start));
    pet.dragged(f.global(start) + QPointF(20, 100));
    f.ticker.advance(0.5); // the pointer rests: a straight drop
    pet.released(1);
    EXPECT_EQ(pet.state(), State::fall);
    for (int i = 0; i < 100 && pet.state() == State::fall; ++i)
        f.ticker.advance(1.0 / 30);
    EXPECT_EQ(pet.state(), State::walk);
    EXPECT_DOUBLE_EQ(pet.x(), pet.lane().maxX);

    // Landing within the lane: a crouch, and the next decision 1.2 s later.
    const QPointF again = f.onPet();
    f.ticker.advance(5);
    pet.pressed(f.onPet(), 1, f.global(f.onPet()));
    pet.dragged(f.global(again) + QPointF(-200, 100));
    f.ticker.advance(0.5);
    pet.released(1);
    for (int i = 0; i < 100 && pet.state() == State::fall; ++i)
        f.ticker.advance(1.0 / 30);
    EXPECT_EQ(pet.state(), State::notice);
    EXPECT_EQ(pet.currentLoop().last(), (FrameStep{"stand", 4.0}));
}

TEST(PetFalling, TwiceTheGravityFallsTwiceAsFast) {
    auto stepsToLand = [](double gravity) {
        PetFixture f;
        Species s = PetFixture::species(PetKind::zezoz, QSizeF(56, 40));
        s.gravity = gravity;
        PetController &pet = f.make(s, {}, never);
        const QPointF start = f.onPet();
        pet.pressed(start, 1, f.global(start));
        f.ticker.advance(0.2);
        pet.dragged(f.global(start) + QPointF(0, 400));
        f.ticker.advance(0.5); // the pointer rests: a straight drop
        pet.released(1);
        int steps = 0;
        while (pet.state() == PetController::State::fall && steps < 1000) {
            f.ticker.advance(1.0 / 30);
            ++steps;
        }
        return steps;
    };
    const int once = stepsToLand(1);
    const int twice = stepsToLand(2);
    EXPECT_NEAR(double(once) / twice, std::sqrt(2.0), 0.25);
}
