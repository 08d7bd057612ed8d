/*
 * Connects the agenda's decisions to the clock, the random source, the options and the storage.
 * The constructor restores the saved core, next() packs the current state into one context and
 * asks the core, and the reporting methods change a copy that assign() keeps and stores only if it
 * differs. The pending list and the usage lookup live beside the core and are not saved with it,
 * so they have to be set again after each start.
 */
#include "Services/Pet/Agenda/PetAgenda.h"

#include "Platform/Storage/UserDefaults.h"

#include <QRandomGenerator>

namespace {

QHash<QString, AppUsage> noUsage(const QList<PendingUpdate> &) {
    return {};
}

} // namespace

PetAgenda::PetAgenda()
    : PetAgenda(Dependencies{}) {}

PetAgenda::PetAgenda(Dependencies dependencies)
    : m_defaults(dependencies.defaults ? dependencies.defaults : &UserDefaults::standard())
    , m_clock(dependencies.clock ? std::move(dependencies.clock) : PetClock(&PetDate::now))
    , m_random(dependencies.random ? std::move(dependencies.random) : std::function<double()>([] {
        return QRandomGenerator::global()->generateDouble();
    }))
    , m_usage(noUsage) {
    const QJsonValue stored = m_defaults->json(QString::fromLatin1(storageKey));
    // A missing or unreadable document leaves m_core at its defaults, as on a first run.
    if (std::optional<AgendaCore> core = AgendaCore::fromJson(stored))
        m_core = std::move(*core);
    // Not stored here: the first later change of the core writes it along.
    m_core.nudges.observe(now());
}

PetDate PetAgenda::now() const {
    return m_clock();
}

void PetAgenda::setUsage(AppUsageLookup usage) {
    // Calling an empty std::function throws, so an empty lookup is replaced by one that reports no
    // usage.
    m_usage = usage ? std::move(usage) : AppUsageLookup(noUsage);
}

std::optional<AgendaItem> PetAgenda::next(PetDate graceSince) const {
    AgendaContext context;
    context.now = now();
    context.graceSince = graceSince;
    context.pending = m_pending;
    context.account = m_account;
    context.announceUpdates = m_options.announceUpdates;
    context.quietNights = m_options.quietNights;
    context.usage = m_usage;
    context.online = m_online;
    // One draw per call, so how often next() is called also sets how often chatter comes up.
    context.roll = m_random();
    return m_core.next(context);
}

void PetAgenda::spoke(const AgendaItem &item) {
    AgendaCore changed = m_core;
    changed.spoke(item, m_pending, now());
    assign(changed);
}

void PetAgenda::outcome(const AgendaItem &item, bool clicked) {
    AgendaCore changed = m_core;
    changed.outcome(item, clicked, now());
    assign(changed);
}

void PetAgenda::signal(const PetSignal &signal) {
    const PetDate at = now();
    AgendaCore changed = m_core;
    switch (signal.kind) {
    case PetSignal::Kind::loginGate:
        changed.nudges.noteGate(signal.title, true, at);
        break;
    case PetSignal::Kind::openedUpdates:
        changed.updates.userOpenedUpdates();
        break;
    // These signals leave the core as it is, so they skip the comparison and the write.
    case PetSignal::Kind::downloadFinished:
    case PetSignal::Kind::viewedApp:
    case PetSignal::Kind::downloadStarted:
        return;
    }
    assign(changed);
}

void PetAgenda::setPending(const QList<PendingUpdate> &pending) {
    // Replaced even when the core stays equal, because next() and spoke() read it.
    m_pending = pending;
    AgendaCore changed = m_core;
    changed.updates.observe(m_pending, now());
    assign(changed);
}

void PetAgenda::assign(const AgendaCore &changed) {
    // Without this check a report that changes nothing would still rewrite the whole document.
    if (changed == m_core)
        return;
    m_core = changed;
    m_defaults->setJson(QString::fromLatin1(storageKey), m_core.toJson());
}
