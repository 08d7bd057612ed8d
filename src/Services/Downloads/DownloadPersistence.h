#pragma once

// The stored form of the download list: a JSON array, newest first, one object per item, with
// dates as seconds since 2001-01-01 00:00:00 UTC.

#include "Services/Downloads/DownloadItem.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace DownloadPersistence {

// One stored record, as written and read; absent optionals are left out of the JSON.
struct PersistedItem {
    QString id; // upper-case 8-4-4-4-12
    QString slug;
    QString title;
    std::optional<QString> version;
    std::optional<QString> logo;
    std::optional<QString> postType;
    std::optional<QString> localPath;
    std::optional<QString> sourceURLString;
    std::optional<qint64> versionId;
    std::optional<QString> partialPath;
    double progress = 0;
    qint64 totalBytes = 0;
    qint64 receivedBytes = 0;
    QString stateRaw;
    std::optional<QString> stateMessage;
    double createdAt = 0;
    std::optional<QString> etag;
    std::optional<QString> lastModified;
    std::optional<QString> suggestedFilename;
    std::optional<double> finishedAt;
    std::optional<bool> needsLogin;

    static PersistedItem from(const DownloadItem &item);
    QJsonObject toJson() const;
    // None when a required key is missing or a key holds the wrong JSON type.
    static std::optional<PersistedItem> fromJson(const QJsonObject &object);
};

QByteArray encode(const QList<DownloadItem> &items);

struct Decoded {
    QList<PersistedItem> records;
    // False when the text was not a JSON array or some record could not be read.
    bool complete = true;
};
// Reads record by record: an unreadable record is skipped, the others are kept.
Decoded decode(const QByteArray &data);

double toReferenceSeconds(const QDateTime &time);
QDateTime fromReferenceSeconds(double seconds);

} // namespace DownloadPersistence
