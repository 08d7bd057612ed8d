#pragma once

// The agenda's decision record: the three topic watches with the agenda-wide day counter
// and the time of the last line. It answers which line, if any, the pet may say now,
// under the rules shared by every topic (a grace period after start, quiet nights, four
// lines a day, an hour and a half between lines), and records what was said and whether
// the user tapped it. Stored as one JSON document.

#include "Services/Pet/Agenda/NudgeWatch.h"
#include "Services/Pet/Agenda/UpdateCadence.h"

#include <QByteArray>

// The world as one decision sees it.
struct AgendaContext {
    PetDate now;
    PetDate graceSince; // no line until graceTime after it
    QList<PendingUpdate> pending;
    PetAccount account = PetAccount::loggedOut;
    bool announceUpdates = true;
    bool quietNights = true;
    AppUsageLookup usage;
    bool online = true;
    // One uniform draw in [0, 1) per decision, for the chatter watch; 1 never passes.
    double roll = 1.0;
};

struct AgendaCore {
    UpdateCadence updates;
    NudgeWatch nudges;
    ChatterWatch chatter;
    std::optional<PetDate> lastLine; // when any agenda line was last said
    QString day;                     // the day key linesToday counts
    qint64 linesToday = 0;

    static constexpr double globalGap = 5400;
    static constexpr qint64 globalCap = 4;
    static constexpr double graceTime = 600;

    // The line the pet may say now, or none. Changes nothing; the watches (and the usage
    // lookup) are asked only when a line could be said at all.
    std::optional<AgendaItem> next(const AgendaContext &context) const;
    void spoke(const AgendaItem &item, const QList<PendingUpdate> &pending, PetDate now);
    void outcome(const AgendaItem &item, bool clicked, PetDate now);

    // Night is from 22:00 to 08:59 local time.
    static bool isNight(PetDate date);

    QJsonObject toJson() const;
    // The compact JSON text of toJson().
    QByteArray encoded() const;
    // None for anything but the whole document: not JSON, a required key missing, a value
    // of another JSON type, a fraction where an integer belongs.
    static std::optional<AgendaCore> fromJson(const QJsonValue &value);
    static std::optional<AgendaCore> decode(const QByteArray &bytes);

    friend bool operator==(const AgendaCore &, const AgendaCore &) = default;
};
