/*
 * Answers a search from cached pages when it can, otherwise asks the API and stores the result.
 * Pages sit under their normalised keyword. A separate list orders the keywords by last use.
 */
#include "Services/SearchService.h"

#include <QPointer>

SearchService::SearchService(APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_api(client) {}

QString SearchService::normalise(const QString &keyword) {
    return keyword.trimmed().toLower();
}

bool SearchService::hasMore(const PaginatedCollection<SearchResult> &answer, int page) {
    if (!answer.meta)
        return false;
    // With a last page of 3, page 2 has more and page 3 does not; without one, a non-empty page
    // counts as having a successor.
    if (answer.meta->lastPage)
        return page < *answer.meta->lastPage;
    return !answer.data.isEmpty();
}

QCoro::Task<SearchPage> SearchService::search(QString keyword, int page) {
    const QString key = normalise(keyword);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd() && cached->contains(page)) {
        touch(key);
        co_return cached->value(page);
    }

    // The service may be destroyed during the await; the page is then still returned but not
    // stored.
    QPointer<SearchService> self(this);
    QCoro::Task<PaginatedCollection<SearchResult>> call = m_api.search(keyword, std::nullopt, page);
    PaginatedCollection<SearchResult> answer = co_await std::move(call);

    SearchPage result;
    result.keyword = key;
    result.page = page;
    result.items = answer.data;
    result.hasMore = hasMore(answer, page);
    if (self)
        self->store(result, key);
    co_return result;
}

void SearchService::invalidate() {
    m_cache.clear();
    m_keywordOrder.clear();
}

void SearchService::touch(const QString &key) {
    m_keywordOrder.removeOne(key);
    m_keywordOrder.append(key);
}

void SearchService::store(const SearchPage &page, const QString &key) {
    m_cache[key].insert(page.page, page);
    touch(key);
    evictIfNeeded();
}

void SearchService::evictIfNeeded() {
    // The keyword just stored is at the end, so a 21st pushes out the least recently used with all
    // its pages.
    while (m_keywordOrder.size() > maxCachedKeywords)
        m_cache.remove(m_keywordOrder.takeFirst());
}
