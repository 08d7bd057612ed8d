// The agenda core's shared rules (reachability, grace period, quiet nights, daily cap,
// gap, the pick among topics) and its stored document.

#include "AgendaTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// 15:00, well clear of the night hours.
const PetDate noon = local(2024, 5, 10, 15, 0);

// A core whose chatter watch proposes on a low roll and nothing else proposes.
AgendaContext context(PetDate now) {
    // Starts from a state in which the shared rules pass, so a test that changes one field can
    // blame the result on that field. The account is free, which keeps sign-in reminders out, and
    // online, quietNights and announceUpdates keep their defaults.
    AgendaContext c;
    c.now = now;
    // An hour of elapsed grace is well over the 600 s that next() requires, so the grace period
    // does not interfere unless a test moves this value.
    c.graceSince = now - 3600;
    c.account = PetAccount::free;
    // Chatter speaks on a low roll, so 0.0 makes its proposal certain once it is due, and the
    // tests need no randomness.
    c.roll = 0.0;
    return c;
}

// A core with a pending update ready to announce at `now`, a signed-out user due a
// reminder and chatter due.
AgendaCore busyCore(const QList<PendingUpdate> &pending, PetDate now) {
    AgendaCore core;
    core.updates.observe(pending, now - 3600);
    // Thirty days since the first observation is long enough for the sign-in reminder to be due.
    // It still only competes when the context's account is loggedOut, so tests using the free
    // account never see it.
    core.nudges.observe(now - 30 * 86400);
    return core;
}

} // namespace

// Each row starts from a passing core and context and changes one condition, so the expected flag
// shows whether that condition alone silences the core. Rows come in pairs around a limit to pin
// which side the exact value falls on.
TEST(AgendaCore, SharedRulesBeforeAnyWatch) {
    struct Case {
        const char *what;
        std::function<void(AgendaCore &, AgendaContext &)> setUp;
        bool proposes;
    };
    const QString today = agendaDayKey(noon);
    // Limits are inclusive on the speaking side: 599 s of grace is refused and 600 s accepted, and
    // a gap of 5399 s is refused and 5400 s accepted. Times in the future count as not yet
    // elapsed: a lastLine 60 s ahead gives a gap of -60, which is below 5400. The cap of four
    // applies only while the stored day key matches today, so yesterday's four lines do not block.
    const Case cases[] = {
        {"all clear", [](AgendaCore &, AgendaContext &) {}, true},
        {"offline", [](AgendaCore &, AgendaContext &c) { c.online = false; }, false},
        {"599 s into the grace", [](AgendaCore &, AgendaContext &c) { c.graceSince = c.now - 599; }, false},
        {"600 s after the grace start", [](AgendaCore &, AgendaContext &c) { c.graceSince = c.now - 600; },
         true},
        {"grace starting later", [](AgendaCore &, AgendaContext &c) { c.graceSince = c.now + 10; }, false},
        {"four lines today", [&](AgendaCore &k, AgendaContext &) { k.day = today, k.linesToday = 4; }, false},
        {"three lines today", [&](AgendaCore &k, AgendaContext &) { k.day = today, k.linesToday = 3; }, true},
        {"four lines yesterday",
         [&](AgendaCore &k, AgendaContext &) { k.day = agendaDayKey(noon - 86400), k.linesToday = 4; }, true},
        {"a line 5399 s ago", [](AgendaCore &k, AgendaContext &c) { k.lastLine = c.now - 5399; }, false},
        {"a line 5400 s ago", [](AgendaCore &k, AgendaContext &c) { k.lastLine = c.now - 5400; }, true},
        {"a line in the future", [](AgendaCore &k, AgendaContext &c) { k.lastLine = c.now + 60; }, false},
        {"roll 1.0 (the default)", [](AgendaCore &, AgendaContext &c) { c.roll = 1.0; }, false},
    };
    for (const Case &k : cases) {
        // A fresh core and context for each row keep one row's counters from leaking into the
        // next.
        AgendaCore core;
        AgendaContext c = context(noon);
        k.setUp(core, c);
        EXPECT_EQ(core.next(c).has_value(), k.proposes) << k.what;
    }
    // Pins the default roll, which the last row shows to be silent: a context whose roll was never
    // set cannot trigger chatter by accident.
    EXPECT_EQ(AgendaContext().roll, 1.0);
}

