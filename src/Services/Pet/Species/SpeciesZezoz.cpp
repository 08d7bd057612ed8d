// The cat: the default pet, drawn in pixels in five coats.

#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// Builds the cat's Species record and its scenes: short one-step quirks and three longer stories
// for an announcement, a butterfly and the trash. The stories lean the body with pose, and a later
// step sets the pose back to zero; a wobble is likewise stopped before the next big movement. The
// butterfly hunt keeps the flier, its starting point and the direction in a Box, so that later
// moves don't depend on where the cat has got to. The trash dive is put together partly in a loop
// that swaps the pictures of one attached fish.
UpdateLines zezozLines() {
    return PetVoice::lines(PetKind::zezoz);
}

// Every prop and attachment of the cat is shown at three points per pixel.
QSizeF x3(const QImage &image) {
    return sized(image, 3);
}

Scene bellyUp() {
    return {step([](PetControl &pet) { pet.play({{"belly", 1.0}}); }, 2.8)};
}

// One pass lasts 0.4 seconds, so the wait of 2.4 gives six licks.
Scene grooming() {
    return {step([](PetControl &pet) { pet.play({{"lick", 0.2}, {"loafBlink", 0.2}}); }, 2.4)};
}

Scene boredLoaf() {
    return {step([](PetControl &pet) { pet.play({{"loafBored", 3.0}, {"loafBlink", 0.3}}); }, 4.0)};
}

// A pass would last 2.8 seconds; stopping at 2.6 shows one roll of the eyes and never starts the
// loop over.
Scene eyeRoll() {
    return {step([](PetControl &pet) { pet.play({{"bored", 1.2}, {"roll", 0.6}, {"bored", 1.0}}); }, 2.6)};
}

Scene grudgingAnnouncement(const AnnouncementRef &announcement) {
    return {
        [](PetControl &pet) {
            pet.play({{"stand", 1.0}});
            // The extra 0.6 holds the lean after the pose's own time, before the next step undoes
            // it.
            return pet.pose(-12, 0, 0.2) + 0.6;
        },
        step(
            [](PetControl &pet) {
                // Undoes the lean. The returned time is dropped, since the step's fixed 0.9 is
                // longer than the 0.2 asked for.
                pet.pose(0, 0, 0.2);
                pet.play({{"bored", 1.0}});
                PetEffects::sigh(pet);
            },
            0.9),
        step(
            [](PetControl &pet) {
                pet.play({{"roll", 1.0}});
            },
            0.7),
        step(
            [](PetControl &pet) {
                pet.play({{"loafBored", 1.0}});
            },
            0.6),
        step(
            [announcement](PetControl &pet) {
                pet.play({{"loafBored", 2.6}, {"loafBlink", 0.4}});
                // The step waits 12.3 seconds against the bubble's 12, so the cat settles only
                // after the bubble's time is up. The tap handler holds its own copy of the
                // announcement reference.
                pet.say(announcement->text, BubbleStyle::comic, 12, [announcement] { announcement->tap(); });
            },
            12.3),
        step(
            [](PetControl &pet) {
                pet.play({{"loaf", 1.0}});
            },
            1.5),
    };
}

Scene butterflyHunt() {
    const BoxRef b = newBox();
    return {
        [b](PetControl &pet) {
            // Fixed once for the whole hunt; the leap and both later flights use this direction,
            // even though the cat moves in between.
            b->dir = roomOnRight(pet) ? 1 : -1;
            pet.face(b->dir > 0);
            const QPointF head = pet.head();
            // Saved because the later moves are measured from here and not from the head, which
            // the leap shifts. With the head at 300 and direction −1 the butterfly waits at 230,
            // dodges to 190 and leaves towards −30.
            b->point = QPointF(head.x() + 70 * b->dir, pet.lane().y + 92);
            b->layer = PetEffects::flier(pet, PetProps::butterfly(), b->point, b->dir, 1.6);
            pet.play({{"stand", 1.0}});
            return 1.6;
        },
        [](PetControl &pet) { return pet.pose(-10, 0, 0.2) + 0.5; },
        step(
            [](PetControl &pet) {
                pet.pose(0, 0, 0.2);
                pet.play({{"loaf", 1.0}});
                pet.wobble(3, 0.22);
            },
            1.4),
        [b](PetControl &pet) {
            // Ends the wiggle before the pounce, which would otherwise go on through the leap.
            pet.stopWobble();
            pet.play({{"bat", 1.0}});
            // Jumps up to 60 points towards the butterfly, less at the lane's end. The wait is the
            // leap's own time, so the dodge in the next step comes as the cat lands.
            return pet.leap(clamped(pet, pet.x() + 60 * b->dir), 50, 0.42);
        },
        step(
            [b](PetControl &pet) {
                if (b->layer) {
                    pet.move(b->layer, {b->point + QPointF(40 * b->dir, 90)}, 0.35, false);
                }
                pet.play({{"stand", 1.0}});
            },
            0.35),
        step(
            [b](PetControl &pet) {
                pet.play({{"loaf", 1.0}});
                // Leans back to watch the butterfly go; the last step sets the pose to zero again.
                pet.pose(-8, 0, 0.2);
                if (b->layer) {
                    pet.move(b->layer, {b->point + QPointF(260 * b->dir, 160)}, 2.2, true);
                }
            },
            2.2),
        step(
            [](PetControl &pet) {
                pet.pose(0, 0, 0.2);
                pet.play({{"blink", 0.3}, {"flick", 0.4}, {"stand", 1.0}});
            },
            0.9),
    };
}

