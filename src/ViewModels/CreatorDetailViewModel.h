#pragma once

// The page of one creator (publisher): the creator's header and the entries the
// creator has published, one service page at a time.

#include "Models/Software.h"
#include "Networking/Endpoints/SoftwareAPI.h"
#include "ViewModels/AsyncSupport.h"
#include "ViewModels/RecordListModel.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CreatorDetailViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screen-model store makes creator models.")
    // The creator's map (title, slug, url, logo), or null.
    Q_PROPERTY(QVariant creator READ creatorVariant NOTIFY creatorChanged)
    Q_PROPERTY(RecordListModel *items READ itemsModel CONSTANT)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY isLoadingMoreChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString slug READ slug CONSTANT)

public:
    CreatorDetailViewModel(QString slug, APIClientProtocol &client, QObject *parent = nullptr);

    const std::optional<CreatorProfile> &creator() const { return m_creator; }
    const QList<SoftwareItem> &items() const { return m_items; }
    qint64 totalCount() const { return m_totalCount; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    QString error() const { return m_error; }
    QString slug() const { return m_slug; }

    // The first page; a loaded model reloads only when forced.
    QCoro::Task<void> loadAsync(bool force);
    // The next page, when `current` is the last entry and the service has more.
    QCoro::Task<void> loadMoreIfNeededAsync(SoftwareItem current);

    Q_INVOKABLE void load(bool force = false);
    // A forced load that does not wait for one under way: that one gives its call up (a service
    // that held it and answers again may never answer it) and its outcome is dropped. The
    // connection placeholder's retry.
    QCoro::Task<void> reloadAsync();
    Q_INVOKABLE void reload();
    // With the id of a row that has just come into view.
    Q_INVOKABLE void loadMoreIfNeeded(qint64 id);
    // The page went away: aborts the running requests.
    Q_INVOKABLE void cancel();

    QVariant creatorVariant() const;
    RecordListModel *itemsModel() const { return m_itemsModel; }

signals:
    void creatorChanged();
    void itemsChanged();
    void totalCountChanged();
    void isLoadingChanged();
    void isLoadingMoreChanged();
    void errorChanged();

private:
    void setItems(QList<SoftwareItem> items);
    void setIsLoading(bool value);
    void setIsLoadingMore(bool value);
    void setError(const QString &value);

    std::optional<CreatorProfile> m_creator;
    QList<SoftwareItem> m_items;
    qint64 m_totalCount = 0;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    QString m_error;
    const QString m_slug;
    const SoftwareAPI m_api;
    qint64 m_page = 0;
    qint64 m_lastPage = 1;
    bool m_hasLoadedSuccessfully = false;

    ViewModelSupport::RequestScope m_firstPage;
    ViewModelSupport::RequestScope m_morePages;
    RecordListModel *m_itemsModel;
};