// Night runs from 22:00 up to but not including 9:00 and wraps past midnight, so both 23:59 and
// 0:00 must count as night.
TEST(AgendaCore, QuietNights) {
    struct Case {
        int hour;
        int minute;
        bool night;
    };
    const Case cases[] = {{21, 59, false}, {22, 0, true}, {23, 59, true},
                          {0, 0, true},    {8, 59, true}, {9, 0, false}};
    for (const Case &k : cases) {
        const PetDate at = local(2024, 5, 10, k.hour, k.minute);
        EXPECT_EQ(AgendaCore::isNight(at), k.night) << k.hour << ":" << k.minute;
        AgendaContext c = context(at);
        EXPECT_EQ(AgendaCore().next(c).has_value(), !k.night) << k.hour << ":" << k.minute;
        // Repeating the same moment with the switch off shows that the night rule alone caused the
        // silence, and that isNight() itself does not depend on the setting.
        c.quietNights = false;
        EXPECT_TRUE(AgendaCore().next(c)) << k.hour << ":" << k.minute << " with quiet nights off";
    }
}

// The usage lookup should run only when its answer can matter. The probe counts the calls, and the
// same core is asked three times with one switch changed between the calls.
TEST(AgendaCore, WatchesAreAskedOnlyWhenALineCouldBeSaid) {
    const QList<PendingUpdate> pending{update(QStringLiteral("a"))};
    const AgendaCore core = busyCore(pending, noon);
    UsageProbe probe;
    AgendaContext c = context(noon);
    c.pending = pending;
    c.usage = probe.lookup();
    c.online = false;
    // The offline check has to come before the watches are consulted. A pending update is waiting
    // here, yet the lookup count stays at zero.
    EXPECT_EQ(core.next(c), std::nullopt);
    EXPECT_EQ(probe.calls, 0);
    c.online = true;
    c.announceUpdates = false;
    // With announcements off the updates watch must not query usage either, and chatter is the
    // only candidate left for a free account. value() throws on an empty optional, so a silent
    // core also fails here.
    EXPECT_EQ(core.next(c).value().topic, AgendaTopic::chatter);
    EXPECT_EQ(probe.calls, 0);
    c.announceUpdates = true;
    EXPECT_EQ(core.next(c).value().topic, AgendaTopic::updates);
    // The counter was still zero before this call, so one pending update costs exactly one lookup.
    EXPECT_EQ(probe.calls, 1);
}

// A smaller priority number wins. All candidates are available at first, then the current winner
// is taken away at each step so the next one in order shows through.
TEST(AgendaCore, LowestPriorityWinsFirstGatheredOnTies) {
    const QList<PendingUpdate> pending{update(QStringLiteral("a"))};
    AgendaCore core = busyCore(pending, noon);
    AgendaContext c = context(noon);
    c.pending = pending;
    c.account = PetAccount::loggedOut;
    // Update (3), sign-in gate recall (6), chatter (8): the update.
    core.nudges.noteGate(QStringLiteral("x"), true, noon - 3600);
    EXPECT_EQ(core.next(c).value().priority, 3);
    // Recall (6) and chatter (8): the recall.
    c.announceUpdates = false;
    EXPECT_EQ(core.next(c).value().line.kind, AgendaLine::Kind::loginRecall);
    // Reminder (7) and chatter (8): the reminder.
    core.nudges.gateRecalled = true;
    // Nothing has been spoken on this core, so the reminder still uses its first wording, variant
    // 0.
    EXPECT_EQ(core.next(c).value().line, AgendaLine::login(0));
    // Chatter alone is returned unchanged.
    c.account = PetAccount::free;
    // Comparing the whole item with the watch's own answer for the same time and roll shows that
    // next() passes the candidate through without altering it.
    EXPECT_EQ(core.next(c), core.chatter.candidate(noon, 0.0));
}

