#pragma once

// Small visual effects that decorate the pet's scenes: dust on landing, sweat drops, a spray of an
// image, an egg, tufts of wool, a sigh, and a flying creature coming in. Each adds its layers and
// starts their animations through the controller, then returns at once; none waits. Their layers are
// scene props, except the egg, which lives for its own 8 s.

#include "Services/Pet/PetControl.h"

#include <QImage>
#include <QList>
#include <QPointF>

namespace PetEffects {
// Two puffs rolling outwards from under the pet's middle.
void landingDust(PetControl &pet);
// Four drops thrown from above the head, one every 0.12 s.
void sweat(PetControl &pet);
// `count` copies of the image thrown from `from` at three points per pixel, `delay` seconds apart.
void scatter(PetControl &pet, const QImage &image, QPointF from, int count, double delay);
// An egg left behind the pet for 8 s.
void layEgg(PetControl &pet);
// `count` tufts of wool thrown from the pet's middle.
void shedWool(PetControl &pet, int count);
// A puff of breath drifting up and forwards, with "هوف…".
void sigh(PetControl &pet);
// A creature of `frames` gliding in from the side `from` (+1 right, −1 left) onto `to` over
// `duration`; flapping when it has two frames or more. Returns its layer.
PetLayer flier(PetControl &pet, const QList<QImage> &frames, QPointF to, double from, double duration);
// Cycles the layer through the frames, `period` seconds each, forever, under the key "flap".
void flap(PetControl &pet, PetLayer layer, const QList<QImage> &frames, double period);

// The size of an image shown at `scale` points per pixel.
QSizeF scaled(const QImage &image, double scale);
} // namespace PetEffects
