/*
 * Checks the paged software list: categories and pages are loaded from scripted answers, further
 * pages are asked for by the row being shown, and sorting rearranges a separate displayed list.
 * The tests follow a few pieces of state together, namely the entries, the next page number,
 * whether more pages exist, the loading flags and the error text. Delayed answers create overlaps,
 * so that duplicate calls, category changes, reloads and cancels can be tried while a request is
 * still running. Request counts and the page query value show what was really sent.
 */
#include "ViewModels/AppListViewModel.h"

#include "ViewModelTestSupport.h"

#include <QSignalSpy>

using namespace vmtest;

namespace {

const QString appsPath = QStringLiteral("/software/apps");

// The order matters to the category test, which picks index 0 of the model and expects id 7 and
// the path for "utilities".
QByteArray categoriesBody() {
    return page(QJsonArray{QJsonObject{{"id", 7}, {"name", "ابزار"}, {"slug", "utilities"}},
                           QJsonObject{{"id", 8}, {"name", "گرافیک"}, {"slug", "graphics"}}});
}

// The name is left empty, so the result is not an exact copy of the service's category but has the
// same id and slug.
Category category(qint64 id, const QString &slug) {
    Category c;
    c.id = id;
    c.slug = slug;
    return c;
}

QStringList titles(const QList<SoftwareItem> &list) {
    QStringList out;
    for (const SoftwareItem &i : list)
        out << i.title;
    return out;
}

class AppListViewModelTest : public ViewModelTest {};

TEST_F(AppListViewModelTest, FirstLoadFetchesCategoriesAndPageOneThenAdvances) {
    svc.script("GET /categories", ok(categoriesBody()));
    svc.script("GET " + appsPath, ok(page(items(1, 3), 1, 4)));
    AppListViewModel vm(ContentType::apps, client());
    QSignalSpy loading(&vm, &AppListViewModel::isLoadingChanged);

    runTask(vm.loadAsync(false, false));

    EXPECT_EQ(vm.categoryList().size(), 2);
    EXPECT_EQ(vm.categoriesModel()->count(), 2);
    EXPECT_EQ(vm.items().size(), 3);
    EXPECT_EQ(vm.displayedModel()->count(), 3);
    // page() is the page to ask for next, not the one shown: after page 1 has arrived it is 2.
    EXPECT_EQ(vm.page(), 2);
    EXPECT_TRUE(vm.hasMore());
    EXPECT_FALSE(vm.isLoading());
    EXPECT_TRUE(vm.error().isEmpty());
    // Two changes, on and off, cover the whole load. Categories and page do not make the flag
    // flicker separately.
    EXPECT_EQ(loading.count(), 2);
    const auto requests = svc.requests("GET", appsPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(queryValue(requests[0], "page"), "1");
    EXPECT_EQ(queryValue(svc.requests("GET", "/categories").value(0), "type"), "apps");

    // Shown again: nothing is asked for.
    runTask(vm.loadAsync(false, false));
    EXPECT_EQ(count(appsPath), 1);
    EXPECT_EQ(count("/categories"), 1);
}

TEST_F(AppListViewModelTest, PagingEndsByMetaOrByAnEmptyPage) {
    struct Case {
        const char *name;
        QByteArray body;
        bool hasMore;
    };
    // The cases differ in what the answer to page 1 says about itself. Without a current page, the
    // requested page 1 is compared with last page 1, and paging ends. Without a last page there is
    // nothing to compare with, so paging goes on. An empty page ends it even though its meta says
    // page 1 of 5.
    const QList<Case> cases = {
        {"current page reaches last page", page(items(1, 2), 3, 3), false},
        {"no current page: the requested page counts", page(items(1, 2), std::nullopt, 1), false},
        {"current page before last page", page(items(1, 2), 1, 2), true},
        {"meta without last page", page(items(1, 2), std::nullopt, std::nullopt, 40), true},
        {"no meta", page(items(1, 2)), true},
        {"empty page", page({}, 1, 5), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts and scripts start afresh for each case; otherwise the check for a single request
        // below would also count the earlier cases.
        svc.reset();
        svc.script("GET /categories", ok(categoriesBody()));
        svc.script("GET " + appsPath, ok(c.body));
        AppListViewModel vm(ContentType::apps, client());
        runTask(vm.loadAsync(false, false));
        EXPECT_EQ(vm.hasMore(), c.hasMore);
        // The number advances from the page that was requested, not from the answer's meta: the
        // first case reports current page 3 and the next page is still 2.
        EXPECT_EQ(vm.page(), 2);
        EXPECT_TRUE(vm.error().isEmpty());
        // Once exhausted, even a forced load asks for nothing more.
        if (!c.hasMore) {
            runTask(vm.loadAsync(false, true));
            EXPECT_EQ(count(appsPath), 1);
        }
    }
}

TEST_F(AppListViewModelTest, FailedPageKeepsEntriesAndIsAskedForAgain) {
    svc.script("GET /categories", ok(categoriesBody()));
    svc.script("GET " + appsPath,
               {ok(page(items(1, 20), 1, 3)), failure(500), malformed(), ok(page(items(21, 20), 2, 3))});
    AppListViewModel vm(ContentType::apps, client());
    runTask(vm.loadAsync(false, false));
    // Taken by value, as the list behind items() changes later. Failed pages add nothing, so this
    // entry stays the last row and can trigger each retry.
    const SoftwareItem last = vm.items().last();

    runTask(vm.loadMoreIfNeededAsync(last));
    EXPECT_EQ(vm.error(), "خطای سرور. لطفاً بعداً تلاش کنید.");
    EXPECT_EQ(vm.items().size(), 20);
    // The number must not move on after a failure, or the retry would skip entries 21 to 40.
    EXPECT_EQ(vm.page(), 2);
    EXPECT_FALSE(vm.isLoadingMore());

    runTask(vm.loadMoreIfNeededAsync(last));
    // The newer failure replaces the earlier text: an unreadable answer has a message different
    // from that of a server error.
    EXPECT_EQ(vm.error(), "پاسخ سرور قابل پردازش نبود.");

    runTask(vm.loadMoreIfNeededAsync(last));
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_EQ(vm.items().size(), 40);
    EXPECT_EQ(vm.page(), 3);
    const auto requests = svc.requests("GET", appsPath);
    ASSERT_EQ(requests.size(), 4);
    // Request 0 was for page 1. The three after it, two failed and one successful, all ask for
    // page 2.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(queryValue(requests[i], "page"), "2");
}

TEST_F(AppListViewModelTest, OnlyTheLastSixRowsAskForTheNextPage) {
    svc.script("GET /categories", ok(categoriesBody()));
    svc.script("GET " + appsPath, ok(page(items(1, 20), 1, 9)));
    AppListViewModel vm(ContentType::apps, client());
    runTask(vm.loadAsync(false, false));

    // Row 13 (from 0) does not start a page; an entry not in the list neither.
    runTask(vm.loadMoreIfNeededAsync(vm.items().at(13)));
    SoftwareItem stranger;
    stranger.id = 99;
    stranger.slug = "app-99";
    runTask(vm.loadMoreIfNeededAsync(stranger));
    EXPECT_EQ(count(appsPath), 1);

    svc.script("GET " + appsPath, ok(page(items(21, 20), 2, 9)));
    // With 20 rows the last six are indexes 14 to 19, so 14 is the first that starts a page and 13
    // is just outside.
    runTask(vm.loadMoreIfNeededAsync(vm.items().at(14)));
    EXPECT_EQ(count(appsPath), 2);
    EXPECT_EQ(vm.items().size(), 40);

    // Every row of a short list starts the next page.
    svc.reset();
    svc.script("GET /categories", ok(categoriesBody()));
    svc.script("GET " + appsPath, {ok(page(items(1, 5), 1, 9)), ok(page(items(6, 5), 2, 9))});
    AppListViewModel small(ContentType::apps, client());
    runTask(small.loadAsync(false, false));
    // Five rows are fewer than six, so even index 0 is among the last six.
    runTask(small.loadMoreIfNeededAsync(small.items().first()));
    EXPECT_EQ(small.items().size(), 10);
}

TEST_F(AppListViewModelTest, SecondLoadMoreWhileOneRunsSendsNothing) {
    svc.script("GET /categories", ok(categoriesBody()));
    // The delay leaves page 2 running while the second call is made.
    svc.script("GET " + appsPath, {ok(page(items(1, 5), 1, 9)), ok(page(items(6, 5), 2, 9), 300)});
    AppListViewModel vm(ContentType::apps, client());
    runTask(vm.loadAsync(false, false));

    // The row is named by id and slug here; app-5 is the last of the five entries loaded. Both
    // loading flags are already set when the call returns.
    vm.loadMoreIfNeeded(5, "app-5");
    EXPECT_TRUE(vm.isLoadingMore());
    EXPECT_TRUE(vm.isLoading());
    vm.loadMoreIfNeeded(5, "app-5");
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoadingMore(); }));
    EXPECT_EQ(count(appsPath), 2);
    EXPECT_EQ(vm.items().size(), 10);
}

