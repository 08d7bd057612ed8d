// The donkey: stubborn, braying and kicking.

#include "Services/Pet/Art/DonkeyArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// The hind end of the frame, read when the step runs.
double rearX(const PetControl &pet) {
    // x is the left edge of the frame. Facing right, the tail is at x; facing left, it is a full
    // width further on, so x 200 and width 90 give 290.
    return pet.facingRight() ? pet.x() : pet.x() + pet.size().width();
}

// The first step tips the body by 35, the second throws dirt and brays while it is still tipped,
// and the last one levels it. Changing the tilt means keeping this order, because nothing else in
// the scene resets the pose.
Scene brayAndKick() {
    return {[](PetControl &pet) {
                pet.play(still("crouch"));
                return pet.pose(35, 0, 0.15);
            },
            step(
                [](PetControl &pet) {
                    PetEffects::scatter(pet, PetProps::dirt(), QPointF(rearX(pet), pet.lane().y + 4), 4,
                                        0.05);
                    pet.say(QString::fromUtf8("عرعر!"), BubbleStyle::small, 2.0);
                },
                0.4),
            [](PetControl &pet) { return pet.pose(0, 0, 0.2) + 0.2; }};
}

// Takes up to 60 points towards the roomier side, then balks. The wobble started in the second
// step is ended by stopWobble() in the third, so the two must stay together. The bubble is given
// 2.5 seconds against the step's 1.8 and runs on into the final stand.
Scene refusal() {
    return {[](PetControl &pet) {
                const bool right = roomOnRight(pet);
                pet.face(right);
                return pet.walk(clamped(pet, pet.x() + (right ? 60 : -60)));
            },
            step(
                [](PetControl &pet) {
                    pet.play(still("crouch"));
                    pet.wobble(3, 0.2);
                    pet.say(QString::fromUtf8("نمیام!"), BubbleStyle::small, 2.5);
                },
                1.8),
            step(
                [](PetControl &pet) {
                    pet.stopWobble();
                    pet.play(still("stand"));
                },
                0.5)};
}

// The hooks afterLine and settle are left empty, which spokenAnnouncement() allows. The -30 tilt
// is undone in beforeLine, as the line starts.
Scene announcement(const AnnouncementRef &announcement, const std::function<FrameLoop()> &idle) {
    return spokenAnnouncement(announcement, idle,
                              {.approach = {walkToRoomierSide(100),
                                            [](PetControl &pet) {
                                                pet.play(still("happy"));
                                                return pet.pose(-30, 0, 0.3) + 0.5;
                                            }},
                               .beforeLine = [](PetControl &pet) { pet.pose(0, 0, 0.3); }});
}

// The steps share one box holding the direction, the carrot's position and its layer. A new box is
// made for each scene, so two runs never mix their state. The loops arrive by reference but are
// captured by value, since the steps run after this function has returned.
Scene carrot(const FrameLoop &notice, const FrameLoop &leap, const FrameLoop &happy) {
    const BoxRef b = newBox();
    // Moves the carrot and the donkey by the same 55 points, which keeps the carrot out of reach.
    // With the head at 100 and room on the right, the carrot goes from 160 to 215 and then 270.
    // The stored point advances even without a layer, and clamped() can stop the donkey short near
    // the lane's end.
    const PetStep slip = [b](PetControl &pet) {
        b->point.rx() += 55 * b->dir;
        if (b->layer) {
            pet.move(b->layer, {b->point}, 0.7, false);
        }
        return pet.walk(clamped(pet, pet.x() + 55 * b->dir), 90);
    };
    return {
        step(
            [b, notice](PetControl &pet) {
                // Must run first: both slips and the leap multiply by this direction.
                b->dir = roomOnRight(pet) ? 1 : -1;
                pet.face(b->dir > 0);
                const QPointF head = pet.head();
                b->point = QPointF(head.x() + 60 * b->dir, head.y() - 4);
                const QImage &carrot = PetProps::carrot();
                b->layer = pet.prop(carrot, sized(carrot, 2.5), b->point, false, std::nullopt, false);
                pet.play(notice);
            },
            0.8),
        slip,
        slip,
        [b, leap](PetControl &pet) {
            // Two slips put the carrot 170 points past the head's starting place. The donkey has
            // walked 110 and leaps 40 more, so the head ends about 20 short of it when nothing is
            // clamped.
            pet.play(leap);
            return pet.leap(clamped(pet, pet.x() + 40 * b->dir), 20, 0.4);
        },
        step(
            [b, happy](PetControl &pet) {
                // The loose carrot is removed before another is attached at the mouth, so there
                // are never two on show. The last step detaches the attached one by its key.
                if (b->layer) {
                    pet.removeLayer(b->layer);
                }
                const QImage &carrot = PetProps::carrot();
                pet.attach("carrot", carrot, sized(carrot, 2.2), QPointF(78, 22), QPointF(0.5, 0.5), false,
                           true, false);
                pet.play(happy);
                pet.say(QString::fromUtf8("قرچ قرچ!"), BubbleStyle::small, 2.0);
            },
            1.6),
        step([](PetControl &pet) { pet.detach("carrot"); }, 0.1),
    };
}