Scene trashDive() {
    const QList<QImage> fish = PetProps::fish();
    // Used by two steps, so it captures the list by value and the steps capture the lambda by
    // value; both run after trashDive has returned. first() needs a list that isn't empty.
    const auto attachFish = [fish](PetControl &pet, QPointF at) {
        pet.attach("fish", fish.first(), x3(fish.first()), at, QPointF(0, 0.5), false, true, false);
    };
    Scene scene{
        walkToTrash(),
        [](PetControl &pet) {
            pet.face(true);
            pet.play({{"stand", 1.0}});
            // A small lean as a first look, held for 0.3; the next step tips the cat much further,
            // to 82.
            return pet.pose(14, 0, 0.3) + 0.3;
        },
        [](PetControl &pet) { return pet.pose(82, 30, 0.45); },
        step(
            [](PetControl &pet) {
                pet.wobble(5, 0.28);
                // Worked out once, so that the paper, the sock and the can all fly from the same
                // point.
                const QPointF s(pet.x() + 58, pet.lane().y - 6);
                pet.toss(PetProps::paper(), x3(PetProps::paper()), s, QPointF(-50, 0), 60, 1.4, 0, true);
                pet.toss(PetProps::sock(), x3(PetProps::sock()), s, QPointF(40, -2), 70, 1.4, 0.5, true);
                pet.toss(PetProps::can(), x3(PetProps::can()), s, QPointF(-14, -4), 80, 1.3, 0.95, true);
            },
            2.0),
        step(
            [attachFish](PetControl &pet) {
                pet.stopWobble();
                // The turn back up takes 0.35 and fits into the step's 0.5, so the cat is upright
                // before it walks off with the fish.
                pet.pose(0, 0, 0.35);
                pet.play({{"stand", 1.0}});
                attachFish(pet, QPointF(57, 26));
            },
            0.5),
        [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 44), 50); },
        step(
            [attachFish](PetControl &pet) {
                pet.play({{"chew", 0.18}, {"loaf", 0.18}});
                // The chewing and loaf frames need the fish at 17 where the standing cat had it at
                // 26.
                attachFish(pet, QPointF(57, 17));
                const QImage &crumbs = PetProps::crumbs();
                pet.prop(crumbs, x3(crumbs), QPointF(pet.head().x() - 4, pet.lane().y + 5), false, 120.0,
                         false);
            },
            0.6),
    };
    // Starts at 1 because attachFish already shows picture 0. The three swaps last 0.6 each, 1.8
    // seconds in all, while the chewing loop plays on.
    for (int frame = 1; frame < 4; ++frame) {
        // value() gives a null image where the list is too short, unlike at(), which needs a valid
        // index. The step captures its own image, since the loop variable is gone by the time it
        // runs.
        const QImage image = fish.value(frame);
        scene.append(step([image](PetControl &pet) { pet.swapAttachment("fish", image, x3(image)); }, 0.6));
    }
    scene.append(step(
        [](PetControl &pet) {
            pet.detach("fish");
            pet.play({{"lick", 0.2}, {"loafBlink", 0.2}});
        },
        1.8));
    scene.append(step(
        [](PetControl &pet) {
            pet.play({{"blink", 0.3}, {"flick", 0.4}, {"stand", 1.0}});
        },
        1.0));
    return scene;
}
} // namespace

Species SpeciesKit::zezoz() {
    Species s;
    s.kind = PetKind::zezoz;
    s.size = ZezozArt::pointSize;
    s.pixelated = true;
    s.movement = Movement::walk;
    s.speed = 40;
    s.head = QPointF(58, 36);
    // The coat list's order gives the variant numbers, which the frames function below uses as
    // indexes.
    for (ZezozArt::Coat coat : ZezozArt::allCoats()) {
        s.variants.append({ZezozArt::label(coat), ZezozArt::swatch(coat)});
    }
    s.frames = [](int variant) {
        const QList<ZezozArt::Coat> &coats = ZezozArt::allCoats();
        // at() needs an index inside the list, which the wrapping provides for any stored variant
        // number.
        return ZezozArt::frames(coats.at(PetArt::wrapVariant(variant, int(coats.size()))));
    };
    // Without the hold the pass takes 2.25 seconds, so a hold of 3 makes it 5.25.
    s.idle = Species::idleWith([](double hold) -> FrameLoop {
        return {{"stand", hold}, {"blink", 0.15}, {"stand", 1.2},
                {"flick", 0.35}, {"stand", 0.25}, {"flick", 0.3}};
    });
    s.walk = {{"stand", 0.2}, {"step", 0.2}};
    s.notice = {{"stand", 2.2}, {"blink", 0.15}};
    s.happy = {{"happy", 1.0}};
    s.drowsy = {{"loafBlink", 5.0}, {"loaf", 0.6}};
    s.sleep = {{"sleep", 1.6}, {"sleepBreath", 1.6}};
    s.wake = {{"loaf", 0.4}, {"blink", 0.15}, {"stand", 0.8}, {"flick", 0.4}, {"stand", 4.0}};
    s.held = {{"step", 1.0}};
    s.crouch = {{"loaf", 1.0}};
    s.leap = {{"step", 1.0}};
    s.clickLine = QString::fromUtf8("میو!");
    s.perchChance = 0.12;
    s.lines = zezozLines();
    s.special = bellyUp;
    s.quirks = {grooming, boredLoaf, eyeRoll};
    // The builder plays its own loops to the end and needs no idle loop, so it is stored directly,
    // without a capturing lambda.
    s.announce = grudgingAnnouncement;
    s.chase = butterflyHunt;
    s.trash = trashDive;
    return s;
}
