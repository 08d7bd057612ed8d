// One transfer: its start, the checks of the answer, the intake of the body and the decision
// taken when it ends. The TransferDelegate callbacks run on the transfer thread and touch only
// the IO store and the contexts; every change of an item is queued to the main thread.

#include "Services/Downloads/DownloadService.h"

#include "Networking/CookieStore.h"
#include "Platform/Storage/FileErrors.h"
#include "Services/Downloads/DownloadFiles.h"
#include "Services/Downloads/DownloadLinks.h"
#include "Services/Downloads/DownloadPersistence.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkCookie>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {
std::optional<QString> headerText(const TransferResponse &response, const QByteArray &name) {
    const auto value = response.header(name);
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value);
}

// The first byte position of "bytes S-E/T", if it can be read.
std::optional<qint64> parseStartFromContentRange(const QString &value) {
    QString text = value.trimmed();
    if (text.startsWith(QLatin1String("bytes"), Qt::CaseInsensitive))
        text = text.mid(5).trimmed();
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 start = text.left(dash).trimmed().toLongLong(&ok);
    if (!ok || start < 0)
        return std::nullopt;
    return start;
}

// Why the partial file at `path` could not be made or written: the folder and the reason.
QString partialFailure(int code, const QString &path) {
    return QStringLiteral("فایل موقت دانلود قابل ایجاد نیست: ") +
           FileErrors::describe(code, QFileInfo(path).absolutePath());
}

// Opens the partial file for appending, made when missing, with its folder if that is gone: the
// descriptor, or -1 with why not in `failure`.
int openPartial(const QString &path, QString &failure) {
    const QByteArray name = QFile::encodeName(path);
    auto open = [&name] {
        int fd = -1;
        do {
            fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        return fd;
    };
    int fd = open();
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const QString folder = QFileInfo(path).absolutePath();
        QString failedAt;
        if (const int code = FileSync::makeFolder(folder, &failedAt); code != 0) {
            failure = QStringLiteral("فایل موقت دانلود قابل ایجاد نیست: ") +
                      FileErrors::folderNotMade(code, failedAt);
            return -1;
        }
        fd = open();
    }
    if (fd < 0)
        failure = partialFailure(errno, path);
    return fd;
}

// The clock of the progress hand-overs' pace, in milliseconds.
qint64 progressClockMs() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Every way the restarts run out: the answers to the resumes were not the rest of the bytes
// already there (the file changed, the server ignores ranges, or it answers another part).
const QString kRestartLimitMessage = QStringLiteral(
    "دانلود چند بار از ابتدا شروع شد، چون پاسخ سرور ادامه‌ی "
    "بخش دریافت‌شده نبود؛ دانلود "
    "متوقف "
    "شد.");

QString serverErrorText(int status) {
    return QStringLiteral("خطای سرور (") + QString::number(status) + QStringLiteral(")");
}

// Whether an answer may be of the revision of the file the partial file's bytes were written
// under: a validator or a total it names must be the stored one (one it leaves out says nothing).
bool sameRevision(const DownloadTaskContext &ctx, const std::optional<QString> &etag,
                  const std::optional<QString> &lastModified, std::optional<qint64> total) {
    auto differs = [](const std::optional<QString> &given, const std::optional<QString> &stored) {
        return given && !given->isEmpty() && stored && *given != *stored;
    };
    return !differs(etag, ctx.storedEtag) && !differs(lastModified, ctx.storedLastModified) &&
           !(total && *total > 0 && ctx.storedTotal > 0 && *total != ctx.storedTotal);
}

// Whether an answer names the validator the partial file's bytes were written under.
bool namesStoredValidator(const DownloadTaskContext &ctx, const std::optional<QString> &etag,
                          const std::optional<QString> &lastModified) {
    auto names = [](const std::optional<QString> &given, const std::optional<QString> &stored) {
        return given && stored && !given->isEmpty() && *given == *stored;
    };
    return names(etag, ctx.storedEtag) || names(lastModified, ctx.storedLastModified);
}
} // namespace

// --- Context and store -------------------------------------------------------------------------

DownloadTaskContext::FileChange DownloadTaskContext::appendUnlessStopped(const QByteArray &chunk) {
    QMutexLocker lock(&m_stopLock);
    if (m_stopReason != Stop::None)
        return FileChange::Stopped;
    // Written past QFile: a write the disk takes only part of (it filled up meanwhile) gives
    // QFile no reason, and the next write gives the real one.
    writeError = FileSync::writeAll(*disk, int(file->handle()), chunk.constData(), chunk.size());
    if (writeError != 0)
        return FileChange::Failed;
    if (writeBehind)
        writeBehind->appended(chunk.size());
    return FileChange::Done;
}

