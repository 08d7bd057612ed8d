/*
 * Hands out the per-kind pet records and builds the scenes that the kinds share. A switch over the
 * kind picks a builder from SpeciesKit, and the record it yields carries the loops, lines and
 * movement that the scene builders read. Those builders only assemble steps; the steps run later
 * on a `PetControl`, each returning the seconds to wait before the next. The steps therefore hold
 * copies of loops and text, not a pointer to the record. A wobble keeps going across steps until a
 * later one stops it, so their order matters.
 */
#include "Services/Pet/Species/Species.h"

#include "Services/Pet/Species/SpeciesKit.h"

#include <algorithm>

using namespace SpeciesKit;

// Each case has its own function-local static, so only requested kinds are built, and C++ guards
// that first construction against concurrent callers. The reference stays usable after the call
// because the static outlives it.
const Species &Species::record(PetKind kind) {
    // Each record is built on its first request and kept for the life of the process.
    switch (kind) {
    // `none` shares the zezoz record here, whereas `make` turns it away before reaching this
    // switch.
    case PetKind::none:
    case PetKind::zezoz: {
        static const Species zezoz = SpeciesKit::zezoz();
        return zezoz;
    }
    case PetKind::hapoo: {
        static const Species hapoo = SpeciesKit::hapoo();
        return hapoo;
    }
    case PetKind::peyk: {
        static const Species peyk = SpeciesKit::peyk();
        return peyk;
    }
    case PetKind::tanbal: {
        static const Species tanbal = SpeciesKit::tanbal();
        return tanbal;
    }
    // The fox and rubah records come from one builder, told apart by its flag.
    case PetKind::fox: {
        static const Species redFox = SpeciesKit::fox(false);
        return redFox;
    }
    case PetKind::rubah: {
        static const Species rubah = SpeciesKit::fox(true);
        return rubah;
    }
    case PetKind::jeleh: {
        static const Species jeleh = SpeciesKit::jeleh();
        return jeleh;
    }
    case PetKind::panda: {
        static const Species panda = SpeciesKit::panda();
        return panda;
    }
    case PetKind::cow: {
        static const Species cow = SpeciesKit::cow();
        return cow;
    }
    case PetKind::donkey: {
        static const Species donkey = SpeciesKit::donkey();
        return donkey;
    }
    case PetKind::chicken: {
        static const Species chicken = SpeciesKit::chicken();
        return chicken;
    }
    case PetKind::sheep: {
        static const Species sheep = SpeciesKit::sheep();
        return sheep;
    }
    }
    // Reached only by a value that no case lists. The second call lands in the zezoz case and
    // returns, so the recursion is one level deep.
    return record(PetKind::zezoz);
}

// The reference from `record` is copied into the optional, so a caller may change its own record
// without touching the kept one.
std::optional<Species> Species::make(PetKind kind) {
    if (kind == PetKind::none) {
        return std::nullopt;
    }
    return record(kind);
}

QString Species::name() const {
    return PetKinds::label(kind);
}

PetTalk Species::talk() const {
    return PetVoice::talk(kind);
}

// The zezoz wording takes nothing from `lines`; for the other kinds that field must be filled in
// before this is called.
std::function<QString(const AgendaLine &)> Species::voice() const {
    if (kind == PetKind::zezoz) {
        return [](const AgendaLine &line) { return PetVoice::zezoz(line); };
    }
    return PetVoice::standard(lines);
}

// The table narrows its lines by pending count and hour, then one is drawn at random. The empty
// check must come first, since there is no valid index into an empty list.
QString Species::smallTalk(int pending, int hour) const {
    const QStringList candidates = talk().smallTalk(pending, hour);
    if (candidates.isEmpty()) {
        return clickLine;
    }
    return candidates.at(PetRandom::index(int(candidates.size())));
}

std::optional<QString> Species::aside(const PetSignal &signal) const {
    return talk().aside(signal);
}

std::function<FrameLoop()> Species::idleWith(std::function<FrameLoop(double hold)> builder) {
    // The hold is drawn inside the returned function. Drawn outside it, one length would be fixed
    // for as long as the record is kept.
    return [builder] { return builder(PetRandom::real(2.5, 5.0)); };
}

// --- Shared scenes ----------------------------------------------------------------------------------

