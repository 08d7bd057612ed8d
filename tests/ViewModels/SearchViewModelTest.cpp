#include "ViewModels/SearchViewModel.h"

#include "Services/SearchService.h"

#include "ViewModelTestSupport.h"

#include <QScopeGuard>
#include <QSignalSpy>

using namespace vmtest;

namespace {

QByteArray hits(const QString &prefix, int count, std::optional<int> current = 1,
                std::optional<int> last = 1) {
    QJsonArray data;
    for (int i = 1; i <= count; ++i)
        data.append(QJsonObject{{"title", prefix + QString::number(i)},
                                {"slug", prefix + QString::number(i)},
                                {"post_type", "apps"}});
    return page(data, current, last);
}

class SearchViewModelTest : public ViewModelTest {
protected:
    void SetUp() override {
        ViewModelTest::SetUp();
        service = std::make_unique<SearchService>(client());
    }

    QStringList keywords() const {
        QStringList out;
        for (const RecordedRequest &r : svc.requests("GET", "/search"))
            out << queryValue(r, "keyword") + "#" + queryValue(r, "page");
        return out;
    }

    // Types the text and waits until the search it starts has been answered.
    void search(SearchViewModel &vm, const QString &text) {
        const qsizetype before = count("/search");
        vm.setQuery(text);
        ASSERT_TRUE(waitUntil([&] { return count("/search") > before; }));
        ASSERT_TRUE(waitUntil([&] { return vm.phase() != SearchViewModel::Phase::Loading; }));
    }

    std::unique_ptr<SearchService> service;
};

TEST(SearchCharacterCount, CountsWhatTheUserSeesAsCharacters) {
    const QList<std::pair<QString, int>> cases = {
        {"", 0},
        {"a", 1},
        {QStringLiteral("e\u0301"), 1},              // e with a combining accent
        {QStringLiteral("\U0001F1EE\U0001F1F7"), 1}, // a flag
        {QStringLiteral("سلام"), 4},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(SearchViewModel::characterCount(text), expected) << text.toStdString();
}

TEST_F(SearchViewModelTest, ShortQueriesStayIdleAndSendNothing) {
    SearchViewModel vm(*service);
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Idle);
    for (const QString &text :
         {QStringLiteral("  \n\t "), QStringLiteral(" a "), QStringLiteral("e\u0301")}) {
        vm.setQuery(text);
        EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Idle);
    }
    ASSERT_TRUE(waitUntil([&] { return !vm.isTypingPending(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(count("/search"), 0);
    EXPECT_TRUE(vm.results().isEmpty());
}

TEST_F(SearchViewModelTest, OneTrimmedSearchPerBurstOfTyping) {
    svc.script("GET /search", ok(hits("r", 3)));
    SearchViewModel vm(*service);
    vm.setQuery("f");
    vm.setQuery("fi");
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loading);
    vm.setQuery("fig");
    vm.setQuery("  fig  ");
    EXPECT_TRUE(vm.isTypingPending());
    EXPECT_EQ(count("/search"), 0);
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Loaded; }));
    EXPECT_EQ(keywords(), (QStringList{"fig#1"}));
    EXPECT_EQ(vm.resultsModel()->count(), 3);
    EXPECT_FALSE(vm.hasMore());

    // Spaces around the same keyword pass nothing on.
    vm.setQuery("fig \n");
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loaded);
    EXPECT_FALSE(vm.isTypingPending());
    ASSERT_TRUE(settled());
    EXPECT_EQ(count("/search"), 1);
}

TEST_F(SearchViewModelTest, ResultsStayWhileTheNextKeywordLoads) {
    svc.script("GET /search", {ok(hits("ab", 2)), ok(hits("abc", 1), 300)});
    SearchViewModel vm(*service);
    search(vm, "ab");
    ASSERT_EQ(vm.results().size(), 2);

    vm.setQuery("abc");
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loading);
    EXPECT_EQ(vm.results().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Loaded; }));
    EXPECT_EQ(vm.results().size(), 1);
    EXPECT_EQ(vm.loadedKeyword(), "abc");

    // A letter typed and deleted within the pause: loading until the shorter
    // keyword's one search answers (from the service's cache here).
    vm.setQuery("abcd");
    vm.setQuery("abc");
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loading);
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Loaded; }));
    EXPECT_EQ(keywords(), (QStringList{"ab#1", "abc#1"}));
}

