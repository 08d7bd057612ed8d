// Filing finished downloads, removing and clearing items, and the file actions.

#include "Services/Downloads/DownloadFiles.h"

#include "Platform/Storage/FileErrors.h"
#include "Platform/Storage/FileSync.h"
#include "Platform/Storage/Workspace.h"
#include "Services/Downloads/DownloadPersistence.h"
#include "Services/Downloads/DownloadService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kMaxNameBytes = 200;
constexpr int kMaxKeptExtensionBytes = 32;
// A copy onto another file system reads and writes this much at a time.
constexpr qint64 kCopyStep = 1024 * 1024;

bool taken(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Cuts text to at most maxBytes of UTF-8 without splitting a character.
QString cutToBytes(const QString &text, int maxBytes) {
    QString out;
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const QString unit = pair ? text.mid(i, 2) : text.mid(i, 1);
        const int size = int(unit.toUtf8().size());
        if (bytes + size > maxBytes)
            break;
        out += unit;
        bytes += size;
        if (pair)
            ++i;
    }
    return out;
}

void splitExtension(const QString &name, QString &base, QString &extension) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < name.size() - 1) {
        base = name.left(dot);
        extension = name.mid(dot + 1);
    } else {
        base = name;
        extension.clear();
    }
}
} // namespace

QString DownloadFiles::partialFileName(const QUuid &id) {
    return id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".partial");
}

QString DownloadFiles::copyingPath(const QString &target, const QUuid &id) {
    return QFileInfo(target).dir().filePath(QStringLiteral(".reveziz-") +
                                            id.toString(QUuid::WithoutBraces).toUpper() +
                                            QStringLiteral(".filing"));
}

QString DownloadFiles::writeFailure(const QString &folder, int code) {
    return FileErrors::describe(code, folder);
}

QString DownloadFiles::safeFileName(const QString &wanted) {
    QString name = wanted;
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    QString clean;
    clean.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control) // NUL, the other C0 and C1 controls, DEL
            continue;
        // Invisible format characters: the bidirectional controls can show "exe.pdf" for
        // "fdp.exe", and the rest only hide what a name holds. The two joiners stay: Persian
        // (and emoji) spelling needs them.
        if (category == QChar::Other_Format && c != 0x200C && c != 0x200D)
            continue;
        clean += QString::fromUcs4(&c, 1);
    }
    // Blanks and leading dots, until neither is left: ". .bashrc" must not become ".bashrc".
    for (qsizetype before = -1; before != clean.size();) {
        before = clean.size();
        clean = clean.trimmed();
        while (clean.startsWith(QLatin1Char('.')))
            clean.remove(0, 1);
    }
    if (clean.isEmpty())
        return fallbackFileName();
    if (clean.toUtf8().size() <= kMaxNameBytes)
        return clean;
    QString base;
    QString extension;
    splitExtension(clean, base, extension);
    const int extensionBytes = int(extension.toUtf8().size());
    if (!extension.isEmpty() && extensionBytes <= kMaxKeptExtensionBytes)
        return cutToBytes(base, kMaxNameBytes - extensionBytes - 1) + QLatin1Char('.') + extension;
    return cutToBytes(clean, kMaxNameBytes);
}

