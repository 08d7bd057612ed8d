#pragma once

// A pet controller on a fake desktop and a manual clock, with its own settings file, agenda and
// host recorder. Random draws come from a fixed sequence while `random` is alive.

#include "FakePetDesktop.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Pet/Controller/PetController.h"
#include "Services/Pet/PetRandom.h"

#include <QTemporaryDir>

#include <memory>

struct PetFixture {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath("settings.ini"));
    ManualPetTicker ticker;
    FakePetDesktop desk;
    std::unique_ptr<PetAgenda> agenda;
    QList<AgendaAction> routed;
    int turnedOff = 0;
    QList<PetController::MenuItem> menu;
    QList<std::function<void(Ping::RoundTrip)>> pings;
    std::unique_ptr<PetRandom::ScopedSource> random;
    std::unique_ptr<PetController> pet;

    PetFixture() {
        agenda = std::make_unique<PetAgenda>(
            PetAgenda::Dependencies{defaults.get(), [this] { return ticker.now(); }, [] { return 0.999; }});
    }
    ~PetFixture() {
        if (pet)
            pet->close();
        pet.reset();
    }

    // Builds the pet drawing its own window on the fake desktop, pings unanswered.
    PetController &makeWindowed() {
        PetController::Dependencies d;
        d.desktop = desk.desktop();
        d.ticker = &ticker;
        d.defaults = defaults.get();
        d.ping = [](std::function<void(Ping::RoundTrip)>) {};
        d.window = true;
        pet = std::make_unique<PetController>(species(), PetOptions{}, *agenda, PetHost{}, std::move(d));
        return *pet;
    }

    // A species record with its size, movement and speed set for exact geometry.
    static Species species(PetKind kind = PetKind::zezoz, std::optional<QSizeF> size = std::nullopt,
                           std::optional<Movement> movement = std::nullopt,
                           std::optional<double> speed = std::nullopt) {
        Species s = *Species::make(kind);
        if (size)
            s.size = *size;
        if (movement)
            s.movement = *movement;
        if (speed)
            s.speed = *speed;
        return s;
    }

    // Options with no remarks, chases or trash visits: nothing the pet does on its own but roam,
    // perch and play its quirks.
    static PetOptions quiet() {
        PetOptions options;
        options.talk = 0;
        options.chase = 0;
        options.trash = 0;
        return options;
    }

    // Builds the pet; the draws in `draws` (each in [0, 1]) replace the random source from then on.
    PetController &make(Species s = species(), PetOptions options = {}, QList<double> draws = {0.5}) {
        random = std::make_unique<PetRandom::ScopedSource>(std::move(draws));
        PetHost host;
        host.route = [this](const AgendaAction &a) { routed.append(a); };
        host.turnOff = [this] { ++turnedOff; };
        PetController::Dependencies d;
        d.desktop = desk.desktop();
        d.ticker = &ticker;
        d.defaults = defaults.get();
        d.ping = [this](std::function<void(Ping::RoundTrip)> done) { pings.append(std::move(done)); };
        d.showMenu = [this](const QList<PetController::MenuItem> &items, QPoint) { menu = items; };
        d.window = false;
        pet = std::make_unique<PetController>(std::move(s), options, *agenda, std::move(host), std::move(d));
        return *pet;
    }
    void draws(QList<double> values) {
        random.reset();
        random = std::make_unique<PetRandom::ScopedSource>(std::move(values));
    }

    // The rig's centre in the panel as shown now.
    QPointF rigShown() { return pet->stage().shown(pet->rigLayer()).position; }
    // A point on the pet, in panel coordinates.
    QPointF onPet() { return pet->stage().shownFrame(pet->rigLayer()).center(); }
    // A point of the panel in pet coordinates.
    QPointF global(QPointF panelPoint) { return panelPoint + pet->panelFrame().topLeft(); }
};
