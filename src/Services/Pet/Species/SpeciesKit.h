#pragma once

// Shared pieces of the species' scene code: the scene-state box and the small step helpers. Private
// to the species files.

#include "Services/Pet/Art/ZezozArt.h"
#include "Services/Pet/PetRandom.h"
#include "Services/Pet/Species/PetEffects.h"
#include "Services/Pet/Species/Species.h"

#include <QList>
#include <QPointF>

#include <memory>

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
