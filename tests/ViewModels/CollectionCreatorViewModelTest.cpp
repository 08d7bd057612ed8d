/*
 * Checks the view models of a collection page, which loads one record with its posts, and of a
 * creator page, which loads a paged list of entries. Both are driven with scripted answers through
 * first load, forced reload, cancel and a reload that abandons a waiting request. The creator
 * tests add further pages, started by the id of the row shown, and check when paging stops,
 * resumes or drops a late answer. Held and delayed answers keep requests open, and request counts
 * prove which calls were sent.
 */
#include "ViewModels/CollectionDetailViewModel.h"
#include "ViewModels/CreatorDetailViewModel.h"

#include "ViewModelTestSupport.h"

using namespace vmtest;

namespace {

const QString collectionPath = QStringLiteral("/collections/best-tools");
const QString creatorPath = QStringLiteral("/creators/acme");

QByteArray collectionBody(const QString &title) {
    return json(QJsonObject{{"data", QJsonObject{{"id", 4},
                                                 {"title", title},
                                                 {"slug", "best-tools"},
                                                 {"posts_count", 2},
                                                 {"posts", items(1, 2)}}}});
}

// Either number can be left out on its own. When both are missing, the whole meta object is
// absent, which is the "no meta" case of the paging test.
QByteArray creatorBody(const QJsonArray &data, std::optional<int> total, std::optional<int> last) {
    QJsonObject o{{"data", data}, {"creator", QJsonObject{{"title", "Acme"}, {"slug", "acme"}}}};
    if (total || last) {
        QJsonObject meta;
        if (total)
            meta["total"] = *total;
        if (last)
            meta["last_page"] = *last;
        o["meta"] = meta;
    }
    return json(o);
}

// An id is all the creator's view model needs to find the row, so the other fields stay at their
// defaults.
SoftwareItem withId(qint64 id) {
    SoftwareItem i;
    i.id = id;
    return i;
}

class CollectionDetailViewModelTest : public ViewModelTest {};
class CreatorDetailViewModelTest : public ViewModelTest {};

TEST_F(CollectionDetailViewModelTest, LoadsOnceAndAFailedReloadKeepsWhatIsShown) {
    // The failure is delayed so that the reload is still running when another forced load is
    // tried.
    svc.script("GET " + collectionPath, {ok(collectionBody("ابزارها")), failure(500, 200)});
    CollectionDetailViewModel vm("best-tools", client());
    runTask(vm.loadAsync(false));
    ASSERT_TRUE(vm.detail());
    EXPECT_EQ(vm.detail()->title, "ابزارها");
    EXPECT_EQ(vm.postsModel()->count(), 2);
    EXPECT_EQ(vm.detailVariant().toMap().value("title").toString(), "ابزارها");

    runTask(vm.loadAsync(false));
    EXPECT_EQ(count(collectionPath), 1);

    vm.load(true);
    EXPECT_TRUE(vm.isLoading());
    // A forced load while one runs is dropped.
    runTask(vm.loadAsync(true));
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }));
    // The first load and the reload make two; the forced load in between was dropped, not queued
    // for later.
    EXPECT_EQ(count(collectionPath), 2);
    EXPECT_EQ(vm.error(), "خطای سرور. لطفاً بعداً تلاش کنید.");
    // The error is set beside the record already shown and does not replace it.
    EXPECT_EQ(vm.detail()->title, "ابزارها");
    EXPECT_EQ(vm.postsModel()->count(), 2);
}

// The service took the call and does not answer it: a reload (the placeholder's retry) of a
// collection or a creator does not wait for it, and the load given up ends without a trace.
TEST_F(CollectionDetailViewModelTest, AReloadOfACollectionOrCreatorGivesUpALoadThatWaits) {
    // Both paths hold their first answer under one name, so a single counter tells when both loads
    // are waiting.
    svc.script("GET " + collectionPath, {Answer::held("pages"), ok(collectionBody("ابزارها"))});
    svc.script("GET " + creatorPath, {Answer::held("pages"), ok(creatorBody(items(1, 2), 2, 1))});
    CollectionDetailViewModel collection("best-tools", client());
    CreatorDetailViewModel creator("acme", client());
    collection.load(false);
    creator.load(false);
    // Both first requests must have taken their held answers before the reloads start, or a reload
    // would get a held answer and wait itself.
    ASSERT_TRUE(waitUntil([&] { return svc.counter("held:pages") == 2; }));

    runTask(collection.reloadAsync());
    runTask(creator.reloadAsync());
    ASSERT_TRUE(collection.detail());
    EXPECT_EQ(collection.detail()->title, "ابزارها");
    EXPECT_EQ(creator.itemsModel()->count(), 2);
    ASSERT_TRUE(settled()); // the calls given up have come back
    EXPECT_FALSE(collection.isLoading());
    EXPECT_FALSE(creator.isLoading());
    // A load that was given up must not report its end as an error on the page that has since been
    // filled.
    EXPECT_TRUE(collection.error().isEmpty());
    EXPECT_TRUE(creator.error().isEmpty());
    svc.release("pages");
}

