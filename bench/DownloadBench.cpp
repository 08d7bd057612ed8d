// Download throughput: a large file from the stand-in service on loopback, fetched by a process
// that runs DownloadService and by curl, each timed as a whole process (start to exit).
//
//   reveziz_bench_download [--size-mib N] [--rounds R] [--load N] [--url URL]
//   reveziz_bench_download --rate MIB-PER-S [--server nginx|standin] [--size-mib N] [--rounds R]
//   either with [--fetcher PROGRAM]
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
//
// --rate measures a slow download instead (200 MiB unless --size-mib says otherwise): a server that
// sends at most that many MiB a second itself, on loopback, and the processor time and the
// wake-ups (voluntary context switches) each side spends on the same file at the same pace. The
// server is nginx with `limit_rate` (started by the benchmark on a free port, with Debian's
// `sendfile on`), or with --server standin (or without nginx installed) the stand-in service's
// throttled file (20 writes a second). curl's side is again curl followed by `sync -d`. Beside the
// totals it gives how often each of DownloadService's threads was woken a second while the body
// came in, the main thread's among them.
//
// --fetcher runs another build's fetching program in place of this build's (a copy of it kept from
// before a change, say), so that two builds meet the same machine in the same hour.

#include "StandInService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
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

// Starts the stand-in service with a file of `size` bytes to download: the file's address, or
// none (said on stderr) when the service did not start or take the file.
std::optional<QUrl> standInFile(StandInService &standIn, qint64 size) {
    if (!standIn.start()) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return std::nullopt;
    }
    const QString base = standIn.baseUrlString();
    if (!post(QUrl(base + "/__control/files"), {{"slug", "bench"}, {"versionId", 1}, {"size", size}})) {
        std::fprintf(stderr, "could not describe the file\n");
        return std::nullopt;
    }
    return QUrl(base + "/files/bench/1/bench.bin");
}

// --- The driver ----------------------------------------------------------------------------------

struct Run {
    bool ok = false;
    double wall = 0;   // seconds, from start to exit
    double cpu = 0;    // seconds of user and system time of the process
    long peakKiB = 0;  // its peak resident memory
    long wakeUps = 0;  // its threads' voluntary context switches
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
    long peakKiB = 0, wakeUps = 0, forced = 0;
    if (std::sscanf(report.readAll().constData(),
                    "status %d wall-ns %lld cpu-us %lld peak-kib %ld vcs %ld ivcs %ld", &code, &wallNs,
                    &cpuUs, &peakKiB, &wakeUps, &forced) != 6) {
        std::fprintf(stderr, "%s: unreadable counts\n", qPrintable(program));
        return run;
    }
    run.wall = double(wallNs) / 1e9;
    run.cpu = double(cpuUs) / 1e6;
    run.peakKiB = peakKiB;
    run.wakeUps = wakeUps;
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

// --- The slow download ---------------------------------------------------------------------------

// A loopback port nobody listens on at the moment.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

// nginx on loopback serving one file at a limited rate, for as long as it lives.
class RateLimitedNginx {
public:
    RateLimitedNginx(const QString &program, const QString &folder, qint64 size, int mibPerSecond)
        : m_folder(folder) {
        QDir().mkpath(folder + "/www");
        QDir().mkpath(folder + "/temp");
        if (!writeFile(folder + "/www/slow.bin", size))
            return;
        m_port = freePort();
        QFile conf(folder + "/nginx.conf");
        if (m_port == 0 || !conf.open(QIODevice::WriteOnly))
            return;
        // Debian's own nginx.conf sends files with sendfile; access logging costs the server only.
        conf.write(QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                  "pid %1/nginx.pid;\nerror_log %1/error.log;\n"
                                  "events { worker_connections 16; }\n"
                                  "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
                                  "  client_body_temp_path %1/temp;\n  proxy_temp_path %1/temp;\n"
                                  "  fastcgi_temp_path %1/temp;\n  uwsgi_temp_path %1/temp;\n"
                                  "  scgi_temp_path %1/temp;\n"
                                  "  server {\n    listen 127.0.0.1:%2;\n    root %1/www;\n"
                                  "    limit_rate %3m;\n  }\n}\n")
                       .arg(folder)
                       .arg(m_port)
                       .arg(mibPerSecond)
                       .toUtf8());
        conf.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A benchmark stopped halfway leaves no server behind.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(program, {"-p", folder, "-c", folder + "/nginx.conf"});
        if (!m_process.waitForStarted(10000))
            return;
        for (int i = 0; i < 200 && !m_ready; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            m_ready = probe.waitForConnected(100);
            if (!m_ready)
                QThread::msleep(50);
        }
    }
    ~RateLimitedNginx() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool isReady() const { return m_ready; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/slow.bin").arg(m_port)); }

private:
    // Bytes that no layer could shorten, written once.
    static bool writeFile(const QString &path, qint64 size) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint64 x = 0x9e3779b97f4a7c15ULL;
        for (qint64 written = 0; written < size; written += block.size()) {
            for (qsizetype i = 0; i + 8 <= block.size(); i += 8) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                std::memcpy(block.data() + i, &x, 8);
            }
            const qint64 n = std::min<qint64>(block.size(), size - written);
            if (f.write(block.constData(), n) != n)
                return false;
        }
        return true;
    }

    QString m_folder;
    QProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};