TEST_F(AppListViewModelTest, CategoryChangeReloadsAndDropsTheAnswerItOvertook) {
    svc.script("GET /categories", ok(categoriesBody()));
    // Page 2 takes 400 and the category page 100, so the overtaken answer would arrive last. If it
    // were taken, App 21 and those after it would join the category's three entries.
    svc.script("GET " + appsPath, {ok(page(items(1, 20), 1, 9)), ok(page(items(21, 20), 2, 9), 400)});
    svc.script("GET /categories/utilities", ok(page(items(100, 3), 1, 1), 100));
    AppListViewModel vm(ContentType::apps, client());
    runTask(vm.loadAsync(false, false));

    // Page 2 of the whole list is under way when the user picks a category.
    vm.loadMoreIfNeeded(20, "app-20");
    // Waits until page 2 has really been sent; otherwise the category change would have nothing to
    // overtake.
    ASSERT_TRUE(waitUntil([&] { return count(appsPath) == 2; }));
    vm.chooseCategory(vm.categoriesModel()->get(0));
    EXPECT_EQ(vm.selectedCategory()->id, 7);
    // The old entries go and the page number returns to 1 at once, before the category's answer
    // arrives, so entries of two lists are never shown together here.
    EXPECT_TRUE(vm.items().isEmpty());
    EXPECT_EQ(vm.page(), 1);
    EXPECT_TRUE(vm.isLoading());

    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading() && !vm.isLoadingMore(); }));
    ASSERT_TRUE(settled()); // the overtaken page has come back or been aborted
    EXPECT_EQ(titles(vm.items()), (QStringList{"App 100", "App 101", "App 102"}));
    EXPECT_EQ(vm.page(), 2);
    EXPECT_FALSE(vm.hasMore());
    EXPECT_EQ(queryValue(svc.requests("GET", "/categories/utilities").value(0), "page"), "1");

    // The same category again, by another copy: nothing at all.
    QSignalSpy selected(&vm, &AppListViewModel::selectedCategoryChanged);
    vm.selectCategory(category(7, "utilities"));
    // A reselection is recognised even though the copy lacks the name, so there is neither a
    // signal nor a request.
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(count("/categories/utilities"), 1);

    // Back to all categories: the whole list from page 1.
    svc.script("GET " + appsPath, ok(page(items(1, 2), 1, 1)));
    vm.selectCategory(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }));
    EXPECT_EQ(vm.items().size(), 2);
    EXPECT_EQ(queryValue(svc.requests("GET", appsPath).last(), "page"), "1");
}

