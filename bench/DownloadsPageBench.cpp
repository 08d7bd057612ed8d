// What downloads cost the main thread while the downloads page is on screen: the real
// application's main window, on the downloads section, with 10, 100 and 500 items whose progress
// ticks at the display's pace (each file arrives a small piece every 16 ms), as main-thread
// processor time per progress tick and per frame drawn. Three rounds per size:
//   all        every item downloading, the downloads page shown;
//   unseen     the same downloads with the window on the discover page (what the ticks cost
//              without the page: the download manager, the sidebar, the rest of the window);
//   history    five items downloading among finished ones (a long history while a few run).
// Then the time to add 500 finished items to the list: 500 small files downloaded five at a time,
// from the first start to the last one filed (wall and main-thread time), with the page shown and
// with the window on the discover page.
//
//   cmake --build build/release --target reveziz_bench_downloads_page -j2 &&
//   build/release/bench/reveziz_bench_downloads_page [--seconds S] [--sizes 10,100,500] [--offscreen]
//
// The application draws into a real window (xcb) on a private Xvfb with openbox; --offscreen
// draws offscreen instead. Every round is a fresh process with an empty home. The files come
// from a small server of the benchmark's own on loopback, a few downloads per port (a network
// manager opens at most six connections to one host and port); the catalogue from the stand-in.

#include "App/RevezizApp.h"
#include "BenchDisplay.h"
#include "FinishedDownloads.h"
#include "Networking/APIConfig.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Pet/DesktopPet.h"
#include "StandInService.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>
#include <QQuickWindow>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop as the application does (sleeping while nothing happens) until `done`
// holds, checking every 50 ms; false after `timeoutMs`.
bool runUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Files of `size` bytes over plain HTTP on loopback, on a thread of their own: each answer gets
// `piece` bytes every `intervalMs` (all at once when `piece` is 0), on `ports` ports.
class PacedFiles final : public QThread {
public:
    PacedFiles(int ports, qint64 size, int piece, int intervalMs)
        : m_portCount(ports)
        , m_size(size)
        , m_piece(piece)
        , m_intervalMs(intervalMs) {}
    ~PacedFiles() override {
        quit();
        wait();
    }

    // Starts the thread and waits until every port listens; false when one could not.
    bool begin() {
        start();
        m_ready.acquire();
        return int(m_ports.size()) == m_portCount;
    }
    // The file `n`, on the port it shares with four others.
    QUrl url(int n) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/files/item-%2.dmg")
                        .arg(m_ports.at((n / 5) % m_ports.size()))
                        .arg(n));
    }

protected:
    void run() override {
        struct Answer {
            QByteArray request;
            qint64 left = -1; // bytes of the body still to send; -1: no request yet
        };
        QHash<QTcpSocket *, Answer> answers;
        const QByteArray piece(std::max(m_piece, 1), 'r');
        const auto send = [&](QTcpSocket *socket, Answer &answer, qint64 bytes) {
            while (bytes > 0) {
                const qint64 n = std::min<qint64>(bytes, piece.size());
                socket->write(piece.constData(), n);
                bytes -= n;
                answer.left -= n;
            }
        };
        const auto serve = [&](QTcpSocket *socket) {
            Answer &answer = answers[socket];
            answer.request += socket->readAll();
            while (answer.left <= 0) {
                const qsizetype end = answer.request.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                answer.request.remove(0, end + 4);
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                    QByteArray::number(m_size) + "\r\n\r\n");
                answer.left = m_size;
                if (m_piece == 0)
                    send(socket, answer, m_size);
            }
        };
        std::vector<std::unique_ptr<QTcpServer>> servers;
        for (int i = 0; i < m_portCount; ++i) {
            auto server = std::make_unique<QTcpServer>();
            if (!server->listen(QHostAddress::LocalHost))
                break;
            QTcpServer *s = server.get();
            QObject::connect(s, &QTcpServer::newConnection, s, [&, s] {
                while (QTcpSocket *socket = s->nextPendingConnection()) {
                    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                    answers.insert(socket, {});
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] { serve(socket); });
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, [&, socket] {
                        answers.remove(socket);
                        socket->deleteLater();
                    });
                }
            });
            m_ports.append(s->serverPort());
            servers.push_back(std::move(server));
        }
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            for (auto it = answers.begin(); it != answers.end(); ++it) {
                // A reader that fell behind gets nothing more until it caught up.
                if (it->left > 0 && it.key()->bytesToWrite() < 64 * 1024)
                    send(it.key(), *it, std::min<qint64>(it->left, m_piece));
            }
        });
        if (m_piece > 0)
            pace.start(m_intervalMs);
        m_ready.release();
        exec();
        for (auto it = answers.begin(); it != answers.end(); ++it)
            delete it.key();
    }

