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
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class FileSync;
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
    // The size of a whole partial file waiting to be filed, and where it is being filed (never
    // without its size; absent while no target could be chosen for it).
    std::optional<QString> filingPath;
    std::optional<qint64> filingBytes;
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

// Writes the stored list into the settings file on a thread of its own, so that the main thread
// never waits for the disk: the file is written and flushed there, without holding what a read of
// another setting waits for (SettingsFileWriter). A list handed over while a write runs waits for
// it, and only the newest of those is written next. Folders and files handed over with a list are
// flushed before that list is written.
class ListWriter {
public:
    // Told on the writer's thread, after each write, of the last list it holds, of how long the
    // write took (milliseconds) and of whether the file holding it is on the disk: a write that
    // failed (the folder read-only or the disk full) holds nothing.
    using Landed = std::function<void(quint64 generation, qint64 tookMs, bool stored)>;
    // `sync` flushes the files and folders handed over; `settingsSync` (none: the system's) the
    // settings file's copy and folder. Returns once the thread has opened the settings file, which
    // writes whatever another settings object of the file has not written yet: a caller with
    // unwritten settings of its own writes them first (UserDefaults::sync), or the thread writes
    // them and every reader of the file waits for that write.
    ListWriter(QString settingsFile, QString key, FileSync *sync, Landed landed,
               FileSync *settingsSync = nullptr);
    // Writes what was handed over, then ends.
    ~ListWriter();
    ListWriter(const ListWriter &) = delete;
    ListWriter &operator=(const ListWriter &) = delete;

    // Hands a list over; its generation, counted from 1.
    quint64 write(QByteArray list, const QStringList &foldersFirst = {}, const QStringList &filesFirst = {});
    // Returns once every list handed over is written, or failed to be.
    void waitForAll();

private:
    void run();

    const QString m_file;
    const QString m_key;
    FileSync *const m_sync;
    FileSync *const m_settingsSync;
    const Landed m_landed;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::optional<QByteArray> m_list;
    QStringList m_folders;
    QStringList m_files;
    quint64 m_handed = 0;
    quint64 m_written = 0;
    bool m_stopping = false;
    bool m_opened = false; // the thread has its settings object of the file
    std::thread m_thread;  // last: starts once everything above is made
};

// A flushed file on its way into the downloads folder: its target is stored before it moves there.
struct Filing {
    QUuid id;
    int taskId = -1;
    QString partialPath;
    QString target;
    qint64 bytes = 0;
};

// What the download manager keeps for writing its list.
struct Store {
    ListEncoder encoder;
    std::unique_ptr<ListWriter> writer;
    // The last list handed to the writer, and the last one on the disk (as the main thread has
    // heard). A list whose write failed never lands: what waits for it waits for a later one,
    // which holds everything it did.
    quint64 handed = 0;
    quint64 landed = 0;
    // What waits for the disk: each runs once its list is written, in the order given.
    QList<std::pair<quint64, std::function<void()>>> waiting;
    // What waits for a list not handed over yet (the next write).
    QList<std::function<void()>> waitingForNext;
    // The targets of files being filed: no other file may take them meanwhile.
    QSet<QString> reservedTargets;
    // Items whose files are filed, as they are stored until the list that holds them is on the
    // disk (every list handed over meanwhile holds them so).
    QHash<QUuid, DownloadItem> filedUnstored;
    // Ordinary changes: written together, at most once a second.
    QTimer *pacing = nullptr;
    bool pending = false;
    QElapsedTimer lastWrite;
    // A write is queued for the next turn of the event loop (or for the end of the rest below);
    // what asks for one meanwhile joins it.
    bool soonQueued = false;
    // Each write holds the whole list, so files are filed (and the list written for them) only
    // once the last write was handed over as long ago as a write takes (at most kMaxRestMs,
    // never less than `minimumRestMs`): files flushed meanwhile join them, and a long list is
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

// Whether the two files hold the same `size` bytes (and no more).
bool sameBytes(const QString &a, const QString &b, qint64 size);

double toReferenceSeconds(const QDateTime &time);
QDateTime fromReferenceSeconds(double seconds);

} // namespace DownloadPersistence
