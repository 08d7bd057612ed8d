#pragma once

// The download manager: the published list of downloads, the queue under a concurrency limit,
// resumable transfers into partial files, automatic retries, link refresh, filing of finished
// files and the persisted list.
//
// All state lives on the main thread. Transfers run in a TransferSession (a network manager on a
// thread of its own); its callbacks classify each answer and hand every change of an item back
// to the main thread as a queued call, in callback order.
//
// Files by concern: DownloadService.cpp (set-up, queue, starting), DownloadTransfer.cpp (one
// transfer and its callbacks), DownloadRecovery.cpp (retries, stalls, failures, pause, resume,
// cancel), DownloadFiles.cpp (filing, removal, file actions), DownloadPersistence.cpp (the
// stored list).

#include "Platform/System/Transfer.h"
#include "Services/Downloads/DownloadItem.h"
#include "Services/Downloads/DownloadLinks.h"
#include "Services/Downloads/DownloadTransfer.h"

#include <QCoro/QCoroTask>

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class FileSync;
class QTimer;
class UserDefaults;
class Workspace;
struct SoftwareItem;
class DownloadFilingCopy;
namespace DownloadPersistence {
struct Filing;
struct FlushedFile;
struct PersistedItem;
struct Store;
} // namespace DownloadPersistence

class DownloadService final : public QObject, private TransferDelegate {
    Q_OBJECT
    Q_PROPERTY(int maxConcurrentDownloads READ maxConcurrentDownloads WRITE setMaxConcurrentDownloads NOTIFY
                   maxConcurrentDownloadsChanged)
    Q_PROPERTY(
        QUrl downloadsFolder READ downloadsFolder WRITE setDownloadsFolder NOTIFY downloadsFolderChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY tasksChanged)
    Q_PROPERTY(int count READ count NOTIFY tasksChanged)

public:
    using Item = DownloadItem;
    using StartResult = DownloadStartResult;
    using DownloadError = ::DownloadError;
    // Gives the file link of one version of an item: (slug, version id) -> link text.
    using LinkProvider = std::function<QCoro::Task<QString>(QString slug, qint64 versionId)>;
    // Gives the current version of an item: slug -> its id and version text, none when the item
    // names none.
    using CurrentVersion = DownloadLinks::CurrentVersion;
    using VersionProvider = std::function<QCoro::Task<std::optional<CurrentVersion>>(QString slug)>;

    struct Dependencies {
        UserDefaults *defaults = nullptr; // none: UserDefaults::standard()
        QString persistenceKey = QStringLiteral("reveziz.downloads.v2");
        std::optional<QString> partialsRoot;    // none: <data folder>/Reveziz/Partials
        std::optional<QString> downloadsFolder; // overrides the stored and the default folder
        LinkProvider linkProvider;              // none: the download-link endpoint
        VersionProvider versionProvider;        // none: the catalogue's item endpoint
        std::function<double(int attempt)> retryDelay = liveRetryDelay; // seconds
        double stallInterval = 3.0;                                     // seconds
        bool sweepOrphanPartials = true;
        // Period of the stall check, seconds.
        double stallCheckInterval = 1.0;
        // A transfer that receives nothing for this long fails as timed out, milliseconds.
        int requestTimeoutMs = 90000;
        // The same from the moment the request is out on an open connection (a slow handshake or
        // proxy before it is bounded by requestTimeoutMs) until the answer's body begins,
        // milliseconds: long enough for a slow server whose head takes half a minute, while a
        // server that takes every request and holds its answer fails the item after its retries
        // within a few minutes.
        int answerTimeoutMs = 60000;
        // The least rate of an item's transfers from the answer's head on: a window of
        // leastRateWindowMs that brings less than leastBytesPerSecond on average ends a transfer
        // as timed out. The same rate is asked of the item across its attempts: a transfer that
        // ends otherwise (a silence, a cut, a short body) counts as progress for the automatic
        // retries only if the item's bytes over the last window (from the first answer's head at
        // most), the waits between its attempts included, came at that rate; 0: none.
        qint64 leastBytesPerSecond = 1024;
        int leastRateWindowMs = 120000;
        // A transfer still running after this long fails as timed out (7 days), milliseconds.
        int resourceTimeoutMs = 7 * 24 * 3600 * 1000;
        Workspace *workspace = nullptr; // none: Workspace::system()
        FileSync *fileSync = nullptr;   // none: FileSync::system()
        // Flushes the settings file the list is written into; none: FileSync::system().
        FileSync *settingsSync = nullptr;
        // A list whose write failed is written again after this long unless a change asks for a
        // write before, milliseconds.
        int failedListWriteRetryMs = 5000;
        // The least rest of the main thread from the last write of the list before finished files
        // are filed (it rests as long as that write took otherwise), milliseconds.
        int minimumWriteRestMs = 0;

