// The persisted download list.

#include "Services/Downloads/DownloadPersistence.h"

#include "Platform/Storage/FileSync.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Downloads/DownloadService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <tuple>

#include <sys/stat.h>

namespace DownloadPersistence {
namespace {
// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr double kReferenceEpoch = 978307200.0;

std::optional<QString> optionalString(const QJsonObject &o, const QString &key, bool &ok) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        ok = false;
        return std::nullopt;
    }
    return v.toString();
}

bool isWhole(const QJsonValue &v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

void put(QJsonObject &o, const QString &key, const std::optional<QString> &value) {
    if (value)
        o.insert(key, *value);
}
} // namespace

bool sameBytes(const QString &a, const QString &b, qint64 size) {
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    if (first.size() != size || second.size() != size)
        return false;
    // One file under two names (a rename made as a link and an unlink, caught between the two).
    struct stat one {};
    struct stat other {};
    if (::fstat(first.handle(), &one) == 0 && ::fstat(second.handle(), &other) == 0 &&
        one.st_dev == other.st_dev && one.st_ino == other.st_ino)
        return true;
    constexpr qint64 kStep = 1024 * 1024;
    QByteArray left(kStep, Qt::Uninitialized);
    QByteArray right(kStep, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 want = std::min(kStep, size - done);
        if (first.read(left.data(), want) != want || second.read(right.data(), want) != want)
            return false;
        if (std::memcmp(left.constData(), right.constData(), size_t(want)) != 0)
            return false;
        done += want;
    }
    return true;
}

double toReferenceSeconds(const QDateTime &time) {
    return double(time.toMSecsSinceEpoch()) / 1000.0 - kReferenceEpoch;
}

QDateTime fromReferenceSeconds(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + kReferenceEpoch) * 1000.0)),
                                          Qt::UTC);
}

PersistedItem PersistedItem::from(const DownloadItem &item) {
    PersistedItem p;
    p.id = item.id.toString(QUuid::WithoutBraces).toUpper();
    p.slug = item.slug;
    p.title = item.title;
    p.version = item.version;
    p.logo = item.logo;
    p.postType = item.postType;
    if (item.localURL)
        p.localPath = item.localURL->toLocalFile();
    if (item.sourceURL)
        p.sourceURLString = item.sourceURL->toString(QUrl::FullyEncoded);
    p.versionId = item.versionId;
    if (item.partialURL)
        p.partialPath = item.partialURL->toLocalFile();
    // A whole partial file is known by its size, with the target chosen for it if any.
    if (item.filingBytes > 0) {
        p.filingPath = item.filingPath;
        p.filingBytes = item.filingBytes;
    }
    p.progress = item.progress;
    p.totalBytes = item.totalBytes;
    p.receivedBytes = item.receivedBytes;
    switch (item.state.kind()) {
    case DownloadState::Kind::Queued:
        p.stateRaw = QStringLiteral("queued");
        break;
    case DownloadState::Kind::Downloading: // a running transfer comes back paused
    case DownloadState::Kind::Paused:
        p.stateRaw = QStringLiteral("paused");
        break;
    case DownloadState::Kind::Completed:
        p.stateRaw = QStringLiteral("completed");
        break;
    case DownloadState::Kind::Canceled:
        p.stateRaw = QStringLiteral("canceled");
        break;
    case DownloadState::Kind::Failed:
        p.stateRaw = QStringLiteral("failed");
        p.stateMessage = item.state.message();
        break;
    }
    p.createdAt = toReferenceSeconds(item.createdAt);
    p.etag = item.etag;
    p.lastModified = item.lastModified;
    p.suggestedFilename = item.suggestedFilename;
    if (item.finishedAt)
        p.finishedAt = toReferenceSeconds(*item.finishedAt);
    if (item.needsLogin)
        p.needsLogin = true;
    return p;
}

