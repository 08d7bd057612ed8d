/*
 * Loads a creator's profile with the first page of entries, then appends further pages as the last
 * row comes into view. First-page and further-page requests have separate scopes, so asking for
 * more does not abort a reload. A successful first page replaces the whole list and resets the
 * paging counters, dropping any further page still running.
 */
#include "ViewModels/CreatorDetailViewModel.h"

#include "ViewModels/RecordVariants.h"

#include <QPointer>

using ViewModelSupport::connectionFailedText;
using ViewModelSupport::Outcome;

CreatorDetailViewModel::CreatorDetailViewModel(QString slug, APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_slug(std::move(slug))
    , m_api(client)
    , m_itemsModel(new RecordListModel(RecordVariants::keys<SoftwareItem>(), this)) {}

QCoro::Task<void> CreatorDetailViewModel::loadAsync(bool force) {
    if (m_hasLoadedSuccessfully && !force)
        co_return;
    if (m_isLoading)
        co_return;
    setIsLoading(true);
    setError(QString());

    const ViewModelSupport::RequestScope::Ticket ticket = m_firstPage.begin();
    QPointer<CreatorDetailViewModel> self(this);
    QCoro::Task<Outcome<CreatorListResponse>> task =
        ViewModelSupport::call(m_api, &SoftwareAPI::creator, m_slug, 1, ticket.token);
    Outcome<CreatorListResponse> result = co_await task;
    if (!self || !m_firstPage.isCurrent(ticket))
        co_return;

    if (result.ok()) {
        CreatorListResponse &answer = *result.value;
        // A further page still under way belongs to the list this answer replaces.
        if (m_isLoadingMore) {
            // Without this, the late page would be appended to the new list and move the page
            // counter on. The superseded call returns without touching the flag, so it is cleared
            // here.
            m_morePages.supersede();
            setIsLoadingMore(false);
        }
        m_creator = answer.creator;
        emit creatorChanged();
        // Counted before the move below empties the answer's list; it stands in for the total when
        // the service gives none.
        const qint64 received = answer.items.size();
        setItems(std::move(answer.items));
        m_totalCount = answer.meta && answer.meta->total ? *answer.meta->total : received;
        emit totalCountChanged();
        m_page = 1;
        // With no last page given, 1 is assumed, which turns paging off.
        m_lastPage = answer.meta && answer.meta->lastPage ? *answer.meta->lastPage : 1;
        m_hasLoadedSuccessfully = true;
    } else if (!result.isCancelled()) {
        setError(result.text(connectionFailedText));
    }
    setIsLoading(false);
}

QCoro::Task<void> CreatorDetailViewModel::loadMoreIfNeededAsync(SoftwareItem current) {
    if (!m_hasLoadedSuccessfully || m_isLoadingMore)
        co_return;
    // Only the last entry triggers a request, matched by id alone.
    if (m_items.isEmpty() || m_items.last().id != current.id)
        co_return;
    // With m_page 1 and m_lastPage 3, pages 2 and 3 are fetched; then 3 >= 3 stops further
    // requests.
    if (m_page >= m_lastPage)
        co_return;
    setIsLoadingMore(true);

    const qint64 next = m_page + 1;
    const ViewModelSupport::RequestScope::Ticket ticket = m_morePages.begin();
    QPointer<CreatorDetailViewModel> self(this);
    QCoro::Task<Outcome<CreatorListResponse>> task =
        ViewModelSupport::call(m_api, &SoftwareAPI::creator, m_slug, int(next), ticket.token);
    Outcome<CreatorListResponse> result = co_await task;
    if (!self || !m_morePages.isCurrent(ticket))
        co_return;

    if (result.ok()) {
        QList<SoftwareItem> items = m_items;
        items.append(result.value->items);
        setItems(std::move(items));
        // The counter advances only on success, so a cancelled page 2 is asked for again as page
        // 2.
        m_page = next;
        if (result.value->meta && result.value->meta->lastPage)
            m_lastPage = *result.value->meta->lastPage;
    } else if (!result.isCancelled()) {
        // A failed page ends paging until the next first-page load; a cancelled
        // one only stops, so the row can ask again when it shows.
        m_page = m_lastPage;
    }
    setIsLoadingMore(false);
}

void CreatorDetailViewModel::load(bool force) {
    QCoro::Task<void> task = loadAsync(force);
    Q_UNUSED(task);
}

QCoro::Task<void> CreatorDetailViewModel::reloadAsync() {
    // Only the first-page line is given up here; a further page runs on until the new first page
    // arrives and supersedes it.
    m_firstPage.supersede(m_isLoading);
    QCoro::Task<void> task = loadAsync(true);
    co_await task;
}

void CreatorDetailViewModel::reload() {
    QCoro::Task<void> task = reloadAsync();
    Q_UNUSED(task);
}

void CreatorDetailViewModel::loadMoreIfNeeded(qint64 id) {
    // An otherwise blank item will do, since the check reads nothing but the id.
    SoftwareItem item;
    item.id = id;
    QCoro::Task<void> task = loadMoreIfNeededAsync(std::move(item));
    Q_UNUSED(task);
}

void CreatorDetailViewModel::cancel() {
    // Neither scope moves to a new generation, so both loads still reach the code that clears
    // their flags, and no error is shown.
    m_firstPage.cancel();
    m_morePages.cancel();
}

QVariant CreatorDetailViewModel::creatorVariant() const {
    return m_creator ? QVariant(RecordVariants::toMap(*m_creator)) : QVariant();
}

void CreatorDetailViewModel::setItems(QList<SoftwareItem> items) {
    // Every change of the list passes through here, which keeps the rows equal to m_items; an
    // appended page also resets the full set of rows.
    m_items = std::move(items);
    m_itemsModel->setRows(RecordVariants::toMaps(m_items));
    emit itemsChanged();
}

void CreatorDetailViewModel::setIsLoading(bool value) {
    m_isLoading = value;
    emit isLoadingChanged();
}

void CreatorDetailViewModel::setIsLoadingMore(bool value) {
    m_isLoadingMore = value;
    emit isLoadingMoreChanged();
}

void CreatorDetailViewModel::setError(const QString &value) {
    m_error = value;
    emit errorChanged();
}
