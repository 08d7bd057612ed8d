#include "Services/NetworkMonitor.h"

#include "ChildProcess.h"
#include "Networking/APIClient.h"
#include "Platform/System/PathMonitor.h"
#include "Platform/System/PetDesktop.h"
#include "Services/UserPresence.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QNetworkInformation>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>

#include <optional>

namespace {

// A path monitor the test drives by hand.
class ManualPathMonitor final : public PathMonitor {
public:
    void start() override {}
    void report(bool satisfied) { emit pathUpdated(satisfied); }
};

struct Harness {
    ManualPathMonitor *path = nullptr;
    std::unique_ptr<NetworkMonitor> monitor;
};

// `pathAtStart`: the path monitor's first report, made at once (a path there, as every case but
// the first report's own assumes); none: none.
Harness makeMonitor(const QUrl &base, std::function<int(int)> recheckDelayMs = {},
                    int timeoutMs = NetworkMonitor::checkTimeoutMs, std::optional<bool> pathAtStart = true) {
    Harness h;
    auto path = std::make_unique<ManualPathMonitor>();
    h.path = path.get();
    NetworkMonitor::Options options;
    options.pathMonitor = std::move(path);
    options.baseURL = base;
    options.recheckDelayMs = std::move(recheckDelayMs);
    options.timeoutMs = timeoutMs;
    h.monitor = std::make_unique<NetworkMonitor>(std::move(options));
    if (pathAtStart)
        h.path->report(*pathAtStart);
    return h;
}

int homeChecks(const StandInService &svc) {
    return int(svc.requests("HEAD", "/home").size());
}

using State = NetworkMonitor::State;

} // namespace

TEST(NetworkMonitor, CheckOutcomeFollowsTheAnswerStatus) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    struct Case {
        int status;
        State expected;
    };
    for (const Case &c :
         {Case{200, State::online}, Case{404, State::online}, Case{401, State::online},
          Case{499, State::online}, Case{500, State::apiUnreachable}, Case{503, State::apiUnreachable}}) {
        // The first check starts with the monitor; script its answer before.
        ASSERT_TRUE(svc.script("HEAD /home", Answer::withStatus(c.status)));
        Harness h = makeMonitor(svc.baseUrl());
        EXPECT_EQ(h.monitor->state(), State::checking);
        ASSERT_TRUE(waitUntil([&] { return h.monitor->state() != State::checking; }, serviceAnswerMs))
            << c.status;
        EXPECT_EQ(h.monitor->state(), c.expected) << c.status;
    }
    EXPECT_EQ(homeChecks(svc), 6);
}

// A check waits as long as a call may: a service that answers it after 7 s is slow, not away. Only
// a silence longer than the check's wait says the service does not answer.
TEST(NetworkMonitor, ASlowServiceIsOnlineAndOnlyASilenceLongerThanTheCheckWaitsIsUnreachable) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(svc.script("HEAD /home", Answer::delayed(7000)));
    Harness slow = makeMonitor(svc.baseUrl());
    QStringList states;
    QObject::connect(slow.monitor.get(), &NetworkMonitor::stateChanged, slow.monitor.get(),
                     [&] { states << slow.monitor->stateName(); });
    ASSERT_TRUE(waitUntil([&] { return slow.monitor->state() != State::checking; }, 60000));
    EXPECT_EQ(states, QStringList{"online"});

    Answer silent = Answer::withStatus(200);
    silent.delayMs = 60000;
    ASSERT_TRUE(svc.script("HEAD /home", silent));
    QElapsedTimer timer;
    timer.start();
    Harness h = makeMonitor(
        svc.baseUrl(), [](int) { return 600000; }, 1500);
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() != State::checking; }, 30000));
    EXPECT_EQ(h.monitor->state(), State::apiUnreachable);
    // Not before its time-out (a coarse timer may fire a little early).
    EXPECT_GE(timer.elapsed(), 1400);
}

TEST(NetworkMonitor, StoppedServiceIsUnreachable) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    const QUrl base = svc.baseUrl();
    svc.stop();
    Harness h = makeMonitor(base);
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() != State::checking; }, serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::apiUnreachable);
}

