#pragma once

// Pictures named by URL (logos, covers, banners, screenshots): a memory tier of decoded images
// and a disk tier of the downloaded bytes, filled from the network.
//
// One network manager on a worker thread fetches the images (plain GET, "User-Agent:
// Reveziz-Mac/1.0", 60 s); the worker also reads, decodes (QImageReader) and writes the cache
// files. Only http and https URLs are fetched, and only a 2xx answer whose body decodes as an
// image is shown and cached. The disk tier lives in the user's cache folder under
// "RevezizImageCache", one file per URL named by the lowercase hexadecimal SHA-256 of the URL
// text, holding the body as downloaded; it keeps at most 200 MB (the oldest files go first) and
// nothing older than 30 days.
//
// Views load through RemoteImageView; RemoteImagePrefetcher warms the cache for pictures about
// to be shown. A URL is fetched once at a time however many loads and prefetches ask for it while
// its request runs: they all share that one answer. A load that is cancelled (a later load of its
// view, or the view going away) stops waiting; the request ends, caching nothing, once no load
// waits for it and no prefetch asked for it.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

class ImageCache : public QObject {
    Q_OBJECT
public:
    struct Options {
        // none: <user cache folder>/Reveziz/RevezizImageCache
        QString directory;
        qint64 maxDiskBytes = 200LL * 1000 * 1000;
        int maxAgeDays = 30;
        int memoryCount = 250;
        int timeoutMs = 60'000;
    };

    explicit ImageCache(Options options, QObject *parent = nullptr);
    ImageCache()
        : ImageCache(Options{}) {}
    ~ImageCache() override;

    // The cache of the process.
    static ImageCache &shared();

    static QString defaultDirectory();
    // The 64 lowercase hexadecimal characters of SHA-256 over the URL's text.
    static QString cacheKey(const QUrl &url);
    QString filePath(const QUrl &url) const;
    QString directory() const { return m_options.directory; }
    // The URL can be fetched: http or https with a host.
    static bool isFetchable(const QUrl &url);

    // From the memory tier only; any thread.
    std::optional<QImage> memoryImage(const QUrl &url) const;
    bool memoryContains(const QUrl &url) const { return memoryImage(url).has_value(); }

    using Done = std::function<void(const QImage &)>;
    // Memory, then disk, then the network. `done` runs on `context`'s thread with the image (a
    // null image on failure) unless the load was cancelled or `context` is gone. Returns the
    // load's id for cancel().
    quint64 load(const QUrl &url, QObject *context, Done done);
    // Aborts a load: its request stops, nothing it would have fetched is cached and `done` is
    // not called.
    void cancel(quint64 id);
    // Fetches the URL into the cache unless it is in memory, on disk or being prefetched.
    void prefetch(const QUrl &url);

    // Writes go through here too (tests): the image into memory, the bytes onto disk.
    void store(const QUrl &url, const QImage &image, const QByteArray &bytes);
    // Waits until the worker has done everything asked of it so far (tests).
    void flush();
    // The bytes the disk tier holds.
    qint64 diskBytes();
    void clearMemory();

private:
    class Worker;
    void remember(const QUrl &url, const QImage &image) const;

    Options m_options;
    QThread m_thread;
    Worker *m_worker = nullptr;
    mutable QMutex m_memoryLock;
    mutable QCache<QString, QImage> m_memory;
    quint64 m_nextId = 0;
};
