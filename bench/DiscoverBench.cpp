// The first screen a user sees: from process start to the first frame, and to the discover page
// painted with the stand-in's catalogue and its images, with the longest wait between two frames
// meanwhile (the skeleton standing still); then scrolling the page from top to bottom, counting
// the frames that took longer than 16 ms.
//
//   reveziz_bench_discover [--runs N] [--width W] [--height H] [--offscreen]
//
// The application draws into a real window (xcb) on a private Xvfb with openbox, with a session
// bus (its own where the environment has none), as on a desktop; --offscreen draws offscreen
// instead. The benchmark starts the stand-in service once, then runs
// itself N times (default 10) as a fresh process that starts the real application against it, and prints
// every run and the medians. Each run has its own empty home, so nothing is cached across runs; the scroll
// pass of a run comes after its images arrived, so it scrolls with images cached.

#include "App/RevezizApp.h"
#include "BenchDisplay.h"
#include "Networking/APIConfig.h"
#include "Platform/FontConfiguration.h"
#include "StandInService.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The processor time this thread has used since the process started.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Items still waiting for a picture: an Image (or anything with an image status) still
// loading, or an item that says it is busy.
bool waitingForImages(QQuickItem *item) {
    if (!item || !item->isVisible())
        return false;
    const QVariant status = item->property("status");
    const QByteArray type = item->metaObject()->className();
    if (status.isValid() && type.contains("Image") && status.toInt() == 2 /* Loading */)
        return true;
    const QVariant busy = item->property("busy");
    if (busy.isValid() && busy.typeId() == QMetaType::Bool && busy.toBool())
        return true;
    for (QQuickItem *child : item->childItems())
        if (waitingForImages(child))
            return true;
    return false;
}