TEST(NetworkMonitor, PathUpdatesDecideWhenToCheck) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    Harness h = makeMonitor(svc.baseUrl());
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::online; }, serviceAnswerMs));
    ASSERT_EQ(homeChecks(svc), 1);

    // A satisfied update while online starts no check (a check would say checking at once).
    h.path->report(true);
    EXPECT_EQ(h.monitor->state(), State::online);
    EXPECT_EQ(homeChecks(svc), 1);

    // Losing the path: offline at once, without a request; a ping then asks nothing either.
    h.path->report(false);
    EXPECT_EQ(h.monitor->state(), State::offline);
    EXPECT_FALSE(h.monitor->hasInternet());
    runTask(h.monitor->ping(), serviceAnswerMs);
    EXPECT_EQ(h.monitor->state(), State::offline);
    EXPECT_EQ(homeChecks(svc), 1);

    // The path returns while offline: a new check runs.
    h.path->report(true);
    EXPECT_TRUE(h.monitor->hasInternet());
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::online; }, serviceAnswerMs));
    EXPECT_EQ(homeChecks(svc), 2);

    // While the service is unreachable, a satisfied update starts no check either.
    ASSERT_TRUE(svc.script("HEAD /home", Answer::withStatus(500)));
    runTask(h.monitor->ping(), serviceAnswerMs);
    EXPECT_EQ(h.monitor->state(), State::apiUnreachable);
    h.path->report(true);
    EXPECT_EQ(h.monitor->state(), State::apiUnreachable);
    EXPECT_EQ(homeChecks(svc), 3);
}

// A check of a path that has gone since it began says nothing of the path there is now: its answer,
// however late and whatever it says, leaves the state to the path and to the checks begun on the
// path that came back. The check of a path that goes ends at once (an awaited ping returns with
// "offline"); a check the path's return started decides, whichever of the two ends first.
TEST(NetworkMonitor, ACheckOfAPathThatWentDecidesNothing) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    struct Case {
        const char *name;
        int oldStatus;    // what the stand-in answers the check held when the path went
        bool pathReturns; // the path comes back while that check is held
        int newerStatus;  // the answer to the check the return starts
        bool newerEndsFirst;
        State expected;
    };
    for (const Case &c :
         {Case{"gone", 200, false, 0, false, State::offline},
          Case{"back-old-answers-after-a-refusal", 200, true, 503, true, State::apiUnreachable},
          Case{"back-old-refused-while-the-newer-runs", 503, true, 200, false, State::online}}) {
        SCOPED_TRACE(c.name);
        const QString oldHold = QStringLiteral("old-%1").arg(QLatin1String(c.name));
        const QString newHold = QStringLiteral("new-%1").arg(QLatin1String(c.name));
        const auto release = qScopeGuard([&] {
            svc.release(oldHold);
            svc.release(newHold);
        });
        Harness h = makeMonitor(svc.baseUrl(), [](int) { return 600000; });
        ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::online; }, serviceAnswerMs));
        Answer old = Answer::withStatus(c.oldStatus);
        old.hold = oldHold;
        Answer newer = Answer::withStatus(c.newerStatus);
        newer.hold = newHold;
        ASSERT_TRUE(svc.script("HEAD /home", {old, newer}));
        const int before = homeChecks(svc);

        QCoro::Task<void> oldCheck = h.monitor->ping();
        ASSERT_TRUE(waitUntil([&] { return homeChecks(svc) == before + 1; }, serviceAnswerMs));
        h.path->report(false);
        EXPECT_EQ(h.monitor->state(), State::offline);
        EXPECT_TRUE(oldCheck.isReady());
        if (!c.pathReturns) {
            ASSERT_TRUE(svc.release(oldHold));
            ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
            EXPECT_EQ(h.monitor->state(), c.expected);
            continue;
        }
        h.path->report(true);
        ASSERT_TRUE(waitUntil([&] { return homeChecks(svc) == before + 2; }, serviceAnswerMs));
        EXPECT_EQ(h.monitor->state(), State::checking);
        if (c.newerEndsFirst) {
            ASSERT_TRUE(svc.release(newHold));
            ASSERT_TRUE(waitUntil([&] { return h.monitor->state() != State::checking; }, serviceAnswerMs));
            ASSERT_TRUE(svc.release(oldHold));
        } else {
            // The old check's refusal comes while the newer check still runs: "checking" stays.
            ASSERT_TRUE(svc.release(oldHold));
            ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() <= 1; }, serviceAnswerMs));
            EXPECT_EQ(h.monitor->state(), State::checking);
            ASSERT_TRUE(svc.release(newHold));
        }
        ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
        EXPECT_EQ(h.monitor->state(), c.expected);
    }
}

