// The sign-in nudges (first day, spacing, the seven-day window, gate recall, back-off,
// silence, the quiet week) and the chatter watch, over a fake clock.

#include "AgendaTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Noon keeps whole-day offsets at noon too, so the hours added in the cases below are easy to read
// as times of day.
const PetDate start = local(2024, 5, 1, 12, 0);

// A watch that first ran at `start`.
NudgeWatch seenAt(PetDate first = start) {
    // The watch needs to have observed a first moment before it can propose anything; the
    // first-day wait counts from there.
    NudgeWatch w;
    w.observe(first);
    return w;
}

// Logged out is the account state in which the sign-in reminders apply. The call is const, so
// asking repeatedly does not change the watch.
std::optional<AgendaItem> ask(const NudgeWatch &w, PetDate now) {
    return w.candidate(PetAccount::loggedOut, now);
}

// Says what the watch proposes at `now`, then reports the outcome.
AgendaItem sayAndLeave(NudgeWatch &w, PetDate now, bool clicked = false) {
    // A missing proposal is recorded as a failure and an empty item returned, so the optional is
    // not dereferenced and the calling test runs on.
    const std::optional<AgendaItem> item = ask(w, now);
    EXPECT_TRUE(item) << "nothing proposed at " << now.seconds;
    if (!item)
        return {};
    // The line is reported as spoken first and its outcome five seconds later. Those five seconds
    // matter where a tap starts the quiet week, which counts from the outcome.
    w.spoke(*item, now);
    w.outcome(*item, clicked, now + 5);
    return *item;
}

} // namespace

TEST(NudgeWatch, WaitsADayAfterTheFirstRun) {
    // A watch that has never observed anything stays quiet even some 115 days on, as it has no
    // first day to count from.
    EXPECT_EQ(ask(NudgeWatch(), start + 1e7), std::nullopt);
    NudgeWatch w = seenAt();
    // A later observation must not move the first moment, or the wait would start over at each
    // run.
    w.observe(start + 5000);
    EXPECT_EQ(w.firstSeen, start);
    EXPECT_EQ(ask(w, start + 86399), std::nullopt);
    const AgendaItem expected{AgendaTopic::login, 7, AgendaLine::login(0), AgendaAction::login(), {}};
    // The wait ends at exactly 86400 s: one second earlier gives nothing. A free account gets no
    // sign-in line at that same moment.
    EXPECT_EQ(ask(w, start + 86400), expected);
    EXPECT_EQ(w.candidate(PetAccount::free, start + 86400), std::nullopt);
}

TEST(NudgeWatch, SpacingDayAndSevenDayWindow) {
    struct Case {
        const char *what;
        QList<double> saidAt; // hours after start + 1 day
        double askAt;         // hours after start + 1 day
        bool proposes;
    };
    // Hours count from noon on day 1, so 11 is 23:00. Asking at 58.9 is 47.9 h after that and too
    // early, while 59 makes the full 48 h. In the last two cases the newer reminder, at 50, is
    // already 118 h old, so only the seven-day window, 168 h from the older one, holds the third
    // back.
    const Case cases[] = {
        // 23:00 on day 1, then 00:30 the next day: a new day but only 1.5 h apart.
        {"new day, 1.5 h later", {11}, 12.5, false},
        {"47.9 h later", {11}, 58.9, false},
        {"48 h later", {11}, 59, true},
        {"same day", {0}, 11.9, false},
        // Two within seven days hold a third until the older is seven days old.
        {"two in the week", {0, 50}, 167.9, false},
        {"the older is a week old", {0, 50}, 168, true},
    };
    const PetDate base = start + 86400; // 12:00 on day 1
    for (const Case &k : cases) {
        NudgeWatch w = seenAt();
        // Only the speaking is reported, not an outcome, so no ignored reminders pile up and the
        // 48-hour spacing stays in force instead of the fourteen-day one.
        for (double h : k.saidAt)
            w.spoke(AgendaItem{AgendaTopic::login, 7, AgendaLine::login(0), AgendaAction::login(), {}},
                    base + h * 3600);
        EXPECT_EQ(ask(w, base + k.askAt * 3600).has_value(), k.proposes) << k.what;
    }
}

TEST(NudgeWatch, HistoryKeepsTwoWeeks) {
    NudgeWatch w = seenAt();
    const AgendaItem item{AgendaTopic::login, 7, AgendaLine::login(0), AgendaAction::login(), {}};
    w.spoke(item, start);
    // 1209599 is fourteen days less one second, so the first entry is still kept.
    w.spoke(item, start + 1209599);
    EXPECT_EQ(w.history.size(), 2);
    // The first entry is now exactly fourteen days old and is dropped, while the one from a second
    // ago stays. The history thus stays bounded while covering the longest spacing.
    w.spoke(item, start + 1209600);
    EXPECT_EQ(w.history, (QList<PetDate>{start + 1209599, start + 1209600}));
}

