// The bee that now and then stings the pet, and each kind's reaction to the sting.

#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// Measured from the first flap frame. The jeleh reaction tosses its bee with the same 2.5 factor,
// so the size does not jump.
QSizeF beeSize() {
    return sized(PetProps::bee().first(), 2.5);
}

// A swelling on the head, growing in.
PetStep bump(const QPointF &anchor) {
    // The anchor is the species' head point inside the sprite, not the lane position from
    // `pet.head()`, because the image is attached to the pet. For the chicken's anchor (39, 35)
    // the swelling sits at (35, 49).
    return [anchor](PetControl &pet) {
        const QImage &image = PetProps::bump();
        pet.attach("bump", image, sized(image, 2.5), QPointF(anchor.x() - 4, anchor.y() + 14),
                   QPointF(0.5, 0.5), false, false, false);
        // The layer is looked up again by its key and may be missing. Growth takes 0.5 s but the
        // step waits only 0.05 s, so the swelling grows while the next step plays.
        if (const PetLayer layer = pet.attachment("bump")) {
            pet.scaleIn(layer, 0.2, 1, 0.5, "grow");
        }
        return 0.05;
    };
}

// Leaps on the spot in 0.55 s whatever the height, so a higher jump is also a faster one.
PetStep jump(const FrameLoop &leapLoop, double height) {
    return [leapLoop, height](PetControl &pet) {
        pet.play(leapLoop);
        PetEffects::sweat(pet);
        return pet.leap(pet.x(), height, 0.55);
    };
}

// Positive distances run toward the side the bee came from, negative ones away from it. `dir` is
// read when the step runs, because the scene's first step sets it after this step was built. With
// dir = -1, a distance of 120 moves the pet 120 points left.
PetStep dash(const BoxRef &box, double distance) {
    return [box, distance](PetControl &pet) {
        return pet.walk(clamped(pet, pet.x() + distance * box->dir), 420);
    };
}

PetStep hold(const FrameLoop &loop, double t) {
    return [loop, t](PetControl &pet) {
        pet.play(loop);
        return t;
    };
}

// The wobble does not stop after `t` seconds; a later `calm` or `stopWobble` has to end it.
PetStep shake(double degrees, double period, double t) {
    return step([degrees, period](PetControl &pet) { pet.wobble(degrees, period); }, t);
}

PetStep calm(double t) {
    return step([](PetControl &pet) { pet.stopWobble(); }, t);
}

// A positive nose angle points down, a negative one up, and 0 levels the pet again. `t` is a pause
// added after the turn.
PetStep tilt(double nose, double duration, double t) {
    return [nose, duration, t](PetControl &pet) { return pet.pose(nose, 0, duration) + t; };
}

// The donkey's kick: dirt from its hind end, then the nose goes down.
PetStep kick() {
    return [](PetControl &pet) {
        // `x()` is the left edge, which is the hind end when the pet faces right; facing left, the
        // hind end is x plus the width.
        const double hind = pet.facingRight() ? pet.x() : pet.x() + pet.size().width();
        PetEffects::scatter(pet, PetProps::dirt(), QPointF(hind, pet.lane().y + 4), 3, 0.04);
        // The nose stays down after this step, so the donkey's reaction follows each kick with a
        // tilt back to 0.
        return pet.pose(35, 0, 0.12) + 0.12;
    };
}
} // namespace

