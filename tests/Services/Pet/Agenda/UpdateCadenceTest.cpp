// The update cadence over a fake clock: settle time, digest size, daily cap, spacing,
// back-off, the pick of the named update and what resets the ignore count.

#include "AgendaTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Pins the rules that decide whether a line about pending updates is due. The tests drive an
// UpdateCadence in its call order: observe() takes in the current list, candidate() proposes an
// item or nothing for a given time, spoke() records that the item was said, and outcome() or
// userOpenedUpdates() move the ignore count. Times are passed in as seconds, so a case can sit one
// second on either side of a limit without waiting. Tests that need an unusual state write the
// fields directly, while best() and score() are also checked without an object.
const PetDate t0 = local(2024, 5, 10, 12, 0);

// Ids run app0, app1 and so on, so a longer list starts with the ids of a shorter one: updates(3)
// is updates(2) plus one new id.
QList<PendingUpdate> updates(int count) {
    QList<PendingUpdate> out;
    for (int i = 0; i < count; ++i)
        out << update(QStringLiteral("app%1").arg(i));
    return out;
}

// A cadence that has seen the list and whose settle time is over at t0.
UpdateCadence settled(const QList<PendingUpdate> &pending) {
    UpdateCadence c;
    // 1e8 s is over three years, so the 120 s settle time has ended even for calls dated as far
    // back as t0 - 1e7.
    c.observe(pending, t0 - 1e8);
    return c;
}

// A cadence that announced the list `ago` seconds before t0.
UpdateCadence announced(const QList<PendingUpdate> &pending, double ago) {
    UpdateCadence c = settled(pending);
    const PetDate at = t0 - ago;
    // value() throws if nothing is proposed, so the settle time must be over at this moment. No id
    // is known yet, which makes this an announcement and not a reminder; recording it starts the
    // clocks for the gap and for the first reminder.
    c.spoke(c.candidate(pending, at, {}).value(), pending, at);
    return c;
}

} // namespace

TEST(UpdateCadence, HoldsBackForTheSettleTimeAfterNewIds) {
    const QList<PendingUpdate> pending = updates(2);
    UpdateCadence c;
    c.observe(pending, t0);
    EXPECT_EQ(c.settleUntil, t0 + 120);
    // The end of the settle time is inclusive: 119 s is one second short, 120 s is enough.
    EXPECT_EQ(c.candidate(pending, t0 + 119, {}), std::nullopt);
    EXPECT_NE(c.candidate(pending, t0 + 120, {}), std::nullopt);

    // A further id restarts the settle time; the same list again does not.
    c.observe(pending, t0 + 500);
    EXPECT_EQ(c.settleUntil, t0 + 120);
    // app2 is new, so the wait now runs from t0 + 600 to t0 + 720.
    c.observe(updates(3), t0 + 600);
    EXPECT_EQ(c.candidate(updates(3), t0 + 719, {}), std::nullopt);
    EXPECT_NE(c.candidate(updates(3), t0 + 720, {}), std::nullopt);
}

TEST(UpdateCadence, AnEmptyListGivesNothing) {
    // The announcement is more than eleven days old, so a reminder would be due for a filled list.
    // It is the empty list passed to candidate() that leaves nothing to say.
    UpdateCadence c = announced(updates(2), 1e6);
    EXPECT_EQ(c.candidate({}, t0, {}), std::nullopt);
}

