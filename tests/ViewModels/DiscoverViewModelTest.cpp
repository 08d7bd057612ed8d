/*
 * Runs DiscoverViewModel against a scripted service and checks how it puts the store front
 * together from three endpoints: /discover, /slider and /collections. Each test first scripts the
 * answers, then builds the model on client(), then loads. runTask() follows a load to its end,
 * while load() with waitUntil() leaves room to act in the middle of one. The answers in a list are
 * used up by successive requests to that endpoint, so a list reads as the history of attempts, and
 * the request counts show which of them the model made. The service outlives each model, so tests
 * that loop over cases reset it before every round.
 */
#include "ViewModels/DiscoverViewModel.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include "ViewModelTestSupport.h"

using namespace vmtest;

namespace {

// Ids run from first upwards and the title repeats the id, so a merged list shows where each entry
// came from: readings(100, 2) gives R100 and R101.
QJsonArray readings(int first, int count) {
    QJsonArray out;
    for (int id = first; id < first + count; ++id)
        out.append(
            QJsonObject{{"id", id}, {"title", QStringLiteral("R%1").arg(id)}, {"slug", QString::number(id)}});
    return out;
}

// The defaults fix the sizes the tests expect: 3 new and 2 trending apps, 2 new games, 1 most
// downloaded game, 1 video, and 3 readings (2 articles plus 1 news item). The games carry no
// "trending" key, which covers a section absent from the answer. Changing a default breaks
// expectations in many tests.
QByteArray discoverBody(const QJsonArray &articles = readings(1, 2),
                        const QJsonArray &news = readings(100, 1), const QJsonArray &featured = {}) {
    return json(QJsonObject{
        {"applications", QJsonObject{{"new", items(1, 3)}, {"trending", items(10, 2)}}},
        {"games", QJsonObject{{"new", items(20, 2)}, {"most_downloaded", items(30, 1)}}},
        {"collections", QJsonObject{{"featured", featured}}},
        {"articles", QJsonObject{{"new", articles}}},
        {"news", QJsonObject{{"new", news}}},
        {"videos", QJsonObject{{"new", QJsonArray{QJsonObject{{"id", 1}, {"title", "v"}, {"slug", "v"}}}}}},
    });
}

QByteArray sliderBody(int count = 2) {
    QJsonArray slides;
    for (int i = 0; i < count; ++i)
        slides.append(QJsonObject{{"title", "بنر"}, {"background_image", QStringLiteral("b%1.png").arg(i)}});
    return json(QJsonObject{{"data", slides}});
}

// Same numbering as readings() but with a C prefix, so collections from /collections and featured
// ones from /discover can be told apart by giving them different first ids.
QJsonArray collectionList(int first, int count) {
    QJsonArray out;
    for (int id = first; id < first + count; ++id)
        out.append(
            QJsonObject{{"id", id}, {"title", QStringLiteral("C%1").arg(id)}, {"slug", QString::number(id)}});
    return out;
}

// Only differences between these times are meaningful to the tests: they measure the pause between
// two attempts.
QList<double> times(const QList<RecordedRequest> &requests) {
    QList<double> out;
    for (const RecordedRequest &r : requests)
        out << r.timeMs;
    return out;
}

class DiscoverViewModelTest : public ViewModelTest {
protected:
    // One list per endpoint, one entry per expected attempt. Call it before the load starts, since
    // the requests go out as soon as the load runs.
    void scriptAll(const QList<Answer> &discover, const QList<Answer> &slider,
                   const QList<Answer> &collections) {
        svc.script("GET /discover", discover);
        svc.script("GET /slider", slider);
        svc.script("GET /collections", collections);
    }
};

// Three attempts fail on all three endpoints, so the fourth answer in each list is left for the
// second load. That load succeeding shows that a failed load does not count as fresh data.
TEST_F(DiscoverViewModelTest, FirstLoadWithoutAnyAnswerTriesThreeTimesThenShowsTheError) {
    scriptAll({failure(), failure(), failure(), ok(discoverBody())},
              {failure(), failure(), failure(), ok(sliderBody())},
              {failure(), failure(), failure(), ok(page({}))});
    DiscoverViewModel vm(client());
    // A new model reports loading before any load was started, so a page can show its waiting
    // state from the first frame.
    EXPECT_TRUE(vm.isLoading());

    runTask(vm.loadAsync(false));
    EXPECT_EQ(vm.error(), "اتصال به سرور برقرار نشد.");
    EXPECT_FALSE(vm.isLoading());
    EXPECT_FALSE(vm.hasLoadedSuccessfully());
    EXPECT_TRUE(vm.editorialBanners().isEmpty());
    EXPECT_TRUE(vm.apps().isEmpty());
    const QList<double> at = times(svc.requests("GET", "/discover"));
    ASSERT_EQ(at.size(), 3);
    // The pause grows between attempts: at least 400 ms before the second and 800 ms before the
    // third. Only lower bounds are checked, because a slow machine can stretch the gaps but not
    // shorten them.
    EXPECT_GE(at[1] - at[0], 400);
    EXPECT_GE(at[2] - at[1], 800);
    EXPECT_EQ(count("/slider"), 3);
    EXPECT_EQ(count("/collections"), 3);

    // Not loaded: the next call loads without being forced.
    runTask(vm.loadAsync(false));
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_EQ(vm.apps().size(), 3);
    EXPECT_EQ(vm.appsModel()->count(), 3);
}

// The first attempt brings 2 slides and 4 collections but no catalogue; the second brings the
// catalogue. The later slider failure and the empty collections page in the script must not wipe
// out what is already held, so the counts stay 2 and 4.
TEST_F(DiscoverViewModelTest, AnswerInTheSecondAttemptKeepsWhatTheFirstBrought) {
    scriptAll({failure(), ok(discoverBody())}, {ok(sliderBody(2)), failure()},
              {ok(page(collectionList(1, 4))), ok(page({}))});
    DiscoverViewModel vm(client());
    runTask(vm.loadAsync(false));

    EXPECT_EQ(count("/discover"), 2);
    EXPECT_EQ(vm.editorialBanners().size(), 2);
    EXPECT_EQ(vm.collections().size(), 4);
    EXPECT_EQ(vm.collectionsModel()->get(0).value("title").toString(), "C1");
    EXPECT_EQ(vm.trendingApps().size(), 2);
    EXPECT_EQ(vm.games().size(), 2);
    EXPECT_TRUE(vm.trendingGames().isEmpty());
    EXPECT_EQ(vm.mostDownloadedGames().size(), 1);
    EXPECT_EQ(vm.videos().size(), 1);
    EXPECT_TRUE(vm.hasLoadedSuccessfully());
    EXPECT_TRUE(vm.error().isEmpty());
}

// A call the service refused (a status under 500, a body that does not decode) is not made again
// within the load: it would be refused again at once. A failure of the service's own (5xx) is.
TEST_F(DiscoverViewModelTest, ARefusedCallIsNotMadeAgainWithinTheLoad) {
    struct Row {
        Answer answer;
        int calls;
    };
    for (const Row &row :
         {Row{failure(404), 1}, Row{failure(429), 1}, Row{malformed(), 1}, Row{failure(503), 3}}) {
        ASSERT_TRUE(svc.reset());
        scriptAll({row.answer, row.answer, row.answer}, {row.answer, row.answer, row.answer},
                  {row.answer, row.answer, row.answer});
        DiscoverViewModel vm(client());
        runTask(vm.loadAsync(false));
        EXPECT_EQ(count("/discover"), row.calls) << row.answer.status;
        EXPECT_EQ(count("/slider"), row.calls) << row.answer.status;
        EXPECT_FALSE(vm.error().isEmpty());
    }
}

// Slides are enough to keep the error away, but the load still counts as unsuccessful. That is why
// the plain load(false) further down starts a new load instead of treating the data as fresh.
TEST_F(DiscoverViewModelTest, SlidesAloneShowWithoutErrorButDoNotCountAsLoaded) {
    scriptAll({failure(), failure(), failure()}, {ok(sliderBody(3)), failure(), failure()},
              {failure(), failure(), failure()});
    DiscoverViewModel vm(client());
    runTask(vm.loadAsync(false));
    EXPECT_EQ(vm.editorialBanners().size(), 3);
    EXPECT_EQ(vm.editorialBannersModel()->count(), 3);
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_FALSE(vm.isLoading());
    EXPECT_FALSE(vm.hasLoadedSuccessfully());

    scriptAll({ok(discoverBody(), 200)}, {ok(sliderBody())}, {ok(page({}))});
    vm.load(false);
    // isLoading is already true when load() returns, so the wait that follows cannot pass before
    // the load has begun.
    EXPECT_TRUE(vm.isLoading());
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }));
    EXPECT_TRUE(vm.hasLoadedSuccessfully());
}