TEST_F(SearchViewModelTest, AnswersAndFailuresForAnOlderQueryAreDropped) {
    svc.script("GET /search", {ok(hits("old", 2), 400), failure(500, 400), ok(hits("new", 1))});
    SearchViewModel vm(*service);
    vm.setQuery("old");
    ASSERT_TRUE(waitUntil([&] { return count("/search") == 1; }));
    vm.setQuery("older");
    ASSERT_TRUE(waitUntil([&] { return count("/search") == 2; }));
    vm.setQuery("newer");
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Loaded; }));
    ASSERT_TRUE(settled()); // the older answer and failure have come back
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loaded);
    ASSERT_EQ(vm.results().size(), 1);
    EXPECT_EQ(vm.results().first().title, "new1");

    // Back to a short query: idle, and a late answer cannot bring results back.
    svc.script("GET /search", ok(hits("late", 2), 300));
    vm.setQuery("late");
    ASSERT_TRUE(waitUntil([&] { return count("/search") == 4; }));
    vm.setQuery("l");
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Idle);
    ASSERT_TRUE(waitUntil([&] { return !vm.isTypingPending(); }));
    ASSERT_TRUE(settled()); // the late answer has come back
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Idle);
    EXPECT_TRUE(vm.results().isEmpty());
}

TEST_F(SearchViewModelTest, FailureForAKeywordNoLongerTypedChangesNothing) {
    // Each failure arrives while the newer keyword still waits for its pause to end: the pause
    // is held open until the failure has been handled, then let go.
    constexpr int heldOpen = 60000;
    svc.script("GET /search",
               {failure(500, 200), ok(hits("abc", 2, 1, 3)), failure(500, 200), ok(hits("x", 1))});
    SearchViewModel vm(*service);
    vm.setQuery("ab");
    ASSERT_TRUE(waitUntil([&] { return count("/search") == 1; }));
    vm.setDebounceInterval(heldOpen);
    vm.setQuery("abc");
    ASSERT_TRUE(settled()); // the failure for "ab" has come back
    EXPECT_EQ(count("/search"), 1);
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loading);
    EXPECT_TRUE(vm.isTypingPending());
    vm.setDebounceInterval(SearchViewModel::debounceMillis);
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Loaded; }));
    ASSERT_TRUE(vm.hasMore());

    // A next page of "abc" fails after the user moved on to "xy".
    vm.loadMoreIfNeeded(vm.results().last().id());
    ASSERT_TRUE(waitUntil([&] { return count("/search") == 3; }));
    vm.setDebounceInterval(heldOpen);
    vm.setQuery("xy");
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoadingMore(); }));
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loading);
    EXPECT_TRUE(vm.isTypingPending());
    vm.setDebounceInterval(SearchViewModel::debounceMillis);
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Loaded; }));
    EXPECT_EQ(vm.results().size(), 1);
}

TEST_F(SearchViewModelTest, PagesOnlyFromTheLastRowOneAtATime) {
    svc.script("GET /search", {ok(hits("p", 3, 1, 3)), ok(hits("q", 2, 2, 3), 300), ok(page({}, 3, 3))});
    SearchViewModel vm(*service);
    search(vm, "page");
    ASSERT_TRUE(vm.hasMore());

    runTask(vm.loadMoreIfNeededAsync(vm.results().first()));
    EXPECT_EQ(count("/search"), 1);
    vm.loadMoreIfNeeded(vm.results().last().id());
    EXPECT_TRUE(vm.isLoadingMore());
    vm.loadMoreIfNeeded(vm.results().last().id());
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoadingMore(); }));
    EXPECT_EQ(vm.results().size(), 5);
    EXPECT_TRUE(vm.hasMore());

    // An appended page without items keeps the phase loaded, with its own flag.
    runTask(vm.loadMoreIfNeededAsync(vm.results().last()));
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loaded);
    EXPECT_FALSE(vm.hasMore());
    EXPECT_EQ(vm.results().size(), 5);
    EXPECT_EQ(keywords(), (QStringList{"page#1", "page#2", "page#3"}));

    runTask(vm.loadMoreIfNeededAsync(vm.results().last()));
    EXPECT_EQ(count("/search"), 3);
}

TEST_F(SearchViewModelTest, FailedNextPageOnlyStopsPaging) {
    svc.script("GET /search", {ok(hits("p", 3, 1, 5)), malformed()});
    SearchViewModel vm(*service);
    search(vm, "page");
    runTask(vm.loadMoreIfNeededAsync(vm.results().last()));
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loaded);
    EXPECT_FALSE(vm.hasMore());
    EXPECT_EQ(vm.results().size(), 3);
    EXPECT_TRUE(vm.errorText().isEmpty());
}

