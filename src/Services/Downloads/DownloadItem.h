#pragma once

// The values the download manager publishes: one download (DownloadItem), its lifecycle state,
// the outcome of a start request and the error of the link lookup. DownloadService names them
// DownloadService::Item, Item::State, StartResult and DownloadError.

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <exception>
#include <optional>

class DownloadState {
public:
    enum class Kind { Queued, Downloading, Paused, Completed, Canceled, Failed };

    DownloadState() = default;
    static DownloadState queued() { return DownloadState(Kind::Queued); }
    static DownloadState downloading() { return DownloadState(Kind::Downloading); }
    static DownloadState paused() { return DownloadState(Kind::Paused); }
    static DownloadState completed() { return DownloadState(Kind::Completed); }
    static DownloadState canceled() { return DownloadState(Kind::Canceled); }
    static DownloadState failed(const QString &message) { return DownloadState(Kind::Failed, message); }

    Kind kind() const { return m_kind; }
    // The Persian message of a failed state; empty for every other state.
    QString message() const { return m_message; }

    bool isQueued() const { return m_kind == Kind::Queued; }
    bool isDownloading() const { return m_kind == Kind::Downloading; }
    bool isPaused() const { return m_kind == Kind::Paused; }
    bool isCompleted() const { return m_kind == Kind::Completed; }
    bool isCanceled() const { return m_kind == Kind::Canceled; }
    bool isFailed() const { return m_kind == Kind::Failed; }

    bool operator==(const DownloadState &) const = default;

private:
    explicit DownloadState(Kind kind, QString message = {})
        : m_kind(kind)
        , m_message(std::move(message)) {}
    Kind m_kind = Kind::Queued;
    QString m_message;
};

struct DownloadItem {
    using State = DownloadState;

    QUuid id;
    QString slug;
    QString title;
    std::optional<QString> version;
    std::optional<QString> logo;
    std::optional<QString> postType;
    std::optional<QUrl> localURL;
    std::optional<QUrl> sourceURL;
    std::optional<qint64> versionId;
    std::optional<QUrl> partialURL;
    // While a finished file is being filed: the path it takes in the downloads folder and its size,
    // stored before the file is moved there, so that a process that dies after the move still
    // knows the file as this item's. A filing that failed, or was stopped by a pause, keeps only
    // the size: the whole partial file is filed again (under a target chosen anew), not fetched
    // again, and no file that takes the old target meanwhile is ever taken for this item's.
    std::optional<QString> filingPath;
    qint64 filingBytes = 0;
    double progress = 0;
    qint64 totalBytes = 0;
    qint64 receivedBytes = 0;
    State state;
    QDateTime createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> finishedAt;
    double bytesPerSecond = 0;
    int retryCount = 0;
    std::optional<QString> etag;
    std::optional<QString> lastModified;
    std::optional<QString> suggestedFilename;
    std::optional<QDateTime> nextRetryAt;
    bool waitingForNetwork = false;
    // Its answer came, and its bytes wait until the list naming it is on the disk, which the
    // settings folder does not take now (not stored).
    bool waitingForList = false;
    bool needsLogin = false;
    bool fileMissing = false;

    bool operator==(const DownloadItem &) const = default;

    bool isActive() const { return state.isQueued() || state.isDownloading(); }
    bool canPause() const { return state.isDownloading(); }
    bool canResume() const { return state.isPaused() || state.isFailed(); }
    bool isFailedRetryable() const { return state.isFailed(); }
    bool canCancel() const { return state.isQueued() || state.isDownloading() || state.isPaused(); }
    bool canRetry() const { return state.isFailed() || state.isCanceled(); }
    bool isConnecting() const { return state.isDownloading() && receivedBytes <= 0; }
    bool hasKnownTotal() const { return totalBytes > 0; }

    // Seconds left for a downloading item with a known total and a speed above 0.
    std::optional<qint64> etaSeconds() const;

    // "2 ساعت و 2 دقیقه" and the like, in ASCII digits; callers convert the digits for display.
    static QString formatETA(qint64 seconds);
};

// The outcome of a start request.
class DownloadStartResult {
public:
    enum class Kind { Started, AlreadyActive, AlreadyDownloaded, Failed };

    static DownloadStartResult started() { return DownloadStartResult(Kind::Started); }
    static DownloadStartResult alreadyActive() { return DownloadStartResult(Kind::AlreadyActive); }
    static DownloadStartResult alreadyDownloaded(const QUrl &file) {
        DownloadStartResult r(Kind::AlreadyDownloaded);
        r.m_url = file;
        return r;
    }
    static DownloadStartResult failed(const QString &message) {
        DownloadStartResult r(Kind::Failed);
        r.m_message = message;
        return r;
    }

    Kind kind() const { return m_kind; }
    QUrl url() const { return m_url; }            // alreadyDownloaded: the file
    QString message() const { return m_message; } // failed: the Persian message

    bool operator==(const DownloadStartResult &) const = default;

private:
    explicit DownloadStartResult(Kind kind)
        : m_kind(kind) {}
    Kind m_kind;
    QUrl m_url;
    QString m_message;
};

// The download-link lookup gave a text that is not a usable address.
struct DownloadError : std::exception {
    enum class Kind { InvalidLink };
    Kind kind = Kind::InvalidLink;

    const char *what() const noexcept override { return "invalid download link"; }
    bool operator==(const DownloadError &other) const { return kind == other.kind; }
};
