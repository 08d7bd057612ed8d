// Download throughput: a large file from the stand-in service on loopback, fetched by a process
// that runs DownloadService and by curl, each timed as a whole process (start to exit).
//
//   reveziz_bench_download [--size-mib N] [--rounds R] [--load N] [--url URL]
//
// The two sides take turns at going first (odd rounds curl, even rounds DownloadService), so
// neither always meets a warm or a cold page cache. For each side the benchmark prints the wall
// time, the processor time (user + system) and the peak resident memory of its processes, as the
// kernel counted them when they ended, and beside them the wall-time and processor-time ratios.
// Each program is started through a small launcher (MeasuredLaunch.cpp) that takes these counts
// for it, so that its peak memory is its own and not this process's.
// Both sides end with the file's data on the disk: DownloadService flushes the finished file
// before it calls it finished, and curl is followed by `sync -d` on its file (the curl side's
// figures are those of both processes, its memory the larger peak).
//
// The disk's own limit is measured in the same rounds: `dd if=/dev/zero bs=1M conv=fdatasync`
// writes a file of the same size into the same folder, and DownloadService's wall time is also
// given as a ratio to it. A download can at best overlap its reading from the network with its
// writing to the disk, so near 1 it is as fast as the disk allows.
//
// --load N keeps N processes spinning on the processor meanwhile (a loaded machine); --url
// fetches from another server (nginx, say) instead of the stand-in service, whose file must then
// be --size-mib large.
//
// The DownloadService side is a program of its own (DownloadFetch.cpp), built on the download
// manager's library alone, so that its memory is the download manager's and not Qt Quick's.

#include "StandInService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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

// --- The driver ----------------------------------------------------------------------------------

struct Run {
    bool ok = false;
    double wall = 0;   // seconds, from start to exit
    double cpu = 0;    // seconds of user and system time of the process
    long peakKiB = 0;  // its peak resident memory
    QByteArray output; // its standard output
};

// Runs a program to its end through the launcher (MeasuredLaunch.cpp) and takes the program's own
// counts from it. Started straight from this process, the program's peak memory would begin at
// this process's (the kernel keeps the high-water mark across exec), and the benchmark is far
// larger than the fetching side.
Run runProcess(const QString &program, const QStringList &arguments, const QString &outputFile) {
    const QString reportFile = outputFile + ".rusage";
    QFile::remove(reportFile);
    std::vector<QByteArray> storage;
    storage.push_back(QByteArrayLiteral(REVEZIZ_BENCH_LAUNCH_PROGRAM));
    storage.push_back(QFile::encodeName(reportFile));
    storage.push_back(QFile::encodeName(program));
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(outputFile);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    Run run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    QFile report(reportFile);
    if (!report.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s left no counts\n", qPrintable(program));
        return run;
    }
    int code = -1;
    long long wallNs = 0, cpuUs = 0;
    long peakKiB = 0;
    if (std::sscanf(report.readAll().constData(), "status %d wall-ns %lld cpu-us %lld peak-kib %ld", &code,
                    &wallNs, &cpuUs, &peakKiB) != 4) {
        std::fprintf(stderr, "%s: unreadable counts\n", qPrintable(program));
        return run;
    }
    run.wall = double(wallNs) / 1e9;
    run.cpu = double(cpuUs) / 1e6;
    run.peakKiB = peakKiB;
    run.ok = code == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    QFile f(outputFile);
    if (f.open(QIODevice::ReadOnly))
        run.output = f.readAll();
    return run;
}

