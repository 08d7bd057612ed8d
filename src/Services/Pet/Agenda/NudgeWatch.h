#pragma once

// Two watches of the agenda. NudgeWatch reminds a signed-out user, slowly and with
// back-off, to sign in, and recalls the item a sign-in gate stopped them from getting;
// ChatterWatch lets the pet talk about the network or suggest a visit to the website now
// and then. Plain values: every operation takes the time.

#include "Services/Pet/Agenda/AgendaTypes.h"

#include <QJsonObject>

struct NudgeWatch {
    // A sign-in gate the user ran into.
    struct Gate {
        QString title; // the item they wanted
        PetDate at;
        bool login = true; // the gate asked for a sign-in; only such a gate is recalled

        QJsonObject toJson() const;
        static std::optional<Gate> fromJson(const QJsonValue &value);
        friend bool operator==(const Gate &, const Gate &) = default;
    };

    std::optional<PetDate> firstSeen;  // when the agenda first ran
    QList<PetDate> history;            // when each item of this watch was said, oldest first
    qint64 ignoredInARow = 0;          // reminders in a row shown and not tapped
    bool saidQuiet = false;            // the quiet line has been said
    bool silentUntilGate = false;      // silent until the next sign-in gate
    std::optional<PetDate> quietUntil; // no reminder before this time
    std::optional<Gate> gate;          // the last sign-in gate
    bool gateRecalled = false;         // the current gate has been recalled
    qint64 variant = 0;                // login lines said; picks the next wording

    static constexpr double firstDelay = 86400;      // after the first run
    static constexpr double gateHold = 1800;         // after any gate
    static constexpr double window = 604800;         // at most two items in this time
    static constexpr double spacing = 172800;        // between items
    static constexpr double sparseSpacing = 1209600; // between items once two were ignored
    static constexpr double historyKept = 1209600;
    static constexpr double tapQuiet = 604800; // silence bought by a tap

    // Sets firstSeen to now when there is none.
    void observe(PetDate now);
    // A new gate replaces the last one and lifts a silence.
    void noteGate(const QString &title, bool login, PetDate now);
    std::optional<AgendaItem> candidate(PetAccount account, PetDate now) const;
    void spoke(const AgendaItem &item, PetDate now);
    void outcome(const AgendaItem &item, bool clicked, PetDate now);

    QJsonObject toJson() const;
    static std::optional<NudgeWatch> fromJson(const QJsonValue &value);
    friend bool operator==(const NudgeWatch &, const NudgeWatch &) = default;
};

struct ChatterWatch {
    std::optional<PetDate> lastLine; // when a chatter line was last said
    qint64 turn = 0;                 // chatter lines said: even talks about the network, odd the site

    // Least time between two chatter lines (20 hours).
    static constexpr double spacing = 72000;
    // A line comes only on a roll below this.
    static constexpr double chance = 0.1;

    // roll: a uniform random number in [0, 1), drawn anew for each pass.
    std::optional<AgendaItem> candidate(PetDate now, double roll) const;
    void spoke(PetDate now);

    QJsonObject toJson() const;
    static std::optional<ChatterWatch> fromJson(const QJsonValue &value);
    friend bool operator==(const ChatterWatch &, const ChatterWatch &) = default;
};
