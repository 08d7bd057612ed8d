#pragma once

#include "Models/Common.h"
#include "Models/Editorial.h"
#include "Models/Slider.h"
#include "Models/Software.h"
#include "Networking/APIClient.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The catalogue endpoints: discover page, banners, lists, item and version
// detail, categories, search, download link, collections, creators, the
// client's update feed and its release notes. Every call throws APIError.
// Slugs and versions go into the path as one encoded segment each ("." and
// ".." are refused as APIError::invalidURL).
class SoftwareAPI {
public:
    explicit SoftwareAPI(APIClientProtocol &client = APIClient::shared());

    QCoro::Task<HomeResponse> home(CancelToken cancel = {});
    QCoro::Task<DiscoverResponse> discover(CancelToken cancel = {});
    // The banner slides under "data".
    QCoro::Task<QList<SliderItem>> slider(CancelToken cancel = {});
    // software/<type>?page=
    QCoro::Task<PaginatedCollection<SoftwareItem>> list(ContentType type, int page, CancelToken cancel = {});
    QCoro::Task<PaginatedCollection<SoftwareItem>> featured(int page, CancelToken cancel = {});
    // software/<slug>
    QCoro::Task<SoftwareDetail> detail(QString slug, CancelToken cancel = {});
    // software/<slug>/<version>
    QCoro::Task<SoftwareVersion> versionDetail(QString slug, QString version, CancelToken cancel = {});
    // categories?type=
    QCoro::Task<PaginatedCollection<Category>> categories(ContentType type, CancelToken cancel = {});
    // categories/<slug>?page=
    QCoro::Task<PaginatedCollection<SoftwareItem>> categoryItems(QString slug, int page,
                                                                 CancelToken cancel = {});
    // search?keyword=&page=[&type=]
    QCoro::Task<PaginatedCollection<SearchResult>> search(QString keyword, std::optional<ContentType> type,
                                                          int page, CancelToken cancel = {});
    // download/<slug>/<versionId>; needs a signed-in user.
    QCoro::Task<DownloadLinkResponse> downloadLink(QString slug, qint64 versionId, CancelToken cancel = {});
    // The newest release of the update feed "appcast.xml".
    QCoro::Task<ApplicationInfo> application(CancelToken cancel = {});
    // The text of a release-notes page (http or https only), fetched outside
    // the API client with no client headers. At most releaseNotesMaxBytes are read; a longer
    // page gives its beginning, cut before a partial character.
    QCoro::Task<QString> releaseNotesContent(QUrl url, CancelToken cancel = {});
    QCoro::Task<PaginatedCollection<AppCollection>> collections(CancelToken cancel = {});
    // collections/<slug>
    QCoro::Task<CollectionDetailResponse> collectionDetail(QString slug, CancelToken cancel = {});
    // creators/<slug>?page=
    QCoro::Task<CreatorListResponse> creator(QString slug, int page, CancelToken cancel = {});

    inline static constexpr int releaseNotesTimeoutMs = 60'000;
    inline static constexpr qint64 releaseNotesMaxBytes = 256 * 1024;

private:
    APIClientProtocol *m_client;
};
