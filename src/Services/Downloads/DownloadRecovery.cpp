// Automatic retries, stalls and failures; pause, resume and cancel.

#include "Services/Downloads/DownloadService.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace {
// An item whose transfers kept bringing a little, each ending early (a silence, a cut, a short body,
// a window below the least rate), until its retries ran out.
const QString kTooSlowMessage = QStringLiteral(
    "سرور فایل را بسیار کند می‌فرستد یا اتصال پیاپی قطع "
    "می‌شود؛ دانلود پس از چند تلاش متوقف شد و بخش "
    "دریافت‌شده نگه داشته شده است.");
} // namespace

// --- Automatic retries -------------------------------------------------------------------------

void DownloadService::retryAfterAttempt(const QUuid &id, const QString &message, const AttemptEnd &end) {
    // Decides how much of the retry allowance this attempt used, then hands over to
    // scheduleAutoRetry, which either waits or gives up.
    Item *item = find(id);
    if (!item)
        return;
    const RateJudgement rate = judgeRate(id, end.at);
    // An attempt that kept the rate leaves retryCount as it stands now. Otherwise the count goes
    // back up to at least what it was before the attempt. With 3 retries before and a count of 0
    // now, it becomes 3 again, so small gains cannot renew the allowance.
    if (!end.tooSlow && rate.kept) {
        scheduleAutoRetry(id, message);
        return;
    }
    // The bytes it brought were no progress: a server that gives a little on every connection, or
    // keeps trickling, fails the item after the retries, as one that sends nothing does.
    item->retryCount = std::max(item->retryCount, end.retriesBefore);
    // The text reaches the user only if the retries have run out, since scheduleAutoRetry drops it
    // when it sets a timer.
    scheduleAutoRetry(id, rate.gained > 0 ? kTooSlowMessage : message);
}

// Puts the item into a timed wait that ends in startDataTask, or fails it once maxAutoRetries
// waits have been used. The item stays in the downloading state while it waits, so activeCount
// still counts it and it keeps its slot.
void DownloadService::scheduleAutoRetry(const QUuid &id, const QString &message) {
    Item *item = find(id);
    if (!item)
        return;
    // The count before this retry, starting at 0: it is both the number tested against the limit
    // and the argument that picks the delay.
    const int attempt = item->retryCount;
    if (attempt > maxAutoRetries - 1) {
        markFailed(id, message, false);
        return;
    }
    item->retryCount = attempt + 1;
    double delay = m_deps.retryDelay ? m_deps.retryDelay(attempt) : Dependencies::liveRetryDelay(attempt);
    // A NaN, infinite or negative delay becomes an immediate retry, as such a value could not be
    // turned into a sensible time below.
    if (!std::isfinite(delay) || delay < 0)
        delay = 0;
    // No transfer belongs to the item during the wait, so a pause in that time takes the direct
    // way to markPaused.
    m_taskByItem.remove(id);
    item->state = Item::State::downloading();
    item->bytesPerSecond = 0;
    item->nextRetryAt = QDateTime::currentDateTimeUtc().addMSecs(qint64(delay * 1000));
    changed(id);
    persist();

    cancelRetryTimer(id);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Qt's default coarse timers may be off by about 5 percent, which would part the start from
    // the time given in nextRetryAt.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, timer] {
        // Only the timer still registered for the item may start it. One that was cancelled or
        // replaced must not start a second transfer.
        if (m_retryWorkItems.value(id) != timer)
            return;
        m_retryWorkItems.remove(id);
        timer->deleteLater();
        // The item is looked up again because it may have been removed or changed state during the
        // wait.
        const Item *current = find(id);
        if (current && current->state.isDownloading())
            startDataTask(id);
    });
    m_retryWorkItems.insert(id, timer);
    // The cap keeps the milliseconds within int, whose largest value is 2147483647.
    timer->start(int(std::min(delay * 1000.0, 2.0e9)));
}

// Ends the wait early and starts at once. Without a waiting timer it does nothing, so a transfer
// already running is not started twice. The retry count stays as it is.
void DownloadService::retryNow(const QUuid &id) {
    if (!m_retryWorkItems.contains(id))
        return;
    const Item *item = find(id);
    if (!item || !item->state.isDownloading())
        return;
    cancelRetryTimer(id);
    startDataTask(id);
}

