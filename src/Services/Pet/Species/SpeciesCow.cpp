// The cow: slow and calm, grazing and chewing.

#include "Services/Pet/Art/CowArt.h"
#include "Services/Pet/Species/SpeciesKit.h"

using namespace SpeciesKit;

namespace {

// Each step returns its length in seconds. This one adds 1.4 to what pose() returns, so the tilt
// is held while the call is read, and the second step levels the body again.
Scene moo() {
    return {[](PetControl &pet) {
                pet.notes();
                pet.play(still("happy"));
                pet.say(QString::fromUtf8("ماااااااا!"), BubbleStyle::small, 2.0);
                return pet.pose(-20, 0, 0.3) + 1.4;
            },
            [](PetControl &pet) { return pet.pose(0, 0, 0.3) + 0.2; }};
}

// The -20 tilt from the approach is undone in beforeLine. The time returned by that pose() is
// dropped there, so the cow levels out while the line is being said instead of delaying it.
Scene announcement(const AnnouncementRef &announcement, const std::function<FrameLoop()> &idle) {
    return spokenAnnouncement(announcement, idle,
                              {.approach = {walkToRoomierSide(80),
                                            [](PetControl &pet) {
                                                pet.notes();
                                                pet.play(still("happy"));
                                                return pet.pose(-20, 0, 0.3) + 0.6;
                                            }},
                               .beforeLine = [](PetControl &pet) { pet.pose(0, 0, 0.3); }});
}

Scene butterfly() {
    // Facing is read when the step runs, not when the scene is built. Using the same step twice
    // therefore turns the cow away and back again: right, left, right.
    const PetStep turn = step([](PetControl &pet) { pet.face(!pet.facingRight()); }, 0.9);
    return butterflyChase({.from = QPointF(26, 20),
                           .to = QPointF(160, 90),
                           .watch = {turn, turn},
                           .atEnd = [](PetControl &pet) { pet.notes(); }});
}

// The line asks for 4.0 seconds but the step holds for only 2.4, so the cow can walk off with the
// bubble still showing.
Scene paper() {
    Scene scene = trashFind({.name = QStringLiteral("paper"),
                             .image = PetProps::paper(),
                             .scale = 2.5,
                             .at = QPointF(78, 22),
                             .lean = 35,
                             .line = QString::fromUtf8("اینکه علف نیست… ولی بدک نیست."),
                             .lineSeconds = 4.0,
                             .loop = chewing,
                             .hold = 2.4});
    // trashFind() leaves its find attached, so the scene has to remove it here. The key must match
    // the name given above.
    scene.append([](PetControl &pet) {
        pet.detach("paper");
        return pet.walk(clamped(pet, pet.x() - 100));
    });
    return scene;
}
} // namespace

Species SpeciesKit::cow() {
    Species s;
    s.kind = PetKind::cow;
    s.size = CowArt::points;
    s.pixelated = false;
    s.movement = Movement::walk;
    s.speed = 32;
    s.gravity = 1.4;
    s.head = QPointF(66, 33);
    useArt(s, &CowArt::variants, &CowArt::frames, &CowArt::Variant::patch);
    // Only the first frame's length varies. The rest adds up to 3.7 seconds, so a hold of 4 gives
    // a loop of 7.7.
    s.idle = Species::idleWith([](double hold) -> FrameLoop {
        return {{"stand", hold}, {"blink", 0.2}, {"stand", 2.0}, {"happy", 0.5}, {"stand", 1.0}};
    });
    s.walk = {{"stand", 0.32}, {"step", 0.32}};
    s.notice = {{"stand", 2.4}, {"blink", 0.2}};
    s.happy = {{"happy", 1.0}};
    s.drowsy = {{"blink", 4.0}, {"stand", 0.6}};
    s.sleep = {{"sleep", 2.2}, {"sleepBreath", 2.2}};
    s.wake = {{"sleep", 0.6}, {"crouch", 0.5}, {"blink", 0.3}, {"stand", 3.0}};
    s.held = {{"step", 0.4}, {"stand", 0.4}};
    s.crouch = {{"crouch", 1.0}};
    s.leap = {{"step", 1.0}};
    s.clickLine = QString::fromUtf8("ماااا!");
    s.perchChance = 0.04;
    s.lines = PetVoice::lines(PetKind::cow);
    // The announce lambda outlives this function, so it captures a copy of the idle function. A
    // reference to s would dangle once s is returned. The copy must come after s.idle is set.
    const std::function<FrameLoop()> idle = s.idle;
    s.special = moo;
    // Quirks are called without arguments, so the lambda supplies the chewing time.
    s.quirks = {[] { return grazing(3.0); }};
    s.announce = [idle](AnnouncementRef a) { return announcement(a, idle); };
    s.chase = butterfly;
    s.trash = paper;
    return s;
}
