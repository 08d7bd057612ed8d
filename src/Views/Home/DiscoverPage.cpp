#include "Views/Home/DiscoverPage.h"

#include "ViewModels/RecordVariants.h"
#include "Views/Components/Pictures/RemoteImageView.h"

#include <QGuiApplication>

namespace {

template <class T>
RecordListModel *listOf(QObject *parent) {
    return new RecordListModel(RecordVariants::keys<T>(), parent);
}

// Rows that did not change are not set again, so the views keep their delegates.
template <class T>
void show(RecordListModel *model, const QList<T> &records) {
    QList<QVariantMap> rows = RecordVariants::toMaps(records);
    if (rows != model->rows())
        model->setRows(std::move(rows));
}

} // namespace

DiscoverPage::DiscoverPage(QObject *parent)
    : QObject(parent)
    , m_topSlides(listOf<SliderItem>(this))
    , m_picks(listOf<SoftwareItem>(this))
    , m_popularApps(listOf<SoftwareItem>(this))
    , m_middleSlides(listOf<SliderItem>(this))
    , m_appCollections(listOf<AppCollection>(this))
    , m_newestApps(listOf<SoftwareItem>(this))
    , m_posterGames(listOf<SoftwareItem>(this))
    , m_chartGames(listOf<SoftwareItem>(this))
    , m_gameCollections(listOf<AppCollection>(this))
    , m_videos(listOf<VideoItem>(this))
    , m_furtherArticles(listOf<ContentArticle>(this)) {
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &DiscoverPage::applicationStateChanged);
}

void DiscoverPage::setViewModel(DiscoverViewModel *viewModel) {
    if (viewModel == m_viewModel)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_viewModel = viewModel;
    if (viewModel) {
        m_connections << connect(viewModel, &DiscoverViewModel::isLoadingChanged, this,
                                 &DiscoverPage::refresh)
                      << connect(viewModel, &DiscoverViewModel::errorChanged, this, &DiscoverPage::refresh)
                      << connect(viewModel, &DiscoverViewModel::missingChanged, this, &DiscoverPage::refresh)
                      << connect(viewModel, &DiscoverViewModel::isLoadingMissingChanged, this,
                                 &DiscoverPage::missingChanged);
        // The model fills its lists one after another; each change is shown as it comes.
        for (RecordListModel *list :
             {viewModel->appsModel(), viewModel->trendingAppsModel(), viewModel->gamesModel(),
              viewModel->trendingGamesModel(), viewModel->mostDownloadedGamesModel(),
              viewModel->editorialBannersModel(), viewModel->collectionsModel(), viewModel->articlesModel(),
              viewModel->videosModel()}) {
            m_connections << connect(list, &QAbstractItemModel::modelReset, this, &DiscoverPage::refresh)
                          << connect(list, &QAbstractItemModel::rowsInserted, this, &DiscoverPage::refresh)
                          << connect(list, &QAbstractItemModel::rowsRemoved, this, &DiscoverPage::refresh)
                          << connect(list, &QAbstractItemModel::dataChanged, this, &DiscoverPage::refresh);
        }
    }
    emit viewModelChanged();
    refresh();
    if (m_onScreen)
        loadDue();
}

void DiscoverPage::loadDue() {
    if (!m_viewModel)
        return;
    // A page shown in part asks for what it misses, and stays as it is meanwhile; the model
    // decides whether a whole page is old enough to load again.
    if (!m_missingPlace.isEmpty()) {
        if (!m_viewModel->isLoadingMissing())
            m_viewModel->reloadMissing();
        return;
    }
    m_viewModel->load(false);
}

void DiscoverPage::setOnScreen(bool onScreen) {
    if (onScreen == m_onScreen)
        return;
    m_onScreen = onScreen;
    emit onScreenChanged();
    if (onScreen)
        loadDue();
}

void DiscoverPage::setServiceAway(bool away) {
    if (away == m_serviceAway)
        return;
    m_serviceAway = away;
    emit serviceAwayChanged();
    refresh();
    // The service answers again while the first load still waits on calls it took when it did
    // not: the page showed the connection placeholder over that load, and the placeholder (with
    // the watch that would retry) goes as the page shows it loading again. The load starts over
    // at once instead of waiting those calls out.
    if (!away && m_viewModel && m_viewModel->isLoading())
        m_viewModel->reload();
}

