// The jelly: a hopping blob that swallows things and spits them out.

#include "Services/Pet/Art/JelehArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// Brings any stored index into the range 0 to count - 1. The count is added because C++ keeps the
// sign in a remainder: with 4 variants, -1 gives -1, then 3. An empty list returns 0 first, which
// avoids dividing by zero.
int variantOf(const PetControl &pet) {
    const qint64 count = JelehArt::variants().size();
    return count <= 0 ? 0 : int(((pet.options().variant % count) + count) % count);
}

// A small copy slides out from x + 50 to x + 96, stays until 2.4 seconds have passed, then slides
// back into the body at x + 40. The box carries its layer from the first step to the second.
Scene budding() {
    const BoxRef b = newBox();
    return {step(
                [b](PetControl &pet) {
                    // The bud uses the jelly's own variant, so the colours match. value() gives a
                    // null image if the frame is missing.
                    const QImage small = JelehArt::frames(variantOf(pet)).value("happy");
                    b->layer = pet.prop(small, QSizeF(24, 20), QPointF(pet.x() + 50, pet.lane().y + 10),
                                        false, std::nullopt, true);
                    pet.move(b->layer, {QPointF(pet.x() + 96, pet.lane().y + 10)}, 0.5, false);
                    pet.play(still("happy"));
                },
                2.4),
            step(
                [b](PetControl &pet) {
                    if (b->layer) {
                        pet.move(b->layer, {QPointF(pet.x() + 40, pet.lane().y + 12)}, 0.5, true);
                    }
                },
                0.5)};
}

Scene jiggle() {
    return {step([](PetControl &pet) { pet.wobble(4, 0.3); }, 1.2),
            step([](PetControl &pet) { pet.stopWobble(); }, 0.1)};
}

// The icon drops into the jelly, which wobbles, speaks for 12 seconds and then spits it out. The
// box passes the icon's layer from the first step to the last.
Scene swallowedIcon(const AnnouncementRef &announcement) {
    const BoxRef b = newBox();
    return {
        [announcement, b](PetControl &pet) {
            // Without an icon the step takes no time and the layer stays unset, so the last step
            // has nothing to move. The wobble and the line still follow. It must be 0.0 and not 0,
            // because both returns in the lambda have to deduce to double.
            if (announcement->icon.isNull()) {
                return 0.0;
            }
            b->layer = pet.prop(announcement->icon, QSizeF(28, 28), QPointF(pet.x() + 32, pet.lane().y + 110),
                                true, std::nullopt, true);
            // The fall takes 0.9 seconds and the step returns the same, so the wobble begins as
            // the icon arrives. Keep the two equal.
            pet.move(b->layer, {QPointF(pet.x() + 32, pet.lane().y + 20)}, 0.9, false);
            return 0.9;
        },
        step(
            [](PetControl &pet) {
                pet.wobble(5, 0.3);
                pet.play(still("happy"));
            },
            0.9),
        step(
            [announcement](PetControl &pet) {
                pet.stopWobble();
                pet.say(announcement->text, BubbleStyle::comic, 12, [announcement] { announcement->tap(); });
            },
            12),
        step(
            [b](PetControl &pet) {
                if (b->layer) {
                    pet.move(b->layer, {QPointF(pet.x() + 100, pet.lane().y + 40)}, 0.6, true);
                }
            },
            0.6),
    };
}

// The firefly is flown to the head for 2 seconds, the jelly glows for 3, and then it is let go.
Scene firefly() {
    const BoxRef b = newBox();
    return {
        step(
            [b](PetControl &pet) {
                const QPointF head = pet.head();
                b->layer = PetEffects::flier(pet, {PetProps::firefly()}, QPointF(head.x(), head.y() + 10),
                                             facing(pet), 2.0);
            },
            2.0),
        step([](PetControl &pet) { pet.play(still("glow")); }, 3.0),
        step(
            [b](PetControl &pet) {
                if (b->layer) {
                    const QPointF head = pet.head();
                    // This scene does not set b->dir, so flyOff(), which multiplies by it, cannot
                    // simply replace this move.
                    pet.move(b->layer, {QPointF(head.x() + 160, head.y() + 90)}, 1.5, true);
                }
                pet.play(still("stand"));
            },
            1.5),
    };
}

// The jelly shifts by 40 with no tilt, wobbles, and returns with the paper attached. The final
// step detaches that paper before tossing a new one from the head, so only one is visible.
Scene paperScrap() {
    return {
        walkToTrash(),
        [](PetControl &pet) { return pet.pose(0, 40, 0.6) + 0.2; },
        step([](PetControl &pet) { pet.wobble(4, 0.3); }, 1.2),
        [](PetControl &pet) {
            pet.stopWobble();
            const QImage &paper = PetProps::paper();
            pet.attach("paper", paper, sized(paper, 3), QPointF(32, 20), QPointF(0.5, 0.5), true, true,
                       false);
            return pet.pose(0, 0, 0.5) + 0.1;
        },
        [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 60)); },
        step(
            [](PetControl &pet) {
                pet.detach("paper");
                const QImage &paper = PetProps::paper();
                pet.toss(paper, sized(paper, 3), QPointF(pet.head().x(), pet.lane().y + 30),
                         QPointF(-40, -24), 30, 0.8, 0, false);
                pet.play(still("happy"));
            },
            1.0),
    };
}
} // namespace

Species SpeciesKit::jeleh() {
    Species s;
    s.kind = PetKind::jeleh;
    s.size = JelehArt::points;
    s.pixelated = false;
    s.movement = Movement::walk;
    s.speed = 45;
    // The jelly moves by hopping, which is why its walk loop below needs only a single standing
    // frame.
    s.hops = true;
    s.head = QPointF(32, 40);
    for (const JelehArt::Variant &v : JelehArt::variants()) {
        s.variants.append({v.name, PetArt::color(v.bottom)});
    }
    s.frames = [](int variant) {
        return JelehArt::frames(PetArt::wrapVariant(variant, int(JelehArt::variants().size())));
    };
    s.idle = Species::idleWith([](double hold) -> FrameLoop {
        return {{"stand", hold}, {"blink", 0.15}, {"stand", 2.0}};
    });
    s.walk = {{"stand", 1.0}};
    s.notice = {{"stand", 2.0}, {"blink", 0.15}};
    s.happy = {{"happy", 1.0}};
    s.drowsy = {{"blink", 1.0}};
    s.sleep = {{"sleep", 1.0}};
    s.wake = {{"blink", 0.3}, {"stand", 2.0}};
    s.held = {{"held", 1.0}};
    // Crouching borrows the sleep frame and leaping the held one, so redrawing either changes both
    // uses.
    s.crouch = {{"sleep", 1.0}};
    s.leap = {{"held", 1.0}};
    s.clickLine = QString::fromUtf8("بوینگ!");
    s.perchChance = 0.1;
    s.lines = PetVoice::lines(PetKind::jeleh);
    s.special = budding;
    s.quirks = {jiggle};
    s.announce = swallowedIcon;
    s.chase = firefly;
    s.trash = paperScrap;
    return s;
}
