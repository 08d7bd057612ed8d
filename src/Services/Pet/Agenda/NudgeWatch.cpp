/*
 * Decides when the pet may remind a signed-out user to sign in and when it may make small talk.
 * Both watches work alike: candidate() only reads the state and proposes a line, and spoke()
 * records that it was said, so a proposal that loses to another topic costs nothing. NudgeWatch
 * also learns from outcome(), where untapped reminders widen the gaps and finally silence it until
 * noteGate(). It needs observe() first, because without firstSeen no reminder is proposed.
 */
#include "Services/Pet/Agenda/NudgeWatch.h"

#include "Services/Pet/Agenda/AgendaJson.h"

void NudgeWatch::observe(PetDate now) {
    if (!firstSeen)
        firstSeen = now;
}

// Lifts the silence but keeps ignoredInARow and quietUntil: after four ignored reminders the gaps
// stay at 14 days, and one more ignored item silences the watch again.
void NudgeWatch::noteGate(const QString &title, bool login, PetDate now) {
    gate = Gate{title, now, login};
    gateRecalled = false;
    silentUntilGate = false;
}

std::optional<AgendaItem> NudgeWatch::candidate(PetAccount account, PetDate now) const {
    if (account != PetAccount::loggedOut)
        return std::nullopt;
    if (!firstSeen || now - *firstSeen < firstDelay)
        return std::nullopt;
    if (quietUntil && now < *quietUntil)
        return std::nullopt;
    // Holds back the recall as well as the ordinary reminders, for 30 minutes after a gate of
    // either kind.
    if (gate && now - gate->at < gateHold)
        return std::nullopt;
    const QString today = agendaDayKey(now);
    int recent = 0;
    for (const PetDate &said : history) {
        if (agendaDayKey(said) == today)
            return std::nullopt;
        if (now - said < window)
            ++recent;
    }
    if (recent >= 2)
        return std::nullopt;
    // history.last() is the newest entry because spoke() appends each item as it is said. Two
    // ignored reminders stretch the gap from 2 to 14 days.
    if (!history.isEmpty() && now - history.last() < (ignoredInARow < 2 ? spacing : sparseSpacing))
        return std::nullopt;

    // The recall holds for the gate's own calendar day only. A gate at 23:45 is held until 00:15,
    // by then another day, so it is not recalled and the ordinary rules below apply.
    if (gate && !gateRecalled && gate->login && agendaDayKey(gate->at) == today)
        return AgendaItem{
            AgendaTopic::login, 6, AgendaLine::loginRecall(gate->title), AgendaAction::login(), {}};
    if (silentUntilGate)
        return std::nullopt;
    // The quiet line comes once, at the first proposal after two or more ignored reminders; with
    // saidQuiet set, the ordinary wordings return.
    if (ignoredInARow < 2 || saidQuiet) {
        // A negative count can only come from a damaged stored document.
        const int wording = int(((variant % 3) + 3) % 3);
        return AgendaItem{AgendaTopic::login, 7, AgendaLine::login(wording), AgendaAction::login(), {}};
    }
    return AgendaItem{AgendaTopic::login, 7, AgendaLine::upgradeQuiet(), AgendaAction::none(), {}};
}

void NudgeWatch::spoke(const AgendaItem &item, PetDate now) {
    QList<PetDate> kept;
    // Dropping entries of 14 days and more bounds the list without changing what candidate()
    // answers: it counts over 7 days, and the newest entry is the one appended below.
    for (const PetDate &said : history)
        if (now - said < historyKept)
            kept.append(said);
    kept.append(now);
    history = kept;
    switch (item.line.kind) {
    case AgendaLine::Kind::loginRecall:
        gateRecalled = true;
        break;
    case AgendaLine::Kind::login:
        variant += 1;
        break;
    case AgendaLine::Kind::upgradeQuiet:
        saidQuiet = true;
        break;
    default:
        break;
    }
}

