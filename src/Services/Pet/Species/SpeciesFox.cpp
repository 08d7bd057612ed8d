// The two foxes: the red fox in vector art and the pixel fox in neon, sharing their scenes.

#include "Services/Pet/Art/FoxArt.h"
#include "Services/Pet/Art/RubahArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// The dog has a helper of the same name; the unnamed namespaces keep the two from clashing.
QSizeF x3(const QImage &image) {
    return sized(image, 3);
}

// The spin and the leap both take 0.45 seconds, so the turn ends on landing. Change them together.
// The leap's target is the current x, so the fox comes down where it started.
Scene somersault() {
    return {[](PetControl &pet) {
        pet.spin(-1, 0.45);
        return pet.leap(pet.x(), 40, 0.45);
    }};
}

// Runs 200 points right and 120 back, ending 80 to the right of the start unless clamped()
// shortens a leg.
Scene dash() {
    return {[](PetControl &pet) { return pet.walk(clamped(pet, pet.x() + 200), 260); },
            [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 120), 200); }};
}

// The -35 tilt is released in settle, not beforeLine, so the fox keeps it while it starts to speak
// and levels out only when the idle loop takes over. The image is captured by value because the
// digging step runs after this call has ended.
Scene digAndSpeak(const AnnouncementRef &announcement, const QImage &dig,
                  const std::function<FrameLoop()> &idle) {
    return spokenAnnouncement(announcement, idle,
                              {.approach = {[](PetControl &pet) { return pet.walk(pet.lane().maxX, 180); },
                                            step(
                                                [dig](PetControl &pet) {
                                                    pet.play({{"crouch", 0.1}, {"step", 0.1}});
                                                    // Has to be matched by the stopWobble() in the next
                                                    // step.
                                                    pet.wobble(4, 0.2);
                                                    PetEffects::scatter(
                                                        pet, dig, QPointF(pet.head().x(), pet.lane().y + 6),
                                                        5, 0.25);
                                                },
                                                1.4),
                                            [](PetControl &pet) {
                                                pet.stopWobble();
                                                pet.play(still("stand"));
                                                return pet.pose(-35, 0, 0.3) + 0.1;
                                            }},
                               .settle = [](PetControl &pet) { pet.pose(0, 0, 0.2); }});
}

// Three prey are laid out and three pounces follow: the first and third are caught, the second
// gets away. The shared box holds the direction and the layers, whose order of appending gives the
// indexes 0, 1 and 2 used below.
Scene hunt(const QImage &dig, const QImage &prey) {
    const BoxRef b = newBox();
    // The 80 points equal the spacing of the prey at 90, 170 and 250, so each pounce ends at the
    // same distance from its target. Going right without clamping, the fox's x reaches 80, 160 and
    // 240 while the prey stand at 132, 212 and 292, always 52 ahead. Change the stride and the
    // offsets together.
    const PetStep pounce = [b](PetControl &pet) {
        return pet.leap(clamped(pet, pet.x() + 80 * b->dir), 30, 0.4);
    };
    // Makes a catching step for one prey. The index is captured by value, and value() gives an
    // empty layer instead of failing if the index is out of range.
    const auto caught = [b, dig](int index) -> PetStep {
        return step(
            [b, dig, index](PetControl &pet) {
                pet.removeLayer(b->layers.value(index));
                PetEffects::scatter(pet, dig, QPointF(pet.head().x(), pet.lane().y + 6), 3, 0.05);
            },
            0.35);
    };
    return {
        step(
            [b, prey](PetControl &pet) {
                b->dir = roomOnRight(pet) ? 1 : -1;
                pet.face(b->dir > 0);
                // Emptying the list keeps indexes 0 to 2 pointing at the new prey if this step
                // runs more than once.
                b->layers.clear();
                for (const double offset : {90.0, 170.0, 250.0}) {
                    // The offset is clamped as a position for the fox, and only then is 42, half
                    // its 84-point width, added. Near the lane's end several prey can therefore
                    // land on the same spot.
                    const double at = clamped(pet, pet.x() + offset * b->dir) + 42;
                    b->layers.append(
                        pet.prop(prey, x3(prey), QPointF(at, pet.lane().y + 6), false, std::nullopt, false));
                }
                pet.play(still("crouch"));
            },
            0.6),
        pounce,
        caught(0),
        pounce,
        step(
            [b](PetControl &pet) {
                pet.move(b->layers.value(1), {QPointF(pet.head().x() + 140 * b->dir, pet.lane().y + 6)}, 0.5,
                         true);
            },
            0.35),
        pounce,
        caught(2),
        step([](PetControl &pet) { pet.play(still("happy")); }, 1.0),
    };
}

