#pragma once

// What the download manager needs of the service's API: the download-link endpoint, an item's
// current version, the reading of their errors and the client's user agent.

#include <QCoro/QCoroTask>

#include <QString>

#include <exception>
#include <optional>

namespace DownloadLinks {

// GET download/<slug>/<versionId>: the file link of one version.
QCoro::Task<QString> fromService(QString slug, qint64 versionId);

// The current version of an item: its id and its version text.
struct CurrentVersion {
    qint64 id = -1;
    QString version;
};
// GET software/<slug>: the item's current version; none when the item names none.
QCoro::Task<std::optional<CurrentVersion>> currentVersionFromService(QString slug);

struct ApiErrorText {
    bool unauthenticated = false;
    std::optional<int> status; // a server error's status
    QString description;       // the error's Persian description
};
// None when the error is not an error of the service's API.
std::optional<ApiErrorText> readApiError(const std::exception_ptr &error);

// "Reveziz-Mac/" followed by the client version.
QString userAgent();

} // namespace DownloadLinks