Scene Species::remark(const QString &text, const FrameLoop &mood, std::function<void()> onTap) const {
    // The wait outlasts the bubble by 0.3 s: a text that takes 4 s to read holds the scene for 4.3
    // s.
    return {[text, mood, onTap](PetControl &pet) {
        const double t = PetControl::readingTime(text);
        pet.play(mood);
        pet.say(text, BubbleStyle::comic, t, onTap);
        return t + 0.3;
    }};
}

// Builds a frantic run to and fro with two spinning leaps. Where `clamped` changes nothing, the
// runs of +110, -200 and +150 leave the pet 60 points right of its start.
Scene Species::panic(const QString &text, std::function<void()> onTap) const {
    // Local copies let the steps capture the loops by value; capturing the members would tie them
    // to this record's lifetime.
    const FrameLoop walkLoop = walk;
    const FrameLoop crouchLoop = crouch;
    return {
        [text, onTap, walkLoop](PetControl &pet) {
            pet.say(text, BubbleStyle::comic, 4.5, onTap);
            pet.play(walkLoop);
            // This wobble runs under all the following runs and leaps until the last step stops
            // it.
            pet.wobble(12, 0.14);
            PetEffects::sweat(pet);
            return 0.3;
        },
        [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() + 110), 460); },
        [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() - 200), 460); },
        [](PetControl &pet) {
            PetEffects::sweat(pet);
            // Spin and leap get the same 0.35 s, so the turn ends as the pet lands.
            pet.spin(1, 0.35);
            return pet.leap(pet.x(), 34, 0.35);
        },
        [](PetControl &pet) { return pet.walk(clamped(pet, pet.x() + 150), 460); },
        [](PetControl &pet) {
            pet.spin(-1, 0.35);
            return pet.leap(pet.x(), 26, 0.35);
        },
        [crouchLoop](PetControl &pet) {
            pet.stopWobble();
            pet.play(crouchLoop);
            return 1.2;
        },
    };
}

// Builds the long cheer shown during a launch: an optional walk to `spot`, a first line, the
// kind's own bounce, then 14 rounds of paired hops. Hanging pets leave early with a wobble and a
// second line instead of hops.
Scene Species::launchCheer(std::optional<double> spot, double rise) const {
    QStringList launching = talk().launching;
    if (launching.isEmpty()) {
        launching.append("!");
    }
    const int n = int(launching.size());
    const FrameLoop crouchLoop = crouch;
    const FrameLoop leapLoop = leap;
    Scene scene;
    if (spot) {
        const double to = *spot;
        scene.append([to](PetControl &pet) { return pet.walk(to, 300); });
    }
    const QString first = launching.at(0);
    scene.append([first, crouchLoop](PetControl &pet) {
        pet.say(first, BubbleStyle::comic, 5.0);
        pet.play(crouchLoop);
        return 0.2;
    });
    if (movement == Movement::hang) {
        // With a single line in the table, the second bubble repeats the first.
        const QString second = launching.at(n > 1 ? 1 : 0);
        scene.append(step([](PetControl &pet) { pet.wobble(5, 0.9); }, 6.0));
        scene.append(step([second](PetControl &pet) { pet.say(second, BubbleStyle::comic, 6.0); }, 8.0));
        return scene;
    }
    scene.append(bounceBeats(rise));
    // The paired hops are lower than the bounce: a rise of 50 gives 40 for the first hop and 46
    // for the second.
    const double r = 0.8 * rise;
    for (int i = 0; i < 14; ++i) {
        // Evaluated when each hop starts. With a spot the pet swings between spot - 12 and spot +
        // 12; without one it goes from x to x - 12 and back to x, so it does not drift.
        const auto base = [spot](const PetControl &pet) { return spot ? *spot : pet.x(); };
        scene.append([base, r, leapLoop](PetControl &pet) {
            pet.play(leapLoop);
            return pet.leap(clamped(pet, base(pet) - 12), r, 0.3);
        });
        scene.append(step([](PetControl &pet) { PetEffects::landingDust(pet); }, 0.05));
        scene.append([base, r, leapLoop](PetControl &pet) {
            pet.play(leapLoop);
            return pet.leap(clamped(pet, base(pet) + 12), 1.15 * r, 0.32);
        });
        const bool exclaim = i % 2 == 0;
        const std::optional<QString> line =
            i % 4 == 3 ? std::optional<QString>(launching.at((i / 4 + 1) % n)) : std::nullopt;
        scene.append([exclaim, line](PetControl &pet) {
            PetEffects::landingDust(pet);
            if (exclaim) {
                const QImage &mark = PetProps::exclaim();
                const QPointF head = pet.head();
                pet.prop(mark, sized(mark, 3), QPointF(head.x(), head.y() + 26), false, 1.0, false);
            }
            if (line) {
                pet.say(*line, BubbleStyle::comic, 4.5);
            }
            return 0.08;
        });
    }
    return scene;
}

