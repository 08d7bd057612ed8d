#pragma once

#include "Models/Common.h"
#include "Models/Content.h"
#include "Networking/APIClient.h"

// Paged articles and news. Every call throws APIError.
class ContentAPI {
public:
    explicit ContentAPI(APIClientProtocol &client = APIClient::shared());

    // content/articles?page=
    QCoro::Task<PaginatedCollection<ContentArticle>> articles(int page, CancelToken cancel = {});
    // content/news?page=
    QCoro::Task<PaginatedCollection<ContentArticle>> news(int page, CancelToken cancel = {});

private:
    APIClientProtocol *m_client;
};
