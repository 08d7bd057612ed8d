/*
 * Fills the discover page from three service calls and records which sections are still without
 * data. The load methods lead into `loadParts`, which decides whether a load is due, runs the
 * calls together, repeats while the main answer is absent, then passes the results to the setters
 * and to `noteShown`. `m_isFetching` keeps a second load out, so the reload methods first copy the
 * running load's parts to `m_givenUp` and supersede it. After each wait `loadParts` checks that
 * the object lives and its ticket is current before it touches a member.
 */
#include "ViewModels/DiscoverViewModel.h"

#include "ViewModels/RecordVariants.h"

#include <QPointer>

using ViewModelSupport::connectionFailedText;
using ViewModelSupport::Outcome;

namespace {

template <class T>
QList<T> listOr(const std::optional<QList<T>> &list) {
    return list.value_or(QList<T>{});
}

// Awaits one call and hands what it brought to `keep` as it comes, whatever the load awaits first.
template <class T, class Parts>
QCoro::Task<Outcome<T>> kept(QCoro::Task<Outcome<T>> call, std::shared_ptr<Parts> parts,
                             void (*keep)(Parts &, const T &)) {
    // The shared pointer lives in this coroutine's frame, so an answer that comes after the load
    // has returned still has a place to go.
    Outcome<T> out = co_await std::move(call);
    if (out.ok())
        keep(*parts, *out.value);
    co_return out;
}

} // namespace

// The models are made once and owned by this object. Their properties are CONSTANT, so loads
// refill them and must not replace them.
DiscoverViewModel::DiscoverViewModel(APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_api(client)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_appsModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this))
    , m_trendingAppsModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this))
    , m_gamesModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this))
    , m_trendingGamesModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this))
    , m_mostDownloadedGamesModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this))
    , m_editorialBannersModel(new RecordListModel(RecordVariants::keys<SliderItem>(), this))
    , m_collectionsModel(new RecordListModel(RecordVariants::keys<AppCollection>(), this))
    , m_articlesModel(new RecordListModel(RecordVariants::keys<ContentArticle>(), this))
    , m_videosModel(new RecordListModel(RecordVariants::keys<VideoItem>(), this)) {}

// The limit is 300 * 1000 = 300000 ms and the comparison is strict: an age of exactly 300 s is
// still fresh, 300001 ms is not.
bool DiscoverViewModel::isStale() const {
    if (!m_lastLoadedAt)
        return true;
    // A clock set back keeps the data fresh until it passes the load time again.
    return m_lastLoadedAt->msecsTo(m_clock()) > freshnessSeconds * 1000;
}

QCoro::Task<void> DiscoverViewModel::loadAsync(bool force) {
    QCoro::Task<void> task = loadParts(force, false);
    co_await task;
}

