/*
 * Answers picture loads from memory, then disk, then the network. The public methods queue their
 * work to one Worker, whose thread runs it job by job, so the worker's maps and byte count need no
 * lock; the memory tier is reached from several threads and has m_memoryLock. A load that misses
 * both tiers joins the running Fetch of its URL or starts one, and when the reply finishes the
 * image is stored and handed to each load still waiting. Callbacks are queued to the thread of
 * their context.
 */
#include "Views/Components/Pictures/ImageCache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {
QImage decode(const QByteArray &bytes) {
    // Empty or undecodable bytes both give a null image, which the callers take as a miss or a
    // failure.
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation recorded in the picture, so a rotated photo comes out upright.
    reader.setAutoTransform(true);
    return reader.read();
}
} // namespace

// Everything that touches the network or the disk, on the cache's own thread, one job at a time.
class ImageCache::Worker : public QObject {
public:
    Worker(ImageCache &cache)
        : m_cache(cache) {}

    struct Load {
        QUrl url;
        QPointer<QObject> context;
        Done done;
    };

    QNetworkAccessManager &network() {
        // Made on first use, within a worker job, so the manager and its replies live on the
        // worker's thread.
        if (!m_network) {
            m_network = new QNetworkAccessManager(this);
            // Redirects are followed, but not from https down to http.
            m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        }
        return *m_network;
    }

    QNetworkReply *get(const QUrl &url) {
        QNetworkRequest request(url);
        request.setRawHeader("User-Agent", "Reveziz-Mac/1.0");
        request.setTransferTimeout(m_cache.m_options.timeoutMs);
        return network().get(request);
    }

