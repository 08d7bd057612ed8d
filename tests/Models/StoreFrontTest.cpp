/*
 * Pins down how store-front records are read from JSON, above all which types forgive bad input
 * and which refuse it. Text goes in through decodeJson or through a type's own fromJson fed by the
 * json helper, and either result can be empty, so it is checked before use wherever a refusal is
 * possible. Strict types turn one wrong field into a refusal; lenient ones turn it into an absent
 * or default field. The remaining checks cover identity: which fields count when two records are
 * compared, hashed or given an id.
 */
#include "JsonHelpers.h"

#include "Models/Content.h"
#include "Models/Editorial.h"
#include "Models/Notification.h"
#include "Models/Slider.h"

#include <QSet>

// A missing group and a null one both give an absent group, so a caller has to test each group
// before reading a list from it.
TEST(DiscoverResponse, GroupsAreOptionalButAnythingMalformedFailsTheAnswer) {
    const auto empty = decodeJson<DiscoverResponse>("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->applications || empty->games || empty->collections || empty->articles ||
                 empty->news || empty->videos);

    // A group object stays present even when its only list is null: applications is set while its
    // newItems is not.
    const auto partial = decodeJson<DiscoverResponse>(R"({"applications": {"new": null}, "games": null})");
    ASSERT_TRUE(partial);
    ASSERT_TRUE(partial->applications);
    EXPECT_FALSE(partial->applications->newItems);
    EXPECT_FALSE(partial->games);

    // Ids may be numbers or numeric text, so "2" becomes 2, and posts_count is what fills
    // appCount. The empty news list stays a present, empty list, distinct from an absent one.
    const auto full = decodeJson<DiscoverResponse>(R"({
        "applications": {"new": [{"id": 1}], "trending": [], "most_downloaded": [{"id": "2"}]},
        "collections": {"featured": [{"id": 5, "posts_count": 3}]},
        "articles": {"new": [{"id": 7, "title": "a"}]},
        "news": {"new": []},
        "videos": {"new": [{"id": 9, "views": 10}]}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->applications->newItems->at(0).id, 1);
    EXPECT_EQ(full->applications->mostDownloaded->at(0).id, 2);
    EXPECT_EQ(full->collections->featured->at(0).appCount, 3);
    EXPECT_EQ(full->articles->newItems->at(0).title, "a");
    EXPECT_TRUE(full->news->newItems->isEmpty());
    EXPECT_EQ(full->videos->newItems->at(0).views, 10);

    // One wrong element refuses the whole answer, such as the 2 that follows a good record in
    // trending. A container of the wrong JSON type does the same: [] for a group, {} for a list.
    for (const char *bad :
         {R"({"games": []})", R"({"applications": {"trending": [{"id": 1}, 2]}})",
          R"({"applications": {"new": {}}})", R"({"videos": {"new": [null]}})", R"({"collections": 1})"})
        EXPECT_FALSE(decodeJson<DiscoverResponse>(bad)) << bad;
}

// Here newItems is a plain list, not an optional one, so a present group has no way to say that
// its list is missing and the decode fails instead. An absent group and an empty list are both
// accepted.
TEST(HomeResponse, GroupsNeedTheirNewList) {
    EXPECT_FALSE(decodeJson<HomeResponse>(R"({"applications": {}})"));
    EXPECT_FALSE(decodeJson<HomeResponse>(R"({"applications": {"new": null}})"));
    const auto home = decodeJson<HomeResponse>(R"({"games": {"new": []}})");
    ASSERT_TRUE(home);
    EXPECT_FALSE(home->applications);
    ASSERT_TRUE(home->games);
    EXPECT_TRUE(home->games->newItems.isEmpty());
}