// A load that ends with a part missing while the rest shows says which (the page says so in its
// place), and a load of the missing parts asks for them alone, the page staying as it was (no
// skeleton) until they come. Collections the catalogue brings stand in for refused ones.
TEST_F(DiscoverViewModelTest, APartMissingIsToldAndAskedForAlone) {
    struct Row {
        const char *refused;
        bool catalogue;
        bool banners;
        bool collections;
    };
    for (const Row &row : {Row{"/discover", true, false, false}, Row{"/slider", false, true, false},
                           Row{"/collections", false, false, false}}) {
        ASSERT_TRUE(svc.reset());
        const QString refused = QString::fromLatin1(row.refused);
        // The refusal is a 404 because such a call is not repeated within the load. The good
        // second answer therefore stays in the script for reloadMissing(); with a failure that is
        // retried, the first load would use it up and nothing would be missing.
        const auto answerOf = [&](const char *path, const Answer &good) {
            return refused == QLatin1String(path) ? failure(404) : good;
        };
        // /discover also brings 2 featured collections here. When /collections is the refused
        // part, these fill its place, so that row expects no missing flag at all and still a
        // non-empty collection list.
        scriptAll({answerOf("/discover", ok(discoverBody({}, {}, collectionList(1, 2)))), ok(discoverBody())},
                  {answerOf("/slider", ok(sliderBody(2))), ok(sliderBody(2))},
                  {answerOf("/collections", ok(page(collectionList(1, 3)))), ok(page(collectionList(1, 3)))});
        DiscoverViewModel vm(client());
        runTask(vm.loadAsync(false));
        EXPECT_EQ(vm.catalogueMissing(), row.catalogue) << row.refused;
        EXPECT_EQ(vm.bannersMissing(), row.banners) << row.refused;
        EXPECT_EQ(vm.collectionsMissing(), row.collections) << row.refused;
        EXPECT_TRUE(vm.error().isEmpty()) << row.refused;
        EXPECT_FALSE(vm.collections().isEmpty()) << row.refused;
        // With nothing missing there is nothing to ask for again, so the /collections row ends
        // here.
        if (!row.catalogue && !row.banners)
            continue;

        const qsizetype discoverCalls = count("/discover");
        const qsizetype sliderCalls = count("/slider");
        const qsizetype collectionsCalls = count("/collections");
        // The spy starts after the first load, so it sees only what reloadMissing() does. Progress
        // has to show in isLoadingMissing alone; a change of isLoading would bring the skeleton
        // back over content already on the page.
        QSignalSpy loadingChanges(&vm, &DiscoverViewModel::isLoadingChanged);
        vm.reloadMissing();
        EXPECT_TRUE(vm.isLoadingMissing());
        ASSERT_TRUE(waitUntil([&] { return !vm.isLoadingMissing(); }));
        EXPECT_EQ(loadingChanges.count(), 0) << row.refused;
        // Only the endpoint of the missing part gains one call. For the /discover row, /discover
        // rises by 1 while /slider and /collections keep their counts.
        EXPECT_EQ(count("/discover"), discoverCalls + (row.catalogue ? 1 : 0)) << row.refused;
        EXPECT_EQ(count("/slider"), sliderCalls + (row.banners ? 1 : 0)) << row.refused;
        EXPECT_EQ(count("/collections"), collectionsCalls) << row.refused;
        EXPECT_FALSE(vm.catalogueMissing() || vm.bannersMissing() || vm.collectionsMissing()) << row.refused;
        EXPECT_EQ(vm.apps().size(), 3) << row.refused;
        EXPECT_EQ(vm.editorialBanners().size(), 2) << row.refused;
        EXPECT_EQ(vm.hasLoadedSuccessfully(), true) << row.refused;
    }
}