    // The file of the URL when it is there and young enough; an expired file is removed.
    std::optional<QByteArray> readFile(const QUrl &url) {
        const QString path = m_cache.filePath(url);
        const QFileInfo info(path);
        if (!info.exists())
            return std::nullopt;
        if (isExpired(info)) {
            removeFile(info);
            return std::nullopt;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    // Age counts from the file's last write; reading it does not renew it. With 30 days the limit
    // is 2,592,000 seconds, and a file exactly that old is still kept.
    bool isExpired(const QFileInfo &info) const {
        return info.lastModified().secsTo(QDateTime::currentDateTime()) >
               qint64(m_cache.m_options.maxAgeDays) * 24 * 3600;
    }

    void removeFile(const QFileInfo &info) {
        // The size is read before the file goes, and the total falls only if the removal worked.
        const qint64 size = info.size();
        if (QFile::remove(info.filePath()))
            m_diskBytes = std::max<qint64>(0, m_diskBytes - size);
    }

    // The first use of the disk: the folder, its expired files and the bytes it holds.
    void prepareDisk() {
        if (m_diskReady)
            return;
        // The folder is counted once; from here on write() and removeFile() keep m_diskBytes up to
        // date.
        m_diskReady = true;
        QDir().mkpath(m_cache.m_options.directory);
        m_diskBytes = 0;
        const QFileInfoList files = QDir(m_cache.m_options.directory).entryInfoList(QDir::Files);
        for (const QFileInfo &info : files) {
            if (isExpired(info))
                QFile::remove(info.filePath());
            else
                m_diskBytes += info.size();
        }
        // What is left from earlier runs may already exceed the limit.
        trim();
    }

    void trim() {
        if (m_diskBytes <= m_cache.m_options.maxDiskBytes)
            return;
        // QDir::Time puts the newest first, so Reversed gives the oldest first. With a limit of
        // 200 MB, 205 MB held and oldest files of 3 and 4 MB, both go and 198 MB remain.
        QFileInfoList files =
            QDir(m_cache.m_options.directory).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
        for (const QFileInfo &info : files) {
            if (m_diskBytes <= m_cache.m_options.maxDiskBytes)
                break;
            removeFile(info);
        }
    }

    void write(const QUrl &url, const QByteArray &bytes) {
        // Must come first: it makes the folder and counts what is there, the base for the sum
        // below.
        prepareDisk();
        const QString path = m_cache.filePath(url);
        // A file that is replaced counts only by its difference: 50 kB over 40 kB adds 10 kB.
        const qint64 before = QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
        // QSaveFile puts the new content in place only at commit(), so a failed write leaves the
        // former file and the total as they were.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return;
        m_diskBytes += bytes.size() - before;
        trim();
    }

    // Memory and disk; a disk hit is promoted into memory. A file that does not decode is a miss.
    QImage lookUp(const QUrl &url) {
        if (const auto image = m_cache.memoryImage(url))
            return *image;
        prepareDisk();
        if (const auto bytes = readFile(url)) {
            const QImage image = decode(*bytes);
            if (!image.isNull()) {
                m_cache.remember(url, image);
                return image;
            }
        }
        return {};
    }

    // A network fetch of one URL, shared by every load of it that comes while it runs and by a
    // prefetch of it. It is dropped (its request ended, nothing cached) once no load waits for it
    // and no prefetch asked for it.
    struct Fetch {
        QPointer<QNetworkReply> reply;
        QList<quint64> loads;
        // Set by prefetch(); keeps the request going even when its last load is cancelled.
        bool prefetched = false;
    };

    // Starts the fetch of a URL, or finds the one already running.
    Fetch &fetch(const QUrl &url) {
        const auto running = m_fetches.find(url);
        if (running != m_fetches.end())
            return *running;
        QNetworkReply *reply = get(url);
        QObject::connect(reply, &QNetworkReply::finished, this,
                         [this, url, reply] { finishFetch(url, reply); });
        return *m_fetches.insert(url, Fetch{reply, {}, false});
    }

    void startLoad(quint64 id, Load load) {
        // The cancel got here before its load; the id is used up and nothing is fetched.
        if (m_cancelled.remove(id))
            return;
        const QImage hit = lookUp(load.url);
        if (!hit.isNull()) {
            deliver(load, hit);
            return;
        }
        // Copied out because the load is moved into the map on the next line.
        const QUrl url = load.url;
        m_loads.insert(id, std::move(load));
        fetch(url).loads.append(id);
    }

    void finishFetch(const QUrl &url, QNetworkReply *reply) {
        reply->deleteLater();
        const auto found = m_fetches.find(url);
        // A URL can be fetched anew after its earlier fetch was dropped, so the reply is compared
        // too: only the current one may end the entry.
        if (found == m_fetches.end() || found->reply != reply)
            return; // dropped: nothing is cached
        // Copied before the erase, which invalidates `found`; the list of loads is still needed
        // below.
        const Fetch done = *found;
        m_fetches.erase(found);
        const auto [image, bytes] = take(reply);
        // Stored before the loads are answered, so the image is in memory by the time a callback
        // runs.
        if (!image.isNull())
            m_cache.store(url, image, bytes);
        for (const quint64 id : done.loads) {
            const auto load = m_loads.find(id);
            if (load == m_loads.end())
                continue;
            const Load waiting = *load;
            m_loads.erase(load);
            // After a failure the image is null, and the waiting loads are told so instead of
            // being left without an answer.
            deliver(waiting, image);
        }
    }

    // The decoded body of a finished reply: only a 2xx answer without error counts.
    std::pair<QImage, QByteArray> take(QNetworkReply *reply) {
        // Without an HTTP status this is 0, which the range check refuses.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
            return {};
        const QByteArray bytes = reply->readAll();
        QImage image = decode(bytes);
        if (image.isNull())
            return {};
        return {image, bytes};
    }

    void deliver(const Load &load, const QImage &image) {
        if (!load.context || !load.done)
            return;
        Done done = load.done;
        // Queued, so `done` runs in the event loop of the context's thread; Qt drops the call if
        // the context is destroyed before then.
        QMetaObject::invokeMethod(
            load.context, [done, image] { done(image); }, Qt::QueuedConnection);
    }

    void cancel(quint64 id) {
        const auto found = m_loads.find(id);
        if (found == m_loads.end()) {
            // Remembered for startLoad(), in case the load has yet to arrive.
            m_cancelled.insert(id);
            return;
        }
        const QUrl url = found->url;
        m_loads.erase(found);
        const auto fetch = m_fetches.find(url);
        if (fetch == m_fetches.end())
            return;
        fetch->loads.removeOne(id);
        // Others still need the answer: with loads 4 and 7 waiting, cancelling 4 leaves the
        // request running for 7.
        if (!fetch->loads.isEmpty() || fetch->prefetched)
            return;
        // Taken out before the erase, after which `fetch` no longer points at anything.
        QPointer<QNetworkReply> reply = fetch->reply;
        m_fetches.erase(fetch);
        // Deleted, not aborted: an abort can race Qt's own report of an error answer, and Qt
        // then reports the error a second time. Deleting ends the request without a report.
        if (reply) {
            QObject::disconnect(reply, nullptr, this, nullptr);
            reply->deleteLater();
        }
    }

    // Checks memory, then running fetches, then the disk, and goes to the network only when none
    // has the URL. The file's presence and age are enough here; it is not read or decoded.
    void prefetch(const QUrl &url) {
        if (m_cache.memoryContains(url))
            return;
        if (const auto running = m_fetches.find(url); running != m_fetches.end()) {
            // Joins the request already running, which now outlives the loads that started it.
            running->prefetched = true;
            return;
        }
        prepareDisk();
        const QFileInfo info(m_cache.filePath(url));
        if (info.exists() && !isExpired(info))
            return;
        fetch(url).prefetched = true;
    }

    qint64 diskBytes() {
        prepareDisk();
        return m_diskBytes;
    }

    ImageCache &m_cache;
    QNetworkAccessManager *m_network = nullptr;
    QHash<quint64, Load> m_loads;
    // At most one entry per URL; this is what lets loads and prefetches share a request.
    QHash<QUrl, Fetch> m_fetches;
    QSet<quint64> m_cancelled;
    bool m_diskReady = false;
    qint64 m_diskBytes = 0;
};

ImageCache::ImageCache(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options)) {
    // The options are settled before the thread starts, since the worker reads them without a
    // lock.
    if (m_options.directory.isEmpty())
        m_options.directory = defaultDirectory();
    // Each image is inserted at a cost of 1, so the limit is a number of images, not of bytes.
    m_memory.setMaxCost(m_options.memoryCount);
    m_thread.setObjectName(QStringLiteral("ImageCache"));
    // Has no parent, because an object with one cannot be moved to another thread; it is deleted
    // when the thread finishes.
    m_worker = new Worker(*this);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

// Blocks until the jobs queued before it are done, so it must not run on the worker's own thread,
// where it would wait for itself.
ImageCache::~ImageCache() {
    // The worker's replies and network manager go with it, on its own thread.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker] {
            delete worker->m_network;
            worker->m_network = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    // The thread must have ended before the members the worker uses are destroyed.
    m_thread.wait();
}

namespace {
QPointer<ImageCache> s_sharedCache;
} // namespace

// The shared cache goes before the application does: its network manager's connection thread
// must not deliver events while the application is being torn down.
ImageCache &ImageCache::shared() {
    if (!s_sharedCache) {
        s_sharedCache = new ImageCache(Options{}, qApp);
        // s_sharedCache is a QPointer, so it turns null whichever goes first, this routine or the
        // parent qApp, and the cache is not deleted twice.
        qAddPostRoutine([] { delete s_sharedCache.data(); });
    }
    return *s_sharedCache;
}

QString ImageCache::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Reveziz/RevezizImageCache");
}

QString ImageCache::cacheKey(const QUrl &url) {
    // Hashing gives a file name of fixed length without slashes, whatever the URL holds.
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

QString ImageCache::filePath(const QUrl &url) const {
    return m_options.directory + QLatin1Char('/') + cacheKey(url);
}

bool ImageCache::isFetchable(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
           !url.host().isEmpty();
}

std::optional<QImage> ImageCache::memoryImage(const QUrl &url) const {
    QMutexLocker lock(&m_memoryLock);
    // Copied under the lock: the cache owns the pointed-to image and may delete it at the next
    // insert or clear.
    if (const QImage *image = m_memory.object(url.toString(QUrl::FullyEncoded)))
        return *image;
    return std::nullopt;
}

void ImageCache::remember(const QUrl &url, const QImage &image) const {
    QMutexLocker lock(&m_memoryLock);
    // QCache takes ownership of the new image and evicts the least recently used ones when it is
    // over its limit.
    m_memory.insert(url.toString(QUrl::FullyEncoded), new QImage(image), 1);
}

void ImageCache::clearMemory() {
    QMutexLocker lock(&m_memoryLock);
    m_memory.clear();
}

void ImageCache::store(const QUrl &url, const QImage &image, const QByteArray &bytes) {
    remember(url, image);
    // The worker writes at once; other threads queue the write, so on return the image is in
    // memory but perhaps not yet on disk. flush() waits for it.
    if (QThread::currentThread() == &m_thread)
        m_worker->write(url, bytes);
    else
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, url, bytes] { worker->write(url, bytes); });
}

