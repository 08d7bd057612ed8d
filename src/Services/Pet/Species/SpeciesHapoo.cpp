// The dog: eager, drawn as vector art in four coats.

#include "Services/Pet/Art/HapooArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
QSizeF x3(const QImage &image) {
    return sized(image, 3);
}

// Used both by the scenes and by the species' own fields, so an edit changes the two alike. Both
// loops are built during static initialisation, so hapoo() must not be called from another file's
// static initialiser.
const FrameLoop happyLoop = {{"happy", 0.12}, {"held", 0.12}};
const FrameLoop noticeLoop = {{"wag", 0.12}, {"stand", 0.12}};

// The wobble is started in one step and stopped in the next; dropping the short second step would
// leave it running past the scene.
Scene wriggle() {
    return {step(
                [](PetControl &pet) {
                    pet.play({{"loaf", 0.2}, {"happy", 0.2}});
                    pet.wobble(10, 0.4);
                },
                1.6),
            step([](PetControl &pet) { pet.stopWobble(); }, 0.1)};
}

// Runs to one end of the lane, then the other, then back to the middle. Each step reads the lane
// as it starts, so a lane that changes during the run is followed.
Scene dash() {
    return {[](PetControl &pet) { return pet.walk(pet.lane().maxX, 260); },
            [](PetControl &pet) { return pet.walk(pet.lane().minX, 260); },
            [](PetControl &pet) { return pet.walk(middle(pet), 220); },
            step([](PetControl &pet) { pet.play(happyLoop); }, 1.2)};
}

// The dog has its own announcement scene instead of spokenAnnouncement(): it leaves, returns with
// a stick, drops it and only then speaks.
Scene fetch(const AnnouncementRef &announcement) {
    return {
        [](PetControl &pet) {
            const Lane lane = pet.lane();
            // Goes out by the nearer end: left of the middle it heads for minX, otherwise for
            // maxX.
            return pet.walk(pet.x() < middle(pet) ? lane.minX : lane.maxX, 160);
        },
        step([](PetControl &pet) { pet.fade(0, 0.3); }, 1.2),
        step(
            [](PetControl &pet) {
                // The turn and the stick come while the dog is faded out, before fade(1) brings it
                // back, so neither change is seen happening.
                pet.face(!pet.facingRight());
                const QImage &stick = PetProps::stick();
                pet.attach("stick", stick, x3(stick), QPointF(70, 28), QPointF(0.5, 0.5), false, true, false);
                pet.fade(1, 0.3);
            },
            0.3),
        [](PetControl &pet) { return pet.walk(middle(pet), 120); },
        step(
            [](PetControl &pet) {
                // The carried stick is swapped for a loose one in front of the head. The factor
                // facing(pet) puts the 18-point gap on the side the dog looks towards.
                pet.detach("stick");
                const QImage &stick = PetProps::stick();
                pet.prop(stick, x3(stick), QPointF(pet.head().x() + 18 * facing(pet), pet.lane().y + 7),
                         false, std::nullopt, false);
                pet.play(noticeLoop);
            },
            0.6),
        step(
            [announcement](PetControl &pet) {
                pet.play(happyLoop);
                // The callback holds its own copy of the reference, because a tap can come after
                // this function has returned. The step lasts 12.2 seconds against the bubble's 12,
                // so the scene does not end before the bubble does.
                pet.say(announcement->text, BubbleStyle::comic, 12, [announcement] { announcement->tap(); });
            },
            12.2),
    };
}