        // min(30, 2^(attempt + 1)): 2, 4, 8, 16, 30 seconds.
        static double liveRetryDelay(int attempt);
        // What the application runs with.
        static Dependencies live();
    };

    struct LinkErrorText {
        QString message;
        bool needsLogin = false;
    };

    static constexpr int maxAutoRetries = 5;
    // Fresh starts from the first byte the server may cause (answers that cannot continue the
    // partial file) before the item fails; the user's resume or retry counts anew.
    static constexpr int kMaxRestartsFromZero = 3;

    explicit DownloadService(Dependencies dependencies = Dependencies::live(), QObject *parent = nullptr);
    ~DownloadService() override;

    // --- Published state -------------------------------------------------------------------
    // Every download, newest first.
    const QList<Item> &tasks() const { return m_tasks; }
    int count() const { return int(m_tasks.size()); }
    std::optional<Item> item(const QUuid &id) const;
    int maxConcurrentDownloads() const { return m_maxConcurrent; }
    // Stored, then the queue runs; no bound is applied (0 or less starts nothing).
    void setMaxConcurrentDownloads(int limit);
    QUrl downloadsFolder() const { return m_downloadsFolder; }
    // Stored; the folder is neither created nor tested here.
    void setDownloadsFolder(const QUrl &folder);
    // Items downloading (waiting for a link, the network or a retry included).
    int activeCount() const;
    // Whether a download is queued or under way, or asked for and still being looked up (a
    // request): what keeps a process without its window going.
    bool anyRunning() const;
    QString partialsRoot();
    // Told about every item that completes, after the list was saved.
    std::function<void(const Item &)> onCompleted;

    static QUrl defaultDownloadsFolder();
    // "queued", "downloading", "paused", "completed", "canceled", "failed".
    static QString stateKey(const Item::State &state);

    // --- Starting -----------------------------------------------------------------------------
    // The newest queued, downloading or paused item of that slug and version.
    std::optional<Item> activeDownload(const QString &slug, const std::optional<QString> &version) const;
    // The newest completed item of that slug and version whose file is still there.
    std::optional<Item> completedDownload(const QString &slug, const std::optional<QString> &version) const;
    // Asks for the file link, then adds a queued item (or a failed one that says why). Never throws.
    // Given the request whose row stands for it, a request cancelled while the link was looked up
    // adds nothing, whatever the answer (a failure with no message).
    QCoro::Task<StartResult> startDownload(SoftwareItem software, std::optional<qint64> versionId,
                                           std::optional<QUuid> forRequest = std::nullopt);
    // Adds a queued item for a known link unless the same version is present.
    StartResult startDirect(const SoftwareItem &software, const QUrl &url, std::optional<qint64> versionId);
    static LinkErrorText describeLinkError(const std::exception_ptr &error);
    // What a failed look-up of an item's current version says: the service's own reason, else
    // "اطلاعات نسخه دریافت نشد."; a refusal for want of sign-in needs it.
    static LinkErrorText describeVersionError(const std::exception_ptr &error);
    // What a download asked for of an item that names no current version says.
    static QString noVersionText();
    // A download asked for that failed before it became an item of the list (its version or its
    // link could not be had): a failed row saying why, stored like any other item. Its retry
    // looks up again what it lacks, its version first when `versionId` is none. Its id.
    QUuid addFailed(const SoftwareItem &software, std::optional<qint64> versionId, const QString &message,
                    bool needsLogin = false);

    // --- Downloads asked for, still being looked up ------------------------------------------
    // A download asked for whose version or link the service has not told yet. It shows at once,
    // as a row saying what it waits for, until it becomes an item of the list, fails or is
    // cancelled; it is neither stored nor started. `item` holds what the row shows (its id, the
    // item's names, the version when known; a download waiting to begin).
    struct Request {
        Item item;
        QString waitingFor; // the row's status line
    };
    // Newest first.
    const QList<Request> &requests() const { return m_requests; }
    std::optional<Request> request(const QUuid &id) const;
    // Adds a request; its id. `versionId`: the version asked for, none for the item's current one.
    QUuid beginRequest(const SoftwareItem &software, const QString &waitingFor,
                       std::optional<qint64> versionId = std::nullopt);
    // Whether a request for this item and version asked for (none: the current one) is still
    // being looked up: a second click on the same «دریافت» joins it rather than adding a row.
    bool hasPendingRequest(const QString &slug, std::optional<qint64> versionId) const;
    // What the request now knows of its item and what it waits for next.
    void updateRequest(const QUuid &id, const SoftwareItem &software, const QString &waitingFor);
    // The request is over (an item took its place, or it failed); nothing when it was cancelled.
    void endRequest(const QUuid &id);
    // The user no longer wants it: its row goes, and the look-up's outcome is dropped.
    void cancelRequest(const QUuid &id);

