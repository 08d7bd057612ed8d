// The launch watch's outcomes and bounds: each event sequence against the outcomes it
// reports, in order.

#include "AgendaTestSupport.h"

#include "Services/Pet/Agenda/LaunchWatch.h"

#include <gtest/gtest.h>

namespace {

using Outcome = LaunchWatch::Outcome;
using Reason = LaunchWatch::Reason;

// Each event stands for the method of the watch with the same name, called by the switch in the
// test below.
enum class Event { finished, terminated, tick };

struct Step {
    Event event;
    double at; // seconds after the start
    // Empty means that the call must report nothing, which is checked as strictly as a reported
    // outcome.
    std::optional<Outcome> reported;
};

struct Case {
    const char *what;
    QList<Step> steps;
    bool alreadyRunning = false; // a launch of a program that ran already
};

const Outcome opened = Outcome::opened();
const Outcome slow = Outcome::slowOpened();
const Outcome crashed = Outcome::failed(Reason::crashed);
const Outcome timedOut = Outcome::failed(Reason::timedOut);
const Outcome quit = Outcome::failed(Reason::quitAtOnce);
const Outcome unanswered = Outcome::unanswered();

} // namespace

TEST(LaunchWatch, OutcomesAndBounds) {
    // The time-out falls at exactly 10 s. A finish after it still counts as slow at 35 s but no
    // longer at 40 s, so the end of the grace is exclusive. After a finish at 2 s, an end at 5.9 s
    // is a quit at once and one at 6 s is not. Once a launch has failed or gone unanswered, the
    // only further news is a slow finish after a time-out.
    const Case cases[] = {
        {"tick before the time-out, then at it",
         {{Event::tick, 9.9, std::nullopt}, {Event::tick, 10, timedOut}, {Event::tick, 11, std::nullopt}}},
        {"late finish within the grace", {{Event::tick, 10, timedOut}, {Event::finished, 35, slow}}},
        {"finish at the end of the grace",
         {{Event::tick, 10, timedOut},
          {Event::finished, 40, std::nullopt},
          {Event::finished, 41, std::nullopt}}},
        {"finish in time",
         {{Event::finished, 2, opened}, {Event::tick, 10, std::nullopt}, {Event::finished, 3, std::nullopt}}},
        {"quit at once", {{Event::finished, 2, opened}, {Event::terminated, 5.9, quit}}},
        {"quit after the window", {{Event::finished, 2, opened}, {Event::terminated, 6, std::nullopt}}},
        {"end before finishing",
         {{Event::terminated, 1, crashed},
          {Event::terminated, 2, std::nullopt},
          {Event::tick, 10, std::nullopt}}},
        {"time-out, then an end", {{Event::tick, 10, timedOut}, {Event::terminated, 12, std::nullopt}}},
        {"slow, then an end at once",
         {{Event::tick, 10, timedOut}, {Event::finished, 20, slow}, {Event::terminated, 21, std::nullopt}}},
        // A program that ran already: no sign by the time-out is no failure, and a late one no news;
        // an answer in time and an end before it are what they are for any launch.
        {"running already, no answer",
         {{Event::tick, 9.9, std::nullopt},
          {Event::tick, 10, unanswered},
          {Event::finished, 20, std::nullopt},
          {Event::terminated, 21, std::nullopt}},
         true},
        {"running already, answered", {{Event::finished, 2, opened}, {Event::tick, 10, std::nullopt}}, true},
        {"running already, ended first",
         {{Event::terminated, 1, crashed}, {Event::tick, 10, std::nullopt}},
         true},
    };
    // A start other than zero shows that the bounds are measured from the start: the step at 9.9 s
    // is passed in as 1009.9.
    const PetDate started{1000};
    for (const Case &c : cases) {
        // One watch lives through all steps of a case, since what a step reports depends on the
        // earlier ones. Each case begins with a new watch.
        LaunchWatch w(4242, started, c.alreadyRunning);
        for (const Step &s : c.steps) {
            const PetDate at = started + s.at;
            // Declared inside the loop, so a report from one step cannot pass for that of the
            // next.
            std::optional<Outcome> got;
            switch (s.event) {
            case Event::finished:
                got = w.finished(at);
                break;
            case Event::terminated:
                got = w.terminated(at);
                break;
            case Event::tick:
                got = w.tick(at);
                break;
            }
            EXPECT_EQ(got, s.reported) << c.what << " at " << s.at;
        }
    }
}

TEST(LaunchWatch, FinishIsKeptFromTheFirstReport) {
    LaunchWatch w(1, PetDate{0});
    // This time-out marks the launch as failed before any finish is seen.
    w.tick(PetDate{10});
    // Fifty seconds is past the grace, so there is nothing to report, yet the time is recorded and
    // the failure stands. The report at 60 s must not overwrite it.
    w.finished(PetDate{50});
    EXPECT_EQ(w.finishedAt, PetDate{50});
    EXPECT_TRUE(w.failed);
    w.finished(PetDate{60});
    EXPECT_EQ(w.finishedAt, PetDate{50});
    EXPECT_EQ(w.pid, 1);
}