// Likewise the answer to a call sent before the path went: heard while the returned path's check
// runs, it does not say the service answers on that path, nor keep that check's refusal from
// standing. A call sent on the new path counts as before.
TEST(NetworkMonitor, AnAnswerToACallSentBeforeThePathWentSaysNothingOfTheNewPath) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    const auto release = qScopeGuard([&] { svc.release("newer"); });
    Harness h = makeMonitor(svc.baseUrl(), [](int) { return 600000; });
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::online; }, serviceAnswerMs));
    Answer refused = Answer::withStatus(503);
    refused.hold = QStringLiteral("newer");
    ASSERT_TRUE(svc.script("HEAD /home", {refused, Answer::held("newer")}));
    const qint64 sentBefore = APIClient::steadyNowNs();
    h.path->report(false);
    h.path->report(true);
    ASSERT_EQ(h.monitor->checksRunning(), 1);
    h.monitor->serviceAnswered(sentBefore);
    EXPECT_EQ(h.monitor->state(), State::checking);
    ASSERT_TRUE(svc.release("newer"));
    ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::apiUnreachable);

    h.monitor->recheck();
    h.monitor->serviceAnswered(APIClient::steadyNowNs());
    EXPECT_EQ(h.monitor->state(), State::online);
}

TEST(NetworkMonitor, BackOffWaitsDoubleFromFiveSecondsToAMinute) {
    const QList<QPair<int, int>> table{{0, 5000}, {1, 10000}, {2, 20000}, {3, 40000}, {4, 60000}, {9, 60000}};
    for (const auto &[attempt, ms] : table)
        EXPECT_EQ(NetworkMonitor::backoffDelayMs(attempt), ms) << attempt;
}

TEST(NetworkMonitor, AnUnansweredServiceIsCheckedAgainUntilItAnswers) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    QList<int> attempts;
    int delayMs = 50;
    ASSERT_TRUE(svc.script("HEAD /home",
                           {Answer::withStatus(500), Answer::withStatus(503), Answer::withStatus(500)}));
    Harness h = makeMonitor(svc.baseUrl(), [&](int attempt) {
        attempts << attempt;
        return delayMs;
    });
    QStringList states;
    QObject::connect(h.monitor.get(), &NetworkMonitor::stateChanged, h.monitor.get(),
                     [&] { states << h.monitor->stateName(); });
    // No input: the monitor asks again on its own, and the waits grow.
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::online; }, serviceAnswerMs));
    EXPECT_EQ(attempts, (QList<int>{0, 1, 2}));
    // No check of this round answers into the next. (On a loaded machine a re-check that waits
    // over a second has another start beside it: its answer comes after, online too.)
    ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
    // The re-checks keep what the banner and the placeholders show until an answer comes.
    ASSERT_GE(states.size(), 4);
    EXPECT_EQ(states.mid(0, 4),
              (QStringList{"apiUnreachable", "apiUnreachable", "apiUnreachable", "online"}));
    EXPECT_EQ(states.mid(4), QStringList(states.size() - 4, QStringLiteral("online")));
    EXPECT_GE(homeChecks(svc), 4);

    // Online, the back-off starts over; any change of the path starts it over as well.
    delayMs = 600000;
    attempts.clear();
    ASSERT_TRUE(svc.script("HEAD /home", {Answer::withStatus(500), Answer::withStatus(500)}));
    runTask(h.monitor->ping(), serviceAnswerMs);
    runTask(h.monitor->ping(), serviceAnswerMs);
    EXPECT_EQ(h.monitor->state(), State::apiUnreachable);
    h.path->report(true);
    EXPECT_EQ(attempts, (QList<int>{0, 1, 0}));
    // Without a path nothing is asked until the path returns.
    h.path->report(false);
    h.path->report(true);
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::online; }, serviceAnswerMs));
    EXPECT_EQ(attempts, (QList<int>{0, 1, 0}));
}