    // --- Controls -----------------------------------------------------------------------------
    void pause(const QUuid &id);
    void pauseAll();
    void resume(const QUuid &id);
    void retryOrResume(const QUuid &id);
    void cancel(const QUuid &id);
    // Skips the wait of a pending automatic retry.
    void retryNow(const QUuid &id);
    // Starts over from the first byte.
    void retry(const QUuid &id);

    // --- Removing and files ---------------------------------------------------------------
    void remove(const QUuid &id);
    // Removes the items whose state key is in the set (finished states only).
    void clear(const QSet<QString> &stateKeys);
    // Moves the finished file to the Trash and removes the item. When the file exists but cannot
    // be moved, the item stays, warningRaised() says why, and the result is false.
    bool moveToTrash(const QUuid &id);
    void refreshFileExistence();
    bool openFile(const QUrl &file);
    bool revealInFinder(const QUrl &file);

    // Whether the service may be reached, as the application knows it (its connection monitor:
    // an answered call, a check the person asked for, the system's path), never the system's path
    // alone: the application tells it from the start on. While it says no, transfers that start
    // wait for it (their items show waitingForNetwork) instead of failing; a transfer under way
    // goes on by its own rules. Yes at first, and in a service nobody tells.
    void setNetworkAvailable(bool available);

    // --- Helpers ---------------------------------------------------------------------------
    static std::optional<qint64> fileSize(const QUrl &file);
    // A free file URL for the wanted name in the sub-folder of the post type (created here), the
    // name cut to what the folder's file system takes.
    static QUrl uniqueTarget(const QUrl &folder, const QString &suggested,
                             const std::optional<QString> &postType);
    static std::optional<qint64> parseTotalFromContentRange(const QString &value);
    static bool isRecoverable(const TransferError &error);

signals:
    // Any change of the list or of an item.
    void tasksChanged();
    // A change of one item's fields (the list itself is unchanged).
    void itemChanged(const QUuid &id);
    void maxConcurrentDownloadsChanged();
    void downloadsFolderChanged();
    // A failure the user should hear about that belongs to no item (a refused Trash move).
    void warningRaised(const QString &message);
    // The item failed: a download asked for that could not start, or one whose transfer, retries
    // or filing ended in failure.
    void itemFailed(const QUuid &id);

private:
    using Clock = std::chrono::steady_clock;
    using TaskContext = DownloadTaskContext;
    using IOStore = DownloadIOStore;

    // List access and change notification.
    Item *find(const QUuid &id);
    const Item *find(const QUuid &id) const;
    // Adds an item at the front of the list.
    void prepend(const Item &item);
    // Indexes the list anew after items left it or were added behind the others.
    void reindex();
    void changed(const QUuid &id);
    void listChanged();

    // Queue and starting.
    void promoteQueuedIfPossible();
    QCoro::Task<QUrl> fetchLink(QString slug, qint64 versionId);
    QCoro::Task<std::optional<CurrentVersion>> fetchCurrentVersion(QString slug);
    // Looks up the item's link (its current version first, when it has none), then starts it.
    void fetchLinkThenStart(const QUuid &id);
    QCoro::Task<void> versionThenStart(QUuid id, QString slug, quint64 generation);
    QCoro::Task<void> linkThenStart(QUuid id, QString slug, qint64 versionId, quint64 generation);
    Item newItem(const SoftwareItem &software) const;