// A digest needs both conditions: 4 pending with none known stays a fresh line, and so does 5
// pending with one known.
TEST(UpdateCadence, FirstAnnouncementIsADigestFromFivePendingWhenNoneIsKnown) {
    struct Case {
        int count;
        int known;
        AgendaLine::Kind line;
    };
    const Case cases[] = {
        {1, 0, AgendaLine::Kind::updatesFresh},  {4, 0, AgendaLine::Kind::updatesFresh},
        {5, 0, AgendaLine::Kind::updatesDigest}, {9, 0, AgendaLine::Kind::updatesDigest},
        {5, 1, AgendaLine::Kind::updatesFresh},
    };
    for (const Case &k : cases) {
        const QList<PendingUpdate> pending = updates(k.count);
        UpdateCadence c = settled(pending);
        // Filling known directly, without spoke(), leaves lastLine unset, so no gap gets in the
        // way. The count must not exceed the list length, because it indexes pending.
        for (int i = 0; i < k.known; ++i)
            c.known.insert(pending[i].id);
        const std::optional<AgendaItem> item = c.candidate(pending, t0, {});
        // ASSERT leaves the test at once, so the dereferences below are not reached with an empty
        // item.
        ASSERT_TRUE(item) << k.count;
        EXPECT_EQ(item->topic, AgendaTopic::updates);
        EXPECT_EQ(item->priority, 3);
        EXPECT_EQ(item->line.kind, k.line) << k.count << " pending, " << k.known << " known";
        // The total covers the whole list, known updates included: 5 in the last case, although
        // four of them are fresh.
        EXPECT_EQ(item->line.total, k.count);
        EXPECT_EQ(item->action, AgendaAction::openUpdates());
        ASSERT_TRUE(item->updateID);
        EXPECT_FALSE(c.known.contains(*item->updateID)) << "names a fresh update";
        // Looks the id up again to make sure that the spoken name and the id in the item belong to
        // the same update.
        const auto named = std::find_if(pending.begin(), pending.end(),
                                        [&](const PendingUpdate &u) { return u.id == *item->updateID; });
        ASSERT_NE(named, pending.end());
        EXPECT_EQ(item->line.name, named->name);
    }
}

TEST(UpdateCadence, DailyCapAndGapBetweenUpdateLines) {
    struct Case {
        const char *what;
        QString day;
        qint64 linesToday;
        std::optional<double> lastLineAgo;
        bool proposes;
    };
    const QString today = agendaDayKey(t0);
    // t0 is local noon, so 24 hours earlier lies on the previous calendar day even if the clocks
    // moved by an hour in between.
    const QString yesterday = agendaDayKey(t0 - 86400);
    // The cap is three lines a day and the gap 7200 s, inclusive at its end. A line dated in the
    // future has an age of -10 s, which is below 7200 and therefore blocks.
    const Case cases[] = {
        {"three today", today, 3, std::nullopt, false},        {"two today", today, 2, std::nullopt, true},
        {"three yesterday", yesterday, 3, std::nullopt, true}, {"a line 7199 s ago", today, 1, 7199, false},
        {"a line 7200 s ago", today, 1, 7200, true},           {"a line in the future", today, 1, -10, false},
    };
    for (const Case &k : cases) {
        const QList<PendingUpdate> pending = updates(2);
        // Both ids are unknown, so an announcement is due and the cap or the gap is what can stop
        // it. A reminder would not do here: its wait of at least 14400 s would hide the 7200 s
        // limit.
        UpdateCadence c = settled(pending);
        c.day = k.day;
        // The count belongs to the day stored beside it, so three lines from yesterday use up
        // nothing of today's allowance.
        c.linesToday = k.linesToday;
        if (k.lastLineAgo)
            c.lastLine = t0 - *k.lastLineAgo;
        EXPECT_EQ(c.candidate(pending, t0, {}).has_value(), k.proposes) << k.what;
    }
}

TEST(UpdateCadence, RemindersBackOffWithEveryIgnoredOne) {
    struct Case {
        qint64 ignored;
        double since;
        bool reminds;
    };
    // The wait is 14400 s with none ignored, 28800 s with one and 86400 s with two. From three on
    // there is no reminder, even after 1e7 s, about 115 days.
    const Case cases[] = {
        {0, 14399, false},  {0, 14400, true},  {1, 28799, false}, {1, 28800, true},
        {2, 86399, false},  {2, 86400, true},  {3, 1e7, false},   {7, 1e7, false},
        {-2, 14399, false}, {-2, 14400, true}, // a damaged count waits as 0 does
    };
    const QList<PendingUpdate> pending = updates(2);
    for (const Case &k : cases) {
        // The announcement counts as one line, below the cap of three, and the shortest wait is
        // already longer than the gap, so the back-off alone decides.
        UpdateCadence c = announced(pending, k.since);
        c.ignoredInARow = k.ignored;
        const std::optional<AgendaItem> item = c.candidate(pending, t0, {});
        ASSERT_EQ(item.has_value(), k.reminds) << k.ignored << " ignored, " << k.since << " s";
        if (item) {
            EXPECT_EQ(item->priority, 5);
            // The expected line borrows the item's own name, so this pins the kind and the total
            // of 2 but leaves open which update was picked.
            EXPECT_EQ(item->line, AgendaLine::updatesNudge(item->line.name, 2));
            EXPECT_EQ(item->action, AgendaAction::openUpdates());
        }
    }
}