private:
    const int m_portCount;
    const qint64 m_size;
    const int m_piece;
    const int m_intervalMs;
    QList<quint16> m_ports;
    QSemaphore m_ready;
};

SoftwareItem software(int n) {
    SoftwareItem item;
    item.slug = QStringLiteral("item-%1").arg(n);
    item.title = QStringLiteral("Item %1").arg(n);
    item.version = QStringLiteral("1.%1").arg(n);
    return item;
}

struct Round {
    QString mode; // all, unseen, history, finish
    int size = 0; // items in the list
    double seconds = 5;
};

// One round in this process; prints "RESULT key=value ...".
int runChild(const QString &base, const Round &round) {
    const bool finish = round.mode.startsWith(QLatin1String("finish"));
    const bool unseen = round.mode.endsWith(QLatin1String("unseen"));
    const int ticking = round.mode == QLatin1String("history") ? std::min(5, round.size) : round.size;
    // Files that last well beyond the round at this pace (256 bytes a frame), so that none ends
    // while it is measured; or, to fill the list, small files sent whole.
    const qint64 size = finish ? 4096 : 256 * 3000;
    PacedFiles files((ticking + 4) / 5, size, finish ? 0 : 256, 16);
    if (!files.begin()) {
        std::fprintf(stderr, "downloads page bench: the file server did not start\n");
        return 2;
    }
    if (round.mode == QLatin1String("history"))
        storeFinishedDownloads(round.size - ticking, QDir::homePath() + QStringLiteral("/Downloads"));
    UserDefaults::standard().setValue(QString::fromLatin1(PetDefaults::kind), QStringLiteral("none"));

    APIConfig::setBaseURL(QUrl(base));
    RevezizApp::Options options;
    options.showStatusItem = false;
    options.state.startInstalledChecks = false;
    RevezizApp app(std::move(options));
    if (!app.start() || !app.mainWindow())
        return 2;
    QQuickWindow *window = app.mainWindow();
    window->resize(1100, 720);
    AppState &state = app.appState();
    DownloadService &downloads = *state.downloads();
    runUntil([&] { return state.showAppUpdateSheet(); }, 3000); // the launch's update sheet
    state.setShowAppUpdateSheet(false);
    state.select(unseen ? Sidebar::discover : Sidebar::downloads);
    runFor(500);

    int ticks = 0;
    int frames = 0;
    QObject::connect(&downloads, &DownloadService::itemChanged, &app, [&] { ++ticks; });
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] { ++frames; });
    const auto count = [&](bool (*in)(const DownloadItem &)) {
        return std::count_if(downloads.tasks().cbegin(), downloads.tasks().cend(), in);
    };

    if (finish) {
        int writes = 0; // of the stored list
        QObject::connect(&UserDefaults::standard(), &UserDefaults::changed, &app,
                         [&](const QString &key) { writes += key == QLatin1String("reveziz.downloads.v2"); });
        downloads.setMaxConcurrentDownloads(5);
        const double cpu0 = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < round.size; ++i)
            downloads.startDirect(software(i), files.url(i), 1);
        const bool done = runUntil(
            [&] {
                return count([](const DownloadItem &item) { return item.state.isCompleted(); }) >= round.size;
            },
            600000);
        const double ms = double(wall.elapsed());
        std::printf("RESULT wall=%.0f cpu=%.0f frames=%d writes=%d done=%d\n", ms, threadCpuMs() - cpu0,
                    frames, writes, int(done));
        std::fflush(stdout);
        return done ? 0 : 1;
    }

    downloads.setMaxConcurrentDownloads(ticking);
    for (int i = 0; i < ticking; ++i)
        downloads.startDirect(software(i), files.url(i), 1);
    if (!runUntil(
            [&] {
                return count([](const DownloadItem &item) {
                           return item.state.isDownloading() && item.receivedBytes > 0;
                       }) >= ticking;
            },
            120000)) {
        std::fprintf(stderr, "downloads page bench: the downloads did not all start\n");
        return 1;
    }
    runFor(1000);
    ticks = 0;
    frames = 0;
    const double cpu0 = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    runFor(int(round.seconds * 1000));
    const double cpu = threadCpuMs() - cpu0;
    const double seconds = double(wall.elapsed()) / 1000.0;
    const auto downloading = count([](const DownloadItem &item) { return item.state.isDownloading(); });
    std::printf("RESULT ticks=%d frames=%d cpu=%.1f seconds=%.2f downloading=%lld\n", ticks, frames, cpu,
                seconds, qlonglong(downloading));
    std::fflush(stdout);
    return downloading == ticking ? 0 : 1;
}

