#pragma once

// What the store front shows, decided from the discover model's lists: the banners of the two
// sliders, the editor's picks, the lists made free of repeats, the collections of the
// application band and of the games band, the readings, and which sections appear at all.
// Every rule is a pure function of the lists and keeps the order of its input.

#include "Models/Content.h"
#include "Models/Editorial.h"
#include "Models/Slider.h"
#include "Models/Software.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace DiscoverContent {

// Banners with a picture; a slide without a link or title stays.
QList<SliderItem> banners(const QList<SliderItem> &editorialBanners);
// The first two banners: the slider under the page title.
QList<SliderItem> topSlides(const QList<SliderItem> &banners);
// The banners after the first two: the slider in the middle of the page.
QList<SliderItem> middleSlides(const QList<SliderItem> &banners);

// The items without repeats: the first item of each slug stays (exact, case-sensitive text).
QList<SoftwareItem> unique(const QList<SoftwareItem> &items);

constexpr int maxPicks = 6;
// The pinned or featured items of the new and then the trending applications, without
// repeats, at most six.
QList<SoftwareItem> picks(const QList<SoftwareItem> &apps, const QList<SoftwareItem> &trendingApps);

// Collections of applications (no type or exactly "apps") that hold something.
QList<AppCollection> appCollections(const QList<AppCollection> &collections);
// Collections of games (exactly "games") that hold something; no type is never a game.
QList<AppCollection> gameCollections(const QList<AppCollection> &collections);

constexpr int maxFurtherReadings = 4;
// The readings: the first article leads, the next four at most follow.
std::optional<ContentArticle> leadArticle(const QList<ContentArticle> &articles);
QList<ContentArticle> furtherArticles(const QList<ContentArticle> &articles);

// The lists of the discover model, as the page reads them.
struct Lists {
    QList<SoftwareItem> apps;
    QList<SoftwareItem> trendingApps;
    QList<SoftwareItem> games;
    QList<SoftwareItem> trendingGames;
    QList<SoftwareItem> mostDownloadedGames;
    QList<SliderItem> editorialBanners;
    QList<AppCollection> collections;
    QList<VideoItem> videos;
    QList<ContentArticle> articles;
};

// The entries of the page, top to bottom, each with what it shows; an entry with nothing to
// show is left out.
struct Page {
    QList<SliderItem> topSlides;         // under the title (the title itself always shows)
    QList<SoftwareItem> picks;           // "انتخاب سردبیر"
    QList<SoftwareItem> popularApps;     // "پرطرفدار‌ترین برنامه‌ها"
    QList<SliderItem> middleSlides;      // the middle slider
    QList<AppCollection> appCollections; // "مجموعه‌های برنامه"
    QList<SoftwareItem> newestApps;      // "تازه‌ترین برنامه‌ها"
    QList<SoftwareItem> posterGames;     // the games band's posters
    QList<SoftwareItem> chartGames;      // the games band's chart
    QList<AppCollection> gameCollections;
    QList<VideoItem> videos; // repeats stay
    std::optional<ContentArticle> leadArticle;
    QList<ContentArticle> furtherArticles;

    // Game collections alone never bring the band.
    bool showsGamesBand() const { return !posterGames.isEmpty() || !chartGames.isEmpty(); }
};

Page page(const Lists &lists);

// The pictures the page draws first (banners, logos, covers, video stills), each once, in the
// page's order from the top: of each list, at most the first `picturesAheadPerList` entries,
// about what a row makes at once on a wide window. A row's further cards fetch their own as they
// are made, so what is fetched ahead does not grow with the catalogue.
constexpr int picturesAheadPerList = 8;
QStringList pictures(const Page &page);

// What the screen shows in place of, or as, the page.
enum class Screen { Skeleton, ConnectionPlaceholder, Page };
// The skeleton while loading (even over content); the placeholder when a load failed with no
// applications, games or banners to show; otherwise the page with what it has. While the
// service is away (PageLoad), a load under way shows what a failed one would. A load its
// placeholder asked for (`placeholderHeld`, ConnectionWatch::holding) keeps the placeholder until
// it ends, so that the focus on its retry stays where it is.
Screen screen(bool isLoading, bool hasError, bool serviceAway, const Lists &lists,
              bool placeholderHeld = false);

// The parts of the page a load can end without (DiscoverViewModel).
struct Missing {
    bool banners = false;
    bool catalogue = false;
    bool collections = false;
    bool any() const { return banners || catalogue || collections; }
};
// Where the page says what did not come: in the place of the first missing part from the top
// ("banners", under the title; "catalogue", where the editor's picks stand; "collections", where
// the application collections stand), only while the page itself is shown; empty otherwise.
QString missingPlace(Screen screen, const Missing &missing);
// {title, message} of what the page says there, for the network monitor's `stateName`: the
// connection placeholder's words while offline or while the service does not answer, else what
// did not come.
QVariantMap missingTexts(const QString &stateName, const Missing &missing);

} // namespace DiscoverContent