namespace {
// Cuts a name to at most `limit` bytes of UTF-8 with " (n)" before its extension (n > 1), keeping
// the extension whole and never cutting inside a character; blanks and joiners left at the end of
// the cut go too.
QString fitName(const QString &base, const QString &extension, int n, qint64 limit) {
    const QString numbered = n > 1 ? QStringLiteral(" (%1)").arg(n) : QString();
    const QString tail = numbered + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    const qint64 room = limit - tail.toUtf8().size();
    if (base.toUtf8().size() <= room)
        return base + tail;
    QString cut = cutToBytes(base, int(std::max<qint64>(0, room)));
    while (!cut.isEmpty() &&
           (cut.back().isSpace() || cut.back() == QChar(0x200C) || cut.back() == QChar(0x200D)))
        cut.chop(1);
    if (!cut.isEmpty())
        return cut + tail;
    // No room for any of the name beside its extension: the whole of it, cut.
    return cutToBytes(base + tail, int(limit));
}

// The longest name to try next in a folder that refused a name of `refusedBytes` bytes for its
// length although its reported limit allowed it: that of an encrypted home folder (143 bytes), then
// a quarter shorter each time; none once names would be cut shorter than kLeastNameLimit.
constexpr qint64 kEncryptedFolderNameLimit = 143;
constexpr qint64 kLeastNameLimit = 32;
std::optional<qint64> shorterNameLimit(qint64 refusedBytes) {
    const qint64 next =
        refusedBytes > kEncryptedFolderNameLimit ? kEncryptedFolderNameLimit : refusedBytes * 3 / 4;
    if (next < kLeastNameLimit)
        return std::nullopt;
    return next;
}

struct Target {
    QString path;
    QString failure; // why the folder could not be made, for the user; empty when it was
};

// A free path for the wanted name in the sub-folder of the post type (made here), its name no
// longer than the folder's file system takes, nor than `nameLimits` holds for the sub-folder; a
// path in `reserved` counts as taken.
Target freeTarget(FileSync &disk, const QUrl &folder, const QString &suggested,
                  const std::optional<QString> &postType, const QSet<QString> &reserved,
                  const QHash<QString, qint64> &nameLimits = {}) {
    const QString type = postType.value_or(QString()).toLower();
    QString sub = QStringLiteral("Other");
    if (type == QLatin1String("games"))
        sub = QStringLiteral("Games");
    else if (type == QLatin1String("apps") || type == QLatin1String("applications"))
        sub = QStringLiteral("Applications");
    const QDir dir(QDir(folder.toLocalFile()).filePath(sub));
    QString base;
    QString extension;
    splitExtension(DownloadFiles::safeFileName(suggested), base, extension);
    QString failedAt;
    if (const int code = FileSync::makeFolder(dir.path(), &failedAt); code != 0)
        return {dir.filePath(fitName(base, extension, 1, 255)), FileErrors::folderNotMade(code, failedAt)};

    // An encrypted home folder takes names of at most 143 bytes, most others 255.
    const qint64 reported = disk.nameMax(dir.path());
    const qint64 limit = std::min(reported, nameLimits.value(QDir::cleanPath(dir.absolutePath()), reported));
    QString candidate = dir.filePath(fitName(base, extension, 1, limit));
    for (int n = 2; taken(candidate) || reserved.contains(candidate); ++n)
        candidate = dir.filePath(fitName(base, extension, n, limit));
    return {candidate, {}};
}
} // namespace

// A finished file on its way onto another file system: copied beside the main thread under a name
// of its own in the target's folder, flushed, and only then given the target's name, so that no
// file stands under that name before it is whole and on the disk. The main thread can stop it
// until it has that name; from then on the file is filed.
class DownloadFilingCopy {
public:
    enum class End { Placed, Stopped, Failed };

    explicit DownloadFilingCopy(DownloadPersistence::Filing filing)
        : filing(std::move(filing)) {}

    const DownloadPersistence::Filing filing;
    // Set on the copying thread before the main thread hears of the end.
    End end = End::Failed;
    QString failure;          // when it failed: why, for the user
    bool nameRefused = false; // it failed as the folder refused the target's name for its length

    void stop() {
        const std::lock_guard lock(m_lock);
        m_stopped = true;
        m_stopping.store(true);
    }
    bool stopping() const { return m_stopping.load(); }
    // Runs `place` unless the copy was stopped first; a stop that comes while it runs waits for it.
    template <typename Place>
    bool placeUnlessStopped(Place place) {
        const std::lock_guard lock(m_lock);
        return !m_stopped && place();
    }

    // Copies, flushes and names the file; sets `end` and `failure`.
    void run(FileSync &disk);

private:
    std::mutex m_lock;
    bool m_stopped = false;
    std::atomic<bool> m_stopping{false};
};