QCoro::Task<void> DiscoverViewModel::loadParts(bool force, bool missingOnly) {
    if (!force && m_hasLoadedSuccessfully && !isStale())
        co_return;
    // Holds for forced loads too: while a load runs, `load(true)` and `retry` end here without
    // asking anything.
    if (m_isFetching)
        co_return;
    m_isFetching = true;

    // Fixed now because the member is rewritten below, and the end of the load must know whether
    // this load switched `isLoading` on.
    const bool loadedBefore = m_hasLoadedSuccessfully;
    // A load of the missing parts leaves the page as it is while it runs. (One given up for this
    // load left its flag to it.)
    setIsLoadingMissing(missingOnly);
    if (!missingOnly && !loadedBefore)
        setIsLoading(true);
    if (!missingOnly)
        setError(QString());

    const ViewModelSupport::RequestScope::Ticket ticket = m_requests.begin();
    const CancelToken token = ticket.token;
    QPointer<DiscoverViewModel> self(this);
    // A load given up for this one hands over what it had brought; a load of the missing parts
    // starts from what the page shows.
    const std::shared_ptr<Parts> parts = std::make_shared<Parts>(m_givenUp     ? *m_givenUp
                                                                 : missingOnly ? m_shown
                                                                               : Parts{});
    // Used once: left in place, a later forced load would start from these old results and skip
    // the calls for them.
    m_givenUp.reset();
    m_parts = parts;
    // These copies change once an attempt's calls are all done, whereas `parts` fills as single
    // answers arrive, so a reload in between can take those over.
    std::optional<DiscoverResponse> answer = parts->answer;
    QList<SliderItem> slides = parts->slides;
    QList<AppCollection> collections = parts->collections;
    bool slidesCame = parts->slidesCame;
    bool collectionsCame = parts->collectionsCame;
    // For the two ways out that still own the flags, cancelled and finished. An overtaken load
    // must not run it, or it would clear `m_isFetching` under the newer load.
    const auto ended = [&] {
        m_isFetching = false;
        if (missingOnly)
            setIsLoadingMissing(false);
    };

    for (int attempt = 1;; ++attempt) {
        if (token.isCancelled())
            break;
        // Only what has not come yet is asked for.
        std::optional<QCoro::Task<Outcome<DiscoverResponse>>> discoverTask;
        // QCoro tasks start when they are created, so the calls made here are under way together
        // before the first is awaited.
        if (!answer)
            discoverTask.emplace(kept<DiscoverResponse, Parts>(
                ViewModelSupport::call(m_api, &SoftwareAPI::discover, token), parts,
                [](Parts &p, const DiscoverResponse &value) { p.answer = value; }));
        std::optional<QCoro::Task<Outcome<QList<SliderItem>>>> sliderTask;
        if (!slidesCame)
            sliderTask.emplace(
                kept<QList<SliderItem>, Parts>(ViewModelSupport::call(m_api, &SoftwareAPI::slider, token),
                                               parts, [](Parts &p, const QList<SliderItem> &value) {
                                                   p.slidesCame = true;
                                                   p.slides = value;
                                               }));
        std::optional<QCoro::Task<Outcome<PaginatedCollection<AppCollection>>>> collectionsTask;
        if (!collectionsCame)
            collectionsTask.emplace(kept<PaginatedCollection<AppCollection>, Parts>(
                ViewModelSupport::call(m_api, &SoftwareAPI::collections, token), parts,
                [](Parts &p, const PaginatedCollection<AppCollection> &value) {
                    p.collectionsCame = true;
                    p.collections = value.data;
                }));
        Outcome<DiscoverResponse> discovered;
        if (discoverTask)
            discovered = co_await std::move(*discoverTask);
        Outcome<QList<SliderItem>> slid;
        if (sliderTask)
            slid = co_await std::move(*sliderTask);
        Outcome<PaginatedCollection<AppCollection>> collected;
        if (collectionsTask)
            collected = co_await std::move(*collectionsTask);
        if (!self || !m_requests.isCurrent(ticket))
            co_return; // given up for a newer load (reload), which owns the flags now
        if (token.isCancelled())
            break;

        // What an earlier attempt brought stays.
        if (discovered.ok())
            answer = std::move(discovered.value);
        if (slid.ok()) {
            slidesCame = true;
            slides = std::move(*slid.value);
        }
        if (collected.ok()) {
            collectionsCame = true;
            collections = std::move(collected.value->data);
        }

        // An attempt that waited out the time-out is not made again: the next would wait as long;
        // nor one the service refused: it would refuse it again (the page's placeholder asks
        // again after a wait).
        const bool waitedOut = discovered.timedOut() || slid.timedOut() || collected.timedOut();
        const bool refused = discovered.refused() || slid.refused() || collected.refused();
        // Only a missing discover answer leads to another attempt. If it comes at the first
        // attempt and the slider fails, the loop ends and the banners are reported missing.
        if (answer || attempt >= maxRetryAttempts || waitedOut || refused)
            break;
        // The wait grows: 400 after the first attempt, 800 after the second. The third leaves the
        // loop above, so no pause follows it.
        QCoro::Task<void> pause = ViewModelSupport::pause(attempt * 400, token);
        co_await pause;
        if (!self || !m_requests.isCurrent(ticket))
            co_return;
    }

    // A cancelled load leaves the lists and the missing flags as they are.
    if (token.isCancelled()) {
        ended();
        co_return;
    }

    // `m_hasLoadedSuccessfully` and `m_lastLoadedAt` are left alone here, so the old load time
    // still decides when an unforced load is due.
    if (!answer && loadedBefore) {
        // A failed reload keeps the store front it showed and says so (a load of the missing
        // parts alone has nothing to say beyond what is still missing).
        if (!slides.isEmpty())
            setBanners(slides);
        if (!collections.isEmpty())
            setCollections(collections);
        if (!missingOnly)
            setError(connectionFailedText);
    } else {
        // A load of the missing parts puts back lists the page already shows. `setRows` reports
        // nothing for equal rows, so those sections are not disturbed.
        setBanners(slides);
        applyAnswer(answer);
        // An empty collections answer is treated like a failed one: the featured ones stand in for
        // it.
        if (!collections.isEmpty())
            setCollections(collections);
        else if (answer && answer->collections)
            setCollections(listOr(answer->collections->featured));
        else
            setCollections({});

        if (answer || !slides.isEmpty()) {
            setError(QString());
            // Slides alone clear the error but do not make the load a success, so the next
            // unforced `load` asks again.
            m_hasLoadedSuccessfully = answer.has_value();
            if (answer)
                m_lastLoadedAt = m_clock();
        } else {
            setError(connectionFailedText);
            m_hasLoadedSuccessfully = false;
        }
    }
    // Done before `isLoading` falls, so whoever reacts to that signal already reads the new
    // missing flags.
    noteShown(slidesCame, collectionsCame);

    if (!loadedBefore && !missingOnly)
        setIsLoading(false);
    ended();
}