TEST(UpdateCadence, NoReminderWithoutAnEarlierUpdateLine) {
    const QList<PendingUpdate> pending = updates(2);
    UpdateCadence c = settled(pending);
    // With both ids known there is nothing to announce, and a reminder is timed from lastLine,
    // which is unset. No amount of waiting can make one due.
    c.known = {pending[0].id, pending[1].id};
    EXPECT_EQ(c.candidate(pending, t0 + 1e7, {}), std::nullopt);
}

TEST(UpdateCadence, SpokenAnnouncementMarksEveryPendingUpdateKnown) {
    const QList<PendingUpdate> pending = updates(3);
    UpdateCadence c = settled(pending);
    const AgendaItem item = *c.candidate(pending, t0, {});
    c.spoke(item, pending, t0);
    // One line names a single update but covers the whole list; otherwise the other two would be
    // announced as fresh later.
    EXPECT_EQ(c.known, (QSet<QString>{pending[0].id, pending[1].id, pending[2].id}));
    EXPECT_EQ(c.mentioned.value(*item.updateID), t0);
    EXPECT_EQ(c.lastPick, item.updateID);
    EXPECT_EQ(c.lastLine, t0);
    EXPECT_EQ(c.linesToday, 1);
    EXPECT_EQ(c.day, agendaDayKey(t0));
    // The gap has passed but the first reminder waits four hours.
    EXPECT_EQ(c.candidate(pending, t0 + 7200, {}), std::nullopt);
    const std::optional<AgendaItem> reminder = c.candidate(pending, t0 + 14400, {});
    ASSERT_TRUE(reminder);
    EXPECT_EQ(reminder->line.kind, AgendaLine::Kind::updatesNudge);
    // With three updates to choose from, the reminder passes over the one just named.
    EXPECT_NE(reminder->updateID, item.updateID);

    // A second line the same day counts on; one on the next day starts again at 1.
    c.spoke(*reminder, pending, t0 + 14400);
    EXPECT_EQ(c.linesToday, 2);
    // The day count follows the time passed in, so the same item can be reused: t0 + 14400 is
    // still the same afternoon, t0 + 86400 is the next day.
    c.spoke(*reminder, pending, t0 + 86400);
    EXPECT_EQ(c.linesToday, 1);
}

TEST(UpdateCadence, WhatMovesTheIgnoreCount) {
    const QList<PendingUpdate> pending = updates(3);
    // The three items agree in topic, action and id. What sets the reminder apart from the other
    // two is its line kind and its priority.
    const AgendaItem nudge{AgendaTopic::updates, 5, AgendaLine::updatesNudge(QStringLiteral("A"), 3),
                           AgendaAction::openUpdates(), pending[0].id};
    const AgendaItem fresh{AgendaTopic::updates, 3, AgendaLine::updatesFresh(QStringLiteral("A"), 3),
                           AgendaAction::openUpdates(), pending[0].id};
    const AgendaItem digest{AgendaTopic::updates, 3, AgendaLine::updatesDigest(QStringLiteral("A"), 3),
                            AgendaAction::openUpdates(), pending[0].id};
    struct Case {
        const char *what;
        std::function<void(UpdateCadence &)> act;
        qint64 after;
    };
    // An unanswered reminder adds one, while an unanswered announcement or digest leaves the count
    // alone. A tap, a visit to the updates page or a change of the ids in either direction brings
    // it back to 0.
    const Case cases[] = {
        {"ignored reminder", [&](UpdateCadence &c) { c.outcome(nudge, false); }, 2},
        {"ignored announcement", [&](UpdateCadence &c) { c.outcome(fresh, false); }, 1},
        {"ignored digest", [&](UpdateCadence &c) { c.outcome(digest, false); }, 1},
        {"tapped reminder", [&](UpdateCadence &c) { c.outcome(nudge, true); }, 0},
        {"tapped announcement", [&](UpdateCadence &c) { c.outcome(fresh, true); }, 0},
        {"updates page opened", [&](UpdateCadence &c) { c.userOpenedUpdates(); }, 0},
        {"a new id", [&](UpdateCadence &c) { c.observe(pending + QList{update("new")}, t0); }, 0},
        {"a shorter list", [&](UpdateCadence &c) { c.observe(pending.mid(1), t0); }, 0},
        {"the same list", [&](UpdateCadence &c) { c.observe(pending, t0); }, 1},
    };
    for (const Case &k : cases) {
        UpdateCadence c = settled(pending);
        // Starting at 1 keeps the three results apart: 2 is counted, 1 is untouched and 0 is
        // reset.
        c.ignoredInARow = 1;
        k.act(c);
        EXPECT_EQ(c.ignoredInARow, k.after) << k.what;
    }
}