// Builds the middle part of the bee scene, between the sting and the bee's departure. Loops and
// the head anchor are copied out of `species` now, while `box` is read only inside the steps, once
// the earlier steps have filled it. A reaction may clear the bee's layer, and the departure step
// allows for that. A kind without a case adds no steps.
Scene SpeciesKit::stingReaction(const Species &species, const BoxRef &box) {
    const QPointF anchor = species.head;
    switch (species.kind) {
    case PetKind::none:
    case PetKind::zezoz: {
        const FrameLoop crouch = species.crouch;
        return {shake(10, 0.1, 0.4), calm(0.05), jump(species.leap, 80), bump(anchor),
                [crouch, box](PetControl &pet) {
                    pet.play(crouch);
                    // After the jump the cat looks toward the side the bee came from, which is
                    // also where it will fly off.
                    pet.face(box->dir > 0);
                    return 1.2;
                }};
    }
    case PetKind::hapoo: {
        const FrameLoop walk = species.walk;
        return {bump(anchor),
                jump(species.leap, 50),
                [walk](PetControl &pet) {
                    pet.play(walk);
                    // Three turns take 1.2 s and the wait is 1.3 s, so the spin is over before the
                    // first dash.
                    pet.spin(3, 1.2);
                    return 1.3;
                },
                dash(box, 120),
                dash(box, -160),
                hold(species.happy, 0.4)};
    }
    case PetKind::peyk:
        return {[box](PetControl &pet) {
                    // No swelling here: the sting glances off, with sparks at the stored aim
                    // point. For dir = 1 the bee is knocked 70 right and 50 up, then drifts to 40
                    // right and 90 up. Its layer is kept so that it can still leave.
                    PetEffects::scatter(pet, PetProps::spark(), box->point, 5, 0.03);
                    pet.say(QString::fromUtf8("تینگ!"), BubbleStyle::small, 1.5);
                    if (box->layer) {
                        const QPointF p = box->point;
                        const double d = box->dir;
                        pet.move(box->layer,
                                 {QPointF(p.x() + 70 * d, p.y() + 50), QPointF(p.x() + 40 * d, p.y() + 90)},
                                 1.2, false);
                    }
                    pet.wobble(4, 0.3);
                    return 1.2;
                },
                calm(0.1)};
    case PetKind::tanbal:
        // The pet just stands for 2.5 s before the swelling appears, which makes the reaction
        // late.
        return {hold({{"stand", 1.0}}, 2.5), bump(anchor), shake(3, 1.2, 1.8), calm(0.1)};
    case PetKind::fox: {
        const FrameLoop walk = species.walk;
        const FrameLoop leap = species.leap;
        return {bump(anchor), jump(species.leap, 60),
                [box, walk](PetControl &pet) {
                    if (box->layer) {
                        const QPointF head = pet.head();
                        // The bee flees 200 points while the fox runs 160 and then pounces 40, the
                        // same total unless clamping shortens it.
                        pet.move(box->layer, {QPointF(head.x() + 200 * box->dir, head.y() + 50)}, 1.2, false);
                    }
                    pet.play(walk);
                    return pet.walk(clamped(pet, pet.x() + 160 * box->dir), 380);
                },
                [box, leap](PetControl &pet) {
                    pet.play(leap);
                    return pet.leap(clamped(pet, pet.x() + 40 * box->dir), 40, 0.4);
                }};
    }
    case PetKind::rubah: {
        Scene scene{
            bump(anchor),
            step([](PetControl &pet) { PetEffects::scatter(pet, PetProps::spark(), pet.head(), 5, 0.04); },
                 0.05)};
        for (int i = 0; i < 3; ++i) {
            // Each fade takes 0.06 s within a 0.1 s wait, so it finishes before the next begins.
            // The pairs end on 1.0, leaving the pet fully visible.
            scene.append(step([](PetControl &pet) { pet.fade(0.15, 0.06); }, 0.1));
            scene.append(step([](PetControl &pet) { pet.fade(1.0, 0.06); }, 0.1));
        }
        scene.append(jump(species.leap, 50));
        scene.append(dash(box, -140));
        return scene;
    }
    case PetKind::jeleh: {
        const FrameLoop happy = species.happy;
        return {[box](PetControl &pet) {
                    if (box->layer) {
                        // The wings stop before the bee is drawn into the middle of the body,
                        // where it stays for the rest of the 1.6 s wait.
                        pet.removeAnimation(box->layer, "flap");
                        pet.move(box->layer, {QPointF(pet.x() + pet.size().width() / 2, pet.head().y() - 12)},
                                 0.3, false);
                    }
                    pet.wobble(8, 0.18);
                    pet.say(QString::fromUtf8("اوه!"), BubbleStyle::small, 1.5);
                    return 1.6;
                },
                [box, happy](PetControl &pet) {
                    pet.stopWobble();
                    if (box->layer) {
                        pet.removeLayer(box->layer);
                        // Clearing the shared handle makes the scene's closing step skip the
                        // fly-off; otherwise it would try to move a removed layer. The bee that is
                        // spat out is a separate tossed image.
                        box->layer = PetLayer{};
                    }
                    const QImage &bee = PetProps::bee().first();
                    const QPointF head = pet.head();
                    pet.toss(bee, sized(bee, 2.5), QPointF(head.x(), head.y() + 4),
                             QPointF(120 * box->dir, 10), 50, 1.0, 0, false);
                    pet.play(happy);
                    return 0.6;
                }};
    }
    case PetKind::panda:
        return {bump(anchor),
                [box](PetControl &pet) {
                    pet.spin(-1, 0.8);
                    // The roll goes away from the bee's side, and its 0.8 s matches the spin.
                    return pet.leap(clamped(pet, pet.x() - 40 * box->dir), 16, 0.8);
                },
                hold(species.sleep, 1.6), hold(species.wake, 1.2)};
    case PetKind::cow:
        return {shake(5, 0.25, 1.0),
                [](PetControl &pet) {
                    pet.stopWobble();
                    pet.notes();
                    // The head goes up for the moo and stays there while the swelling starts to
                    // grow; the closing tilt levels it.
                    return pet.pose(-20, 0, 0.3) + 0.8;
                },
                bump(anchor), tilt(0, 0.3, 0.2)};
    case PetKind::donkey:
        return {bump(anchor),        kick(), tilt(0, 0.12, 0.08), jump(species.leap, 40), kick(),
                tilt(0, 0.12, 0.08), kick(), tilt(0, 0.12, 0.08)};
    case PetKind::chicken: {
        const FrameLoop crouch = species.crouch;
        return {bump(anchor),
                step(
                    [](PetControl &pet) {
                        // The shaking lasts through all three dashes, which add up to 80 points
                        // toward the bee's side when not clamped, and ends just before the egg.
                        pet.wobble(12, 0.1);
                        PetEffects::shedWool(pet, 4);
                    },
                    0.05),
                dash(box, 140),
                dash(box, -220),
                dash(box, 160),
                step(
                    [crouch](PetControl &pet) {
                        pet.stopWobble();
                        PetEffects::layEgg(pet);
                        pet.play(crouch);
                    },
                    0.6)};
    }
    case PetKind::sheep:
        return {step(
                    [](PetControl &pet) {
                        pet.wobble(8, 0.1);
                        PetEffects::shedWool(pet, 6);
                    },
                    0.4),
                calm(0.05),
                jump(species.leap, 55),
                bump(anchor),
                dash(box, -180),
                hold(species.crouch, 0.6)};
    }
    return {};
}