// A section counts as come if its call answered, even with nothing, or if the page has rows for
// it. For example, when the collections call fails and 4 featured ones stand in,
// `m_shown.collectionsCame` is true and a load of the missing parts does not ask for them.
void DiscoverViewModel::noteShown(bool slidesCame, bool collectionsCame) {
    m_shown.answer = m_shownAnswer;
    m_shown.slides = m_editorialBanners;
    m_shown.slidesCame = slidesCame || !m_editorialBanners.isEmpty();
    m_shown.collections = m_collections;
    m_shown.collectionsCame = collectionsCame || !m_collections.isEmpty();
    const bool catalogue = !m_shownAnswer;
    const bool banners = !m_shown.slidesCame;
    const bool collections = !m_shown.collectionsCame;
    if (catalogue == m_catalogueMissing && banners == m_bannersMissing && collections == m_collectionsMissing)
        return;
    m_catalogueMissing = catalogue;
    m_bannersMissing = banners;
    m_collectionsMissing = collections;
    emit missingChanged();
}

// Without an answer, or where a group or list is absent, the lists are emptied. A failed reload
// that keeps the old catalogue therefore must not call this.
void DiscoverViewModel::applyAnswer(const std::optional<DiscoverResponse> &answer) {
    m_shownAnswer = answer;
    const std::optional<DiscoverSoftwareGroup> apps = answer ? answer->applications : std::nullopt;
    const std::optional<DiscoverSoftwareGroup> games = answer ? answer->games : std::nullopt;

    m_apps = apps ? listOr(apps->newItems) : QList<SoftwareItem>{};
    m_appsModel->setRows(RecordVariants::toMaps(m_apps));
    m_trendingApps = apps ? listOr(apps->trending) : QList<SoftwareItem>{};
    m_trendingAppsModel->setRows(RecordVariants::toMaps(m_trendingApps));
    m_games = games ? listOr(games->newItems) : QList<SoftwareItem>{};
    m_gamesModel->setRows(RecordVariants::toMaps(m_games));
    m_trendingGames = games ? listOr(games->trending) : QList<SoftwareItem>{};
    m_trendingGamesModel->setRows(RecordVariants::toMaps(m_trendingGames));
    m_mostDownloadedGames = games ? listOr(games->mostDownloaded) : QList<SoftwareItem>{};
    m_mostDownloadedGamesModel->setRows(RecordVariants::toMaps(m_mostDownloadedGames));

    QList<ContentArticle> readings;
    if (answer && answer->articles)
        readings += listOr(answer->articles->newItems);
    if (answer && answer->news)
        readings += listOr(answer->news->newItems);
    // Articles go first and news fills what is left: 6 articles and 5 news items give 6 + 3 = 9
    // rows, while 10 articles leave no room for news.
    m_articles = readings.mid(0, readingsShown);
    m_articlesModel->setRows(RecordVariants::toMaps(m_articles));

    m_videos = answer && answer->videos ? listOr(answer->videos->newItems) : QList<VideoItem>{};
    m_videosModel->setRows(RecordVariants::toMaps(m_videos));
}