void DownloadFilingCopy::run(FileSync &disk) {
    const QString folder = QFileInfo(filing.target).absolutePath();
    const QString copying = DownloadFiles::copyingPath(filing.target, filing.id);
    const QByteArray source = QFile::encodeName(filing.partialPath);
    const QByteArray through = QFile::encodeName(copying);
    auto failed = [&](const QString &why) {
        end = End::Failed;
        failure = why;
    };

    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        const int code = errno;
        failed(code == ENOENT
                   ? QStringLiteral("فایل دانلود شده پیدا نشد.")
                   : DownloadFiles::writeFailure(QFileInfo(filing.partialPath).absolutePath(), code));
        return;
    }
    ::unlink(through.constData()); // left by a copy the process died in
    const int out = ::open(through.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        failed(DownloadFiles::writeFailure(folder, errno));
        ::close(in);
        return;
    }
    int code = 0;
    bool shorter = false;
    {
        // Written back while it grows, as a download is: a slow disk is not handed gigabytes at
        // once, and the flush at the end finds little left.
        FileWriteBehind behind(disk, out, 0);
        std::vector<char> buffer(size_t(std::min(kCopyStep, std::max<qint64>(filing.bytes, 1))));
        for (qint64 copied = 0; copied < filing.bytes && !stopping();) {
            const qint64 read = ::read(
                in, buffer.data(), size_t(std::min<qint64>(qint64(buffer.size()), filing.bytes - copied)));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0) {
                code = errno;
                break;
            }
            if (read == 0) {
                shorter = true;
                break;
            }
            code = FileSync::writeAll(disk, out, buffer.data(), read);
            if (code != 0)
                break;
            behind.appended(read);
            copied += read;
        }
    }
    ::close(in);
    QString flushError;
    bool whole = code == 0 && !shorter && !stopping();
    if (whole && !disk.syncData(copying, &flushError)) {
        whole = false;
        failed(flushError);
    }
    // A file system over the network may tell of a full disk only now.
    if (::close(out) != 0 && whole) {
        code = errno;
        whole = false;
    }
    if (!whole) {
        ::unlink(through.constData());
        if (stopping())
            end = End::Stopped;
        else if (shorter)
            failed(QStringLiteral("فایل دانلود شده ناقص بود."));
        else if (code != 0)
            failed(DownloadFiles::writeFailure(folder, code));
        return;
    }
    // Whole and on the disk: it takes the target's name, never replacing a file there, and the
    // partial file goes with the same step, so that no stop in between sees one without the other.
    int moved = 0;
    const bool placed = placeUnlessStopped([&] {
        moved = disk.rename(copying, filing.target);
        if (moved == 0)
            ::unlink(source.constData());
        return moved == 0;
    });
    if (placed) {
        end = End::Placed;
        return;
    }
    ::unlink(through.constData());
    if (moved == 0)
        end = End::Stopped;
    else
        failed(DownloadFiles::writeFailure(folder, moved));
    nameRefused = moved == ENAMETOOLONG;
}

QUrl DownloadService::uniqueTarget(const QUrl &folder, const QString &suggested,
                                   const std::optional<QString> &postType) {
    // A folder that could not be made: the move into it says why.
    return QUrl::fromLocalFile(freeTarget(FileSync::system(), folder, suggested, postType, {}).path);
}

void DownloadService::finalizeCompleted(const QUuid &id, const std::optional<QString> &suggestedFilename) {
    Item *item = find(id);
    if (!item || !item->state.isDownloading())
        return;
    if (!item->partialURL || !QFileInfo::exists(item->partialURL->toLocalFile())) {
        markFailed(id, QStringLiteral("فایل دانلود شده پیدا نشد."), false);
        return;
    }
    // Every byte on the disk before the file takes its name in the downloads folder: a power
    // loss right after "completed" must not leave a short or empty file behind it. The flush of
    // a large file takes long, so it runs beside the main thread; the item stays downloading
    // meanwhile and is filed only if this transfer is still its own when the flush is done.
    const QString partialPath = item->partialURL->toLocalFile();
    const int taskId = m_taskByItem.value(id, -1);
    FileSync *sync = &fileSync();
    m_flushPool.start([this, sync, id, taskId, partialPath, suggestedFilename] {
        DownloadPersistence::FlushedFile file{id, taskId, partialPath, suggestedFilename, false, {}};
        file.flushed = sync->syncData(partialPath, &file.error);
        // Files flushed while the main thread is busy are filed together when it gets to them.
        if (m_store->handOver(std::move(file)))
            QMetaObject::invokeMethod(this, &DownloadService::fileFlushedFiles, Qt::QueuedConnection);
    });
}

