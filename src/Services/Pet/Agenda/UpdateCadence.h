#pragma once

// The agenda's watch over pending updates of installed applications. It proposes an
// announcement of updates the pet has not told about yet (a digest when many turn up at
// once) or a reminder of announced ones, with a back-off that grows while reminders go
// unanswered; at most three update lines a day, two hours apart, and nothing in the two
// minutes after new updates appear. A plain value: every operation takes the time.

#include "Services/Pet/Agenda/AgendaTypes.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <array>

struct UpdateCadence {
    std::optional<PetDate> lastLine;    // when an update line was last said
    QString day;                        // the day key linesToday counts
    qint64 linesToday = 0;              // update lines said on day
    qint64 ignoredInARow = 0;           // reminders let pass one after another
    QSet<QString> known;                // updates pending when an update line was said
    QHash<QString, PetDate> mentioned;  // when each update was last named
    std::optional<QString> lastPick;    // the update named by the last line
    std::optional<PetDate> settleUntil; // no update line before this time
    QSet<QString> seen;                 // the pending ids at the last observation

    static constexpr qint64 dailyCap = 3;
    static constexpr double gap = 7200;
    static constexpr std::array<double, 3> backoff{14400, 28800, 86400};
    static constexpr double settleTime = 120;
    static constexpr int digestThreshold = 5;

    // Notes a new pending list: new ids start the settle time, and new ids or a shorter
    // list reset the ignore count; updates that went away are forgotten.
    void observe(const QList<PendingUpdate> &pending, PetDate now);
    // The update line the pet may say now, or none. Changes nothing.
    std::optional<AgendaItem> candidate(const QList<PendingUpdate> &pending, PetDate now,
                                        const AppUsageLookup &usage) const;
    void spoke(const AgendaItem &item, const QList<PendingUpdate> &pending, PetDate now);
    void outcome(const AgendaItem &item, bool clicked);
    void userOpenedUpdates() { ignoredInARow = 0; }

    // The update to name among the given ones: highest score, then latest release, then
    // first in the list; the last one named is left out when there is a choice.
    static std::optional<PendingUpdate> best(const QList<PendingUpdate> &updates,
                                             const QHash<QString, PetDate> &mentioned,
                                             const std::optional<QString> &lastPick, PetDate now,
                                             const AppUsageLookup &usage);
    // Not yet named +3, in use +2, major jump +2, released within a week +1, named within
    // a day -4.
    static int score(const PendingUpdate &update, const QHash<QString, PetDate> &mentioned, PetDate now,
                     const AppUsage &usage);

    QJsonObject toJson() const;
    // None when a required key is missing or of another JSON type.
    static std::optional<UpdateCadence> fromJson(const QJsonValue &value);

    friend bool operator==(const UpdateCadence &, const UpdateCadence &) = default;
};
