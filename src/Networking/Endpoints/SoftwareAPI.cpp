/*
 * Reads the software catalogue: home and discover screens, lists, search, details, collections,
 * creators, download links, the appcast and release notes. Most methods shape a request with
 * catalogueRequest and let the client decode the answer, some then unwrapping its "data". Two take
 * another way: application fetches raw XML for AppcastParser, and releaseNotesContent goes through
 * the shared session to an arbitrary web address, doing its own checks on URL, status and text
 * encoding.
 */
#include "Networking/Endpoints/SoftwareAPI.h"

#include "Networking/AppcastParser.h"
#include "Networking/SharedSession.h"

#include <QNetworkRequest>
#include <QStringDecoder>

namespace {

// Method, authentication and interceptor settings stay at the defaults of APIRequest; a call that
// needs others changes them afterwards.
APIRequest catalogueRequest(QString path, CancelToken cancel) {
    APIRequest request;
    request.path = std::move(path);
    request.cancel = std::move(cancel);
    return request;
}

QString pageText(int page) {
    return QString::number(page);
}

// The slide list under "data". Strict: "data" is required.
struct SliderWrap {
    QList<SliderItem> data;

    static std::optional<SliderWrap> fromJson(const QJsonValue &value) {
        if (!value.isObject())
            return std::nullopt;
        Json::Strict r(value.toObject());
        SliderWrap out{r.requiredArray<SliderItem>("data")};
        return r.result(std::move(out));
    }
};

} // namespace

// Keeps a borrowed pointer, so the client must live longer than this object and its pending calls.
SoftwareAPI::SoftwareAPI(APIClientProtocol &client)
    : m_client(&client) {}

QCoro::Task<HomeResponse> SoftwareAPI::home(CancelToken cancel) {
    // Not a coroutine: the client's own task is handed straight to the caller, so nothing here has
    // to stay alive while it runs.
    return m_client->send<HomeResponse>(catalogueRequest(QStringLiteral("home"), std::move(cancel)));
}

QCoro::Task<DiscoverResponse> SoftwareAPI::discover(CancelToken cancel) {
    return m_client->send<DiscoverResponse>(catalogueRequest(QStringLiteral("discover"), std::move(cancel)));
}

QCoro::Task<QList<SliderItem>> SoftwareAPI::slider(CancelToken cancel) {
    QCoro::Task<SliderWrap> call =
        m_client->send<SliderWrap>(catalogueRequest(QStringLiteral("slider"), std::move(cancel)));
    // The wrapper exists only for decoding; the caller gets the bare list.
    SliderWrap answer = co_await std::move(call);
    co_return std::move(answer.data);
}

QCoro::Task<PaginatedCollection<SoftwareItem>> SoftwareAPI::list(ContentType type, int page,
                                                                 CancelToken cancel) {
    // The type's raw value is a fixed word and is joined as it is, whereas slugs in the other
    // methods pass through APIRequest::pathSegment.
    APIRequest request =
        catalogueRequest(QStringLiteral("software/") + contentTypeRawValue(type), std::move(cancel));
    request.query.insert(QStringLiteral("page"), pageText(page));
    return m_client->send<PaginatedCollection<SoftwareItem>>(std::move(request));
}

QCoro::Task<PaginatedCollection<SoftwareItem>> SoftwareAPI::featured(int page, CancelToken cancel) {
    APIRequest request = catalogueRequest(QStringLiteral("software/featured"), std::move(cancel));
    request.query.insert(QStringLiteral("page"), pageText(page));
    return m_client->send<PaginatedCollection<SoftwareItem>>(std::move(request));
}

QCoro::Task<SoftwareDetail> SoftwareAPI::detail(QString slug, CancelToken cancel) {
    // Taken from the member before the wait, so the coroutine can go on without this object.
    APIClientProtocol *client = m_client;
    APIRequest request =
        catalogueRequest(QStringLiteral("software/") + APIRequest::pathSegment(slug), std::move(cancel));
    QCoro::Task<CollectionItem<SoftwareDetail>> call =
        client->send<CollectionItem<SoftwareDetail>>(std::move(request));
    CollectionItem<SoftwareDetail> answer = co_await std::move(call);
    co_return std::move(answer.data);
}

QCoro::Task<SoftwareVersion> SoftwareAPI::versionDetail(QString slug, QString version, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    // Slug and version are encoded one by one and the slash is added between them, so it stays a
    // separator.
    APIRequest request = catalogueRequest(QStringLiteral("software/") + APIRequest::pathSegment(slug) +
                                              QLatin1Char('/') + APIRequest::pathSegment(version),
                                          std::move(cancel));
    QCoro::Task<CollectionItem<SoftwareVersion>> call =
        client->send<CollectionItem<SoftwareVersion>>(std::move(request));
    CollectionItem<SoftwareVersion> answer = co_await std::move(call);
    co_return std::move(answer.data);
}

QCoro::Task<PaginatedCollection<Category>> SoftwareAPI::categories(ContentType type, CancelToken cancel) {
    APIRequest request = catalogueRequest(QStringLiteral("categories"), std::move(cancel));
    // No page number is sent, although the answer is a paginated collection.
    request.query.insert(QStringLiteral("type"), contentTypeRawValue(type));
    return m_client->send<PaginatedCollection<Category>>(std::move(request));
}