void DownloadService::fileFlushedFiles() {
    // Right after a write the files wait for the main thread's rest from it, and the files
    // flushed meanwhile join them: the list, written before anyone hears of them, is written once
    // for all of them.
    if (const qint64 rest = m_store->restLeftMs(); rest > 0) {
        restThenWrite(rest);
        return;
    }
    fileFlushedFilesNow();
}

void DownloadService::fileFlushedFilesNow() {
    using DownloadPersistence::Filing;
    QList<Filing> batch;
    QList<std::pair<QUuid, QString>> failed;
    for (const DownloadPersistence::FlushedFile &file : m_store->takeFlushed()) {
        QString failure;
        if (const std::optional<Filing> filing = prepareFiling(file, failure))
            batch.append(*filing);
        else if (!failure.isEmpty())
            failed.append({file.id, failure});
    }
    for (const auto &[id, message] : std::as_const(failed))
        if (const Item *item = find(id); item && item->state.isDownloading())
            markFailed(id, message, false);
    if (batch.isEmpty())
        return;
    // Each file's target is on the disk before the file takes it: a process that dies after a
    // move then finds the file by it, instead of fetching it again beside the first copy.
    persistNow();
    whenStored([this, batch] { moveFiledFiles(batch); });
}

std::optional<DownloadPersistence::Filing>
DownloadService::prepareFiling(const DownloadPersistence::FlushedFile &file, QString &failure) {
    const QUuid &id = file.id;
    const QString &partialPath = file.partialPath;
    Item *item = find(id);
    // Paused, canceled, removed or started anew while the flush ran: the partial file is no
    // longer this transfer's to file.
    if (!item || !item->state.isDownloading() || m_taskByItem.value(id, -1) != file.taskId ||
        !item->partialURL || item->partialURL->toLocalFile() != partialPath)
        return std::nullopt;
    const QFileInfo partial(partialPath);
    if (!partial.exists()) {
        failure = QStringLiteral("فایل دانلود شده پیدا نشد.");
        return std::nullopt;
    }
    // From here on the partial file is whole: whatever fails, the item keeps its size, so that
    // trying again files it (choosing its target anew) instead of fetching it again.
    item->filingPath.reset();
    item->filingBytes = partial.size();
    if (!file.flushed) {
        failure = QStringLiteral("ذخیره فایل ممکن نشد: ") + file.error;
        return std::nullopt;
    }
    QString wanted;
    if (file.suggestedFilename)
        wanted = *file.suggestedFilename;
    else if (item->suggestedFilename)
        wanted = *item->suggestedFilename;
    else if (item->sourceURL)
        wanted = item->sourceURL->fileName(QUrl::FullyDecoded);
    else
        wanted = DownloadFiles::fallbackFileName();

    // A target another file is on its way to counts as taken. A folder that could not be made (a
    // file in its place, say) fails here, before the move.
    const Target chosen = freeTarget(fileSync(), m_downloadsFolder, wanted, item->postType,
                                     m_store->reservedTargets, m_nameLimits);
    if (!chosen.failure.isEmpty()) {
        failure = QStringLiteral("ذخیره فایل ممکن نشد: ") + chosen.failure;
        return std::nullopt;
    }
    const QString &target = chosen.path;
    m_store->reservedTargets.insert(target);
    item->filingPath = target;
    return DownloadPersistence::Filing{id, file.taskId, partialPath, target, item->filingBytes};
}

