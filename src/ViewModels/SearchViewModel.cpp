#include "ViewModels/SearchViewModel.h"

#include "ViewModels/RecordVariants.h"

#include <QTextBoundaryFinder>

using ViewModelSupport::Outcome;

namespace {
// For a failure that is no APIError.
const QString unknownFailureText = QStringLiteral("خطای ناشناخته رخ داد.");
} // namespace

int SearchViewModel::characterCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

SearchViewModel::SearchViewModel(QObject *parent)
    : QObject(parent)
    , m_resultsModel(new RecordListModel(RecordVariants::keys<SearchResult>(), this)) {
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMillis);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        if (characterCount(m_pendingKeyword) >= minQueryLength)
            startSearch(m_pendingKeyword);
    });
    // The pipeline starts with the current (empty) query.
    passOn(m_lastTrimmed);
    connect(&m_serviceWatch, &ServiceWatch::awayChanged, this, &SearchViewModel::serviceAwayChanged);
    // The service is back while a search still waits on it (or waits to be sent): a new one takes
    // its place rather than wait out the request's time-out. One that failed meanwhile (its call
    // waited out the time-out while the service held it) is searched again too, as the pages
    // load again by themselves.
    connect(&m_serviceWatch, &ServiceWatch::returned, this, [this] {
        if (m_phase == Phase::Error && characterCount(m_query.trimmed()) >= minQueryLength) {
            // The failure gives way to the search's loading state while it is asked again.
            setPhase(Phase::Loading);
            retry();
        } else if (m_phase == Phase::Loading && !m_debounce.isActive()) {
            retry();
        }
    });
}

void SearchViewModel::setNetwork(NetworkMonitor *network) {
    if (network == m_serviceWatch.network())
        return;
    m_serviceWatch.setNetwork(network);
    emit networkChanged();
}

SearchViewModel::SearchViewModel(SearchServicing &service, QObject *parent)
    : SearchViewModel(parent) {
    m_service = &service;
}

void SearchViewModel::setServiceObject(QObject *service) {
    if (m_service || !service)
        return;
    m_service = dynamic_cast<SearchServicing *>(service);
    if (!m_service)
        return;
    m_serviceObject = service;
    emit serviceChanged();
}

void SearchViewModel::setQuery(const QString &query) {
    m_query = query;
    emit queryChanged();
    const QString trimmed = query.trimmed();
    if (trimmed == m_lastTrimmed)
        return;
    m_lastTrimmed = trimmed;
    passOn(trimmed);
}

void SearchViewModel::passOn(const QString &trimmed) {
    // At once: a short query empties the overlay; a new keyword shows loading
    // while the results on screen stay until an answer replaces them.
    if (characterCount(trimmed) < minQueryLength) {
        m_inflight.supersede();
        setResults({});
        setPhase(Phase::Idle);
        setIsLoadingMore(false);
    } else if (m_results.isEmpty() || m_loadedKeyword != trimmed) {
        setPhase(Phase::Loading);
    }
    // After a pause in typing: only the newest value of a burst is searched.
    m_pendingKeyword = trimmed;
    m_debounce.start();
}

void SearchViewModel::startSearch(const QString &keyword) {
    const ViewModelSupport::RequestScope::Ticket ticket = m_inflight.begin();
    m_currentPage = 1;
    QCoro::Task<void> task = fetchPage(keyword, 1, false, ticket);
    Q_UNUSED(task);
}

QCoro::Task<void> SearchViewModel::fetchPage(QString keyword, int page, bool append,
                                             std::optional<ViewModelSupport::RequestScope::Ticket> ticket) {
    if (!m_service)
        co_return;
    QPointer<SearchViewModel> self(this);
    QCoro::Task<SearchPage> request = m_service->search(keyword, page);
    QCoro::Task<Outcome<SearchPage>> captured = ViewModelSupport::capture(std::move(request));
    Outcome<SearchPage> result = co_await captured;
    if (!self)
        co_return;

    // Success and failure alike count only for what is typed now, and only when
    // no newer search took this one's place.
    const bool superseded = ticket && !m_inflight.isCurrent(*ticket);
    if (superseded || m_query.trimmed() != keyword)
        co_return;

    if (result.ok()) {
        SearchPage &answer = *result.value;
        const bool noItems = answer.items.isEmpty();
        if (append && m_resultsModel->count() == m_results.size()) {
            // A further page adds its hits: the ones before it are neither copied nor redrawn.
            m_results.append(answer.items);
            m_resultsModel->appendRows(RecordVariants::toMaps(answer.items));
        } else {
            QList<SearchResult> results = append ? m_results : QList<SearchResult>{};
            results.append(answer.items);
            setResults(std::move(results));
        }
        m_loadedKeyword = keyword;
        m_currentPage = page;
        if (noItems && !append)
            setPhase(Phase::Empty);
        else
            setPhase(Phase::Loaded, answer.hasMore);
        co_return;
    }
    if (result.isCancelled())
        co_return;
    if (append)
        setPhase(Phase::Loaded, false);
    else
        setPhase(Phase::Error, false, result.text(unknownFailureText));
}

QCoro::Task<void> SearchViewModel::loadMoreIfNeededAsync(SearchResult current) {
    if (m_results.isEmpty() || m_results.last().id() != current.id())
        co_return;
    if (!hasMore() || m_isLoadingMore)
        co_return;
    const int next = m_currentPage + 1;
    const QString keyword = m_loadedKeyword;
    setIsLoadingMore(true);
    QPointer<SearchViewModel> self(this);
    QCoro::Task<void> task = fetchPage(keyword, next, true, std::nullopt);
    co_await task;
    if (self)
        setIsLoadingMore(false);
}

void SearchViewModel::loadMoreIfNeeded(const QString &resultId) {
    if (m_results.isEmpty() || m_results.last().id() != resultId)
        return;
    QCoro::Task<void> task = loadMoreIfNeededAsync(m_results.last());
    Q_UNUSED(task);
}

void SearchViewModel::retry() {
    const QString trimmed = m_query.trimmed();
    if (characterCount(trimmed) >= minQueryLength)
        startSearch(trimmed);
}

void SearchViewModel::setResults(QList<SearchResult> results) {
    m_results = std::move(results);
    m_resultsModel->setRows(RecordVariants::toMaps(m_results));
}

void SearchViewModel::setPhase(Phase phase, bool hasMore, const QString &errorText) {
    const bool away = serviceAway();
    m_phase = phase;
    m_hasMore = hasMore;
    m_errorText = errorText;
    emit phaseChanged();
    if (serviceAway() != away)
        emit serviceAwayChanged();
}

void SearchViewModel::setIsLoadingMore(bool value) {
    m_isLoadingMore = value;
    emit isLoadingMoreChanged();
}
