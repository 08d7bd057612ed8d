/*
 * Loads one collection by slug in a single request and holds the answer, handing the entries to a
 * row model and the remaining fields to a variant map. The first success makes later unforced
 * loads return at once. A reload supersedes a running load before starting a forced one, and the
 * ticket check keeps the old answer from being stored.
 */
#include "ViewModels/CollectionDetailViewModel.h"

#include "ViewModels/RecordVariants.h"

#include <QPointer>

using ViewModelSupport::connectionFailedText;
using ViewModelSupport::Outcome;

CollectionDetailViewModel::CollectionDetailViewModel(QString slug, APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_slug(std::move(slug))
    , m_api(client)
    , m_postsModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this)) {}

QCoro::Task<void> CollectionDetailViewModel::loadAsync(bool force) {
    if (m_hasLoadedSuccessfully && !force)
        co_return;
    if (m_isLoading)
        co_return;
    setIsLoading(true);
    setError(QString());

    const ViewModelSupport::RequestScope::Ticket ticket = m_requests.begin();
    QPointer<CollectionDetailViewModel> self(this);
    QCoro::Task<Outcome<CollectionDetailResponse>> task =
        ViewModelSupport::call(m_api, &SoftwareAPI::collectionDetail, m_slug, ticket.token);
    Outcome<CollectionDetailResponse> result = co_await task;
    // A superseded load leaves without clearing the loading flag, which by then belongs to the
    // newer load.
    if (!self || !m_requests.isCurrent(ticket))
        co_return;

    if (result.ok()) {
        m_detail = std::move(result.value);
        // The rows are replaced before the signal, so its handlers find the detail and the entries
        // in step.
        m_postsModel->setRows(RecordVariants::toMaps(m_detail->posts));
        emit detailChanged();
        m_hasLoadedSuccessfully = true;
    } else if (!result.isCancelled()) {
        // Earlier detail and rows stay in place on failure; only the error text changes.
        setError(result.text(connectionFailedText));
    }
    setIsLoading(false);
}

void CollectionDetailViewModel::load(bool force) {
    QCoro::Task<void> task = loadAsync(force);
    Q_UNUSED(task);
}

QCoro::Task<void> CollectionDetailViewModel::reloadAsync() {
    // Resets the loading flag if a load is running; otherwise loadAsync would return at its guard.
    m_requests.supersede(m_isLoading);
    QCoro::Task<void> task = loadAsync(true);
    co_await task;
}

void CollectionDetailViewModel::reload() {
    QCoro::Task<void> task = reloadAsync();
    Q_UNUSED(task);
}

void CollectionDetailViewModel::cancel() {
    m_requests.cancel();
}

QVariant CollectionDetailViewModel::detailVariant() const {
    if (!m_detail)
        return {};
    QVariantMap map = RecordVariants::toMap(*m_detail);
    // The entries reach the screen through the posts model, so the map leaves them out.
    map.remove(QStringLiteral("posts"));
    return map;
}

void CollectionDetailViewModel::setIsLoading(bool value) {
    m_isLoading = value;
    emit isLoadingChanged();
}

void CollectionDetailViewModel::setError(const QString &value) {
    m_error = value;
    emit errorChanged();
}
