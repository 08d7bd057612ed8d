// Lanes and surfaces: the floor strip along a bottom panel or the screen's bottom edge, the
// air lane, hanging and perching places among the windows, and the panel strip.

#include "Services/Pet/Controller/PetLanes.h"

#include <gtest/gtest.h>

using WindowSurfaces::Window;

namespace {

// 1440 x 900 with a 70-point bottom band and a 25-point top bar.
const PetScreen docked{QRectF(0, 0, 1440, 900), QRectF(0, 70, 1440, 805)};
// No band at the bottom: a panel along the left side.
const PetScreen sideDock{QRectF(0, 0, 1440, 900), QRectF(64, 4, 1376, 871)};

Window window(quint64 id, double x, double y, double w, double h) {
    return Window{id, QRectF(x, y, w, h)};
}

} // namespace

TEST(PetLane, DockBandCentredOnTheScreen) {
    // The worked example: a 600-point band on a 1440-point screen, a 56-point pet.
    EXPECT_EQ(PetLane::compute(docked.frame, docked.visible, 600, 56), (PetLane{70, 428, 956}));
    // A band wider than the screen less 40 points is cut to it.
    EXPECT_EQ(PetLane::compute(docked.frame, docked.visible, 5000, 56), (PetLane{70, 28, 1356}));
    // A band narrower than the pet gives a single position.
    EXPECT_EQ(PetLane::compute(docked.frame, docked.visible, 40, 56), (PetLane{70, 708, 708}));
    // No band at the bottom: the free area with 16-point margins.
    EXPECT_EQ(PetLane::compute(sideDock.frame, sideDock.visible, 600, 56), (PetLane{4, 80, 1368}));
    // A band of exactly 10 points does not count.
    EXPECT_EQ(PetLane::compute(QRectF(0, 0, 1000, 800), QRectF(0, 10, 1000, 790), 600, 50),
              (PetLane{10, 16, 934}));
}

TEST(PetLane, FloorAndAirLanes) {
    const Lane floor = PetLanes::floorLane(docked, 56);
    EXPECT_EQ(floor.kind, Lane::Kind::floor);
    EXPECT_EQ(floor.y, 70);
    // The desktop's bottom panel spans the screen: the band is the screen less 40 points.
    EXPECT_EQ(floor.minX, 28);
    EXPECT_EQ(floor.maxX, 1356);
    EXPECT_EQ(floor.window, std::nullopt);

    const Lane air = PetLanes::homeLane(Movement::fly, docked, {}, QSizeF(56, 40), Lane());
    EXPECT_EQ(air.kind, Lane::Kind::air);
    EXPECT_EQ(air.y, 70);
    EXPECT_EQ(air.minX, 16);
    EXPECT_EQ(air.maxX, 1440 - 56 - 16);

    // Without a screen the current lane is kept; a flier keeps its y and range in the air.
    Lane current;
    current.y = 12;
    current.minX = 3;
    current.maxX = 9;
    EXPECT_EQ(PetLanes::homeLane(Movement::walk, std::nullopt, {}, QSizeF(56, 40), current), current);
    const Lane lost = PetLanes::homeLane(Movement::fly, std::nullopt, {}, QSizeF(56, 40), current);
    EXPECT_EQ(lost.kind, Lane::Kind::air);
    EXPECT_EQ(lost.minX, 3);
    EXPECT_EQ(lost.maxX, 9);
}

TEST(PetLane, TrashEstimate) {
    EXPECT_DOUBLE_EQ(DockGeometry::pitch(70), 55);
    // Band 1400 wide on a 1440 screen: right end 1420, less 0.75 of a 55-point pitch.
    EXPECT_DOUBLE_EQ(DockGeometry::estimatedTrashX(docked), 1420 - 0.75 * 55);
}