namespace {
// The item as it is once its file is filed under `target`.
DownloadItem filedItem(const DownloadItem &item, const QString &target) {
    DownloadItem done = item;
    done.localURL = QUrl::fromLocalFile(target);
    done.partialURL.reset();
    done.filingPath.reset();
    done.filingBytes = 0;
    done.state = DownloadItem::State::completed();
    done.progress = 1.0;
    if (done.totalBytes <= 0)
        done.totalBytes = done.receivedBytes;
    done.bytesPerSecond = 0;
    done.finishedAt = QDateTime::currentDateTimeUtc();
    done.fileMissing = false;
    return done;
}
} // namespace

void DownloadService::moveFiledFiles(const QList<DownloadPersistence::Filing> &batch) {
    QList<Item> filed; // each item as it is once filed
    QStringList folders;
    QList<std::pair<QUuid, QString>> failed;
    for (const DownloadPersistence::Filing &filing : batch) {
        const QUuid &id = filing.id;
        Item *item = find(id);
        // Paused, canceled or started anew while the target was stored. A paused item keeps its
        // target: its whole partial file is filed when it is resumed.
        if (!item || item->filingPath != filing.target || !item->state.isDownloading() ||
            m_taskByItem.value(id, -1) != filing.taskId || !item->partialURL ||
            item->partialURL->toLocalFile() != filing.partialPath) {
            m_store->reservedTargets.remove(filing.target);
            // Another file may take the target from now on: it no longer names this item's (its
            // resume chooses one anew).
            if (item && item->filingPath == filing.target) {
                item->filingPath.reset();
                persist();
            }
            continue;
        }
        const QString targetFolder = QFileInfo(filing.target).absolutePath();
        // The rename never replaces a file: a clash made meanwhile fails here. Across file
        // systems it cannot move the file at all, and the file is copied beside the main thread,
        // its target kept for it meanwhile.
        const int moved = fileSync().rename(filing.partialPath, filing.target);
        if (moved == EXDEV) {
            startCopy(filing);
            continue;
        }
        m_store->reservedTargets.remove(filing.target);
        if (moved != 0) {
            item->filingPath.reset(); // another file may take it now
            if (moved == ENAMETOOLONG &&
                fileAgainUnderAShorterName(id, filing.taskId, filing.partialPath, filing.target))
                continue;
            failed.append({id, QStringLiteral("ذخیره فایل ممکن نشد: ") +
                                   DownloadFiles::writeFailure(targetFolder, moved)});
            continue;
        }
        item->filingPath.reset();
        item->filingBytes = 0;
        folders.append(targetFolder);
        filed.append(filedItem(*item, filing.target));
    }
    // A failed filing keeps the size of its whole partial file in the item: the file is filed
    // again (under a target chosen anew), not fetched again, when the user tries again.
    for (const auto &[id, message] : std::as_const(failed))
        markFailed(id, message, false);
    storeFiled(filed, folders);
}

void DownloadService::startCopy(const DownloadPersistence::Filing &filing) {
    auto copy = std::make_shared<DownloadFilingCopy>(filing);
    m_copies.insert(filing.id, copy);
    FileSync *disk = &fileSync();
    m_copyPool.start([this, disk, copy] {
        copy->run(*disk);
        QMetaObject::invokeMethod(
            this, [this, copy] { copyEnded(copy); }, Qt::QueuedConnection);
    });
}

void DownloadService::stopCopying(const QUuid &id) {
    if (id.isNull()) {
        for (const auto &copy : std::as_const(m_copies))
            copy->stop();
    } else if (const auto copy = m_copies.value(id)) {
        copy->stop();
    }
}