TEST(NudgeWatch, GateIsRecalledOnceTheSameDayAfterHalfAnHour) {
    // First seen ten days earlier, so the first-day wait plays no part here.
    NudgeWatch w = seenAt(start - 10 * 86400);
    const PetDate gateAt = local(2024, 5, 1, 10, 0);
    w.noteGate(QStringLiteral("فتوشاپ"), true, gateAt);
    EXPECT_EQ(ask(w, gateAt + 1799), std::nullopt);
    const AgendaItem recall{
        AgendaTopic::login, 6, AgendaLine::loginRecall(QStringLiteral("فتوشاپ")), AgendaAction::login(), {}};
    // The recall is due at exactly 1800 s after the gate, names the gate's title and has priority
    // 6 where the ordinary sign-in line has 7.
    EXPECT_EQ(ask(w, gateAt + 1800), recall);
    // Speaking the recall marks the gate as recalled and takes the day's place in the history, but
    // leaves the wording counter alone.
    w.spoke(recall, gateAt + 1800);
    EXPECT_TRUE(w.gateRecalled);
    EXPECT_EQ(w.variant, 0) << "the recall is no login line";

    // A later gate the same day is not recalled: the recall occupies the day.
    w.noteGate(QStringLiteral("دیگری"), true, gateAt + 7200);
    EXPECT_EQ(ask(w, gateAt + 7200 + 1800), std::nullopt);
    EXPECT_EQ(ask(w, local(2024, 5, 1, 23, 59)), std::nullopt);
}

TEST(NudgeWatch, AGateOfAnotherDayIsNotRecalled) {
    NudgeWatch w = seenAt(start - 10 * 86400);
    // Fourteen hours pass before the question, so the half hour is long over. What rules the
    // recall out is the change of date, and the ordinary line is proposed instead.
    w.noteGate(QStringLiteral("x"), true, local(2024, 4, 30, 20, 0));
    const std::optional<AgendaItem> item = ask(w, local(2024, 5, 1, 10, 0));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->line, AgendaLine::login(0));

    // A gate without the sign-in flag is never recalled.
    NudgeWatch plain = seenAt(start - 10 * 86400);
    plain.noteGate(QStringLiteral("x"), false, local(2024, 5, 1, 9, 0));
    EXPECT_EQ(ask(plain, local(2024, 5, 1, 10, 0)).value().line, AgendaLine::login(0));
}

TEST(NudgeWatch, BacksOffSaysTheQuietLineOnceThenFallsSilent) {
    NudgeWatch w = seenAt();
    // The earliest moment at which the first-day wait allows a line.
    PetDate now = start + 86400;
    EXPECT_EQ(sayAndLeave(w, now).line, AgendaLine::login(0));
    // 172800 s is 48 h, the spacing as long as fewer than two reminders in a row were ignored. The
    // wording moves on with each line said.
    now = now + 172800;
    EXPECT_EQ(sayAndLeave(w, now).line, AgendaLine::login(1));
    EXPECT_EQ(w.ignoredInARow, 2);

    // Two ignored in a row: fourteen days apart now, and the quiet line first.
    EXPECT_EQ(ask(w, now + 1209599), std::nullopt);
    now = now + 1209600;
    const AgendaItem quiet = sayAndLeave(w, now);
    EXPECT_EQ(quiet.line, AgendaLine::upgradeQuiet());
    EXPECT_EQ(quiet.action, AgendaAction::none());
    EXPECT_EQ(w.ignoredInARow, 2) << "the quiet line counts neither way";
    // Reporting a tap on the quiet line neither clears the ignored count nor starts a quiet week,
    // unlike a tap on a sign-in line.
    w.outcome(quiet, true, now);
    EXPECT_EQ(w.ignoredInARow, 2);
    EXPECT_EQ(w.quietUntil, std::nullopt);
    EXPECT_TRUE(w.saidQuiet);

    now = now + 1209600;
    EXPECT_EQ(sayAndLeave(w, now).line, AgendaLine::login(2)) << "the quiet line did not count as wording";
    EXPECT_EQ(w.ignoredInARow, 3);
    EXPECT_FALSE(w.silentUntilGate);
    now = now + 1209600;
    // The wordings go round in threes: 0, 1, 2 and then 0 again. This is the fourth ignored
    // reminder, and it brings the silence that three did not.
    EXPECT_EQ(sayAndLeave(w, now).line, AgendaLine::login(0));
    EXPECT_EQ(w.ignoredInARow, 4);
    EXPECT_TRUE(w.silentUntilGate);
    // 1e8 s is more than three years, so the silence does not run out with time.
    EXPECT_EQ(ask(w, now + 1e8), std::nullopt);

    // The next gate lifts the silence; the spacing stays at fourteen days.
    const PetDate gateAt = now + 30 * 86400;
    w.noteGate(QStringLiteral("x"), true, gateAt);
    EXPECT_FALSE(w.silentUntilGate);
    const std::optional<AgendaItem> recall = ask(w, gateAt + 1800);
    ASSERT_TRUE(recall);
    EXPECT_EQ(recall->line.kind, AgendaLine::Kind::loginRecall);
    w.spoke(*recall, gateAt + 1800);
    w.outcome(*recall, false, gateAt + 1800);
    EXPECT_TRUE(w.silentUntilGate) << "one more ignored reminder silences it again";
}

