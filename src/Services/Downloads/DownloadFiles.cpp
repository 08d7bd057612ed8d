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

QUrl DownloadService::uniqueTarget(const QUrl &folder, const QString &suggested,
                                   const std::optional<QString> &postType) {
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
    for (int n = 2; taken(candidate); ++n) {
        const QString numbered = extension.isEmpty()
                                     ? QStringLiteral("%1 (%2)").arg(base).arg(n)
                                     : QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(extension);
        candidate = dir.filePath(numbered);
    }
    return QUrl::fromLocalFile(candidate);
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
    QList<QUuid> filed;
    QList<std::pair<QUuid, QString>> failed;
    for (const DownloadPersistence::FlushedFile &file : m_store->takeFlushed()) {
        QString failure;
        if (fileFlushed(file, failure))
            filed.append(file.id);
        else if (!failure.isEmpty())
            failed.append({file.id, failure});
    }
    if (!filed.isEmpty()) {
        // A filed file is named only by the stored list: the list is written before anyone hears
        // that the item completed, once for all the files filed together.
        persistNow();
        for (const QUuid &id : std::as_const(filed))
            changed(id);
        for (const QUuid &id : std::as_const(filed)) {
            const Item *item = find(id);
            if (onCompleted && item) {
                const Item snapshot = *item;
                onCompleted(snapshot);
            }
        }
    }
    for (const auto &[id, message] : std::as_const(failed))
        if (const Item *item = find(id); item && item->state.isDownloading())
            markFailed(id, message, false);
    if (!filed.isEmpty())
        promoteQueuedIfPossible();
}

bool DownloadService::fileFlushed(const DownloadPersistence::FlushedFile &file, QString &failure) {
    const QUuid &id = file.id;
    const QString &partialPath = file.partialPath;
    Item *item = find(id);
    // Paused, canceled, removed or started anew while the flush ran: the partial file is no
    // longer this transfer's to file.
    if (!item || !item->state.isDownloading() || m_taskByItem.value(id, -1) != file.taskId ||
        !item->partialURL || item->partialURL->toLocalFile() != partialPath)
        return false;
    if (!file.flushed) {
        failure = QStringLiteral("ذخیره فایل ممکن نشد: ") + file.error;
        return false;
    }
    if (!QFileInfo::exists(partialPath)) {
        failure = QStringLiteral("فایل دانلود شده پیدا نشد.");
        return false;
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

    QString syncError;
    const QUrl target = uniqueTarget(m_downloadsFolder, wanted, item->postType);
    const QString targetPath = target.toLocalFile();
    const QString targetFolder = QFileInfo(targetPath).absolutePath();
    // Across file systems rename() copies, and the copy's data needs a flush of its own.
    const bool copies = !FileSync::sameFileSystem(partialPath, targetFolder);
    QFile partial(partialPath);
    // A folder that could not be made (a file in its place, say) fails here, before the move.
    if (!QFileInfo(targetFolder).isDir()) {
        failure = QStringLiteral("ذخیره فایل ممکن نشد: پوشه‌ی «") +
                  QDir::toNativeSeparators(targetFolder) + QStringLiteral("» ساخته نشد.");
        return false;
    }
    // rename() never replaces an existing file; a clash made meanwhile fails here instead.
    if (!partial.rename(targetPath)) {
        failure = QStringLiteral("ذخیره فایل ممکن نشد: ") + partial.errorString();
        return false;
    }
    // The file is in place whatever these report; a failure is only worth a warning.
    if (copies && !fileSync().syncData(targetPath, &syncError))
        qWarning("Downloads: the filed copy was not flushed: %s", qPrintable(syncError));
    if (!fileSync().syncFolder(targetFolder, &syncError))
        qWarning("Downloads: the downloads folder was not flushed: %s", qPrintable(syncError));
    m_taskByItem.remove(id);
    m_linkRefreshes.remove(id);
    m_restartsFromZero.remove(id);

    item->localURL = target;
    item->partialURL.reset();
    item->state = Item::State::completed();
    item->progress = 1.0;
    if (item->totalBytes <= 0)
        item->totalBytes = item->receivedBytes;
    item->bytesPerSecond = 0;
    item->finishedAt = QDateTime::currentDateTimeUtc();
    item->fileMissing = false;
    return true;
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
