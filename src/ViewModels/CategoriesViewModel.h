#pragma once

// The categories screen: the application categories and the game categories,
// both asked for at once. No error text: a list the service did not give stays
// as it was, and when that leaves it empty the load counts as failed (the screen
// then shows the connection placeholder instead of placeholders that shimmer).

#include "Models/Software.h"
#include "Networking/Endpoints/SoftwareAPI.h"
#include "ViewModels/AsyncSupport.h"
#include "ViewModels/RecordListModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class CategoriesViewModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screen-model store makes the categories model.")
    Q_PROPERTY(RecordListModel *apps READ appsModel CONSTANT)
    Q_PROPERTY(RecordListModel *games READ gamesModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)

public:
    explicit CategoriesViewModel(APIClientProtocol &client, QObject *parent = nullptr);

    const QList<Category> &apps() const { return m_apps; }
    const QList<Category> &games() const { return m_games; }
    bool isLoading() const { return m_isLoading; }
    // The last load ended with a list empty because its request failed.
    bool failed() const { return m_failed; }

    // Unforced, it asks only while either list is empty.
    QCoro::Task<void> loadAsync(bool force);

    Q_INVOKABLE void load(bool force = false);
    // A forced load that does not wait for one under way: that one gives its call up (a service
    // that held it and answers again may never answer it) and its outcome is dropped. The
    // connection placeholder's retry.
    QCoro::Task<void> reloadAsync();
    Q_INVOKABLE void reload();
    // The screen went away: aborts the running requests.
    Q_INVOKABLE void cancel();

    RecordListModel *appsModel() const { return m_appsModel; }
    RecordListModel *gamesModel() const { return m_gamesModel; }

signals:
    void appsChanged();
    void gamesChanged();
    void isLoadingChanged();
    void failedChanged();

private:
    void setIsLoading(bool value);
    void setFailed(bool value);

    QList<Category> m_apps;
    QList<Category> m_games;
    bool m_isLoading = false;
    bool m_failed = false;
    const SoftwareAPI m_api;

    ViewModelSupport::RequestScope m_requests;
    RecordListModel *m_appsModel;
    RecordListModel *m_gamesModel;
};