TEST_F(SearchViewModelTest, FailedFirstPageShowsTheErrorAndRetrySearchesAgain) {
    svc.script("GET /search", {ok(hits("a", 2)), failure(500), ok(page({}), 300)});
    SearchViewModel vm(*service);
    search(vm, "ab");
    search(vm, "abc");
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Error);
    EXPECT_EQ(vm.errorText(), "خطای سرور. لطفاً بعداً تلاش کنید.");
    EXPECT_EQ(vm.results().size(), 2);

    vm.retry();
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Error);
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Empty; }));
    EXPECT_TRUE(vm.results().isEmpty());
    EXPECT_EQ(keywords(), (QStringList{"ab#1", "abc#1", "abc#1"}));

    vm.setQuery("a");
    vm.retry();
    ASSERT_TRUE(waitUntil([&] { return !vm.isTypingPending(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(count("/search"), 3);
}

// A search that waits on a service the network monitor says cannot be answering says so (the
// overlay shows the connection placeholder in place of its spinner); once the monitor says online
// again it searches anew instead of waiting out the request's time-out.
TEST_F(SearchViewModelTest, AServiceAwayIsToldAndItsReturnSearchesAnew) {
    WatchedNetwork network(svc.baseUrl());
    ASSERT_TRUE(waitUntil([&] { return network.monitor->state() == NetworkMonitor::State::online; }));
    svc.script("GET /search", {Answer::held("search"), ok(hits("a", 2))});
    const auto release = qScopeGuard([&] { svc.release("search"); });
    SearchViewModel vm(*service);
    vm.setNetwork(network.monitor.get());
    vm.setQuery("ab");
    ASSERT_TRUE(waitUntil([&] { return count("/search") == 1; }));
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loading);
    EXPECT_FALSE(vm.serviceAway());

    QSignalSpy away(&vm, &SearchViewModel::serviceAwayChanged);
    network.path->report(false);
    EXPECT_TRUE(vm.serviceAway());
    EXPECT_EQ(away.size(), 1);
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loading);

    network.path->report(true);
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Loaded; }));
    EXPECT_FALSE(vm.serviceAway());
    EXPECT_EQ(vm.results().size(), 2);
    EXPECT_EQ(keywords(), (QStringList{"ab#1", "ab#1"}));

    // Nothing under way: the service going is no concern of the search's.
    network.path->report(false);
    EXPECT_FALSE(vm.serviceAway());
}

// A search whose call failed while the service was away (it waited out its time-out on a service
// that held it) is searched again by itself once the monitor says online, showing its loading
// state meanwhile, as the pages load again by themselves; a search that failed while the service
// answered waits for the retry.
TEST_F(SearchViewModelTest, ASearchThatFailedWhileTheServiceWasAwayIsSearchedAgainOnItsReturn) {
    WatchedNetwork network(svc.baseUrl());
    ASSERT_TRUE(waitUntil([&] { return network.monitor->state() == NetworkMonitor::State::online; }));
    svc.script("GET /search", {failure(500), ok(hits("a", 2), 300)});
    SearchViewModel vm(*service);
    vm.setNetwork(network.monitor.get());
    search(vm, "ab");
    ASSERT_EQ(vm.phase(), SearchViewModel::Phase::Error);

    network.path->report(false);
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Error);
    network.path->report(true);
    ASSERT_TRUE(waitUntil([&] { return count("/search") == 2; }));
    EXPECT_EQ(vm.phase(), SearchViewModel::Phase::Loading);
    ASSERT_TRUE(waitUntil([&] { return vm.phase() == SearchViewModel::Phase::Loaded; }));
    EXPECT_EQ(vm.results().size(), 2);
    EXPECT_EQ(keywords(), (QStringList{"ab#1", "ab#1"}));
}

TEST_F(SearchViewModelTest, ServiceCanBeGivenFromQml) {
    svc.script("GET /search", ok(hits("r", 1)));
    SearchViewModel vm;
    vm.setServiceObject(service.get());
    EXPECT_EQ(vm.serviceObject(), service.get());
    search(vm, "qml");
    EXPECT_EQ(vm.resultsModel()->get(0).value("id").toString(), "apps-r1");
}

} // namespace