// Six small hops on the spot, then a dizzy rest. The last step must undo both the wobble and the
// stars.
Scene tailChase() {
    Scene scene;
    for (int n = 1; n <= 6; ++n) {
        // Odd hops face right and even ones left, so the sixth ends facing left. The flag is
        // captured by value, since n is gone when the steps run.
        const bool right = n % 2 == 1;
        scene.append([right](PetControl &pet) {
            pet.face(right);
            pet.play({{"wag", 1.0}});
            return pet.leap(pet.x(), 6, 0.2);
        });
    }
    scene.append(step(
        [](PetControl &pet) {
            pet.play({{"loafBlink", 1.0}});
            const QImage &stars = PetProps::stars();
            pet.attach("stars", stars, x3(stars), QPointF(59, 62), QPointF(0.5, 0.5), false, false, false);
            pet.wobble(6, 0.6);
        },
        1.6));
    scene.append(step(
        [](PetControl &pet) {
            pet.stopWobble();
            pet.detach("stars");
        },
        0.2));
    return scene;
}

Scene bone() {
    return {
        walkToTrash(),
        step(
            [](PetControl &pet) {
                // Facing right is needed for the drop below, where the bone is placed at x + 72
                // without mirroring.
                pet.face(true);
                const QImage &bone = PetProps::bone();
                pet.attach("bone", bone, x3(bone), QPointF(72, 26), QPointF(0.5, 0.5), false, true, false);
                pet.play({{"step", 0.1}, {"stand", 0.1}});
                pet.wobble(4, 0.25);
            },
            1.4),
        step(
            [](PetControl &pet) {
                pet.stopWobble();
                pet.detach("bone");
                const QImage &bone = PetProps::bone();
                // The loose bone starts at the same 72 and 26 used for the attached one, so the
                // swap shows no jump. It then moves from 26 above the lane's y to 30 below it.
                // Change the attach point and this one together.
                const PetLayer dropped = pet.prop(bone, x3(bone), QPointF(pet.x() + 72, pet.lane().y + 26),
                                                  true, std::nullopt, false);
                pet.move(dropped, {QPointF(pet.x() + 72, pet.lane().y - 30)}, 0.5, false);
            },
            0.6),
        step([](PetControl &pet) { pet.play(happyLoop); }, 1.2),
        [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 80)); },
    };
}
} // namespace

Species SpeciesKit::hapoo() {
    Species s;
    s.kind = PetKind::hapoo;
    s.size = QSizeF(80, 64);
    s.pixelated = false;
    s.movement = Movement::walk;
    s.speed = 60;
    s.head = QPointF(59, 36);
    for (const HapooArt::Variant &v : HapooArt::variants()) {
        s.variants.append({v.name, PetArt::color(v.fur)});
    }
    s.frames = [](int variant) {
        return HapooArt::frames(PetArt::wrapVariant(variant, int(HapooArt::variants().size())));
    };
    // After the varying hold, the remaining frames last 2.0 seconds in all, including two wags.
    s.idle = Species::idleWith([](double hold) -> FrameLoop {
        return {{"stand", hold}, {"wag", 0.15},   {"stand", 0.15}, {"wag", 0.15},
                {"stand", 0.8},  {"blink", 0.15}, {"stand", 0.6}};
    });
    s.walk = {{"stand", 0.15}, {"step", 0.15}};
    s.notice = noticeLoop;
    s.happy = happyLoop;
    s.drowsy = {{"loafBlink", 4.0}, {"loaf", 0.5}};
    s.sleep = {{"sleep", 1.5}, {"sleepBreath", 1.5}};
    s.wake = {{"loaf", 0.5}, {"stand", 0.4}, {"wag", 0.15}, {"stand", 0.15}, {"wag", 0.15}, {"stand", 3.0}};
    s.held = {{"held", 1.0}};
    s.crouch = {{"loaf", 1.0}};
    s.leap = {{"step", 1.0}};
    s.clickLine = QString::fromUtf8("هاپ!");
    s.perchChance = 0;
    s.lines = PetVoice::lines(PetKind::hapoo);
    s.special = wriggle;
    s.quirks = {dash};
    // fetch takes just the announcement and needs no idle loop, so it is assigned without a
    // lambda.
    s.announce = fetch;
    s.chase = tailChase;
    s.trash = bone;
    return s;
}