// Gives each kind its own way of bouncing, with most heights scaled from `rise`. The small
// builders below capture their loops by value because the steps run after this call returns. A
// kind without a case yields no steps.
Scene Species::bounceBeats(double rise) const {
    const double r = rise;
    const FrameLoop leapLoop = leap;
    const FrameLoop crouchLoop = crouch;
    const FrameLoop happyLoop = happy;
    const auto hop = [leapLoop](double h, double d) -> PetStep {
        return [leapLoop, h, d](PetControl &pet) {
            pet.play(leapLoop);
            return pet.leap(pet.x(), h, d);
        };
    };
    const auto land = [crouchLoop](double t) -> PetStep {
        return [crouchLoop, t](PetControl &pet) {
            pet.play(crouchLoop);
            return t;
        };
    };
    // `extra` is added to the time `pose` reports, so the posture is held for a moment before the
    // next step.
    const auto poseStep = [](double nose, double drop, double duration, double extra) -> PetStep {
        return
            [nose, drop, duration, extra](PetControl &pet) { return pet.pose(nose, drop, duration) + extra; };
    };
    switch (kind) {
    case PetKind::none:
    case PetKind::zezoz:
        return {hop(0.6 * r, 0.5), land(0.6),
                step(
                    [](PetControl &pet) {
                        pet.play({{"happy", 0.25}, {"stand", 0.25}});
                        pet.wobble(5, 0.3);
                    },
                    1.2),
                step([](PetControl &pet) { pet.stopWobble(); }, 0.1)};
    case PetKind::hapoo: {
        Scene scene;
        for (int k = 0; k < 5; ++k) {
            // Heights alternate over the five hops: r, 0.7r, r, 0.7r, r.
            scene.append(hop(k % 2 == 0 ? r : 0.7 * r, 0.3));
            scene.append(land(0.08));
        }
        return scene;
    }
    case PetKind::peyk: {
        const auto fly = [](double speed, double alt) -> PetStep {
            // The target is the pet's own x, so only the altitude changes. With r = 50 it climbs
            // to 80 and drops to 6, twice.
            return [speed, alt](PetControl &pet) { return pet.walk(pet.x(), speed, alt); };
        };
        return {fly(200, r + 30), fly(200, 6), fly(200, r + 30), fly(120, 6)};
    }
    case PetKind::tanbal:
        return {land(1.2), hop(0.4 * r, 1.0), land(1.0)};
    case PetKind::fox:
        return {[r](PetControl &pet) {
                    pet.spin(-1, 0.5);
                    return pet.leap(pet.x(), r, 0.5);
                },
                land(0.2),
                [r](PetControl &pet) {
                    pet.spin(-1, 0.5);
                    return pet.leap(pet.x(), 1.2 * r, 0.5);
                },
                land(0.2)};
    case PetKind::rubah: {
        Scene scene;
        for (int k = 0; k < 3; ++k) {
            // The hops grow: r, 1.2r, then 1.4r.
            scene.append(hop((1 + 0.2 * k) * r, 0.4));
            scene.append(step(
                [](PetControl &pet) {
                    PetEffects::scatter(pet, PetProps::spark(), QPointF(pet.head().x(), pet.lane().y + 4), 3,
                                        0.05);
                },
                0.15));
        }
        return scene;
    }
    case PetKind::jeleh:
        return {poseStep(0, 4, 0.25, 0.1),
                poseStep(0, 0, 0.1, 0),
                hop(1.6 * r, 0.6),
                step([](PetControl &pet) { pet.wobble(6, 0.2); }, 0.5),
                step([](PetControl &pet) { pet.stopWobble(); }, 0.05),
                poseStep(0, 3, 0.2, 0.1),
                poseStep(0, 0, 0.1, 0),
                hop(1.3 * r, 0.55)};
    case PetKind::panda:
        return {[](PetControl &pet) {
                    pet.spin(1, 0.8);
                    // The roll goes toward the roomier side, and the pet is turned that way before
                    // it leaves the ground.
                    const bool right = roomOnRight(pet);
                    pet.face(right);
                    return pet.leap(clamped(pet, pet.x() + (right ? 40 : -40)), 12, 0.8);
                },
                land(0.8), hop(0.5 * r, 0.6), land(0.4)};
    case PetKind::cow:
        return {land(0.4),
                step(
                    [happyLoop](PetControl &pet) {
                        pet.notes();
                        pet.play(happyLoop);
                    },
                    0.8),
                hop(0.5 * r, 0.6), land(0.5), hop(0.4 * r, 0.55)};
    case PetKind::donkey:
        // Each nod is undone by a pose back to 0 before the hop, so the pet leaps level.
        return {poseStep(30, 0, 0.15, 0.15), poseStep(0, 0, 0.15, 0), hop(r, 0.4),
                poseStep(30, 0, 0.15, 0.15), poseStep(0, 0, 0.15, 0), hop(1.1 * r, 0.45),
                poseStep(30, 0, 0.15, 0.15), poseStep(0, 0, 0.15, 0)};
    case PetKind::chicken:
        return {step([](PetControl &pet) { pet.wobble(6, 0.12); }, 0.05),
                hop(0.7 * r, 0.32),
                land(0.06),
                hop(0.9 * r, 0.34),
                land(0.06),
                hop(0.6 * r, 0.3),
                land(0.06),
                hop(r, 0.36),
                step([](PetControl &pet) { pet.stopWobble(); }, 0.05)};
    case PetKind::sheep: {
        const PetStep wool = step([](PetControl &pet) { PetEffects::shedWool(pet, 2); }, 0.08);
        return {hop(0.8 * r, 0.45), wool, hop(1.1 * r, 0.5), wool, hop(1.3 * r, 0.55), wool};
    }
    }
    return {};
}