QCoro::Task<PaginatedCollection<SoftwareItem>> SoftwareAPI::categoryItems(QString slug, int page,
                                                                          CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request =
        catalogueRequest(QStringLiteral("categories/") + APIRequest::pathSegment(slug), std::move(cancel));
    request.query.insert(QStringLiteral("page"), pageText(page));
    QCoro::Task<PaginatedCollection<SoftwareItem>> call =
        client->send<PaginatedCollection<SoftwareItem>>(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<PaginatedCollection<SearchResult>>
SoftwareAPI::search(QString keyword, std::optional<ContentType> type, int page, CancelToken cancel) {
    APIRequest request = catalogueRequest(QStringLiteral("search"), std::move(cancel));
    request.query.insert(QStringLiteral("keyword"), keyword);
    request.query.insert(QStringLiteral("page"), pageText(page));
    // Without a type the key is still inserted, holding nullopt as its value. The explicit
    // std::optional<QString> is needed because QString and nullopt have no common type for the
    // conditional.
    request.query.insert(QStringLiteral("type"),
                         type ? std::optional<QString>(contentTypeRawValue(*type)) : std::nullopt);
    return m_client->send<PaginatedCollection<SearchResult>>(std::move(request));
}

QCoro::Task<DownloadLinkResponse> SoftwareAPI::downloadLink(QString slug, qint64 versionId,
                                                            CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request = catalogueRequest(QStringLiteral("download/") + APIRequest::pathSegment(slug) +
                                              QLatin1Char('/') + QString::number(versionId),
                                          std::move(cancel));
    // The one call in this class that explicitly demands a session.
    request.requiresAuth = true;
    QCoro::Task<DownloadLinkResponse> call = client->send<DownloadLinkResponse>(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<ApplicationInfo> SoftwareAPI::application(CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request = catalogueRequest(QStringLiteral("appcast.xml"), std::move(cancel));
    // The feed is requested without a session, and with both interceptors off a failure shows no
    // toast: it only reaches the caller as an exception.
    request.requiresAuth = false;
    request.allowAuthInterceptor = false;
    request.allowToastInterceptor = false;
    // The body is XML, so it is fetched raw and not run through JSON decoding.
    QCoro::Task<RawResponse> call = client->sendRaw(std::move(request));
    RawResponse response = co_await std::move(call);
    co_return AppcastParser::parse(response.body);
}

QCoro::Task<QString> SoftwareAPI::releaseNotesContent(QUrl url, CancelToken cancel) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw APIError::invalidURL();

    QNetworkRequest request(url);
    // Together these two settings bypass the cache in both directions: each call loads the notes
    // afresh and leaves no copy behind.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "text/html, text/plain;q=0.9, */*;q=0.5");
    request.setRawHeader("User-Agent", "Reveziz-Mac/1.0");

    QCoro::Task<SharedSession::Result> call =
        SharedSession::shared().get(request, releaseNotesTimeoutMs, std::move(cancel), releaseNotesMaxBytes);
    SharedSession::Result result = co_await std::move(call);

    // A status alone is not enough: a connection can break after the headers arrived. That case
    // must be caught before the status test, or half a page with status 200 would pass as
    // complete.
    if (!result.status || SharedSession::isTransportFailure(result.error))
        throw APIError::transport(result.error, result.errorString);
    // Redirect codes that end up here count as failures too.
    if (*result.status < 200 || *result.status > 299)
        throw APIError::server(*result.status, std::nullopt);

    if (result.truncated) {
        // The cut may fall inside a character: drop that character's bytes.
        qsizetype start = result.body.size();
        // UTF-8 continuation bytes have the form 10xxxxxx. Stepping back over them leaves start
        // just behind the last byte that is not one, normally the lead byte of the last character.
        while (start > 0 && (static_cast<unsigned char>(result.body[start - 1]) & 0xC0) == 0x80)
            --start;
        // At 0 the body is empty or holds nothing but continuation bytes, so there is no lead byte
        // to look at.
        if (start > 0) {
            const auto lead = static_cast<unsigned char>(result.body[start - 1]);
            // The lead byte tells how long its character should be. If the body ends in E2 82, the
            // lead E2 promises 3 bytes but only 2 are there, so both are dropped; with E2 82 AC
            // all 3 are present and stay.
            const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (result.body.size() - (start - 1) < length)
                result.body.truncate(start - 1);
        }
    }
    // Stateless makes an unfinished sequence at the end an error at once, instead of holding it
    // for a further decode call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode returns a lazy object and the work happens on conversion to QString. The type must
    // stay spelled out, since with auto the hasError test would run before any decoding.
    QString text = decoder.decode(result.body);
    // Text that is not valid UTF-8 gives an empty string, not an exception, so the caller cannot
    // tell it from an empty page.
    if (decoder.hasError())
        co_return QString();
    co_return text;
}

QCoro::Task<PaginatedCollection<AppCollection>> SoftwareAPI::collections(CancelToken cancel) {
    return m_client->send<PaginatedCollection<AppCollection>>(
        catalogueRequest(QStringLiteral("collections"), std::move(cancel)));
}

QCoro::Task<CollectionDetailResponse> SoftwareAPI::collectionDetail(QString slug, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request =
        catalogueRequest(QStringLiteral("collections/") + APIRequest::pathSegment(slug), std::move(cancel));
    QCoro::Task<CollectionItem<CollectionDetailResponse>> call =
        client->send<CollectionItem<CollectionDetailResponse>>(std::move(request));
    // The collection arrives wrapped in "data", unlike the creator answer below, which is decoded
    // as a whole.
    CollectionItem<CollectionDetailResponse> answer = co_await std::move(call);
    co_return std::move(answer.data);
}

QCoro::Task<CreatorListResponse> SoftwareAPI::creator(QString slug, int page, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request =
        catalogueRequest(QStringLiteral("creators/") + APIRequest::pathSegment(slug), std::move(cancel));
    // The page number selects a part of the creator's list; the slug in the path names the
    // creator.
    request.query.insert(QStringLiteral("page"), pageText(page));
    QCoro::Task<CreatorListResponse> call = client->send<CreatorListResponse>(std::move(request));
    co_return co_await std::move(call);
}
