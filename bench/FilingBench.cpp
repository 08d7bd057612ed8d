// The main thread while a large finished file is filed onto another file system than its partial
// file: a downloads folder on a second disk, a partition or a network home. A rename cannot move
// the file there, so it is copied.
//
//   reveziz_bench_filing FOLDER [--size-mib N] [--rounds R]
//
// FOLDER is where the downloads folder is made (a folder of its own in it, removed afterwards); it
// should be on another file system than the current folder, where the partial files are (a tmpfs:
// `mount -t tmpfs -o size=3G none /mnt/other`, or a loop-mounted image). Each round downloads one
// file of N MiB (2048 unless told) from the stand-in service and waits until it is filed. The main
// thread beats every 2 ms; the benchmark prints, for the transfer and for the filing (from the last
// byte to the item completed) apart, the longest time between two beats less those 2 ms (the
// longest stall) and how many stalls were longer than 50 ms, with the filing's length and the load
// averages before and after. Then it beats as long again with nothing to do: the stalls a loaded
// machine gives any main thread by itself, to hold the filing's against.

#include "StandInService.h"

#include "Models/Software.h"
#include "Platform/Storage/FileSync.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Downloads/DownloadService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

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

QByteArray loadAverages() {
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() >= 3 ? fields[0] + " " + fields[1] + " " + fields[2] : QByteArray("?");
}

struct Stalls {
    std::vector<qint64> gaps;
    qint64 longest() const { return gaps.empty() ? 0 : *std::max_element(gaps.cbegin(), gaps.cend()); }
    qint64 over(qint64 ms) const {
        return std::count_if(gaps.cbegin(), gaps.cend(), [ms](qint64 s) { return s > ms; });
    }
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString target;
    qint64 sizeMiB = 2048;
    int rounds = 3;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--size-mib" && i + 1 < args.size())
            sizeMiB = args[++i].toLongLong();
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (!args[i].startsWith("--"))
            target = args[i];
    }
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        std::fprintf(stderr, "usage: reveziz_bench_filing FOLDER [--size-mib N] [--rounds R]\n"
                             "FOLDER: a folder on another file system than the current one\n");
        return 2;
    }

    StandInService standIn;
    if (!standIn.start()) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    const QString base = standIn.baseUrlString();

    QTemporaryDir here(QDir::currentPath() + "/bench-filing-XXXXXX");
    QTemporaryDir there(QDir(target).filePath("bench-filing-XXXXXX"));
    if (!here.isValid() || !there.isValid()) {
        std::fprintf(stderr, "could not make the folders\n");
        return 1;
    }
    const bool other = !FileSync::sameFileSystem(here.path(), there.path());
    std::printf("%lld MiB filed from %s into %s (%s)\n", sizeMiB, qPrintable(here.path()),
                qPrintable(there.path()),
                other ? "another file system" : "THE SAME FILE SYSTEM: a rename, no copy");
    std::printf("round  transfer-s  transfer-longest-stall-ms  filing-s  filing-longest-stall-ms  "
                "filing-stalls>50ms  idle-longest-stall-ms  idle-stalls>50ms  load-before  load-after\n");

    qint64 worst = 0;
    for (int round = 1; round <= rounds; ++round) {
        const QString slug = QStringLiteral("filing-%1").arg(round);
        if (!post(QUrl(base + "/__control/files"),
                  {{"slug", slug}, {"versionId", 1}, {"size", sizeMiB << 20}})) {
            std::fprintf(stderr, "could not describe a file\n");
            return 1;
        }
        const QString folder = here.filePath(QStringLiteral("round-%1").arg(round));
        QDir().mkpath(folder);
        UserDefaults defaults(folder + "/settings.ini");
        DownloadService::Dependencies deps;
        deps.defaults = &defaults;
        deps.partialsRoot = folder + "/partials";
        deps.downloadsFolder = there.filePath(QStringLiteral("round-%1").arg(round));
        deps.sweepOrphanPartials = false;
        auto service = std::make_unique<DownloadService>(deps);
        const QByteArray loadBefore = loadAverages();

        Stalls transfer;
        Stalls filing;
        bool whole = false;
        QElapsedTimer beat;
        QTimer heart;
        heart.setTimerType(Qt::PreciseTimer);
        heart.setInterval(2);
        QObject::connect(&heart, &QTimer::timeout, [&] {
            (whole ? filing : transfer).gaps.push_back(std::max<qint64>(0, beat.restart() - 2));
        });

        SoftwareItem software;
        software.slug = slug;
        software.title = slug;
        software.version = QStringLiteral("1.0");
        software.postType = QStringLiteral("apps");
        QElapsedTimer took;
        QElapsedTimer filingTook;
        QEventLoop loop;
        QObject::connect(service.get(), &DownloadService::itemChanged, &loop, [&] {
            const DownloadItem &item = service->tasks().front();
            if (!whole && item.totalBytes > 0 && item.receivedBytes == item.totalBytes) {
                whole = true;
                filingTook.start();
            }
            if (!item.state.isQueued() && !item.state.isDownloading())
                loop.quit();
        });
        QObject::connect(service.get(), &DownloadService::tasksChanged, &loop, [&] {
            const DownloadItem &item = service->tasks().front();
            if (!item.state.isQueued() && !item.state.isDownloading())
                loop.quit();
        });
        took.start();
        beat.start();
        heart.start();
        service->startDirect(software, QUrl(QStringLiteral("%1/files/%2/1/%2.dmg").arg(base, slug)), 1);
        QTimer::singleShot(900000, &loop, &QEventLoop::quit);
        loop.exec();
        heart.stop();
        const DownloadItem done = service->tasks().front();
        const double filingSeconds = whole ? double(filingTook.elapsed()) / 1000.0 : 0;
        const double transferSeconds = double(took.elapsed()) / 1000.0 - filingSeconds;
        service.reset();
        if (done.localURL)
            QFile::remove(done.localURL->toLocalFile());

        // As long again with nothing to do.
        Stalls idle;
        QObject::disconnect(&heart, nullptr, nullptr, nullptr);
        QObject::connect(&heart, &QTimer::timeout,
                         [&] { idle.gaps.push_back(std::max<qint64>(0, beat.restart() - 2)); });
        QEventLoop rest;
        QTimer::singleShot(std::max<qint64>(1000, qint64(filingSeconds * 1000)), &rest, &QEventLoop::quit);
        beat.restart();
        heart.start();
        rest.exec();
        heart.stop();
        const QByteArray loadAfter = loadAverages();

        std::printf("%5d  %10.2f  %25lld  %8.2f  %23lld  %18lld  %21lld  %16lld  %11s  %10s%s\n", round,
                    transferSeconds, transfer.longest(), filingSeconds, filing.longest(), filing.over(50),
                    idle.longest(), idle.over(50), loadBefore.constData(), loadAfter.constData(),
                    done.state.isCompleted() ? ""
                                             : qPrintable("  (not completed: " + done.state.message() + ")"));
        std::fflush(stdout);
        worst = std::max(worst, filing.longest());
    }
    std::printf("longest main-thread stall while filing, of all rounds: %lld ms\n", worst);
    return 0;
}