// The counterpart to slides alone: collections are kept and shown in the list, yet they do not
// suppress the error.
TEST_F(DiscoverViewModelTest, CollectionsAloneStillShowTheError) {
    scriptAll({failure(), failure(), failure()}, {failure(), failure(), failure()},
              {ok(page(collectionList(1, 2))), failure(), failure()});
    DiscoverViewModel vm(client());
    runTask(vm.loadAsync(false));
    EXPECT_EQ(vm.collections().size(), 2);
    EXPECT_EQ(vm.error(), "اتصال به سرور برقرار نشد.");
}

// Readings are capped at 9, articles first and news filling the rest: 12 articles give R1 to R9, 4
// articles leave room for 5 news items (R100 to R104), and no articles give 9 news items.
// Collections are not mixed: a non-empty /collections answer wins (C1), and the featured ones
// (C50) serve only when it is empty.
TEST_F(DiscoverViewModelTest, ReadingsAndCollectionsAreMergedFromTheAnswer) {
    struct Case {
        const char *name;
        QByteArray body;
        QByteArray collections;
        QStringList readings;
        QStringList collectionTitles;
    };
    const QList<Case> cases = {
        {"many articles",
         discoverBody(readings(1, 12), readings(100, 5)),
         page({}),
         {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"},
         {}},
        {"few articles, then news",
         discoverBody(readings(1, 4), readings(100, 10), collectionList(50, 1)),
         page({}),
         {"R1", "R2", "R3", "R4", "R100", "R101", "R102", "R103", "R104"},
         {"C50"}},
        {"no articles",
         json(QJsonObject{{"news", QJsonObject{{"new", readings(100, 12)}}},
                          {"collections", QJsonObject{{"featured", collectionList(50, 1)}}}}),
         page(collectionList(1, 1)),
         {"R100", "R101", "R102", "R103", "R104", "R105", "R106", "R107", "R108"},
         {"C1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        svc.reset();
        scriptAll({ok(c.body)}, {ok(sliderBody())}, {ok(c.collections)});
        DiscoverViewModel vm(client());
        runTask(vm.loadAsync(false));
        QStringList got;
        for (const ContentArticle &a : vm.articles())
            got << a.title;
        EXPECT_EQ(got, c.readings);
        QStringList collections;
        for (const AppCollection &a : vm.collections())
            collections << a.title;
        EXPECT_EQ(collections, c.collectionTitles);
        EXPECT_EQ(vm.articlesModel()->count(), c.readings.size());
    }
}

TEST_F(DiscoverViewModelTest, FreshDataIsNotAskedForAgainUnlessForced) {
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    scriptAll({ok(discoverBody()), ok(discoverBody()), ok(discoverBody()), ok(discoverBody())},
              {ok(sliderBody()), ok(sliderBody()), ok(sliderBody()), ok(sliderBody())},
              {ok(page({})), ok(page({})), ok(page({})), ok(page({}))});
    DiscoverViewModel vm(client());
    // The clock reads the local variable by reference, so assigning to now moves the model's time.
    // It is set before the first load because that load's time is what later ages are measured
    // from.
    vm.setClock([&now] { return now; });
    runTask(vm.loadAsync(false));
    ASSERT_EQ(count("/discover"), 1);

    // The limit is inclusive: at an age of exactly 300 s the data is still fresh and no request
    // goes out. The forced load that follows does ask, and its time becomes the new starting
    // point.
    now = now.addSecs(300);
    runTask(vm.loadAsync(false));
    EXPECT_EQ(count("/discover"), 1);
    runTask(vm.loadAsync(true));
    EXPECT_EQ(count("/discover"), 2);

    // A clock set back keeps the data fresh until it passes the load time by 300 s.
    const QDateTime loaded = now;
    now = loaded.addSecs(-1000);
    runTask(vm.loadAsync(false));
    EXPECT_EQ(count("/discover"), 2);
    now = loaded.addSecs(301);
    runTask(vm.loadAsync(false));
    EXPECT_EQ(count("/discover"), 3);
}

// The 300 ms delay keeps the first load running while the second call is made. Forcing overrides
// freshness, not a load in progress, so /discover is asked once and the first load still delivers
// its 3 apps.
TEST_F(DiscoverViewModelTest, CallWhileFetchingReturnsAtOnceEvenWhenForced) {
    scriptAll({ok(discoverBody(), 300)}, {ok(sliderBody())}, {ok(page({}))});
    DiscoverViewModel vm(client());
    vm.load(false);
    runTask(vm.loadAsync(true));
    EXPECT_TRUE(vm.isLoading()); // it returned without waiting for the running load
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }));
    EXPECT_EQ(count("/discover"), 1);
    EXPECT_EQ(vm.apps().size(), 3);
}

