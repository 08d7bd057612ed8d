// Download throughput: a large file from the stand-in service on loopback, once through
// DownloadService and once with curl, and the memory our process needed meanwhile.
//
//   reveziz_bench_download [--size-mib N] [--rounds R]
//
// Prints each round, then the best throughput of each side, their ratio and the peak resident
// memory of this process while DownloadService ran.

#include "Models/Software.h"
#include "Platform/UserDefaults.h"
#include "Services/Downloads/DownloadService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

namespace {

qint64 statusField(const char *name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(name)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts.at(1).toLongLong() : -1; // kB
        }
    }
    return -1;
}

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

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Round {
    double seconds = 0;
    qint64 bytes = 0;
    qint64 changes = 0; // item changes published (one per chunk written)
    double cpu = 0;     // processor seconds spent by the downloading process
    double mibPerSecond() const { return seconds > 0 ? bytes / seconds / (1024.0 * 1024.0) : 0; }
};

Round withCurl(const QUrl &url, const QString &target) {
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {"-s", "-f", "-o", target, url.toString()});
    curl.waitForFinished(-1);
    Round r;
    r.seconds = timer.nsecsElapsed() / 1e9;
    r.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    r.bytes = curl.exitCode() == 0 ? QFile(target).size() : 0;
    QFile::remove(target);
    return r;
}

Round withService(const QUrl &url, const QString &folder, qint64 &peakRssKb, qint64 &baselineRssKb) {
    UserDefaults defaults(folder + "/bench.ini");
    DownloadService::Dependencies deps;
    deps.defaults = &defaults;
    deps.partialsRoot = folder + "/partials";
    deps.downloadsFolder = folder + "/downloads";
    deps.sweepOrphanPartials = false;
    DownloadService service(deps);

    SoftwareItem software;
    software.slug = QStringLiteral("bench");
    software.title = QStringLiteral("Bench");
    software.version = QString::number(QDateTime::currentMSecsSinceEpoch());
    software.postType = QStringLiteral("apps");

    baselineRssKb = statusField("VmRSS:");
    peakRssKb = baselineRssKb;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { peakRssKb = std::max(peakRssKb, statusField("VmRSS:")); });
    sampler.start(20);

    QEventLoop loop;
    qint64 changes = 0;
    QObject::connect(&service, &DownloadService::itemChanged, &loop, [&] { ++changes; });
    QObject::connect(&service, &DownloadService::tasksChanged, &loop, [&] {
        const auto &items = service.tasks();
        if (!items.isEmpty() && !items.front().state.isDownloading() && !items.front().state.isQueued())
            loop.quit();
    });
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    service.startDirect(software, url, 1);
    loop.exec();
    Round r;
    r.seconds = timer.nsecsElapsed() / 1e9;
    r.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    r.changes = changes;
    sampler.stop();
    peakRssKb = std::max(peakRssKb, statusField("VmRSS:"));
    const DownloadItem item = service.tasks().front();
    if (item.state.isCompleted()) {
        r.bytes = QFile(item.localURL->toLocalFile()).size();
        QFile::remove(item.localURL->toLocalFile());
    } else {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(item.state.message()));
    }
    return r;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    qint64 sizeMiB = 1024;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--size-mib")
            sizeMiB = args[++i].toLongLong();
        else if (args[i] == "--rounds")
            rounds = args[++i].toInt();
    }

    QProcess standIn;
    standIn.start(QStringLiteral(REVEZIZ_STANDIN_PROGRAM), {"--port", "0"});
    int port = 0;
    QByteArray out;
    while (port == 0 && standIn.waitForReadyRead(10000)) {
        out += standIn.readAllStandardOutput();
        const int at = out.indexOf("READY ");
        const int end = out.indexOf('\n', at);
        if (at >= 0 && end > at)
            port = out.mid(at + 6, end - at - 6).trimmed().toInt();
    }
    if (port <= 0) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const qint64 size = sizeMiB * 1024 * 1024;
    if (!post(QUrl(base + "/__control/files"), {{"slug", "bench"}, {"versionId", 1}, {"size", size}})) {
        std::fprintf(stderr, "could not describe the file\n");
        return 1;
    }
    const QUrl url(base + "/files/bench/1/bench.bin");

    QTemporaryDir dir(QDir::currentPath() + "/bench-download-XXXXXX");
    Round bestCurl, bestOurs;
    QList<double> curlRates, ourRates;
    qint64 peakRss = 0, baselineRss = 0;
    std::printf("file: %lld MiB from %s\n", sizeMiB, qPrintable(url.toString()));
    for (int round = 1; round <= rounds; ++round) {
        const Round c = withCurl(url, dir.filePath("curl.bin"));
        qint64 peak = 0, baseline = 0;
        const Round o = withService(url, dir.path(), peak, baseline);
        std::printf(
            "round %d: curl %.1f MiB/s (%.2f s, cpu %.2f s), DownloadService %.1f MiB/s (%.2f s, cpu %.2f s, "
            "%lld item changes), RSS %lld -> %lld kB\n",
            round, c.mibPerSecond(), c.seconds, c.cpu, o.mibPerSecond(), o.seconds, o.cpu, o.changes,
            baseline, peak);
        if (c.bytes != size || o.bytes != size) {
            std::fprintf(stderr, "incomplete download (curl %lld, ours %lld bytes)\n", c.bytes, o.bytes);
            return 1;
        }
        curlRates.append(c.mibPerSecond());
        ourRates.append(o.mibPerSecond());
        if (c.mibPerSecond() > bestCurl.mibPerSecond())
            bestCurl = c;
        if (o.mibPerSecond() > bestOurs.mibPerSecond())
            bestOurs = o;
        peakRss = std::max(peakRss, peak);
        baselineRss = baseline;
    }
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::printf("best: curl %.1f MiB/s, DownloadService %.1f MiB/s, ratio %.3f\n", bestCurl.mibPerSecond(),
                bestOurs.mibPerSecond(), bestOurs.mibPerSecond() / bestCurl.mibPerSecond());
    std::printf("median: curl %.1f MiB/s, DownloadService %.1f MiB/s, ratio %.3f\n", median(curlRates),
                median(ourRates), median(ourRates) / median(curlRates));
    std::printf("peak RSS while downloading: %lld kB (%lld kB before the first download); VmHWM %lld kB\n",
                peakRss, baselineRss, statusField("VmHWM:"));
    standIn.terminate();
    standIn.waitForFinished(3000);
    return 0;
}
