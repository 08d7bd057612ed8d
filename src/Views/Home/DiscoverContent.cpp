/*
 * Turns the fetched lists into the content of the Discover page and decides what the screen shows
 * in its place. page() runs the lists through the small selectors above it, and pictures() walks
 * its result to gather image addresses. screen() picks between skeleton, placeholder and page, and
 * missingPlace() and missingTexts() then say where and how to report parts that haven't arrived.
 * The functions work from their arguments and keep no state between calls.
 */
#include "Views/Home/DiscoverContent.h"

#include "Services/NetworkMonitor.h"
#include "Utilities/PersianFormatter.h"
#include "Views/Components/Connection/ConnectionViews.h"
#include "Views/Components/Motion/PageLoad.h"

#include <QSet>

namespace DiscoverContent {

namespace {

template <class T, class Keep>
QList<T> filtered(const QList<T> &list, Keep keep) {
    QList<T> out;
    for (const T &value : list)
        if (keep(value))
            out.append(value);
    return out;
}

} // namespace

QList<SliderItem> banners(const QList<SliderItem> &editorialBanners) {
    return filtered(editorialBanners, [](const SliderItem &s) { return !s.backgroundImage.isEmpty(); });
}

// Together with middleSlides this splits the banners without overlap: five give two on top and
// three in the middle, a single one goes on top.
QList<SliderItem> topSlides(const QList<SliderItem> &banners) {
    return banners.mid(0, 2);
}

QList<SliderItem> middleSlides(const QList<SliderItem> &banners) {
    return banners.size() > 2 ? banners.mid(2) : QList<SliderItem>{};
}

// The first item with a slug wins and the order is kept.
QList<SoftwareItem> unique(const QList<SoftwareItem> &items) {
    QSet<QString> seen;
    QList<SoftwareItem> out;
    for (const SoftwareItem &item : items) {
        if (seen.contains(item.slug))
            continue;
        seen.insert(item.slug);
        out.append(item);
    }
    return out;
}

// apps come first, so for a slug in both lists the copy from apps decides. If just the trending
// copy is pinned or featured, the item is not picked. A flag that isn't set counts as false.
QList<SoftwareItem> picks(const QList<SoftwareItem> &apps, const QList<SoftwareItem> &trendingApps) {
    QList<SoftwareItem> out;
    for (const SoftwareItem &item : unique(apps + trendingApps)) {
        if (out.size() >= maxPicks)
            break;
        if (item.isPinned.value_or(false) || item.isFeatured.value_or(false))
            out.append(item);
    }
    return out;
}

// A collection without a type counts as one of apps. gameCollections demands the type, so no
// collection lands in both lists, and one of another type lands in neither. Empty collections are
// dropped from both.
QList<AppCollection> appCollections(const QList<AppCollection> &collections) {
    return filtered(collections, [](const AppCollection &c) {
        return (!c.type || *c.type == QLatin1String("apps")) && c.appCount > 0;
    });
}

QList<AppCollection> gameCollections(const QList<AppCollection> &collections) {
    return filtered(collections, [](const AppCollection &c) {
        return c.type && *c.type == QLatin1String("games") && c.appCount > 0;
    });
}

std::optional<ContentArticle> leadArticle(const QList<ContentArticle> &articles) {
    if (articles.isEmpty())
        return std::nullopt;
    return articles.first();
}

// Skips the article that leadArticle takes; with one article or none the result is empty.
QList<ContentArticle> furtherArticles(const QList<ContentArticle> &articles) {
    return articles.mid(1, maxFurtherReadings);
}

Page page(const Lists &lists) {
    Page p;
    // Pictureless banners are dropped before the split, so they don't use up one of the two top
    // places.
    const QList<SliderItem> shown = banners(lists.editorialBanners);
    p.topSlides = topSlides(shown);
    p.middleSlides = middleSlides(shown);
    p.picks = picks(lists.apps, lists.trendingApps);
    p.popularApps = unique(lists.trendingApps);
    p.appCollections = appCollections(lists.collections);
    p.newestApps = unique(lists.apps);
    p.posterGames = unique(lists.trendingGames);
    p.chartGames = unique(lists.mostDownloadedGames);
    p.gameCollections = gameCollections(lists.collections);
    p.videos = lists.videos;
    p.leadArticle = leadArticle(lists.articles);
    p.furtherArticles = furtherArticles(lists.articles);
    return p;
}

// Gathers the addresses in a fixed order, top slides first, each address once and at its earliest
// place. Slides are taken in full, the other lists up to picturesAheadPerList.
QStringList pictures(const Page &page) {
    QStringList out;
    // Takes an optional so that plain strings and fields that may be unset go through the same
    // check.
    const auto add = [&out](const std::optional<QString> &url) {
        if (url && !url->isEmpty() && !out.contains(*url))
            out << *url;
    };
    // The first entries of a list, as far as a row makes them at once.
    const auto lead = [](const auto &list) { return list.mid(0, picturesAheadPerList); };
    for (const SliderItem &slide : page.topSlides)
        add(slide.backgroundImage);
    for (const QList<SoftwareItem> *items : {&page.picks, &page.popularApps})
        for (const SoftwareItem &item : lead(*items))
            add(item.logo);
    for (const SliderItem &slide : page.middleSlides)
        add(slide.backgroundImage);
    for (const AppCollection &collection : lead(page.appCollections))
        add(collection.coverImage);
    for (const QList<SoftwareItem> *items : {&page.newestApps, &page.posterGames, &page.chartGames})
        for (const SoftwareItem &item : lead(*items))
            add(item.logo);
    for (const AppCollection &collection : lead(page.gameCollections))
        add(collection.coverImage);
    for (const VideoItem &video : lead(page.videos))
        add(video.thumbnail);
    if (page.leadArticle)
        add(page.leadArticle->logo);
    for (const ContentArticle &article : lead(page.furtherArticles))
        add(article.logo);
    return out;
}

// The order of the checks is the priority: a held placeholder beats loading, and loading beats
// failure. A failure takes over the screen only when apps, games and editorial banners are all
// empty; if one of them has entries, the page is shown with what there is.
Screen screen(bool isLoading, bool hasError, bool serviceAway, const Lists &lists, bool placeholderHeld) {
    if (placeholderHeld)
        return Screen::ConnectionPlaceholder;
    if (PageLoad::loadingShown(isLoading, serviceAway))
        return Screen::Skeleton;
    if (PageLoad::failedShown(hasError, isLoading, serviceAway) && lists.apps.isEmpty() &&
        lists.games.isEmpty() && lists.editorialBanners.isEmpty())
        return Screen::ConnectionPlaceholder;
    return Screen::Page;
}

// Names one place at most, so the notice isn't repeated: with banners and collections both missing
// it is "banners". On the other screens it is empty, as they show no page to put it in.
QString missingPlace(Screen screen, const Missing &missing) {
    if (screen != Screen::Page)
        return {};
    if (missing.banners)
        return QStringLiteral("banners");
    if (missing.catalogue)
        return QStringLiteral("catalogue");
    if (missing.collections)
        return QStringLiteral("collections");
    return {};
}

QVariantMap missingTexts(const QString &stateName, const Missing &missing) {
    // With the service away, its own title and message replace the list of missing parts. Other
    // entries of the placeholder are not passed on.
    if (PageLoad::serviceAway(stateName)) {
        const QVariantMap away = ConnectionTexts::placeholder(stateName);
        return {{QStringLiteral("title"), away.value(QStringLiteral("title"))},
                {QStringLiteral("message"), away.value(QStringLiteral("message"))}};
    }
    QStringList parts;
    if (missing.banners)
        parts << QStringLiteral("بنرها");
    if (missing.catalogue)
        parts << QStringLiteral("فهرست برنامه‌ها و بازی‌ها");
    if (missing.collections)
        parts << QStringLiteral("مجموعه‌ها");
    // One part by its name; several, how many first, then each name apart by «، » alone (a name
    // holds a «و» of its own: the lists of applications and games are one part), so that a
    // listener can tell how many are missing.
    QString message;
    if (parts.size() == 1)
        message = parts.first() + QStringLiteral(" هنوز نرسیده است.");
    else if (parts.size() > 1)
        message = (parts.size() == 2 ? QStringLiteral("دو") : QStringLiteral("سه")) +
                  QStringLiteral(" بخش هنوز نرسیده است: ") + parts.join(PersianFormatter::listSeparator()) +
                  u'.';
    // With nothing missing the message stays empty, though the title is still returned.
    if (!message.isEmpty())
        message += QStringLiteral(" دوباره امتحان کنید.");
    return {{QStringLiteral("title"), QStringLiteral("بخشی از ویترین هنوز نرسیده است")},
            {QStringLiteral("message"), message}};
}

} // namespace DiscoverContent