TEST_F(DiscoverViewModelTest, FailedReloadKeepsTheStoreFrontAndSaysSo) {
    scriptAll({ok(discoverBody()), failure(), failure(), failure()},
              {ok(sliderBody(2)), failure(), failure(), failure()},
              {ok(page(collectionList(1, 3))), failure(), failure(), failure()});
    DiscoverViewModel vm(client());
    runTask(vm.loadAsync(false));
    ASSERT_EQ(vm.apps().size(), 3);

    // The retry goes through all three attempts, which makes 4 calls with the first load. The
    // error then stands beside the old content instead of replacing it, and hasLoadedSuccessfully
    // stays true.
    runTask(vm.retryAsync());
    EXPECT_EQ(count("/discover"), 4);
    EXPECT_EQ(vm.error(), "اتصال به سرور برقرار نشد.");
    EXPECT_FALSE(vm.isLoading());
    EXPECT_EQ(vm.apps().size(), 3);
    EXPECT_EQ(vm.appsModel()->count(), 3);
    EXPECT_EQ(vm.editorialBanners().size(), 2);
    EXPECT_EQ(vm.collections().size(), 3);
    EXPECT_EQ(vm.articles().size(), 3);
    EXPECT_TRUE(vm.hasLoadedSuccessfully());
    // Still fresh from the load that succeeded.
    runTask(vm.loadAsync(false));
    EXPECT_EQ(count("/discover"), 4);
}