void DiscoverPage::setPlaceholderHeld(bool held) {
    if (held == m_placeholderHeld)
        return;
    m_placeholderHeld = held;
    emit placeholderHeldChanged();
    refresh();
}

QVariantMap DiscoverPage::missingTexts(const QString &stateName) const {
    DiscoverContent::Missing missing;
    if (m_viewModel)
        missing = {m_viewModel->bannersMissing(), m_viewModel->catalogueMissing(),
                   m_viewModel->collectionsMissing()};
    return DiscoverContent::missingTexts(stateName, missing);
}

void DiscoverPage::retryMissing() {
    if (m_viewModel)
        m_viewModel->reloadMissing();
}

void DiscoverPage::retry() {
    if (m_viewModel)
        m_viewModel->reload();
}

void DiscoverPage::applicationStateChanged(Qt::ApplicationState state) {
    // The model decides whether the catalogue is old enough to load again.
    if (state == Qt::ApplicationActive && m_onScreen)
        loadDue();
}

void DiscoverPage::refresh() {
    DiscoverContent::Lists lists;
    bool loading = false;
    bool failed = false;
    if (m_viewModel) {
        lists.apps = m_viewModel->apps();
        lists.trendingApps = m_viewModel->trendingApps();
        lists.games = m_viewModel->games();
        lists.trendingGames = m_viewModel->trendingGames();
        lists.mostDownloadedGames = m_viewModel->mostDownloadedGames();
        lists.editorialBanners = m_viewModel->editorialBanners();
        lists.collections = m_viewModel->collections();
        lists.videos = m_viewModel->videos();
        lists.articles = m_viewModel->articles();
        loading = m_viewModel->isLoading();
        failed = !m_viewModel->error().isEmpty();
    }

    const DiscoverContent::Page page = DiscoverContent::page(lists);
    show(m_topSlides, page.topSlides);
    show(m_picks, page.picks);
    show(m_popularApps, page.popularApps);
    show(m_middleSlides, page.middleSlides);
    show(m_appCollections, page.appCollections);
    show(m_newestApps, page.newestApps);
    show(m_posterGames, page.posterGames);
    show(m_chartGames, page.chartGames);
    show(m_gameCollections, page.gameCollections);
    show(m_videos, page.videos);
    show(m_furtherArticles, page.furtherArticles);

    // The pictures start coming as soon as the lists are known, before the views that draw
    // them are made.
    QStringList fresh;
    for (const QString &url : DiscoverContent::pictures(page))
        if (!m_prefetched.contains(url)) {
            m_prefetched.insert(url);
            fresh << url;
        }
    if (!fresh.isEmpty())
        RemoteImagePrefetcher::prefetch(fresh);

    const QVariantMap lead = page.leadArticle ? RecordVariants::toMap(*page.leadArticle) : QVariantMap();
    if (lead != m_leadArticle || page.showsGamesBand() != m_showsGamesBand) {
        m_leadArticle = lead;
        m_showsGamesBand = page.showsGamesBand();
        emit contentChanged();
    }

    const auto shown = DiscoverContent::screen(loading, failed, m_serviceAway, lists, m_placeholderHeld);
    DiscoverContent::Missing missing;
    if (m_viewModel)
        missing = {m_viewModel->bannersMissing(), m_viewModel->catalogueMissing(),
                   m_viewModel->collectionsMissing()};
    const QString place = DiscoverContent::missingPlace(shown, missing);
    const bool screenMoved = Screen(shown) != m_screen;
    m_screen = Screen(shown);
    // Told whenever the missing parts change, so that the words said in their place follow; told
    // before the screen, so that what follows the page's coming (its placeholder's telling) knows
    // already whether it came whole.
    const bool same = missing.banners == m_missing.banners && missing.catalogue == m_missing.catalogue &&
                      missing.collections == m_missing.collections;
    if (place != m_missingPlace || !same) {
        m_missingPlace = place;
        m_missing = missing;
        emit missingChanged();
    }
    if (screenMoved)
        emit screenChanged();
}