// The task is let go at the end, but a QCoro coroutine runs on after its task object is destroyed.
void DiscoverViewModel::load(bool force) {
    QCoro::Task<void> task = loadAsync(force);
    Q_UNUSED(task);
}

void DiscoverViewModel::retry() {
    load(true);
}

QCoro::Task<void> DiscoverViewModel::reloadAsync() {
    // Copied before `supersede` is handed the flag this test needs. Being a copy, it is not
    // changed by late answers still written to the old load's parts.
    if (m_isFetching && m_parts)
        m_givenUp = *m_parts;
    m_requests.supersede(m_isFetching);
    QCoro::Task<void> task = loadAsync(true);
    co_await task;
}

void DiscoverViewModel::reload() {
    QCoro::Task<void> task = reloadAsync();
    Q_UNUSED(task);
}

// If a load of the missing parts is already running, this becomes a whole load that takes over
// that load's parts. Those began as what the page shows, so again just the missing sections are
// asked for.
QCoro::Task<void> DiscoverViewModel::reloadMissingAsync() {
    // Over a whole load under way (which shows the page loading), a reload as `reload` makes it.
    const bool missingOnly =
        !m_isFetching && (m_catalogueMissing || m_bannersMissing || m_collectionsMissing);
    if (m_isFetching && m_parts)
        m_givenUp = *m_parts;
    m_requests.supersede(m_isFetching);
    QCoro::Task<void> task = loadParts(true, missingOnly);
    co_await task;
}

void DiscoverViewModel::reloadMissing() {
    QCoro::Task<void> task = reloadMissingAsync();
    Q_UNUSED(task);
}

void DiscoverViewModel::cancel() {
    m_requests.cancel();
}

void DiscoverViewModel::setIsLoading(bool value) {
    m_isLoading = value;
    emit isLoadingChanged();
}

void DiscoverViewModel::setIsLoadingMissing(bool value) {
    if (value == m_isLoadingMissing)
        return;
    m_isLoadingMissing = value;
    emit isLoadingMissingChanged();
}

void DiscoverViewModel::setError(const QString &value) {
    m_error = value;
    emit errorChanged();
}

// The list and the model's rows must change together, since `noteShown` judges by the list what
// the page shows.
void DiscoverViewModel::setBanners(const QList<SliderItem> &slides) {
    m_editorialBanners = slides;
    m_editorialBannersModel->setRows(RecordVariants::toMaps(m_editorialBanners));
}

void DiscoverViewModel::setCollections(const QList<AppCollection> &collections) {
    m_collections = collections;
    m_collectionsModel->setRows(RecordVariants::toMaps(m_collections));
}