void NudgeWatch::outcome(const AgendaItem &item, bool clicked, PetDate now) {
    // The quiet line offers nothing to tap, so leaving it untapped must not count as ignoring a
    // reminder.
    if (item.action.kind == AgendaAction::Kind::none)
        return;
    if (clicked) {
        ignoredInARow = 0;
        quietUntil = now + tapQuiet;
        return;
    }
    ignoredInARow += 1;
    // The fourth ignored item in a row brings the silence, for example two reminders, then the
    // quiet line, then two more reminders.
    if (ignoredInARow > 3)
        silentUntilGate = true;
}

QJsonObject NudgeWatch::Gate::toJson() const {
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("at"), at.seconds},
                       {QStringLiteral("login"), login}};
}

std::optional<NudgeWatch::Gate> NudgeWatch::Gate::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    Gate g;
    g.title = r.requiredText("title");
    g.at = r.required<PetDate>("at", AgendaJson::asDate);
    g.login = r.requiredBool("login");
    return r.result(g);
}

QJsonObject NudgeWatch::toJson() const {
    QJsonObject o;
    AgendaJson::putDate(o, "firstSeen", firstSeen);
    o.insert(QStringLiteral("history"), AgendaJson::dateList(history));
    o.insert(QStringLiteral("ignoredInARow"), ignoredInARow);
    o.insert(QStringLiteral("saidQuiet"), saidQuiet);
    o.insert(QStringLiteral("silentUntilGate"), silentUntilGate);
    AgendaJson::putDate(o, "quietUntil", quietUntil);
    if (gate)
        o.insert(QStringLiteral("gate"), gate->toJson());
    o.insert(QStringLiteral("gateRecalled"), gateRecalled);
    o.insert(QStringLiteral("variant"), variant);
    return o;
}

std::optional<NudgeWatch> NudgeWatch::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    NudgeWatch w;
    // firstSeen, quietUntil and gate may be missing, just as toJson() leaves them out when unset;
    // the other keys are required.
    w.firstSeen = r.optional<PetDate>("firstSeen", AgendaJson::asDate);
    w.history = r.required<QList<PetDate>>("history", AgendaJson::asDateList);
    w.ignoredInARow = r.requiredInteger("ignoredInARow");
    w.saidQuiet = r.requiredBool("saidQuiet");
    w.silentUntilGate = r.requiredBool("silentUntilGate");
    w.quietUntil = r.optional<PetDate>("quietUntil", AgendaJson::asDate);
    w.gate = r.optionalRecord<Gate>("gate");
    w.gateRecalled = r.requiredBool("gateRecalled");
    w.variant = r.requiredInteger("variant");
    return r.result(w);
}

std::optional<AgendaItem> ChatterWatch::candidate(PetDate now, double roll) const {
    if (lastLine && now - *lastLine < spacing)
        return std::nullopt;
    // A roll of 0.09 passes and 0.1 does not, so once the spacing is over about one pass in ten
    // proposes a line.
    if (roll >= chance)
        return std::nullopt;
    // The turn moves only in spoke(), so the two subjects alternate over lines really said: 0
    // network, 1 site, 2 network.
    if (turn % 2 == 0)
        return AgendaItem{AgendaTopic::chatter, 8, AgendaLine::networkWeather(), AgendaAction::none(), {}};
    return AgendaItem{AgendaTopic::chatter,
                      8,
                      AgendaLine::visitSite(),
                      AgendaAction::openSite(QStringLiteral("pet-site")),
                      {}};
}

void ChatterWatch::spoke(PetDate now) {
    lastLine = now;
    turn += 1;
}

QJsonObject ChatterWatch::toJson() const {
    QJsonObject o;
    AgendaJson::putDate(o, "lastLine", lastLine);
    o.insert(QStringLiteral("turn"), turn);
    return o;
}

std::optional<ChatterWatch> ChatterWatch::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    ChatterWatch w;
    w.lastLine = r.optional<PetDate>("lastLine", AgendaJson::asDate);
    w.turn = r.requiredInteger("turn");
    return r.result(w);
}
