// The sheep: woolly, counting and easily frightened.

#include "Services/Pet/Art/SheepArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {
// Builds the sheep's Species record and its scenes. Some scenes play the record's own drowsy,
// sleep, notice or idle loops; those are handed to the builders as arguments, so sheep() has to
// set the loops before it copies them into the lambdas. The butterfly scene keeps its flier and
// direction in a Box across the steps, while the sock scene extends the shared trash find with its
// own ending.
const FrameLoop waking = {{"blink", 0.3}, {"stand", 1.0}};

// `seconds` is the bubble's time and `wait` the step's, and they may differ: with 2.0 and 1.6 the
// next line comes 0.4 seconds before the bubble's time is up. The text is turned into a QString
// first, so the step holds its own copy and not the pointer.
PetStep sayFor(const char *text, double seconds, double wait) {
    const QString line = QString::fromUtf8(text);
    return step([line, seconds](PetControl &pet) { pet.say(line, BubbleStyle::small, seconds); }, wait);
}

// The loops are captured by value, as the steps run after this function has returned. The scene
// takes 1.6 + 1.6 + 1.4 + 2.4 + 1.4 = 8.4 seconds, with the sleep loop playing for 2.4 of them.
Scene countingSheep(const FrameLoop &drowsy, const FrameLoop &sleep) {
    return {
        step(
            [drowsy](PetControl &pet) {
                pet.play(drowsy);
                pet.say(QString::fromUtf8("یک گوسفند…"), BubbleStyle::small, 2.0);
            },
            1.6),
        sayFor("دو گوسفند…", 2.0, 1.6),
        sayFor("سه… گوسف…", 2.0, 1.4),
        step([sleep](PetControl &pet) { pet.play(sleep); }, 2.4),
        step(
            [](PetControl &pet) {
                pet.play(waking);
                pet.say(QString::fromUtf8("بععع! خوابم برد؟"), BubbleStyle::small, 2.5);
            },
            1.4),
    };
}

Scene shake() {
    return {step(
                [](PetControl &pet) {
                    pet.wobble(7, 0.12);
                    PetEffects::shedWool(pet, 4);
                },
                1.0),
            step(
                [](PetControl &pet) {
                    // Ends the wobble of the step before, so the sheep stands still for the happy
                    // frame.
                    pet.stopWobble();
                    pet.play(still("happy"));
                },
                0.8)};
}

Scene announcement(const AnnouncementRef &announcement, const std::function<FrameLoop()> &idle) {
    return spokenAnnouncement(announcement, idle,
                              {.approach = {walkToRoomierSide(70),
                                            [](PetControl &pet) {
                                                // A plain lambda instead of step(), so that the wait
                                                // is the leap's own time. The target is the current
                                                // x, which makes it a jump on the spot.
                                                pet.play(still("step"));
                                                return pet.leap(pet.x(), 30, 0.45);
                                            }},
                               .afterLine = [](PetControl &pet) { pet.play(still("happy")); }});
}

Scene butterflyInTheWool(const FrameLoop &notice) {
    const BoxRef b = newBox();
    return {
        step(
            [b](PetControl &pet) {
                // Kept in the box because the sheep turns round later, while flyOff still needs
                // the first direction: with −1 its offset of 140 becomes −140.
                b->dir = roomOnRight(pet) ? 1 : -1;
                pet.face(b->dir > 0);
                // Aims at the middle of the body just below head height, so the butterfly ends up
                // in the wool. The step waits 1.7, a little longer than the flight's 1.6.
                b->layer = PetEffects::flier(pet, PetProps::butterfly(),
                                             QPointF(pet.x() + pet.size().width() / 2, pet.head().y() - 4),
                                             b->dir, 1.6);
            },
            1.7),
        step(
            [b, notice](PetControl &pet) {
                // Hidden and not removed, because the same layer comes out again two steps later.
                if (b->layer) {
                    pet.setHidden(b->layer, true);
                }
                pet.play(notice);
                pet.say(QString::fromUtf8("کجا رفت؟ بععع؟"), BubbleStyle::small, 2.5);
                // Looks the other way; the next step flips the facing once more, so the sheep ends
                // up facing as it did at first.
                pet.face(!pet.facingRight());
            },
            1.2),
        step([](PetControl &pet) { pet.face(!pet.facingRight()); }, 1.0),
        step(
            [b](PetControl &pet) {
                // Has to come before flyOff, or the butterfly would leave unseen. flyOff copes
                // with a missing flier by itself; setHidden gets its own check here.
                if (b->layer) {
                    pet.setHidden(b->layer, false);
                }
                flyOff(pet, b, QPointF(140, 90), 1.6);
                pet.wobble(6, 0.15);
                pet.say(QString::fromUtf8("اوه! توی پشمام بود!"), BubbleStyle::small, 2.5);
            },
            1.2),
        step(
            [](PetControl &pet) {
                pet.stopWobble();
                pet.play(still("happy"));
            },
            0.6),
    };
}

