// The store front's content rules: which banners, picks, lists, collections and readings each
// section gets, and what the screen shows.

#include "Views/Home/DiscoverContent.h"

#include "Services/NetworkMonitor.h"
#include "Views/Components/Connection/ConnectionViews.h"

#include "HomeTestSupport.h"

#include <gtest/gtest.h>

using namespace hometest;
using namespace DiscoverContent;

TEST(DiscoverContent, BannersWithoutPictureAreDroppedBeforeTheSplit) {
    struct Case {
        QStringList images;
        QStringList top;
        QStringList middle;
    };
    const QList<Case> cases = {
        {{}, {}, {}},
        {{"a"}, {"a"}, {}},
        {{"a", "b"}, {"a", "b"}, {}},
        {{"a", "b", "c"}, {"a", "b"}, {"c"}},
        // The second has no picture: the third moves up; spaces count as a picture.
        {{"a", "", "c", "d", " "}, {"a", "c"}, {"d", " "}},
    };
    for (const Case &c : cases) {
        QList<SliderItem> slides;
        for (const QString &image : c.images)
            slides << slide(image);
        const QList<SliderItem> shown = banners(slides);
        EXPECT_EQ(images(topSlides(shown)), c.top) << c.images.join(',').toStdString();
        EXPECT_EQ(images(middleSlides(shown)), c.middle) << c.images.join(',').toStdString();
    }
    // A slide without link or title stays.
    EXPECT_EQ(banners({slide("x")}).size(), 1);
}

TEST(DiscoverContent, UniqueKeepsTheFirstOfEachExactSlug) {
    QList<SoftwareItem> items{
        app("a", true, std::nullopt, 1), app("b"), app("a", false, false, 2), app("A"), app(""), app("")};
    const QList<SoftwareItem> out = unique(items);
    EXPECT_EQ(slugs(out), (QStringList{"a", "b", "A", ""}));
    EXPECT_EQ(out.first().id, 1);
    EXPECT_EQ(out.first().isPinned, true);
}

TEST(DiscoverContent, PicksArePinnedOrFeaturedAppsThenTrendingAtMostSix) {
    // Shared slug: one pick, at its place among the new applications.
    const QList<SoftwareItem> newApps{app("n1", std::nullopt, true), app("plain"), app("both", true),
                                      app("off", false, false)};
    const QList<SoftwareItem> trending{app("t1", true), app("both", false, false),
                                       app("t2", std::nullopt, true)};
    EXPECT_EQ(slugs(picks(newApps, trending)), (QStringList{"n1", "both", "t1", "t2"}));

    QList<SoftwareItem> many;
    for (int i = 0; i < 8; ++i)
        many << app(QStringLiteral("p%1").arg(i), true);
    EXPECT_EQ(picks(many, {}).size(), maxPicks);

    EXPECT_TRUE(picks(apps({"a", "b"}), apps({"c"})).isEmpty());
}

TEST(DiscoverContent, CollectionsSplitByExactTypeAndCount) {
    const QList<AppCollection> all{
        collection("none", std::nullopt, 3),      collection("apps", "apps", 1),
        collection("games", "games", 2),          collection("Apps", "Apps", 4),
        collection("Games", "Games", 4),          collection("articles", "articles", 4),
        collection("empty", "apps", 0),           collection("noGames", "games", 0),
        collection("negative", std::nullopt, -1),
    };
    EXPECT_EQ(slugs(appCollections(all)), (QStringList{"none", "apps"}));
    EXPECT_EQ(slugs(gameCollections(all)), (QStringList{"games"}));
}

TEST(DiscoverContent, ReadingsLeadAndAtMostFourMore) {
    QList<ContentArticle> seven;
    for (int i = 1; i <= 7; ++i)
        seven << article(i);
    ASSERT_TRUE(leadArticle(seven));
    EXPECT_EQ(leadArticle(seven)->id, 1);
    QList<qint64> rest;
    for (const ContentArticle &a : furtherArticles(seven))
        rest << a.id;
    EXPECT_EQ(rest, (QList<qint64>{2, 3, 4, 5}));

    EXPECT_TRUE(furtherArticles({article(1)}).isEmpty());
    EXPECT_FALSE(leadArticle({}));
}