TEST(NetworkMonitor, ASuccessfulAnswerToACallSaysOnlineAtOnce) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    const QUrl base = svc.baseUrl();
    svc.stop();
    QList<int> attempts;
    Harness h = makeMonitor(base, [&](int attempt) {
        attempts << attempt;
        return 600000;
    });
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::apiUnreachable; }, serviceAnswerMs));
    EXPECT_EQ(attempts, QList<int>{0});

    // A call answered: online without a check of its own, and the back-off starts over.
    const qint64 sentBeforeTheCheck = APIClient::steadyNowNs();
    h.monitor->serviceAnswered(APIClient::steadyNowNs());
    EXPECT_EQ(h.monitor->state(), State::online);
    EXPECT_EQ(h.monitor->checksRunning(), 0);
    runTask(h.monitor->ping(), serviceAnswerMs);
    EXPECT_EQ(h.monitor->state(), State::apiUnreachable);
    EXPECT_EQ(attempts, (QList<int>{0, 0}));

    // The answer to a call sent before that check was on its way when the service went: it
    // changes nothing once the check has its outcome.
    h.monitor->serviceAnswered(sentBeforeTheCheck);
    EXPECT_EQ(h.monitor->state(), State::apiUnreachable);
    // Heard while a check runs, any answer says online. The check's refusal that comes after it
    // may be the newer news (the answer the last of a service gone since): the state stays
    // online, and the service is checked again after the back-off's first wait.
    h.monitor->recheck();
    EXPECT_EQ(h.monitor->state(), State::checking);
    h.monitor->serviceAnswered(sentBeforeTheCheck);
    EXPECT_EQ(h.monitor->state(), State::online);
    const qsizetype scheduled = attempts.size();
    ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::online);
    ASSERT_EQ(attempts.size(), scheduled + 1) << "no check after the refusal";
    EXPECT_EQ(attempts.last(), 0);
    runTask(h.monitor->ping(), serviceAnswerMs);
    ASSERT_EQ(h.monitor->state(), State::apiUnreachable);

    // The path goes: the answer to a call sent before says nothing of the path there is now.
    const qint64 sentBeforeThePathWent = APIClient::steadyNowNs();
    h.path->report(false);
    h.monitor->serviceAnswered(sentBeforeThePathWent);
    EXPECT_EQ(h.monitor->state(), State::offline);
}

// The system's "no path" is a hint, never a lock: a monitor that says the path is down at the
// start and never again (GIO's own monitor as Qt hears it, where the network came after the app)
// leaves the app offline only until the service is heard. The banner's retry asks the service
// and believes its answer; so does a call that a page made and the service answered. Nothing is
// asked by itself while the path is down (no poll wakes an idle process), and the hint said
// again changes nothing that was heard since.
TEST(NetworkMonitor, APathReportedDownIsAHintThatTheRetryAndAnAnsweredCallOverrule) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    for (const bool byRetry : {true, false}) {
        SCOPED_TRACE(byRetry ? "the banner's retry" : "an answered call");
        QList<int> attempts;
        Harness h = makeMonitor(svc.baseUrl(), [&](int attempt) {
            attempts << attempt;
            return 50;
        });
        h.path->report(false);
        ASSERT_EQ(h.monitor->state(), State::offline);
        // The start's own check is cut by the path, and no back-off follows it.
        EXPECT_EQ(h.monitor->checksRunning(), 0);
        EXPECT_TRUE(attempts.isEmpty());

        if (byRetry) {
            h.monitor->recheck();
            EXPECT_EQ(h.monitor->state(), State::checking);
            ASSERT_TRUE(waitUntil([&] { return h.monitor->state() != State::checking; }, serviceAnswerMs));
        } else {
            h.monitor->serviceAnswered(APIClient::steadyNowNs());
        }
        EXPECT_EQ(h.monitor->state(), State::online);
        EXPECT_FALSE(h.monitor->hasInternet());
        // The hint said again (any route's change) leaves what was heard.
        h.path->report(false);
        EXPECT_EQ(h.monitor->state(), State::online);
    }

    // A retry the service does not answer, with no path: offline, as the system said, and still
    // nothing asked by itself after it.
    const QUrl base = svc.baseUrl();
    svc.stop();
    QList<int> attempts;
    Harness h = makeMonitor(base, [&](int attempt) {
        attempts << attempt;
        return 50;
    });
    h.path->report(false);
    h.monitor->recheck();
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() != State::checking; }, serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::offline);
    EXPECT_TRUE(attempts.isEmpty());
}

