/*
 * Decides when a line about pending updates may be said and which update it names. observe
 * compares the pending ids with the last ones seen and starts the settle time; candidate reads
 * that state without changing it, tries an announcement first and a reminder second, and leaves
 * the choice of update to best and score. Once a line is shown, spoke has to record it, since the
 * daily count, the gap and the known ids depend on that; outcome then moves the back-off.
 */
#include "Services/Pet/Agenda/UpdateCadence.h"

#include "Services/Pet/Agenda/AgendaJson.h"

namespace {

constexpr double week = 604800;
constexpr double oneDay = 86400;

QSet<QString> idsOf(const QList<PendingUpdate> &pending) {
    QSet<QString> ids;
    for (const PendingUpdate &u : pending)
        ids.insert(u.id);
    return ids;
}

} // namespace

void UpdateCadence::observe(const QList<PendingUpdate> &pending, PetDate now) {
    const QSet<QString> ids = idsOf(pending);
    bool anyNew = false;
    for (const QString &id : ids)
        if (!seen.contains(id))
            anyNew = true;
    // A first list counts as new throughout, because seen starts empty. With A and B seen, the
    // arrival of C at time t allows no line before t + 120.
    if (anyNew) {
        settleUntil = now + settleTime;
        ignoredInARow = 0;
    }
    // Catches the case where ids left and none came. Together with the test above, any change in
    // the set of ids clears the count, while a reordered list leaves it alone.
    if (ids.size() < seen.size())
        ignoredInARow = 0;
    seen = ids;
    // An update that leaves the list and returns later counts as fresh again. An emptied list
    // clears known, so a digest becomes possible once more.
    known.intersect(ids);
    for (auto it = mentioned.begin(); it != mentioned.end();) {
        if (ids.contains(it.key()))
            ++it;
        else
            it = mentioned.erase(it);
    }
}

std::optional<AgendaItem> UpdateCadence::candidate(const QList<PendingUpdate> &pending, PetDate now,
                                                   const AppUsageLookup &usage) const {
    if (pending.isEmpty())
        return std::nullopt;
    if (settleUntil && now < *settleUntil)
        return std::nullopt;
    if (day == agendaDayKey(now) && linesToday >= dailyCap)
        return std::nullopt;
    if (lastLine && now - *lastLine < gap)
        return std::nullopt;

    const int total = int(pending.size());
    QList<PendingUpdate> fresh;
    for (const PendingUpdate &u : pending)
        if (!known.contains(u.id))
            fresh.append(u);
    if (!fresh.isEmpty()) {
        if (const std::optional<PendingUpdate> pick = best(fresh, mentioned, lastPick, now, usage)) {
            // The total covers the whole pending list, not just the fresh part. Six updates with
            // none known give a digest of 6; after spoke has made them known, a seventh gives a
            // fresh line with total 7.
            const AgendaLine line = total >= digestThreshold && known.isEmpty()
                                        ? AgendaLine::updatesDigest(pick->name, total)
                                        : AgendaLine::updatesFresh(pick->name, total);
            return AgendaItem{AgendaTopic::updates, 3, line, AgendaAction::openUpdates(), pick->id};
        }
    }

    // Counts of 0, 1 and 2 wait 14400, 28800 and 86400 seconds after the last line; from 3 on,
    // reminders stop until the count is reset. The size is cast to a signed type because an
    // unsigned comparison would turn a negative count into a huge one.
    if (ignoredInARow >= qint64(backoff.size()))
        return std::nullopt;
    if (!lastLine)
        return std::nullopt;
    // A negative count can only come from a damaged stored document; it waits as 0 does.
    const double wait = backoff[size_t(std::max<qint64>(0, ignoredInARow))];
    if (now - *lastLine < wait)
        return std::nullopt;
    const std::optional<PendingUpdate> pick = best(pending, mentioned, lastPick, now, usage);
    if (!pick)
        return std::nullopt;
    return AgendaItem{AgendaTopic::updates, 5, AgendaLine::updatesNudge(pick->name, total),
                      AgendaAction::openUpdates(), pick->id};
}

