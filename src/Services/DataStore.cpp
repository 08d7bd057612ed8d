#include "Services/DataStore.h"

#include "Services/SearchService.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/CollectionDetailViewModel.h"
#include "ViewModels/CreatorDetailViewModel.h"

#include <QJSEngine>
#include <QQmlEngine>

DataStore::DataStore(APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_client(client) {
    // Creating the models loads nothing; each screen starts its model when shown.
    m_discover = new DiscoverViewModel(client, this);
    m_apps = new AppListViewModel(ContentType::apps, client, this);
    m_games = new AppListViewModel(ContentType::games, client, this);
    m_categories = new CategoriesViewModel(client, this);
    m_search = std::make_unique<SearchService>(client);
}

DataStore::~DataStore() = default;

SearchServicing &DataStore::search() const {
    return *m_search;
}

template <class Model>
Model *DataStore::getOrCreate(QHash<QString, Model *> &models, QStringList &order, const QString &slug) {
    if (Model *found = models.value(slug)) {
        order.removeOne(slug);
        order.append(slug);
        return found;
    }
    auto *model = new Model(slug, m_client, this);
    models.insert(slug, model);
    order.append(slug);
    while (order.size() > maxCachedSlugs)
        retire(models.take(order.takeFirst()));
    return model;
}

// A model the store forgets may still be on screen: one that QML has seen is left to the
// QML engine, which frees it when no view holds it; one that never reached QML goes now.
void DataStore::retire(QObject *model) {
    if (!model)
        return;
    model->setParent(nullptr);
    if (qjsEngine(model))
        QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    else
        model->deleteLater();
}

CreatorDetailViewModel *DataStore::creator(const QString &slug) {
    return getOrCreate(m_creatorVMs, m_creatorOrder, slug);
}

CollectionDetailViewModel *DataStore::collection(const QString &slug) {
    return getOrCreate(m_collectionVMs, m_collectionOrder, slug);
}