TEST(WindowSurfaces, HangsUnderTheFrontMostFreeWindowElseUnderTheTopBar) {
    const QSizeF pet(56, 40); // needs 64 points below and 116 of width
    struct Case {
        const char *what;
        QList<Window> windows;
        std::optional<quint64> hangsFrom;
    };
    const Case cases[] = {
        {"a free window", {window(1, 100, 400, 600, 300)}, 1},
        {"bottom edge too low", {window(1, 100, 133, 600, 300)}, std::nullopt},
        {"bottom edge just high enough", {window(1, 100, 134, 600, 300)}, 1},
        {"too narrow", {window(1, 100, 400, 115, 300)}, std::nullopt},
        {"bottom middle off the screen", {window(1, 1200, 400, 600, 300)}, std::nullopt},
        {"covered below by a window in front",
         {window(2, 300, 300, 100, 120), window(1, 100, 400, 600, 300)},
         std::nullopt},
        {"a window in front elsewhere", {window(2, 900, 100, 200, 120), window(1, 100, 400, 600, 300)}, 1},
        {"the covered one is skipped for the next",
         {window(3, 300, 300, 100, 120), window(1, 100, 400, 600, 300), window(4, 700, 500, 300, 200)},
         4},
    };
    for (const Case &c : cases) {
        const Lane lane = PetLanes::hangLane(docked, c.windows, pet);
        EXPECT_EQ(lane.kind, Lane::Kind::hang) << c.what;
        EXPECT_EQ(lane.window, c.hangsFrom) << c.what;
        if (c.hangsFrom == 1u) {
            EXPECT_EQ(lane.y, c.windows.last().frame.y()) << c.what;
            EXPECT_EQ(lane.minX, 112) << c.what;
            EXPECT_EQ(lane.maxX, 100 + 600 - 56 - 12) << c.what;
        }
        if (!c.hangsFrom) {
            EXPECT_EQ(lane.y, 875) << c.what;
            EXPECT_EQ(lane.minX, 1440 - 380) << c.what;
            EXPECT_EQ(lane.maxX, 1440 - 56 - 24) << c.what;
        }
    }
}

TEST(WindowSurfaces, Perching) {
    const QRectF screen = docked.visible;
    struct Case {
        const char *what;
        QList<Window> windows;
        std::optional<quint64> perch;
    };
    const Case cases[] = {
        {"top 60 above the base", {window(1, 100, 30, 500, 100)}, std::nullopt},
        {"top 60.5 above the base", {window(1, 100, 30.5, 500, 100)}, 1},
        {"top at the most rise", {window(1, 100, 300, 500, 270)}, 1},
        {"top above the most rise", {window(1, 100, 300, 500, 271)}, std::nullopt},
        {"too narrow", {window(1, 100, 100, 99, 200)}, std::nullopt},
        {"covered over its top edge",
         {window(2, 200, 250, 90, 100), window(1, 100, 100, 500, 200)},
         std::nullopt},
        {"a window in front well above", {window(2, 200, 400, 90, 100), window(1, 100, 100, 500, 200)}, 1},
        {"top middle off the screen", {window(1, 1300, 100, 500, 200)}, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<Window> w = WindowSurfaces::perchable(c.windows, screen, 70, 500, 100, 40);
        EXPECT_EQ(w ? std::optional(w->id) : std::nullopt, c.perch) << c.what;
    }
}

TEST(WindowSurfaces, StillPerchable) {
    const QList<Window> windows{window(7, 100, 100, 500, 200)};
    struct Case {
        const char *what;
        QList<Window> now;
        bool still;
    };
    const Case cases[] = {
        {"unchanged", windows, true},
        {"moved less than a point", {window(7, 100.6, 100.9, 500, 200)}, true},
        {"top moved a point", {window(7, 100, 101, 500, 200)}, false},
        {"left edge moved a point", {window(7, 99, 100, 500, 200)}, false},
        {"gone", {window(8, 100, 100, 500, 200)}, false},
        {"covered by a window in front",
         {window(9, 150, 280, 100, 100), window(7, 100, 100, 500, 200)},
         false},
        {"a window behind it", {window(7, 100, 100, 500, 200), window(9, 150, 280, 100, 100)}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowSurfaces::stillPerchable(c.now, 7, 300, 100, 40), c.still) << c.what;
}

TEST(PetLanes, StripFrame) {
    Lane floor;
    floor.y = 70;
    floor.minX = 428;
    floor.maxX = 956;
    const QSizeF pet(56, 40);
    EXPECT_EQ(PetLanes::stripFrame(floor, {600}, pet, false), QRectF(388, 70, 956 + 56 + 40 - 388, 190));
    // A move beyond the range widens the band.
    EXPECT_EQ(PetLanes::stripFrame(floor, {300, 1100}, pet, false),
              QRectF(260, 70, 1100 + 56 + 40 - 260, 190));
    // Halves are rounded away from zero; the width comes from the unrounded left edge.
    floor.minX = 428.5;
    EXPECT_EQ(PetLanes::stripFrame(floor, {}, pet, false), QRectF(389, 70, 664, 190));
    Lane air = floor;
    air.kind = Lane::Kind::air;
    EXPECT_EQ(PetLanes::stripFrame(air, {}, pet, false).height(), 300);
    Lane hang;
    hang.kind = Lane::Kind::hang;
    hang.y = 875;
    hang.minX = 1060;
    hang.maxX = 1360;
    EXPECT_EQ(PetLanes::stripFrame(hang, {}, pet, true), QRectF(1020, 685, 1360 + 56 + 40 - 1020, 190));
}