TEST(DiscoverContent, PageEntriesEachFromTheirOwnList) {
    Lists lists;
    lists.apps = {app("x", true), app("y"), app("x")};
    lists.trendingApps = {app("x"), app("z"), app("z")};
    lists.mostDownloadedGames = {app("g"), app("g")};
    lists.collections = {collection("gc", "games", 2)};
    VideoItem video;
    video.id = 7;
    lists.videos = {video, video};
    lists.articles = {article(1), article(1)};

    const Page p = page(lists);
    EXPECT_EQ(slugs(p.picks), (QStringList{"x"}));
    // Each list is made unique by itself: x shows in the chart and the grid too.
    EXPECT_EQ(slugs(p.popularApps), (QStringList{"x", "z"}));
    EXPECT_EQ(slugs(p.newestApps), (QStringList{"x", "y"}));
    EXPECT_EQ(slugs(p.chartGames), (QStringList{"g"}));
    EXPECT_TRUE(p.posterGames.isEmpty());
    EXPECT_TRUE(p.showsGamesBand());
    // Repeats of videos and readings stay.
    EXPECT_EQ(p.videos.size(), 2);
    EXPECT_EQ(p.furtherArticles.size(), 1);

    // Game collections alone never bring the games band.
    Lists onlyCollections;
    onlyCollections.collections = {collection("gc", "games", 2)};
    EXPECT_FALSE(page(onlyCollections).showsGamesBand());
}

// The pictures fetched ahead of the page's views: each once, from the top of the page down,
// without the entries that have none.
TEST(DiscoverContent, PicturesComeOnceEachInThePagesOrder) {
    const auto withLogo = [](const QString &slug, std::optional<QString> logo) {
        SoftwareItem item = app(slug);
        item.logo = std::move(logo);
        return item;
    };
    Page p;
    p.topSlides = {slide("banner")};
    p.picks = {withLogo("a", "logo-a")};
    p.popularApps = {withLogo("b", "logo-b"), withLogo("a", "logo-a"), withLogo("c", std::nullopt)};
    p.appCollections = {collection("apps", std::nullopt, 3)};
    p.appCollections[0].coverImage = "cover";
    p.newestApps = {withLogo("d", "")};
    VideoItem video;
    video.thumbnail = "still";
    p.videos = {video};
    ContentArticle lead = article(1);
    lead.logo = "lead";
    p.leadArticle = lead;
    EXPECT_EQ(pictures(p), (QStringList{"banner", "logo-a", "logo-b", "cover", "still", "lead"}));
    EXPECT_TRUE(pictures(Page{}).isEmpty());

    // A long row (a real service's thirty videos) is fetched ahead only as far as a row makes at
    // once; its further stills come as their cards are made.
    Page many;
    for (int i = 0; i < 30; ++i) {
        VideoItem v;
        v.thumbnail = QStringLiteral("still-%1").arg(i);
        many.videos.append(v);
    }
    const QStringList ahead = pictures(many);
    ASSERT_EQ(ahead.size(), picturesAheadPerList);
    EXPECT_EQ(ahead.first(), "still-0");
    EXPECT_EQ(ahead.last(), QStringLiteral("still-%1").arg(picturesAheadPerList - 1));
}