// The path monitor's first report tells what the path has been since the start, not that it went:
// a first "no path" leaves the start's check to decide (answered: online, as on a network whose
// routes reach the service without a default route; unanswered: offline) and keeps what was heard
// before it; the downloads wait meanwhile. Nothing is asked by itself after it.
TEST(NetworkMonitor, AFirstReportOfNoPathIsNoChangeOfThePath) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    const auto release = qScopeGuard([&] { svc.release("start"); });
    for (const bool heardBefore : {false, true}) {
        SCOPED_TRACE(heardBefore ? "the start's check answered before it" : "the start's check under way");
        if (!heardBefore)
            ASSERT_TRUE(svc.script("HEAD /home", Answer::held("start")));
        const int before = homeChecks(svc);
        QList<int> attempts;
        Harness h = makeMonitor(
            svc.baseUrl(),
            [&](int attempt) {
                attempts << attempt;
                return 50;
            },
            NetworkMonitor::checkTimeoutMs, std::nullopt);
        if (heardBefore)
            ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::online; }, serviceAnswerMs));
        else
            ASSERT_TRUE(waitUntil([&] { return homeChecks(svc) == before + 1; }, serviceAnswerMs));
        h.path->report(false);
        EXPECT_FALSE(h.monitor->hasInternet());
        EXPECT_EQ(h.monitor->state(), heardBefore ? State::online : State::checking);
        EXPECT_EQ(h.monitor->networkAway(), !heardBefore);
        if (!heardBefore)
            ASSERT_TRUE(svc.release("start"));
        ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
        EXPECT_EQ(h.monitor->state(), State::online);
        EXPECT_FALSE(h.monitor->networkAway());
        EXPECT_EQ(homeChecks(svc), before + 1);
        EXPECT_TRUE(attempts.isEmpty());
    }

    // A start's check nothing answers, with no path: offline, as the system said.
    const QUrl base = svc.baseUrl();
    svc.stop();
    Harness h = makeMonitor(base, {}, NetworkMonitor::checkTimeoutMs, std::nullopt);
    h.path->report(false);
    ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::offline);
    EXPECT_TRUE(h.monitor->networkAway());
}

TEST(NetworkMonitor, ARecheckCancelsThePreviousOneWhichRecordsNothing) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    Harness h = makeMonitor(svc.baseUrl());
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::online; }, serviceAnswerMs));

    // The first recheck would see a 500 after a while; the second gets the route's answer.
    ASSERT_TRUE(svc.script("HEAD /home", {Answer{500, QByteArray(), "application/json", {}, 600}}));
    QSignalSpy states(h.monitor.get(), &NetworkMonitor::stateChanged);
    h.monitor->recheck();
    ASSERT_TRUE(waitUntil([&] { return homeChecks(svc) == 2; }, serviceAnswerMs));
    h.monitor->recheck();
    // Both checks have ended: the cancelled one's answer can no longer arrive.
    ASSERT_TRUE(
        waitUntil([&] { return h.monitor->state() == State::online && h.monitor->checksRunning() == 0; },
                  serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::online);
    // checking, checking, online: the cancelled check wrote nothing.
    EXPECT_EQ(states.count(), 3);
}

// A call left waiting has the service checked at once, quietly: the state stays online until the
// check has its outcome, and a service that does not answer the check is unreachable. A call sent
// before the last check began, or while a check runs or the monitor already knows the service
// away, starts none.
TEST(NetworkMonitor, ACallLeftWaitingHasTheServiceCheckedQuietly) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    Harness h = makeMonitor(svc.baseUrl(), [](int) { return 600000; });
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::online; }, serviceAnswerMs));
    const qint64 sentEarlier = APIClient::steadyNowNs();

    // An answer that takes a while, then none at all.
    Answer slow = Answer::withStatus(503);
    slow.delayMs = 300;
    ASSERT_TRUE(svc.script("HEAD /home", slow));
    QSignalSpy states(h.monitor.get(), &NetworkMonitor::stateChanged);
    h.monitor->serviceOverdue(APIClient::steadyNowNs());
    EXPECT_EQ(h.monitor->checksRunning(), 1);
    h.monitor->serviceOverdue(APIClient::steadyNowNs());
    EXPECT_EQ(h.monitor->checksRunning(), 1);
    ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::apiUnreachable);
    // online -> apiUnreachable, never "checking" on the way.
    EXPECT_EQ(states.size(), 1);
    EXPECT_EQ(homeChecks(svc), 2);

    // Known away: the back-off's checks decide.
    h.monitor->serviceOverdue(APIClient::steadyNowNs());
    EXPECT_EQ(h.monitor->checksRunning(), 0);

    // Online again; a call sent before the last check began says nothing new.
    h.monitor->serviceAnswered(APIClient::steadyNowNs());
    ASSERT_EQ(h.monitor->state(), State::online);
    h.monitor->serviceOverdue(sentEarlier);
    EXPECT_EQ(h.monitor->checksRunning(), 0);
    // Without a network path, nothing is asked.
    h.path->report(false);
    h.monitor->serviceOverdue(APIClient::steadyNowNs());
    EXPECT_EQ(h.monitor->checksRunning(), 0);
    EXPECT_EQ(homeChecks(svc), 2);
}

