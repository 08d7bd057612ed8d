/*
 * Fails every link request with an exception and supplies a fixed user agent.
 */
#include "Services/DownloadLinks.h"

#include <QCoreApplication>

#include <stdexcept>

namespace DownloadLinks {

QCoro::Task<QString> fromService(QString slug, int versionId) {
    Q_UNUSED(slug);
    Q_UNUSED(versionId);
    throw std::runtime_error("the download-link endpoint is not available");
    // Never reached, but it makes this a coroutine, so the exception surfaces on awaiting the
    // task, not at the call.
    co_return QString();
}

std::optional<ApiErrorText> readApiError(const std::exception_ptr &) {
    return std::nullopt;
}

QString userAgent() {
    return QStringLiteral("Reveziz-Mac/1.0 (1)");
}

} // namespace DownloadLinks
