#pragma once

// Shared pieces of the species' scene code: the scene-state box and the small step helpers. Private
// to the species files.

#include "Services/Pet/Art/ZezozArt.h"
#include "Services/Pet/PetRandom.h"
#include "Services/Pet/Species/PetEffects.h"
#include "Services/Pet/Species/Species.h"

#include <QList>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

namespace SpeciesKit {
// State passed from step to step of one scene; a new box per built scene.
struct Box {
    PetLayer layer;
    QList<PetLayer> layers;
    double x = 0;
    QPointF point;
    double dir = 1;
};
using BoxRef = std::shared_ptr<Box>;
inline BoxRef newBox() {
    return std::make_shared<Box>();
}

// +1 while the pet faces right, −1 while it faces left.
inline double facing(const PetControl &pet) {
    return pet.facingRight() ? 1 : -1;
}
// The side with more room: right when maxX − x ≥ x − minX (a tie goes right).
inline bool roomOnRight(const PetControl &pet) {
    const Lane lane = pet.lane();
    return lane.maxX - pet.x() >= pet.x() - lane.minX;
}
inline double clamped(const PetControl &pet, double x) {
    return pet.lane().clamp(x);
}
inline double middle(const PetControl &pet) {
    const Lane lane = pet.lane();
    return (lane.minX + lane.maxX) / 2;
}
// An image's size at `scale` points per pixel.
inline QSizeF sized(const QImage &image, double scale) {
    return PetEffects::scaled(image, scale);
}

// A one-frame loop.
inline FrameLoop still(const QString &frame, double seconds = 1.0) {
    return {{frame, seconds}};
}

// A step that waits for a fixed time after its actions.
template <typename F>
PetStep step(F actions, double wait) {
    return [actions, wait](PetControl &pet) {
        actions(pet);
        return wait;
    };
}

// The kind's colour variants as its art lists them (each named, shown by its colour in `colour`)
// and its frames, any variant number wrapped into the list's range.
template <typename Variant>
void useArt(Species &s, const QList<Variant> &(*variants)(), PetFrames (*frames)(int),
            quint32 Variant::*colour) {
    for (const Variant &v : variants()) {
        s.variants.append({v.name, PetArt::color(v.*colour)});
    }
    s.frames = [variants, frames](int variant) {
        return frames(PetArt::wrapVariant(variant, int(variants().size())));
    };
}

// A grazer chewing: the head down and up.
inline const FrameLoop chewing = {{"crouch", 0.4}, {"stand", 0.4}};

// A grazer's quirk: the head down to a tuft of grass before it, chewing for `chew` seconds, and
// up again.
Scene grazing(double chew);

// The first step of a trash visit: the walk to the trash, or nothing where there is none.
inline PetStep walkToTrash() {
    return [](PetControl &pet) {
        if (const auto trash = pet.trashX()) {
            return pet.walk(*trash);
        }
        return 0.0;
    };
}

// The start of a raid on the trash: the walk there, then a crouch facing it.
inline Scene crouchAtTrash() {
    return {walkToTrash(), step(
                               [](PetControl &pet) {
                                   pet.face(true);
                                   pet.play(still("crouch"));
                               },
                               0.3)};
}

// A walk of `distance` points towards the side with more room, facing it.
inline PetStep walkToRoomierSide(double distance, std::optional<double> speed = std::nullopt) {
    return [distance, speed](PetControl &pet) {
        const bool right = roomOnRight(pet);
        pet.face(right);
        return pet.walk(clamped(pet, pet.x() + (right ? distance : -distance)), speed);
    };
}

// An announcement said in a bubble: the kind's own steps up to the line, the line (a tap on the
// bubble carries out its action) between the kind's actions before and after it, then the kind's
// idle loop while the bubble stays.
struct SpokenAnnouncement {
    Scene approach;
    std::function<void(PetControl &)> beforeLine;
    std::function<void(PetControl &)> afterLine;
    // At the start of the wait under the bubble.
    std::function<void(PetControl &)> settle;
};
Scene spokenAnnouncement(const AnnouncementRef &announcement, const std::function<FrameLoop()> &idle,
                         const SpokenAnnouncement &steps);

// A find in the trash, held up in the mouth: the walk to the trash, a lean into it, then the find
// attached under `name` with a line and a loop. The kind's own steps put it away.
struct TrashFind {
    QString name;
    QImage image;
    double scale = 1;
    QPointF at;      // where the find is held, in the pet's frame
    double lean = 0; // the lean's angle, in degrees
    QString line;
    double lineSeconds = 0;
    FrameLoop loop;
    double hold = 0; // the wait once the find is shown
};
Scene trashFind(const TrashFind &find);

// A butterfly that starts at the head (`from`, x mirrored towards the roomier side, which the
// pet turns to), while the kind watches it with its own steps, then flies off to `to` from the
// head and leaves the pet happy.
struct ButterflyChase {
    QPointF from;
    QPointF to;
    // At the start, once the butterfly is out.
    std::function<void(PetControl &)> atStart;
    Scene watch;
    // At the end, before the butterfly flies off.
    std::function<void(PetControl &)> atEnd;
};
Scene butterflyChase(const ButterflyChase &chase);

// Sends the box's flier off to the head plus `offset` (x mirrored by the box's direction) over
// `seconds`, fading out; nothing when there is no flier.
void flyOff(PetControl &pet, const BoxRef &box, QPointF offset, double seconds);

// The per-kind record builders.
Species zezoz();
Species hapoo();
Species peyk();
Species tanbal();
Species fox(bool pixel);
Species jeleh();
Species panda();
Species cow();
Species donkey();
Species chicken();
Species sheep();

// The kind's reaction to the bee's sting (the cat's for `none`).
Scene stingReaction(const Species &species, const BoxRef &box);
} // namespace SpeciesKit