// Leaps on the spot, tips over by 90 to rummage, then comes up with the loot. The wobble and the
// pose are both reset in the step that attaches the loot, and the loot stays on through the walk
// until the last step detaches it.
Scene dive(const QImage &loot, QPointF lootPoint) {
    Scene scene = crouchAtTrash();
    scene.append({
        [](PetControl &pet) {
            pet.play(still("step"));
            return pet.leap(pet.x(), 40, 0.35);
        },
        [](PetControl &pet) { return pet.pose(90, 34, 0.25); },
        step([](PetControl &pet) { pet.wobble(6, 0.25); }, 1.4),
        step(
            [loot, lootPoint](PetControl &pet) {
                pet.stopWobble();
                pet.pose(0, 0, 0.3);
                pet.attach("loot", loot, x3(loot), lootPoint, QPointF(0.5, 0.5), false, true, false);
                pet.play(still("happy"));
            },
            0.6),
        [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 140), 160); },
        step([](PetControl &pet) { pet.detach("loot"); }, 0.1),
    });
    return scene;
}
} // namespace

// One builder serves both foxes. The flag picks the art, sizes, props and a few frames, while the
// scenes are the same functions fed with different images. Anything added without a test of the
// flag changes both.
Species SpeciesKit::fox(bool pixel) {
    Species s;
    s.kind = pixel ? PetKind::rubah : PetKind::fox;
    s.size = pixel ? QSizeF(84, 54) : QSizeF(84, 56);
    s.pixelated = pixel;
    s.movement = Movement::walk;
    s.speed = 110;
    if (pixel) {
        s.glow = PetArt::color(0x41F0FF);
    }
    s.head = pixel ? QPointF(65, 35) : QPointF(58, 31);
    if (pixel) {
        useArt(s, &RubahArt::variants, &RubahArt::frames, &RubahArt::Variant::neon);
    } else {
        useArt(s, &FoxArt::variants, &FoxArt::frames, &FoxArt::Variant::fur);
    }
    s.idle = Species::idleWith([](double hold) -> FrameLoop {
        return {{"stand", hold}, {"blink", 0.12}, {"stand", 0.8},
                {"step", 0.12},  {"stand", 0.12}, {"step", 0.12}};
    });
    s.walk = {{"stand", 0.11}, {"step", 0.11}};
    s.notice = {{"crouch", 2.0}, {"blink", 0.12}};
    s.happy = {{"happy", 1.0}};
    s.drowsy = {{"crouch", 3.0}, {"blink", 0.3}};
    // The type is spelled out because a bare braced list cannot be an operand of the conditional
    // operator.
    s.sleep = pixel ? FrameLoop{{"sleep", 2.0}, {"sleepGlow", 2.0}}
                    : FrameLoop{{"sleep", 1.6}, {"sleepBreath", 1.6}};
    s.wake = {{"crouch", 0.3}, {"stand", 0.3}, {"happy", 0.6}, {"stand", 3.0}};
    s.held = {{"step", 0.15}, {"stand", 0.15}};
    s.crouch = {{"crouch", 1.0}};
    s.leap = {{"step", 1.0}};
    s.clickLine = QString::fromUtf8("هوف!");
    s.perchChance = 0.45;
    if (pixel) {
        s.heartGlyph = PetProps::spark();
    }
    s.lines = PetVoice::lines(s.kind);
    // The images are chosen once here and held by value in the lambdas below, so each run of a
    // scene uses the same set. QImage shares its pixels between copies, which keeps this cheap.
    const QImage dig = pixel ? PetProps::spark() : PetProps::dirt();
    const QImage prey = pixel ? PetProps::bug() : PetProps::mouse();
    const QImage loot = pixel ? PetProps::chip() : PetProps::sock();
    const QPointF lootPoint = pixel ? QPointF(80, 24) : QPointF(76, 24);
    const std::function<FrameLoop()> idle = s.idle;
    s.special = somersault;
    s.quirks = {dash};
    s.announce = [dig, idle](AnnouncementRef announcement) { return digAndSpeak(announcement, dig, idle); };
    s.chase = [dig, prey] { return hunt(dig, prey); };
    s.trash = [loot, lootPoint] { return dive(loot, lootPoint); };
    return s;
}