TEST(UpdateCadence, ObservingTheSameListChangesNothing) {
    const QList<PendingUpdate> pending = updates(3);
    UpdateCadence c = announced(pending, 100);
    const UpdateCadence before = c;
    // A repeated list must not move settleUntil, or frequent observing would keep postponing the
    // next line. Comparing whole objects catches a change in the other compared fields too.
    c.observe(pending, t0 + 5000);
    EXPECT_EQ(c, before);
}

TEST(UpdateCadence, UpdatesThatLeaveTheListAreForgotten) {
    const QList<PendingUpdate> pending = updates(3);
    UpdateCadence c = announced(pending, 100);
    // mid(1) drops app0 and keeps app1 and app2, whose known marks must survive.
    c.observe(pending.mid(1), t0);
    EXPECT_FALSE(c.known.contains(pending[0].id));
    EXPECT_EQ(c.known.size(), 2);
    EXPECT_FALSE(c.seen.contains(pending[0].id));
    EXPECT_FALSE(c.mentioned.contains(pending[0].id));

    c.observe({}, t0 + 10);
    EXPECT_TRUE(c.known.isEmpty());
    EXPECT_TRUE(c.mentioned.isEmpty());
    EXPECT_TRUE(c.seen.isEmpty());
    EXPECT_EQ(c.candidate({}, t0 + 1e6, {}), std::nullopt);

    // The list comes back: all new, announced again after the settle time.
    const PetDate back = t0 + 7200 + 100;
    c.observe(pending, back);
    // The announcement was made at t0 - 100, so back lies 7400 s after it and the 7200 s gap is
    // over. The refusal at back + 119 therefore comes from the settle time.
    EXPECT_EQ(c.candidate(pending, back + 119, {}), std::nullopt);
    const std::optional<AgendaItem> item = c.candidate(pending, back + 120, {});
    ASSERT_TRUE(item);
    // Three unknown ids stay below the digest limit of five, so this is a fresh line again.
    EXPECT_EQ(item->line.kind, AgendaLine::Kind::updatesFresh);
}

TEST(UpdateCadence, TheLastNamedUpdateIsSkippedWhenThereIsAChoice) {
    // a jumps from 1.0 to 9.0 and came out a minute ago; b is a small step with no release date.
    const PendingUpdate a =
        update(QStringLiteral("a"), QStringLiteral("9.0"), QStringLiteral("1.0"), t0 - 60);
    const PendingUpdate b = update(QStringLiteral("b"), QStringLiteral("1.1"), QStringLiteral("1.0"));
    // a scores far better, but it was named last.
    EXPECT_EQ(UpdateCadence::best({a, b}, {}, a.id, t0, {}).value().id, b.id);
    // A single update is named again even though it was the last one, because skipping it would
    // leave nothing to pick.
    EXPECT_EQ(UpdateCadence::best({a}, {}, a.id, t0, {}).value().id, a.id);
    EXPECT_EQ(UpdateCadence::best({a, b}, {}, std::nullopt, t0, {}).value().id, a.id);
    EXPECT_EQ(UpdateCadence::best({}, {}, std::nullopt, t0, {}), std::nullopt);
}

