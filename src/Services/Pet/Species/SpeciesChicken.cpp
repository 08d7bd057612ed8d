// The chicken: a small hen, fussy about food and eggs.

#include "Services/Pet/Art/ChickenArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// Two steps: the beak down and up again.
Scene peck() {
    // The second step brings the beak back to level, so pecks can be appended one after another.
    return {[](PetControl &pet) { return pet.pose(35, 0, 0.08) + 0.12; },
            [](PetControl &pet) { return pet.pose(0, 0, 0.08) + 0.15; }};
}

// Puts the crumbs on the ground at `x`, 3 points above the lane, without giving them a duration.
PetLayer dropCrumbs(PetControl &pet, double x) {
    const QImage &crumbs = PetProps::crumbs();
    return pet.prop(crumbs, sized(crumbs, 2), QPointF(x, pet.lane().y + 3), false, std::nullopt, false);
}

Scene egg() {
    return {step(
                [](PetControl &pet) {
                    pet.play(still("crouch"));
                    pet.wobble(4, 0.2);
                    pet.say(QString::fromUtf8("قدقد… قدقد…"), BubbleStyle::small, 2.0);
                },
                1.4),
            [](PetControl &pet) {
                pet.stopWobble();
                // The egg is laid before the hop, which then carries the hen up to 30 points
                // forward, away from it.
                PetEffects::layEgg(pet);
                pet.play(still("happy"));
                pet.say(QString::fromUtf8("قداااا! یه تخم!"), BubbleStyle::small, 2.5);
                return pet.leap(clamped(pet, pet.x() + 30 * facing(pet)), 14, 0.35);
            },
            step([](PetControl &pet) { pet.play(still("stand")); }, 1.2)};
}

Scene crumbs() {
    // The crumbs land 14 points ahead of the head on the side she faces, within reach of the pecks
    // that follow.
    Scene scene{step([](PetControl &pet) { dropCrumbs(pet, pet.head().x() + 14 * facing(pet)); }, 0.1)};
    for (int i = 0; i < 3; ++i) {
        scene.append(peck());
    }
    scene.append(step(
        [](PetControl &pet) {
            // Dirt flies from the hind end, 10 points in from the edge opposite to the way she
            // faces.
            const double x = pet.facingRight() ? pet.x() + 10 : pet.x() + pet.size().width() - 10;
            PetEffects::scatter(pet, PetProps::dirt(), QPointF(x, pet.lane().y + 4), 3, 0.06);
            pet.play(still("happy"));
        },
        0.6));
    return scene;
}

// Supplies only the hen's entrance and her pose after the line; `spokenAnnouncement` builds the
// scene around them. She hurries to one side, doubles back 50 points and hops.
Scene announcement(const AnnouncementRef &announcement, const FrameLoop &walk,
                   const std::function<FrameLoop()> &idle) {
    return spokenAnnouncement(
        announcement, idle,
        {.approach = {[walk, aside = walkToRoomierSide(90, 160)](PetControl &pet) {
                          pet.play(walk);
                          // The waddle spans both walks and is stopped just before the hop.
                          pet.wobble(8, 0.15);
                          return aside(pet);
                      },
                      [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 50 * facing(pet)), 160); },
                      [](PetControl &pet) {
                          pet.stopWobble();
                          pet.play(still("happy"));
                          return pet.leap(pet.x(), 18, 0.35);
                      }},
         .afterLine = [](PetControl &pet) { pet.play(still("stand")); }});
}

