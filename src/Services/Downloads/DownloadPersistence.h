#pragma once

// The stored form of the download list: a JSON array, newest first, one object per item, with
// dates as seconds since 2001-01-01 00:00:00 UTC.

#include "Services/Downloads/DownloadItem.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QUuid>

#include <optional>

class QTimer;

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

// Whether two states of an item give the same record: every field the record is made of is equal.
bool sameRecord(const DownloadItem &a, const DownloadItem &b);

// Encodes the list as encode() does, byte for byte, but keeps every item's encoded record: a
// later call encodes again only the items whose record changed, and copies the others.
class ListEncoder {
public:
    QByteArray encode(const QList<DownloadItem> &items);

private:
    struct Entry {
        DownloadItem item; // as it was when `json` was made
        QByteArray json;
        quint64 pass = 0; // the last call that met the item
    };
    QHash<QUuid, Entry> m_entries;
    quint64 m_pass = 0;
    qsizetype m_lastSize = 0;
};

// A finished download's partial file, flushed to the disk beside the main thread, waiting there
// to be filed.
struct FlushedFile {
    QUuid id;
    int taskId = -1;
    QString partialPath;
    std::optional<QString> suggestedFilename;
    bool flushed = false;
    QString error;
};

// What the download manager keeps for writing its list.
struct Store {
    ListEncoder encoder;
    // Ordinary changes: written together, at most once a second.
    QTimer *pacing = nullptr;
    bool pending = false;
    QElapsedTimer lastWrite;
    // A write is queued for the next turn of the event loop (or for the end of the rest below);
    // what asks for one meanwhile joins it.
    bool soonQueued = false;
    // Each write holds the whole list, so files are filed (and the list written for them) only
    // once the main thread has rested from the last write for as long as it took (at most
    // kMaxRestMs, never less than `minimumRestMs`): files flushed meanwhile join them, and a long list is
    // written for its files no more often than it takes to write.
    QTimer *resting = nullptr;
    qint64 lastWriteMs = 0;
    qint64 minimumRestMs = 0;
    static constexpr qint64 kMaxRestMs = 250;
    // Milliseconds until files may be filed.
    qint64 restLeftMs() const;

    // Flushed files, handed over from the flushing threads; they are filed together, with one
    // write of the list for all of them.
    // True when the hand-over is the first since the last take, and so must queue the filing.
    bool handOver(FlushedFile file);
    QList<FlushedFile> takeFlushed();

private:
    QMutex m_flushedLock;
    QList<FlushedFile> m_flushed;
};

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
