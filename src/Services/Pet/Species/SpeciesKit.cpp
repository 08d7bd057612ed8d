/*
 * Builds the scenes that several animals share, with the differences passed in as arguments.
 * Building a scene touches no pet: the functions only assemble steps, and the work happens later,
 * when the steps run with a PetControl. For that reason the steps hold copies of what they need.
 * The butterfly chase also keeps its direction and layer in a shared box, which its first step
 * fills and flyOff() reads.
 */
#include "Services/Pet/Species/SpeciesKit.h"

namespace SpeciesKit {

// Runs the approach, then the line, then idling. Empty hooks are skipped. The two closing steps
// last 0.8 and 11.4 seconds, 12.2 in all, just longer than the 12-second bubble.
Scene spokenAnnouncement(const AnnouncementRef &announcement, const std::function<FrameLoop()> &idle,
                         const SpokenAnnouncement &steps) {
    Scene scene = steps.approach;
    scene.append(step(
        [announcement, before = steps.beforeLine, after = steps.afterLine](PetControl &pet) {
            if (before) {
                before(pet);
            }
            pet.say(announcement->text, BubbleStyle::comic, 12, [announcement] { announcement->tap(); });
            if (after) {
                after(pet);
            }
        },
        0.8));
    scene.append(step(
        [idle, settle = steps.settle](PetControl &pet) {
            if (settle) {
                settle(pet);
            }
            if (idle) {
                // The idle function is called when the step runs, not when the scene is built. If
                // it is empty, the current loop goes on playing.
                pet.play(idle());
            }
        },
        11.4));
    return scene;
}

Scene grazing(double chew) {
    return {[](PetControl &pet) {
                pet.play(still("stand"));
                return pet.pose(30, 0, 0.5);
            },
            step(
                [](PetControl &pet) {
                    const QImage &grass = PetProps::grass();
                    pet.prop(grass, sized(grass, 2.5),
                             QPointF(pet.head().x() + 12 * facing(pet), pet.lane().y + 6), false,
                             std::nullopt, false);
                    pet.play(chewing);
                },
                chew),
            [](PetControl &pet) { return pet.pose(0, 0, 0.4) + 0.3; }};
}

// The find is still attached when this scene ends, so the caller must append a step that detaches
// it by the same name.
Scene trashFind(const TrashFind &find) {
    return {
        walkToTrash(),
        [lean = find.lean](PetControl &pet) {
            pet.face(true);
            pet.play(still("stand"));
            return pet.pose(lean, 0, 0.5) + 0.8;
        },
        step(
            [find](PetControl &pet) {
                pet.pose(0, 0, 0.4);
                pet.attach(find.name, find.image, sized(find.image, find.scale), find.at, QPointF(0.5, 0.5),
                           false, true, false);
                pet.say(find.line, BubbleStyle::comic, find.lineSeconds);
                pet.play(find.loop);
            },
            find.hold),
    };
}

// The watch steps run between the arrival and the departure, and may turn the pet. The direction
// in the box stays as first chosen, so the butterfly still leaves on that side.
Scene butterflyChase(const ButterflyChase &chase) {
    const BoxRef b = newBox();
    Scene scene{step(
        [b, from = chase.from, atStart = chase.atStart](PetControl &pet) {
            b->dir = roomOnRight(pet) ? 1 : -1;
            pet.face(b->dir > 0);
            const QPointF head = pet.head();
            b->layer =
                PetEffects::flier(pet, PetProps::butterfly(),
                                  QPointF(head.x() + from.x() * b->dir, head.y() + from.y()), b->dir, 1.6);
            if (atStart) {
                atStart(pet);
            }
        },
        1.8)};
    scene.append(chase.watch);
    scene.append(step(
        [b, to = chase.to, atEnd = chase.atEnd](PetControl &pet) {
            if (atEnd) {
                atEnd(pet);
            }
            flyOff(pet, b, to, 1.4);
            pet.play(still("happy"));
        },
        1.4));
    return scene;
}

// Does nothing without a layer. The offset is measured from where the head is now, and only x is
// mirrored: head x 300, offset 160 and direction -1 give 140.
void flyOff(PetControl &pet, const BoxRef &box, QPointF offset, double seconds) {
    if (box->layer) {
        const QPointF head = pet.head();
        pet.move(box->layer, {QPointF(head.x() + offset.x() * box->dir, head.y() + offset.y())}, seconds,
                 true);
    }
}

} // namespace SpeciesKit