TEST_F(CollectionDetailViewModelTest, CancelledFirstLoadLeavesItUnloaded) {
    // The first answer comes long after the wait below gives up: only the cancel can end loading.
    svc.script("GET " + collectionPath, {ok(collectionBody("x"), 60000), ok(collectionBody("y"))});
    CollectionDetailViewModel vm("best-tools", client());
    vm.load(false);
    ASSERT_TRUE(waitUntil([&] { return count(collectionPath) == 1; }));
    vm.cancel();
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }, 10000));
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_FALSE(vm.detail());

    // The cancelled load left no record, so an unforced load still sends a request. After a
    // success it would not.
    runTask(vm.loadAsync(false));
    EXPECT_EQ(vm.detail()->title, "y");
}

TEST_F(CreatorDetailViewModelTest, FirstPageSetsCountAndPaging) {
    // Without a total, the count falls back to the entries on the first page, here 20. Paging
    // needs a last page above 1: with 3 the second page is fetched and 40 entries are shown, while
    // with 1 or none the list stays at 20.
    struct Case {
        const char *name;
        std::optional<int> total;
        std::optional<int> last;
        qint64 expectedTotal;
        bool pages;
    };
    const QList<Case> cases = {
        {"total and more pages", 57, 3, 57, true},
        {"no total", std::nullopt, 3, 20, true},
        {"last page 1", 57, 1, 57, false},
        {"no meta", std::nullopt, std::nullopt, 20, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        svc.reset();
        svc.script("GET " + creatorPath, {ok(creatorBody(items(1, 20), c.total, c.last)),
                                          ok(creatorBody(items(21, 20), c.total, c.last))});
        CreatorDetailViewModel vm("acme", client());
        runTask(vm.loadAsync(false));
        EXPECT_EQ(vm.totalCount(), c.expectedTotal);
        EXPECT_EQ(vm.creatorVariant().toMap().value("title").toString(), "Acme");
        // Id 20 is the last row of the first page, the row that asks for more if there is more.
        runTask(vm.loadMoreIfNeededAsync(withId(20)));
        EXPECT_EQ(vm.items().size(), c.pages ? 40 : 20);
        EXPECT_EQ(count(creatorPath), c.pages ? 2 : 1);
        if (c.pages) {
            EXPECT_EQ(queryValue(svc.requests("GET", creatorPath).last(), "page"), "2");
        }
    }
}

TEST_F(CreatorDetailViewModelTest, OnlyTheLastRowAsksAndOnlyOnceAtATime) {
    CreatorDetailViewModel vm("acme", client());
    // Before the first success nothing pages.
    runTask(vm.loadMoreIfNeededAsync(withId(1)));
    EXPECT_EQ(count(creatorPath), 0);

    // The page holds ids 1, 2, 3 and 1 again. The last entry's id is therefore 1, and the row with
    // id 3 is no longer the last and asks for nothing.
    QJsonArray first = items(1, 3);
    first.append(item(1, "App 1 again")); // the same entry at the end of the page
    svc.script("GET " + creatorPath,
               {ok(creatorBody(first, 50, 5)), ok(creatorBody(items(10, 2), 50, 5), 300)});
    runTask(vm.loadAsync(false));
    runTask(vm.loadMoreIfNeededAsync(withId(3)));
    EXPECT_EQ(count(creatorPath), 1);

    // The earlier row with the last entry's id counts as the last row.
    vm.loadMoreIfNeeded(1);
    EXPECT_TRUE(vm.isLoadingMore());
    vm.loadMoreIfNeeded(1);
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoadingMore(); }));
    EXPECT_EQ(count(creatorPath), 2);
    // Four rows from the first page and two from the second: the repeated entry is kept, not
    // merged with the earlier one.
    EXPECT_EQ(vm.items().size(), 6);
}