TEST_F(AppListViewModelTest, ReloadStartsOverAndKeepsTheErrorUntilAPageArrives) {
    svc.script("GET /categories", ok(categoriesBody()));
    svc.script("GET " + appsPath, {failure(503), ok(page(items(1, 4), 1, 1), 200)});
    AppListViewModel vm(ContentType::apps, client());
    runTask(vm.loadAsync(false, false));
    EXPECT_FALSE(vm.error().isEmpty());

    // While the reload runs, an ordinary load is held back and the error stays.
    vm.load(true, true);
    // The error of the failed first load is still there while the reload runs; it goes once a page
    // has arrived.
    EXPECT_TRUE(vm.isLoading());
    EXPECT_FALSE(vm.error().isEmpty());
    runTask(vm.loadAsync(true, false));
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }));
    // The failed load and the reload make two. The call made in between returned without sending
    // anything.
    EXPECT_EQ(count(appsPath), 2);
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_EQ(vm.items().size(), 4);
    // The categories arrived with the first load although its page failed, and the reload does not
    // fetch them again.
    EXPECT_EQ(count("/categories"), 1);
}

TEST_F(AppListViewModelTest, CancelledRequestOnlyEndsLoading) {
    svc.script("GET /categories", ok(categoriesBody()));
    // The first answer comes long after the wait below gives up: only the cancel can end loading.
    svc.script("GET " + appsPath, {ok(page(items(1, 3), 1, 2), 60000), ok(page(items(1, 3), 1, 2))});
    AppListViewModel vm(ContentType::apps, client());
    vm.load();
    ASSERT_TRUE(waitUntil([&] { return count(appsPath) == 1; }));
    vm.cancel();
    // This limit of 10000 is far below the 60000 the answer takes, so the wait can succeed only
    // through the cancel.
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }, 10000));
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_TRUE(vm.items().isEmpty());
    // A cancelled page counts as never loaded, so the next load asks for page 1 again.
    EXPECT_EQ(vm.page(), 1);

    runTask(vm.loadAsync(false, false));
    EXPECT_EQ(queryValue(svc.requests("GET", appsPath).last(), "page"), "1");
    EXPECT_EQ(vm.items().size(), 3);
}

