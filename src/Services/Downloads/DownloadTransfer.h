#pragma once

// The bookkeeping of running transfers, shared between the main thread and the transfer thread:
// one DownloadTaskContext per transfer, and the lock-guarded DownloadIOStore that maps a transfer
// task's identifier to its context.
//
// Locks: the store's lock guards the map; each context's stop lock guards its stop reason, and its
// counts lock the counts handed to the main thread. Where both the store's and the stop lock are
// held (markStopped), the store's lock comes first. Every other context field is set on
// the main thread before the context is registered and afterwards touched only on the transfer
// thread, which runs one callback at a time, except the one the progress hand-over keeps for
// the main thread (marked).

#include "Platform/Storage/FileSync.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class DownloadTaskContext {
public:
    enum class Stop { None, Paused, Canceled };

    struct HeaderError {
        enum class Kind {
            RangeUnsatisfiable, // 416; total: the length its Content-Range names
            Server,             // any other refused status
            WriteFailed,        // description: why the partial file could not be written
            ExpiredOrForbidden, // 401, 403, 410
            HtmlBody,           // a web page in place of the file
            RangeMismatch,      // a 206 that does not continue at the requested byte
            ValidatorChanged,   // a 206 for another revision of the file than the partial's
            TooLong,            // more body than the file's total
            WholeFile,          // a 200 to a ranged request: the partial file starts over
            WholeUnproven,      // a 416 saying a partial file of unknown total is whole, naming no
                                // validator: total, the length its Content-Range names
        };
        Kind kind;
        std::optional<qint64> total;
        int status = 0;
        QString description;

        static HeaderError rangeUnsatisfiable(std::optional<qint64> total) {
            return {Kind::RangeUnsatisfiable, total, 0, {}};
        }
        static HeaderError server(int status) { return {Kind::Server, std::nullopt, status, {}}; }
        static HeaderError writeFailed(const QString &description) {
            return {Kind::WriteFailed, std::nullopt, 0, description};
        }
        static HeaderError expiredOrForbidden() { return {Kind::ExpiredOrForbidden, std::nullopt, 0, {}}; }
        static HeaderError htmlBody() { return {Kind::HtmlBody, std::nullopt, 0, {}}; }
        static HeaderError rangeMismatch() { return {Kind::RangeMismatch, std::nullopt, 0, {}}; }
        static HeaderError validatorChanged() { return {Kind::ValidatorChanged, std::nullopt, 0, {}}; }
        static HeaderError tooLong(int status) { return {Kind::TooLong, std::nullopt, status, {}}; }
        static HeaderError wholeFile() { return {Kind::WholeFile, std::nullopt, 200, {}}; }
        static HeaderError wholeUnproven(qint64 total) { return {Kind::WholeUnproven, total, 416, {}}; }
    };

    QUuid itemID;
    QUrl partialURL;
    std::unique_ptr<QFile> file; // open for appending
    FileSync *disk = nullptr;    // writes the appended bytes
    int writeError = 0;          // why the last append failed (errno)
    // Writes the appended bytes back to the disk while the transfer runs; none when the file
    // could not be followed.
    std::unique_ptr<FileWriteBehind> writeBehind;
    qint64 startOffset = 0;
    bool rangeRequested = false;
    // The partial file is as long as the file: the request asks only its last byte, to learn
    // whether the server still has the revision its bytes are of, and that byte is compared with
    // the partial file's own (read before the transfer; absent when it could not be read), never
    // appended.
    bool provingWhole = false;
    std::optional<char> partialLastByte;
    qint64 proofBytes = 0;                // the body bytes the answer brought
    std::optional<char> answeredLastByte; // the first of them
    // What the bytes already in the partial file were written under (the item's validators and
    // total when the transfer started): a ranged answer must be of that same file.
    std::optional<QString> storedEtag;
    std::optional<QString> storedLastModified;
    qint64 storedTotal = 0;
    // The item's automatic retries in a row when the transfer started: an end below the least
    // rate counts on from there, whatever progress the trickle brought.
    int retriesBefore = 0;
    int status = 0; // of the accepted answer
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;
    // The counts the main thread shows, with the time their last byte came in: the speed and the
    // silence are measured on the transfer's own clock, however late a busy main thread takes
    // them. They are handed to the main thread at most once every kProgressPaceMs: when bytes come
    // and the last hand-over is that long ago, the transfer thread queues one (one at a time);
    // counts that come sooner wait for the next bytes, for the stall check (which takes them in
    // once the pace allows) or for the outcome, before which the last counts always come. A
    // hand-over takes the counts as they are when it runs.
    struct Counts {
        qint64 received = 0;
        qint64 total = 0;
        std::chrono::steady_clock::time_point at;
    };
    Counts latest() const {
        QMutexLocker lock(&m_countsLock);
        return m_latest;
    }
    void setLatest(const Counts &counts) {
        QMutexLocker lock(&m_countsLock);
        m_latest = counts;
    }
    // Whether a hand-over waits for the main thread (set by the transfer thread, cleared by the
    // hand-over), and when the last one gave the item new counts (on the progress clock, -1: none;
    // set by the main thread, read by both).
    std::atomic<bool> handOverQueued{false};
    std::atomic<qint64> lastHandOverMs{-1};
    // Main thread only: the count last handed to the item (0: none; counts are set only once bytes
    // came, so a transfer that got none hands nothing over, which would re-arm the retries).
    qint64 handedReceived = 0;
    static constexpr qint64 kProgressPaceMs = 333;
    std::optional<HeaderError> headerError;
    std::optional<QString> suggestedFilename;

    Stop stopReason() const {
        QMutexLocker lock(&m_stopLock);
        return m_stopReason;
    }
    void setStopReason(Stop reason) {
        QMutexLocker lock(&m_stopLock);
        m_stopReason = reason;
    }

    enum class FileChange { Done, Failed, Stopped };
    // Appends a chunk unless the user stopped the transfer. The stop lock is held meanwhile, so
    // once markStopped() has returned, the partial file no longer changes under a transfer that
    // starts next.
    FileChange appendUnlessStopped(const QByteArray &chunk);

private:
    mutable QMutex m_stopLock;
    Stop m_stopReason = Stop::None;
    mutable QMutex m_countsLock;
    Counts m_latest;
};

class DownloadIOStore {
public:
    using Context = std::shared_ptr<DownloadTaskContext>;

    void insert(int taskId, Context context);
    // The registered context; it stays registered.
    Context context(int taskId) const;
    // Takes the context out of the store (the completion does this, once).
    Context take(int taskId);
    // Records why the user stops a transfer, before its task is cancelled.
    void markStopped(int taskId, DownloadTaskContext::Stop kind);

private:
    mutable QMutex m_lock;
    QHash<int, Context> m_contextByTask;
};
