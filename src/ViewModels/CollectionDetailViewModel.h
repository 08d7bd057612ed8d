#pragma once

// The page of one curated collection: the collection with all its entries,
// loaded in one request and kept while the screen-model store holds the model.

#include "Models/Editorial.h"
#include "Networking/Endpoints/SoftwareAPI.h"
#include "ViewModels/AsyncSupport.h"
#include "ViewModels/RecordListModel.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class CollectionDetailViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screen-model store makes collection models.")
    // The collection's map (without its entries), or null before the first success.
    Q_PROPERTY(QVariant detail READ detailVariant NOTIFY detailChanged)
    // The collection's entries.
    Q_PROPERTY(RecordListModel *posts READ postsModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString slug READ slug CONSTANT)

public:
    CollectionDetailViewModel(QString slug, APIClientProtocol &client, QObject *parent = nullptr);

    const std::optional<CollectionDetailResponse> &detail() const { return m_detail; }
    bool isLoading() const { return m_isLoading; }
    QString error() const { return m_error; }
    QString slug() const { return m_slug; }

    QCoro::Task<void> loadAsync(bool force);

    // load(false) when the page is shown, load(true) from its retry action.
    Q_INVOKABLE void load(bool force = false);
    // A forced load that does not wait for one under way: that one gives its call up (a service
    // that held it and answers again may never answer it) and its outcome is dropped. The
    // connection placeholder's retry.
    QCoro::Task<void> reloadAsync();
    Q_INVOKABLE void reload();
    // The page went away: aborts the running request.
    Q_INVOKABLE void cancel();

    QVariant detailVariant() const;
    RecordListModel *postsModel() const { return m_postsModel; }

signals:
    void detailChanged();
    void isLoadingChanged();
    void errorChanged();

private:
    void setIsLoading(bool value);
    void setError(const QString &value);

    std::optional<CollectionDetailResponse> m_detail;
    bool m_isLoading = false;
    QString m_error;
    const QString m_slug;
    const SoftwareAPI m_api;
    bool m_hasLoadedSuccessfully = false;

    ViewModelSupport::RequestScope m_requests;
    RecordListModel *m_postsModel;
};
