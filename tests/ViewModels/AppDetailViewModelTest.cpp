/*
 * Checks the detail page's view model and the record cache it shares with other instances, using
 * scripted service answers. Each fixture test queues answers per method and path, builds a view
 * model over a local cache, starts a load, then reads both the view model's state and the number
 * of requests that reached the service. The cache is handed over by pointer and declared before
 * the view model, so it outlives it. Answers are used up in request order, so the script has to be
 * in place before the load that needs it.
 */
#include "ViewModels/AppDetailViewModel.h"

#include "ViewModelTestSupport.h"

#include <QScopeGuard>
#include <QSignalSpy>

using namespace vmtest;

namespace {

// The id is 5 for each record made here, so the cache tests tell records apart by slug alone.
SoftwareDetail record(const QString &slug, const QString &title = QStringLiteral("t")) {
    SoftwareDetail d;
    d.id = 5;
    d.slug = slug;
    d.title = title;
    return d;
}

// The two versions sit in a fixed order: index 0 has id 0 and index 1 has id 77 with version 1.2.
// The download test picks its version by that index.
QByteArray detailBody(const QString &slug, const QString &title) {
    QJsonObject category{{"id", 3}, {"name", "ابزار"}, {"slug", "utilities"}};
    return json(QJsonObject{
        {"data", QJsonObject{{"id", 42},
                             {"post_type", "apps"},
                             {"title", title},
                             {"slug", slug},
                             {"logo", "https://x/logo.png"},
                             {"content", "متن"},
                             {"category", category},
                             {"other_versions",
                              QJsonArray{QJsonObject{{"id", 0}, {"version", "0.9"}, {"slug", "v09"}},
                                         QJsonObject{{"id", 77}, {"version", "1.2"}, {"slug", "v12"}}}}}}});
}

QByteArray versionBody(qint64 id, const QString &version) {
    return json(QJsonObject{{"data", QJsonObject{{"id", id}, {"version", version}}}});
}

class AppDetailViewModelTest : public ViewModelTest {};

TEST(DetailCacheTest, DropsTheRecordStoredLongestAgo) {
    DetailCache cache;
    // Slugs 0 to 29 go in, and "1" can still be read afterwards, so thirty records fit without a
    // loss.
    for (int i = 0; i < 30; ++i)
        cache.store(record(QString::number(i)));
    // Reading does not protect a record; storing it again does.
    EXPECT_TRUE(cache.detail("1"));
    // Storing "0" again makes it the newest record and leaves "1" as the oldest. The 31st slug,
    // "30", then pushes out "1", although it was read a moment ago.
    cache.store(record("0", "again"));
    cache.store(record("30"));
    EXPECT_EQ(cache.detail("0")->title, "again");
    EXPECT_FALSE(cache.detail("1"));
    EXPECT_TRUE(cache.detail("2"));
    EXPECT_TRUE(cache.detail("30"));
}

TEST_F(AppDetailViewModelTest, CachedRecordShowsAtOnceAndSurvivesAFailedRefresh) {
    DetailCache cache;
    cache.store(record("sketch", "کش"));
    svc.script("GET /software/sketch", failure(500));
    // The constructor already takes the record from the cache: detail() is set before any load has
    // been started.
    AppDetailViewModel vm("sketch", client(), &cache);
    ASSERT_TRUE(vm.detail());
    EXPECT_EQ(vm.detailVariant().toMap().value("title").toString(), "کش");

    bool everLoading = false;
    // Collects each change during the load, because a flag that went on and off again would be
    // missed by a check made afterwards.
    QObject::connect(&vm, &AppDetailViewModel::isLoadingChanged, [&] { everLoading |= vm.isLoading(); });
    runTask(vm.loadAsync());
    EXPECT_FALSE(everLoading);
    EXPECT_EQ(vm.detail()->title, "کش");
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_EQ(count("/software/sketch"), 1);
}

TEST_F(AppDetailViewModelTest, EmptyPageShowsTheErrorUntilARecordArrives) {
    DetailCache cache;
    // The delay on the second answer keeps that request under way while the checks right after
    // load() run.
    svc.script("GET /software/sketch", {failure(500), ok(detailBody("sketch", "Sketch"), 300)});
    AppDetailViewModel vm("sketch", client(), &cache);
    runTask(vm.loadAsync());
    EXPECT_EQ(vm.error(), "خطای سرور. لطفاً بعداً تلاش کنید.");
    EXPECT_FALSE(vm.isLoading());

    vm.load();
    EXPECT_TRUE(vm.isLoading());
    EXPECT_FALSE(vm.error().isEmpty());
    vm.load(); // held back while nothing is shown
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }));
    // One request is the failed load and one is the retry; the call held back adds none.
    EXPECT_EQ(count("/software/sketch"), 2);
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_EQ(vm.detail()->title, "Sketch");
    EXPECT_TRUE(cache.detail("sketch"));
}