// The wake-ups of DownloadService's threads while the body came in, as the fetching side reports
// them (DownloadFetch.cpp, --threads), a second, with each thread's processor time there, and the
// process's processor time before, while and after the body came.
struct ThreadRates {
    double window = 0;
    QMap<QByteArray, double> perSecond; // by thread name, threads of one name added up
    QMap<QByteArray, double> cpuMs;
    double total = 0;
    double cpuBefore = 0, cpuIn = 0, cpuAfter = 0; // ms

    static ThreadRates from(const QByteArray &output) {
        ThreadRates r;
        QMap<QByteArray, qint64> counts;
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 2 && f[0] == "window-s") {
                r.window = f[1].toDouble();
            } else if (f.size() == 4 && f[0] == "cpu-ms") {
                r.cpuBefore = f[1].toDouble();
                r.cpuIn = f[2].toDouble();
                r.cpuAfter = f[3].toDouble();
            } else if (f.size() == 4 && f[0] == "thread") {
                counts[f[1]] += f[2].toLongLong();
                r.cpuMs[f[1]] += f[3].toDouble();
            }
        }
        if (r.window <= 0)
            return r;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            r.perSecond.insert(it.key(), double(it.value()) / r.window);
            r.total += double(it.value()) / r.window;
        }
        return r;
    }
    QByteArray describe() const {
        QByteArray text;
        for (auto it = perSecond.cbegin(); it != perSecond.cend(); ++it)
            text += it.key() + " " + QByteArray::number(it.value(), 'f', 1) + " (cpu " +
                    QByteArray::number(cpuMs.value(it.key()), 'f', 0) + " ms), ";
        return text + "all " + QByteArray::number(total, 'f', 1);
    }
};