// next() only picks; the core's state moves when spoke() is called. Each call updates the shared
// day, count and last line, then passes the item to the watch for its topic.
TEST(AgendaCore, SpokeCountsTheDayAndHandsTheItemToItsWatch) {
    const QList<PendingUpdate> pending{update(QStringLiteral("a")), update(QStringLiteral("b"))};
    AgendaCore core = busyCore(pending, noon);
    AgendaContext c = context(noon);
    c.pending = pending;
    const AgendaItem announcement = core.next(c).value();
    core.spoke(announcement, pending, noon);
    EXPECT_EQ(core.linesToday, 1);
    EXPECT_EQ(core.day, agendaDayKey(noon));
    EXPECT_EQ(core.lastLine, noon);
    // One announcement settles the whole pending list: both updates are known afterwards, not just
    // the one the item may have been about.
    EXPECT_EQ(core.updates.known.size(), 2);

    const AgendaItem chatter = core.chatter.candidate(noon, 0.0).value();
    // 6000 s after 15:00 is 16:40 on the same day, so the count goes from 1 to 2. The chatter
    // watch records the time given to spoke(), not the time at which the candidate was made.
    core.spoke(chatter, pending, noon + 6000);
    EXPECT_EQ(core.linesToday, 2);
    EXPECT_EQ(core.chatter.turn, 1);
    EXPECT_EQ(core.chatter.lastLine, noon + 6000);

    // Built by hand because this context's free account would not lead next() to a login item;
    // spoke() goes by the topic it is given.
    const AgendaItem login{AgendaTopic::login, 7, AgendaLine::login(0), AgendaAction::login(), {}};
    core.spoke(login, pending, noon + 86400);
    // A day later the key differs, so the count restarts and this line is the first of the new
    // day: 1, not 3.
    EXPECT_EQ(core.linesToday, 1);
    EXPECT_EQ(core.day, agendaDayKey(noon + 86400));
    EXPECT_EQ(core.nudges.variant, 1);
    EXPECT_EQ(core.nudges.history.size(), 1);
}

// An outcome reports how the user reacted to a line already counted by spoke(), so it must never
// touch the shared day, count or last line. Only the watch owning the topic may change.
TEST(AgendaCore, OutcomesGoToTheirWatchAndLeaveTheSharedCounters) {
    AgendaCore core;
    core.lastLine = noon;
    core.day = agendaDayKey(noon);
    core.linesToday = 2;
    // Starting at 1 rather than 0 lets the later check tell an increment from a plain assignment
    // of 1.
    core.updates.ignoredInARow = 1;
    const AgendaCore before = core;

    core.outcome(core.chatter.candidate(noon, 0).value(), true, noon);
    core.outcome(AgendaItem{AgendaTopic::login, 7, AgendaLine::upgradeQuiet(), AgendaAction::none(), {}},
                 false, noon);
    // An accepted chatter line and a dismissed upgradeQuiet line leave no trace at all; comparing
    // whole cores covers the watches' fields as well as the shared ones.
    EXPECT_EQ(core, before);

    core.outcome(AgendaItem{AgendaTopic::updates, 5, AgendaLine::updatesNudge("A", 1),
                            AgendaAction::openUpdates(), QStringLiteral("a|2.0")},
                 false, noon);
    // A false outcome on an updates line extends the run of ignored ones, from 1 to 2.
    EXPECT_EQ(core.updates.ignoredInARow, 2);
    core.outcome(AgendaItem{AgendaTopic::login, 7, AgendaLine::login(0), AgendaAction::login(), {}}, true,
                 noon);
    // Accepting the sign-in reminder silences the nudges for 604800 s, which is seven days,
    // counted from the time of the outcome.
    EXPECT_EQ(core.nudges.quietUntil, noon + 604800);
    EXPECT_EQ(core.lastLine, before.lastLine);
    EXPECT_EQ(core.linesToday, 2);
}

TEST(AgendaCoreDocument, AFreshCoreWritesOnlyRequiredKeys) {
    // Unset optional fields such as lastLine, lastPick and gate are left out rather than written
    // as null. Object comparison ignores key order, so only the keys and values are pinned.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "updates": {"day": "", "linesToday": 0, "ignoredInARow": 0, "known": [], "mentioned": {}, "seen": []},
        "nudges": {"history": [], "ignoredInARow": 0, "saidQuiet": false, "silentUntilGate": false,
                   "gateRecalled": false, "variant": 0},
        "chatter": {"turn": 0},
        "day": "",
        "linesToday": 0
    })")
                                     .object();
    EXPECT_EQ(AgendaCore().toJson(), expected);
    EXPECT_EQ(AgendaCore::decode(AgendaCore().encoded()), AgendaCore());
}