// A first load that waits on a service the network monitor says cannot be answering (it does not
// answer, or there is no network) shows the connection placeholder instead of the spinner; once
// the monitor says online again, the page loads anew instead of waiting out the request's
// time-out. A page that shows a record keeps it.
TEST_F(AppDetailViewModelTest, AServiceAwayShowsThePlaceholderAndItsReturnLoadsAnew) {
    WatchedNetwork network(svc.baseUrl());
    ASSERT_TRUE(waitUntil([&] { return network.monitor->state() == NetworkMonitor::State::online; }));
    DetailCache cache;
    // The held answer keeps the first load waiting until it is released, so the second answer is
    // left for the load that starts when the network returns.
    svc.script("GET /software/sketch", {Answer::held("detail"), ok(detailBody("sketch", "Sketch"))});
    // A failed ASSERT returns from the test early, and the guard releases the held answer on that
    // path too. It is declared before the view model, so it runs after the view model is
    // destroyed.
    const auto release = qScopeGuard([&] { svc.release("detail"); });
    AppDetailViewModel vm("sketch", client(), &cache);
    vm.setNetwork(network.monitor.get());
    vm.load();
    // The first request has to reach the service before the network changes, or it would not be
    // the one that takes the held answer.
    ASSERT_TRUE(waitUntil([&] { return count("/software/sketch") == 1; }));
    EXPECT_TRUE(vm.spinnerShown());
    EXPECT_FALSE(vm.placeholderShown());

    // The service does not answer the monitor's check, then the network goes too.
    QSignalSpy shown(&vm, &AppDetailViewModel::shownChanged);
    svc.script("HEAD /home", Answer::withStatus(503));
    network.monitor->recheck();
    ASSERT_TRUE(waitUntil([&] { return network.monitor->state() == NetworkMonitor::State::apiUnreachable; }));
    EXPECT_TRUE(vm.isLoading());
    EXPECT_FALSE(vm.spinnerShown());
    EXPECT_TRUE(vm.placeholderShown());
    EXPECT_FALSE(shown.isEmpty());
    // Going from an unreachable service to no network at all must not bring the spinner back in
    // between.
    network.path->report(false);
    EXPECT_TRUE(vm.placeholderShown());

    // Back: the load starts over and its answer shows.
    network.path->report(true);
    ASSERT_TRUE(waitUntil([&] { return vm.detail().has_value(); }));
    EXPECT_EQ(count("/software/sketch"), 2);
    EXPECT_FALSE(vm.spinnerShown());
    EXPECT_FALSE(vm.placeholderShown());

    // With a record shown, the service going changes nothing on the page.
    network.path->report(false);
    EXPECT_FALSE(vm.placeholderShown());
    EXPECT_FALSE(vm.spinnerShown());
}

TEST_F(AppDetailViewModelTest, RecordIsCachedUnderItsOwnSlug) {
    DetailCache cache;
    // The path asks for one slug and the record carries another, as after a rename.
    svc.script("GET /software/old-name", ok(detailBody("new-name", "N")));
    AppDetailViewModel vm("old-name", client(), &cache);
    runTask(vm.loadAsync());
    EXPECT_FALSE(cache.detail("old-name"));
    EXPECT_TRUE(cache.detail("new-name"));
    // A new view model looks in the cache by the slug it was opened with, so it finds nothing
    // under "old-name" and starts empty.
    AppDetailViewModel reopened("old-name", client(), &cache);
    EXPECT_FALSE(reopened.detail());
}

TEST_F(AppDetailViewModelTest, VersionRecordsAreFetchedOncePerId) {
    DetailCache cache;
    // The record's own id, 999, differs from the 77 the page passes, so the test can tell which of
    // them is used as the key.
    svc.script("GET /software/sketch/v12", {failure(502), ok(versionBody(999, "1.2"), 200)});
    AppDetailViewModel vm("sketch", client(), &cache);

    // A failure clears the loading mark and files nothing, which leaves the id free to be fetched
    // again.
    runTask(vm.loadVersionDetailAsync("v12", 77));
    EXPECT_TRUE(vm.loadingVersions().isEmpty());
    EXPECT_FALSE(vm.versionDetails().contains(77));

    vm.loadVersionDetail("v12", 77);
    EXPECT_TRUE(vm.loadingVersionsVariant().contains(QVariant(qint64(77))));
    vm.loadVersionDetail("v12", 77);
    ASSERT_TRUE(waitUntil([&] { return vm.loadingVersions().isEmpty(); }));
    // Filed under the id the page asked for, whatever the record's own id.
    ASSERT_TRUE(vm.versionDetails().contains(77));
    EXPECT_EQ(vm.versionDetailsVariant().value("77").toMap().value("version").toString(), "1.2");

    runTask(vm.loadVersionDetailAsync("v12", 77));
    // The 502 and the success make two. Neither the call made while 77 was loading nor this one,
    // made with 77 already filed, sends a request.
    EXPECT_EQ(count("/software/sketch/v12"), 2);
}

TEST_F(AppDetailViewModelTest, DownloadPairNeedsARecordAndAPositiveId) {
    DetailCache cache;
    svc.script("GET /software/sketch", ok(detailBody("sketch", "Sketch")));
    AppDetailViewModel vm("sketch", client(), &cache);
    EXPECT_TRUE(vm.resolveDownloadable(77).isEmpty());

    runTask(vm.loadAsync());
    EXPECT_TRUE(vm.resolveDownloadable(0).isEmpty());
    const QVariantMap pair = vm.resolveDownloadable(77);
    EXPECT_EQ(pair.value("versionId").toLongLong(), 77);

    // The item combines two sources: id, slug, title, logo and category come from the page's
    // record, while the version text, 1.2, comes from the chosen version.
    const auto resolved = vm.resolveDownloadable(vm.detail()->otherVersions->at(1));
    ASSERT_TRUE(resolved);
    const SoftwareItem &item = resolved->item;
    EXPECT_EQ(item.id, 42);
    EXPECT_EQ(item.slug, "sketch");
    EXPECT_EQ(item.title, "Sketch");
    EXPECT_EQ(item.version, "1.2");
    EXPECT_EQ(item.postType, "apps");
    EXPECT_EQ(item.logo, "https://x/logo.png");
    EXPECT_EQ(item.content, "متن");
    EXPECT_EQ(item.category->id, 3);
    // The scripted body has no value for these two, and they stay unset instead of getting a
    // default.
    EXPECT_FALSE(item.fileSize);
    EXPECT_FALSE(item.isFeatured);
}

} // namespace