QJsonObject PersistedItem::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("slug"), slug);
    o.insert(QStringLiteral("title"), title);
    put(o, QStringLiteral("version"), version);
    put(o, QStringLiteral("logo"), logo);
    put(o, QStringLiteral("postType"), postType);
    put(o, QStringLiteral("localPath"), localPath);
    put(o, QStringLiteral("sourceURLString"), sourceURLString);
    if (versionId)
        o.insert(QStringLiteral("versionId"), *versionId);
    put(o, QStringLiteral("partialPath"), partialPath);
    if (filingBytes) {
        put(o, QStringLiteral("filingPath"), filingPath);
        o.insert(QStringLiteral("filingBytes"), *filingBytes);
    }
    o.insert(QStringLiteral("progress"), progress);
    o.insert(QStringLiteral("totalBytes"), totalBytes);
    o.insert(QStringLiteral("receivedBytes"), receivedBytes);
    o.insert(QStringLiteral("stateRaw"), stateRaw);
    put(o, QStringLiteral("stateMessage"), stateMessage);
    o.insert(QStringLiteral("createdAt"), createdAt);
    put(o, QStringLiteral("etag"), etag);
    put(o, QStringLiteral("lastModified"), lastModified);
    put(o, QStringLiteral("suggestedFilename"), suggestedFilename);
    if (finishedAt)
        o.insert(QStringLiteral("finishedAt"), *finishedAt);
    if (needsLogin)
        o.insert(QStringLiteral("needsLogin"), *needsLogin);
    return o;
}

std::optional<PersistedItem> PersistedItem::fromJson(const QJsonObject &o) {
    PersistedItem p;
    bool ok = true;
    auto required = [&](const QString &key, QString &out) {
        const QJsonValue v = o.value(key);
        if (!v.isString())
            ok = false;
        else
            out = v.toString();
    };
    required(QStringLiteral("id"), p.id);
    required(QStringLiteral("slug"), p.slug);
    required(QStringLiteral("title"), p.title);
    required(QStringLiteral("stateRaw"), p.stateRaw);
    const QJsonValue progress = o.value(QStringLiteral("progress"));
    const QJsonValue total = o.value(QStringLiteral("totalBytes"));
    const QJsonValue received = o.value(QStringLiteral("receivedBytes"));
    const QJsonValue created = o.value(QStringLiteral("createdAt"));
    if (!progress.isDouble() || !isWhole(total) || !isWhole(received) || !created.isDouble())
        return std::nullopt;
    p.progress = progress.toDouble();
    p.totalBytes = total.toInteger();
    p.receivedBytes = received.toInteger();
    p.createdAt = created.toDouble();

    p.version = optionalString(o, QStringLiteral("version"), ok);
    p.logo = optionalString(o, QStringLiteral("logo"), ok);
    p.postType = optionalString(o, QStringLiteral("postType"), ok);
    p.localPath = optionalString(o, QStringLiteral("localPath"), ok);
    p.sourceURLString = optionalString(o, QStringLiteral("sourceURLString"), ok);
    p.partialPath = optionalString(o, QStringLiteral("partialPath"), ok);
    p.stateMessage = optionalString(o, QStringLiteral("stateMessage"), ok);
    p.etag = optionalString(o, QStringLiteral("etag"), ok);
    p.lastModified = optionalString(o, QStringLiteral("lastModified"), ok);
    p.suggestedFilename = optionalString(o, QStringLiteral("suggestedFilename"), ok);
    const QJsonValue versionId = o.value(QStringLiteral("versionId"));
    if (!versionId.isUndefined() && !versionId.isNull()) {
        if (!isWhole(versionId))
            ok = false;
        else
            p.versionId = versionId.toInteger();
    }
    // A filing target counts only with its size, which may come alone (no target could be chosen
    // yet); a record written before they existed has neither.
    const QJsonValue filingBytes = o.value(QStringLiteral("filingBytes"));
    const std::optional<QString> filingPath = optionalString(o, QStringLiteral("filingPath"), ok);
    if (isWhole(filingBytes) && filingBytes.toInteger() > 0) {
        p.filingPath = filingPath;
        p.filingBytes = filingBytes.toInteger();
    }
    const QJsonValue finished = o.value(QStringLiteral("finishedAt"));
    if (!finished.isUndefined() && !finished.isNull()) {
        if (!finished.isDouble())
            ok = false;
        else
            p.finishedAt = finished.toDouble();
    }
    const QJsonValue login = o.value(QStringLiteral("needsLogin"));
    if (!login.isUndefined() && !login.isNull()) {
        if (!login.isBool())
            ok = false;
        else
            p.needsLogin = login.toBool();
    }
    if (!ok)
        return std::nullopt;
    return p;
}