std::optional<PendingUpdate> UpdateCadence::best(const QList<PendingUpdate> &updates,
                                                 const QHash<QString, PetDate> &mentioned,
                                                 const std::optional<QString> &lastPick, PetDate now,
                                                 const AppUsageLookup &usage) {
    QList<PendingUpdate> pool;
    if (updates.size() < 2 || !lastPick) {
        pool = updates;
    } else {
        for (const PendingUpdate &u : updates)
            if (u.id != *lastPick)
                pool.append(u);
    }
    const QHash<QString, AppUsage> table = usage ? usage(pool) : QHash<QString, AppUsage>();
    QHash<QString, int> scores;
    for (const PendingUpdate &u : pool)
        if (!scores.contains(u.id))
            scores.insert(u.id, score(u, mentioned, now, table.value(u.id)));
    // Reached with an empty list, or when two or more entries all carry the last pick's id.
    // first() below needs an element.
    if (pool.isEmpty())
        return std::nullopt;

    const PendingUpdate *current = &pool.first();
    for (qsizetype i = 1; i < pool.size(); ++i) {
        const PendingUpdate &c = pool.at(i);
        const int s = scores.value(current->id);
        const int t = scores.value(c.id);
        // An absent release date counts as the most distant past.
        const bool laterRelease =
            c.releasedAt && (!current->releasedAt || *current->releasedAt < *c.releasedAt);
        if (s < t || (s == t && laterRelease))
            current = &c;
    }
    return *current;
}

// An unnamed major jump, released three days ago for a running application, gets 3 + 2 + 2 + 1 =
// 8. An update named an hour ago whose application is in use, with nothing else in its favour,
// gets 2 - 4 = -2 and can still win when no other scores higher.
int UpdateCadence::score(const PendingUpdate &update, const QHash<QString, PetDate> &mentioned, PetDate now,
                         const AppUsage &usage) {
    int points = 0;
    const auto named = mentioned.constFind(update.id);
    if (named == mentioned.constEnd())
        points += 3;
    if (usage.running || (usage.lastUsed && now - *usage.lastUsed < week))
        points += 2;
    if (update.isMajorJump())
        points += 2;
    if (update.releasedAt && now - *update.releasedAt < week)
        points += 1;
    if (named != mentioned.constEnd() && now - *named < oneDay)
        points -= 4;
    return points;
}

void UpdateCadence::spoke(const AgendaItem &item, const QList<PendingUpdate> &pending, PetDate now) {
    const QString key = agendaDayKey(now);
    linesToday = day == key ? linesToday + 1 : 1;
    day = key;
    lastLine = now;
    // One line makes the whole pending list known, including the updates it did not name; from
    // then on they are a matter for reminders.
    for (const PendingUpdate &u : pending)
        known.insert(u.id);
    if (item.updateID) {
        mentioned.insert(*item.updateID, now);
        lastPick = item.updateID;
    }
}

void UpdateCadence::outcome(const AgendaItem &item, bool clicked) {
    // A tap clears the count whatever the line was. An unanswered digest or fresh announcement
    // leaves it unchanged; an unanswered reminder lengthens the wait.
    if (clicked)
        ignoredInARow = 0;
    else if (item.line.kind == AgendaLine::Kind::updatesNudge)
        ignoredInARow += 1;
}

QJsonObject UpdateCadence::toJson() const {
    QJsonObject o;
    AgendaJson::putDate(o, "lastLine", lastLine);
    o.insert(QStringLiteral("day"), day);
    o.insert(QStringLiteral("linesToday"), linesToday);
    o.insert(QStringLiteral("ignoredInARow"), ignoredInARow);
    o.insert(QStringLiteral("known"), AgendaJson::idSet(known));
    o.insert(QStringLiteral("mentioned"), AgendaJson::dateTable(mentioned));
    if (lastPick)
        o.insert(QStringLiteral("lastPick"), *lastPick);
    AgendaJson::putDate(o, "settleUntil", settleUntil);
    // Stored so that a restored cadence recognises the same ids and starts no new settle time for
    // them.
    o.insert(QStringLiteral("seen"), AgendaJson::idSet(seen));
    return o;
}

std::optional<UpdateCadence> UpdateCadence::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    UpdateCadence c;
    c.lastLine = r.optional<PetDate>("lastLine", AgendaJson::asDate);
    c.day = r.requiredText("day");
    c.linesToday = r.requiredInteger("linesToday");
    c.ignoredInARow = r.requiredInteger("ignoredInARow");
    c.known = r.required<QSet<QString>>("known", AgendaJson::asIdSet);
    c.mentioned = r.required<QHash<QString, PetDate>>("mentioned", AgendaJson::asDateTable);
    c.lastPick = r.optionalText("lastPick");
    c.settleUntil = r.optional<PetDate>("settleUntil", AgendaJson::asDate);
    c.seen = r.required<QSet<QString>>("seen", AgendaJson::asIdSet);
    return r.result(c);
}
