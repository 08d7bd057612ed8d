/*
 * Fetches the application and game categories side by side and publishes each list through its own
 * row model. Both calls share one ticket, so superseding or cancelling the scope affects the pair
 * together. The loading flag admits one load at a time, and a reload clears it first to get past
 * that guard.
 */
#include "ViewModels/CategoriesViewModel.h"

#include "ViewModels/RecordVariants.h"

#include <QPointer>

using ViewModelSupport::Outcome;

CategoriesViewModel::CategoriesViewModel(APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_api(client)
    , m_appsModel(new RecordListModel(RecordVariants::keys<Category>(), this))
    , m_gamesModel(new RecordListModel(RecordVariants::keys<Category>(), this)) {}

QCoro::Task<void> CategoriesViewModel::loadAsync(bool force) {
    if (m_isLoading)
        co_return;
    // One empty list is enough to ask for both again.
    if (!force && !m_apps.isEmpty() && !m_games.isEmpty())
        co_return;
    setIsLoading(true);

    const ViewModelSupport::RequestScope::Ticket ticket = m_requests.begin();
    QPointer<CategoriesViewModel> self(this);
    using Answer = Outcome<PaginatedCollection<Category>>;
    QCoro::Task<Answer> appsTask =
        ViewModelSupport::call(m_api, &SoftwareAPI::categories, ContentType::apps, ticket.token);
    QCoro::Task<Answer> gamesTask =
        ViewModelSupport::call(m_api, &SoftwareAPI::categories, ContentType::games, ticket.token);

    // A list whose request fails keeps what it showed.
    Answer apps = co_await appsTask;
    // The object may be gone after the wait, so self is tested before any member is touched.
    if (self && m_requests.isCurrent(ticket) && apps.ok()) {
        m_apps = apps.value->data;
        m_appsModel->setRows(RecordVariants::toMaps(m_apps));
        emit appsChanged();
    }
    Answer games = co_await gamesTask;
    if (!self || !m_requests.isCurrent(ticket))
        co_return;
    if (games.ok()) {
        m_games = games.value->data;
        m_gamesModel->setRows(RecordVariants::toMaps(m_games));
        emit gamesChanged();
    }
    // An aborted request (the screen went away) is no failure to show.
    auto leftEmpty = [](const Answer &answer, const QList<Category> &list) {
        return !answer.ok() && !answer.isCancelled() && list.isEmpty();
    };
    // If the first apps request times out while games brings 5 rows, the load counts as failed; an
    // empty list from a successful answer does not.
    setFailed(leftEmpty(apps, m_apps) || leftEmpty(games, m_games));
    setIsLoading(false);
}

void CategoriesViewModel::load(bool force) {
    // QCoro tasks start at once and run on after the handle is dropped, so nothing needs to wait
    // here.
    QCoro::Task<void> task = loadAsync(force);
    Q_UNUSED(task);
}

QCoro::Task<void> CategoriesViewModel::reloadAsync() {
    m_requests.supersede(m_isLoading);
    QCoro::Task<void> task = loadAsync(true);
    co_await task;
}

void CategoriesViewModel::reload() {
    QCoro::Task<void> task = reloadAsync();
    Q_UNUSED(task);
}

void CategoriesViewModel::cancel() {
    m_requests.cancel();
}

void CategoriesViewModel::setIsLoading(bool value) {
    m_isLoading = value;
    emit isLoadingChanged();
}

void CategoriesViewModel::setFailed(bool value) {
    if (m_failed == value)
        return;
    m_failed = value;
    emit failedChanged();
}