TEST(NudgeWatch, ATapBuysAQuietWeek) {
    NudgeWatch w = seenAt();
    PetDate now = start + 86400;
    // Left unanswered, so the tap that follows has an ignored count of 1 to clear.
    sayAndLeave(w, now);
    now = now + 172800;
    sayAndLeave(w, now, true);
    EXPECT_EQ(w.ignoredInARow, 0);
    // Seven days, 604800 s, counted from the outcome, which the helper reports 5 s after the line
    // was said.
    EXPECT_EQ(w.quietUntil, now + 5 + 604800);
    EXPECT_EQ(ask(w, now + 5 + 604799), std::nullopt);
    // The week ends at exactly its last second, and the wording is the third one: the tapped line
    // advanced the counter like the ignored one.
    EXPECT_EQ(ask(w, now + 5 + 604800).value().line, AgendaLine::login(2));
}

TEST(NudgeWatch, GateHoldsBackEveryItemForHalfAnHour) {
    NudgeWatch w = seenAt(start - 10 * 86400);
    w.noteGate(QStringLiteral("x"), true, local(2024, 4, 28, 10, 0));
    // Set by hand so the next gate can show that it clears the mark. Only the latest gate is kept,
    // so the title changes with it.
    w.gateRecalled = true;
    w.noteGate(QStringLiteral("y"), true, local(2024, 4, 28, 10, 0));
    EXPECT_FALSE(w.gateRecalled);
    EXPECT_EQ(w.gate->title, QStringLiteral("y"));
    // A gate without a sign-in: no recall, but the half hour still holds.
    w.noteGate(QStringLiteral("z"), false, local(2024, 5, 1, 10, 0));
    EXPECT_EQ(ask(w, local(2024, 5, 1, 10, 29)), std::nullopt);
    EXPECT_EQ(ask(w, local(2024, 5, 1, 10, 30)).value().line, AgendaLine::login(0));
}

TEST(ChatterWatch, OneLineIn20HoursOnATenthOfRollsAlternating) {
    struct Case {
        std::optional<double> lastAgo;
        qint64 turn;
        double roll;
        std::optional<AgendaLine> line;
    };
    // The roll must be below 0.1, so 0.1 itself fails. The last line must be at least 72000 s, or
    // 20 h, old, so 71999 fails even with a roll of 0. Even turns give the network line and odd
    // ones the site line.
    const Case cases[] = {
        {std::nullopt, 0, 0.05, AgendaLine::networkWeather()},
        {std::nullopt, 0, 0.0, AgendaLine::networkWeather()},
        {std::nullopt, 0, 0.1, std::nullopt},
        {std::nullopt, 0, 0.99, std::nullopt},
        {71999, 1, 0.0, std::nullopt},
        {72000, 1, 0.05, AgendaLine::visitSite()},
        {72000, 2, 0.05, AgendaLine::networkWeather()},
    };
    const PetDate now = local(2024, 5, 2, 15, 0);
    for (const Case &k : cases) {
        ChatterWatch w;
        w.turn = k.turn;
        // Left unset, the watch has never said a line and no spacing applies.
        if (k.lastAgo)
            w.lastLine = now - *k.lastAgo;
        const std::optional<AgendaItem> item = w.candidate(now, k.roll);
        // Asserted, not just expected, because the checks below read the case's line whenever
        // there is an item.
        ASSERT_EQ(item.has_value(), k.line.has_value()) << k.turn << " " << k.roll;
        if (!item)
            continue;
        EXPECT_EQ(item->line, *k.line);
        EXPECT_EQ(item->topic, AgendaTopic::chatter);
        EXPECT_EQ(item->priority, 8);
        EXPECT_EQ(item->updateID, std::nullopt);
        EXPECT_EQ(item->action, k.line->kind == AgendaLine::Kind::visitSite
                                    ? AgendaAction::openSite(QStringLiteral("pet-site"))
                                    : AgendaAction::none());
    }
    ChatterWatch w;
    // Speaking stamps the time for the 20-hour spacing and advances the turn, so the next line is
    // the other one.
    w.spoke(now);
    EXPECT_EQ(w.lastLine, now);
    EXPECT_EQ(w.turn, 1);
}
