#pragma once

// The catalogue's screen models, kept alive across navigation so that going back shows what
// was loaded before: one model per top-level page, the one search service, and the models of
// collection and creator pages in two caches of the thirty slugs used last. Nothing is
// persisted. Main thread only.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "Services/SearchService.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/CategoriesViewModel.h"
#include "ViewModels/CollectionDetailViewModel.h"
#include "ViewModels/CreatorDetailViewModel.h"
#include "ViewModels/DiscoverViewModel.h"

class DataStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(DiscoverViewModel *discover READ discover CONSTANT)
    Q_PROPERTY(CategoriesViewModel *categories READ categories CONSTANT)
    Q_PROPERTY(AppListViewModel *apps READ apps CONSTANT)
    Q_PROPERTY(AppListViewModel *games READ games CONSTANT)

public:
    static constexpr int maxCachedSlugs = 30;

    explicit DataStore(APIClientProtocol &client, QObject *parent = nullptr);
    ~DataStore() override;

    DiscoverViewModel *discover() const { return m_discover; }
    CategoriesViewModel *categories() const { return m_categories; }
    AppListViewModel *apps() const { return m_apps; }
    AppListViewModel *games() const { return m_games; }
    SearchServicing &search() const;
    SearchService &searchService() const { return *m_search; }

    // The cached model of the slug, or a new one; every call counts as a use.
    Q_INVOKABLE CreatorDetailViewModel *creator(const QString &slug);
    Q_INVOKABLE CollectionDetailViewModel *collection(const QString &slug);

    // Slugs of each cache, least recently used first.
    QStringList creatorOrder() const { return m_creatorOrder; }
    QStringList collectionOrder() const { return m_collectionOrder; }

private:
    template <class Model>
    Model *getOrCreate(QHash<QString, Model *> &models, QStringList &order, const QString &slug);
    void retire(QObject *model);

    APIClientProtocol &m_client;
    DiscoverViewModel *m_discover = nullptr;
    AppListViewModel *m_apps = nullptr;
    AppListViewModel *m_games = nullptr;
    CategoriesViewModel *m_categories = nullptr;
    std::unique_ptr<SearchService> m_search;
    QHash<QString, CreatorDetailViewModel *> m_creatorVMs;
    QHash<QString, CollectionDetailViewModel *> m_collectionVMs;
    QStringList m_creatorOrder;
    QStringList m_collectionOrder;
};