int runSlow(qint64 sizeMiB, int rounds, int mibPerSecond, QString server, const QString &fetcher) {
    const qint64 size = sizeMiB * 1024 * 1024;
    QString nginx = QStandardPaths::findExecutable("nginx");
    if (nginx.isEmpty())
        nginx = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/local/sbin"});
    if (server.isEmpty())
        server = nginx.isEmpty() ? "standin" : "nginx";

    QTemporaryDir dir(QDir::currentPath() + "/bench-download-XXXXXX");
    std::unique_ptr<RateLimitedNginx> limited;
    StandInService standIn;
    QUrl url;
    if (server == "nginx") {
        if (nginx.isEmpty()) {
            std::fprintf(stderr,
                         "nginx is not installed (apt-get install nginx-light), or use --server standin\n");
            return 1;
        }
        limited = std::make_unique<RateLimitedNginx>(nginx, dir.filePath("nginx"), size, mibPerSecond);
        if (!limited->isReady()) {
            std::fprintf(stderr, "nginx did not start (see %s)\n",
                         qPrintable(dir.filePath("nginx/error.log")));
            dir.setAutoRemove(false);
            return 1;
        }
        url = limited->url();
    } else {
        const std::optional<QUrl> file = standInFile(standIn, size);
        if (!file)
            return 1;
        url = *file;
    }
    // The stand-in throttles the answers it is told to, one request at a time.
    auto throttle = [&] {
        if (server != "standin")
            return true;
        Answer a;
        a.options = {{"bytesPerSecond", qint64(mibPerSecond) * 1024 * 1024}};
        return standIn.script("GET /files/*", a);
    };

    auto runCurl = [&] {
        const QString target = dir.filePath("curl.bin");
        Run r = runProcess("curl", {"-s", "-f", "-o", target, url.toString()}, dir.filePath("curl.out"));
        const Run flush = runProcess("sync", {"-d", target}, dir.filePath("sync.out"));
        r.ok = r.ok && flush.ok && QFile(target).size() == size;
        r.wall += flush.wall;
        r.cpu += flush.cpu;
        r.wakeUps += flush.wakeUps;
        QFile::remove(target);
        return r;
    };
    auto runOurs = [&] {
        Run r = runProcess(fetcher, {url.toString(), dir.path(), "--threads"}, dir.filePath("ours.out"));
        r.ok = r.ok && r.output.startsWith("bytes " + QByteArray::number(size) + " ");
        const QList<QByteArray> lines = r.output.trimmed().split('\n');
        if (lines.size() >= 2)
            QFile::remove(QFile::decodeName(lines.last()));
        return r;
    };

    std::printf(
        "slow download: %lld MiB from %s at %d MiB/s (%s limits it); each side a process of its own\n",
        sizeMiB, qPrintable(url.toString()), mibPerSecond, qPrintable(server));
    std::printf("curl's side is curl followed by `sync -d`; wake-ups are voluntary context switches\n");
    std::printf("load average at the start: %s\n", loadAverage().constData());
    QList<double> cpuRatios, wakeRatios, curlCpu, ourCpu, curlWakes, ourWakes, mainRates, allRates;
    for (int round = 1; round <= rounds; ++round) {
        const bool curlFirst = round % 2 == 1;
        Run c, o;
        if (curlFirst) {
            c = throttle() ? runCurl() : Run{};
            o = throttle() ? runOurs() : Run{};
        } else {
            o = throttle() ? runOurs() : Run{};
            c = throttle() ? runCurl() : Run{};
        }
        if (!c.ok || !o.ok) {
            std::fprintf(stderr, "round %d: incomplete run (curl %s, DownloadService %s)\n", round,
                         c.ok ? "ok" : "failed", o.ok ? "ok" : "failed");
            return 1;
        }
        const ThreadRates threads = ThreadRates::from(o.output);
        std::printf(
            "round %d (%s first): curl + sync %.1f s wall, cpu %.2f s, %ld wake-ups | DownloadService "
            "%.1f s wall, cpu %.2f s, %ld wake-ups | cpu ratio %.2f, wake-up ratio %.2f\n",
            round, curlFirst ? "curl" : "DownloadService", c.wall, c.cpu, c.wakeUps, o.wall, o.cpu, o.wakeUps,
            o.cpu / c.cpu, double(o.wakeUps) / double(std::max(1L, c.wakeUps)));
        std::printf("        DownloadService's wake-ups a second over %.1f s of body: %s; curl's %.1f\n",
                    threads.window, threads.describe().constData(), double(c.wakeUps) / c.wall);
        std::printf("        DownloadService's cpu before the body %.0f ms, while it came %.0f ms, after it "
                    "%.0f ms\n",
                    threads.cpuBefore, threads.cpuIn, threads.cpuAfter);
        cpuRatios.append(o.cpu / c.cpu);
        wakeRatios.append(double(o.wakeUps) / double(std::max(1L, c.wakeUps)));
        curlCpu.append(c.cpu);
        ourCpu.append(o.cpu);
        curlWakes.append(double(c.wakeUps));
        ourWakes.append(double(o.wakeUps));
        mainRates.append(threads.perSecond.value("main"));
        allRates.append(threads.total);
    }
    std::printf("median: curl + sync cpu %.2f s, %.0f wake-ups | DownloadService cpu %.2f s, %.0f wake-ups | "
                "cpu ratio %.2f (worst %.2f), wake-up ratio %.2f | DownloadService's main thread %.1f "
                "wake-ups a second, all its threads %.1f\n",
                median(curlCpu), median(curlWakes), median(ourCpu), median(ourWakes), median(cpuRatios),
                *std::max_element(cpuRatios.begin(), cpuRatios.end()), median(wakeRatios), median(mainRates),
                median(allRates));
    std::printf("load average at the end: %s\n", loadAverage().constData());
    if (standIn.isRunning())
        standIn.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    qint64 sizeMiB = 0;
    int rounds = 3;
    int load = 0;
    int rate = 0;
    QString external, server;
    QString fetcher = QStringLiteral(REVEZIZ_BENCH_FETCH_PROGRAM);
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--size-mib")
            sizeMiB = args[++i].toLongLong();
        else if (args[i] == "--rounds")
            rounds = args[++i].toInt();
        else if (args[i] == "--load")
            load = args[++i].toInt();
        else if (args[i] == "--url")
            external = args[++i];
        else if (args[i] == "--rate")
            rate = args[++i].toInt();
        else if (args[i] == "--server")
            server = args[++i];
        else if (args[i] == "--fetcher")
            fetcher = args[++i];
    }
    if (rate > 0)
        return runSlow(sizeMiB > 0 ? sizeMiB : 200, rounds, rate, server, fetcher);
    if (sizeMiB <= 0)
        sizeMiB = 1024;

    const qint64 size = sizeMiB * 1024 * 1024;
    StandInService standIn;
    QUrl url(external);
    if (external.isEmpty()) {
        const std::optional<QUrl> file = standInFile(standIn, size);
        if (!file)
            return 1;
        url = *file;
    }

    QTemporaryDir dir(QDir::currentPath() + "/bench-download-XXXXXX");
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