quint64 ImageCache::load(const QUrl &url, QObject *context, Done done) {
    // Ids start at 1. The counter has no lock, so loads must come from one thread.
    const quint64 id = ++m_nextId;
    if (!isFetchable(url)) {
        // Even a refused URL is answered through the queue, so the caller has its id before `done`
        // runs.
        if (context && done)
            QMetaObject::invokeMethod(
                context, [done] { done(QImage()); }, Qt::QueuedConnection);
        return id;
    }
    Worker::Load load{url, context, std::move(done)};
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id, load] { worker->startLoad(id, load); });
    return id;
}

void ImageCache::cancel(quint64 id) {
    // Queued like the load itself, so a cancel sent from the same thread reaches the worker after
    // it.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id] { worker->cancel(id); });
}

void ImageCache::prefetch(const QUrl &url) {
    if (!isFetchable(url))
        return;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, url] { worker->prefetch(url); });
}

void ImageCache::flush() {
    // Jobs run in the order they were queued, so this empty one returns after those before it.
    // Calling it on the worker's thread would deadlock.
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}

qint64 ImageCache::diskBytes() {
    qint64 bytes = 0;
    // The call blocks until the job is done, which is why it may write to a local variable by
    // reference.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, &bytes] { bytes = worker->diskBytes(); }, Qt::BlockingQueuedConnection);
    return bytes;
}