// The entry leaves the map before the timer is stopped, and calling this for an item without a
// timer is harmless.
void DownloadService::cancelRetryTimer(const QUuid &id) {
    if (QTimer *timer = m_retryWorkItems.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

// Starts over from nothing: the partial file and all that describes it are dropped, while the id,
// version and source address stay. To keep the received bytes, resume is the way.
void DownloadService::retry(const QUuid &id) {
    cancelRetryTimer(id);
    Item *item = find(id);
    if (!item)
        return;
    // The copy is stopped before its source, the partial file, is deleted below.
    stopCopying(id);
    m_restartsFromZero.remove(id);
    m_rateHistory.remove(id);
    if (item->partialURL)
        QFile::remove(item->partialURL->toLocalFile());
    item->partialURL.reset();
    item->filingPath.reset();
    item->filingBytes = 0;
    item->progress = 0;
    item->receivedBytes = 0;
    item->totalBytes = 0;
    item->bytesPerSecond = 0;
    item->localURL.reset();
    item->finishedAt.reset();
    item->startedAt.reset();
    item->retryCount = 0;
    // These describe the bytes just deleted, so they must not be matched against a fresh download.
    item->etag.reset();
    item->lastModified.reset();
    item->needsLogin = false;
    item->fileMissing = false;
    // It goes through the queue instead of starting directly, so the limit on concurrent downloads
    // holds.
    item->state = Item::State::queued();
    changed(id);
    persist();
    promoteQueuedIfPossible();
}

// The common end for a download that cannot go on. The partial file and its address are left
// alone, which is what lets retryOrResume continue from it later.
void DownloadService::markFailed(const QUuid &id, const QString &message, bool needsLogin) {
    Item *item = find(id);
    if (!item)
        return;
    cancelRetryTimer(id);
    m_taskByItem.remove(id);
    m_linkRefreshes.remove(id);
    m_restartsFromZero.remove(id);
    m_rateHistory.remove(id);
    item->state = Item::State::failed(message);
    item->needsLogin = needsLogin;
    item->bytesPerSecond = 0;
    item->nextRetryAt.reset();
    item->waitingForNetwork = false;
    item->finishedAt = QDateTime::currentDateTimeUtc();
    changed(id);
    persist();
    emit itemFailed(id);
    // Comes last, when the item no longer counts as active and its slot can go to a queued one.
    promoteQueuedIfPossible();
}

// --- Stalls ------------------------------------------------------------------------------------

void DownloadService::startStallTimerIfNeeded() {
    if (m_stallTimer)
        return;
    m_stallTimer = new QTimer(this);
    // An interval under a millisecond would be cut to 0, and a Qt timer of 0 fires on every pass
    // of the event loop. 0.0004 seconds thus becomes 1 ms.
    m_stallTimer->setInterval(std::max(1, int(m_deps.stallCheckInterval * 1000)));
    connect(m_stallTimer, &QTimer::timeout, this, &DownloadService::checkStalls);
    m_stallTimer->start();
}

void DownloadService::checkStalls() {
    // With nothing active the timer ends itself. Clearing the pointer lets startStallTimerIfNeeded
    // make a new one, and deleteLater is needed because this runs inside the timer's own signal.
    if (activeCount() == 0) {
        if (m_stallTimer) {
            m_stallTimer->stop();
            m_stallTimer->deleteLater();
            m_stallTimer = nullptr;
        }
        return;
    }
    // Counts the pace held back are taken in first: a silence is measured from their last byte.
    takeInWaitingProgress();
    const auto now = Clock::now();
    for (Item &item : m_tasks) {
        // An item already shown at 0 is passed over, so one silence is reported once.
        if (!item.state.isDownloading() || !(item.bytesPerSecond > 0))
            continue;
        const auto tick = m_lastProgressTick.constFind(item.id);
        if (tick == m_lastProgressTick.cend())
            continue;
        if (std::chrono::duration<double>(now - tick->first).count() > m_deps.stallInterval) {
            // Only the shown speed drops to 0; the state and the transfer are left as they are.
            item.bytesPerSecond = 0;
            changed(item.id);
        }
    }
}

// --- Pause, resume, cancel ---------------------------------------------------------------------

void DownloadService::pause(const QUuid &id) {
    cancelRetryTimer(id);
    const Item *item = find(id);
    if (!item || !item->state.isDownloading())
        return;
    const auto running = m_taskByItem.constFind(id);
    if (running != m_taskByItem.cend() && m_session) {
        const auto state = m_session->state(*running);
        if (state == TransferSession::TaskState::Running || state == TransferSession::TaskState::Suspended) {
            // The item turns paused when the transfer reports its end (markPaused).
            m_ioStore.markStopped(*running, TaskContext::Stop::Paused);
            m_session->cancel(*running);
            return;
        }
    }
    // Waiting for a retry or for its link: nothing runs, so it pauses now.
    m_taskByItem.remove(id);
    // A link answer still on its way no longer finds its generation here and is dropped.
    m_linkGeneration.remove(id);
    markPaused(id);
}

// Gives up the slot but keeps the partial file. Clearing the retry count gives a later resume the
// full allowance.
void DownloadService::markPaused(const QUuid &id) {
    Item *item = find(id);
    if (!item)
        return;
    m_taskByItem.remove(id);
    m_rateHistory.remove(id);
    item->state = Item::State::paused();
    item->bytesPerSecond = 0;
    item->retryCount = 0;
    item->nextRetryAt.reset();
    item->waitingForNetwork = false;
    changed(id);
    persist();
    promoteQueuedIfPossible();
}

void DownloadService::pauseAll() {
    // Queued items first, so that pausing a waiting item cannot hand its slot to one of them.
    bool any = false;
    for (Item &item : m_tasks) {
        if (item.state.isQueued()) {
            item.state = Item::State::paused();
            any = true;
        }
    }
    if (any)
        listChanged();
    // The ids are gathered first because pause changes items and emits signals, which should not
    // happen while the list is being walked.
    QList<QUuid> downloading;
    for (const Item &item : std::as_const(m_tasks))
        if (item.state.isDownloading())
            downloading.append(item.id);
    for (const QUuid &id : downloading)
        pause(id);
    persist();
}

void DownloadService::resume(const QUuid &id) {
    cancelRetryTimer(id);
    Item *item = find(id);
    if (!item || item->state.isQueued() || item->state.isDownloading() || item->state.isCompleted())
        return;
    // Paused while its file is copied into place: the copy's end decides.
    if (m_copies.contains(id))
        return;
    m_restartsFromZero.remove(id);
    // Downloaded whole before, only its filing failed or was cut short: it is filed, not fetched.
    if (fileAgain(id))
        return;
    // A free slot starts the item at once; otherwise it waits for promoteQueuedIfPossible. With a
    // limit of 3 and 3 active, it is queued.
    if (activeCount() < m_maxConcurrent) {
        item->retryCount = 0;
        item->needsLogin = false;
        startDataTask(id);
    } else {
        item->state = Item::State::queued();
        item->retryCount = 0;
        changed(id);
        persist();
    }
}

void DownloadService::retryOrResume(const QUuid &id) {
    const Item *item = find(id);
    if (!item)
        return;
    // A failed item whose partial file is still on disk continues from it; in any other case the
    // download begins again from zero.
    if (item->state.isFailed() && item->partialURL && QFileInfo::exists(item->partialURL->toLocalFile()))
        resume(id);
    else
        retry(id);
}

void DownloadService::cancel(const QUuid &id) {
    cancelRetryTimer(id);
    Item *item = find(id);
    if (!item)
        return;
    stopCopying(id);
    if (const auto running = m_taskByItem.constFind(id); running != m_taskByItem.cend()) {
        // The reason is recorded before the transfer is told to stop, so that its end is not taken
        // for a failure.
        m_ioStore.markStopped(*running, TaskContext::Stop::Canceled);
        if (m_session)
            m_session->cancel(*running);
        // Unlike pause, this does not wait for the transfer to report its end: the item is
        // canceled by the time the method returns.
        m_taskByItem.remove(id);
    }
    m_linkRefreshes.remove(id);
    m_linkGeneration.remove(id);
    m_restartsFromZero.remove(id);
    m_rateHistory.remove(id);
    if (item->partialURL)
        QFile::remove(item->partialURL->toLocalFile());
    item->state = Item::State::canceled();
    item->partialURL.reset();
    item->filingPath.reset();
    item->filingBytes = 0;
    item->progress = 0;
    item->receivedBytes = 0;
    item->bytesPerSecond = 0;
    item->nextRetryAt.reset();
    item->waitingForNetwork = false;
    item->finishedAt = QDateTime::currentDateTimeUtc();
    changed(id);
    persist();
    promoteQueuedIfPossible();
}