// A chase in which the worm escapes once. With the head at 0 and dir = 1, the worm starts at 80
// and the first walk of 60 leaves a gap of 20. It then slips to 140, and the second walk of 60
// brings the gap back to 20 for the final peck. Clamping near an edge changes these distances.
Scene worm() {
    const BoxRef b = newBox();
    return {
        step(
            [b](PetControl &pet) {
                b->dir = roomOnRight(pet) ? 1 : -1;
                // The turn comes before the head position is read, so the worm is placed from the
                // head as it is after turning.
                pet.face(b->dir > 0);
                b->point = QPointF(pet.head().x() + 80 * b->dir, pet.lane().y + 4);
                const QImage &worm = PetProps::worm();
                b->layer = pet.prop(worm, sized(worm, 2.5), b->point, false, std::nullopt, false);
                pet.play(still("crouch"));
            },
            0.5),
        [b](PetControl &pet) { return pet.walk(clamped(pet, pet.x() + 60 * b->dir), 150); },
        [b](PetControl &pet) {
            // The stored point moves even if the layer is missing. The worm glides off while the
            // beak comes down, which makes this peck miss.
            b->point.rx() += 60 * b->dir;
            if (b->layer) {
                pet.move(b->layer, {b->point}, 0.5, false);
            }
            return pet.pose(40, 0, 0.08) + 0.2;
        },
        [](PetControl &pet) {
            pet.pose(0, 0, 0.1);
            pet.say(QString::fromUtf8("کجا؟!"), BubbleStyle::small, 2.0);
            return 0.3;
        },
        [b](PetControl &pet) { return pet.walk(clamped(pet, pet.x() + 60 * b->dir), 170); },
        step(
            [b](PetControl &pet) {
                if (b->layer) {
                    // The worm disappears as the beak goes down, so it looks eaten. No later step
                    // uses the layer.
                    pet.removeLayer(b->layer);
                }
                pet.pose(40, 0, 0.08);
            },
            0.28),
        step(
            [](PetControl &pet) {
                pet.pose(0, 0, 0.1);
                pet.play(still("happy"));
                pet.say(QString::fromUtf8("قدقد! خوشمزه بود!"), BubbleStyle::small, 2.5);
            },
            1.4),
    };
}

// Continues the shared trash approach with a leap on the spot, a dip of the beak, two pecks at the
// crumbs and a walk away to the left at her usual speed.
Scene raid() {
    Scene scene = crouchAtTrash();
    scene.append({
        [](PetControl &pet) {
            pet.play(still("step"));
            pet.wobble(6, 0.12);
            return pet.leap(pet.x(), 50, 0.7);
        },
        [](PetControl &pet) {
            pet.stopWobble();
            return pet.pose(40, 0, 0.2) + 0.9;
        },
        step(
            [](PetControl &pet) {
                pet.pose(0, 0, 0.2);
                dropCrumbs(pet, pet.head().x() + 14);
                pet.say(QString::fromUtf8("خرده‌نون! قدقد!"), BubbleStyle::small, 2.5);
                pet.play(still("happy"));
            },
            0.8),
    });
    for (int i = 0; i < 2; ++i) {
        scene.append(peck());
    }
    scene.append([](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 100)); });
    return scene;
}
} // namespace

Species SpeciesKit::chicken() {
    Species s;
    s.kind = PetKind::chicken;
    s.size = ChickenArt::points;
    s.pixelated = false;
    s.movement = Movement::walk;
    s.speed = 55;
    s.gravity = 0.7;
    s.head = QPointF(39, 35);
    useArt(s, &ChickenArt::variants, &ChickenArt::frames, &ChickenArt::Variant::shade);
    // The frames after the hold add up to 1.45 s, so one pass lasts between 3.95 and 6.45 s.
    s.idle = Species::idleWith([](double hold) -> FrameLoop {
        return {{"stand", hold},  {"blink", 0.15}, {"stand", 0.6},
                {"crouch", 0.15}, {"stand", 0.4},  {"crouch", 0.15}};
    });
    s.walk = {{"stand", 0.12}, {"step", 0.12}};
    s.notice = {{"stand", 1.8}, {"blink", 0.15}};
    s.happy = {{"happy", 1.0}};
    s.drowsy = {{"crouch", 3.0}, {"blink", 0.4}};
    s.sleep = {{"sleep", 1.6}, {"sleepBreath", 1.6}};
    s.wake = {{"sleep", 0.4}, {"crouch", 0.3}, {"blink", 0.2}, {"stand", 3.0}};
    s.held = {{"step", 0.1}, {"stand", 0.1}};
    // The crouch and leap loops are what the shared launch, panic and bee scenes play for her, so
    // they matter beyond this file.
    s.crouch = {{"crouch", 1.0}};
    s.leap = {{"step", 1.0}};
    s.clickLine = QString::fromUtf8("قدقد!");
    s.perchChance = 0.3;
    s.lines = PetVoice::lines(PetKind::chicken);
    // `s` is a local that is returned, so the announcement closure needs its own copies of the
    // loops; references would dangle.
    const std::function<FrameLoop()> idle = s.idle;
    const FrameLoop walk = s.walk;
    // The builder function itself is stored, not a built scene, so each play gets fresh steps. The
    // worm chase depends on this for a new box every time.
    s.special = egg;
    s.quirks = {crumbs};
    s.announce = [walk, idle](AnnouncementRef a) { return announcement(a, walk, idle); };
    s.chase = worm;
    s.trash = raid;
    return s;
}