void DownloadService::copyEnded(const std::shared_ptr<DownloadFilingCopy> &copy) {
    using End = DownloadFilingCopy::End;
    const DownloadPersistence::Filing &filing = copy->filing;
    const QUuid &id = filing.id;
    if (m_copies.value(id) == copy)
        m_copies.remove(id);
    m_store->reservedTargets.remove(filing.target);
    Item *item = find(id);
    // Canceled, removed or started anew meanwhile (which stop the copy, or come after its end):
    // what the user did stands, and a file already in place stays there.
    if (!item || item->filingPath != filing.target)
        return;
    switch (copy->end) {
    case End::Stopped:
        return;
    case End::Failed:
        // Nothing under the target's name, which another file may take now; the whole partial
        // file kept for another try. An item paused meanwhile stays paused.
        item->filingPath.reset();
        if (item->state.isDownloading() && m_taskByItem.value(id, -1) == filing.taskId &&
            !(copy->nameRefused &&
              fileAgainUnderAShorterName(id, filing.taskId, filing.partialPath, filing.target)))
            markFailed(id, QStringLiteral("ذخیره فایل ممکن نشد: ") + copy->failure, false);
        else
            persist();
        return;
    case End::Placed:
        item->filingPath.reset();
        item->filingBytes = 0;
        storeFiled({filedItem(*item, filing.target)}, {QFileInfo(filing.target).absolutePath()});
        return;
    }
}

bool DownloadService::fileAgainUnderAShorterName(const QUuid &id, int taskId, const QString &partialPath,
                                                 const QString &target) {
    const QFileInfo refused(target);
    const std::optional<qint64> limit = shorterNameLimit(refused.fileName().toUtf8().size());
    if (!limit)
        return false;
    const QString folder = QDir::cleanPath(refused.absolutePath());
    m_nameLimits.insert(folder, std::min(*limit, m_nameLimits.value(folder, *limit)));
    // Filed as a file just flushed is: its target chosen, stored, then taken.
    const Item *item = find(id);
    DownloadPersistence::FlushedFile file{
        id, taskId, partialPath, item ? item->suggestedFilename : std::nullopt, true, {}};
    if (m_store->handOver(std::move(file)))
        QMetaObject::invokeMethod(this, &DownloadService::fileFlushedFiles, Qt::QueuedConnection);
    persist();
    return true;
}

void DownloadService::storeFiled(const QList<Item> &filed, const QStringList &folders) {
    if (filed.isEmpty())
        return;
    // A filed file is named only by the stored list: the folders that name the files now are
    // flushed, then the list that holds the items completed is written, once for all the files
    // filed together. The items are completed (and anyone told) only once it is on the disk.
    for (const Item &done : filed)
        m_store->filedUnstored.insert(done.id, done);
    handList(folders, {});
    whenStored([this, filed] { tellFiled(filed); });
}

void DownloadService::tellFiled(const QList<Item> &filed) {
    QList<QUuid> completed;
    bool stale = false;
    for (const Item &done : filed) {
        m_store->filedUnstored.remove(done.id);
        // The file is in its place whatever happened meanwhile, unless the user canceled.
        Item *item = find(done.id);
        if (!item || item->state.isCanceled())
            continue;
        m_taskByItem.remove(done.id);
        m_linkRefreshes.remove(done.id);
        m_restartsFromZero.remove(done.id);
        m_rateHistory.remove(done.id);
        item->localURL = done.localURL;
        item->partialURL.reset();
        item->state = Item::State::completed();
        item->progress = 1.0;
        if (item->totalBytes <= 0)
            item->totalBytes = done.totalBytes;
        item->bytesPerSecond = 0;
        item->nextRetryAt.reset();
        item->waitingForNetwork = false;
        item->finishedAt = done.finishedAt;
        item->fileMissing = false;
        stale = stale || !DownloadPersistence::sameRecord(*item, done);
        completed.append(done.id);
    }
    for (const QUuid &id : std::as_const(completed))
        changed(id);
    for (const QUuid &id : std::as_const(completed)) {
        const Item *item = find(id);
        if (onCompleted && item && item->state.isCompleted()) {
            const Item snapshot = *item;
            onCompleted(snapshot);
        }
    }
    // An item paused meanwhile differs from what was stored.
    if (stale)
        persist();
    promoteQueuedIfPossible();
}