    // One transfer.
    void startDataTask(const QUuid &id);
    // Takes in what an accepted answer names, stores it, then lets the transfer's body through.
    // `headAt`: when the head came, on the transfer thread's clock.
    void handleHeaderInfo(int taskId, const std::shared_ptr<TaskContext> &ctx,
                          const std::optional<QString> &etag, const std::optional<QString> &lastModified,
                          const std::optional<QString> &suggestedFilename, qint64 totalBytes, bool wholeFile,
                          Clock::time_point headAt);
    void handleProgress(const QUuid &id, const DownloadTaskContext::Counts &counts);
    void handleWaitingForNetwork(const QUuid &id);
    void restartFromZero(const QUuid &id);
    void proveWhole(const QUuid &id, qint64 total);
    void refreshURLAndContinue(const QUuid &id);
    void post(std::function<void(DownloadService *)> operation);
    // Progress (see DownloadTaskContext::Counts): hands a transfer's counts to its item when they
    // changed and, unless `evenBeforeThePace`, the last hand-over is kProgressPaceMs ago;
    // takeInWaitingProgress() does so for every running transfer.
    void handOverProgress(int taskId, TaskContext &ctx, bool evenBeforeThePace = false);
    void takeInWaitingProgress();

    // TransferDelegate, on the transfer thread.
    ResponseDisposition transferDidReceiveResponse(int taskId, const TransferResponse &response) override;
    void transferDidReceiveData(int taskId, const QByteArray &chunk) override;
    void transferDidComplete(int taskId, const std::optional<TransferError> &error) override;
    void transferIsWaitingForConnectivity(int taskId) override;

    // Finishing: the partial file is flushed beside the main thread, then filed on it, together
    // with the others flushed meanwhile: each file's target is stored, the files are moved, their
    // folders flushed and the list stored again, and only then is anyone told.
    void finalizeCompleted(const QUuid &id, const std::optional<QString> &suggestedFilename);
    void fileFlushedFiles();
    void fileFlushedFilesNow();
    // The target a flushed file is to take, recorded in its item (none when it is not this
    // transfer's any more, or when it cannot be filed, with `failure` saying why).
    std::optional<DownloadPersistence::Filing> prepareFiling(const DownloadPersistence::FlushedFile &file,
                                                             QString &failure);
    // Moves the files whose targets are stored; then stores the list once for all of them. A file
    // whose target is on another file system is copied there beside the main thread instead.
    void moveFiledFiles(const QList<DownloadPersistence::Filing> &batch);
    void startCopy(const DownloadPersistence::Filing &filing);
    void copyEnded(const std::shared_ptr<DownloadFilingCopy> &copy);
    // The folder of `target` refused its name for its length, whatever limit it reports: names in
    // it are cut shorter from now on, and the file is filed again under a target chosen anew.
    // False when the name was already as short as names are cut (it then fails as it is).
    bool fileAgainUnderAShorterName(const QUuid &id, int taskId, const QString &partialPath,
                                    const QString &target);
    // Stops the copy of the item's file into place (a null id: every copy), unless it has its
    // target's name already.
    void stopCopying(const QUuid &id);
    // Stores the items filed (given as they are once filed) once their folders are flushed, then
    // completes them.
    void storeFiled(const QList<Item> &filed, const QStringList &folders);
    // Completes the filed items (given as they are once filed) and tells of them.
    void tellFiled(const QList<Item> &filed);
    // Files an item again whose whole partial file could not be filed before, without fetching
    // it again; false when it has no such file.
    bool fileAgain(const QUuid &id);
    // From a stored record of a filing the process did not finish: the size of the whole partial
    // file is kept while the partial file still holds all of it (waiting to be filed, under a
    // target chosen anew), and a half copy is removed.
    static void takeUnfiled(Item &item, const DownloadPersistence::PersistedItem &record);

    // Retries, stalls, failures, pausing.
    void scheduleAutoRetry(const QUuid &id, const QString &message);
    // How a transfer that is to be tried again ended: the item's retries in a row when it started,
    // when it ended (on the transfer thread's clock) and whether its own least rate cut it.
    struct AttemptEnd {
        int retriesBefore = 0;
        Clock::time_point at;
        bool tooSlow = false;
    };
    // Schedules the next try of a transfer that ended early. Its bytes count as progress only if
    // the item kept the least rate (judgeRate); otherwise the retries go on counting from where
    // they were when it started, and should they run out, the item fails saying the server was too
    // slow rather than with the last attempt's own message.
    void retryAfterAttempt(const QUuid &id, const QString &message, const AttemptEnd &end);
    // The least rate asked of an item across its attempts: the bytes its transfers brought, with
    // the times they came. It starts at the first answer's head after the user started, resumed or
    // retried it (or after a fresh start from the first byte) and is forgotten when the item stops.
    void noteHead(const QUuid &id, Clock::time_point at, qint64 startOffset);
    void noteBytes(const QUuid &id, Clock::time_point at, qint64 received);
    struct RateJudgement {
        bool kept = true;
        qint64 gained = 0; // bytes brought over the span judged
    };
    // Over the last leastRateWindowMs before `end` (from the first head at most), waits between
    // attempts included: did the item's transfers bring the least rate?
    RateJudgement judgeRate(const QUuid &id, Clock::time_point end) const;
    void markFailed(const QUuid &id, const QString &message, bool needsLogin);
    void markPaused(const QUuid &id);
    void cancelRetryTimer(const QUuid &id);
    void startStallTimerIfNeeded();
    void checkStalls();

