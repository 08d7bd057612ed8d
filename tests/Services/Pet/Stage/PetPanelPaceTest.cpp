// How often the pet's window draws while something moves: a frame for each pixel of motion of
// the fastest layer, between the display's pace and the floor for fades.

#include "Services/Pet/Stage/PetPanel.h"

#include <gtest/gtest.h>

TEST(PetPanelPace, OneFrameForEachPixelOfMotion) {
    const QRectF pet(100, 0, 40, 30);
    struct Case {
        const char *what;
        QList<QRectF> now, later;
        double expected; // seconds
    };
    const Case cases[] = {
        // 60 points a second (3 in the 0.05 s looked ahead): the display's pace caps it.
        {"walking fast", {pet}, {pet.translated(3, 0)}, 1.0 / 60},
        {"walking at 30 points a second", {pet}, {pet.translated(1.5, 0)}, 1.0 / 30},
        // 12 points a second: the floor keeps fades moving.
        {"zees drifting up", {pet, QRectF(150, 40, 8, 8)}, {pet, QRectF(150, 40.6, 8, 8)}, 1.0 / 15},
        {"only a fade", {pet}, {pet}, 1.0 / 15},
        {"a wobble widens the box", {pet}, {pet.adjusted(-1, 0, 1, 0)}, 0.05},
        {"a layer appears", {pet}, {pet, QRectF(0, 0, 5, 5)}, 1.0 / 60},
        {"the slowest of two is not the pace",
         {pet, pet},
         {pet.translated(0.5, 0), pet.translated(2.5, 0)},
         0.02},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(PetPanel::framePace(c.now, c.later, 0.05, 60), c.expected, 1e-9) << c.what;

    // Without a compositor a fade shows nothing: the floor is far lower, and slow zees set their
    // own pace.
    const double solidFloor = PetPanel::solidFloorRate;
    EXPECT_NEAR(PetPanel::framePace({pet}, {pet}, 0.05, 60, solidFloor), 1.0 / solidFloor, 1e-9);
    EXPECT_NEAR(PetPanel::framePace({QRectF(150, 40, 8, 8)}, {QRectF(150, 40.6, 8, 8)}, 0.05, 60, solidFloor),
                0.05 / 0.6, 1e-9);
}
