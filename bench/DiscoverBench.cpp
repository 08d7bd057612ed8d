// The first screen a user sees: from process start to the first frame, and to the discover page
// painted with the stand-in's catalogue and its pictures as the window shows it (the top of the page
// made, every picture in the window's view of it in, the page made as far down as that view
// reaches), with the steps between (the catalogue's answer, the sections asked for, the top of the
// page made), then to the whole page made with every picture, and the longest wait between two
// frames meanwhile (the skeleton or the page standing still), and the process's memory (resident
// with the whole page made, and its peak); then scrolling the page from top to bottom, counting
// the frames that took longer than 16 ms.
//
// The window is the size the application gives itself on a screen of --screen (by default a
// 1920 × 1080 desktop, on which it opens at its preferred size); a smaller screen gives a smaller
// window, as it would on a desktop. The application draws into a real window (xcb) on a private
// Xvfb of that size with openbox, with a session bus (its own where the environment has none), as
// on a desktop; --offscreen draws offscreen onto a screen of the same size instead. The benchmark
// measures two catalogues (--scales, default 1,10): the fixture's, and ten times as many
// collections, articles, videos and items (a real service's amount of content, which shows how the
// page's cost grows with it). It starts a stand-in service for each, then runs itself N times
// (default 10) for each catalogue in turn as a fresh process that starts the real application
// against it, and prints every run, the medians of each catalogue and the larger ones against the
// first. Each run has its own empty home, so nothing is cached across runs; the scroll pass of a
// run comes after its pictures arrived, so it scrolls with them cached. The stand-in's own time
// (from its request log: a call's arrival to its answer's last byte) is given apart from the
// application's steps, and so is the longest main-thread stall of the first second from the first
// frame, with its longest step by the main thread's processor time (which a loaded machine
// stretches much less); --wheel turns the wheel over the page from the first frame on, as a user who
// scrolls at once.
//
// Wall-clock figures follow the machine's load; the main thread's processor time much less so.
// Run it pinned to cores of its own and give the load average (`uptime`) with its figures:
//   cmake --build build/release --target reveziz_bench_discover -j4
//   taskset -c 6,7 build/release/bench/reveziz_bench_discover --runs 15

#include "App/RevezizApp.h"
#include "BenchDisplay.h"
#include "Networking/APIConfig.h"
#include "Platform/System/FontConfiguration.h"
#include "Services/DataStore.h"
#include "StandInService.h"
#include "ViewModels/DiscoverViewModel.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_CALLGRIND_DUMP(label) CALLGRIND_DUMP_STATS_AT(label)
#define BENCH_UNDER_VALGRIND (RUNNING_ON_VALGRIND != 0)
#else
#define BENCH_CALLGRIND_DUMP(label)
#define BENCH_UNDER_VALGRIND false
#endif