QByteArray encode(const QList<DownloadItem> &items) {
    QJsonArray array;
    for (const DownloadItem &item : items)
        array.append(PersistedItem::from(item).toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

bool sameRecord(const DownloadItem &a, const DownloadItem &b) {
    // Every field PersistedItem::from() reads.
    auto fields = [](const DownloadItem &i) {
        return std::tie(i.id, i.slug, i.title, i.version, i.logo, i.postType, i.localURL, i.sourceURL,
                        i.versionId, i.partialURL, i.filingPath, i.filingBytes, i.progress, i.totalBytes,
                        i.receivedBytes, i.state, i.createdAt, i.etag, i.lastModified, i.suggestedFilename,
                        i.finishedAt, i.needsLogin);
    };
    return fields(a) == fields(b);
}

QByteArray ListEncoder::encode(const QList<DownloadItem> &items) {
    ++m_pass;
    QByteArray out;
    out.reserve(m_lastSize + 1024);
    out += '[';
    for (const DownloadItem &item : items) {
        Entry &entry = m_entries[item.id];
        if (entry.pass == 0 || !sameRecord(entry.item, item)) {
            entry.item = item;
            entry.json = QJsonDocument(PersistedItem::from(item).toJson()).toJson(QJsonDocument::Compact);
        }
        entry.pass = m_pass;
        if (out.size() > 1)
            out += ',';
        out += entry.json;
    }
    out += ']';
    // Records of items that left the list go with them.
    if (m_entries.size() > items.size())
        m_entries.removeIf([this](const auto &it) { return it.value().pass != m_pass; });
    m_lastSize = out.size();
    return out;
}

qint64 Store::restLeftMs() const {
    if (!lastWrite.isValid())
        return 0;
    const qint64 rest = std::max(std::min(lastWriteMs, kMaxRestMs), minimumRestMs);
    return std::max<qint64>(0, rest - lastWrite.elapsed());
}

bool Store::handOver(FlushedFile file) {
    const QMutexLocker lock(&m_flushedLock);
    m_flushed.append(std::move(file));
    return m_flushed.size() == 1;
}

QList<FlushedFile> Store::takeFlushed() {
    const QMutexLocker lock(&m_flushedLock);
    return std::exchange(m_flushed, {});
}

ListWriter::ListWriter(QString settingsFile, QString key, FileSync *sync, Landed landed,
                       FileSync *settingsSync)
    : m_file(std::move(settingsFile))
    , m_key(std::move(key))
    , m_sync(sync)
    , m_settingsSync(settingsSync ? settingsSync : &FileSync::system())
    , m_landed(std::move(landed))
    , m_thread([this] { run(); }) {
    std::unique_lock lock(m_lock);
    m_done.wait(lock, [this] { return m_opened; });
}

ListWriter::~ListWriter() {
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

quint64 ListWriter::write(QByteArray list, const QStringList &foldersFirst, const QStringList &filesFirst) {
    quint64 generation = 0;
    {
        const std::lock_guard lock(m_lock);
        m_list = std::move(list);
        m_folders += foldersFirst;
        m_files += filesFirst;
        generation = ++m_handed;
    }
    m_wake.notify_one();
    return generation;
}

void ListWriter::waitForAll() {
    std::unique_lock lock(m_lock);
    m_done.wait(lock, [this] { return m_written == m_handed; });
}

void ListWriter::run() {
    // Of this thread: it writes and flushes the settings file here, while the main thread reads
    // and writes other settings of it without waiting for the disk.
    SettingsFileWriter settings(m_file, *m_settingsSync);
    std::unique_lock lock(m_lock);
    m_opened = true;
    m_done.notify_all();
    for (;;) {
        m_wake.wait(lock, [this] { return m_list || m_stopping; });
        if (!m_list)
            return;
        const QByteArray list = *std::exchange(m_list, std::nullopt);
        QStringList folders = std::exchange(m_folders, {});
        folders.removeDuplicates();
        const QStringList files = std::exchange(m_files, {});
        const quint64 generation = m_handed;
        lock.unlock();

        QElapsedTimer took;
        took.start();
        QString error;
        // Across file systems a filed file is a copy, whose data needs a flush of its own. Either
        // flush failing is only worth a warning: the file is in place.
        for (const QString &file : files)
            if (m_sync && !m_sync->syncData(file, &error))
                qWarning("Downloads: the filed copy was not flushed: %s", qPrintable(error));
        for (const QString &folder : std::as_const(folders))
            if (m_sync && !m_sync->syncFolder(folder, &error))
                qWarning("Downloads: the downloads folder was not flushed: %s", qPrintable(error));
        const bool stored = settings.store(m_key, QString::fromUtf8(list), &error);
        if (!stored)
            qWarning("Downloads: the download list was not written to %s: %s", qPrintable(m_file),
                     qPrintable(error));
        if (m_landed)
            m_landed(generation, took.elapsed(), stored);

        lock.lock();
        m_written = generation;
        m_done.notify_all();
    }
}

Decoded decode(const QByteArray &data) {
    Decoded out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        out.complete = false;
        return out;
    }
    for (const QJsonValue &value : doc.array()) {
        const auto record = value.isObject() ? PersistedItem::fromJson(value.toObject()) : std::nullopt;
        if (record)
            out.records.append(*record);
        else
            out.complete = false;
    }
    return out;
}

} // namespace DownloadPersistence

using namespace DownloadPersistence;

void DownloadService::persist() {
    // Changes are gathered and written together, at most once a second: each write holds the
    // whole list.
    Store &store = *m_store;
    store.pending = true;
    if (!store.pacing) {
        store.pacing = new QTimer(this);
        store.pacing->setSingleShot(true);
        connect(store.pacing, &QTimer::timeout, this, &DownloadService::persistPending);
    }
    if (store.pacing->isActive() || store.soonQueued)
        return;
    const qint64 sinceLast = store.lastWrite.isValid() ? store.lastWrite.elapsed() : kPersistIntervalMs;
    store.pacing->start(int(std::max<qint64>(0, kPersistIntervalMs - sinceLast)));
}

void DownloadService::persistSoon() {
    // Whatever else asks for a write before the loop comes round joins this one: items that
    // change together cost one write.
    Store &store = *m_store;
    store.pending = true;
    if (std::exchange(store.soonQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_store->soonQueued = false;
            persistPending();
        },
        Qt::QueuedConnection);
}

void DownloadService::restThenWrite(qint64 rest) {
    Store &store = *m_store;
    if (!store.resting) {
        store.resting = new QTimer(this);
        store.resting->setSingleShot(true);
        store.resting->setTimerType(Qt::PreciseTimer);
        connect(store.resting, &QTimer::timeout, this, &DownloadService::fileFlushedFilesNow);
    }
    if (!store.resting->isActive())
        store.resting->start(int(rest));
}

void DownloadService::persistNow() {
    handList({}, {});
}

void DownloadService::handList(const QStringList &foldersFirst, const QStringList &filesFirst) {
    Store &store = *m_store;
    store.pending = false;
    if (store.pacing)
        store.pacing->stop();
    if (!store.writer) {
        // Settings changed in this turn are written here rather than by the writer as it opens
        // the file: it would hold every read of the settings meanwhile.
        defaults().sync();
        store.writer = std::make_unique<ListWriter>(
            defaults().fileName(), m_deps.persistenceKey, &fileSync(),
            [this](quint64 generation, qint64 tookMs, bool stored) {
                QMetaObject::invokeMethod(
                    this, [this, generation, tookMs, stored] { listLanded(generation, tookMs, stored); },
                    Qt::QueuedConnection);
            },
            m_deps.settingsSync);
    }
    // Encoding copies the records kept encoded; the writing and the flush are the writer's.
    QByteArray list;
    if (store.filedUnstored.isEmpty()) {
        list = store.encoder.encode(m_tasks);
    } else {
        QList<Item> items = m_tasks;
        for (Item &item : items)
            if (const auto filed = store.filedUnstored.constFind(item.id);
                filed != store.filedUnstored.cend())
                item = *filed;
        list = store.encoder.encode(items);
    }
    store.handed = store.writer->write(std::move(list), foldersFirst, filesFirst);
    for (std::function<void()> &then : std::exchange(store.waitingForNext, {}))
        store.waiting.append({store.handed, std::move(then)});
    store.lastWrite.start();
}

void DownloadService::listLanded(quint64 generation, qint64 tookMs, bool stored) {
    Store &store = *m_store;
    store.lastWriteMs = tookMs;
    // The user hears of a settings folder that takes nothing, and of its end.
    defaults().noteWrite(m_deps.persistenceKey, stored);
    // Whoever watches the settings hears of the list as of any other value.
    emit defaults().changed(m_deps.persistenceKey);
    if (!stored) {
        // A download whose answer came waits for the list with its bytes: its row says so.
        for (const QUuid &id : std::as_const(m_heldForList)) {
            Item *held = find(id);
            if (held && held->state.isDownloading() && !held->waitingForList) {
                held->waitingForList = true;
                changed(id);
            }
        }
        // Nothing that waits for the disk goes on: files are not filed, nor items completed,
        // under a list the disk does not hold. They wait for the next list that lands; without
        // another change, the list is handed over again after a while.
        if (generation == store.handed) {
            store.pending = true;
            if (!store.pacing) {
                store.pacing = new QTimer(this);
                store.pacing->setSingleShot(true);
                connect(store.pacing, &QTimer::timeout, this, &DownloadService::persistPending);
            }
            if (!store.pacing->isActive() && !store.soonQueued)
                store.pacing->start(m_deps.failedListWriteRetryMs);
        }
        return;
    }
    store.landed = std::max(store.landed, generation);
    QList<std::function<void()>> ready;
    while (!store.waiting.isEmpty() && store.waiting.front().first <= store.landed)
        ready.append(store.waiting.takeFirst().second);
    for (const std::function<void()> &then : std::as_const(ready))
        then();
}

void DownloadService::whenStored(std::function<void()> then) {
    Store &store = *m_store;
    if (store.pending) {
        // Joins the write of this turn, with whatever else asks for one in it.
        store.waitingForNext.append(std::move(then));
        persistSoon();
    } else if (store.landed < store.handed) {
        store.waiting.append({store.handed, std::move(then)});
    } else {
        then();
    }
}

void DownloadService::persistPending() {
    if (m_store->pending)
        persistNow();
}

void DownloadService::persistAndWait() {
    persistPending();
    if (m_store->writer)
        m_store->writer->waitForAll();
}

void DownloadService::restoreFromDisk() {
    const std::optional<QByteArray> stored = defaults().data(m_deps.persistenceKey);
    if (!stored) {
        sweepOrphanPartials({});
        return;
    }
    const Decoded decoded = decode(*stored);

    for (const PersistedItem &record : decoded.records) {
        const QUuid id = QUuid::fromString(record.id);
        if (id.isNull())
            continue;
        Item item;
        item.id = id;
        item.slug = record.slug;
        item.title = record.title;
        item.version = record.version;
        item.logo = record.logo;
        item.postType = record.postType;
        if (record.sourceURLString) {
            const QUrl url(*record.sourceURLString, QUrl::StrictMode);
            if (url.isValid() && !url.isEmpty())
                item.sourceURL = url;
        }
        item.versionId = record.versionId;
        item.totalBytes = record.totalBytes;
        item.createdAt = fromReferenceSeconds(record.createdAt);
        item.etag = record.etag;
        item.lastModified = record.lastModified;
        item.suggestedFilename = record.suggestedFilename;
        if (record.finishedAt)
            item.finishedAt = fromReferenceSeconds(*record.finishedAt);
        item.needsLogin = record.needsLogin.value_or(false);

        auto takePartial = [&] {
            if (record.partialPath && QFileInfo::exists(*record.partialPath))
                item.partialURL = QUrl::fromLocalFile(*record.partialPath);
            item.receivedBytes = item.partialURL ? fileSize(*item.partialURL).value_or(0) : 0;
            item.progress = item.totalBytes > 0
                                ? std::min(1.0, double(item.receivedBytes) / double(item.totalBytes))
                                : 0.0;
            takeUnfiled(item, record);
        };

        const QString &raw = record.stateRaw;
        // Filed by a process that died before it stored the item as completed: its filing was
        // under way (the item was downloading, which is stored as paused; a filing that failed is
        // stored as failed and is over), and the file that took its target in the downloads folder
        // is this item's own. A rename takes the partial file itself there, leaving nothing under
        // its old name; a copy onto another file system takes the target's name before the partial
        // file goes, so a process that died between the two leaves both, with the same bytes (the
        // partial file is not wanted any more). Any other file under that name (another download's
        // that took it since, another program's) is not this item's, whatever its size.
        auto filedBefore = [&] {
            if (raw != QLatin1String("paused") || !record.filingPath || !record.filingBytes)
                return false;
            const QFileInfo filed(*record.filingPath);
            if (!filed.isFile() || filed.isSymLink() || filed.size() != *record.filingBytes)
                return false;
            if (!record.partialPath || !QFileInfo::exists(*record.partialPath))
                return true;
            return sameBytes(*record.partialPath, *record.filingPath, *record.filingBytes);
        };

        if (filedBefore()) {
            if (record.partialPath)
                QFile::remove(*record.partialPath);
            item.state = Item::State::completed();
            item.localURL = QUrl::fromLocalFile(*record.filingPath);
            item.receivedBytes = *record.filingBytes;
            if (item.totalBytes <= 0)
                item.totalBytes = item.receivedBytes;
            item.progress = 1.0;
            if (!item.finishedAt)
                item.finishedAt = QDateTime::currentDateTimeUtc();
        } else if (raw == QLatin1String("completed")) {
            if (!record.localPath)
                continue;
            item.state = Item::State::completed();
            item.localURL = QUrl::fromLocalFile(*record.localPath);
            item.receivedBytes = record.receivedBytes;
            item.progress = record.progress;
            item.fileMissing = !QFileInfo::exists(*record.localPath);
        } else if (raw == QLatin1String("paused") || raw == QLatin1String("queued")) {
            item.state = Item::State::paused();
            takePartial();
        } else if (raw == QLatin1String("failed")) {
            item.state = Item::State::failed(record.stateMessage.value_or(QStringLiteral("خطا در دانلود.")));
            takePartial();
        } else if (raw == QLatin1String("canceled")) {
            item.state = Item::State::canceled();
            item.receivedBytes = 0;
            item.progress = 0;
        } else {
            continue;
        }
        m_tasks.append(item);
    }
    reindex();

    // Partial files are swept only after a clean read: a record that could not be read may be
    // the owner of one of them.
    if (decoded.complete) {
        QSet<QString> keeping;
        for (const Item &item : std::as_const(m_tasks))
            if (item.partialURL)
                keeping.insert(QFileInfo(item.partialURL->toLocalFile()).fileName());
        sweepOrphanPartials(keeping);
    }
    if (!m_tasks.isEmpty())
        listChanged();
    // An incomplete read leaves the stored text as it is until the next change is written.
    if (decoded.complete)
        persistNow();
}

void DownloadService::sweepOrphanPartials(const QSet<QString> &keeping) {
    if (!m_deps.sweepOrphanPartials)
        return;
    const QDir root(partialsRoot());
    if (!root.exists())
        return;
    const QFileInfoList entries =
        root.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QLatin1String("partial") || keeping.contains(entry.fileName()))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}