// A call left waiting on a slow service: its check waits as long as the call may, however much
// shorter the monitor's own wait, so the service that answers in that time is never told away; and an
// answer heard while a check waits says the service answers, whenever its call was sent.
TEST(NetworkMonitor, ACallLeftWaitingOnASlowServiceLeavesItOnline) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    Harness h = makeMonitor(
        svc.baseUrl(), [](int) { return 600000; }, 2000);
    // On a loaded machine the first check may outlast its short wait: a call answered says online
    // all the same.
    ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
    h.monitor->serviceAnswered(APIClient::steadyNowNs());
    ASSERT_EQ(h.monitor->state(), State::online);
    QSignalSpy states(h.monitor.get(), &NetworkMonitor::stateChanged);

    ASSERT_TRUE(svc.script("HEAD /home", Answer::delayed(3500)));
    h.monitor->serviceOverdue(APIClient::steadyNowNs(), 10000);
    ASSERT_EQ(h.monitor->checksRunning(), 1);
    ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::online);
    EXPECT_EQ(homeChecks(svc), 2);

    // The check finds nothing in its wait, but a call sent before it began was answered meanwhile.
    const qint64 sentEarlier = APIClient::steadyNowNs();
    ASSERT_TRUE(svc.script("HEAD /home", Answer::held("check")));
    const auto release = qScopeGuard([&] { svc.release("check"); });
    h.monitor->serviceOverdue(APIClient::steadyNowNs(), 0);
    ASSERT_EQ(h.monitor->checksRunning(), 1);
    h.monitor->serviceAnswered(sentEarlier);
    ASSERT_TRUE(waitUntil([&] { return h.monitor->checksRunning() == 0; }, serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::online);
    // The state never left online.
    EXPECT_EQ(states.size(), 1);
}

// While the service does not answer, a check it holds (a service gone quiet keeps the request)
// does not keep the next from starting: the back-off's checks overlap, at most a few at a time.
// The newest gives way to the next, which hears a service that comes back answering at once; the
// older ones wait their whole time, and hear one that comes back answering slowly (in the
// application 16 s, more than the 15 s a check lived when the oldest gave way: here a little more
// than the three waits of a second that the back-off's checks stand beside each other).
struct ReturnCase {
    const char *name;
    QList<Answer> afterRefusal;
};

class HeldChecks : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(HeldChecks, AReturnIsHeardWhetherItAnswersAtOnceOrSlowly) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(svc.script("HEAD /home", QList<Answer>{Answer::withStatus(503)} + GetParam().afterRefusal));
    const auto release = qScopeGuard([&] { svc.release("gone"); });
    int mostAtOnce = 0;
    Harness h = makeMonitor(svc.baseUrl(), [](int) { return 100; });
    QObject::connect(h.monitor.get(), &NetworkMonitor::stateChanged, h.monitor.get(),
                     [&] { mostAtOnce = std::max(mostAtOnce, h.monitor->checksRunning()); });
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() == State::apiUnreachable; }, serviceAnswerMs));
    // Online long before the checks' wait (a minute) has passed.
    ASSERT_TRUE(waitUntil(
        [&] {
            mostAtOnce = std::max(mostAtOnce, h.monitor->checksRunning());
            return h.monitor->state() == State::online;
        },
        30000));
    EXPECT_LE(mostAtOnce, NetworkMonitor::maxChecksAtOnce);
}

INSTANTIATE_TEST_SUITE_P(
    Returns, HeldChecks,
    ::testing::Values(
        // Every check under way held for good, then one answered at once.
        ReturnCase{"AtOnceAfterHeldChecks",
                   QList<Answer>(NetworkMonitor::maxChecksAtOnce + 1, Answer::held("gone"))},
        // Every check answered, but only after longer than the back-off's checks stood together.
        ReturnCase{"Slowly", QList<Answer>(12, Answer::delayed(4500))}),
    [](const ::testing::TestParamInfo<ReturnCase> &info) { return std::string(info.param.name); });