// Every field gets a value different from its default, so one dropped by either the writer or the
// reader shows up as a mismatch.
TEST(AgendaCoreDocument, RoundTripKeepsEveryFieldAndDatePrecision) {
    AgendaCore core;
    core.updates.lastLine = PetDate{737000000.123456789};
    core.updates.day = QStringLiteral("2024-5-10");
    core.updates.linesToday = 2;
    core.updates.ignoredInARow = 1;
    core.updates.known = {QStringLiteral("a|2.0"), QStringLiteral("b/c|1.0")};
    core.updates.mentioned = {{QStringLiteral("a|2.0"), PetDate{737000000.5}}};
    core.updates.lastPick = QStringLiteral("a|2.0");
    // Negative, and with no finite binary or decimal form, so it survives only if enough digits
    // are written to restore the same double.
    core.updates.settleUntil = PetDate{-1.0 / 3.0};
    // Text outside ASCII, as well as the slash and bar inside the keys, has to come back
    // unchanged.
    core.updates.seen = {QStringLiteral("a|2.0"), QStringLiteral("b/c|1.0"), QStringLiteral("فارسی|۱")};
    core.nudges.firstSeen = PetDate{1e-9};
    core.nudges.history = {PetDate{736000000.25}, PetDate{736100000.75}};
    core.nudges.ignoredInARow = 3;
    core.nudges.saidQuiet = true;
    core.nudges.silentUntilGate = true;
    core.nudges.quietUntil = PetDate{738000000.0625};
    // The quotes inside the title must be escaped in the stored text, or the document would not
    // parse again.
    core.nudges.gate = NudgeWatch::Gate{QStringLiteral("فتوشاپ \"۲۰۲۴\""), PetDate{737500000.1}, true};
    core.nudges.gateRecalled = true;
    core.nudges.variant = 7;
    core.chatter.lastLine = PetDate{737900000.9};
    core.chatter.turn = 5;
    core.lastLine = PetDate{737999999.999999};
    core.day = QStringLiteral("2024-5-11");
    core.linesToday = 3;

    const std::optional<AgendaCore> back = AgendaCore::decode(core.encoded());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, core);
    // Compares the raw doubles exactly, so this check does not depend on how PetDate defines
    // equality.
    EXPECT_EQ(back->updates.lastLine->seconds, 737000000.123456789);
}

// An optional field may be absent or null with the same result, and unknown keys are ignored at
// the top level and inside a section. Here lastPick and gate are null, while firstSeen and the
// top-level lastLine are absent.
TEST(AgendaCoreDocument, MissingOptionalsNullsAndExtraKeysRead) {
    const QByteArray text = R"({
        "updates": {"day": "", "linesToday": 0, "ignoredInARow": 0, "known": [], "mentioned": {}, "seen": [],
                    "lastPick": null, "future": 1},
        "nudges": {"history": [], "ignoredInARow": 0, "saidQuiet": false, "silentUntilGate": false,
                   "gateRecalled": false, "variant": 0, "gate": null},
        "chatter": {"turn": 2, "lastLine": 5.5},
        "day": "2024-1-1", "linesToday": 1, "extra": {"x": [1, 2]}
    })";
    const std::optional<AgendaCore> core = AgendaCore::decode(text);
    ASSERT_TRUE(core);
    EXPECT_EQ(core->lastLine, std::nullopt);
    EXPECT_EQ(core->updates.lastPick, std::nullopt);
    EXPECT_EQ(core->nudges.gate, std::nullopt);
    EXPECT_EQ(core->nudges.firstSeen, std::nullopt);
    EXPECT_EQ(core->chatter.lastLine, PetDate{5.5});
    EXPECT_EQ(core->chatter.turn, 2);
    EXPECT_EQ(core->linesToday, 1);
    // Whole numbers may be written with a fraction part of zero.
    EXPECT_TRUE(AgendaCore::decode(QByteArray(text).replace("\"linesToday\": 1", "\"linesToday\": 1.0")));
}