// The line is drawn when the scene is built, so its reading time is known to the step that shows
// it. Walking and flying pets spin, leap and finally walk to `home`; hanging ones wobble and stay
// where they are.
Scene Species::launchOpened(double home) const {
    const QStringList opened = talk().opened;
    const QString line = opened.isEmpty() ? QString("!") : opened.at(PetRandom::index(int(opened.size())));
    const double t = PetControl::readingTime(line);
    const FrameLoop happyLoop = happy;
    const bool hangs = movement == Movement::hang;
    return {
        [happyLoop, hangs](PetControl &pet) {
            pet.play(happyLoop);
            pet.hearts();
            if (hangs) {
                pet.wobble(4, 0.5);
                return 0.6;
            }
            pet.spin(1, 0.6);
            return pet.leap(pet.x(), 36, 0.6);
        },
        [line, t, happyLoop](PetControl &pet) {
            pet.stopWobble();
            pet.say(line, BubbleStyle::comic, t);
            pet.play(happyLoop);
            return t;
        },
        [hangs, home](PetControl &pet) {
            if (hangs) {
                return 0.1;
            }
            return pet.walk(clamped(pet, home));
        },
    };
}

// Keeps the failure line up for at least 12 s so there is time to tap it.
Scene Species::launchFailed(std::function<void()> onTap) const {
    const QString text = PetVoice::launchFailed;
    const double t = std::max(12.0, PetControl::readingTime(text));
    const FrameLoop crouchLoop = crouch;
    const FrameLoop noticeLoop = notice;
    return {
        [crouchLoop](PetControl &pet) {
            pet.play(crouchLoop);
            const QImage &question = PetProps::question();
            const QPointF head = pet.head();
            pet.prop(question, sized(question, 3), QPointF(head.x(), head.y() + 28), false, 6.0, false);
            return pet.pose(14, 0, 0.3);
        },
        [text, t, onTap](PetControl &pet) {
            pet.wobble(3, 0.9);
            pet.say(text, BubbleStyle::comic, t, onTap);
            return 3.0;
        },
        [noticeLoop, t](PetControl &pet) {
            pet.stopWobble();
            pet.play(noticeLoop);
            // Three seconds of `t` were already spent in the previous step. With t = 12 this adds
            // 9 s to the pose time, so the scene does not end before the bubble's time is up. The
            // 12 s floor also keeps the term positive.
            return pet.pose(0, 0, 0.3) + t - 3;
        },
    };
}