Scene Species::beeScene() const {
    // One box is created per scene and shared by its steps: it carries the bee's layer, its side
    // and the aim point from one step to the next.
    const BoxRef box = newBox();
    const FrameLoop noticeLoop = notice;
    const double h = size.height();
    const double w = size.width();
    const QStringList stung = talk().stung;

    Scene scene{
        // Arrival from the side with more room.
        [box, noticeLoop](PetControl &pet) {
            const double d = roomOnRight(pet) ? 1 : -1;
            box->dir = d;
            const QPointF head = pet.head();
            const QList<QImage> &frames = PetProps::bee();
            const PetLayer bee =
                pet.effectLayer(frames.first(), beeSize(), QPointF(head.x() + 220 * d, head.y() + 70));
            PetEffects::flap(pet, bee, frames, 0.05);
            // A bee coming from the right flies left, so its image is mirrored.
            if (d > 0) {
                pet.setMirrored(bee, true);
            }
            box->layer = bee;
            pet.face(d > 0);
            pet.play(noticeLoop);
            pet.move(bee,
                     {QPointF(head.x() + 140 * d, head.y() + 30), QPointF(head.x() + 80 * d, head.y() + 64),
                      QPointF(head.x() + 30 * d, head.y() + 24)},
                     2.0, false);
            pet.say(QString::fromUtf8("وز وز وز…"), BubbleStyle::small, 2.0);
            return 2.1;
        },
        // Circling the head.
        [box](PetControl &pet) {
            // Without a layer there is nothing to circle. The scene still goes on, as the runner
            // raises the zero wait to its minimum.
            if (!box->layer) {
                return 0.0;
            }
            const double d = box->dir;
            const QPointF head = pet.head();
            pet.move(box->layer,
                     {QPointF(head.x(), head.y() + 40), QPointF(head.x() - 34 * d, head.y() + 20),
                      QPointF(head.x(), head.y() + 6), QPointF(head.x() + 30 * d, head.y() + 28)},
                     1.4, false);
            // The circle takes 1.4 s, split over this wait of 0.7 s and the next of 0.8 s. The pet
            // looks to the far side while the bee passes there, then turns back in the next step.
            pet.face(d < 0);
            return 0.7;
        },
        [box](PetControl &pet) {
            pet.face(box->dir > 0);
            return 0.8;
        },
        // Aim behind the pet, a little below its head.
        [box, w, h](PetControl &pet) {
            const double y = pet.head().y() - 0.35 * h;
            // The point lies 14 points in from the rear edge: for a pet 60 wide that is x + 14
            // facing right and x + 46 facing left. It is stored even without a layer, since a
            // reaction may draw sparks there.
            box->point = pet.facingRight() ? QPointF(pet.x() + 14, y) : QPointF(pet.x() + w - 14, y);
            if (box->layer) {
                pet.move(box->layer, {box->point}, 0.35, false);
            }
            return 0.4;
        },
        // The sting.
        [](PetControl &pet) {
            const QImage &mark = PetProps::exclaim();
            const QPointF head = pet.head();
            pet.prop(mark, sized(mark, 3), QPointF(head.x(), head.y() + 30), false, 1.4, false);
            return 0.05;
        },
    };
    // The reaction's steps are spliced in here, so they run after the aim point is set and before
    // the bee leaves.
    scene.append(stingReaction(*this, box));
    scene.append([box, stung](PetControl &pet) {
        if (box->layer) {
            // The bee now flies back the way it came, so the mirroring is the reverse of its
            // arrival: only a departure to the left is mirrored.
            pet.setMirrored(box->layer, box->dir < 0);
            const QPointF head = pet.head();
            pet.move(box->layer, {QPointF(head.x() + 260 * box->dir, head.y() + 120)}, 1.8, true);
        }
        const QString line = stung.isEmpty() ? QString("!") : stung.at(PetRandom::index(int(stung.size())));
        const double t = PetControl::readingTime(line);
        pet.say(line, BubbleStyle::comic, t);
        return t;
    });
    return scene;
}