TEST(SliderItem, DecodesLenientlyWithAFlexibleOverlay) {
    const auto empty = SliderItem::fromJson(json("{}"));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->title || empty->text || empty->url || empty->textColor || empty->buttonText ||
                 empty->logo);
    // QString() compares equal to any empty text, so these two checks do not tell null text from
    // empty text. The id is taken from the background image, which means slides without an image
    // share the empty id.
    EXPECT_EQ(empty->backgroundImage, QString());
    EXPECT_EQ(empty->id(), QString());
    EXPECT_FALSE(empty->overlay);

    // A boolean or a whole number sets the overlay: 2 gives true, 0 gives false. Text, null and
    // the fraction 1.5 give false without refusing the slide.
    const struct {
        const char *value;
        bool overlay;
    } cases[] = {{"true", true},      {"2", true},     {"0", false},
                 {"\"true\"", false}, {"null", false}, {"1.5", false}};
    for (const auto &c : cases)
        EXPECT_EQ(
            SliderItem::fromJson(json((QByteArray(R"({"overlay": )") + c.value + "}").constData()))->overlay,
            c.overlay)
            << c.value;

    // A title of the wrong type is dropped alone; the other fields of the slide survive it.
    const auto slide =
        SliderItem::fromJson(json(R"({"title": 5, "background_image": "bg.png", "url": "https://x"})"));
    EXPECT_FALSE(slide->title);
    EXPECT_EQ(slide->id(), "bg.png");
    EXPECT_EQ(slide->url, "https://x");
}

// Equality and hash both ignore title and views. They must go together, since a QSet or QHash
// relies on equal values having equal hashes. The id converts "42" to 42, but views takes no text,
// so "120" leaves it absent.
TEST(VideoItem, EqualByIdWithStrictViews) {
    const auto a = VideoItem::fromJson(json(R"({"id": "42", "title": "a", "views": "120"})"));
    const auto b = VideoItem::fromJson(json(R"({"id": 42, "title": "b", "views": 120})"));
    EXPECT_FALSE(a->views);
    EXPECT_EQ(b->views, 120);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
}

TEST(SearchResult, LastVersionAndIdentity) {
    // The result is dereferenced unchecked, so each text passed here must be one that decodes.
    auto hit = [](const char *text) { return *SearchResult::fromJson(json(text)); };
    // An empty version gives way to last_version, while a filled one wins, "3.0" over "2.1". A
    // numeric version is not turned into text. When both are empty the field is present and holds
    // empty text.
    EXPECT_EQ(hit(R"({"version": "", "last_version": "2.1"})").lastVersion, "2.1");
    EXPECT_EQ(hit(R"({"version": "3.0", "last_version": "2.1"})").lastVersion, "3.0");
    EXPECT_FALSE(hit(R"({"version": 3})").lastVersion);
    EXPECT_EQ(hit(R"({"version": "", "last_version": ""})").lastVersion, QString());
    EXPECT_FALSE(hit(R"({"file_size": 12})").fileSize);

    // The id joins post_type and slug with a hyphen, and the title plays no part in equality, so
    // the set keeps one of the two. Without a post_type the hyphen still leads, giving "-chess",
    // which keeps that hit apart from "games-chess".
    const SearchResult a = hit(R"({"post_type": "games", "slug": "chess", "title": "A"})");
    const SearchResult b = hit(R"({"post_type": "games", "slug": "chess", "title": "B"})");
    EXPECT_EQ(a.id(), "games-chess");
    EXPECT_EQ(a, b);
    EXPECT_EQ(QSet<SearchResult>({a, b}).size(), 1);
    EXPECT_EQ(hit(R"({"slug": "chess"})").id(), "-chess");
    EXPECT_NE(hit(R"({"slug": "chess"})"), a);
}

TEST(AppCollection, AlternativeKeysAndDefaults) {
    auto c = [](const char *text) { return *AppCollection::fromJson(json(text)); };
    // Empty text in thumbnail still counts as an answer and hides cover_image; null lets
    // cover_image through. This differs from the version of a SearchResult, where empty text falls
    // through.
    EXPECT_EQ(c(R"({"thumbnail": "", "cover_image": "c.png"})").coverImage, QString());
    EXPECT_EQ(c(R"({"thumbnail": null, "cover_image": "c.png"})").coverImage, "c.png");
    EXPECT_EQ(c(R"({})").coverImage, QString());
    EXPECT_EQ(c(R"({"posts_count": 5, "app_count": 7})").appCount, 5);
    // A count given as text is skipped rather than converted, so app_count supplies 7. Ids are
    // converted, but only as a whole: "12a" gives -1, not 12.
    EXPECT_EQ(c(R"({"posts_count": "5", "app_count": 7})").appCount, 7);
    EXPECT_EQ(c(R"({})").appCount, 0);
    EXPECT_EQ(c(R"({"id": "12"})").id, 12);
    EXPECT_EQ(c(R"({"id": "12a"})").id, -1);
    EXPECT_FALSE(c(R"({})").type);

    // The size is asserted first because the next line indexes into the list.
    ASSERT_EQ(AppCollection::mockData().size(), 4);
    EXPECT_EQ(AppCollection::mockData()[0].slug, "work-from-home");
    ASSERT_EQ(EditorialCard::mockData().size(), 3);
    EXPECT_EQ(EditorialCard::mockData()[2].ctaText, QStringLiteral("بازی کن"));
}

// One bad post empties the list without refusing the record, so postsCount can say 9 while posts
// holds nothing. A cover_image does not stand in for the absent thumbnail.
TEST(CollectionDetailResponse, PostsAreAllOrNothing) {
    const auto d = CollectionDetailResponse::fromJson(json(
        R"({"title": "T", "slug": "s", "posts_count": 9, "cover_image": "c", "posts": [{"id": 1}, 2]})"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->posts.isEmpty());
    EXPECT_EQ(d->title, "T");
    EXPECT_EQ(d->postsCount, 9);
    EXPECT_FALSE(d->thumbnail);

    const auto bare = CollectionDetailResponse::fromJson(json("{}"));
    EXPECT_TRUE(bare->posts.isEmpty());
    EXPECT_FALSE(bare->postsCount);
    EXPECT_EQ(CollectionDetailResponse::fromJson(json(R"({"posts": [{"id": 1}, {"id": 2}]})"))->posts.size(),
              2);
}

TEST(EditorialCard, IsStrict) {
    const auto card =
        decodeJson<EditorialCard>(R"({"id": 1, "title": "t", "background_image": "b", "subtitle": null})");
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->subtitle);
    // The three rows fail for different reasons: an id given as text, an optional subtitle of the
    // wrong type, and a missing background_image.
    for (const char *bad :
         {R"({"id": "1", "title": "t", "background_image": "b"})",
          R"({"id": 1, "title": "t", "background_image": "b", "subtitle": 3})", R"({"id": 1, "title": "t"})"})
        EXPECT_FALSE(decodeJson<EditorialCard>(bad)) << bad;
}

// Unlike VideoItem, two articles with the same id differ as soon as their title or reading time
// does. The comparison sees converted values, so the ids 1 and "1" are equal.
TEST(ContentArticle, LenientWithMemberwiseEquality) {
    auto a = [](const char *text) { return *ContentArticle::fromJson(json(text)); };
    const ContentArticle bare = a(R"({"id": 12})");
    EXPECT_TRUE(bare.slug.isEmpty() && bare.title.isEmpty());
    EXPECT_FALSE(a(R"({"logo": null})").logo);
    EXPECT_FALSE(a(R"({"logo": 3})").logo);
    EXPECT_FALSE(a(R"({"reading_time": 5})").readingTime);
    EXPECT_NE(a(R"({"id": 1, "reading_time": "5"})"), a(R"({"id": 1, "reading_time": "6"})"));
    EXPECT_NE(a(R"({"id": 1, "title": "x"})"), a(R"({"id": 1, "title": "y"})"));
    EXPECT_EQ(a(R"({"id": 1, "title": "x"})"), a(R"({"id": "1", "title": "x"})"));
    // Leniency covers the fields of an article, not the list around it: an element that is no
    // object refuses the whole page.
    EXPECT_FALSE(decodeJson<PaginatedCollection<ContentArticle>>(R"({"data": [{"id": 1}, "x"]})"));
}

TEST(RemoteNotification, IsStrictAndKnowsWhetherItWasRead) {
    // An empty read_at means unread, the same as a missing one. The "x" further down counts as
    // read, so the text need not be a date.
    const auto n = RemoteNotification::fromJson(json(R"({"id": "a", "title": "t", "read_at": ""})"));
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->isRead());
    EXPECT_FALSE(RemoteNotification::fromJson(json(R"({"id": "a", "title": "t"})"))->isRead());
    EXPECT_TRUE(RemoteNotification::fromJson(json(R"({"id": "a", "title": "t", "read_at": "x"})"))->isRead());
    EXPECT_FALSE(RemoteNotification::fromJson(json(R"({"id": "a", "title": "t", "url": null})"))->url);

    // The id must be text here; a number is refused, where the lenient types convert between the
    // two.
    for (const char *bad :
         {R"({"id": 1, "title": "t"})", R"({"id": "a"})", R"({"id": "a", "title": "t", "url": 1})"})
        EXPECT_FALSE(RemoteNotification::fromJson(json(bad))) << bad;
    EXPECT_FALSE(decodeJson<PaginatedCollection<RemoteNotification>>(
        R"({"data": [{"id": "a", "title": "t"}, {"id": 2, "title": "t"}]})"));
}