TEST_F(AppListViewModelTest, FailedCategoriesAreAskedForAtTheNextLoad) {
    svc.script("GET /categories", {failure(500), ok(categoriesBody())});
    svc.script("GET " + appsPath, {ok(page(items(1, 20), 1, 3)), ok(page(items(21, 20), 2, 3))});
    AppListViewModel vm(ContentType::apps, client());
    runTask(vm.loadAsync(false, false));
    EXPECT_TRUE(vm.categoryList().isEmpty());
    // A categories failure is not reported as an error, since the entries themselves have arrived
    // and can be shown.
    EXPECT_TRUE(vm.error().isEmpty());
    EXPECT_EQ(vm.items().size(), 20);

    // The missing categories are fetched along with page 2, so loading a further page is enough to
    // retry them.
    runTask(vm.loadMoreIfNeededAsync(vm.items().last()));
    EXPECT_EQ(vm.categoryList().size(), 2);
    EXPECT_EQ(count("/categories"), 2);
}

TEST_F(AppListViewModelTest, SortOrdersArrangeWhatIsShownOnly) {
    // Two entries share the title A, with ids 3 and 5. The titles alone could not show whether a
    // sort keeps their order, so the ids are compared as well.
    QJsonArray data{item(1, "B", std::nullopt, true), item(2, "C", std::nullopt, false),
                    item(3, "A", std::nullopt, true), item(4, "D"), item(5, "A", std::nullopt, true)};
    svc.script("GET /categories", ok(categoriesBody()));
    svc.script("GET " + appsPath, ok(page(data, 1, 1)));
    AppListViewModel vm(ContentType::apps, client());
    runTask(vm.loadAsync(false, false));

    vm.setSortOrder(AppListViewModel::SortOrder::Featured);
    EXPECT_EQ(titles(vm.displayed()), (QStringList{"A", "A", "B", "C", "D"}));
    // Equal titles keep the service's order.
    EXPECT_EQ(vm.displayed().at(0).id, 3);
    EXPECT_EQ(vm.displayedModel()->get(1).value("id").toLongLong(), 5);

    vm.setSortOrder(AppListViewModel::SortOrder::Alphabetical);
    EXPECT_EQ(titles(vm.displayed()), (QStringList{"A", "A", "B", "C", "D"}));
    EXPECT_EQ(vm.displayed().at(0).id, 3);

    vm.setSortOrder(AppListViewModel::SortOrder::Newest);
    // This is the order the service sent. It can come back after two other sorts only because they
    // left the loaded entries untouched.
    EXPECT_EQ(titles(vm.displayed()), (QStringList{"B", "C", "A", "D", "A"}));
    EXPECT_EQ(vm.displayedModel()->get(0).value("title").toString(), "B");
}

TEST_F(AppListViewModelTest, SortOrderNamesAndLabels) {
    EXPECT_EQ(AppListViewModel::sortOrderFromRawValue(u"featured"), AppListViewModel::SortOrder::Featured);
    // Raw names are matched case-sensitively, and an unknown one gives no value instead of a
    // default order.
    EXPECT_EQ(AppListViewModel::sortOrderFromRawValue(u"Featured"), std::nullopt);
    EXPECT_EQ(AppListViewModel::sortOrderLabel(AppListViewModel::SortOrder::Newest), "جدید‌ترین");
    EXPECT_EQ(AppListViewModel::sortOrderLabel(AppListViewModel::SortOrder::Alphabetical), "بر اساس نام");
}

} // namespace
