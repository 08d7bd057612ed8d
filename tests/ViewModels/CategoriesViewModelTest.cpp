#include "ViewModels/CategoriesViewModel.h"

#include "ViewModelTestSupport.h"

using namespace vmtest;

namespace {

QByteArray categoriesBody(const QString &prefix, int count) {
    QJsonArray data;
    for (int i = 1; i <= count; ++i)
        data.append(QJsonObject{
            {"id", i}, {"name", prefix + QString::number(i)}, {"slug", prefix + QString::number(i)}});
    return page(data, 1, 1);
}

// Both types share one path: scripted answers go out in the order the two
// requests arrive, so the tests give both requests of a load the same outcome.
class CategoriesViewModelTest : public ViewModelTest {
protected:
    QStringList typesAsked() const {
        QStringList out;
        for (const RecordedRequest &r : svc.requests("GET", "/categories"))
            out << queryValue(r, "type");
        return out;
    }
};

TEST_F(CategoriesViewModelTest, LoadsBothListsAndAsksAgainOnlyWhileOneIsEmpty) {
    svc.script("GET /categories", {ok(categoriesBody("a", 3)), ok(categoriesBody("a", 3))});
    CategoriesViewModel vm(client());
    runTask(vm.loadAsync(false));
    EXPECT_EQ(vm.apps().size() + vm.games().size(), 6);
    EXPECT_EQ(vm.appsModel()->count(), 3);
    EXPECT_EQ(vm.gamesModel()->count(), 3);
    QStringList types = typesAsked();
    types.sort();
    EXPECT_EQ(types, (QStringList{"apps", "games"}));
    EXPECT_FALSE(vm.isLoading());

    runTask(vm.loadAsync(false));
    EXPECT_EQ(count("/categories"), 2);

    // One list answered empty: an unforced load asks for both again.
    svc.script("GET /categories",
               {ok(page({})), ok(page({})), ok(categoriesBody("b", 1)), ok(categoriesBody("b", 1))});
    runTask(vm.loadAsync(true));
    runTask(vm.loadAsync(false));
    EXPECT_EQ(count("/categories"), 6);
}

TEST_F(CategoriesViewModelTest, FailedRequestKeepsTheListItShowed) {
    svc.script("GET /categories", {ok(categoriesBody("a", 2)), ok(categoriesBody("a", 2))});
    CategoriesViewModel vm(client());
    runTask(vm.loadAsync(false));
    ASSERT_EQ(vm.apps().size(), 2);
    ASSERT_EQ(vm.games().size(), 2);

    svc.script("GET /categories", {failure(500), malformed()});
    runTask(vm.loadAsync(true));
    EXPECT_EQ(vm.apps().size(), 2);
    EXPECT_EQ(vm.games().size(), 2);
    EXPECT_FALSE(vm.isLoading());

    // Nothing shown and both failing: both stay empty and the next showing tries again.
    svc.reset();
    svc.script("GET /categories",
               {failure(500), failure(500), ok(categoriesBody("c", 1)), ok(categoriesBody("c", 1))});
    CategoriesViewModel fresh(client());
    runTask(fresh.loadAsync(false));
    EXPECT_TRUE(fresh.apps().isEmpty());
    EXPECT_TRUE(fresh.games().isEmpty());
    EXPECT_FALSE(fresh.isLoading());
    runTask(fresh.loadAsync(false));
    EXPECT_EQ(fresh.apps().size(), 1);
}

TEST_F(CategoriesViewModelTest, ALoadThatLeavesAListEmptyHasFailed) {
    // The service is down: the screen must not wait on placeholders that shimmer forever.
    svc.script("GET /categories", {failure(500), ok(categoriesBody("g", 2))});
    CategoriesViewModel vm(client());
    runTask(vm.loadAsync(false));
    EXPECT_TRUE(vm.failed());
    EXPECT_FALSE(vm.isLoading());

    // Both lists come: no failure.
    svc.script("GET /categories", {ok(categoriesBody("a", 1)), ok(categoriesBody("a", 1))});
    runTask(vm.loadAsync(true));
    EXPECT_FALSE(vm.failed());

    // A failure that leaves a shown list as it was is nothing to show.
    svc.script("GET /categories", {failure(500), malformed()});
    runTask(vm.loadAsync(true));
    EXPECT_FALSE(vm.failed());
    EXPECT_EQ(vm.apps().size(), 1);

    // The screen went away: an aborted load is no failure either.
    CategoriesViewModel fresh(client());
    svc.script("GET /categories", {ok(categoriesBody("c", 1), 300), ok(categoriesBody("c", 1), 300)});
    fresh.load(false);
    fresh.cancel();
    ASSERT_TRUE(waitUntil([&] { return !fresh.isLoading(); }));
    EXPECT_TRUE(fresh.apps().isEmpty());
    EXPECT_FALSE(fresh.failed());
}

// The service took both calls and does not answer them: a reload (the placeholder's retry) does
// not wait for them, and the load given up ends without a trace.
TEST_F(CategoriesViewModelTest, AReloadGivesUpALoadThatWaitsAndLoadsAtOnce) {
    svc.script("GET /categories", {Answer::held("categories"), Answer::held("categories"),
                                   ok(categoriesBody("a", 2)), ok(categoriesBody("a", 2))});
    CategoriesViewModel vm(client());
    vm.load(false);
    ASSERT_TRUE(waitUntil([&] { return svc.counter("held:categories") == 2; }));

    runTask(vm.reloadAsync());
    EXPECT_EQ(vm.apps().size(), 2);
    EXPECT_EQ(vm.games().size(), 2);
    ASSERT_TRUE(settled()); // the calls given up have come back
    EXPECT_FALSE(vm.isLoading());
    EXPECT_FALSE(vm.failed());
    svc.release("categories");
}

TEST_F(CategoriesViewModelTest, ForcedLoadWhileOneRunsIsDropped) {
    svc.script("GET /categories", {ok(categoriesBody("a", 2), 300), ok(categoriesBody("a", 2), 300)});
    CategoriesViewModel vm(client());
    vm.load(false);
    EXPECT_TRUE(vm.isLoading());
    runTask(vm.loadAsync(true));
    EXPECT_TRUE(vm.isLoading()); // it returned without waiting for the running load
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading(); }));
    EXPECT_EQ(count("/categories"), 2);
}

} // namespace
