#pragma once

// The words the pet's agenda and the pet controller speak in: what an item is about,
// which line the pet says, what a tap on it does, the account as the agenda sees it, how
// an installed application is used, and the day key of every daily counter. The events
// the pet hears about are the app state's PetSignal.

#include "Services/AppStateTypes.h"
#include "Services/Pet/AgendaVocabulary.h"
#include "Services/Pet/DesktopPet.h"
#include "Services/Pet/PetDate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

// The watch an agenda item comes from.
enum class AgendaTopic { updates, login, chatter };

namespace AgendaTopics {
QString rawValue(AgendaTopic topic);
// The topic of exactly "updates", "login" or "chatter"; none for any other text.
std::optional<AgendaTopic> fromRawValue(const QString &text);
} // namespace AgendaTopics

// One proposed line. The lowest priority wins a decision: 3 and 5 for updates, 6 for a
// sign-in gate recall, 7 for sign-in reminders and the quiet line, 8 for chatter.
struct AgendaItem {
    AgendaTopic topic = AgendaTopic::chatter;
    int priority = 0;
    AgendaLine line;
    AgendaAction action;
    // The pending update the line names (update lines only).
    std::optional<QString> updateID;

    friend bool operator==(const AgendaItem &, const AgendaItem &) = default;
};

// The account as the agenda sees it.
enum class PetAccount { loggedOut, free };

// How an installed application is used.
struct AppUsage {
    bool running = false;
    // Last use as the system records it.
    std::optional<PetDate> lastUsed;

    friend bool operator==(const AppUsage &, const AppUsage &) = default;
};

// Looks up, for each pending update, whether its application runs and when it was last
// used; keyed by update id. An update left out counts as AppUsage().
using AppUsageLookup = std::function<QHash<QString, AppUsage>(const QList<PendingUpdate> &)>;

// The key of the local calendar day of a moment, "2024-3-7": Gregorian calendar, the
// system's time zone at the moment of the call, Latin digits without leading zeros. A
// component that cannot be had counts as 0. Keys are only ever compared for equality.
QString agendaDayKey(PetDate date);
// The same in the given time zone.
QString agendaDayKey(PetDate date, const QTimeZone &zone);