// The cases fix the points through their differences. Never having been named gives 3, being named
// less than a day ago costs 4, and at exactly a day neither applies. Running, a major jump and a
// recent release add 5 together (8 - 3), and use within the last week adds 2 (5 - 3).
TEST(UpdateCadence, Scores) {
    const PetDate twoDaysAgo = t0 - 2 * 86400;
    const PendingUpdate jump =
        update(QStringLiteral("a"), QStringLiteral("2.0"), QStringLiteral("1.0"), twoDaysAgo);
    const PendingUpdate minor = update(QStringLiteral("a"), QStringLiteral("1.1"), QStringLiteral("1.0"));
    const AppUsage running{true, std::nullopt};
    struct Case {
        const char *what;
        PendingUpdate update;
        std::optional<double> namedAgo;
        AppUsage usage;
        int score;
    };
    // The day and week limits are strict: use six days ago counts, but use or a release exactly
    // 604800 s ago does not.
    const Case cases[] = {
        {"never named, running, major jump, recent", jump, std::nullopt, running, 8},
        {"the same named an hour ago", jump, 3600, running, 1},
        {"named exactly a day ago", jump, 86400, running, 5},
        {"nothing going for it", minor, 86400, AppUsage(), 0},
        {"named just now, nothing else", minor, 0, AppUsage(), -4},
        {"used six days ago", minor, std::nullopt, AppUsage{false, t0 - 6 * 86400}, 5},
        {"used exactly a week ago", minor, std::nullopt, AppUsage{false, t0 - 604800}, 3},
        {"released exactly a week ago", update(QStringLiteral("a"), "1.1", "1.0", t0 - 604800), std::nullopt,
         AppUsage(), 3},
    };
    for (const Case &k : cases) {
        QHash<QString, PetDate> mentioned;
        // Without an entry in the hash the update counts as never named, which scores 3 more than
        // one named a day ago.
        if (k.namedAgo)
            mentioned.insert(k.update.id, t0 - *k.namedAgo);
        EXPECT_EQ(UpdateCadence::score(k.update, mentioned, t0, k.usage), k.score) << k.what;
    }
}

TEST(UpdateCadence, EqualScoresGoToTheLaterReleaseThenTheFirstInTheList) {
    // Both dates are more than a week old, so neither earns points for a recent release. The
    // scores tie and the date itself has to decide.
    const PendingUpdate old = update(QStringLiteral("old"), "1.1", "1.0", t0 - 30 * 86400);
    const PendingUpdate newer = update(QStringLiteral("newer"), "1.1", "1.0", t0 - 20 * 86400);
    const PendingUpdate undated = update(QStringLiteral("undated"), "1.1", "1.0");
    const PendingUpdate undated2 = update(QStringLiteral("undated2"), "1.1", "1.0");
    // Checked in both list orders, so that the result cannot come from the position.
    EXPECT_EQ(UpdateCadence::best({old, newer}, {}, std::nullopt, t0, {}).value().id, newer.id);
    EXPECT_EQ(UpdateCadence::best({newer, old}, {}, std::nullopt, t0, {}).value().id, newer.id);
    // An update without a date ranks behind a dated one, even if that is 30 days old and stands
    // later in the list.
    EXPECT_EQ(UpdateCadence::best({undated, old}, {}, std::nullopt, t0, {}).value().id, old.id);
    EXPECT_EQ(UpdateCadence::best({undated, undated2}, {}, std::nullopt, t0, {}).value().id, undated.id);
    const PendingUpdate sameDate = update(QStringLiteral("same"), "1.1", "1.0", t0 - 30 * 86400);
    EXPECT_EQ(UpdateCadence::best({old, sameDate}, {}, std::nullopt, t0, {}).value().id, old.id);
}

TEST(UpdateCadence, UsageDecidesOnceThePickAndOnlyWhenALineCouldBeSaid) {
    const QList<PendingUpdate> pending = updates(3);
    UsageProbe probe;
    // Running lifts app2 above app0 and app1, which would otherwise tie and leave the pick to
    // app0.
    probe.table.insert(pending[2].id, AppUsage{true, std::nullopt});
    UpdateCadence c = settled(pending);
    const std::optional<AgendaItem> item = c.candidate(pending, t0, probe.lookup());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->updateID, pending[2].id);
    EXPECT_EQ(probe.calls, 1);

    // Blocked by the settle time, the cap or the gap: the lookup is not asked.
    c.spoke(*item, pending, t0);
    probe.calls = 0;
    // 60 s after the line the 7200 s gap still blocks; the settle time ended long before.
    EXPECT_EQ(c.candidate(pending, t0 + 60, probe.lookup()), std::nullopt);
    EXPECT_EQ(probe.calls, 0);

    // A reminder asks for the list without the last named update.
    EXPECT_TRUE(c.candidate(pending, t0 + 14400, probe.lookup()));
    EXPECT_EQ(probe.calls, 1);
    // app2 was named last, so it is taken out before the lookup and the other two arrive in list
    // order.
    EXPECT_EQ(probe.lastPool, (QStringList{pending[0].id, pending[1].id}));
}
