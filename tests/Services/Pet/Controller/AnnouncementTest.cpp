// Agenda lines on screen: a tap on the bubble, a drag, the scene's end and a pause each resolve
// the announcement once, and the agenda's grace period starts again when the user comes back.

#include "PetFixture.h"

#include <gtest/gtest.h>

using State = PetController::State;

namespace {

const QList<double> never{0.999};

// An agenda that has run for two days for a signed-out user: a sign-in reminder is due as soon
// as the pet's grace period allows.
void reminderDue(PetFixture &f) {
    AgendaCore core;
    core.nudges.firstSeen = f.ticker.now() - 2 * 86400;
    f.defaults->setJson(QString::fromLatin1(PetAgenda::storageKey), core.toJson());
    f.agenda = std::make_unique<PetAgenda>(
        PetAgenda::Dependencies{f.defaults.get(), [&f] { return f.ticker.now(); }, [] { return 0.999; }});
}

// Lets the pet live until it announces something, for at most `limit` seconds.
bool waitForAnnouncement(PetFixture &f, double limit) {
    const double end = f.ticker.mediaTime() + limit;
    while (!f.pet->announcement() && f.ticker.mediaTime() < end)
        f.ticker.advance(0.5);
    return bool(f.pet->announcement());
}

// Lets the announcement's bubble (the one that answers a tap) come and pop.
quint64 bubbleOf(PetFixture &f) {
    for (int i = 0; i < 100 && f.pet->tapTargets().isEmpty(); ++i)
        f.ticker.advance(0.1);
    f.ticker.advance(0.3);
    return f.pet->tapTargets().isEmpty() ? 0 : f.pet->tapTargets().first();
}

void tap(PetFixture &f, quint64 bubble) {
    const QPointF centre = f.pet->stage().shownFrame(bubble).center();
    f.pet->pressed(centre, 1, f.global(centre));
}

} // namespace

TEST(PetAnnouncements, EachLineResolvesOnceByATapOrElseAsIgnored) {
    struct Case {
        const char *name;
        std::function<void(PetFixture &, quint64 bubble)> act;
        bool tapped;
    } cases[] = {
        {"tapped", [](PetFixture &f, quint64 bubble) { tap(f, bubble); }, true},
        {"tapped twice",
         [](PetFixture &f, quint64 bubble) {
             const QPointF centre = f.pet->stage().shownFrame(bubble).center();
             f.pet->pressed(centre, 1, f.global(centre));
             f.pet->pressed(centre, 1, f.global(centre));
         },
         true},
        {"left to expire", [](PetFixture &, quint64) {}, false},
        {"dragged away",
         [](PetFixture &f, quint64) {
             const QPointF p = f.onPet();
             f.pet->pressed(p, 1, f.global(p));
             f.pet->dragged(f.global(p) + QPointF(40, 60));
             f.pet->released(1);
         },
         false},
        {"paused by a lock", [](PetFixture &f, quint64) { f.desk.session->lock(true); }, false},
    };
    for (const Case &c : cases) {
        PetFixture f;
        reminderDue(f);
        PetController &pet = f.make(PetFixture::species(), {}, never);
        ASSERT_TRUE(waitForAnnouncement(f, 700)) << c.name;
        EXPECT_GE(f.ticker.mediaTime(), AgendaCore::graceTime) << c.name;
        EXPECT_EQ(f.agenda->core().nudges.history.size(), 1) << c.name << ": recorded as spoken";
        const quint64 bubble = bubbleOf(f);
        ASSERT_NE(bubble, 0u) << c.name;
        c.act(f, bubble);
        for (int i = 0; i < 300 && pet.sceneRunning(); ++i)
            f.ticker.advance(0.1);
        ASSERT_FALSE(pet.sceneRunning()) << c.name;
        const NudgeWatch &nudges = f.agenda->core().nudges;
        if (c.tapped) {
            EXPECT_EQ(f.routed, QList{AgendaAction::login()}) << c.name;
            EXPECT_EQ(nudges.ignoredInARow, 0) << c.name;
            EXPECT_TRUE(nudges.quietUntil.has_value()) << c.name;
        } else {
            EXPECT_TRUE(f.routed.isEmpty()) << c.name;
            EXPECT_EQ(nudges.ignoredInARow, 1) << c.name << ": one outcome, not tapped";
            EXPECT_FALSE(nudges.quietUntil.has_value()) << c.name;
        }
    }
}

TEST(PetAnnouncements, AWakeASessionReturnOrAnUnlockStartsTheGracePeriodAgain) {
    struct Case {
        const char *reason;
        std::function<void(FakePetSession &, bool away)> set;
    } cases[] = {
        {"locked", [](FakePetSession &s, bool away) { s.lock(away); }},
        {"displaySleep", [](FakePetSession &s, bool away) { s.sleepDisplay(away); }},
        {"session", [](FakePetSession &s, bool away) { s.setActive(!away); }},
    };
    for (const Case &c : cases) {
        PetFixture f;
        reminderDue(f);
        PetController &pet = f.make(PetFixture::species(), {}, never);
        f.ticker.advance(100);
        c.set(*f.desk.session, true);
        EXPECT_EQ(pet.pauseReasons(), QSet<QString>{c.reason});
        // Away past the first grace period: nothing is said meanwhile.
        f.ticker.advance(900);
        EXPECT_FALSE(pet.announcement()) << c.reason;
        c.set(*f.desk.session, false);
        EXPECT_TRUE(pet.pauseReasons().isEmpty()) << c.reason;
        const double back = f.ticker.mediaTime();
        ASSERT_TRUE(waitForAnnouncement(f, 700)) << c.reason;
        EXPECT_GE(f.ticker.mediaTime() - back, AgendaCore::graceTime) << c.reason;
    }
}
