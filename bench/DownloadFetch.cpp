// The DownloadService side of the download benchmark (DownloadBench.cpp), a program of its own
// built on the download manager's library alone:
//
//   reveziz_bench_download_fetch URL FOLDER
//
// downloads URL into FOLDER through DownloadService, then prints "bytes N changes C" and the
// finished file's path on the next line, and exits with status 0 when the download completed.
// The file stays: removing a large file takes the file system a while, and the benchmark removes
// it after the process is timed, as it does curl's and dd's.

#include "Models/Software.h"
#include "Platform/UserDefaults.h"
#include "Services/Downloads/DownloadService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s URL FOLDER\n", argv[0]);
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
    QObject::connect(&service, &DownloadService::itemChanged, &loop, [&] { ++changes; });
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
    std::printf("bytes %lld changes %lld\n%s\n", QFile(path).size(), changes, qPrintable(path));
    return 0;
}