// The check takes a redirect as the calls do: within the service's origin only. One to another
// origin is the service's answer (it answers, so online); nothing is asked there.
TEST(NetworkMonitor, TheCheckFollowsNoRedirectToAnotherOrigin) {
    StandInService svc;
    StandInService elsewhere;
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(elsewhere.start());
    Answer moved = Answer::withStatus(302);
    moved.headers = {{QStringLiteral("Location"), elsewhere.baseUrlString() + QStringLiteral("/home")}};
    ASSERT_TRUE(svc.script("HEAD /home", moved));
    Harness h = makeMonitor(svc.baseUrl(), [](int) { return 600000; });
    ASSERT_TRUE(waitUntil([&] { return h.monitor->state() != State::checking; }, serviceAnswerMs));
    EXPECT_EQ(h.monitor->state(), State::online);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

// A rate limit the service gave holds the pages' own reloads for its time; the pages' waits after
// a failure grow from 5 s to a minute.
TEST(NetworkMonitor, APageWaitsOutItsBackOffAndTheServicesRateLimit) {
    Harness h = makeMonitor(QUrl(QStringLiteral("http://127.0.0.1:9")), [](int) { return 600000; });
    EXPECT_EQ(h.monitor->rateLimitLeftMs(), 0);
    h.monitor->serviceRateLimited(20);
    EXPECT_GT(h.monitor->rateLimitLeftMs(), 19000);
    EXPECT_LE(h.monitor->rateLimitLeftMs(), 20000);
    // A shorter one does not cut the longer short.
    h.monitor->serviceRateLimited(2);
    EXPECT_GT(h.monitor->rateLimitLeftMs(), 19000);
    EXPECT_EQ(h.monitor->failedLoadDelayMs(0), 5000);
    EXPECT_EQ(h.monitor->failedLoadDelayMs(2), 20000);
    EXPECT_EQ(h.monitor->failedLoadDelayMs(9), 60000);
}

// Someone at the screen has the service checked every few seconds while it does not answer; with
// nobody there (the screen locked, or no input for a while) the waits grow as before.
TEST(NetworkMonitor, TheBackOffStaysShortWhileSomeoneIsAtTheScreen) {
    struct Idle final : PetIdle {
        double seconds = 0;
        double idleSeconds() const override { return seconds; }
    };
    auto idle = std::make_shared<Idle>();
    UserPresence::shared().setSources(idle, nullptr);
    const auto restore = qScopeGuard([] { UserPresence::shared().setSources(nullptr, nullptr); });
    struct Case {
        double idleSeconds;
        int attempt;
        int expectedMs;
    };
    for (const Case &c : {Case{0, 0, 5000}, Case{0, 3, 5000}, Case{60, 9, 5000}, Case{120, 0, 5000},
                          Case{120, 1, 10000}, Case{600, 3, 40000}, Case{600, 9, 60000}}) {
        idle->seconds = c.idleSeconds;
        EXPECT_EQ(NetworkMonitor::recheckDelayMs(c.attempt), c.expectedMs)
            << c.idleSeconds << " " << c.attempt;
    }
}

// The path as the system's own monitor tells it, where NetworkManager is not there: Qt's GLib
// backend over GIO's netlink monitor, in a private network namespace of its own (this test
// executable again, in `unshare -n`, as root or in a user namespace of its own). It starts with
// no default route: the app is offline and asks nothing; a default route added later is heard
// (the service is checked and the app is online) and its removal too (offline again).
namespace {

constexpr char namespaceFlag[] = "REVEZIZ_PATH_NAMESPACE_INNER";

// Runs `ip` in this process's namespace; says what failed.
::testing::AssertionResult ip(const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForFinished(serviceAnswerMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return ::testing::AssertionFailure()
               << "ip " << arguments.join(u' ').toStdString() << ": " << process.readAll().toStdString()
               << process.errorString().toStdString();
    return ::testing::AssertionSuccess();
}

// The arguments of `unshare` that make a private network namespace here, if any does.
std::optional<QStringList> namespaceArguments(QString &why) {
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("-n")}, QStringList{QStringLiteral("-r"), QStringLiteral("-n")}}) {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral("unshare"),
                    arguments + QStringList{QStringLiteral("--"), QStringLiteral("ip"),
                                            QStringLiteral("link"), QStringLiteral("set"),
                                            QStringLiteral("lo"), QStringLiteral("up")});
        if (probe.waitForFinished(serviceAnswerMs) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return arguments;
        why += QStringLiteral("unshare %1: %2 %3; ")
                   .arg(arguments.join(u' '), QString::fromLocal8Bit(probe.readAll()).trimmed(),
                        probe.error() == QProcess::FailedToStart ? probe.errorString() : QString());
    }
    return std::nullopt;
}

} // namespace

