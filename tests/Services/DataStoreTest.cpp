/*
 * Checks the bounded, least-recently-used caches behind the detail view models and the search
 * results. The store tests ask for models by slug and read the order lists, whose last entry is
 * the one used most recently. The search tests that fetch start a local service, point APIConfig
 * at it and script an answer before each search expected to reach it. They then count the requests
 * received to tell a cached result from a fetched one. The paging rule is checked on hand-built
 * answers, with no service at all.
 */
#include "Services/DataStore.h"
#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Services/SearchService.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

QString slug(int i) {
    return QStringLiteral("s%1").arg(i);
}

// With no meta given, the key is left out of the body altogether rather than sent as null.
Answer hits(int count, std::optional<QJsonObject> meta) {
    QJsonArray data;
    for (int i = 0; i < count; ++i)
        data.append(QJsonObject{
            {"title", QStringLiteral("Hit %1").arg(i)}, {"slug", slug(i)}, {"post_type", "apps"}});
    QJsonObject body{{"data", data}};
    if (meta)
        body.insert("meta", *meta);
    return Answer::withStatus(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Counts what reached the service, so a number that stays the same after a search means the cache
// answered.
int searches(const StandInService &svc) {
    return int(svc.requests("GET", "/search").size());
}

} // namespace

TEST(DataStore, CollectionCacheKeepsTheThirtyUsedLast) {
    DataStore store(APIClient::shared());
    CollectionDetailViewModel *first = store.collection("a");
    // Together with "a" these 29 slugs fill the cache to exactly 30, so nothing has been dropped
    // yet.
    for (int i = 1; i <= 29; ++i)
        store.collection(slug(i));
    EXPECT_EQ(store.collection("a"), first); // a used again: now the most recent
    store.collection("new");
    EXPECT_EQ(store.collectionOrder().size(), 30);
    EXPECT_FALSE(store.collectionOrder().contains(slug(1))); // the second slug opened went
    EXPECT_TRUE(store.collectionOrder().contains("a"));
    EXPECT_EQ(store.collectionOrder().last(), QStringLiteral("new"));

    // Thirty-one distinct slugs: the first is dropped and comes back as a new model.
    DataStore fresh(APIClient::shared());
    for (int i = 0; i <= 30; ++i)
        fresh.collection(slug(i));
    EXPECT_EQ(fresh.collectionOrder().size(), 30);
    EXPECT_EQ(fresh.collectionOrder().first(), slug(1));
    // Asking for s0 again makes it the newest entry and pushes out s1, the oldest of s1 to s30.
    fresh.collection(slug(0));
    EXPECT_EQ(fresh.collectionOrder().last(), slug(0));
    EXPECT_FALSE(fresh.collectionOrder().contains(slug(1)));
}

TEST(DataStore, CreatorAndCollectionCachesAreIndependent) {
    DataStore store(APIClient::shared());
    CreatorDetailViewModel *creator = store.creator("same");
    EXPECT_EQ(store.creator("same"), creator);
    EXPECT_EQ(store.creatorOrder(), QStringList{"same"});
    // The two model types are unrelated pointers, so both are cast to QObject to be comparable.
    EXPECT_NE(static_cast<QObject *>(store.collection("same")), static_cast<QObject *>(creator));
    // With "same", each cache reaches 30 entries; a limit shared by both would have dropped some
    // of these 60.
    for (int i = 0; i < 29; ++i) {
        store.creator(slug(i));
        store.collection(slug(i));
    }
    EXPECT_EQ(store.creatorOrder().size(), 30);
    EXPECT_EQ(store.collectionOrder().size(), 30);
    EXPECT_NE(store.apps(), store.games());
    EXPECT_EQ(&store.search(), static_cast<SearchServicing *>(&store.searchService()));
}

TEST(SearchService, KeywordsShareACacheEntryAfterNormalising) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    APIConfig::setBaseURL(svc.baseUrl());
    SearchService search(APIClient::shared());

    ASSERT_TRUE(svc.script("GET /search", hits(2, QJsonObject{{"last_page", 3}})));
    const SearchPage first = runTask(search.search(QStringLiteral("  Final Cut\n"), 1));
    const SearchPage again = runTask(search.search(QStringLiteral("final cut"), 1));
    EXPECT_EQ(searches(svc), 1);
    EXPECT_EQ(first, again);
    EXPECT_EQ(again.keyword, QStringLiteral("final cut"));
    EXPECT_EQ(again.items.size(), 2);
    // Sent as first typed.
    EXPECT_EQ(
        QUrlQuery(svc.requests("GET", "/search")[0].query).queryItemValue("keyword", QUrl::FullyDecoded),
        QStringLiteral("  Final Cut\n"));

    // The same keyword would otherwise still be answered from the cache and the count would stay
    // at 1.
    search.invalidate();
    ASSERT_TRUE(svc.script("GET /search", hits(2, std::nullopt)));
    runTask(search.search(QStringLiteral("final cut"), 1));
    EXPECT_EQ(searches(svc), 2);
}

TEST(SearchService, MorePagesFollowThePagingBlock) {
    struct Case {
        int page;
        int count;
        std::optional<QJsonObject> meta;
        bool hasMore;
    };
    const QJsonObject lastIs3{{"last_page", 3}};
    const QJsonObject noLast{{"total", 100}};
    // A last_page of 3 gives more after pages 1 and 2 but not 3. With only a total, 20 rows on
    // page 2 mean more, while an empty page 3 ends the list despite the total of 100. Without a
    // paging block, even 20 rows mean no more.
    for (const Case &c :
         {Case{1, 5, lastIs3, true}, Case{2, 5, lastIs3, true}, Case{3, 5, lastIs3, false},
          Case{1, 20, std::nullopt, false}, Case{2, 20, noLast, true}, Case{3, 0, noLast, false}}) {
        PaginatedCollection<SearchResult> answer;
        answer.data.resize(c.count);
        if (c.meta)
            answer.meta = PaginationMeta::fromJson(*c.meta);
        EXPECT_EQ(SearchService::hasMore(answer, c.page), c.hasMore) << c.page << " " << c.count;
    }
}

TEST(SearchService, KeepsTwentyKeywordsAndFailuresCacheNothing) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    APIConfig::setBaseURL(svc.baseUrl());
    SearchService search(APIClient::shared());
    auto find = [&](const QString &keyword) {
        // A failed ASSERT returns from this lambda only, not from the test, and it compiles only
        // because the lambda returns void.
        ASSERT_TRUE(svc.script("GET /search", hits(1, std::nullopt)));
        runTask(search.search(keyword, 1));
    };
    for (int i = 0; i < 20; ++i)
        find(slug(i));
    runTask(search.search(slug(0), 1)); // answered from the cache: now the most recent
    EXPECT_EQ(searches(svc), 20);
    // The twenty-first keyword drops s1, since the repeated search moved s0 away from the oldest
    // place.
    find("k20");
    EXPECT_EQ(search.keywordOrder().size(), 20);
    EXPECT_FALSE(search.keywordOrder().contains(slug(1)));
    EXPECT_TRUE(search.keywordOrder().contains(slug(0)));

    ASSERT_TRUE(svc.script("GET /search", Answer::withStatus(500, "{}")));
    EXPECT_THROW(runTask(search.search("broken", 1)), APIError);
    EXPECT_FALSE(search.keywordOrder().contains("broken"));
    // The failed search left the order as it was, with the last successful keyword still newest.
    EXPECT_EQ(search.keywordOrder().last(), QStringLiteral("k20"));
}
