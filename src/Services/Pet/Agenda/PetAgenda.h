#pragma once

// The long-lived owner of the pet's agenda: one per process, created by the pet manager
// and handed to every pet controller it builds. It keeps the agenda core with the inputs
// the core needs (pending updates, account, options, the usage lookup, reachability),
// reads the core from the settings when it is created and stores it after every change
// that alters it. A stored document that cannot be read gives a fresh agenda; it stays
// in the settings until the next change replaces it.

#include "Services/Pet/Agenda/AgendaCore.h"

#include <functional>

class UserDefaults;

class PetAgenda {
public:
    static constexpr const char *storageKey = "reveziz.pet.agenda.v1";

    struct Dependencies {
        UserDefaults *defaults = nullptr; // none: UserDefaults::standard()
        PetClock clock;                   // none: the wall clock
        // A uniform draw in [0, 1); none: the system's random source.
        std::function<double()> random;
    };

    // Reads the standard settings and the wall clock.
    PetAgenda();
    explicit PetAgenda(Dependencies dependencies);
    PetAgenda(const PetAgenda &) = delete;
    PetAgenda &operator=(const PetAgenda &) = delete;

    // The line the pet may say now, with the grace period counted from graceSince; none
    // when it should keep quiet. Changes nothing.
    std::optional<AgendaItem> next(PetDate graceSince) const;
    // The controller has shown the item.
    void spoke(const AgendaItem &item);
    // The user tapped the shown item (clicked) or let it go unanswered.
    void outcome(const AgendaItem &item, bool clicked);
    // An event of the application.
    void signal(const PetSignal &signal);

    const QList<PendingUpdate> &pending() const { return m_pending; }
    // Every assignment lets the update cadence observe the list, even the same list again.
    void setPending(const QList<PendingUpdate> &pending);
    PetAccount account() const { return m_account; }
    void setAccount(PetAccount account) { m_account = account; }
    const PetOptions &options() const { return m_options; }
    void setOptions(const PetOptions &options) { m_options = options; }
    const AppUsageLookup &usage() const { return m_usage; }
    void setUsage(AppUsageLookup usage);
    bool online() const { return m_online; }
    void setOnline(bool online) { m_online = online; }

    const AgendaCore &core() const { return m_core; }

private:
    PetDate now() const;
    // Takes the changed copy and stores it when it differs from the current core.
    void assign(const AgendaCore &changed);

    UserDefaults *m_defaults;
    PetClock m_clock;
    std::function<double()> m_random;
    AgendaCore m_core;
    QList<PendingUpdate> m_pending;
    PetAccount m_account = PetAccount::loggedOut;
    PetOptions m_options;
    AppUsageLookup m_usage;
    bool m_online = true;
};
