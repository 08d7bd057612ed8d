#pragma once

// A home page of the catalogue: banner slides, featured items, new applications
// and games, articles and news. The page counts as failed only when slides, new
// applications and new games are all missing.

#include "Models/Slider.h"
#include "Networking/Endpoints/ContentAPI.h"
#include "Networking/Endpoints/SoftwareAPI.h"
#include "ViewModels/AsyncSupport.h"
#include "ViewModels/RecordListModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class HomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RecordListModel *slides READ slidesModel CONSTANT)
    Q_PROPERTY(RecordListModel *featured READ featuredModel CONSTANT)
    Q_PROPERTY(RecordListModel *apps READ appsModel CONSTANT)
    Q_PROPERTY(RecordListModel *games READ gamesModel CONSTANT)
    Q_PROPERTY(RecordListModel *articles READ articlesModel CONSTANT)
    Q_PROPERTY(RecordListModel *news READ newsModel CONSTANT)
    // True from creation until the first load ends, and during every load.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    // For QML: over the shared API client.
    explicit HomeViewModel(QObject *parent = nullptr);
    explicit HomeViewModel(APIClientProtocol &client, QObject *parent = nullptr);

    // A newer load overtakes one still running: the older one's requests are
    // aborted and nothing more of it is applied.
    QCoro::Task<void> loadAsync();

    Q_INVOKABLE void load();
    // The page went away: aborts the running requests.
    Q_INVOKABLE void cancel();

    const QList<SliderItem> &slides() const { return m_slides; }
    const QList<SoftwareItem> &featured() const { return m_featured; }
    const QList<SoftwareItem> &apps() const { return m_apps; }
    const QList<SoftwareItem> &games() const { return m_games; }
    const QList<ContentArticle> &articles() const { return m_articles; }
    const QList<ContentArticle> &news() const { return m_news; }
    bool isLoading() const { return m_isLoading; }
    QString error() const { return m_error; }

    RecordListModel *slidesModel() const { return m_slidesModel; }
    RecordListModel *featuredModel() const { return m_featuredModel; }
    RecordListModel *appsModel() const { return m_appsModel; }
    RecordListModel *gamesModel() const { return m_gamesModel; }
    RecordListModel *articlesModel() const { return m_articlesModel; }
    RecordListModel *newsModel() const { return m_newsModel; }

signals:
    void isLoadingChanged();
    void errorChanged();

private:
    void setIsLoading(bool value);
    void setError(const QString &value);
    void setSlides(QList<SliderItem> slides);
    void setApps(QList<SoftwareItem> apps);
    void setGames(QList<SoftwareItem> games);

    QList<SliderItem> m_slides;
    QList<SoftwareItem> m_featured;
    QList<SoftwareItem> m_apps;
    QList<SoftwareItem> m_games;
    QList<ContentArticle> m_articles;
    QList<ContentArticle> m_news;
    bool m_isLoading = true;
    QString m_error;
    const SoftwareAPI m_api;
    const ContentAPI m_content;

    ViewModelSupport::RequestScope m_requests;
    RecordListModel *m_slidesModel;
    RecordListModel *m_featuredModel;
    RecordListModel *m_appsModel;
    RecordListModel *m_gamesModel;
    RecordListModel *m_articlesModel;
    RecordListModel *m_newsModel;
};