// Decoding is all or nothing: one missing required key or one value of the wrong type, however
// deeply nested, yields nullopt instead of a partly filled core.
TEST(AgendaCoreDocument, AnyBadFieldRefusesTheWholeDocument) {
    const QJsonObject good = AgendaCore().toJson();
    struct Case {
        const char *what;
        std::function<void(QJsonObject &)> spoil;
    };
    // Builds a spoiler that replaces one key of the updates section, or removes it when the value
    // is Undefined. The inner lambda captures by copy because key and value are gone by the time
    // it runs.
    auto inUpdates = [](const char *key, QJsonValue value) {
        return [=](QJsonObject &o) {
            // toObject() returns a copy, so the edited section has to be stored back into the
            // document for the change to take effect.
            QJsonObject u = o["updates"].toObject();
            if (value.isUndefined())
                u.remove(QLatin1String(key));
            else
                u[QLatin1String(key)] = value;
            o["updates"] = u;
        };
    };
    auto inNudges = [](const char *key, QJsonValue value) {
        return [=](QJsonObject &o) {
            // This is a copy of the section as well, and is written back after the edit.
            QJsonObject n = o["nudges"].toObject();
            if (value.isUndefined())
                n.remove(QLatin1String(key));
            else
                n[QLatin1String(key)] = value;
            o["nudges"] = n;
        };
    };
    // Counters must be whole numbers and are not converted from text or booleans, and flags are
    // not converted from numbers. Optional fields may be left out, but when present with a
    // non-null value they must have the right type, as lastPick, settleUntil and gate show.
    const Case cases[] = {
        {"no day", [](QJsonObject &o) { o.remove("day"); }},
        {"day null", [](QJsonObject &o) { o["day"] = QJsonValue::Null; }},
        {"linesToday as text", [](QJsonObject &o) { o["linesToday"] = "3"; }},
        {"linesToday a fraction", [](QJsonObject &o) { o["linesToday"] = 1.5; }},
        {"lastLine as text", [](QJsonObject &o) { o["lastLine"] = "2024-01-01"; }},
        {"no chatter", [](QJsonObject &o) { o.remove("chatter"); }},
        {"chatter an array", [](QJsonObject &o) { o["chatter"] = QJsonArray(); }},
        {"chatter turn missing", [](QJsonObject &o) { o["chatter"] = QJsonObject(); }},
        {"updates without seen", inUpdates("seen", QJsonValue::Undefined)},
        {"known holds a number", inUpdates("known", QJsonArray{"a", 1})},
        {"mentioned holds text", inUpdates("mentioned", QJsonObject{{"a", "yesterday"}})},
        {"mentioned an array", inUpdates("mentioned", QJsonArray())},
        {"ignoredInARow a fraction", inUpdates("ignoredInARow", 0.5)},
        {"ignoredInARow a boolean", inUpdates("ignoredInARow", false)},
        {"settleUntil as text", inUpdates("settleUntil", "soon")},
        {"lastPick a number", inUpdates("lastPick", 3)},
        {"history holds text", inNudges("history", QJsonArray{1.0, "x"})},
        {"saidQuiet as a number", inNudges("saidQuiet", 0)},
        {"variant missing", inNudges("variant", QJsonValue::Undefined)},
        {"gate without title", inNudges("gate", QJsonObject{{"at", 1.0}, {"login", true}})},
        {"gate at as text", inNudges("gate", QJsonObject{{"title", "x"}, {"at", "now"}, {"login", true}})},
        {"gate a string", inNudges("gate", "x")},
    };
    // Guards the loop below: if the unspoiled document were refused, every row would pass without
    // testing anything.
    ASSERT_TRUE(AgendaCore::fromJson(good));
    for (const Case &k : cases) {
        // Each row edits its own copy, so good stays intact and every document has a single
        // defect.
        QJsonObject spoiled = good;
        k.spoil(spoiled);
        EXPECT_EQ(AgendaCore::fromJson(spoiled), std::nullopt) << k.what;
    }
    // Covers text that does not parse, such as the object missing its closing brace, and valid
    // JSON whose root is not an object: an array, a number and null.
    for (const char *text : {"", "not json", "[]", "42", "{\"updates\": {}", "null"})
        EXPECT_EQ(AgendaCore::decode(text), std::nullopt) << text;
}
