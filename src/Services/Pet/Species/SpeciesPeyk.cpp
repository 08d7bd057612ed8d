// The drone: a courier that flies above the lane and shines a light beam.

#include "Services/Pet/Art/PeykArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// Builds the drone's Species record and its scenes, which work with a light beam, props placed in
// the lane and a towed banner. Scenes that make a layer in one step and remove it in a later one
// pass it along in a Box, captured by the steps that need it. Where a step returns the result of a
// walk, the next step starts only after the flight, so props and beam can be placed for the point
// of arrival. The rotor loops are shared between the record and the scenes to keep the blades
// turning.
QSizeF x3(const QImage &image) {
    return sized(image, 3);
}

const FrameLoop cheer = {{"happy", 0.06}, {"held", 0.06}};
const FrameLoop walkLoop = {{"stand", 0.06}, {"spin", 0.06}};

// Turning rotors with one blink per cycle: 25 rotor turns, then a blink.
const FrameLoop &rotors() {
    // Built on the first call and reused from then on. A cycle lasts 25 × 0.12 + 0.12 = 3.12
    // seconds.
    static const FrameLoop loop = [] {
        FrameLoop l;
        for (int i = 0; i < 25; ++i) {
            l.append({"stand", 0.06});
            l.append({"spin", 0.06});
        }
        l.append({"blink", 0.12});
        return l;
    }();
    return loop;
}

// Hands the layer back because the caller decides how it ends: searchlight passes it on to a move,
// while insectHunt and cleanUp keep it in their box and remove it in a later step.
PetLayer beam(PetControl &pet, QPointF at) {
    return pet.prop(PeykArt::beam(), QSizeF(40, 50), at, false, std::nullopt, true);
}

Scene spin() {
    return {step([](PetControl &pet) { pet.spin(1, 0.5); }, 0.6)};
}

Scene searchlight() {
    return {step(
        [](PetControl &pet) {
            // 36 is half the width of 72 that peyk() sets, so the beam lines up with the drone's
            // middle. The other beams and props here use the same offset and would have to change
            // with the size.
            const QPointF at(pet.x() + 36, pet.head().y() - 50);
            // The path holds just the point where the beam already is, so it stays in place for
            // the 1.2 seconds.
            pet.move(beam(pet, at), {at}, 1.2, true);
        },
        1.2)};
}

Scene bannerTow(const AnnouncementRef &announcement) {
    // Starts from the lane's left end so that the banner is then towed across its whole length.
    return {
        [](PetControl &pet) { return pet.walk(pet.lane().minX, std::nullopt, 120); },
        [announcement](PetControl &pet) {
            const TextArt::TextImage banner = TextArt::banner(announcement->text);
            pet.face(true);
            pet.attach("banner", banner.image, banner.size, QPointF(8, 8), QPointF(1.0, 0.5), false, false,
                       true);
            // The layer is looked up by name after attaching, and without one the banner simply
            // can't be tapped. The tap handler holds its own copy of the announcement reference,
            // since it runs after this step has returned.
            if (const PetLayer layer = pet.attachment("banner")) {
                pet.tappable(layer, [announcement] { announcement->tap(); });
            }
            // The tow has its own speed of 70, slower than the record's 120. Returning the walk's
            // time keeps the banner on until the far end, where the next step detaches it.
            return pet.walk(pet.lane().maxX, 70, 120);
        },
        step(
            [](PetControl &pet) {
                pet.detach("banner");
                pet.play(cheer);
            },
            0.6),
    };
}

Scene insectHunt() {
    const BoxRef b = newBox();
    return {
        [b](PetControl &pet) {
            const bool right = roomOnRight(pet);
            pet.face(right);
            // Clamped before the bug is placed, so the bug lies under the drone's middle on
            // arrival even at the lane's end. With x at 500 in a lane from 0 to 600, the drone
            // goes left to 340 and the bug lies at 376.
            const double target = clamped(pet, pet.x() + (right ? 160 : -160));
            const QImage &bug = PetProps::bug();
            b->layer =
                pet.prop(bug, x3(bug), QPointF(target + 36, pet.lane().y + 8), false, std::nullopt, false);
            return pet.walk(target, std::nullopt, 50);
        },
        step(
            [b](PetControl &pet) {
                b->layers = {beam(pet, QPointF(pet.x() + 36, pet.lane().y + 30))};
                pet.play(cheer);
            },
            0.9),
        step(
            [b](PetControl &pet) {
                // The bug vanishes while the beam is still on, and the sparks appear at the very
                // spot where it lay. The beam goes one step later.
                if (b->layer) {
                    pet.removeLayer(b->layer);
                }
                PetEffects::scatter(pet, PetProps::spark(), QPointF(pet.x() + 36, pet.lane().y + 8), 3, 0.05);
            },
            0.5),
        step(
            [b](PetControl &pet) {
                // std::as_const keeps the loop from detaching the QList, which could copy it just
                // to read it.
                for (const PetLayer &layer : std::as_const(b->layers)) {
                    pet.removeLayer(layer);
                }
                pet.play(walkLoop);
            },
            0.3),
    };
}