    // Persistence. persist() writes within a second, together with the changes around it;
    // persistSoon() in this turn of the event loop, together with what else asks in it, for a
    // change that must outlive a crash; persistNow() hands the list to the writer at once. The
    // writer writes and flushes the list on a thread of its own; whenStored() runs its function
    // once every change made so far is on the disk (a write that failed does not count).
    void persist();
    void persistSoon();
    // Files the flushed files once the main thread has rested `rest` milliseconds from the last
    // write.
    void restThenWrite(qint64 rest);
    void persistNow();
    // Hands the list over; the writer flushes the folders and files given first.
    void handList(const QStringList &foldersFirst, const QStringList &filesFirst);
    void listLanded(quint64 generation, qint64 tookMs, bool stored);
    void whenStored(std::function<void()> then);
    void persistPending();
    // Writes what is still waiting and returns once it is on the disk (at quit).
    void persistAndWait();
    void restoreFromDisk();
    void sweepOrphanPartials(const QSet<QString> &keeping);

    UserDefaults &defaults() const;
    Workspace &workspace() const;
    FileSync &fileSync() const;
    TransferSession &session();

    Dependencies m_deps;
    QList<Item> m_tasks;
    QList<Request> m_requests;
    // Each item's place in the list counted from its end: new items go to the front, so adding
    // one leaves every other item's place as it was.
    QHash<QUuid, qsizetype> m_placeFromEnd;
    int m_maxConcurrent = 3;
    QUrl m_downloadsFolder;
    QHash<QUuid, int> m_linkRefreshes;
    QHash<QUuid, int> m_restartsFromZero;
    QTimer *m_stallTimer = nullptr;
    QHash<QUuid, int> m_taskByItem;
    // The items whose answer came and whose bytes wait until the list naming them is stored.
    QSet<QUuid> m_heldForList;
    // The time (on the transfer thread's clock) and count of the last speed sample.
    QHash<QUuid, std::pair<Clock::time_point, qint64>> m_lastProgressTick;
    // What noteHead() and noteBytes() keep of each item: the first head's time, and the bytes its
    // transfers brought in all (counted on over fresh starts of the partial file), sampled over
    // the last window. The transfer under way adds what its partial file grew by from `attemptFrom`
    // to `attemptBase`.
    struct RateHistory {
        Clock::time_point since;
        qint64 attemptBase = 0;
        qint64 attemptFrom = 0;
        QList<std::pair<Clock::time_point, qint64>> samples;
    };
    QHash<QUuid, RateHistory> m_rateHistory;
    QHash<QUuid, QTimer *> m_retryWorkItems;
    // Bumped by every link fetch of an item, so that only the latest one starts a transfer.
    QHash<QUuid, quint64> m_linkGeneration;
    quint64 m_nextLinkGeneration = 0;
    IOStore m_ioStore;
    std::optional<QString> m_partialsRoot;
    // The stored list: written at most once a second (kPersistIntervalMs) unless a change must
    // outlive a crash, and at quit.
    static constexpr qint64 kPersistIntervalMs = 1000;
    std::unique_ptr<DownloadPersistence::Store> m_store;
    // Runs the flushes of finished files; waited for before anything else is destroyed.
    QThreadPool m_flushPool;
    // Copies finished files onto other file systems, one at a time; each copy running, by item.
    QThreadPool m_copyPool;
    QHash<QUuid, std::shared_ptr<DownloadFilingCopy>> m_copies;
    // The longest name, in bytes, each folder is taken to accept since it refused a longer one
    // that its reported limit allowed (see fileAgainUnderAShorterName).
    QHash<QString, qint64> m_nameLimits;
    // The filings of files filed again, told apart from transfers (whose numbers count up from 1).
    int m_nextFilingTask = -1;
    // Last: destroyed first, so that no transfer callback runs on a half-destroyed service.
    std::unique_ptr<TransferSession> m_session;
    bool m_networkAvailable = true; // what the application told last (setNetworkAvailable)
};
