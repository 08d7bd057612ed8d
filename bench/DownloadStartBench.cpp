// The main thread while many downloads start at once on a busy disk: every accepted answer has
// the download list stored before its body flows, and every finished file has it stored again.
//
//   reveziz_bench_download_start [--downloads N] [--finished M] [--size-kib S] [--rounds R]
//                                [--no-writer]
//
// Each round adds N downloads of S KiB from the stand-in service in one go (all of them may run
// at once), beside M finished items already in the list, and waits until all are filed. A thread
// of the benchmark writes to the same disk all the while, 4 MiB at a time with a flush after each
// (--no-writer leaves it out). The main thread beats every 2 ms; the benchmark prints the longest
// time between two beats less those 2 ms (the longest stall), how many stalls were longer than
// 50 ms, the 99th percentile, and the writes of the list in the round. The service's folders and
// settings are in a temporary folder under the current one (on the disk, not in memory).

#include "StandInService.h"

#include "Models/Software.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Downloads/DownloadService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool post(const QUrl &url, const QJsonObject &body) {
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = nam.post(request, QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError;
}

// Writes 4 MiB at a time to a file of its own, each followed by fdatasync, until stopped; the
// file starts over at 256 MiB.
class DiskWriter {
public:
    explicit DiskWriter(const QString &path)
        : m_path(QFile::encodeName(path)) {
        m_thread = std::thread([this] { run(); });
    }
    ~DiskWriter() {
        m_stop = true;
        m_thread.join();
        ::unlink(m_path.constData());
    }
    qint64 writtenMiB() const { return m_written / (1024 * 1024); }

private:
    void run() {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        std::vector<char> block(4 << 20, 'w');
        qint64 at = 0;
        while (!m_stop) {
            if (::pwrite(fd, block.data(), block.size(), at) != ssize_t(block.size()))
                break;
            ::fdatasync(fd);
            m_written += qint64(block.size());
            at = (at + qint64(block.size())) % (qint64(256) << 20);
        }
        ::close(fd);
    }

    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_written{0};
    std::thread m_thread;
};

