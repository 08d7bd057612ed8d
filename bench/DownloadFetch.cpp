// The DownloadService side of the download benchmark (DownloadBench.cpp), a program of its own
// built on the download manager's library alone:
//
//   reveziz_bench_download_fetch URL FOLDER [--threads]
//
// downloads URL into FOLDER through DownloadService, then prints "bytes N changes C" and the
// finished file's path on the last line, and exits with status 0 when the download completed.
// The file stays: removing a large file takes the file system a while, and the benchmark removes
// it after the process is timed, as it does curl's and dd's.
//
// --threads also counts how often each thread of the process was woken while the body came in,
// from the first counts the main thread was handed to the last (the process's start, the final
// flush and the filing are left out): "window-s S", the process's processor time before, in and
// after the window ("cpu-ms BEFORE IN AFTER"), and one "thread NAME WAKE-UPS CPU-MS" line per
// thread, NAME "main" for the main thread, WAKE-UPS its voluntary context switches in the window
// (each one a wait the thread was woken from) and CPU-MS its processor time there. A thread that
// ended before the window closed is not listed.

#include "Models/Software.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Downloads/DownloadService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>

#include <cstdio>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace {

struct ThreadCount {
    QByteArray name;
    qint64 wakeUps = 0;
    qint64 cpuNs = 0;
};

// The processor time of this process so far, all its threads, ended ones too.
qint64 processCpuNs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000LL +
           (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000LL;
}

// The voluntary context switches and the processor time of every thread of this process, by
// thread id.
QMap<qint64, ThreadCount> threadWakeUps() {
    QMap<qint64, ThreadCount> counts;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + "/" + tid + "/comm");
        QFile status(tasks + "/" + tid + "/status");
        QFile schedstat(tasks + "/" + tid + "/schedstat");
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly) ||
            !schedstat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        ThreadCount count;
        count.name =
            tid.toLongLong() == getpid() ? QByteArray("main") : comm.readAll().trimmed().replace(' ', '_');
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                count.wakeUps = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        count.cpuNs = schedstat.readAll().split(' ').constFirst().toLongLong(); // time run, ns
        counts.insert(tid.toLongLong(), count);
    }
    return counts;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool countThreads = args.size() == 4 && args[3] == QLatin1String("--threads");
    if (args.size() != 3 && !countThreads) {
        std::fprintf(stderr, "usage: %s URL FOLDER [--threads]\n", argv[0]);
        return 2;
    }
    const QUrl url(args[1]);
    const QString folder = args[2];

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

    QEventLoop loop;
    qint64 changes = 0;
    // The window of --threads: from the first counts handed to the main thread to the last.
    std::optional<QMap<qint64, ThreadCount>> atFirstBytes, atLastBytes;
    QElapsedTimer window;
    qint64 windowNs = 0, cpuAtFirstBytes = 0, cpuAtLastBytes = 0;
    QObject::connect(&service, &DownloadService::itemChanged, &loop, [&] {
        ++changes;
        if (!countThreads || service.tasks().isEmpty())
            return;
        const DownloadItem &item = service.tasks().front();
        if (!atFirstBytes && item.receivedBytes > 0) {
            cpuAtFirstBytes = processCpuNs();
            atFirstBytes = threadWakeUps();
            window.start();
        } else if (atFirstBytes && !atLastBytes && item.totalBytes > 0 &&
                   item.receivedBytes >= item.totalBytes) {
            windowNs = window.nsecsElapsed();
            atLastBytes = threadWakeUps();
            cpuAtLastBytes = processCpuNs();
        }
    });
    QObject::connect(&service, &DownloadService::tasksChanged, &loop, [&] {
        const auto &items = service.tasks();
        if (!items.isEmpty() && !items.front().state.isDownloading() && !items.front().state.isQueued())
            loop.quit();
    });
    service.startDirect(software, url, 1);
    loop.exec();
    const DownloadItem item = service.tasks().front();
    if (!item.state.isCompleted()) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(item.state.message()));
        return 1;
    }
    const QString path = item.localURL->toLocalFile();
    std::printf("bytes %lld changes %lld\n", QFile(path).size(), changes);
    if (atFirstBytes && atLastBytes) {
        std::printf("window-s %.3f\n", double(windowNs) / 1e9);
        std::printf("cpu-ms %.0f %.0f %.0f\n", double(cpuAtFirstBytes) / 1e6,
                    double(cpuAtLastBytes - cpuAtFirstBytes) / 1e6,
                    double(processCpuNs() - cpuAtLastBytes) / 1e6);
        for (auto it = atLastBytes->cbegin(); it != atLastBytes->cend(); ++it) {
            const ThreadCount before = atFirstBytes->value(it.key());
            std::printf("thread %s %lld %.0f\n", it->name.constData(), it->wakeUps - before.wakeUps,
                        double(it->cpuNs - before.cpuNs) / 1e6);
        }
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