Scene sock() {
    // The name given here must match the one detached at the end. trashFind shows the sock, and
    // the two steps appended below carry it off and put it away.
    Scene scene = trashFind({.name = QStringLiteral("sock"),
                             .image = PetProps::sock(),
                             .scale = 2.2,
                             .at = QPointF(76, 20),
                             .lean = 30,
                             .line = QString::fromUtf8("یه جوراب پشمی! بععع! این مال منه!"),
                             .lineSeconds = 3.0,
                             .loop = still("happy"),
                             .hold = 1.4});
    // Returns the walk's time so that the sock stays in the mouth the whole way: 120 points to the
    // left, or fewer near the lane's start.
    scene.append([](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 120)); });
    scene.append(step([](PetControl &pet) { pet.detach("sock"); }, 0.1));
    return scene;
}
} // namespace

Species SpeciesKit::sheep() {
    Species s;
    s.kind = PetKind::sheep;
    s.size = SheepArt::points;
    s.pixelated = false;
    s.movement = Movement::walk;
    s.speed = 38;
    s.gravity = 1.1;
    s.head = QPointF(64, 31);
    // The last argument is a member pointer that picks `face` as the colour shown for a variant.
    useArt(s, &SheepArt::variants, &SheepArt::frames, &SheepArt::Variant::face);
    // With a hold of 2 one pass lasts 2 + 0.2 + 1.6 + 0.4 + 1.0 = 5.2 seconds.
    s.idle = Species::idleWith([](double hold) -> FrameLoop {
        return {{"stand", hold}, {"blink", 0.2}, {"stand", 1.6}, {"happy", 0.4}, {"stand", 1.0}};
    });
    s.walk = {{"stand", 0.24}, {"step", 0.24}};
    s.notice = {{"stand", 2.2}, {"blink", 0.2}};
    s.happy = {{"happy", 1.0}};
    s.drowsy = {{"blink", 4.0}, {"stand", 0.5}};
    s.sleep = {{"sleep", 2.0}, {"sleepBreath", 2.0}};
    s.wake = {{"sleep", 0.5}, {"crouch", 0.4}, {"blink", 0.3}, {"stand", 3.0}};
    s.held = {{"crouch", 1.0}};
    s.crouch = {{"crouch", 1.0}};
    s.leap = {{"step", 1.0}};
    s.clickLine = QString::fromUtf8("بععع!");
    s.perchChance = 0.06;
    s.lines = PetVoice::lines(PetKind::sheep);
    // These four copies must follow the assignments above. The lambdas below capture them by value
    // because `s` is a local that is gone once the record is returned.
    const std::function<FrameLoop()> idle = s.idle;
    const FrameLoop drowsy = s.drowsy;
    const FrameLoop sleep = s.sleep;
    const FrameLoop notice = s.notice;
    s.special = [drowsy, sleep] { return countingSheep(drowsy, sleep); };
    // grazing takes the chewing time, so it needs a lambda to fit among builders without
    // arguments; shake fits as it is.
    s.quirks = {shake, [] { return grazing(2.6); }};
    // The parameter is called `a` because one named `announcement` would hide the function being
    // called.
    s.announce = [idle](AnnouncementRef a) { return announcement(a, idle); };
    s.chase = [notice] { return butterflyInTheWool(notice); };
    s.trash = sock;
    return s;
}