QHash<QString, double> parseResult(const QString &output) {
    QHash<QString, double> values;
    const int at = output.indexOf(QStringLiteral("RESULT "));
    if (at < 0)
        return values;
    const QString line = output.mid(at + 7).section(QLatin1Char('\n'), 0, 0);
    for (const QString &pair : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1).toDouble());
    return values;
}

} // namespace

int main(int argc, char **argv) {
    const QString childFlag = QStringLiteral("--child");
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == childFlag) {
        QGuiApplication app(argc, argv);
        RevezizApp::configureApplication(app);
        const QStringList args = app.arguments();
        return runChild(args.value(2), Round{args.value(3), args.value(4).toInt(), args.value(5).toDouble()});
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Seconds measured per round."),
                      QStringLiteral("s"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("sizes"), QStringLiteral("Items in the list, comma-separated."),
                      QStringLiteral("list"), QStringLiteral("10,100,500")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds, comma-separated."),
                      QStringLiteral("list"), QStringLiteral("all,unseen,history")});
    parser.addOption({QStringLiteral("finished"), QStringLiteral("Finished items to add (0: none)."),
                      QStringLiteral("n"), QStringLiteral("500")});
    parser.addOption({QStringLiteral("offscreen"), QStringLiteral("Draw offscreen, not in a real window.")});
    parser.process(app);

    std::unique_ptr<X11Rig> rig;
    if (!openBenchDisplay(parser.isSet(QStringLiteral("offscreen")), "downloads page bench", rig))
        return 1;
    const std::unique_ptr<PrivateSessionBus> bus = openBenchSessionBus("downloads page bench");
    StandInService standIn;
    if (!standIn.start()) {
        std::fprintf(stderr, "downloads page bench: the stand-in service did not start\n");
        return 1;
    }

    const auto runRound = [&](const Round &round) {
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/reveziz-bench-XXXXXX"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home.path() + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(path);
            env.insert(QString::fromLatin1(name), path);
        }
        QFile::setPermissions(home.path() + QStringLiteral("/XDG_RUNTIME_DIR"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (rig) {
            env.insert(QStringLiteral("DISPLAY"), rig->display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {childFlag, standIn.baseUrlString(), round.mode, QString::number(round.size),
                     QString::number(round.seconds)});
        child.waitForFinished(-1);
        const QHash<QString, double> values = parseResult(QString::fromUtf8(child.readAllStandardOutput()));
        if (child.exitCode() != 0 || values.isEmpty())
            std::printf("%-8s %4d items: the round failed (exit %d)\n", qPrintable(round.mode), round.size,
                        child.exitCode());
        return values;
    };

    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();
    std::printf("main-thread time while the items' progress ticks (%s, %.0f s a round)\n",
                rig ? "xcb on Xvfb" : "offscreen", seconds);
    std::printf("%-8s %6s %10s %10s %8s %12s %12s\n", "round", "items", "ticks/s", "frames/s", "cpu %",
                "ms per tick", "ms per frame");
    for (const QString &size :
         parser.value(QStringLiteral("sizes")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        for (const QString &mode :
             parser.value(QStringLiteral("rounds")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QHash<QString, double> r = runRound(Round{mode, size.toInt(), seconds});
            if (r.isEmpty())
                continue;
            const double s = std::max(0.001, r.value(QStringLiteral("seconds")));
            const double cpu = r.value(QStringLiteral("cpu"));
            const double ticks = std::max(1.0, r.value(QStringLiteral("ticks")));
            const double frames = std::max(1.0, r.value(QStringLiteral("frames")));
            std::printf("%-8s %6d %10.0f %10.1f %8.1f %12.3f %12.2f\n", qPrintable(mode), size.toInt(),
                        ticks / s, r.value(QStringLiteral("frames")) / s, cpu / (10 * s), cpu / ticks,
                        cpu / frames);
            std::fflush(stdout);
        }
    }
    const int finished = parser.value(QStringLiteral("finished")).toInt();
    if (finished > 0) {
        for (const QString &mode : {QStringLiteral("finish"), QStringLiteral("finish-unseen")}) {
            const QHash<QString, double> r = runRound(Round{mode, finished, 0});
            if (!r.isEmpty())
                std::printf("adding %d finished items (five at a time, %s): %.2f s wall, %.2f s of the main "
                            "thread, %.0f writes of the list\n",
                            finished,
                            mode == QLatin1String("finish") ? "the page shown" : "on the discover page",
                            r.value(QStringLiteral("wall")) / 1000, r.value(QStringLiteral("cpu")) / 1000,
                            r.value(QStringLiteral("writes")));
            std::fflush(stdout);
        }
    }
    standIn.stop();
    return 0;
}