TEST_F(CreatorDetailViewModelTest, FailedFurtherPageEndsPagingCancelledOneDoesNot) {
    // In order, these serve the first page, the further page that gets cancelled, the same page
    // asked for again, and the failing page after it.
    svc.script("GET " + creatorPath,
               {ok(creatorBody(items(1, 3), 30, 4)), ok(creatorBody(items(4, 3), 30, 4), 60000),
                ok(creatorBody(items(4, 3), 30, 4)), failure(500)});
    CreatorDetailViewModel vm("acme", client());
    runTask(vm.loadAsync(false));

    vm.loadMoreIfNeeded(3);
    // The request has to be on its way before the cancel, so that it uses up the slow answer and
    // leaves the third one for the retry.
    ASSERT_TRUE(waitUntil([&] { return count(creatorPath) == 2; }));
    vm.cancel(); // the page would come long after the wait gives up
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoadingMore(); }, 10000));
    EXPECT_EQ(vm.items().size(), 3);

    // Cancelled: the same row asks again.
    runTask(vm.loadMoreIfNeededAsync(withId(3)));
    EXPECT_EQ(vm.items().size(), 6);
    EXPECT_EQ(queryValue(svc.requests("GET", creatorPath).last(), "page"), "2");

    // Failed: paging ends, even when the last row shows again.
    runTask(vm.loadMoreIfNeededAsync(withId(6)));
    EXPECT_FALSE(vm.isLoadingMore());
    // A failed further page leaves no error text; the entries already shown simply stay as they
    // are.
    EXPECT_TRUE(vm.error().isEmpty());
    runTask(vm.loadMoreIfNeededAsync(withId(6)));
    // First page, cancelled page, its repeat and the failed page make four. The last call added
    // none.
    EXPECT_EQ(count(creatorPath), 4);

    // A forced first page starts paging again.
    svc.script("GET " + creatorPath,
               {ok(creatorBody(items(1, 3), 30, 4)), ok(creatorBody(items(4, 3), 30, 4))});
    // Forcing replaces the six entries with the first three, so the row with id 3 is the last one
    // again and can start page 2.
    runTask(vm.loadAsync(true));
    runTask(vm.loadMoreIfNeededAsync(withId(3)));
    EXPECT_EQ(vm.items().size(), 6);
}

TEST_F(CreatorDetailViewModelTest, FurtherPageOvertakenByAReloadIsDropped) {
    // The further page takes 600 and the reload 100, so the old page's answer would come after the
    // new list is in place. Appending it would give 6 entries instead of 3.
    svc.script("GET " + creatorPath,
               {ok(creatorBody(items(1, 3), 30, 4)), ok(creatorBody(items(4, 3), 30, 4), 600),
                ok(creatorBody(items(1, 3), 30, 4), 100)});
    CreatorDetailViewModel vm("acme", client());
    runTask(vm.loadAsync(false));
    vm.loadMoreIfNeeded(3);
    ASSERT_TRUE(waitUntil([&] { return count(creatorPath) == 2; }));

    runTask(vm.loadAsync(true));
    // The reload ends the further page's loading state itself, so the new list can page again
    // without waiting for the old request.
    EXPECT_FALSE(vm.isLoadingMore());
    ASSERT_TRUE(settled()); // the overtaken page has come back or been aborted
    EXPECT_EQ(vm.items().size(), 3);

    // Paging goes on from page 2 of the new list.
    svc.script("GET " + creatorPath, ok(creatorBody(items(4, 3), 30, 4)));
    runTask(vm.loadMoreIfNeededAsync(withId(3)));
    EXPECT_EQ(vm.items().size(), 6);
    EXPECT_EQ(queryValue(svc.requests("GET", creatorPath).last(), "page"), "2");
}

TEST_F(CreatorDetailViewModelTest, FailedReloadShowsTextAboveTheEntries) {
    svc.script("GET " + creatorPath, {ok(creatorBody(items(1, 3), 3, 1)), malformed()});
    CreatorDetailViewModel vm("acme", client());
    runTask(vm.loadAsync(false));
    runTask(vm.loadAsync(true));
    EXPECT_EQ(vm.error(), "پاسخ سرور قابل پردازش نبود.");
    EXPECT_EQ(vm.items().size(), 3);
    // The unreadable answer changes neither the total nor the entries; only the error text is new.
    EXPECT_EQ(vm.totalCount(), 3);
    EXPECT_EQ(vm.itemsModel()->count(), 3);
}

} // namespace