// A service that takes the call and never answers: the load waits out one time-out, not three.
TEST_F(DiscoverViewModelTest, AnAttemptThatWaitedOutTheTimeOutIsNotMadeAgain) {
    // The time-out belongs to the shared client, so it would carry over into later tests. The
    // destructor puts it back even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { APIClient::shared().setRequestTimeoutMs(APIConfig::requestTimeoutMs); }
    } restore;
    APIClient::shared().setRequestTimeoutMs(1500);
    // The store front's call is held; the banners' fail at once.
    scriptAll({Answer::held("discover")}, {failure()}, {failure()});
    DiscoverViewModel vm(client());
    runTask(vm.loadAsync(false));
    EXPECT_EQ(count("/discover"), 1);
    // The banners failed at once and would normally be tried again, but the attempt as a whole
    // lasted as long as the time-out, so no call of that load is repeated.
    EXPECT_EQ(count("/slider"), 1);
    EXPECT_EQ(vm.error(), "اتصال به سرور برقرار نشد.");
    EXPECT_FALSE(vm.isLoading());

    // An attempt that failed at once is still made again.
    svc.release("discover");
    APIClient::shared().setRequestTimeoutMs(APIConfig::requestTimeoutMs);
    scriptAll({failure(), ok(discoverBody())}, {}, {});
    runTask(vm.loadAsync(false));
    // One call from the timed-out load, then a quick failure and its repeat: 3 in all.
    EXPECT_EQ(count("/discover"), 3);
    EXPECT_EQ(vm.apps().size(), 3);
}

