/*
 * Chooses at most one line for the pet and keeps the record that later choices depend on. A
 * decision runs through the shared checks, collects up to one candidate per topic and picks by
 * priority. Asking moves no counter, so a line that was really said has to be reported through
 * spoke(), and the user's reaction through outcome(). The JSON methods carry the whole state,
 * watches included, from one run to the next.
 */
#include "Services/Pet/Agenda/AgendaCore.h"

#include "Services/Pet/Agenda/AgendaJson.h"

#include <QJsonDocument>

std::optional<AgendaItem> AgendaCore::next(const AgendaContext &context) const {
    const PetDate now = context.now;
    if (!context.online)
        return std::nullopt;
    if (now - context.graceSince < graceTime)
        return std::nullopt;
    if (context.quietNights && isNight(now))
        return std::nullopt;
    // The stored count belongs to the stored day, so a count of 4 left from yesterday does not
    // block today; spoke() restarts it.
    if (day == agendaDayKey(now) && linesToday >= globalCap)
        return std::nullopt;
    // A line said at 10:00 holds the next one back until 11:30. A clock set back makes the
    // difference negative, which also keeps the pet silent.
    if (lastLine && now - *lastLine < globalGap)
        return std::nullopt;

    QList<AgendaItem> candidates;
    if (context.announceUpdates)
        if (std::optional<AgendaItem> item = updates.candidate(context.pending, now, context.usage))
            candidates.append(*item);
    if (std::optional<AgendaItem> item = nudges.candidate(context.account, now))
        candidates.append(*item);
    if (std::optional<AgendaItem> item = chatter.candidate(now, context.roll))
        candidates.append(*item);
    if (candidates.isEmpty())
        return std::nullopt;
    const AgendaItem *best = &candidates.first();
    // The strict comparison would let the earlier candidate win a tie, so the order of the appends
    // above matters.
    for (const AgendaItem &item : candidates)
        if (item.priority < best->priority)
            best = &item;
    return *best;
}

void AgendaCore::spoke(const AgendaItem &item, const QList<PendingUpdate> &pending, PetDate now) {
    const QString key = agendaDayKey(now);
    // Must run before day is overwritten, because the old key decides between counting on and
    // restarting: three lines today become four, three from yesterday become one.
    linesToday = day == key ? linesToday + 1 : 1;
    day = key;
    lastLine = now;
    switch (item.topic) {
    case AgendaTopic::updates:
        updates.spoke(item, pending, now);
        break;
    case AgendaTopic::login:
        nudges.spoke(item, now);
        break;
    case AgendaTopic::chatter:
        chatter.spoke(now);
        break;
    }
}

void AgendaCore::outcome(const AgendaItem &item, bool clicked, PetDate now) {
    switch (item.topic) {
    case AgendaTopic::updates:
        updates.outcome(item, clicked);
        break;
    case AgendaTopic::login:
        nudges.outcome(item, clicked, now);
        break;
    case AgendaTopic::chatter:
        break;
    }
}

bool AgendaCore::isNight(PetDate date) {
    const QDateTime local = date.toDateTime().toLocalTime();
    // A date that cannot be converted counts as hour 0, which is night, so with quiet nights on
    // the pet stays silent.
    const int hour = local.isValid() ? local.time().hour() : 0;
    return hour >= 22 || hour < 9;
}

QJsonObject AgendaCore::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("updates"), updates.toJson());
    o.insert(QStringLiteral("nudges"), nudges.toJson());
    o.insert(QStringLiteral("chatter"), chatter.toJson());
    AgendaJson::putDate(o, "lastLine", lastLine);
    o.insert(QStringLiteral("day"), day);
    o.insert(QStringLiteral("linesToday"), linesToday);
    return o;
}

QByteArray AgendaCore::encoded() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<AgendaCore> AgendaCore::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    AgendaCore core;
    core.updates = r.requiredRecord<UpdateCadence>("updates");
    core.nudges = r.requiredRecord<NudgeWatch>("nudges");
    core.chatter = r.requiredRecord<ChatterWatch>("chatter");
    // The one key at this level that may be absent, matching putDate(), which leaves it out until
    // a line has been said.
    core.lastLine = r.optional<PetDate>("lastLine", AgendaJson::asDate);
    core.day = r.requiredText("day");
    core.linesToday = r.requiredInteger("linesToday");
    return r.result(core);
}

std::optional<AgendaCore> AgendaCore::decode(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}