Scene cleanUp() {
    const BoxRef b = newBox();
    return {
        [](PetControl &pet) {
            if (const auto trash = pet.trashX()) {
                return pet.walk(*trash, std::nullopt, 46);
            }
            // Written as 0.0 because a lambda's returns must agree in type and the walk gives a
            // double. Without trash the steps below still play, where the drone is.
            return 0.0;
        },
        step(
            [b](PetControl &pet) {
                b->layers = {beam(pet, QPointF(pet.x() + 36, pet.lane().y + 22))};
                const QList<QImage> &bits = PetProps::bits();
                for (int i = 0; i < 6; ++i) {
                    // Spreads the scraps up to 12 points to either side of the drone's middle; the
                    // move below draws them together at one point.
                    const double d = PetRandom::real(-12, 12);
                    const PetLayer scrap =
                        pet.prop(bits.at(i % 3), QSizeF(6, 6), QPointF(pet.x() + 36 + d, pet.lane().y - 8),
                                 false, std::nullopt, false);
                    // Staggers the scraps: the moves take 0.7 seconds for the first up to 0.7 +
                    // 0.15 × 5 = 1.45 for the sixth. All end within the step's 1.6, before the
                    // beam is removed; more scraps would need a longer wait.
                    pet.move(scrap, {QPointF(pet.x() + 36, pet.lane().y + 50)}, 0.7 + 0.15 * i, true);
                }
            },
            1.6),
        step(
            [b](PetControl &pet) {
                for (const PetLayer &layer : std::as_const(b->layers)) {
                    pet.removeLayer(layer);
                }
                pet.play(cheer);
                pet.say(QString::fromUtf8("تمیز شد!"), BubbleStyle::small, 1.2);
            },
            1.2),
    };
}
} // namespace

Species SpeciesKit::peyk() {
    Species s;
    s.kind = PetKind::peyk;
    s.size = QSizeF(72, 64);
    s.pixelated = false;
    s.movement = Movement::fly;
    s.speed = 120;
    s.head = QPointF(36, 36);
    for (const PeykArt::Variant &v : PeykArt::variants()) {
        s.variants.append({v.name, PetArt::color(v.hull)});
    }
    s.frames = [](int variant) {
        return PeykArt::frames(PetArt::wrapVariant(variant, int(PeykArt::variants().size())));
    };
    s.idle = [] { return rotors(); };
    s.walk = walkLoop;
    s.notice = cheer;
    s.happy = {{"happy", 0.05}, {"held", 0.05}};
    s.drowsy = {{"charge", 1.0}};
    s.sleep = {{"sleep", 3.0}, {"charge", 1.5}};
    // The type is spelled out because a bare braced list can't stand on the left of a plus. The
    // start-up takes 0.84 seconds and a full rotor cycle follows, 3.96 in all.
    s.wake = FrameLoop{{"blink", 0.2},  {"stand", 0.06}, {"spin", 0.06},
                       {"stand", 0.06}, {"spin", 0.06},  {"happy", 0.4}} +
             rotors();
    s.held = {{"held", 0.05}, {"happy", 0.05}};
    s.crouch = rotors();
    s.leap = {{"stand", 0.06}, {"spin", 0.06}};
    s.clickLine = QString::fromUtf8("بیپ!");
    s.perchChance = 0.15;
    s.lines = PetVoice::lines(PetKind::peyk);
    s.special = spin;
    s.quirks = {spin, searchlight};
    s.announce = bannerTow;
    s.chase = insectHunt;
    s.trash = cleanUp;
    return s;
}