// The service took the store front's call and does not answer it: a reload does not wait for it.
// The load given up ends without a trace; the next load is not taken for one under way.
TEST_F(DiscoverViewModelTest, AReloadGivesUpALoadThatWaitsAndLoadsAtOnce) {
    scriptAll({Answer::held("discover"), ok(discoverBody())}, {}, {});
    DiscoverViewModel vm(client());
    vm.load(false);
    // Waits until the service really holds the call. Without this the reload could start before
    // there is a waiting request to give up.
    ASSERT_TRUE(waitUntil([&] { return svc.counter("held:discover") == 1; }));

    runTask(vm.reloadAsync());
    EXPECT_TRUE(vm.hasLoadedSuccessfully());
    EXPECT_EQ(vm.apps().size(), 3);
    ASSERT_TRUE(settled()); // the call given up has come back
    EXPECT_FALSE(vm.isLoading());
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_EQ(vm.apps().size(), 3);
    runTask(vm.loadAsync(true));
    // The held call, the reload's and this forced one make 3. If the abandoned load were still
    // taken as running, this call would return at once and the count would stay at 2.
    EXPECT_EQ(count("/discover"), 3);
    svc.release("discover");
}

// A reload that gives up a load under way keeps what that load had brought: only the call still
// waiting is asked again (the service answered the others, and asking again would cost a slow link
// a whole further wait).
TEST_F(DiscoverViewModelTest, AReloadKeepsWhatTheLoadItGaveUpHadBrought) {
    scriptAll({ok(discoverBody())}, {Answer::held("slider"), ok(sliderBody(2))},
              {ok(page(collectionList(1, 4)))});
    // Releases the held request on every way out, including a failed ASSERT. Being declared before
    // the model, it runs after the model is destroyed.
    const auto release = qScopeGuard([&] { svc.release("slider"); });
    DiscoverViewModel vm(client());
    vm.load(false);
    // The counters show only that the requests reached the service, not that the client has the
    // answers. The second wait closes that gap: with one call left under way, the two answers are
    // in the load's hands and the reload can keep them.
    ASSERT_TRUE(waitUntil([&] {
        return svc.counter("held:slider") == 1 && count("/discover") == 1 && count("/collections") == 1;
    }));
    // The two answers have come back to the load.
    ASSERT_TRUE(waitUntil([] { return ViewModelSupport::underway().calls == 1; }));

    runTask(vm.reloadAsync());
    EXPECT_TRUE(vm.hasLoadedSuccessfully());
    EXPECT_EQ(vm.apps().size(), 3);
    EXPECT_EQ(vm.editorialBanners().size(), 2);
    EXPECT_EQ(vm.collections().size(), 4);
    EXPECT_EQ(count("/discover"), 1);
    EXPECT_EQ(count("/collections"), 1);
    EXPECT_EQ(count("/slider"), 2);
}

TEST_F(DiscoverViewModelTest, CancelledFirstLoadChangesNothingAndLoadsAgainLater) {
    scriptAll({failure(), ok(discoverBody())}, {failure(), ok(sliderBody())}, {failure(), ok(page({}))});
    DiscoverViewModel vm(client());
    vm.load(false);
    // Cancelled during the pause after the first attempt (its three calls have come back).
    ASSERT_TRUE(waitUntil([] { return ViewModelSupport::underway().pauses == 1; }));
    vm.cancel();
    ASSERT_TRUE(settled()); // the load has ended
    // A cancelled first load leaves the model as it was when new: still loading, with no error.
    // The later load(false) then runs normally and takes the second set of answers.
    EXPECT_TRUE(vm.isLoading());
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_EQ(count("/discover"), 1);

    runTask(vm.loadAsync(false));
    EXPECT_EQ(vm.apps().size(), 3);
    EXPECT_FALSE(vm.isLoading());
}

} // namespace
