/*
 * Plays the small effects that scenes share: dust, drops, wool, an egg, a sigh and flying
 * visitors. Each one reads the pet's place and facing from the PetControl, works out screen points
 * and hands images to its toss, prop or layer calls, which return at once. Staggered effects
 * therefore pass a growing delay rather than waiting.
 */
#include "Services/Pet/Species/PetEffects.h"

#include "Services/Pet/Art/ZezozArt.h"
#include "Services/Pet/PetRandom.h"

namespace PetEffects {
QSizeF scaled(const QImage &image, double scale) {
    return QSizeF(image.width() * scale, image.height() * scale);
}

void landingDust(PetControl &pet) {
    const QImage &puff = PetProps::puff();
    const double w = pet.size().width();
    for (const double d : {-1.0, 1.0}) {
        // With x 100 and width 40 the puffs start at 110 and 130, then drift 18 points further
        // outwards.
        const QPointF from(pet.x() + w / 2 + 10 * d, pet.lane().y + 2);
        pet.toss(puff, scaled(puff, 1.3), from, QPointF(18 * d, 2), 4, 0.35, 0, false);
    }
}

void sweat(PetControl &pet) {
    const QImage &drop = PetProps::drop();
    const QPointF head = pet.head();
    for (int i = 0; i < 4; ++i) {
        // Drawn in separate statements because the evaluation order of call arguments is
        // unspecified; a fixed random sequence then gives the same drops each run.
        const int dx = PetRandom::integer(-36, 36);
        const int dy = -PetRandom::integer(10, 30);
        const double height = PetRandom::real(14, 28);
        pet.toss(drop, scaled(drop, 3), QPointF(head.x(), head.y() + 8), QPointF(dx, dy), height, 0.6,
                 0.12 * i, false);
    }
}

void scatter(PetControl &pet, const QImage &image, QPointF from, int count, double delay) {
    for (int i = 0; i < count; ++i) {
        const int dx = PetRandom::integer(-40, 40);
        const int dy = PetRandom::integer(-10, 10);
        const double height = PetRandom::real(20, 45);
        pet.toss(image, scaled(image, 3), from, QPointF(dx, dy), height, 0.6, delay * i, false);
    }
}

void layEgg(PetControl &pet) {
    const QImage &egg = PetProps::egg();
    const double w = pet.size().width();
    // The egg appears 12 points in from the rear edge, which is the left one while the pet faces
    // right.
    const double x = pet.facingRight() ? pet.x() + 12 : pet.x() + w - 12;
    // The 8 s lifetime lets the egg outlast the scene, fading during its last second.
    pet.prop(egg, scaled(egg, 2.5), QPointF(x, pet.lane().y + 6), false, 8.0, false);
}

void shedWool(PetControl &pet, int count) {
    const QImage &puff = PetProps::puff();
    const QPointF from(pet.x() + pet.size().width() / 2, pet.head().y() - 6);
    for (int i = 0; i < count; ++i) {
        const int dx = PetRandom::integer(-60, 60);
        const int dy = PetRandom::integer(-10, 24);
        const double height = PetRandom::real(16, 32);
        pet.toss(puff, scaled(puff, 2), from, QPointF(dx, dy), height, 0.8, 0.08 * i, false);
    }
}

void sigh(PetControl &pet) {
    const double s = pet.facingRight() ? 1 : -1;
    const QPointF head = pet.head();
    const QPointF p(head.x() + 10 * s, head.y() + 10);
    const QImage &puff = PetProps::puff();
    const PetLayer layer = pet.effectLayer(puff, scaled(puff, 3), p);
    pet.move(layer, {QPointF(p.x() + 12 * s, p.y() + 30)}, 0.9, true);
    // Four characters keep the bubble for 2.0 s despite the 0.8 asked for. Having no tap action,
    // it does not show while bubbles are off.
    pet.say(QString::fromUtf8("هوف…"), BubbleStyle::small, 0.8, {});
}

PetLayer flier(PetControl &pet, const QList<QImage> &frames, QPointF to, double from, double duration) {
    // The sign of `from` picks the side: −1 starts 170 points to the left of the target and 50
    // above it.
    const QPointF start(to.x() + from * 170, to.y() + 50);
    const QImage first = frames.isEmpty() ? QImage() : frames.first();
    const PetLayer layer = pet.effectLayer(first, scaled(first, 3), start);
    // A single frame has nothing to cycle, so it stays as a still image.
    if (frames.size() >= 2) {
        flap(pet, layer, frames, 0.16);
    }
    // Passes through a point halfway across and 34 above the target, then settles on it; without
    // fading, the layer stays for the caller to use through the returned handle.
    pet.move(layer, {QPointF((start.x() + to.x()) / 2, to.y() + 34), to}, duration, false);
    return layer;
}

void flap(PetControl &pet, PetLayer layer, const QList<QImage> &frames, double period) {
    if (!layer || frames.isEmpty()) {
        return;
    }
    const QList<double> durations(frames.size(), period);
    // `period` is the time of one frame, not of the whole cycle: three frames at 0.16 repeat every
    // 0.48 s, with key times 0, 1/3, 2/3 and 1.
    pet.cycleImages(layer, frames, PetControl::keyTimes(durations), period * double(frames.size()), "flap");
}
} // namespace PetEffects
