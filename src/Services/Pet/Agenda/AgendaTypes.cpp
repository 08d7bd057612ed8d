/*
 * Gives agenda topics their text form and turns a moment into the calendar-day key that the daily
 * limits compare. The agendaDayKey() overloads only choose the time zone and leave the formatting
 * to dayKeyOf().
 */
#include "Services/Pet/Agenda/AgendaTypes.h"

namespace AgendaTopics {

QString rawValue(AgendaTopic topic) {
    switch (topic) {
    case AgendaTopic::updates:
        return QStringLiteral("updates");
    case AgendaTopic::login:
        return QStringLiteral("login");
    case AgendaTopic::chatter:
        return QStringLiteral("chatter");
    }
    return {};
}

std::optional<AgendaTopic> fromRawValue(const QString &text) {
    // Going through rawValue() keeps both directions in step; a new topic must also join this
    // list, or its text is not recognised.
    for (AgendaTopic topic : {AgendaTopic::updates, AgendaTopic::login, AgendaTopic::chatter})
        if (text == rawValue(topic))
            return topic;
    return std::nullopt;
}

} // namespace AgendaTopics

namespace {

QString dayKeyOf(const QDateTime &local) {
    // An invalid moment gives "0-0-0", so all such moments share one day.
    const QDate day = local.isValid() ? local.date() : QDate();
    const int year = day.isValid() ? day.year() : 0;
    const int month = day.isValid() ? day.month() : 0;
    const int dayOfMonth = day.isValid() ? day.day() : 0;
    return QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(dayOfMonth);
}

} // namespace

QString agendaDayKey(PetDate date) {
    return dayKeyOf(date.toDateTime().toLocalTime());
}

QString agendaDayKey(PetDate date, const QTimeZone &zone) {
    return dayKeyOf(date.toDateTime().toTimeZone(zone));
}