namespace {

const char usage[] =
    "The store front from exec to its first frame and to the page with its pictures, in the real "
    "window at the size the application gives itself, and scrolling it.\n\n"
    "Build and run (Release; pin it, and give the load average with its figures):\n"
    "  cmake --build build/release --target reveziz_bench_discover -j4\n"
    "  taskset -c 6,7 build/release/bench/reveziz_bench_discover --runs 15; uptime";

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

// A figure of this process's /proc/self/status in kB ("VmHWM:", the peak resident memory;
// "VmRSS:", the resident memory now); 0 where there is none.
qint64 statusKb(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Items still waiting for a picture: an Image (or anything with an image status) still
// loading, or an item that says it is busy; with a `within` rectangle of the scene, only those
// that reach into it.
bool waitingForImages(QQuickItem *item, const QRectF &within = QRectF()) {
    if (!item || !item->isVisible())
        return false;
    if (!within.isNull() && !item->clip() && item->childItems().isEmpty() &&
        !item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersects(within))
        return false;
    const QVariant status = item->property("status");
    const QByteArray type = item->metaObject()->className();
    if (status.isValid() && type.contains("Image") && status.toInt() == 2 /* Loading */)
        return true;
    const QVariant busy = item->property("busy");
    if (busy.isValid() && busy.typeId() == QMetaType::Bool && busy.toBool())
        return true;
    for (QQuickItem *child : item->childItems())
        if (waitingForImages(child, within))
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

// Calls `changed` whenever a QML property of `target` changes.
class PropertyWatch : public QObject {
    Q_OBJECT
public:
    PropertyWatch(QObject *target, const char *name, std::function<void()> changed)
        : m_changed(std::move(changed)) {
        QQmlProperty(target, QString::fromLatin1(name)).connectNotifySignal(this, SLOT(notify()));
    }

private slots:
    void notify() { m_changed(); }

private:
    std::function<void()> m_changed;
};

// The steps of a run, in the order they usually come.
const char *const stepLabels[] = {"first frame",          "catalogue answered",     "sections asked for",
                                  "top of the page made", "page with its pictures", "whole page made"};

// A moment of a run: its time from exec and the main thread's processor time then; the first
// setting stays. Under callgrind, the counts up to it are written out there, named by `label`.
struct Mark {
    const char *label;
    double ms = -1;
    double cpu = -1;
    void set(qint64 startedNs) {
        if (ms >= 0)
            return;
        ms = double(monotonicNs() - startedNs) / 1e6;
        cpu = threadCpuMs();
        BENCH_CALLGRIND_DUMP(label);
    }
};

// Where a run's time went before its first frame, as monotonic times.
struct Steps {
    qint64 main = 0;       // the process reached main()
    qint64 gui = 0;        // the application object made (platform plugin, display connection)
    qint64 configured = 0; // fonts and translations
    qint64 made = 0;       // the application's objects
    qint64 loaded = 0;     // the main window's QML loaded and shown, its start-up sequence run
};

// One run, in a fresh process: prints "RESULT first=<ms> content=<ms> ..." (see the names below),
// the cpu… values the main thread's processor time at those moments.
int runChild(const QString &base, qint64 startedNs, Steps steps, bool wheel) {
    APIConfig::setBaseURL(QUrl(base));
    RevezizApp::Options options;
    options.showStatusItem = false;
    options.state.startInstalledChecks = false;
    RevezizApp app(std::move(options));
    steps.made = monotonicNs();

    Mark first{stepLabels[0]}, answer{stepLabels[1]}, asked{stepLabels[2]}, made{stepLabels[3]},
        content{stepLabels[4]}, whole{stepLabels[5]};
    DiscoverViewModel *catalogue = app.dataStore().discover();
    QObject::connect(catalogue, &DiscoverViewModel::isLoadingChanged, catalogue, [&] {
        if (!catalogue->isLoading())
            answer.set(startedNs);
    });

    if (!app.start())
        return 2;
    steps.loaded = monotonicNs();
    QQuickWindow *window = app.mainWindow();
    if (!window)
        return 2;
    // The size the application gave its window on this screen.
    const QSize windowSize = window->size();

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
    std::unique_ptr<PropertyWatch> sectionsWatch;
    if (QQuickItem *sections = findItem(discover, "discoverSections")) {
        sectionsWatch = std::make_unique<PropertyWatch>(sections, "status", [&, sections] {
            const int status = QQmlProperty::read(sections, QStringLiteral("status")).toInt();
            if (status == 2 /* Loading */ || status == 1 /* Ready */)
                asked.set(startedNs);
            if (status == 1)
                made.set(startedNs);
        });
    }

    // The longest wait between two frames from the first frame to the page with its pictures: the
    // skeleton standing still while the main thread works.
    double longestGapMs = 0;
    qint64 lastFrameNs = 0;
    int framesBefore = 0;
    std::vector<double> frameMs;
    bool scrolling = false;
    qint64 stepStarted = 0;
    qint64 wholeResidentKb = 0;

    // The page as the window shows it: its top made and the skeleton gone, every picture that
    // reaches into the window's view of the page in, and the page made as far down as that view
    // reaches (the sections under the top may still be being made below it).
    QQuickItem *scroller = findItem(discover, "discoverScroller");
    auto contentReady = [&] {
        if (!QQmlProperty::read(discover, QStringLiteral("pageShown")).toBool())
            return false;
        QQuickItem *page = findItem(discover, "discoverPage");
        if (!page || page->height() <= 0 || !scroller)
            return false;
        const QRectF view = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        // Until the sections under the top are made, the page ends under the top.
        if (!QQmlProperty::read(page, QStringLiteral("complete")).toBool() &&
            page->mapToScene(QPointF(0, page->height())).y() < view.bottom())
            return false;
        return !waitingForImages(discover, view);
    };
    // The whole page made, with every picture.
    auto wholeReady = [&] {
        return QQmlProperty::read(discover, QStringLiteral("ready")).toBool() && !waitingForImages(discover);
    };

    // The longest main-thread stall in the first second from the first frame: a beat every 2 ms,
    // each wait between two beats less those 2 ms. With --wheel, a user turns the wheel over the
    // page from the first frame on, a notch every 40 ms, as the window shows it.
    constexpr int beatMs = 2;
    constexpr int stallWindowMs = 1000;
    double longestStallMs = 0;
    // Where it began: from the first frame, and on the monotonic clock (to find it in a profile).
    double stallFromMs = 0;
    qint64 stallStartNs = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(beatMs);
    QElapsedTimer sinceFirst;
    QElapsedTimer sinceBeat;
    // The main thread's processor time between two beats, the longest: the longest step of work the
    // window made between frames, which a loaded machine stretches much less than the wall's stall.
    double longestSliceCpuMs = 0;
    double beatCpuMs = 0;
    QObject::connect(&beat, &QTimer::timeout, window, [&] {
        const double cpuMs = threadCpuMs();
        longestSliceCpuMs = std::max(longestSliceCpuMs, cpuMs - beatCpuMs);
        beatCpuMs = cpuMs;
        const double stallMs = double(sinceBeat.nsecsElapsed()) / 1e6 - beatMs;
        if (stallMs > longestStallMs) {
            longestStallMs = stallMs;
            stallStartNs = monotonicNs() - sinceBeat.nsecsElapsed();
            stallFromMs = double(sinceFirst.nsecsElapsed() - sinceBeat.nsecsElapsed()) / 1e6;
        }
        sinceBeat.start();
        if (sinceFirst.elapsed() >= stallWindowMs)
            beat.stop();
    });
    QTimer notches;
    notches.setInterval(40);
    QObject::connect(&notches, &QTimer::timeout, window, [&] {
        if (sinceFirst.elapsed() >= stallWindowMs) {
            notches.stop();
            return;
        }
        const QPointF at(window->width() / 2.0, window->height() / 2.0);
        QCoreApplication::postEvent(window,
                                    new QWheelEvent(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    });

    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (!sinceFirst.isValid()) {
            sinceFirst.start();
            sinceBeat.start();
            beatCpuMs = threadCpuMs();
            beat.start();
            if (wheel)
                notches.start();
        }
        if (whole.ms < 0) {
            const qint64 now = monotonicNs();
            if (lastFrameNs)
                longestGapMs = std::max(longestGapMs, double(now - lastFrameNs) / 1e6);
            lastFrameNs = now;
            if (content.ms < 0)
                ++framesBefore;
        }
        first.set(startedNs);
        if (whole.ms < 0) {
            if (content.ms < 0 && contentReady())
                content.set(startedNs);
            if (content.ms >= 0 && wholeReady()) {
                whole.set(startedNs);
                wholeResidentKb = statusKb("VmRSS:");
                // Under valgrind the counts end with the page: scrolling there measures nothing.
                scrolling = scroller != nullptr && !BENCH_UNDER_VALGRIND;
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
    const double peakMb = double(statusKb("VmHWM:")) / 1024;
    const double residentMb = double(wholeResidentKb) / 1024;
    const double worst = frameMs.empty() ? 0 : *std::max_element(frameMs.begin(), frameMs.end());
    const auto at = [startedNs](qint64 ns) { return double(ns - startedNs) / 1e6; };
    std::printf("RESULT first=%.1f content=%.1f gap=%.1f frames=%zu slow=%ld worst=%.1f main=%.1f gui=%.1f "
                "configured=%.1f made=%.1f loaded=%.1f answer=%.1f asked=%.1f sectionsMade=%.1f "
                "skeletonFrames=%d cpuFirst=%.1f cpuAnswer=%.1f cpuAsked=%.1f cpuMade=%.1f "
                "cpuContent=%.1f whole=%.1f cpuWhole=%.1f width=%d height=%d peakMb=%.1f residentMb=%.1f "
                "stall=%.1f stallFrom=%.1f stallStartNs=%lld sliceCpu=%.1f\n",
                first.ms, content.ms, longestGapMs, frameMs.size(), slow, worst, at(steps.main),
                at(steps.gui), at(steps.configured), at(steps.made), at(steps.loaded), answer.ms, asked.ms,
                made.ms, framesBefore, first.cpu, answer.cpu, asked.cpu, made.cpu, content.cpu, whole.ms,
                whole.cpu, windowSize.width(), windowSize.height(), peakMb, residentMb, longestStallMs,
                stallFromMs, static_cast<long long>(stallStartNs), longestSliceCpuMs);
    std::fflush(stdout);
    ownPage.reset();
    return whole.ms < 0 ? 1 : 0;
}

// A configuration of the offscreen platform with one screen of `size`.
bool writeOffscreenScreen(const QString &path, QSize size) {
    const QJsonObject screen{{QStringLiteral("name"), QStringLiteral("bench")},
                             {QStringLiteral("x"), 0},
                             {QStringLiteral("y"), 0},
                             {QStringLiteral("width"), size.width()},
                             {QStringLiteral("height"), size.height()},
                             {QStringLiteral("logicalDpi"), 96},
                             {QStringLiteral("logicalBaseDpi"), 96},
                             {QStringLiteral("dpr"), 1}};
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("screens"), QJsonArray{screen}}}).toJson();
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
}

// The main thread's instructions in each step of a run under callgrind, from the files it wrote at
// each step (`<out>.<n>-01`, thread 1 being the main thread); each also kept under its step's name.
void printCallgrindSteps(const QString &outFile, QHash<QString, std::vector<double>> &values) {
    const QFileInfo out(outFile);
    const QStringList parts =
        QDir(out.absolutePath()).entryList({out.fileName() + QStringLiteral(".*-01")}, QDir::Files);
    std::vector<std::pair<int, QString>> ordered;
    for (const QString &name : parts)
        ordered.emplace_back(name.section(QLatin1Char('.'), -1).section(QLatin1Char('-'), 0, 0).toInt(),
                             name);
    std::sort(ordered.begin(), ordered.end());
    for (const auto &[number, name] : ordered) {
        QFile file(out.absoluteDir().filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString step;
        double instructions = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith("desc: Trigger: Client Request: "))
                step = QString::fromUtf8(line.mid(31));
            else if (line.startsWith("totals: "))
                instructions = line.mid(8).toDouble();
        }
        if (step.isEmpty())
            continue;
        values[QStringLiteral("Ir ") + step].push_back(instructions);
        std::printf("  main thread, the step ending at %s: %.1f million instructions (%s)\n",
                    qPrintable(step), instructions / 1e6, qPrintable(file.fileName()));
    }
}

// A value of a run's "name=value ..." line; -1 where it has none.
double resultValue(const QString &line, const char *name) {
    const QString key = QString::fromLatin1(name) + QLatin1Char('=');
    for (const QString &pair : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (pair.startsWith(key))
            return pair.mid(key.size()).toDouble();
    return -1;
}

// The stand-in's own time in a run, from its request log (then emptied for the next run), as more
// "name=value" pairs: its longest answer to the catalogue's calls that came before the catalogue
// was in (they go at once), how many there were, and its time on the pictures that were in by the
// page with its pictures, all together, and how many; each answer from its arrival to the answer
// made, compressing included.
QString serviceTimes(StandInService &service, qint64 startedNs, double answerMs, double contentMs) {
    const double startedMs = double(startedNs) / 1e6;
    double catalogue = 0;
    double pictures = 0;
    int calls = 0;
    int pictureCount = 0;
    for (const RecordedRequest &request : service.requests()) {
        const double arrived = request.timeMs - startedMs;
        if (request.answerMs < 0)
            continue;
        if (request.path.startsWith(QLatin1String("/media/"))) {
            if (arrived + request.answerMs <= contentMs) {
                pictures += request.answerMs;
                ++pictureCount;
            }
        } else if (arrived <= answerMs) {
            catalogue = std::max(catalogue, request.answerMs);
            ++calls;
        }
    }
    service.reset();
    return QStringLiteral(" serviceAnswer=%1 serviceCalls=%2 servicePictures=%3 pictures=%4")
        .arg(catalogue, 0, 'f', 1)
        .arg(calls)
        .arg(pictures, 0, 'f', 1)
        .arg(pictureCount);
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
        return runChild(args.value(2), args.value(3).toLongLong(), steps,
                        args.value(4) == QLatin1String("wheel"));
    }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(usage));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs (default 10)."), QStringLiteral("n"),
                      QStringLiteral("10")});
    parser.addOption({QStringLiteral("screen"),
                      QStringLiteral("The screen's size; the window is the size the application gives itself "
                                     "on it (default 1920x1080: its preferred size)."),
                      QStringLiteral("WxH"), QStringLiteral("1920x1080")});
    parser.addOption({QStringLiteral("offscreen"), QStringLiteral("Draw offscreen, not in a real window.")});
    parser.addOption(
        {QStringLiteral("scales"),
         QStringLiteral("The catalogues, as factors of the fixture's collections, articles, videos "
                        "and items, taken in turn by the runs (default 1,10: the fixture and ten "
                        "times it, as a real service's amount of content)."),
         QStringLiteral("factors"), QStringLiteral("1,10")});
    parser.addOption(
        {QStringLiteral("callgrind"),
         QStringLiteral("Run each launch under valgrind's callgrind, its counts written to DIR a "
                        "step at a time, and print the main thread's instructions in each step "
                        "(not bound to the machine's load; wall times are then meaningless)."),
         QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("wheel"),
                      QStringLiteral("Turn the mouse wheel over the page from the first frame on, as a user "
                                     "who scrolls at once (the longest main-thread stall of the first second "
                                     "is measured in every run).")});
    parser.process(app);
    const bool wheel = parser.isSet(QStringLiteral("wheel"));
    const QString callgrindDir = parser.value(QStringLiteral("callgrind"));
    if (!callgrindDir.isEmpty() && !QDir().mkpath(callgrindDir)) {
        std::fprintf(stderr, "discover bench: could not make %s\n", qPrintable(callgrindDir));
        return 1;
    }
    const QStringList screenSides = parser.value(QStringLiteral("screen")).split(QLatin1Char('x'));
    const QSize screen(screenSides.value(0).toInt(), screenSides.value(1).toInt());
    if (screen.isEmpty()) {
        std::fprintf(stderr, "discover bench: --screen wants WIDTHxHEIGHT\n");
        return 1;
    }
    const bool offscreen = parser.isSet(QStringLiteral("offscreen"));
    std::unique_ptr<X11Rig> rig;
    if (!openBenchDisplay(offscreen, "discover bench", rig, screen))
        return 1;
    QTemporaryDir scratch;
    const QString offscreenConfig = scratch.filePath(QStringLiteral("screen.json"));
    if (offscreen && !writeOffscreenScreen(offscreenConfig, screen)) {
        std::fprintf(stderr, "discover bench: could not write %s\n", qPrintable(offscreenConfig));
        return 1;
    }
    const std::unique_ptr<PrivateSessionBus> bus = openBenchSessionBus("discover bench");
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());

    // Each catalogue has a stand-in of its own; the runs take the catalogues in turn, so that a
    // change of the machine's load falls on each alike.
    QList<int> scales;
    for (const QString &text :
         parser.value(QStringLiteral("scales")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (text.toInt() >= 1 && !scales.contains(text.toInt()))
            scales << text.toInt();
    if (scales.isEmpty()) {
        std::fprintf(stderr, "discover bench: --scales wants factors such as 1,10\n");
        return 1;
    }
    std::vector<std::unique_ptr<StandInService>> standIns;
    for (int scale : scales) {
        standIns.push_back(std::make_unique<StandInService>());
        standIns.back()->setCatalogueScale(scale);
        if (!standIns.back()->start()) {
            std::fprintf(stderr, "the stand-in service did not start\n");
            return 1;
        }
    }
    const auto catalogueName = [](int scale) {
        return scale == 1 ? QStringLiteral("the fixture's catalogue")
                          : QStringLiteral("%1 times the fixture's catalogue").arg(scale);
    };

    std::vector<QHash<QString, std::vector<double>>> valuesOf(scales.size());
    QSize windowSize;
    for (int run = 1; run <= runs; ++run) {
        for (qsizetype c = 0; c < scales.size(); ++c) {
            QHash<QString, std::vector<double>> &values = valuesOf[size_t(c)];
            const QString base = standIns[size_t(c)]->baseUrlString();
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
                env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + offscreenConfig);
            }
            QProcess one;
            one.setProcessEnvironment(env);
            one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const qint64 started = monotonicNs();
            const QStringList childArgs{childFlag, base, QString::number(started),
                                        wheel ? QStringLiteral("wheel") : QStringLiteral("still")};
            const QString outFile =
                QDir(callgrindDir)
                    .absoluteFilePath(QStringLiteral("discover-x%1-%2.out").arg(scales.at(c)).arg(run));
            if (callgrindDir.isEmpty())
                one.start(QCoreApplication::applicationFilePath(), childArgs);
            else
                one.start(QStringLiteral("valgrind"),
                          QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("-q"),
                                      QStringLiteral("--separate-threads=yes"),
                                      QStringLiteral("--callgrind-out-file=") + outFile,
                                      QCoreApplication::applicationFilePath()} +
                              childArgs);
            one.waitForFinished(callgrindDir.isEmpty() ? 90000 : 900000);
            const QString result = QString::fromUtf8(one.readAllStandardOutput());
            const int at = result.indexOf(QStringLiteral("RESULT "));
            if (at < 0) {
                std::printf("run %d, %s: no result (exit %d)\n", run, qPrintable(catalogueName(scales.at(c))),
                            one.exitCode());
                continue;
            }
            QString line = result.mid(at + 7).section(QLatin1Char('\n'), 0, 0);
            line += serviceTimes(*standIns[size_t(c)], started, resultValue(line, "answer"),
                                 resultValue(line, "content"));
            std::printf("run %d, %s: %s\n", run, qPrintable(catalogueName(scales.at(c))), qPrintable(line));
            if (!callgrindDir.isEmpty())
                printCallgrindSteps(outFile, values);
            std::fflush(stdout);
            for (const QString &pair : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                values[pair.section(QLatin1Char('='), 0, 0)].push_back(
                    pair.section(QLatin1Char('='), 1).toDouble());
            windowSize = QSize(int(values.value(QStringLiteral("width")).back()),
                               int(values.value(QStringLiteral("height")).back()));
        }
    }

    for (qsizetype c = 0; c < scales.size(); ++c) {
        const QHash<QString, std::vector<double>> &values = valuesOf[size_t(c)];
        const auto med = [&values](const char *name) {
            return median(values.value(QString::fromLatin1(name)));
        };
        const auto worstOf = [&values](const char *name) {
            const std::vector<double> all = values.value(QString::fromLatin1(name));
            return all.empty() ? 0.0 : *std::max_element(all.begin(), all.end());
        };
        std::printf("\n%s:\n", qPrintable(catalogueName(scales.at(c))));
        std::printf(
            "median of %zu runs, window %d x %d on a %d x %d screen: first frame %.0f ms, discover page with "
            "content and images %.0f ms (the whole page made, pictures and all, %.0f ms); scrolling: %.0f "
            "frames, %.0f over 16 ms, worst %.1f ms\n",
            values.value(QStringLiteral("first")).size(), windowSize.width(), windowSize.height(),
            screen.width(), screen.height(), med("first"), med("content"), med("whole"), med("frames"),
            med("slow"), med("worst"));
        const std::vector<double> gap = values.value(QStringLiteral("gap"));
        std::printf(
            "  longest frame gap between the first frame and the whole page: median %.0f ms, worst run %.0f "
            "ms, over 100 ms in %ld of %zu runs (%.0f frames drawn before the page)\n",
            med("gap"), worstOf("gap"),
            long(std::count_if(gap.begin(), gap.end(), [](double ms) { return ms > 100; })), gap.size(),
            med("skeletonFrames"));
        std::printf(
            "  memory: resident %.0f MB with the whole page made, peak %.0f MB (medians; worst peak %.0f "
            "MB)\n",
            med("residentMb"), med("peakMb"), worstOf("peakMb"));
        std::printf("  medians from exec: main() %.0f ms, application object %.0f ms, fonts and translations "
                    "%.0f ms, "
                    "application's objects %.0f ms, window loaded %.0f ms\n",
                    med("main"), med("gui"), med("configured"), med("made"), med("loaded"));
        std::printf("  after the window: catalogue answered %.0f ms, sections asked for %.0f ms, top of the "
                    "page made "
                    "%.0f ms, page with its pictures %.0f ms\n",
                    med("answer"), med("asked"), med("sectionsMade"), med("content"));
        std::printf(
            "  the service's own time (the stand-in, from a call's arrival to its answer's last byte): "
            "%.0f ms for the catalogue (the longest of its %.0f calls), %.0f ms for the %.0f pictures in "
            "by the page with its pictures, together; the steps less the catalogue's answer: to the "
            "catalogue answered %.0f ms, to the page with its pictures %.0f ms\n",
            med("serviceAnswer"), med("serviceCalls"), med("servicePictures"), med("pictures"),
            med("answer") - med("serviceAnswer"), med("content") - med("serviceAnswer"));
        std::printf(
            "  the longest main-thread stall in the first second from the first frame%s: median %.0f ms, "
            "worst run %.0f ms; its longest step by the main thread's processor time: median %.0f ms, "
            "worst run %.0f ms\n",
            wheel ? " (the wheel turned from the first frame)" : "", med("stall"), worstOf("stall"),
            med("sliceCpu"), worstOf("sliceCpu"));
        std::printf(
            "  main thread's processor time (less bound to the machine's load): %.0f ms to the first frame, "
            "%.0f ms to the answer, %.0f ms to the sections asked for, %.0f ms to the top of the page made, "
            "%.0f ms to the page with its pictures, %.0f ms to the whole page\n",
            med("cpuFirst"), med("cpuAnswer"), med("cpuAsked"), med("cpuMade"), med("cpuContent"),
            med("cpuWhole"));
        if (!callgrindDir.isEmpty()) {
            std::printf("  main thread's instructions under callgrind, median of each step:");
            for (const char *step : stepLabels)
                std::printf(" to %s %.1f M,", step, med((QByteArray("Ir ") + step).constData()) / 1e6);
            std::printf("\n");
        }
    }
    // How the cost grows with the catalogue: each larger one against the first.
    const auto medianOf = [&valuesOf](size_t c, const char *name) {
        return median(valuesOf[c].value(QString::fromLatin1(name)));
    };
    for (qsizetype c = 1; c < scales.size(); ++c)
        std::printf("\n%s against %s: page with its pictures %.0f against %.0f ms, longest frame gap %.0f "
                    "against %.0f ms, peak memory %.0f against %.0f MB (%.2f times)\n",
                    qPrintable(catalogueName(scales.at(c))), qPrintable(catalogueName(scales.at(0))),
                    medianOf(size_t(c), "content"), medianOf(0, "content"), medianOf(size_t(c), "gap"),
                    medianOf(0, "gap"), medianOf(size_t(c), "peakMb"), medianOf(0, "peakMb"),
                    medianOf(0, "peakMb") > 0 ? medianOf(size_t(c), "peakMb") / medianOf(0, "peakMb") : 0.0);
    for (const auto &standIn : standIns)
        standIn->stop();
    for (const auto &values : valuesOf)
        if (values.value(QStringLiteral("first")).empty())
            return 1;
    return 0;
}

#include "DiscoverBench.moc"