bool DownloadService::fileAgain(const QUuid &id) {
    Item *item = find(id);
    if (!item || item->filingBytes <= 0)
        return false;
    const bool whole = item->filingBytes > 0 && item->partialURL &&
                       fileSize(*item->partialURL) == std::optional<qint64>(item->filingBytes);
    if (!whole) {
        item->filingPath.reset();
        item->filingBytes = 0;
        return false;
    }
    item->state = Item::State::downloading();
    item->receivedBytes = item->filingBytes;
    item->retryCount = 0;
    item->needsLogin = false;
    item->nextRetryAt.reset();
    item->waitingForNetwork = false;
    item->bytesPerSecond = 0;
    // A filing of its own, with no transfer behind it: a pause or a cancel meanwhile wins as it
    // does over a transfer's filing.
    m_taskByItem.insert(id, m_nextFilingTask--);
    changed(id);
    persist();
    finalizeCompleted(id, item->suggestedFilename);
    return true;
}

void DownloadService::takeUnfiled(Item &item, const DownloadPersistence::PersistedItem &record) {
    if (!record.filingBytes)
        return;
    // A copy into place the process died in the middle of.
    if (record.filingPath)
        QFile::remove(DownloadFiles::copyingPath(*record.filingPath, item.id));
    // The target is chosen anew when the file is filed again: the one stored names a file that
    // is not this item's (the restore took it otherwise), and no later restore may take it.
    if (item.partialURL && fileSize(*item.partialURL) == record.filingBytes)
        item.filingBytes = *record.filingBytes;
}

// --- Removing and clearing ---------------------------------------------------------------------

void DownloadService::remove(const QUuid &id) {
    cancelRetryTimer(id);
    if (const Item *item = find(id); item && (item->isActive() || item->state.isPaused()))
        cancel(id);
    if (const Item *item = find(id); item && item->partialURL)
        QFile::remove(item->partialURL->toLocalFile());
    const auto removed = m_tasks.removeIf([&](const Item &item) { return item.id == id; });
    if (removed > 0) {
        reindex();
        m_linkRefreshes.remove(id);
        m_restartsFromZero.remove(id);
        m_lastProgressTick.remove(id);
        m_rateHistory.remove(id);
        listChanged();
    }
    persist();
}

void DownloadService::clear(const QSet<QString> &stateKeys) {
    QSet<QUuid> ids;
    for (const Item &item : std::as_const(m_tasks)) {
        if (!stateKeys.contains(stateKey(item.state)))
            continue;
        ids.insert(item.id);
        if (item.partialURL)
            QFile::remove(item.partialURL->toLocalFile());
    }
    if (m_tasks.removeIf([&](const Item &item) { return ids.contains(item.id); }) > 0) {
        reindex();
        listChanged();
    }
    persist();
}

bool DownloadService::moveToTrash(const QUuid &id) {
    const Item *item = find(id);
    if (!item)
        return false;
    if (item->localURL) {
        const QString path = item->localURL->toLocalFile();
        if (QFileInfo::exists(path) && !workspace().moveToTrash(path)) {
            // The file stays, and so does the item that points at it.
            emit warningRaised(QStringLiteral("انتقال فایل به سطل زباله ممکن نشد."));
            return false;
        }
    }
    remove(id);
    return true;
}

void DownloadService::refreshFileExistence() {
    const qsizetype count = m_tasks.size();
    for (qsizetype i = 0; i < count && i < m_tasks.size(); ++i) {
        Item &item = m_tasks[i];
        if (!item.state.isCompleted())
            continue;
        const bool missing = !item.localURL || !QFileInfo::exists(item.localURL->toLocalFile());
        if (item.fileMissing != missing) {
            item.fileMissing = missing;
            changed(item.id);
        }
    }
}

bool DownloadService::openFile(const QUrl &file) {
    if (QFileInfo::exists(file.toLocalFile())) {
        workspace().openUrl(file);
        return true;
    }
    refreshFileExistence();
    return false;
}

bool DownloadService::revealInFinder(const QUrl &file) {
    if (QFileInfo::exists(file.toLocalFile())) {
        workspace().revealFile(file.toLocalFile());
        return true;
    }
    refreshFileExistence();
    return false;
}
