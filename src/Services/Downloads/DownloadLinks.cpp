/*
 * Fetches a download link or the current version from the software API in coroutines, and reduces
 * a captured API exception to plain values.
 */
#include "Services/Downloads/DownloadLinks.h"

#include "Networking/APIConfig.h"
#include "Networking/APIError.h"
#include "Networking/Endpoints/SoftwareAPI.h"

namespace DownloadLinks {

// The slug comes by value so that the coroutine frame owns a copy while it is suspended; a
// reference could dangle by then.
QCoro::Task<QString> fromService(QString slug, qint64 versionId) {
    SoftwareAPI api;
    QCoro::Task<DownloadLinkResponse> call = api.downloadLink(slug, versionId);
    const DownloadLinkResponse response = co_await std::move(call);
    co_return response.link;
}

QCoro::Task<std::optional<CurrentVersion>> currentVersionFromService(QString slug) {
    SoftwareAPI api;
    QCoro::Task<SoftwareDetail> call = api.detail(slug);
    const SoftwareDetail detail = co_await std::move(call);
    if (!detail.version)
        co_return std::nullopt;
    co_return CurrentVersion{detail.version->id, detail.version->version};
}

// An exception_ptr gives no direct access to its object, hence the rethrow; null or another
// exception type gives nullopt, and the status is filled for server errors alone.
std::optional<ApiErrorText> readApiError(const std::exception_ptr &error) {
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        ApiErrorText text;
        text.unauthenticated = e.kind() == APIError::Kind::Unauthenticated;
        if (e.kind() == APIError::Kind::Server)
            text.status = e.status();
        text.description = e.errorDescription();
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

QString userAgent() {
    return APIConfig::userAgent();
}

} // namespace DownloadLinks
