#pragma once

// The store-front discover page: banner slides, new, trending and most
// downloaded applications and games, collections, readings and videos. Three
// endpoints are asked at the same time; a missing main answer is asked for again
// (three attempts in all, each asking only what has not come), but never after an
// attempt that waited out the request time-out: a service that takes the call and
// does not answer keeps one load waiting once, not three times. A reload that gives
// up a load under way keeps what that load had brought and asks only for the rest.
// What arrived stays fresh for 300 seconds.
//
// A load can end with part of the store front missing while the rest shows: the catalogue (the
// discover answer: the applications, games, readings and videos), the banners or the
// collections, when its call failed and nothing stands in its place (the discover answer's
// featured collections stand in for the collections). The page says so where the missing section
// stands, and `reloadMissing` asks for the missing sections alone while the page stays as it is.

#include "Models/Slider.h"
#include "Networking/Endpoints/SoftwareAPI.h"
#include "ViewModels/AsyncSupport.h"
#include "ViewModels/RecordListModel.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class DiscoverViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screen-model store makes the discover model.")
    Q_PROPERTY(RecordListModel *apps READ appsModel CONSTANT)
    Q_PROPERTY(RecordListModel *trendingApps READ trendingAppsModel CONSTANT)
    Q_PROPERTY(RecordListModel *games READ gamesModel CONSTANT)
    Q_PROPERTY(RecordListModel *trendingGames READ trendingGamesModel CONSTANT)
    Q_PROPERTY(RecordListModel *mostDownloadedGames READ mostDownloadedGamesModel CONSTANT)
    Q_PROPERTY(RecordListModel *editorialBanners READ editorialBannersModel CONSTANT)
    Q_PROPERTY(RecordListModel *collections READ collectionsModel CONSTANT)
    Q_PROPERTY(RecordListModel *articles READ articlesModel CONSTANT)
    Q_PROPERTY(RecordListModel *videos READ videosModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // "اتصال به سرور برقرار نشد." or empty.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // The parts of the store front the last load ended without (see above).
    Q_PROPERTY(bool catalogueMissing READ catalogueMissing NOTIFY missingChanged)
    Q_PROPERTY(bool bannersMissing READ bannersMissing NOTIFY missingChanged)
    Q_PROPERTY(bool collectionsMissing READ collectionsMissing NOTIFY missingChanged)
    // A load of the missing parts runs.
    Q_PROPERTY(bool isLoadingMissing READ isLoadingMissing NOTIFY isLoadingMissingChanged)

public:
    static constexpr int maxRetryAttempts = 3;
    static constexpr qint64 freshnessSeconds = 300;
    static constexpr int readingsShown = 9;

    using Clock = std::function<QDateTime()>;

    explicit DiscoverViewModel(APIClientProtocol &client, QObject *parent = nullptr);

    // Returns when the load it started has ended, or at once when nothing is due.
    QCoro::Task<void> loadAsync(bool force);
    QCoro::Task<void> retryAsync() { return loadAsync(true); }

    Q_INVOKABLE void load(bool force = false);
    Q_INVOKABLE void retry();
    // A forced load that does not wait for one under way: that one gives up the calls still
    // waiting (a service that held them and answers again may never answer them) and its outcome
    // is dropped; what it had already brought is kept, and only the rest is asked for again.
    QCoro::Task<void> reloadAsync();
    Q_INVOKABLE void reload();
    // A forced load of the parts missing alone: what the page shows stays shown meanwhile and
    // `isLoading` does not change. With none missing, or over a load under way, it is `reload`.
    QCoro::Task<void> reloadMissingAsync();
    Q_INVOKABLE void reloadMissing();
    // The page went away: the running load ends at its next check.
    Q_INVOKABLE void cancel();

    // The wall clock the freshness is judged by (tests set their own).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    const QList<SoftwareItem> &apps() const { return m_apps; }
    const QList<SoftwareItem> &trendingApps() const { return m_trendingApps; }
    const QList<SoftwareItem> &games() const { return m_games; }
    const QList<SoftwareItem> &trendingGames() const { return m_trendingGames; }
    const QList<SoftwareItem> &mostDownloadedGames() const { return m_mostDownloadedGames; }
    const QList<SliderItem> &editorialBanners() const { return m_editorialBanners; }
    const QList<AppCollection> &collections() const { return m_collections; }
    const QList<ContentArticle> &articles() const { return m_articles; }
    const QList<VideoItem> &videos() const { return m_videos; }
    bool isLoading() const { return m_isLoading; }
    QString error() const { return m_error; }
    bool catalogueMissing() const { return m_catalogueMissing; }
    bool bannersMissing() const { return m_bannersMissing; }
    bool collectionsMissing() const { return m_collectionsMissing; }
    bool isLoadingMissing() const { return m_isLoadingMissing; }
    bool hasLoadedSuccessfully() const { return m_hasLoadedSuccessfully; }
    std::optional<QDateTime> lastLoadedAt() const { return m_lastLoadedAt; }

    RecordListModel *appsModel() const { return m_appsModel; }
    RecordListModel *trendingAppsModel() const { return m_trendingAppsModel; }
    RecordListModel *gamesModel() const { return m_gamesModel; }
    RecordListModel *trendingGamesModel() const { return m_trendingGamesModel; }
    RecordListModel *mostDownloadedGamesModel() const { return m_mostDownloadedGamesModel; }
    RecordListModel *editorialBannersModel() const { return m_editorialBannersModel; }
    RecordListModel *collectionsModel() const { return m_collectionsModel; }
    RecordListModel *articlesModel() const { return m_articlesModel; }
    RecordListModel *videosModel() const { return m_videosModel; }

signals:
    void isLoadingChanged();
    void errorChanged();
    void missingChanged();
    void isLoadingMissingChanged();

private:
    bool isStale() const;
    void setIsLoading(bool value);
    void setError(const QString &value);
    void setBanners(const QList<SliderItem> &slides);
    void setCollections(const QList<AppCollection> &collections);
    void applyAnswer(const std::optional<DiscoverResponse> &answer);
    void setIsLoadingMissing(bool value);
    // What a load has brought so far, each answer as it comes; the slider's and the collections'
    // calls have come when they answered, even with an empty list.
    struct Parts {
        std::optional<DiscoverResponse> answer;
        QList<SliderItem> slides;
        QList<AppCollection> collections;
        bool slidesCame = false;
        bool collectionsCame = false;
    };
    QCoro::Task<void> loadParts(bool force, bool missingOnly);
    // After a load: which parts the page shows, and which it is without.
    void noteShown(bool slidesCame, bool collectionsCame);

    QList<SoftwareItem> m_apps;
    QList<SoftwareItem> m_trendingApps;
    QList<SoftwareItem> m_games;
    QList<SoftwareItem> m_trendingGames;
    QList<SoftwareItem> m_mostDownloadedGames;
    QList<SliderItem> m_editorialBanners;
    QList<AppCollection> m_collections;
    QList<ContentArticle> m_articles;
    QList<VideoItem> m_videos;
    bool m_isLoading = true;
    QString m_error;
    bool m_catalogueMissing = false;
    bool m_bannersMissing = false;
    bool m_collectionsMissing = false;
    bool m_isLoadingMissing = false;
    // The discover answer the page's lists come from; what the page shows, as a load's parts.
    std::optional<DiscoverResponse> m_shownAnswer;
    Parts m_shown;

    const SoftwareAPI m_api;
    bool m_hasLoadedSuccessfully = false;
    std::optional<QDateTime> m_lastLoadedAt;
    bool m_isFetching = false;
    Clock m_clock;

    ViewModelSupport::RequestScope m_requests;
    // The load under way's parts; what a load given up for a reload had brought, for that reload.
    std::shared_ptr<Parts> m_parts;
    std::optional<Parts> m_givenUp;
    RecordListModel *m_appsModel;
    RecordListModel *m_trendingAppsModel;
    RecordListModel *m_gamesModel;
    RecordListModel *m_trendingGamesModel;
    RecordListModel *m_mostDownloadedGamesModel;
    RecordListModel *m_editorialBannersModel;
    RecordListModel *m_collectionsModel;
    RecordListModel *m_articlesModel;
    RecordListModel *m_videosModel;
};
