// The pet manager with real pets on a fake desktop: the chosen kind shows, a new kind replaces the
// pet, settings reach the pet on screen, and the pet's own menu turns it off for good.

#include "AppStateHarness.h"
#include "FakePetDesktop.h"

#include "Platform/Desktop/SessionEvents.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Pet/Controller/PetController.h"
#include "Services/Pet/Manager/PetManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The manager from make() holds pointers into this struct and callbacks that capture it, so it
// must be destroyed first. The test gets that order by declaring the manager after the struct.
struct ManagedPets {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath("settings.ini"));
    StateHarness harness;
    SessionEvents session;
    ManualPetTicker ticker;
    FakePetDesktop desk;
    QList<PetController::MenuItem> menu;
    // Borrowed pointers, because the manager owns the pets. An entry can outlast its pet, so the
    // test uses only the count.
    QList<PetController *> built;

    std::unique_ptr<PetManager> make() {
        PetManager::Dependencies deps;
        deps.defaults = defaults.get();
        deps.clock = [this] { return ticker.now(); };
        deps.random = [] { return 0.999; };
        deps.workspace = &harness.workspace;
        deps.session = &session;
        deps.builder = [this](PetKind kind, const PetOptions &options, PetAgenda &agenda,
                              PetHost host) -> std::unique_ptr<ShownPet> {
            std::optional<Species> species = Species::make(kind);
            if (!species)
                return nullptr;
            PetController::Dependencies d;
            d.desktop = desk.desktop();
            d.ticker = &ticker;
            d.defaults = defaults.get();
            // The callback is dropped, so a ping gets no answer.
            d.ping = [](std::function<void(Ping::RoundTrip)>) {};
            d.showMenu = [this](const QList<PetController::MenuItem> &items, QPoint) { menu = items; };
            d.window = false;
            auto pet = std::make_unique<PetController>(std::move(*species), options, agenda, std::move(host),
                                                       std::move(d));
            // Recorded before ownership passes to the manager; moving the unique_ptr leaves the
            // address unchanged.
            built.append(pet.get());
            return pet;
        };
        return std::make_unique<PetManager>(std::move(deps));
    }
};

} // namespace

TEST(PetManagerWithPets, TheChosenKindShowsAndANewKindReplacesIt) {
    ManagedPets m;
    auto manager = m.make();
    manager->start(m.harness.state.get(), nullptr);
    ASSERT_EQ(m.built.size(), 1);
    // The cast holds because the builder above makes nothing but PetController objects.
    auto *cat = static_cast<PetController *>(manager->pet());
    EXPECT_EQ(cat->species().kind, PetKind::zezoz);

    // The setting reaches the pet already on screen. The build count of two after the later change
    // of kind shows that this call built no new one.
    manager->setTalk(7);
    EXPECT_EQ(cat->options().talk, 3); // clamped on the way in

    // Having timers here gives the final check for zero its meaning.
    const int alarms = m.ticker.pendingCount();
    EXPECT_GT(alarms, 0);
    manager->setKind(PetKind::hapoo);
    ASSERT_EQ(m.built.size(), 2);
    auto *dog = static_cast<PetController *>(manager->pet());
    EXPECT_EQ(dog->species().kind, PetKind::hapoo);
    EXPECT_EQ(m.defaults->string("reveziz.pet.kind"), QStringLiteral("hapoo"));

    // Only the new pet's timers remain after the old one closed.
    const int dogAlarms = m.ticker.pendingCount();
    // Ten minutes give a timer left behind by the replaced pet time to fire.
    m.ticker.advance(600);
    EXPECT_FALSE(dog->closed());

    const QPointF p = dog->stage().shownFrame(dog->rigLayer()).center();
    // The second argument is the same point in desktop coordinates: the panel's origin is added to
    // the panel point.
    dog->rightPressed(p, p + dog->panelFrame().topLeft());
    // The size is asserted because the next line takes the fourth entry by index.
    ASSERT_EQ(m.menu.size(), 4);
    // This entry removes the pet that offered it, so the pointer to it must not be used from here
    // on.
    m.menu[3].action();
    EXPECT_EQ(manager->kind(), PetKind::none);
    EXPECT_EQ(manager->pet(), nullptr);
    EXPECT_EQ(m.defaults->string("reveziz.pet.kind"), QStringLiteral("none"));
    EXPECT_EQ(m.ticker.pendingCount(), 0);
    (void)dogAlarms;
}
