#pragma once

// The store front as its view reads it: the discover model's lists turned into the page's
// entries (DiscoverContent), what the screen shows (skeleton, connection placeholder or page),
// and the loads: when the page comes on screen and each time the application becomes active
// while it is on screen. A load goes on while the page is covered by a detail page over it.

#include "ViewModels/DiscoverViewModel.h"
#include "Views/Home/DiscoverContent.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class DiscoverPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DiscoverViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // True while the page is on screen: coming on screen loads (when due). A page that is only
    // covered keeps its load going.
    Q_PROPERTY(bool shown READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    // The network monitor says the service cannot be reached (PageLoad::serviceAway). When it can
    // again, a first load under way starts over (DiscoverViewModel::reload).
    Q_PROPERTY(bool serviceAway READ serviceAway WRITE setServiceAway NOTIFY serviceAwayChanged)
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    // The connection placeholder keeps its place over the load it asked for (ConnectionWatch
    // `holding`): the screen stays on it until that load ends.
    Q_PROPERTY(
        bool placeholderHeld READ placeholderHeld WRITE setPlaceholderHeld NOTIFY placeholderHeldChanged)
    // Where the page says that a part of it did not come (DiscoverContent::missingPlace), and
    // whether the load of the missing parts runs.
    Q_PROPERTY(QString missingPlace READ missingPlace NOTIFY missingChanged)
    Q_PROPERTY(bool missingLoading READ missingLoading NOTIFY missingChanged)
    Q_PROPERTY(RecordListModel *topSlides READ topSlides CONSTANT)
    Q_PROPERTY(RecordListModel *picks READ picks CONSTANT)
    Q_PROPERTY(RecordListModel *popularApps READ popularApps CONSTANT)
    Q_PROPERTY(RecordListModel *middleSlides READ middleSlides CONSTANT)
    Q_PROPERTY(RecordListModel *appCollections READ appCollections CONSTANT)
    Q_PROPERTY(RecordListModel *newestApps READ newestApps CONSTANT)
    Q_PROPERTY(RecordListModel *posterGames READ posterGames CONSTANT)
    Q_PROPERTY(RecordListModel *chartGames READ chartGames CONSTANT)
    Q_PROPERTY(RecordListModel *gameCollections READ gameCollections CONSTANT)
    Q_PROPERTY(RecordListModel *videos READ videos CONSTANT)
    Q_PROPERTY(RecordListModel *furtherArticles READ furtherArticles CONSTANT)
    // The lead reading's record; empty without readings.
    Q_PROPERTY(QVariantMap leadArticle READ leadArticle NOTIFY contentChanged)
    Q_PROPERTY(bool hasReadings READ hasReadings NOTIFY contentChanged)
    Q_PROPERTY(bool showsGamesBand READ showsGamesBand NOTIFY contentChanged)

public:
    enum class Screen { Skeleton, ConnectionPlaceholder, Page };
    Q_ENUM(Screen)

    explicit DiscoverPage(QObject *parent = nullptr);

    DiscoverViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(DiscoverViewModel *viewModel);
    bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);
    bool serviceAway() const { return m_serviceAway; }
    void setServiceAway(bool away);
    Screen screen() const { return m_screen; }
    bool placeholderHeld() const { return m_placeholderHeld; }
    void setPlaceholderHeld(bool held);
    QString missingPlace() const { return m_missingPlace; }
    bool missingLoading() const { return m_viewModel && m_viewModel->isLoadingMissing(); }
    // {title, message} said where the missing section stands, for the network monitor's state.
    Q_INVOKABLE QVariantMap missingTexts(const QString &stateName) const;

    RecordListModel *topSlides() const { return m_topSlides; }
    RecordListModel *picks() const { return m_picks; }
    RecordListModel *popularApps() const { return m_popularApps; }
    RecordListModel *middleSlides() const { return m_middleSlides; }
    RecordListModel *appCollections() const { return m_appCollections; }
    RecordListModel *newestApps() const { return m_newestApps; }
    RecordListModel *posterGames() const { return m_posterGames; }
    RecordListModel *chartGames() const { return m_chartGames; }
    RecordListModel *gameCollections() const { return m_gameCollections; }
    RecordListModel *videos() const { return m_videos; }
    RecordListModel *furtherArticles() const { return m_furtherArticles; }
    QVariantMap leadArticle() const { return m_leadArticle; }
    bool hasReadings() const { return !m_leadArticle.isEmpty(); }
    bool showsGamesBand() const { return m_showsGamesBand; }

    // The connection placeholder's retry, by its button or by the connection's return: a forced
    // load. A load still waiting on calls sent while the service did not answer gives them up.
    Q_INVOKABLE void retry();
    // The retry of a page shown in part, by its button, by the connection's return or after the
    // wait: the missing parts are asked for, and what shows stays.
    Q_INVOKABLE void retryMissing();

signals:
    void viewModelChanged();
    void onScreenChanged();
    void serviceAwayChanged();
    void screenChanged();
    void placeholderHeldChanged();
    void missingChanged();
    void contentChanged();

private:
    void refresh();
    // The page came on screen or the application became active: a load when due.
    void loadDue();
    void applicationStateChanged(Qt::ApplicationState state);

    QPointer<DiscoverViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
    bool m_onScreen = false;
    bool m_serviceAway = false;
    Screen m_screen = Screen::Page;
    bool m_placeholderHeld = false;
    QString m_missingPlace;
    DiscoverContent::Missing m_missing;
    RecordListModel *m_topSlides;
    RecordListModel *m_picks;
    RecordListModel *m_popularApps;
    RecordListModel *m_middleSlides;
    RecordListModel *m_appCollections;
    RecordListModel *m_newestApps;
    RecordListModel *m_posterGames;
    RecordListModel *m_chartGames;
    RecordListModel *m_gameCollections;
    RecordListModel *m_videos;
    RecordListModel *m_furtherArticles;
    QVariantMap m_leadArticle;
    // Pictures already asked of the image cache ahead of their views.
    QSet<QString> m_prefetched;
    bool m_showsGamesBand = false;
};