void DownloadIOStore::insert(int taskId, Context context) {
    QMutexLocker lock(&m_lock);
    m_contextByTask.insert(taskId, std::move(context));
}

DownloadIOStore::Context DownloadIOStore::context(int taskId) const {
    QMutexLocker lock(&m_lock);
    return m_contextByTask.value(taskId);
}

DownloadIOStore::Context DownloadIOStore::take(int taskId) {
    QMutexLocker lock(&m_lock);
    return m_contextByTask.take(taskId);
}

void DownloadIOStore::markStopped(int taskId, DownloadTaskContext::Stop kind) {
    QMutexLocker lock(&m_lock);
    const auto it = m_contextByTask.constFind(taskId);
    if (it != m_contextByTask.cend())
        (*it)->setStopReason(kind);
}

// --- Helpers -----------------------------------------------------------------------------------

std::optional<qint64> DownloadService::parseTotalFromContentRange(const QString &value) {
    const int slash = value.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    QString text = value.mid(slash + 1);
    // Blanks (spaces and tabs) around the length, not line breaks.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!text.isEmpty() && blank(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    if (text == QLatin1String("*") || text.isEmpty())
        return std::nullopt;
    int i = 0;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    for (int j = i; j < text.size(); ++j)
        if (text.at(j) < QLatin1Char('0') || text.at(j) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 n = (text.at(0) == QLatin1Char('+') ? text.mid(1) : text).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

bool DownloadService::isRecoverable(const TransferError &error) {
    if (error.domain != TransferError::urlLoadingDomain())
        return false;
    switch (error.code) {
    case TransferError::TimedOut:
    case TransferError::CannotFindHost:
    case TransferError::CannotConnectToHost:
    case TransferError::NetworkConnectionLost:
    case TransferError::DNSLookupFailed:
    case TransferError::ResourceUnavailable:
    case TransferError::NotConnectedToInternet:
    case TransferError::InternationalRoamingOff:
    case TransferError::CallIsActive:
    case TransferError::DataNotAllowed:
    case TransferError::RequestBodyStreamExhausted:
    case TransferError::BackgroundSessionDisconnected:
    case TransferError::SecureConnectionFailed:
        return true;
    default:
        return false;
    }
}

std::optional<qint64> DownloadService::fileSize(const QUrl &file) {
    const QFileInfo info(file.toLocalFile());
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

// --- Start -------------------------------------------------------------------------------------

void DownloadService::startDataTask(const QUuid &id) {
    Item *item = find(id);
    if (!item)
        return;
    if (!item->sourceURL) {
        fetchLinkThenStart(id);
        return;
    }
    // One transfer per item: a transfer that still runs is never doubled.
    if (const auto running = m_taskByItem.constFind(id); running != m_taskByItem.cend() && m_session) {
        const auto state = m_session->state(*running);
        if (state == TransferSession::TaskState::Running || state == TransferSession::TaskState::Suspended)
            return;
    }
    item->nextRetryAt.reset();
    item->waitingForNetwork = false;

    const QString partialPath = item->partialURL
                                    ? item->partialURL->toLocalFile()
                                    : QDir(partialsRoot()).filePath(DownloadFiles::partialFileName(id));
    item->partialURL = QUrl::fromLocalFile(partialPath);

    // A device or a pipe in place of the partial file cannot be positioned at its end (opening it
    // for appending would try): it is not even opened.
    if (const QFileInfo existing(partialPath); existing.exists() && !existing.isFile() && !existing.isDir()) {
        markFailed(id, QStringLiteral("جابه‌جایی در فایل موقت ممکن نشد."), false);
        return;
    }
    // Appending: writes go to the end of what is already there, never over it.
    QString failure;
    const int fd = openPartial(partialPath, failure);
    // A transfer that cannot start fails like any other, and so frees its slot.
    if (fd < 0) {
        markFailed(id, failure, false);
        return;
    }
    auto file = std::make_unique<QFile>();
    file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
               QFileDevice::AutoCloseHandle);
    qint64 startOffset = file->size();
    // Bytes are only worth resuming under the validator they were written under: without one, a
    // file changed on the server meanwhile would be spliced onto them. That happens when the
    // process died before the answer's validators were stored.
    const bool unvalidated = startOffset != 0 && !item->etag && !item->lastModified;
    if (unvalidated) {
        if (::ftruncate(fd, 0) != 0) {
            const int code = errno;
            file->close();
            markFailed(id, partialFailure(code, partialPath), false);
            return;
        }
        startOffset = 0;
    }
    if (!file->seek(startOffset)) {
        file->close();
        markFailed(id, QStringLiteral("جابه‌جایی در فایل موقت ممکن نشد."), false);
        return;
    }
    // A transfer from the first byte learns its validators afresh; the stored ones belonged to
    // bytes that are gone. Stored at once, so that they never outlive those bytes in a crash.
    bool forgotValidators = false;
    if (startOffset == 0 && (item->etag || item->lastModified)) {
        item->etag.reset();
        item->lastModified.reset();
        forgotValidators = true;
    }

    item->receivedBytes = startOffset;
    if (item->totalBytes > 0 && startOffset != 0)
        item->progress = std::min(1.0, double(startOffset) / double(item->totalBytes));
    else if (unvalidated)
        item->progress = 0;

    TransferRequest request;
    request.url = *item->sourceURL;
    request.idleTimeoutMs = m_deps.requestTimeoutMs;
    request.answerTimeoutMs = m_deps.answerTimeoutMs;
    request.totalTimeoutMs = m_deps.resourceTimeoutMs;
    request.leastBytesPerSecond = m_deps.leastBytesPerSecond;
    request.leastRateWindowMs = m_deps.leastRateWindowMs;
    request.headers.append({"User-Agent", DownloadLinks::userAgent().toUtf8()});
    // The same cookies the API client keeps, as far as they belong to the file's address; they
    // stay with that origin when the link redirects elsewhere.
    QByteArray cookieHeader;
    for (const QNetworkCookie &cookie : CookieStore::shared().cookies(request.url)) {
        if (!cookieHeader.isEmpty())
            cookieHeader += "; ";
        cookieHeader += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    if (!cookieHeader.isEmpty())
        request.sameOriginHeaders.append({"Cookie", cookieHeader});
    // A partial file as long as the file is filed only once the server has shown it still has the
    // revision its bytes are of: a process that ended as its last bytes came leaves it so, and a
    // request for the bytes after it would be refused (416), most often naming no validator to
    // tell that revision by. Its last byte is asked under the stored validator instead: a 206 of
    // that byte (the same total, the same validators where named, the same byte) files it, a 200
    // is the file as it is now, fetched anew.
    const bool provingWhole = startOffset > 0 && item->totalBytes > 0 && startOffset == item->totalBytes;
    std::optional<char> partialLastByte;
    if (provingWhole) {
        QFile partial(partialPath);
        char byte = 0;
        if (partial.open(QIODevice::ReadOnly) && partial.seek(startOffset - 1) && partial.read(&byte, 1) == 1)
            partialLastByte = byte;
    }
    if (startOffset != 0) {
        const qint64 from = provingWhole ? startOffset - 1 : startOffset;
        request.headers.append({"Range", "bytes=" + QByteArray::number(from) + "-"});
        if (item->etag)
            request.headers.append({"If-Range", item->etag->toUtf8()});
        else if (item->lastModified)
            request.headers.append({"If-Range", item->lastModified->toUtf8()});
    }

    const int taskId = session().createTask(request);
    auto context = std::make_shared<TaskContext>();
    context->itemID = id;
    context->partialURL = *item->partialURL;
    context->file = std::move(file);
    context->disk = &fileSync();
    context->writeBehind =
        std::make_unique<FileWriteBehind>(fileSync(), context->file->handle(), startOffset);
    context->startOffset = startOffset;
    context->rangeRequested = startOffset != 0;
    context->provingWhole = provingWhole;
    context->partialLastByte = partialLastByte;
    context->receivedBytes = startOffset;
    context->storedEtag = item->etag;
    context->storedLastModified = item->lastModified;
    context->storedTotal = item->totalBytes;
    context->retriesBefore = item->retryCount;
    m_ioStore.insert(taskId, std::move(context));
    m_taskByItem.insert(id, taskId);

    item->state = Item::State::downloading();
    if (!item->startedAt)
        item->startedAt = QDateTime::currentDateTimeUtc();
    item->bytesPerSecond = 0;
    m_lastProgressTick.insert(id, {Clock::now(), startOffset});
    changed(id);
    if (forgotValidators)
        persistNow();
    else
        persist();
    startStallTimerIfNeeded();
    session().resume(taskId);
}

// --- Main-thread handlers ----------------------------------------------------------------------

void DownloadService::handleHeaderInfo(int taskId, const std::shared_ptr<TaskContext> &ctx,
                                       const std::optional<QString> &etag,
                                       const std::optional<QString> &lastModified,
                                       const std::optional<QString> &suggestedFilename, qint64 totalBytes,
                                       bool wholeFile, Clock::time_point headAt) {
    const QUuid id = ctx->itemID;
    Item *item = find(id);
    // A transfer that is no longer the item's, or one the user stops, ends without its body.
    if (!item || m_taskByItem.value(id, -1) != taskId || ctx->stopReason() != TaskContext::Stop::None) {
        if (m_session)
            m_session->cancel(taskId);
        return;
    }
    bool learnt = false;
    auto take = [&learnt](std::optional<QString> &field, const std::optional<QString> &value) {
        if (value && !value->isEmpty() && field != value) {
            field = value;
            learnt = true;
        }
    };
    // The whole file comes with exactly its own validators: one it no longer sends must not be
    // kept, or every later resume would name it and be answered with the whole file again.
    auto replace = [&learnt](std::optional<QString> &field, const std::optional<QString> &value) {
        const std::optional<QString> given = value && !value->isEmpty() ? value : std::nullopt;
        if (field != given) {
            field = given;
            learnt = true;
        }
    };
    if (wholeFile) {
        replace(item->etag, etag);
        replace(item->lastModified, lastModified);
    } else {
        take(item->etag, etag);
        take(item->lastModified, lastModified);
    }
    take(item->suggestedFilename, suggestedFilename);
    if (totalBytes > 0 && item->totalBytes != totalBytes) {
        item->totalBytes = totalBytes;
        learnt = true;
    }
    m_lastProgressTick.remove(id);
    noteHead(id, headAt, ctx->startOffset);
    changed(id);
    // The body waits for this: no byte reaches the partial file before the stored list names
    // the validators it is written under (a process that dies mid-transfer must resume under
    // them, or a file changed on the server meanwhile would be spliced onto the old bytes), and
    // before the item itself is on the disk. The answers of one turn wait for one write.
    if (learnt)
        persistSoon();
    m_heldForList.insert(id);
    whenStored([this, taskId, id] {
        m_heldForList.remove(id);
        if (Item *held = find(id); held && held->waitingForList) {
            held->waitingForList = false;
            changed(id);
        }
        if (m_session)
            m_session->release(taskId);
    });
}

void DownloadService::handleProgress(const QUuid &id, const TaskContext::Counts &counts) {
    Item *item = find(id);
    if (!item || !item->state.isDownloading())
        return;
    item->retryCount = 0;
    item->waitingForNetwork = false;
    m_linkRefreshes.remove(id);

    // Timed by the arrival of the bytes, not by when this thread got to them: hand-overs that a
    // busy main thread takes in one go still span the time their bytes took.
    const qint64 received = counts.received;
    double sample = 0;
    auto tick = m_lastProgressTick.find(id);
    if (tick == m_lastProgressTick.end()) {
        m_lastProgressTick.insert(id, {counts.at, received});
    } else {
        const double elapsed = std::chrono::duration<double>(counts.at - tick->first).count();
        if (elapsed >= 0.25) {
            const qint64 delta = std::max<qint64>(0, received - tick->second);
            sample = double(delta) / std::max(elapsed, 0.001);
            *tick = {counts.at, received};
        }
    }

    noteBytes(id, counts.at, received);
    item->receivedBytes = received;
    if (counts.total > 0) {
        item->totalBytes = counts.total;
        item->progress = std::min(1.0, double(received) / double(counts.total));
    }
    if (sample > 0)
        item->bytesPerSecond = item->bytesPerSecond == 0 ? sample : 0.4 * sample + 0.6 * item->bytesPerSecond;
    changed(id);
}

void DownloadService::noteHead(const QUuid &id, Clock::time_point at, qint64 startOffset) {
    auto history = m_rateHistory.find(id);
    if (history == m_rateHistory.end()) {
        history = m_rateHistory.insert(id, RateHistory{});
        history->since = at;
    }
    // The bytes are counted on from where the last transfer left them, whatever this one starts
    // from: a partial file started over does not take back what its bytes cost.
    history->attemptBase = history->samples.isEmpty() ? 0 : history->samples.constLast().second;
    history->attemptFrom = startOffset;
    history->samples.append({at, history->attemptBase});
}

void DownloadService::noteBytes(const QUuid &id, Clock::time_point at, qint64 received) {
    const auto history = m_rateHistory.find(id);
    if (history == m_rateHistory.end())
        return;
    const qint64 total = history->attemptBase + std::max<qint64>(0, received - history->attemptFrom);
    auto &samples = history->samples;
    samples.append({at, total});
    // Kept: the samples of the last window, and the one before it, from which that window counts.
    const auto window = std::chrono::milliseconds(m_deps.leastRateWindowMs);
    while (samples.size() > 2 && samples.at(1).first <= at - window)
        samples.removeFirst();
}

DownloadService::RateJudgement DownloadService::judgeRate(const QUuid &id, Clock::time_point end) const {
    if (m_deps.leastBytesPerSecond <= 0 || m_deps.leastRateWindowMs <= 0)
        return {};
    const auto history = m_rateHistory.constFind(id);
    if (history == m_rateHistory.cend() || history->samples.isEmpty())
        return {false, 0};
    const Clock::time_point from =
        std::max(history->since, end - std::chrono::milliseconds(m_deps.leastRateWindowMs));
    qint64 base = history->samples.constFirst().second;
    for (const auto &[at, total] : history->samples) {
        if (at > from)
            break;
        base = total;
    }
    const qint64 gained = history->samples.constLast().second - base;
    const qint64 spanMs = std::chrono::duration_cast<std::chrono::milliseconds>(end - from).count();
    return {gained > 0 && gained * 1000 >= m_deps.leastBytesPerSecond * spanMs, gained};
}

void DownloadService::handOverProgress(int taskId, TaskContext &ctx, bool evenBeforeThePace) {
    const qint64 now = progressClockMs();
    const qint64 last = ctx.lastHandOverMs.load();
    if (!evenBeforeThePace && last >= 0 && now - last < TaskContext::kProgressPaceMs)
        return; // the next hand-over, the stall check or the outcome takes the counts
    const TaskContext::Counts counts = ctx.latest();
    if (counts.received == ctx.handedReceived)
        return;
    ctx.handedReceived = counts.received;
    ctx.lastHandOverMs.store(now);
    if (m_taskByItem.value(ctx.itemID, -1) == taskId)
        handleProgress(ctx.itemID, counts);
}

void DownloadService::takeInWaitingProgress() {
    // A copy: the item's change may start or stop another transfer.
    const QHash<QUuid, int> running = m_taskByItem;
    for (const int taskId : running)
        if (const auto ctx = m_ioStore.context(taskId))
            handOverProgress(taskId, *ctx);
}

void DownloadService::handleWaitingForNetwork(const QUuid &id) {
    Item *item = find(id);
    if (!item || !item->state.isDownloading())
        return;
    item->waitingForNetwork = true;
    item->bytesPerSecond = 0;
    changed(id);
}

// The partial file goes, then the next transfer starts from the first byte; it forgets the stored
// validators and stores that before it sends anything.
void DownloadService::restartFromZero(const QUuid &id) {
    m_taskByItem.remove(id);
    // Every byte since the last start is thrown away: a server that never lets the file be
    // continued would otherwise be downloaded from, over and over, without an end.
    const int restarts = m_restartsFromZero.value(id, 0) + 1;
    const bool givingUp = restarts > kMaxRestartsFromZero;
    if (!givingUp)
        m_restartsFromZero.insert(id, restarts);
    // The bytes go also when it gives up: a resume would throw them away again, so the item
    // offers only a fresh start.
    if (Item *item = find(id); item && item->partialURL) {
        const QString path = item->partialURL->toLocalFile();
        // A file that stays would be resumed, and the server would answer as before, over and over.
        const QByteArray name = QFile::encodeName(path);
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            const int code = errno;
            if (::truncate(name.constData(), 0) != 0) {
                markFailed(id, partialFailure(code, path), false);
                return;
            }
        }
        item->partialURL.reset();
        item->receivedBytes = 0;
        item->progress = 0;
        changed(id);
    }
    if (givingUp) {
        // Said of every way here: a file that changes, a server that ignores ranges, answers that
        // do not continue the partial file.
        markFailed(id, kRestartLimitMessage, false);
        return;
    }
    startDataTask(id);
}

// A 416 said the partial file is whole, of a total never stored for it: the total is taken, and
// the next transfer asks the partial file's last byte before it is filed.
void DownloadService::proveWhole(const QUuid &id, qint64 total) {
    m_taskByItem.remove(id);
    Item *item = find(id);
    if (!item)
        return;
    item->totalBytes = total;
    changed(id);
    startDataTask(id);
}

void DownloadService::refreshURLAndContinue(const QUuid &id) {
    Item *item = find(id);
    if (!item)
        return;
    m_taskByItem.remove(id);
    if (!item->versionId) {
        markFailed(id, QStringLiteral("لینک دانلود منقضی شده است."), false);
        return;
    }
    const int used = m_linkRefreshes.value(id, 0);
    if (used >= 2) {
        markFailed(id, QStringLiteral("سرور دسترسی به فایل را رد کرد."), false);
        return;
    }
    m_linkRefreshes.insert(id, used + 1);
    item->sourceURL.reset();
    changed(id);
    fetchLinkThenStart(id);
}

// --- Transfer callbacks (transfer thread) ------------------------------------------------------

ResponseDisposition DownloadService::transferDidReceiveResponse(int taskId,
                                                                const TransferResponse &response) {
    const auto ctx = m_ioStore.context(taskId);
    if (!ctx)
        return ResponseDisposition::Cancel;
    // Paused or canceled while connecting: leave the partial file exactly as it is.
    if (ctx->stopReason() != TaskContext::Stop::None)
        return ResponseDisposition::Cancel;

    const int status = response.statusCode;
    const std::optional<QString> etag = headerText(response, "ETag");
    const std::optional<QString> lastModified = headerText(response, "Last-Modified");
    std::optional<QString> suggested = response.suggestedFilename;
    if (!suggested) {
        const QString last = response.originalUrl.fileName(QUrl::FullyDecoded);
        if (!last.isEmpty())
            suggested = last;
    }
    ctx->suggestedFilename = suggested;

    if (status == 200 || status == 206) {
        const auto type = headerText(response, "Content-Type");
        if (type && type->toLower().startsWith(QLatin1String("text/html"))) {
            ctx->headerError = TaskContext::HeaderError::htmlBody();
            return ResponseDisposition::Cancel;
        }
    }

    if (status == 206) {
        const auto range = headerText(response, "Content-Range");
        // The body must continue exactly where the partial file ends; a part of the file from
        // anywhere else would be spliced in and corrupt it.
        const std::optional<qint64> start = range ? parseStartFromContentRange(*range) : std::nullopt;
        const qint64 asked = ctx->provingWhole ? ctx->startOffset - 1 : ctx->startOffset;
        const bool mismatch = ctx->rangeRequested ? start != asked : (start && *start != 0);
        if (mismatch) {
            ctx->headerError = TaskContext::HeaderError::rangeMismatch();
            return ResponseDisposition::Cancel;
        }
        const std::optional<qint64> rangeTotal = range ? parseTotalFromContentRange(*range) : std::nullopt;
        // A part of another revision of the file (a server that ignored If-Range) would be spliced
        // onto the bytes of the old one: the validators and the size must be those they were
        // written under.
        if (ctx->rangeRequested && !sameRevision(*ctx, etag, lastModified, rangeTotal)) {
            ctx->headerError = TaskContext::HeaderError::validatorChanged();
            return ResponseDisposition::Cancel;
        }
        // The last byte proves the partial file whole only of a file of that same length.
        if (ctx->provingWhole && rangeTotal != ctx->storedTotal) {
            ctx->headerError = TaskContext::HeaderError::validatorChanged();
            return ResponseDisposition::Cancel;
        }
        if (rangeTotal)
            ctx->totalBytes = *rangeTotal;
        ctx->status = status;
        const qint64 total = ctx->totalBytes;
        // The body waits until the main thread has stored what the answer names.
        QMetaObject::invokeMethod(
            this,
            [this, ctx, taskId, etag, lastModified, suggested, total, headAt = Clock::now()] {
                handleHeaderInfo(taskId, ctx, etag, lastModified, suggested, total, false, headAt);
            },
            Qt::QueuedConnection);
        return ResponseDisposition::Hold;
    }

    if (status == 200) {
        if (ctx->rangeRequested) {
            // The whole file in place of the rest of it: the range was ignored, or the file
            // changed since (its If-Range no longer matched). Its body is not taken here. The
            // main thread starts the partial file over instead, and forgets and stores the old
            // validators before it asks again, so that no byte of another revision is ever on the
            // disk while the stored validators still name the old one.
            ctx->headerError = TaskContext::HeaderError::wholeFile();
            return ResponseDisposition::Cancel;
        }
        ctx->status = status;
        ctx->totalBytes = response.expectedContentLength > 0 ? response.expectedContentLength : 0;
        const qint64 total = ctx->totalBytes;
        QMetaObject::invokeMethod(
            this,
            [this, ctx, taskId, etag, lastModified, suggested, total, headAt = Clock::now()] {
                handleHeaderInfo(taskId, ctx, etag, lastModified, suggested, total, true, headAt);
            },
            Qt::QueuedConnection);
        return ResponseDisposition::Hold;
    }

    if (status == 401 || status == 403 || status == 410) {
        ctx->headerError = TaskContext::HeaderError::expiredOrForbidden();
    } else if (status == 416) {
        const auto range = headerText(response, "Content-Range");
        const std::optional<qint64> total = range ? parseTotalFromContentRange(*range) : std::nullopt;
        // "The partial file is already whole" is believed only of the revision it was written
        // under: a server that ignores If-Range says so of a file that has changed as well, and
        // most servers name no validator in a 416 at all. Only one that names the stored one is
        // taken at its word. Of a partial file whose total was never stored, a 416 naming its
        // length (and no other validator) has the last byte asked, as any whole partial file;
        // every other starts over, as does a 416 to that last byte (the file is shorter now).
        if (ctx->provingWhole)
            ctx->headerError = TaskContext::HeaderError::validatorChanged();
        else if (!ctx->rangeRequested || (namesStoredValidator(*ctx, etag, lastModified) &&
                                          sameRevision(*ctx, etag, lastModified, total)))
            ctx->headerError = TaskContext::HeaderError::rangeUnsatisfiable(total);
        else if (ctx->storedTotal <= 0 && total == ctx->startOffset &&
                 sameRevision(*ctx, etag, lastModified, total))
            ctx->headerError = TaskContext::HeaderError::wholeUnproven(*total);
        else
            ctx->headerError = TaskContext::HeaderError::validatorChanged();
    } else {
        ctx->headerError = TaskContext::HeaderError::server(status);
    }
    return ResponseDisposition::Cancel;
}

void DownloadService::transferDidReceiveData(int taskId, const QByteArray &chunk) {
    const auto ctx = m_ioStore.context(taskId);
    if (!ctx)
        return;
    if (ctx->headerError)
        return;
    // The last byte asked of a whole partial file is compared, not appended; more than that one
    // byte is not the answer asked for.
    if (ctx->provingWhole) {
        if (chunk.isEmpty())
            return;
        if (!ctx->answeredLastByte)
            ctx->answeredLastByte = chunk.front();
        ctx->proofBytes += chunk.size();
        if (ctx->proofBytes > 1) {
            ctx->headerError = TaskContext::HeaderError::tooLong(ctx->status);
            if (m_session)
                m_session->cancel(taskId);
        }
        return;
    }
    // More than the whole file: the answer is not the file it announced, and no byte of it past
    // the end may reach the partial file.
    if (ctx->totalBytes > 0 && ctx->receivedBytes + chunk.size() > ctx->totalBytes) {
        ctx->headerError = TaskContext::HeaderError::tooLong(ctx->status);
        if (m_session)
            m_session->cancel(taskId);
        return;
    }
    switch (ctx->appendUnlessStopped(chunk)) {
    case TaskContext::FileChange::Done:
        break;
    case TaskContext::FileChange::Stopped: // paused or canceled: the chunk is dropped
        return;
    case TaskContext::FileChange::Failed:
        ctx->headerError = TaskContext::HeaderError::writeFailed(DownloadFiles::writeFailure(
            QFileInfo(ctx->partialURL.toLocalFile()).absolutePath(), ctx->writeError));
        if (m_session)
            m_session->cancel(taskId);
        return;
    }
    ctx->receivedBytes += chunk.size();
    ctx->setLatest({ctx->receivedBytes, ctx->totalBytes, Clock::now()});
    // Sooner than the pace allows, the counts wait (see DownloadTaskContext::Counts).
    const qint64 last = ctx->lastHandOverMs.load();
    if (last >= 0 && progressClockMs() - last < TaskContext::kProgressPaceMs)
        return;
    if (ctx->handOverQueued.exchange(true))
        return; // the waiting hand-over takes these counts
    QMetaObject::invokeMethod(
        this,
        [this, ctx, taskId] {
            ctx->handOverQueued.store(false);
            handOverProgress(taskId, *ctx);
        },
        Qt::QueuedConnection);
}

void DownloadService::transferIsWaitingForConnectivity(int taskId) {
    const auto ctx = m_ioStore.context(taskId);
    if (!ctx)
        return;
    const QUuid id = ctx->itemID;
    QMetaObject::invokeMethod(
        this, [this, id] { handleWaitingForNetwork(id); }, Qt::QueuedConnection);
}

void DownloadService::transferDidComplete(int taskId, const std::optional<TransferError> &error) {
    const auto ctx = m_ioStore.take(taskId);
    if (!ctx)
        return;
    // No write-back is under way once the outcome is known: the final flush comes after it.
    ctx->writeBehind.reset();
    if (ctx->file)
        ctx->file->close();
    // The last counts reach the item before the outcome does.
    QMetaObject::invokeMethod(
        this, [this, ctx, taskId] { handOverProgress(taskId, *ctx, true); }, Qt::QueuedConnection);
    const QUuid id = ctx->itemID;
    // The outcome belongs to the item only while this is still its transfer: a pause that
    // already took effect, or a newer transfer of the same item, makes it stale.
    auto toMain = [this, id, taskId](auto operation) {
        QMetaObject::invokeMethod(
            this,
            [this, id, taskId, operation] {
                if (m_taskByItem.value(id, -1) == taskId)
                    operation();
            },
            Qt::QueuedConnection);
    };
    auto fail = [&](const QString &message) {
        toMain([this, id, message] { markFailed(id, message, false); });
    };
    const AttemptEnd ended{ctx->retriesBefore, Clock::now(), false};
    auto retryLater = [&](const QString &message, bool tooSlow = false) {
        AttemptEnd end = ended;
        end.tooSlow = tooSlow;
        toMain([this, id, message, end] { retryAfterAttempt(id, message, end); });
    };
    auto finish = [&] {
        const std::optional<QString> name = ctx->suggestedFilename;
        toMain([this, id, name] { finalizeCompleted(id, name); });
    };

    // A stop the user asked for wins over whatever the cancelled transfer reports.
    switch (ctx->stopReason()) {
    case TaskContext::Stop::Paused:
        toMain([this, id] { markPaused(id); });
        return;
    case TaskContext::Stop::Canceled:
        return;
    case TaskContext::Stop::None:
        break;
    }

    if (ctx->headerError) {
        const auto &header = *ctx->headerError;
        using Kind = TaskContext::HeaderError::Kind;
        switch (header.kind) {
        case Kind::RangeUnsatisfiable: {
            const qint64 total = header.total.value_or(ctx->totalBytes);
            if (total > 0 && ctx->receivedBytes == total) {
                finish(); // the partial file already holds the whole file
            } else if (!ctx->rangeRequested) {
                // Refused without a range: starting over would only ask the same again.
                fail(serverErrorText(416));
            } else {
                // Shorter or longer than the file: only a fresh start gives the right bytes.
                toMain([this, id] { restartFromZero(id); });
            }
            return;
        }
        case Kind::RangeMismatch:
            if (ctx->rangeRequested)
                toMain([this, id] { restartFromZero(id); });
            else
                retryLater(serverErrorText(206));
            return;
        case Kind::ValidatorChanged:
        case Kind::WholeFile:
            toMain([this, id] { restartFromZero(id); });
            return;
        case Kind::WholeUnproven: {
            const qint64 total = *header.total;
            toMain([this, id, total] { proveWhole(id, total); });
            return;
        }
        case Kind::TooLong:
            if (ctx->rangeRequested)
                toMain([this, id] { restartFromZero(id); });
            else
                retryLater(serverErrorText(header.status));
            return;
        case Kind::Server:
            if (header.status >= 500 && header.status <= 599)
                retryLater(serverErrorText(header.status));
            else
                fail(serverErrorText(header.status));
            return;
        case Kind::WriteFailed:
            fail(QStringLiteral("ذخیره روی دیسک ممکن نشد: ") + header.description);
            return;
        case Kind::ExpiredOrForbidden:
            toMain([this, id] { refreshURLAndContinue(id); });
            return;
        case Kind::HtmlBody:
            fail(QStringLiteral("سرور به‌جای فایل یک صفحه‌ی وب برگرداند."));
            return;
        }
        return;
    }

    if (error) {
        if (error->tooSlow) {
            // The bytes a trickle brought are no progress: a server that keeps trickling fails the
            // item after the retries, as one that sends nothing does.
            retryLater(error->localizedDescription, true);
        } else if (error->domain == TransferError::urlLoadingDomain() &&
                   error->code == TransferError::Cancelled)
            retryLater(QStringLiteral("ارتباط قطع شد"));
        else if (isRecoverable(*error))
            retryLater(error->localizedDescription);
        else
            fail(error->localizedDescription);
        return;
    }

    if (ctx->provingWhole) {
        if (!ctx->answeredLastByte)
            retryLater(QStringLiteral("اتصال پیش از تکمیل بسته شد"));
        else if (ctx->partialLastByte && *ctx->partialLastByte != *ctx->answeredLastByte)
            toMain([this, id] { restartFromZero(id); }); // another file of the same length
        else
            finish();
        return;
    }
    if (ctx->receivedBytes == 0)
        fail(QStringLiteral("فایل دریافتی خالی بود."));
    else if (ctx->totalBytes > 0 && ctx->receivedBytes < ctx->totalBytes)
        retryLater(QStringLiteral("اتصال پیش از تکمیل بسته شد"));
    else
        finish();
}
