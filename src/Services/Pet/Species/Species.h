#pragma once

// The record of a pet species: its size, way of moving, speed, gravity, head anchor, colour variants
// and frames, animation loops, the line it says when clicked, its wording of update news and the
// builders of the scenes it plays. `Species::make` is the registry; each kind's record is built once
// per process and handed out as a copy.

#include "Services/Pet/Art/PetArt.h"
#include "Services/Pet/Art/ZezozArt.h"
#include "Services/Pet/PetControl.h"
#include "Services/Pet/Species/PetTalk.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

// How a pet moves: along its lane, hovering above it, or hanging below it.
enum class Movement { walk, fly, hang };

struct SpeciesVariant {
    QString name;
    QColor color;
};

struct Species {
    PetKind kind = PetKind::zezoz;
    QSizeF size;
    bool pixelated = false;
    Movement movement = Movement::walk;
    double speed = 40;                            // points per second when a walk gives none
    bool hops = false;                            // the walk also squashes and hops
    std::optional<QColor> glow;                   // a glow around the sprite
    double gravity = 1.0;                         // multiplies the fall acceleration
    QPointF head;                                 // head anchor: x from the left, y up from the bottom
    QList<SpeciesVariant> variants;               // colour variants with their Persian names
    std::function<PetFrames(int variant)> frames; // every named frame of a variant (wrapped into range)
    std::function<FrameLoop()> idle;              // a fresh idle loop per call
    FrameLoop walk;
    FrameLoop notice;
    FrameLoop happy;
    FrameLoop drowsy;
    FrameLoop sleep;
    FrameLoop wake;
    FrameLoop held;
    FrameLoop crouch;
    FrameLoop leap;
    QString clickLine;
    double perchChance = 0;                // chance per decision to perch on a window
    QImage heartGlyph = ZezozArt::heart(); // the image of `hearts()`
    UpdateLines lines;
    std::function<Scene()> special;       // the double-click scene
    QList<std::function<Scene()>> quirks; // idle quirks, one picked at random
    std::function<Scene(AnnouncementRef)> announce;
    std::function<Scene()> chase;
    std::function<Scene()> trash; // empty for kinds that make no trash visits

    // The registry: a copy of the kind's record, built on its first request; none for `none`.
    static std::optional<Species> make(PetKind kind);
    // The record kept for the kind (built once); `make` copies it. Not for `none`.
    static const Species &record(PetKind kind);

    // The kind's Persian name (the pet's menu).
    QString name() const;

    // --- Speech ---
    // The kind's remark table (the cat's for `none`).
    PetTalk talk() const;
    // The wording of agenda lines: the cat's own voice, or the standard voice of `lines`.
    std::function<QString(const AgendaLine &)> voice() const;
    // One line of idle small talk, or the click line when there is none.
    QString smallTalk(int pending, int hour) const;
    // The line for an event of the application, if the pet has one.
    std::optional<QString> aside(const PetSignal &signal) const;

    // --- Scenes shared by every kind ---
    Scene remark(const QString &text, const FrameLoop &mood, std::function<void()> onTap = {}) const;
    Scene panic(const QString &text, std::function<void()> onTap = {}) const;
    Scene launchCheer(std::optional<double> spot, double rise) const;
    Scene bounceBeats(double rise) const;
    Scene launchOpened(double home) const;
    Scene launchFailed(std::function<void()> onTap) const;
    Scene beeScene() const;

    // An idle-loop function that draws a fresh hold of 2.5 to 5.0 s on every call and returns the
    // builder's loop for it.
    static std::function<FrameLoop()> idleWith(std::function<FrameLoop(double hold)> builder);
};
