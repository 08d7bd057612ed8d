// The panda: a heavy, slow walker whose life turns around bamboo.

#include "Services/Pet/Art/PandaArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// Builds the panda's Species record and the scenes it plays. A scene is a list of steps that act
// on the PetControl in turn and return how long to wait before the next one. The record stores the
// scene builders as functions, so a call builds a fresh scene. The snack and the trash find share
// one attachment, "bamboo", and a later step of the same scene has to take it off again. The
// announcement and the butterfly chase only fill in the panda's own steps; the shared SpeciesKit
// code supplies the rest.
const FrameLoop chew = {{"crouch", 0.35}, {"stand", 0.35}};

// The name "bamboo" links this to the detach calls in bambooSnack and bambooFind; change it in all
// three places together.
void attachBamboo(PetControl &pet) {
    const QImage &bamboo = PetProps::bamboo();
    pet.attach("bamboo", bamboo, sized(bamboo, 2.5), QPointF(62, 30), QPointF(0.5, 0), false, false, false);
}

Scene roll() {
    return {step([](PetControl &pet) { pet.play(still("crouch")); }, 0.3),
            [](PetControl &pet) {
                // The spin and the leap below both take 0.8, so the turn and the travel run side
                // by side. The spin's own result is dropped and the leap's result sets the wait.
                pet.spin(1, 0.8);
                const bool right = roomOnRight(pet);
                pet.face(right);
                // The clamp shortens a roll at the lane's end. In a lane from 0 to 100 with x at
                // 50, the tie goes right and the target 120 becomes 100.
                return pet.leap(clamped(pet, pet.x() + (right ? 70 : -70)), 14, 0.8);
            },
            step(
                [](PetControl &pet) {
                    pet.play({{"blink", 0.4}, {"stand", 1.0}});
                },
                1.4)};
}

Scene bambooSnack() {
    return {step(
                [](PetControl &pet) {
                    attachBamboo(pet);
                    pet.play(chew);
                    pet.wobble(2, 0.7);
                },
                4.0),
            step(
                [](PetControl &pet) {
                    // The wobble began in the step before and is ended here, together with the
                    // bamboo, so that neither carries over into the happy frame.
                    pet.stopWobble();
                    pet.detach("bamboo");
                    pet.play(still("happy"));
                },
                1.2)};
}

Scene rollAndSpeak(const AnnouncementRef &announcement, const std::function<FrameLoop()> &idle) {
    return spokenAnnouncement(
        announcement, idle,
        {.approach = {walkToRoomierSide(120), step([](PetControl &pet) { pet.play(still("crouch")); }, 0.3),
                      [](PetControl &pet) {
                          pet.spin(1, 0.8);
                          // Goes by the facing, not by the roomier side, because the walk may have
                          // changed which side that is. In a lane from 0 to 400, a start at 150
                          // walks right to 270; the left now has more room, yet the roll should go
                          // on to 330.
                          return pet.leap(clamped(pet, pet.x() + 60 * facing(pet)), 12, 0.8);
                      }},
         .beforeLine = [](PetControl &pet) {
             pet.play({{"blink", 0.4}, {"stand", 1.0}});
         }});
}

Scene butterfly() {
    return butterflyChase({.from = QPointF(14, 2),
                           .to = QPointF(160, 80),
                           .atStart = [](PetControl &pet) { pet.play(still("stand")); },
                           .watch = {step(
                                         [](PetControl &pet) {
                                             pet.play({{"blink", 0.3}, {"stand", 0.3}});
                                         },
                                         2.0),
                                     [](PetControl &pet) {
                                         pet.play(still("crouch"));
                                         // The target is the pet's own x, so this is a hop on the
                                         // spot.
                                         return pet.leap(pet.x(), 10, 0.3);
                                     }}});
}

Scene bambooFind() {
    return {
        walkToTrash(),
        [](PetControl &pet) {
            pet.face(true);
            pet.play(still("stand"));
            // Adds 1.2 to the pose's own time, so the panda stays bent over the trash for a while
            // before the next step straightens it.
            return pet.pose(25, 0, 0.4) + 1.2;
        },
        [](PetControl &pet) { return pet.pose(0, 0, 0.3); },
        step(
            [](PetControl &pet) {
                attachBamboo(pet);
                pet.play(still("happy"));
            },
            1.0),
        [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 100)); },
        step(
            [](PetControl &pet) {
                // The walk has ended by now, so the bamboo was carried up to 100 points to the
                // left, less near the lane's start. It goes before the chewing loop begins.
                pet.detach("bamboo");
                pet.play(chew);
            },
            2.0),
    };
}
} // namespace

Species SpeciesKit::panda() {
    Species s;
    s.kind = PetKind::panda;
    s.size = QSizeF(84, 56);
    s.pixelated = false;
    s.movement = Movement::walk;
    s.speed = 45;
    s.gravity = 1.3;
    s.head = QPointF(52, 35);
    // Keeps the order of PandaArt::variants(), since the frames function below looks a variant up
    // by its index in that same list.
    for (const PandaArt::Variant &v : PandaArt::variants()) {
        s.variants.append({v.name, PetArt::color(v.dark)});
    }
    s.frames = [](int variant) {
        return PandaArt::frames(PetArt::wrapVariant(variant, int(PandaArt::variants().size())));
    };
    // Only the first stand varies, by the `hold` passed in. With a hold of 3 one pass lasts 3 +
    // 0.2 + 1.5 + 0.2 + 0.2 = 5.1 seconds.
    s.idle = Species::idleWith([](double hold) -> FrameLoop {
        return {{"stand", hold}, {"blink", 0.2}, {"stand", 1.5}, {"blink", 0.2}, {"blink", 0.2}};
    });
    s.walk = {{"stand", 0.28}, {"step", 0.28}};
    s.notice = {{"stand", 2.5}, {"blink", 0.2}};
    s.happy = {{"happy", 1.0}};
    s.drowsy = {{"blink", 4.0}, {"stand", 0.5}};
    s.sleep = {{"sleep", 2.0}, {"sleepBreath", 2.0}};
    s.wake = {{"sleep", 0.6}, {"crouch", 0.5}, {"blink", 0.3}, {"stand", 3.0}};
    s.held = {{"crouch", 1.0}};
    s.crouch = {{"crouch", 1.0}};
    s.leap = {{"step", 1.0}};
    s.clickLine = QString::fromUtf8("هوم!");
    s.perchChance = 0.05;
    s.lines = PetVoice::lines(PetKind::panda);
    // Copied after s.idle is set, as an earlier copy would be empty. The announce lambda keeps
    // this copy because it outlives the local `s`.
    const std::function<FrameLoop()> idle = s.idle;
    s.special = roll;
    s.quirks = {bambooSnack};
    s.announce = [idle](AnnouncementRef announcement) { return rollAndSpeak(announcement, idle); };
    s.chase = butterfly;
    s.trash = bambooFind;
    return s;
}