QJsonObject finishedRecord(int i, const QString &folder) {
    return {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
            {"slug", QStringLiteral("done-%1").arg(i)},
            {"title", QStringLiteral("برنامه‌ی %1").arg(i)},
            {"version", "1.0"},
            {"postType", "apps"},
            {"localPath", QStringLiteral("%1/Applications/done-%2.dmg").arg(folder).arg(i)},
            {"sourceURLString", QStringLiteral("https://dl.example/done-%1.dmg?sig=abcdef").arg(i)},
            {"versionId", i},
            {"progress", 1},
            {"totalBytes", 123456789},
            {"receivedBytes", 123456789},
            {"stateRaw", "completed"},
            {"createdAt", 700000000.0 + i},
            {"etag", QStringLiteral("\"done/%1-r0\"").arg(i)},
            {"finishedAt", 700000100.0 + i}};
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int downloads = 20;
    int finished = 200;
    qint64 sizeKiB = 4096;
    int rounds = 3;
    bool writer = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--downloads" && i + 1 < args.size())
            downloads = args[++i].toInt();
        else if (args[i] == "--finished" && i + 1 < args.size())
            finished = args[++i].toInt();
        else if (args[i] == "--size-kib" && i + 1 < args.size())
            sizeKiB = args[++i].toLongLong();
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == "--no-writer")
            writer = false;
    }

    StandInService standIn;
    if (!standIn.start()) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    const QString base = standIn.baseUrlString();

    QTemporaryDir dir(QDir::currentPath() + "/bench-download-start-XXXXXX");
    std::printf("%d downloads of %lld KiB started at once beside %d finished items; disk writer %s\n",
                downloads, sizeKiB, finished, writer ? "on (4 MiB + fdatasync, in a loop)" : "off");
    std::printf("round  seconds  list-writes  longest-stall-ms  stalls>50ms  p99-stall-ms  writer-MiB\n");

    int worst = 0;
    for (int round = 1; round <= rounds; ++round) {
        const QString folder = dir.filePath(QStringLiteral("round-%1").arg(round));
        QDir().mkpath(folder);
        for (int i = 0; i < downloads; ++i) {
            if (!post(QUrl(base + "/__control/files"),
                      {{"slug", QStringLiteral("start-%1-%2").arg(round).arg(i)},
                       {"versionId", 1},
                       {"size", sizeKiB * 1024}})) {
                std::fprintf(stderr, "could not describe a file\n");
                return 1;
            }
        }
        UserDefaults defaults(folder + "/settings.ini");
        QJsonArray stored;
        for (int i = 0; i < finished; ++i)
            stored.append(finishedRecord(i, folder + "/downloads"));
        defaults.setValue("reveziz.downloads.v2",
                          QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
        defaults.sync();

        DownloadService::Dependencies deps;
        deps.defaults = &defaults;
        deps.partialsRoot = folder + "/partials";
        deps.downloadsFolder = folder + "/downloads";
        deps.sweepOrphanPartials = false;
        auto service = std::make_unique<DownloadService>(deps);
        service->setMaxConcurrentDownloads(downloads);

        std::unique_ptr<DiskWriter> disk;
        if (writer) {
            disk = std::make_unique<DiskWriter>(folder + "/busy.bin");
            // The disk is busy before the downloads start.
            QEventLoop settle;
            QTimer::singleShot(500, &settle, &QEventLoop::quit);
            settle.exec();
        }

        int writes = 0;
        QObject::connect(&defaults, &UserDefaults::changed, &defaults, [&](const QString &key) {
            if (key == "reveziz.downloads.v2")
                ++writes;
        });
        std::vector<qint64> stalls;
        QElapsedTimer beat;
        QTimer heart;
        heart.setTimerType(Qt::PreciseTimer);
        heart.setInterval(2);
        QObject::connect(&heart, &QTimer::timeout,
                         [&] { stalls.push_back(std::max<qint64>(0, beat.restart() - 2)); });

        QEventLoop loop;
        auto allDone = [&] {
            return std::all_of(service->tasks().cbegin(), service->tasks().cend(), [](const DownloadItem &i) {
                return !i.state.isQueued() && !i.state.isDownloading();
            });
        };
        QObject::connect(service.get(), &DownloadService::tasksChanged, &loop, [&] {
            if (allDone())
                loop.quit();
        });
        QElapsedTimer took;
        took.start();
        beat.start();
        heart.start();
        for (int i = 0; i < downloads; ++i) {
            const QString slug = QStringLiteral("start-%1-%2").arg(round).arg(i);
            SoftwareItem software;
            software.slug = slug;
            software.title = slug;
            software.version = QStringLiteral("1.0");
            software.postType = QStringLiteral("apps");
            service->startDirect(software, QUrl(QStringLiteral("%1/files/%2/1/%2.dmg").arg(base, slug)), 1);
        }
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        loop.exec();
        heart.stop();
        const double seconds = double(took.elapsed()) / 1000.0;
        int completed = 0;
        for (const DownloadItem &item : service->tasks())
            completed += item.state.isCompleted() && item.localURL && !item.slug.startsWith("done-") ? 1 : 0;
        const qint64 writtenMiB = disk ? disk->writtenMiB() : 0;
        disk.reset();
        service.reset();

        std::sort(stalls.begin(), stalls.end());
        const qint64 longest = stalls.empty() ? 0 : stalls.back();
        const qint64 over50 = std::count_if(stalls.cbegin(), stalls.cend(), [](qint64 s) { return s > 50; });
        const qint64 p99 = stalls.empty() ? 0 : stalls[std::min(stalls.size() - 1, stalls.size() * 99 / 100)];
        std::printf("%5d  %7.2f  %11d  %16lld  %11lld  %12lld  %10lld%s\n", round, seconds, writes, longest,
                    over50, p99, writtenMiB, completed == downloads ? "" : "  (not all completed)");
        std::fflush(stdout);
        worst = std::max<int>(worst, int(longest));
    }
    std::printf("longest main-thread stall of all rounds: %d ms\n", worst);
    return 0;
}
