// The sloth: hangs under a window or the menu bar and moves hand over hand.

#include "Services/Pet/Art/TanbalArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// Builds the sloth's Species record and its slow scenes, with waits of up to 18 seconds. None of
// them walks: the announcement leaf is attached and slid down and up again, the butterfly comes to
// the head, and the trash is only pointed at. The butterfly's layer passes from step to step in a
// Box, and the steps that use it later check that it exists.
Scene wave() {
    return {step([](PetControl &pet) { pet.play({{"wave", 1.5}, {"stand", 0.3}}); }, 3.0)};
}

// The wait equals one pass of the loop, 2.0 + 1.0 seconds.
Scene smile() {
    return {step([](PetControl &pet) { pet.play({{"happy", 2.0}, {"stand", 1.0}}); }, 3.0)};
}

Scene leaf(const AnnouncementRef &announcement) {
    return {
        step(
            [announcement](PetControl &pet) {
                const TextArt::TextImage leaf = TextArt::leaf(announcement->text);
                // Shifts the leaf by half its width, so a longer text reaches further left: a
                // width of 40 gives −18, one of 100 gives −48.
                const double x0 = 2 - leaf.size.width() / 2;
                pet.attach("leaf", leaf.image, leaf.size, QPointF(x0, 6), QPointF(0.5, 0.5), false, false,
                           true);
                // Looked up by name after attaching; without a layer the leaf just isn't tappable.
                // The handler keeps its own announcement reference for a tap that comes after this
                // step.
                if (const PetLayer layer = pet.attachment("leaf")) {
                    pet.tappable(layer, [announcement] { announcement->tap(); });
                }
                // The last step slides by the opposite offset, so the two cancel out. Change both
                // together.
                pet.slide("leaf", QPointF(0, 30), 4.0);
            },
            4.0),
        step(
            [](PetControl &pet) {
                // One pass lasts 5.2 seconds, so the loop runs nearly twice in the 10 seconds left
                // for reading.
                pet.play({{"stand", 4.0}, {"blink", 1.2}});
            },
            10.0),
        step([](PetControl &pet) { pet.slide("leaf", QPointF(0, -30), 3.0); }, 3.0),
    };
}

Scene restingButterfly() {
    const BoxRef b = newBox();
    return {
        step(
            [b](PetControl &pet) {
                const QPointF head = pet.head();
                b->layer = PetEffects::flier(pet, PetProps::butterfly(), QPointF(head.x(), head.y() + 6),
                                             facing(pet), 2.5);
            },
            2.5),
        step(
            [b](PetControl &pet) {
                if (b->layer) {
                    // The flapping under the key "flap" is taken off first, then a slower one of
                    // 0.6 is set for the rest. The last step goes to 0.16 for the departure.
                    pet.removeAnimation(b->layer, "flap");
                    PetEffects::flap(pet, b->layer, PetProps::butterfly(), 0.6);
                }
                pet.play({{"stand", 3.0}, {"blink", 1.2}});
            },
            18.0),
        step(
            [b](PetControl &pet) {
                if (b->layer) {
                    PetEffects::flap(pet, b->layer, PetProps::butterfly(), 0.16);
                    const QPointF head = pet.head();
                    // The butterfly leaves to the left whichever way the sloth faces, starting
                    // from a head position read anew after the long rest.
                    pet.move(b->layer, {QPointF(head.x() - 220, head.y() + 40)}, 2.0, true);
                }
            },
            2.0),
    };
}

Scene tooFar() {
    return {step(
        [](PetControl &pet) {
            // Doesn't ask where the trash is: the sloth turns, points and stays. The wait of 3.2
            // lets the bubble's 3.0 seconds run out first.
            pet.face(true);
            pet.play({{"point", 3.0}});
            pet.say(QString::fromUtf8("اونجا… خیلی… دوره…"), BubbleStyle::small, 3.0);
        },
        3.2)};
}
} // namespace

Species SpeciesKit::tanbal() {
    Species s;
    s.kind = PetKind::tanbal;
    s.size = QSizeF(64, 72);
    s.pixelated = false;
    s.movement = Movement::hang;
    s.speed = 6;
    s.head = QPointF(32, 42);
    // The order matters, because the frames function below uses the variant number as an index
    // into the same list.
    for (const TanbalArt::Variant &v : TanbalArt::variants()) {
        s.variants.append({v.name, PetArt::color(v.mid)});
    }
    s.frames = [](int variant) {
        return TanbalArt::frames(PetArt::wrapVariant(variant, int(TanbalArt::variants().size())));
    };
    // The return type is written out because it can't be deduced from a braced list. The pauses
    // are fixed, 8.2 seconds a pass.
    s.idle = []() -> FrameLoop { return {{"stand", 4.0}, {"blink", 1.2}, {"stand", 3.0}}; };
    s.walk = {{"reachL", 1.5}, {"reachR", 1.5}};
    s.notice = {{"stand", 2.0}, {"blink", 1.0}};
    s.happy = {{"happy", 1.0}};
    s.drowsy = {{"blink", 1.0}};
    s.sleep = {{"sleep", 2.0}, {"sleepBreath", 2.0}};
    s.wake = {{"blink", 1.0}, {"stand", 3.0}};
    // Held, crouching and leaping all show the plain stand frame.
    s.held = {{"stand", 1.0}};
    s.crouch = {{"stand", 1.0}};
    s.leap = {{"stand", 1.0}};
    // U+2026 is the ellipsis: a click gets just three dots for an answer.
    s.clickLine = QString(QChar(0x2026));
    s.perchChance = 0;
    s.lines = PetVoice::lines(PetKind::tanbal);
    s.special = wave;
    s.quirks = {smile};
    s.announce = leaf;
    s.chase = restingButterfly;
    s.trash = tooFar;
    return s;
}
