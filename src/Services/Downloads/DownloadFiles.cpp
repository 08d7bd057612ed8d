// Filing finished downloads, removing and clearing items, and the file actions.

#include "Services/Downloads/DownloadFiles.h"

#include "Platform/FileSync.h"
#include "Platform/Workspace.h"
#include "Services/Downloads/DownloadPersistence.h"
#include "Services/Downloads/DownloadService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr int kMaxNameBytes = 200;
constexpr int kMaxKeptExtensionBytes = 32;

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
// A free file URL for the wanted name in the sub-folder of the post type (created here); a path
// in `reserved` counts as taken.
QUrl freeTarget(const QUrl &folder, const QString &suggested, const std::optional<QString> &postType,
                const QSet<QString> &reserved) {
    const QString type = postType.value_or(QString()).toLower();
    QString sub = QStringLiteral("Other");
    if (type == QLatin1String("games"))
        sub = QStringLiteral("Games");
    else if (type == QLatin1String("apps") || type == QLatin1String("applications"))
        sub = QStringLiteral("Applications");
    const QDir dir(QDir(folder.toLocalFile()).filePath(sub));
    QDir().mkpath(dir.path()); // a failure surfaces when the file is moved in

    const QString name = DownloadFiles::safeFileName(suggested);
    QString candidate = dir.filePath(name);
    QString base;
    QString extension;
    splitExtension(name, base, extension);
    for (int n = 2; taken(candidate) || reserved.contains(candidate); ++n) {
        const QString numbered = extension.isEmpty()
                                     ? QStringLiteral("%1 (%2)").arg(base).arg(n)
                                     : QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(extension);
        candidate = dir.filePath(numbered);
    }
    return QUrl::fromLocalFile(candidate);
}
} // namespace

QUrl DownloadService::uniqueTarget(const QUrl &folder, const QString &suggested,
                                   const std::optional<QString> &postType) {
    return freeTarget(folder, suggested, postType, {});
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
    if (!file.flushed) {
        failure = QStringLiteral("ذخیره فایل ممکن نشد: ") + file.error;
        return std::nullopt;
    }
    const QFileInfo partial(partialPath);
    if (!partial.exists()) {
        failure = QStringLiteral("فایل دانلود شده پیدا نشد.");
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

    // A target another file is on its way to counts as taken.
    const QString target =
        freeTarget(m_downloadsFolder, wanted, item->postType, m_store->reservedTargets).toLocalFile();
    const QString targetFolder = QFileInfo(target).absolutePath();
    // A folder that could not be made (a file in its place, say) fails here, before the move.
    if (!QFileInfo(targetFolder).isDir()) {
        failure = QStringLiteral("ذخیره فایل ممکن نشد: پوشه‌ی «") +
                  QDir::toNativeSeparators(targetFolder) + QStringLiteral("» ساخته نشد.");
        return std::nullopt;
    }
    m_store->reservedTargets.insert(target);
    item->filingPath = target;
    item->filingBytes = partial.size();
    return DownloadPersistence::Filing{id, file.taskId, partialPath, target, item->filingBytes};
}

void DownloadService::moveFiledFiles(const QList<DownloadPersistence::Filing> &batch) {
    QList<Item> filed; // each item as it is once filed
    QStringList folders;
    QStringList copies;
    QList<std::pair<QUuid, QString>> failed;
    for (const DownloadPersistence::Filing &filing : batch) {
        m_store->reservedTargets.remove(filing.target);
        const QUuid &id = filing.id;
        Item *item = find(id);
        if (!item || item->filingPath != filing.target)
            continue;
        item->filingPath.reset();
        item->filingBytes = 0;
        // Paused, canceled or started anew while the target was stored.
        if (!item->state.isDownloading() || m_taskByItem.value(id, -1) != filing.taskId ||
            !item->partialURL || item->partialURL->toLocalFile() != filing.partialPath)
            continue;
        const QString targetFolder = QFileInfo(filing.target).absolutePath();
        // Across file systems rename() copies, and the copy's data needs a flush of its own.
        const bool copied = !FileSync::sameFileSystem(filing.partialPath, targetFolder);
        QFile partial(filing.partialPath);
        // rename() never replaces an existing file; a clash made meanwhile fails here instead.
        if (!partial.rename(filing.target)) {
            failed.append({id, QStringLiteral("ذخیره فایل ممکن نشد: ") + partial.errorString()});
            continue;
        }
        if (copied)
            copies.append(filing.target);
        folders.append(targetFolder);

        Item done = *item;
        done.localURL = QUrl::fromLocalFile(filing.target);
        done.partialURL.reset();
        done.state = Item::State::completed();
        done.progress = 1.0;
        if (done.totalBytes <= 0)
            done.totalBytes = done.receivedBytes;
        done.bytesPerSecond = 0;
        done.finishedAt = QDateTime::currentDateTimeUtc();
        done.fileMissing = false;
        filed.append(done);
    }
    for (const auto &[id, message] : std::as_const(failed))
        markFailed(id, message, false);
    if (filed.isEmpty())
        return;
    // A filed file is named only by the stored list: the folders that name the files now are
    // flushed, then the list that holds the items completed is written, once for all the files
    // filed together. The items are completed (and anyone told) only once it is on the disk.
    for (const Item &done : std::as_const(filed))
        m_store->filedUnstored.insert(done.id, done);
    handList(folders, copies);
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
