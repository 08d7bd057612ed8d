/*
 * Fetches one page of articles or news; both methods share a helper and differ only in the path.
 */
#include "Networking/Endpoints/ContentAPI.h"

namespace {

// Path and token are taken by value, so the coroutine owns them while it waits.
QCoro::Task<PaginatedCollection<ContentArticle>> page(APIClientProtocol *client, QString path, int page,
                                                      CancelToken cancel) {
    APIRequest request;
    request.path = std::move(path);
    request.query.insert(QStringLiteral("page"), QString::number(page));
    request.cancel = std::move(cancel);
    QCoro::Task<PaginatedCollection<ContentArticle>> call =
        client->send<PaginatedCollection<ContentArticle>>(std::move(request));
    co_return co_await std::move(call);
}

} // namespace

ContentAPI::ContentAPI(APIClientProtocol &client)
    : m_client(&client) {}

// The parameter is called pageNumber because one named page would hide the helper called below.
QCoro::Task<PaginatedCollection<ContentArticle>> ContentAPI::articles(int pageNumber, CancelToken cancel) {
    return page(m_client, QStringLiteral("content/articles"), pageNumber, std::move(cancel));
}

QCoro::Task<PaginatedCollection<ContentArticle>> ContentAPI::news(int pageNumber, CancelToken cancel) {
    return page(m_client, QStringLiteral("content/news"), pageNumber, std::move(cancel));
}
