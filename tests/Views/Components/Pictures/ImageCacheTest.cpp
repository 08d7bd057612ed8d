#include "Views/Components/Pictures/ImageCache.h"
#include "StandInService.h"
#include "TestSupport.h"
#include "Views/Components/Pictures/RemoteImageView.h"
#include "Views/Components/Pictures/SoftBlur.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

namespace {
struct Fixture {
    Fixture(qint64 maxBytes = 200LL * 1000 * 1000) {
        EXPECT_TRUE(service.start());
        ImageCache::Options options;
        options.directory = dir.path() + QStringLiteral("/RevezizImageCache");
        options.maxDiskBytes = maxBytes;
        cache = std::make_unique<ImageCache>(options);
    }
    QUrl media(const QString &path) const {
        return QUrl(service.baseUrlString() + QStringLiteral("/media/") + path);
    }
    int requestsFor(const QUrl &url) const {
        return int(service.requests(QStringLiteral("GET"), url.path()).size());
    }
    QImage load(const QUrl &url) {
        QImage result;
        bool done = false;
        QObject context;
        cache->load(url, &context, [&](const QImage &image) {
            result = image;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
        return result;
    }
    StandInService service;
    QTemporaryDir dir;
    std::unique_ptr<ImageCache> cache;
};
} // namespace

TEST(ImageCache, MissFetchesThenMemoryAndDiskHit) {
    Fixture f;
    const QUrl url = f.media(QStringLiteral("logos/frame-cut.png"));
    const QImage first = f.load(url);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(f.requestsFor(url), 1);
    const auto request = f.service.requests(QStringLiteral("GET"), url.path()).first();
    EXPECT_EQ(request.header(QStringLiteral("User-Agent")), QStringLiteral("Reveziz-Mac/1.0"));

    // The file: 64 lowercase hex characters of SHA-256 over the URL, holding the body as sent.
    f.cache->flush();
    const QString key = ImageCache::cacheKey(url);
    EXPECT_EQ(key,
              QString::fromLatin1(
                  QCryptographicHash::hash(url.toString().toUtf8(), QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(key.size(), 64);
    QFile stored(f.cache->filePath(url));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    QFile fixture(StandInService::fixturesDir() + QStringLiteral("/media/logos/frame-cut.png"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), fixture.readAll());

    EXPECT_TRUE(f.cache->memoryContains(url));
    EXPECT_FALSE(f.load(url).isNull());
    f.cache->clearMemory(); // a new process: the disk answers
    EXPECT_FALSE(f.load(url).isNull());
    EXPECT_TRUE(f.cache->memoryContains(url));
    EXPECT_EQ(f.requestsFor(url), 1);
}

TEST(ImageCache, OnlyGoodAnswersAreCached) {
    Fixture f;
    // A 404 page, and an image body sent with an error status: neither shown nor kept.
    const QUrl missing = f.media(QStringLiteral("logos/no-such-logo.png"));
    EXPECT_TRUE(f.load(missing).isNull());
    const QUrl errorImage = f.media(QStringLiteral("logos/task-flow.png"));
    QFile png(StandInService::fixturesDir() + QStringLiteral("/media/logos/task-flow.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    Answer answer = Answer::withStatus(500, png.readAll());
    answer.contentType = QStringLiteral("image/png");
    ASSERT_TRUE(f.service.script(QStringLiteral("GET ") + errorImage.path(), answer));
    EXPECT_TRUE(f.load(errorImage).isNull());
    // A 200 answer that is no image.
    const QUrl text = f.media(QStringLiteral("logos/word-maze.png"));
    ASSERT_TRUE(
        f.service.script(QStringLiteral("GET ") + text.path(), Answer::withStatus(200, "<html>no</html>")));
    EXPECT_TRUE(f.load(text).isNull());
    f.cache->flush();
    for (const QUrl &url : {missing, errorImage, text}) {
        EXPECT_FALSE(QFile::exists(f.cache->filePath(url))) << url.toString().toStdString();
        EXPECT_FALSE(f.cache->memoryContains(url));
    }
    // The next load asks again.
    EXPECT_FALSE(f.load(errorImage).isNull());
    EXPECT_EQ(f.requestsFor(errorImage), 2);

    // Nothing but http(s) is fetched.
    EXPECT_TRUE(f.load(QUrl::fromLocalFile(png.fileName())).isNull());
}

TEST(ImageCache, TwoPrefetchesMakeOneRequest) {
    Fixture f;
    const QUrl url = f.media(QStringLiteral("banners/frame-cut.png"));
    f.cache->prefetch(url);
    f.cache->prefetch(url);
    ASSERT_TRUE(waitUntil([&] { return f.cache->memoryContains(url); }, 10000));
    f.cache->flush();
    f.cache->prefetch(url);
    // Loads through the network after the prefetch: had it asked, its request would be in first.
    ASSERT_FALSE(f.load(f.media(QStringLiteral("logos/sound-loom.png"))).isNull());
    EXPECT_EQ(f.requestsFor(url), 1);
    EXPECT_TRUE(QFile::exists(f.cache->filePath(url)));

    // A file already on disk is neither fetched nor read.
    f.cache->clearMemory();
    f.cache->prefetch(url);
    ASSERT_FALSE(f.load(f.media(QStringLiteral("logos/frame-cut.png"))).isNull());
    f.cache->flush();
    EXPECT_FALSE(f.cache->memoryContains(url));
    EXPECT_EQ(f.requestsFor(url), 1);
}

TEST(ImageCache, LoadsOfOneUrlShareOneRequest) {
    Fixture f;
    // The answers come late, so every load below asks while the first request still runs.
    const QUrl url = f.media(QStringLiteral("logos/frame-cut.png"));
    const QUrl dropped = f.media(QStringLiteral("logos/sound-loom.png"));
    const QUrl prefetched = f.media(QStringLiteral("logos/termi-kit.png"));
    for (const QUrl &u : {url, dropped, prefetched})
        ASSERT_TRUE(f.service.script(QStringLiteral("GET ") + u.path(), Answer::delayed(300)));
    QObject context;
    int delivered = 0;
    auto count = [&](const QImage &image) { delivered += image.isNull() ? 0 : 1; };
    // Three views of one picture, one of which goes away: the other two get it from one request.
    f.cache->load(url, &context, count);
    const quint64 gone = f.cache->load(url, &context, count);
    f.cache->load(url, &context, count);
    f.cache->cancel(gone);
    // Every view of a picture goes away: its request ends and nothing is kept.
    const quint64 first = f.cache->load(dropped, &context, count);
    const quint64 second = f.cache->load(dropped, &context, count);
    f.cache->cancel(first);
    f.cache->cancel(second);
    // A load that joins a prefetch, and goes away: the prefetch still keeps the picture.
    f.cache->prefetch(prefetched);
    f.cache->cancel(f.cache->load(prefetched, &context, count));
    f.cache->prefetch(prefetched);
    ASSERT_TRUE(waitUntil([&] { return delivered == 2 && f.cache->memoryContains(prefetched); }, 10000));
    // A load after the others: it went out after them, so their requests are all in by now.
    ASSERT_FALSE(f.load(f.media(QStringLiteral("logos/vector-nest.png"))).isNull());
    f.cache->flush();
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(f.requestsFor(url), 1);
    EXPECT_EQ(f.requestsFor(prefetched), 1);
    EXPECT_LE(f.requestsFor(dropped), 1);
    EXPECT_FALSE(f.cache->memoryContains(dropped));
    EXPECT_FALSE(QFile::exists(f.cache->filePath(dropped)));
    EXPECT_TRUE(QFile::exists(f.cache->filePath(prefetched)));
}

TEST(ImageCache, DiskKeepsItsSizeAndAgeCaps) {
    Fixture f(1000); // room for two 500-byte logos
    QDir().mkpath(f.cache->directory());
    // An old file and a file past the age cap from an earlier run.
    const QUrl old = f.media(QStringLiteral("logos/sound-loom.png"));
    const QUrl expired = f.media(QStringLiteral("logos/termi-kit.png"));
    for (const QUrl &url : {old, expired}) {
        QFile file(f.cache->filePath(url));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(600, 'x'));
        file.close();
    }
    QFile expiredFile(f.cache->filePath(expired));
    ASSERT_TRUE(expiredFile.open(QIODevice::ReadWrite));
    expiredFile.setFileTime(QDateTime::currentDateTime().addDays(-31), QFileDevice::FileModificationTime);
    expiredFile.close();
    QFile oldFile(f.cache->filePath(old));
    ASSERT_TRUE(oldFile.open(QIODevice::ReadWrite));
    oldFile.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    oldFile.close();

    const QUrl fresh = f.media(QStringLiteral("logos/vector-nest.png"));
    ASSERT_FALSE(f.load(fresh).isNull());
    f.cache->flush();
    EXPECT_FALSE(QFile::exists(f.cache->filePath(expired))); // past 30 days
    EXPECT_FALSE(QFile::exists(f.cache->filePath(old)));     // oldest first out
    EXPECT_TRUE(QFile::exists(f.cache->filePath(fresh)));
    EXPECT_LE(f.cache->diskBytes(), 1000);
}

TEST(RemoteImageView, ANewUrlNeverShowsThePreviousPicture) {
    Fixture f;
    RemoteImageView view;
    view.setCache(f.cache.get());
    view.componentComplete();
    view.setUrl(f.media(QStringLiteral("logos/frame-cut.png")).toString());
    EXPECT_TRUE(view.loading());
    ASSERT_TRUE(waitUntil([&] { return view.hasImage(); }, 10000));
    EXPECT_FALSE(view.loading());

    view.setUrl(f.media(QStringLiteral("logos/no-such.png")).toString());
    EXPECT_FALSE(view.hasImage());
    ASSERT_TRUE(waitUntil([&] { return !view.loading(); }, 10000));
    EXPECT_FALSE(view.hasImage());

    view.setUrl(f.media(QStringLiteral("logos/frame-cut.png")).toString());
    EXPECT_TRUE(view.hasImage()); // from memory, at once
    view.setUrl(QString());
    EXPECT_FALSE(view.hasImage());
    EXPECT_FALSE(view.loading());
}

namespace {
// A view of the wash of `url` (in `cache`'s memory) in a box of 200 × 150.
struct WashView {
    WashView(ImageCache &cache, const QString &url, const QRectF &frame) {
        view.setCache(&cache);
        view.setSize(QSizeF(200, 150));
        view.setBlurRadius(24);
        view.setSaturation(1.6);
        view.setFrame(frame);
        view.componentComplete();
        view.setUrl(url);
    }
    QImage painted() {
        QImage out(200, 150, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        view.paint(&painter);
        return out;
    }
    BlurredImageView view;
};

bool blank(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}
} // namespace

// The wash is made off the main thread: the view is busy until it is in, and a frame changed while
// it was made ends in the wash of the latest frame, as a view given that frame from the start.
TEST(BlurredImageView, IsBusyUntilTheWashOfItsLatestFrameIsIn) {
    QTemporaryDir dir;
    ImageCache::Options options;
    options.directory = dir.path();
    ImageCache cache(options);
    QImage picture(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 4, y * 5, 160));
    const QString url = QStringLiteral("https://media.example/logo.png");
    cache.store(QUrl(url), picture, QByteArray());

    WashView changed(cache, url, QRectF(0, -40, 120, 120));
    ASSERT_TRUE(changed.view.hasImage()); // from memory, at once
    EXPECT_TRUE(changed.view.busy());
    EXPECT_TRUE(blank(changed.painted()));
    // The first wash starts on the next turn of the event loop; the frame changes after it.
    QCoreApplication::processEvents();
    changed.view.setFrame(QRectF(0, -60, 260, 260));
    EXPECT_TRUE(changed.view.busy());
    ASSERT_TRUE(waitUntil([&] { return !changed.view.busy(); }, 10000));

    WashView direct(cache, url, QRectF(0, -60, 260, 260));
    ASSERT_TRUE(waitUntil([&] { return !direct.view.busy(); }, 10000));
    const QImage painted = changed.painted();
    EXPECT_FALSE(blank(painted));
    EXPECT_EQ(painted, direct.painted());

    changed.view.setUrl(QString());
    EXPECT_FALSE(changed.view.busy());
    EXPECT_TRUE(blank(changed.painted()));
}