TEST(NetworkMonitorOverGio, ADefaultRouteAddedAfterTheStartIsHeardAndItsRemovalToo) {
    QString why;
    const std::optional<QStringList> unshare = namespaceArguments(why);
    if (!unshare)
        GTEST_SKIP() << "this machine makes no private network namespace, so GIO's netlink monitor "
                        "cannot be given routes here: "
                     << why.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(namespaceFlag), QStringLiteral("1"));
    // GIO's netlink monitor, as wherever NetworkManager is not on the system bus; Qt then loads
    // its GLib backend, as it does with no NetworkManager to speak to.
    env.insert(QStringLiteral("GIO_USE_NETWORK_MONITOR"), QStringLiteral("netlink"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/system_bus"));
    env.insert(QStringLiteral("TMPDIR"), testHome());
    QProcess inner;
    diesWithTheTest(inner);
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(QStringLiteral("unshare"),
                *unshare + QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                                       QStringLiteral("--gtest_filter=NetworkMonitorOverGio.InANamespace")});
    QByteArray output;
    ASSERT_TRUE(waitUntil(
        [&] {
            output += inner.readAll();
            return inner.state() == QProcess::NotRunning;
        },
        4 * serviceAnswerMs))
        << output.toStdString();
    output += inner.readAll();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
}

TEST(NetworkMonitorOverGio, InANamespace) {
    if (!qEnvironmentVariableIsSet(namespaceFlag))
        GTEST_SKIP() << "runs inside the namespace the case above makes";
    ASSERT_TRUE(
        ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}));
    // A link to a gateway: a veth pair, both ends here.
    ASSERT_TRUE(
        ip({QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("r0"), QStringLiteral("type"),
            QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("r1")}));
    ASSERT_TRUE(ip({QStringLiteral("address"), QStringLiteral("add"), QStringLiteral("10.77.0.1/24"),
                    QStringLiteral("dev"), QStringLiteral("r0")}));
    ASSERT_TRUE(
        ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("r0"), QStringLiteral("up")}));
    ASSERT_TRUE(
        ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("r1"), QStringLiteral("up")}));

    StandInService svc;
    ASSERT_TRUE(svc.start());
    NetworkMonitor::Options options;
    options.baseURL = svc.baseUrl();
    NetworkMonitor monitor(std::move(options));
    ASSERT_NE(QNetworkInformation::instance(), nullptr);
    ASSERT_EQ(QNetworkInformation::instance()->backendName(), QStringLiteral("glib"));
    // No default route: GIO says there is no path, which is no change of the path the start's check
    // went on; the service here answers that check: online all the same.
    ASSERT_TRUE(waitUntil([&] { return monitor.state() == State::online && !monitor.hasInternet(); },
                          serviceAnswerMs))
        << "state " << monitor.stateName().toStdString();
    const int checksBefore = homeChecks(svc);

    ASSERT_TRUE(
        ip({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("via"),
            QStringLiteral("10.77.0.2"), QStringLiteral("dev"), QStringLiteral("r0")}));
    ASSERT_TRUE(
        waitUntil([&] { return monitor.state() == State::online && monitor.hasInternet(); }, serviceAnswerMs))
        << "state " << monitor.stateName().toStdString();
    // Heard already: the path's coming asks nothing.
    EXPECT_EQ(homeChecks(svc), checksBefore);

    ASSERT_TRUE(ip({QStringLiteral("route"), QStringLiteral("del"), QStringLiteral("default")}));
    ASSERT_TRUE(waitUntil([&] { return monitor.state() == State::offline && !monitor.hasInternet(); },
                          serviceAnswerMs))
        << "state " << monitor.stateName().toStdString();
}