TEST(DiscoverContent, ScreenFollowsLoadingThenErrorWithNothingToShow) {
    Lists empty;
    Lists withVideos;
    withVideos.videos = {VideoItem{}};
    withVideos.articles = {article(1)};
    Lists withApps;
    withApps.apps = {app("a")};
    Lists withGames;
    withGames.games = {app("g")};
    Lists withBanners;
    withBanners.editorialBanners = {slide("")};

    struct Case {
        bool loading;
        bool error;
        bool away;
        Lists lists;
        Screen expected;
    };
    const QList<Case> cases = {
        {true, false, false, withApps, Screen::Skeleton},
        {true, true, false, empty, Screen::Skeleton},
        {false, true, false, empty, Screen::ConnectionPlaceholder},
        // Videos and readings do not hold the placeholder back.
        {false, true, false, withVideos, Screen::ConnectionPlaceholder},
        {false, true, false, withApps, Screen::Page},
        {false, true, false, withGames, Screen::Page},
        {false, true, false, withBanners, Screen::Page},
        {false, false, false, empty, Screen::Page},
        // The service away: a load under way shows what a failed one would.
        {true, false, true, empty, Screen::ConnectionPlaceholder},
        {true, false, true, withBanners, Screen::Page},
        {false, false, true, empty, Screen::Page},
    };
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(screen(cases[i].loading, cases[i].error, cases[i].away, cases[i].lists), cases[i].expected)
            << "case " << i;
    // A load the placeholder asked for keeps it until that load ends.
    EXPECT_EQ(screen(true, false, false, withApps, true), Screen::ConnectionPlaceholder);
    EXPECT_EQ(screen(false, false, false, empty, true), Screen::ConnectionPlaceholder);
}

// A page shown in part says what did not come in the place of the first part missing from the
// top, only while the page itself shows; its words name every part missing so that a listener can
// tell how many, or, with the service away, are the connection placeholder's.
TEST(DiscoverContent, AMissingPartIsSaidInItsPlace) {
    struct Row {
        Screen screen;
        Missing missing;
        const char *place;
    };
    for (const Row &row : {Row{Screen::Page, {true, true, true}, "banners"},
                           Row{Screen::Page, {false, true, true}, "catalogue"},
                           Row{Screen::Page, {false, false, true}, "collections"}, Row{Screen::Page, {}, ""},
                           Row{Screen::ConnectionPlaceholder, {true, true, false}, ""},
                           Row{Screen::Skeleton, {false, true, false}, ""}})
        EXPECT_EQ(missingPlace(row.screen, row.missing), QLatin1String(row.place)) << row.place;

    // One part by its name; several, how many and then each, apart by «، » alone: the catalogue's
    // name holds a «و» of its own.
    struct Words {
        Missing missing;
        const char *message;
    };
    for (const Words &row : {
             Words{{false, true, false},
                   "فهرست برنامه‌ها و بازی‌ها هنوز نرسیده است. دوباره "
                   "امتحان "
                   "کنید."},
             Words{{true, false, false}, "بنرها هنوز نرسیده است. دوباره امتحان کنید."},
             Words{{true, false, true},
                   "دو بخش هنوز نرسیده است: بنرها، مجموعه‌ها. دوباره "
                   "امتحان "
                   "کنید."},
             Words{{false, true, true},
                   "دو بخش هنوز نرسیده است: فهرست برنامه‌ها و بازی‌ها، مجموعه‌ها. دوباره "
                   "امتحان "
                   "کنید."},
             Words{{true, true, true},
                   "سه بخش هنوز نرسیده است: بنرها، فهرست برنامه‌ها و "
                   "بازی‌ها، "
                   "مجموعه‌ها. دوباره امتحان کنید."},
         }) {
        const QVariantMap words = missingTexts(QStringLiteral("online"), row.missing);
        EXPECT_EQ(words.value("title").toString(), QStringLiteral("بخشی از ویترین هنوز نرسیده است"));
        EXPECT_EQ(words.value("message").toString(), QString::fromUtf8(row.message));
    }
    EXPECT_EQ(missingTexts(QStringLiteral("checking"), {false, true, false}).value("message"),
              missingTexts(QStringLiteral("online"), {false, true, false}).value("message"));
    const QVariantMap away = missingTexts(QStringLiteral("offline"), {false, true, false});
    EXPECT_EQ(away.value("title"), ConnectionTexts::placeholder(QStringLiteral("offline")).value("title"));
}