// N processes that spin until stopped: the load of a busy machine.
class Load {
public:
    explicit Load(int processes) {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long x = 0;
                for (;;)
                    x = x + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~Load() {
        for (pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> m_pids;
};

// The first three fields of /proc/loadavg.
QByteArray loadAverage() {
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    return f.readAll().split(' ').mid(0, 3).join(' ');
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Side {
    QList<double> wall, cpu, peakMiB;
    void add(const Run &r) {
        wall.append(r.wall);
        cpu.append(r.cpu);
        peakMiB.append(r.peakKiB / 1024.0);
    }
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    qint64 sizeMiB = 1024;
    int rounds = 3;
    int load = 0;
    QString external;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--size-mib")
            sizeMiB = args[++i].toLongLong();
        else if (args[i] == "--rounds")
            rounds = args[++i].toInt();
        else if (args[i] == "--load")
            load = args[++i].toInt();
        else if (args[i] == "--url")
            external = args[++i];
    }

    const qint64 size = sizeMiB * 1024 * 1024;
    StandInService standIn;
    QUrl url(external);
    if (external.isEmpty()) {
        if (!standIn.start()) {
            std::fprintf(stderr, "the stand-in service did not start\n");
            return 1;
        }
        const QString base = standIn.baseUrlString();
        if (!post(QUrl(base + "/__control/files"), {{"slug", "bench"}, {"versionId", 1}, {"size", size}})) {
            std::fprintf(stderr, "could not describe the file\n");
            return 1;
        }
        url = QUrl(base + "/files/bench/1/bench.bin");
    }

    QTemporaryDir dir(QDir::currentPath() + "/bench-download-XXXXXX");
    const QString fetcher = QStringLiteral(REVEZIZ_BENCH_FETCH_PROGRAM);
    auto runCurl = [&] {
        const QString target = dir.filePath("curl.bin");
        Run r = runProcess("curl", {"-s", "-f", "-o", target, url.toString()}, dir.filePath("curl.out"));
        const Run flush = runProcess("sync", {"-d", target}, dir.filePath("sync.out"));
        r.ok = r.ok && flush.ok && QFile(target).size() == size;
        r.wall += flush.wall;
        r.cpu += flush.cpu;
        r.peakKiB = std::max(r.peakKiB, flush.peakKiB);
        QFile::remove(target);
        return r;
    };
    auto runDd = [&] {
        const QString target = dir.filePath("dd.bin");
        Run r = runProcess("dd",
                           {"if=/dev/zero", "of=" + target, "bs=1M", "count=" + QString::number(sizeMiB),
                            "conv=fdatasync", "status=none"},
                           dir.filePath("dd.out"));
        r.ok = r.ok && QFile(target).size() == size;
        QFile::remove(target);
        return r;
    };
    auto runOurs = [&] {
        Run r = runProcess(fetcher, {url.toString(), dir.path()}, dir.filePath("ours.out"));
        r.ok = r.ok && r.output.startsWith("bytes " + QByteArray::number(size) + " ");
        // The finished file is removed once the process is timed, like the other sides' files.
        const QList<QByteArray> lines = r.output.trimmed().split('\n');
        if (lines.size() >= 2)
            QFile::remove(QFile::decodeName(lines.last()));
        return r;
    };

    std::printf("file: %lld MiB from %s; each side a process of its own, timed from start to exit\n", sizeMiB,
                qPrintable(url.toString()));
    std::printf("both sides flush the file to the disk: DownloadService itself, curl through `sync -d`\n");
    std::printf("the disk: `dd if=/dev/zero bs=1M conv=fdatasync` of the same size in the same folder\n");
    std::printf("load: %d spinning processes; load average at the start: %s\n", load,
                loadAverage().constData());
    const Load busy(load);
    Side curl, ours, disk;
    QList<double> ratios, cpuRatios, diskRatios;
    for (int round = 1; round <= rounds; ++round) {
        const bool curlFirst = round % 2 == 1;
        Run c, o, d;
        // The disk's turn goes round too: first, between the two, last.
        if (round % 3 == 1)
            d = runDd();
        if (curlFirst) {
            c = runCurl();
            if (round % 3 == 2)
                d = runDd();
            o = runOurs();
        } else {
            o = runOurs();
            if (round % 3 == 2)
                d = runDd();
            c = runCurl();
        }
        if (round % 3 == 0)
            d = runDd();
        if (!c.ok || !o.ok || !d.ok) {
            std::fprintf(stderr, "round %d: incomplete run (curl %s, DownloadService %s, dd %s)\n", round,
                         c.ok ? "ok" : "failed", o.ok ? "ok" : "failed", d.ok ? "ok" : "failed");
            standIn.stop();
            return 1;
        }
        const double mib = double(sizeMiB);
        std::printf("round %d (%s first): curl + sync %.2f s wall (%.0f MiB/s), cpu %.2f s, peak %.1f MiB | "
                    "DownloadService %.2f s wall (%.0f MiB/s), cpu %.2f s, peak %.1f MiB, %s | "
                    "wall ratio DownloadService/curl %.3f, cpu ratio %.2f\n",
                    round, curlFirst ? "curl" : "DownloadService", c.wall, mib / c.wall, c.cpu,
                    c.peakKiB / 1024.0, o.wall, mib / o.wall, o.cpu, o.peakKiB / 1024.0,
                    o.output.trimmed().split('\n').constFirst().constData(), o.wall / c.wall, o.cpu / c.cpu);
        std::printf("        dd %.2f s wall (%.0f MiB/s) | wall ratio DownloadService/dd %.3f\n", d.wall,
                    mib / d.wall, o.wall / d.wall);
        curl.add(c);
        ours.add(o);
        disk.add(d);
        ratios.append(o.wall / c.wall);
        cpuRatios.append(o.cpu / c.cpu);
        diskRatios.append(o.wall / d.wall);
    }
    std::printf("median: curl + sync %.2f s wall, cpu %.2f s, peak %.1f MiB | DownloadService %.2f s wall, "
                "cpu %.2f s, "
                "peak %.1f MiB | wall ratio %.3f (best %.3f, worst %.3f), cpu ratio %.2f\n",
                median(curl.wall), median(curl.cpu), median(curl.peakMiB), median(ours.wall),
                median(ours.cpu), median(ours.peakMiB), median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), median(cpuRatios));
    std::printf("median: dd %.2f s wall | wall ratio DownloadService/dd %.3f (best %.3f, worst %.3f)\n",
                median(disk.wall), median(diskRatios),
                *std::min_element(diskRatios.begin(), diskRatios.end()),
                *std::max_element(diskRatios.begin(), diskRatios.end()));
    std::printf("load average at the end: %s\n", loadAverage().constData());
    if (standIn.isRunning())
        standIn.stop();
    return 0;
}