Scene canKick() {
    return {
        walkToTrash(),
        step(
            [](PetControl &pet) {
                // Turning left puts the hind end on the right side of the frame, so rearX() gives
                // x plus the width and the can flies 70 to the right. The final walk then heads
                // left, away from it.
                pet.face(false);
                pet.play(still("crouch"));
            },
            0.4),
        [](PetControl &pet) { return pet.pose(35, 0, 0.15); },
        step(
            [](PetControl &pet) {
                const QImage &can = PetProps::can();
                // The throw is mirrored to go out behind the donkey whichever way it faces.
                const QPointF by(pet.facingRight() ? -70 : 70, -20);
                pet.toss(can, sized(can, 3), QPointF(rearX(pet), pet.lane().y + 30), by, 40, 0.9, 0, false);
                pet.say(QString::fromUtf8("عرعر!"), BubbleStyle::small, 2.0);
            },
            0.3),
        [](PetControl &pet) { return pet.pose(0, 0, 0.2) + 0.2; },
        [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 120)); },
    };
}
} // namespace

Species SpeciesKit::donkey() {
    Species s;
    s.kind = PetKind::donkey;
    s.size = DonkeyArt::points;
    s.pixelated = false;
    s.movement = Movement::walk;
    s.speed = 70;
    s.head = QPointF(64, 37);
    for (const DonkeyArt::Variant &v : DonkeyArt::variants()) {
        s.variants.append({v.name, PetArt::color(v.coat)});
    }
    // The count is read on each call and the index goes through wrapVariant() before it reaches
    // the art.
    s.frames = [](int variant) {
        return DonkeyArt::frames(PetArt::wrapVariant(variant, int(DonkeyArt::variants().size())));
    };
    s.idle = Species::idleWith([](double hold) -> FrameLoop {
        return {{"stand", hold}, {"blink", 0.15}, {"stand", 1.0}, {"happy", 0.3}, {"stand", 0.8}};
    });
    s.walk = {{"stand", 0.16}, {"step", 0.16}};
    s.notice = {{"stand", 2.0}, {"blink", 0.15}};
    s.happy = {{"happy", 1.0}};
    s.drowsy = {{"blink", 3.0}, {"stand", 0.5}};
    s.sleep = {{"sleep", 1.8}, {"sleepBreath", 1.8}};
    s.wake = {{"crouch", 0.3}, {"stand", 0.3}, {"happy", 0.5}, {"stand", 3.0}};
    s.held = {{"step", 0.2}, {"stand", 0.2}};
    s.crouch = {{"crouch", 1.0}};
    s.leap = {{"step", 1.0}};
    s.clickLine = QString::fromUtf8("عرعر!");
    s.perchChance = 0.15;
    s.lines = PetVoice::lines(PetKind::donkey);
    // These copies are taken after the loops are filled in, and the lambdas below own them.
    // Capturing s itself by reference would leave them pointing at a local that is gone.
    const std::function<FrameLoop()> idle = s.idle;
    const FrameLoop notice = s.notice;
    const FrameLoop leap = s.leap;
    const FrameLoop happy = s.happy;
    s.special = brayAndKick;
    s.quirks = {refusal};
    s.announce = [idle](AnnouncementRef a) { return announcement(a, idle); };
    // A chase is called without arguments, so the lambda passes the three loops. Scenes that need
    // nothing, such as canKick, are assigned directly.
    s.chase = [notice, leap, happy] { return carrot(notice, leap, happy); };
    s.trash = canKick;
    return s;
}