QQuickItem *findItem(QQuickItem *root, const char *name) {
    if (!root)
        return nullptr;
    if (root->objectName() == QLatin1String(name))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Where a run's time went before its first frame, as monotonic times.
struct Steps {
    qint64 main = 0;       // the process reached main()
    qint64 gui = 0;        // the application object made (platform plugin, display connection)
    qint64 configured = 0; // fonts and translations
    qint64 made = 0;       // the application's objects
    qint64 loaded = 0;     // the main window's QML loaded and shown, its start-up sequence run
};

// One run, in a fresh process: prints "RESULT first=<ms> content=<ms> frames=<n> slow=<n>
// worst=<ms> main=<ms> gui=<ms> configured=<ms> made=<ms> loaded=<ms> cpuFirst=<ms> cpuContent=<ms>",
// the last two the main thread's processor time at the first frame and at the page with its images.
int runChild(const QString &base, qint64 startedNs, QSize size, Steps steps) {
    APIConfig::setBaseURL(QUrl(base));
    RevezizApp::Options options;
    options.showStatusItem = false;
    options.state.startInstalledChecks = false;
    RevezizApp app(std::move(options));
    steps.made = monotonicNs();
    if (!app.start())
        return 2;
    steps.loaded = monotonicNs();
    QQuickWindow *window = app.mainWindow();
    if (!window)
        return 2;
    window->resize(size);

    // The main window shows the discover page at start; until it does, the page is placed in
    // the window's content by hand.
    QQuickItem *discover = findItem(window->contentItem(), "discoverView");
    std::unique_ptr<QQuickItem> ownPage;
    if (!discover) {
        QQmlComponent component(&app.engine(),
                                QUrl(QStringLiteral("qrc:/Reveziz/Views/Home/DiscoverView.qml")));
        ownPage.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!ownPage) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 2;
        }
        ownPage->setParentItem(window->contentItem());
        ownPage->setSize(window->contentItem()->size());
        discover = ownPage.get();
    }

    double firstFrameMs = -1;
    double contentMs = -1;
    double firstFrameCpuMs = -1;
    double contentCpuMs = -1;
    // The longest wait between two frames from the first frame to the page with its images: the
    // skeleton standing still while the main thread works.
    double longestGapMs = 0;
    qint64 lastFrameNs = 0;
    std::vector<double> frameMs;
    bool scrolling = false;
    qint64 stepStarted = 0;
    QQuickItem *scroller = nullptr;

    auto elapsedMs = [&] { return double(monotonicNs() - startedNs) / 1e6; };
    auto contentReady = [&] {
        if (!QQmlProperty::read(discover, QStringLiteral("ready")).toBool())
            return false;
        QQuickItem *page = findItem(discover, "discoverPage");
        return page && page->height() > 0 && !waitingForImages(discover);
    };

    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (contentMs < 0) {
            const qint64 now = monotonicNs();
            if (lastFrameNs)
                longestGapMs = std::max(longestGapMs, double(now - lastFrameNs) / 1e6);
            lastFrameNs = now;
        }
        if (firstFrameMs < 0) {
            firstFrameMs = elapsedMs();
            firstFrameCpuMs = threadCpuMs();
        }
        if (contentMs < 0) {
            if (contentReady()) {
                contentMs = elapsedMs();
                contentCpuMs = threadCpuMs();
                scroller = findItem(discover, "discoverScroller");
                scrolling = scroller != nullptr;
                if (!scrolling)
                    loop.quit();
            }
            window->update();
            return;
        }
        if (!scrolling)
            return;
        if (stepStarted)
            frameMs.push_back(double(monotonicNs() - stepStarted) / 1e6);
        const double maxY =
            std::max(0.0, QQmlProperty::read(scroller, "contentHeight").toDouble() - scroller->height());
        const double y = QQmlProperty::read(scroller, "contentY").toDouble();
        if (y >= maxY) {
            loop.quit();
            return;
        }
        stepStarted = monotonicNs();
        QQmlProperty::write(scroller, "contentY", std::min(maxY, y + 12));
        window->update();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();

    const long slow = std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 16; });
    const double worst = frameMs.empty() ? 0 : *std::max_element(frameMs.begin(), frameMs.end());
    const auto at = [startedNs](qint64 ns) { return double(ns - startedNs) / 1e6; };
    std::printf("RESULT first=%.1f content=%.1f gap=%.1f frames=%zu slow=%ld worst=%.1f main=%.1f gui=%.1f "
                "configured=%.1f made=%.1f loaded=%.1f cpuFirst=%.1f cpuContent=%.1f\n",
                firstFrameMs, contentMs, longestGapMs, frameMs.size(), slow, worst, at(steps.main),
                at(steps.gui), at(steps.configured), at(steps.made), at(steps.loaded), firstFrameCpuMs,
                contentCpuMs);
    std::fflush(stdout);
    ownPage.reset();
    return contentMs < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
    const QString childFlag = QStringLiteral("--child");
    const bool child = argc > 1 && QString::fromLocal8Bit(argv[1]) == childFlag;
    if (child) {
        Steps steps;
        steps.main = monotonicNs();
        // As the application's entry does.
        FontConfiguration::loadInBackground();
        QGuiApplication app(argc, argv);
        steps.gui = monotonicNs();
        RevezizApp::configureApplication(app);
        steps.configured = monotonicNs();
        const QStringList args = app.arguments();
        return runChild(args.value(2), args.value(3).toLongLong(),
                        QSize(args.value(4).toInt(), args.value(5).toInt()), steps);
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("runs"), QStringLiteral("Runs."), QStringLiteral("n"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("width"), QStringLiteral("Window width."), QStringLiteral("w"),
                      QStringLiteral("1100")});
    parser.addOption({QStringLiteral("height"), QStringLiteral("Window height."), QStringLiteral("h"),
                      QStringLiteral("720")});
    parser.addOption({QStringLiteral("offscreen"), QStringLiteral("Draw offscreen, not in a real window.")});
    parser.process(app);
    std::unique_ptr<X11Rig> rig;
    if (!openBenchDisplay(parser.isSet(QStringLiteral("offscreen")), "discover bench", rig))
        return 1;
    const std::unique_ptr<PrivateSessionBus> bus = openBenchSessionBus("discover bench");
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    StandInService standIn;
    if (!standIn.start()) {
        std::fprintf(stderr, "the stand-in service did not start\n");
        return 1;
    }
    const QString base = standIn.baseUrlString();

    std::vector<double> first, content, gap, slow, frames, worst;
    const QStringList stepNames{QStringLiteral("main"),       QStringLiteral("gui"),
                                QStringLiteral("configured"), QStringLiteral("made"),
                                QStringLiteral("loaded"),     QStringLiteral("cpuFirst"),
                                QStringLiteral("cpuContent")};
    QHash<QString, std::vector<double>> stepTimes;
    for (int run = 1; run <= runs; ++run) {
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/reveziz-bench-XXXXXX"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        if (rig) {
            env.insert(QStringLiteral("DISPLAY"), rig->display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        QProcess one;
        one.setProcessEnvironment(env);
        one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const qint64 started = monotonicNs();
        one.start(QCoreApplication::applicationFilePath(),
                  {childFlag, base, QString::number(started), parser.value(QStringLiteral("width")),
                   parser.value(QStringLiteral("height"))});
        one.waitForFinished(90000);
        const QString result = QString::fromUtf8(one.readAllStandardOutput());
        const int at = result.indexOf(QStringLiteral("RESULT "));
        if (at < 0) {
            std::printf("run %d: no result (exit %d)\n", run, one.exitCode());
            continue;
        }
        const QString line = result.mid(at + 7).section(QLatin1Char('\n'), 0, 0);
        std::printf("run %d: %s\n", run, qPrintable(line));
        QHash<QString, double> values;
        for (const QString &pair : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            values.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1).toDouble());
        first.push_back(values.value(QStringLiteral("first")));
        content.push_back(values.value(QStringLiteral("content")));
        gap.push_back(values.value(QStringLiteral("gap")));
        frames.push_back(values.value(QStringLiteral("frames")));
        slow.push_back(values.value(QStringLiteral("slow")));
        worst.push_back(values.value(QStringLiteral("worst")));
        for (const QString &name : stepNames)
            stepTimes[name].push_back(values.value(name));
    }
    std::printf("median of %zu runs: first frame %.0f ms, discover page with content and images %.0f ms; "
                "scrolling: %.0f frames, %.0f over 16 ms, worst %.1f ms\n",
                first.size(), median(first), median(content), median(frames), median(slow), median(worst));
    std::printf(
        "  longest frame gap between the first frame and the page: median %.0f ms, worst run %.0f ms\n",
        median(gap), gap.empty() ? 0.0 : *std::max_element(gap.begin(), gap.end()));
    std::printf(
        "  medians from exec: main() %.0f ms, application object %.0f ms, fonts and translations %.0f ms, "
        "application's objects %.0f ms, window loaded %.0f ms\n",
        median(stepTimes.value(QStringLiteral("main"))), median(stepTimes.value(QStringLiteral("gui"))),
        median(stepTimes.value(QStringLiteral("configured"))),
        median(stepTimes.value(QStringLiteral("made"))), median(stepTimes.value(QStringLiteral("loaded"))));
    std::printf(
        "  main thread's processor time (less bound to the machine's load): %.0f ms to the first frame, "
        "%.0f ms to the page with its images\n",
        median(stepTimes.value(QStringLiteral("cpuFirst"))),
        median(stepTimes.value(QStringLiteral("cpuContent"))));
    standIn.stop();
    return first.empty() ? 1 : 0;
}
