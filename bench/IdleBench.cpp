// What an idle window costs: the processor time of the whole application, as a share of one
// core, with its main window open and left alone on each main screen, then closed to the tray;
// once with the pet off and once with the pet asleep. The application runs in a process of its
// own on a private Xvfb with openbox (the real window, xcb, shown and active), against the
// stand-in service, with a fresh home; each screen is given time to settle before it is measured.
// The window is left as a user leaves it: the pointer on the sidebar, off the page (Xvfb starts
// it at the screen's centre, over the discover page's banner, which stops while pointed at).
// Every main screen is measured twice: with the update sheet the launch opens still open over
// it, and after Escape closed it, each screen chosen by a click on its sidebar row.
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/release --target reveziz_bench_idle -j2 &&
//   build/release/bench/reveziz_bench_idle [--settle S] [--seconds S] [--pet off|asleep|both]
//                                          [--error-views yes|no|only] [--waits yes|no|only]
// Each screen's line gives the frames the window drew and the banner turns meanwhile (with the
// processor time of the whole span), and lists what kept running (seen or not).
// The error views come after, pet off, each in a launch of its own: with nothing listening at the
// service's address, the store front's connection placeholder ("away discover") and the
// connection help's offline view over it ("away help"); with a service that takes every call and
// never answers (a hung server, a proxy holding the request), the store front and then the apps
// list, each a few seconds after it was chosen ("held discover", "held apps"); with the service
// answering an empty apps list, its empty result ("empty apps").
// Then the waits, pet off, each in a launch of its own, with the pointer resting and someone at
// the screen (the rig's idle time is short): an item page whose record the service holds while it
// answers everything else ("slow item", after the spinner's first play), a search held the same
// way ("slow search"), a download whose file never answers, on the downloads page through its
// first attempts and retries ("connecting downloads", 90 s from the start), and the client
// update's download, its body held once its head came ("update download").
// Goals: open and idle on every main screen ≤ 1 % with the pet off and ≤ 3 % with the pet
// asleep; in the tray with the pet off ≤ 0.2 %; each error view and each wait ≤ 1 %.

#include "App/RevezizApp.h"
#include "Networking/APIConfig.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/X11/PetX11Desktop.h"
#include "QuickItems.h"
#include "RunningMotion.h"
#include "Services/AppState.h"
#include "Services/Downloads/DownloadService.h"
#include "Services/Pet/Controller/PetController.h"
#include "Services/Pet/DesktopPet.h"
#include "Services/UserPresence.h"
#include "StandInService.h"
#include "Views/Home/SlideRotation.h"
#include "Views/MainWindowController.h"
#include "Views/Search/SearchOverlay.h"
#include "X11Rig.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The event loop as the application runs it, sleeping while nothing happens (processEvents with
// a time limit would never sleep, and its own spinning would be measured).
void run(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// What `seconds` of the event loop cost: the process's processor share and time, the frames the
// window drew and the turns of the banner sliders shown.
struct Cost {
    double share = 0;
    double cpuMs = 0;
    int frames = 0;
    int turns = 0;
};

Cost measure(QQuickWindow *window, double seconds) {
    std::atomic<int> frames = 0; // a threaded render loop swaps on its own thread
    QObject counting;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &counting, [&frames] { ++frames; }, Qt::DirectConnection);
    int turns = 0;
    for (SlideRotation *rotation : window->findChildren<SlideRotation *>())
        QObject::connect(rotation, &SlideRotation::indexChanged, &counting, [&turns] { ++turns; });
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    run(seconds);
    const double cpu = cpuSeconds() - cpu0;
    return {100.0 * cpu / (double(wall.elapsed()) / 1000.0), cpu * 1000.0, frames.load(), turns};
}

// A desktop with a status area, so that closing the window keeps the application in the tray
// (the rig has no tray host).
class TrayShell final : public AppShell {
public:
    bool hasStatusArea() const override { return true; }
};

// The user has been away for a day: the pet goes to sleep.
class AwayIdle final : public PetIdle {
public:
    double idleSeconds() const override { return 86400; }
};

// Runs xdotool on the application's display: the pointer moves and clicks as a user's would
// (through XTEST). False when it is missing or fails.
bool xdotool(const QStringList &arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The pointer onto the sidebar's row of `section` (it rests there, off the page and its banners),
// and a click on it when `click`; else the section is chosen as a menu's shortcut would.
void pointAtSidebar(RevezizApp &app, QQuickWindow *window, const QString &section, bool click) {
    QQuickItem *row = findShown(window->contentItem(), QStringLiteral("row_") + section);
    bool clicked = false;
    if (row) {
        const QPoint at = row->mapToGlobal(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        QStringList arguments{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
        if (click)
            arguments << QStringLiteral("click") << QStringLiteral("1");
        if (!xdotool(arguments))
            std::fprintf(stderr,
                         "idle bench: xdotool is not installed or failed (scripts/setup installs it)\n");
        else
            clicked = click;
    } else {
        std::fprintf(stderr, "idle bench: no sidebar row for %s\n", qPrintable(section));
    }
    run(0.5);
    if (!clicked || app.appState().property("section").toString() != section)
        app.appState().select(section);
}

// Each main screen in turn, the pointer resting on the sidebar, measured once settled; `state`
// names the window's state in the results.
void measureScreens(RevezizApp &app, QQuickWindow *window, const char *state, bool click, double settle,
                    double seconds) {
    for (const QString &section :
         {QStringLiteral("discover"), QStringLiteral("apps"), QStringLiteral("games"),
          QStringLiteral("categories"), QStringLiteral("downloads"), QStringLiteral("installed"),
          QStringLiteral("settings")}) {
        pointAtSidebar(app, window, section, click);
        run(settle);
        if (!window->isActive())
            std::fprintf(stderr, "idle bench: the window is not active on %s\n", qPrintable(section));
        const Cost cost = measure(window, seconds);
        std::printf("RESULT %s %s %.2f %d %d %.0f\n", state, qPrintable(section), cost.share, cost.frames,
                    cost.turns, cost.cpuMs);
        // What keeps running meanwhile, seen or not.
        for (const RunningMotion &motion : runningMotion(window))
            std::printf("RUNNING %s %s\n", motion.shown ? "seen" : "unseen", qPrintable(motion.path));
        std::fflush(stdout);
    }
}

// One screen measured as it stands, once settled, with what keeps running.
void measureHere(QQuickWindow *window, const char *state, const char *screen, double settle, double seconds) {
    run(settle);
    const Cost cost = measure(window, seconds);
    std::printf("RESULT %s %s %.2f %d %d %.0f\n", state, screen, cost.share, cost.frames, cost.turns,
                cost.cpuMs);
    for (const RunningMotion &motion : runningMotion(window))
        std::printf("RUNNING %s %s\n", motion.shown ? "seen" : "unseen", qPrintable(motion.path));
    std::fflush(stdout);
}

// The error views, pet off: with the service away, the store front's connection placeholder and
// the connection help's offline view over it ("away"); with the service holding every call, the
// store front and the apps list ("held"); with the service answering an empty apps list, that
// list's empty result ("empty").
int runErrorViews(const QString &base, const QString &mode, double settle, double seconds) {
    APIConfig::setBaseURL(QUrl(base));
    UserDefaults::standard().setValue(QString::fromLatin1(PetDefaults::kind), QStringLiteral("none"));
    RevezizApp::Options options;
    options.shell = std::make_unique<TrayShell>();
    options.showStatusItem = false;
    options.state.startInstalledChecks = false;
    // As the app does, the window learns from the desktop when the user last touched the pointer
    // or the keyboard (a placeholder that comes long after stands still); each measurement here
    // follows an input by far less than the two minutes that count as away.
    const PetDesktop desktop = PetX11Desktop::session().value_or(PetDesktop{});
    UserPresence::shared().setSources(desktop.idle, desktop.session);
    RevezizApp app(std::move(options));
    if (!app.start())
        return 2;
    app.appDelegate().applicationDidFinishLaunching();
    QQuickWindow *window = app.mainWindow();
    if (!window)
        return 2;
    window->requestActivate();
    run(settle * 2);
    if (app.appState().showAppUpdateSheet()) {
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        run(0.5);
        app.appState().setShowAppUpdateSheet(false);
    }
    if (mode == QLatin1String("away")) {
        pointAtSidebar(app, window, QStringLiteral("discover"), true);
        measureHere(window, "away", "discover", settle, seconds);
        app.appState().setShowConnectionHelp(true);
        measureHere(window, "away", "help", settle, seconds);
    } else if (mode == QLatin1String("held")) {
        pointAtSidebar(app, window, QStringLiteral("discover"), true);
        measureHere(window, "held", "discover", settle, seconds);
        pointAtSidebar(app, window, QStringLiteral("apps"), true);
        measureHere(window, "held", "apps", settle, seconds);
    } else if (mode == QLatin1String("later-item") || mode == QLatin1String("later-search")) {
        pointAtSidebar(app, window, QStringLiteral("discover"), true);
        run(settle);
        StandInService service;
        service.attach(QUrl(base));
        if (!service.holdEverything())
            std::fprintf(stderr, "idle bench: the stand-in does not hold its calls\n");
        if (mode == QLatin1String("later-item")) {
            app.appState().navigateToSoftware(QStringLiteral("lumina-photo"));
            measureHere(window, "later", "item", 10, seconds);
        } else {
            // Typed as a user types, the pointer resting on the sidebar.
            const bool typed = xdotool({QStringLiteral("key"), QStringLiteral("ctrl+k")}) &&
                               (run(0.5), xdotool({QStringLiteral("type"), QStringLiteral("lumina")}));
            if (!typed) {
                std::fprintf(stderr, "idle bench: xdotool did not type; the search is set directly\n");
                if (auto *frame = window->findChild<MainWindowController *>())
                    frame->setSearchPresented(true);
                run(0.5);
                if (auto *search = window->findChild<SearchOverlay *>())
                    search->vm()->setQuery(QStringLiteral("lumina"));
            }
            measureHere(window, "later", "search", 10, seconds);
        }
    } else {
        pointAtSidebar(app, window, QStringLiteral("apps"), true);
        measureHere(window, "empty", "apps", settle, seconds);
    }
    return 0;
}

// The waits, pet off, each against a service of its own that holds one kind of call and answers
// the rest: "slow-item", "slow-search", "connecting" (a download's file), "update" (the client
// update's file, after its head).
int runWaits(const QString &base, const QString &mode, double settle, double seconds) {
    APIConfig::setBaseURL(QUrl(base));
    UserDefaults::standard().setValue(QString::fromLatin1(PetDefaults::kind), QStringLiteral("none"));
    StandInService service;
    service.attach(QUrl(base));
    if (mode == QLatin1String("slow-item"))
        service.script(QStringLiteral("GET /software/lumina-photo"), Answer::held(QStringLiteral("wait")));
    else if (mode == QLatin1String("slow-search"))
        service.script(QStringLiteral("GET /search"), QList<Answer>(8, Answer::held(QStringLiteral("wait"))));
    else if (mode == QLatin1String("connecting")) {
        // Each attempt's answer waits before its head until the file is released (never).
        Answer silent;
        silent.options = QJsonObject{{QStringLiteral("holdAnswer"), true}};
        service.script(QStringLiteral("GET /files/*"), QList<Answer>(16, silent));
    } else {
        Answer headOnly;
        headOnly.options = QJsonObject{{QStringLiteral("holdAfterBytes"), 0}};
        service.script(QStringLiteral("GET /files/reveziz/140/Reveziz-1.4.0.dmg"),
                       QList<Answer>(4, headOnly));
    }
    RevezizApp::Options options;
    options.shell = std::make_unique<TrayShell>();
    options.showStatusItem = false;
    options.state.startInstalledChecks = false;
    const PetDesktop desktop = PetX11Desktop::session().value_or(PetDesktop{});
    UserPresence::shared().setSources(desktop.idle, desktop.session);
    RevezizApp app(std::move(options));
    if (!app.start())
        return 2;
    app.appDelegate().applicationDidFinishLaunching();
    QQuickWindow *window = app.mainWindow();
    if (!window)
        return 2;
    window->requestActivate();
    run(settle * 2);
    if (mode == QLatin1String("update")) {
        // "دانلود و نصب" clicked, the pointer left on it.
        QQuickItem *install = findShown(window->contentItem(), QStringLiteral("installButton"));
        const QPoint at =
            install ? install->mapToGlobal(QPointF(install->width() / 2, install->height() / 2)).toPoint()
                    : QPoint();
        if (!install || !xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}))
            std::fprintf(stderr, "idle bench: the update sheet's button was not clicked\n");
        run(1);
        if (!app.appState().isDownloadingAppUpdate())
            std::fprintf(stderr, "idle bench: the client update is not downloading\n");
        measureHere(window, "update", "download", settle, seconds);
        return 0;
    }
    if (app.appState().showAppUpdateSheet()) {
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        run(0.5);
        app.appState().setShowAppUpdateSheet(false);
    }
    pointAtSidebar(app, window, QStringLiteral("discover"), true);
    run(settle);
    if (mode == QLatin1String("slow-item")) {
        app.appState().navigateToSoftware(QStringLiteral("lumina-photo"));
        measureHere(window, "slow", "item", 10, seconds);
    } else if (mode == QLatin1String("slow-search")) {
        const bool typed = xdotool({QStringLiteral("key"), QStringLiteral("ctrl+k")}) &&
                           (run(0.5), xdotool({QStringLiteral("type"), QStringLiteral("lumina")}));
        if (!typed)
            std::fprintf(stderr, "idle bench: xdotool did not type\n");
        measureHere(window, "slow", "search", 10, seconds);
    } else {
        SoftwareItem software;
        software.slug = QStringLiteral("lumina-photo");
        software.title = QStringLiteral("Lumina Photo");
        software.version = QStringLiteral("1.0");
        app.appState().downloads()->startDirect(
            software, QUrl(base).resolved(QStringLiteral("/files/lumina-photo/1/l.dmg")), 1);
        pointAtSidebar(app, window, QStringLiteral("downloads"), true);
        measureHere(window, "connecting", "downloads", 0, 90);
    }
    return 0;
}

int runChild(const QString &base, bool petAsleep, double settle, double seconds) {
    APIConfig::setBaseURL(QUrl(base));
    UserDefaults::standard().setValue(QString::fromLatin1(PetDefaults::kind),
                                      petAsleep ? QStringLiteral("zezoz") : QStringLiteral("none"));
    RevezizApp::Options options;
    options.shell = std::make_unique<TrayShell>();
    options.showStatusItem = false;
    options.state.startInstalledChecks = false;
    PetDesktop desktop = PetX11Desktop::session().value_or(PetDesktop{});
    if (petAsleep)
        desktop.idle = std::make_shared<AwayIdle>();
    options.petBuilder = PetController::builder(desktop);
    // The window's own sense of the user being away is left unfed: the user is taken to be at
    // the screen throughout, the costlier case (a banner stops turning once nobody touched the
    // pointer or the keyboard for two minutes).
    RevezizApp app(std::move(options));
    if (!app.start())
        return 2;
    app.appDelegate().applicationDidFinishLaunching();
    QQuickWindow *window = app.mainWindow();
    if (!window)
        return 2;
    window->requestActivate();
    run(settle * 2); // the first screen, its pictures and the update sheet
    // As the launch leaves it: the update sheet open over each screen (the sidebar's rows under
    // its dim layer, pointed at but not clicked).
    if (!app.appState().showAppUpdateSheet())
        std::fprintf(stderr, "idle bench: the launch opened no update sheet\n");
    measureScreens(app, window, "sheet", false, settle, seconds);
    // The user closes the sheet (Escape) and goes from screen to screen by the sidebar.
    app.appState().select(QStringLiteral("discover"));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    run(0.5);
    if (app.appState().showAppUpdateSheet())
        app.appState().setShowAppUpdateSheet(false);
    measureScreens(app, window, "open", true, settle, seconds);
    app.appState().select(QStringLiteral("discover"));
    run(settle);
    window->close();
    run(settle);
    const Cost cost = measure(window, seconds);
    std::printf("RESULT closed tray %.2f %d %d %.0f\n", cost.share, cost.frames, cost.turns, cost.cpuMs);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const QString childFlag = QStringLiteral("--child");
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == childFlag) {
        QApplication app(argc, argv);
        RevezizApp::configureApplication(app);
        const QStringList args = app.arguments();
        if (args.value(3) == QLatin1String("away") || args.value(3) == QLatin1String("held") ||
            args.value(3) == QLatin1String("empty") || args.value(3).startsWith(QLatin1String("later-")))
            return runErrorViews(args.value(2), args.value(3), args.value(4).toDouble(),
                                 args.value(5).toDouble());
        if (args.value(3).startsWith(QLatin1String("slow-")) ||
            args.value(3) == QLatin1String("connecting") || args.value(3) == QLatin1String("update"))
            return runWaits(args.value(2), args.value(3), args.value(4).toDouble(), args.value(5).toDouble());
        return runChild(args.value(2), args.value(3) == QLatin1String("asleep"), args.value(4).toDouble(),
                        args.value(5).toDouble());
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("settle"), QStringLiteral("Seconds before each measurement."),
                      QStringLiteral("s"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Seconds measured on each screen."),
                      QStringLiteral("s"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("pet"), QStringLiteral("off, asleep or both."), QStringLiteral("pet"),
                      QStringLiteral("both")});
    parser.addOption(
        {QStringLiteral("error-views"),
         QStringLiteral("yes: also the error views (service away, empty list); only: those alone."),
         QStringLiteral("when"), QStringLiteral("yes")});
    parser.addOption(
        {QStringLiteral("waits"),
         QStringLiteral("yes: also the waits (a slow item page, search, download, client update); "
                        "only: those alone."),
         QStringLiteral("when"), QStringLiteral("yes")});
    parser.process(app);
    const QString petChoice = parser.value(QStringLiteral("pet"));

    X11Rig rig({});
    if (!rig.ok()) {
        std::fprintf(stderr, "idle bench: %s\n", qPrintable(rig.missing));
        return 1;
    }
    StandInService standIn;
    if (!standIn.start()) {
        std::fprintf(stderr, "idle bench: the stand-in service did not start\n");
        return 1;
    }
    const QString errorViews = parser.value(QStringLiteral("error-views"));
    // Nothing listens where the service was: the address of a stand-in that stopped.
    QString awayBase;
    {
        StandInService gone;
        if (gone.start())
            awayBase = gone.baseUrlString();
    }
    // A service that takes every call and answers none.
    StandInService held;
    QString heldBase;
    if (errorViews != QLatin1String("no") && held.start() && held.holdEverything())
        heldBase = held.baseUrlString();
    const QString waits = parser.value(QStringLiteral("waits"));
    QStringList children;
    if (errorViews != QLatin1String("only") && waits != QLatin1String("only"))
        for (const QString &pet : {QStringLiteral("off"), QStringLiteral("asleep")})
            if (petChoice == QLatin1String("both") || petChoice == pet)
                children << pet;
    if (errorViews != QLatin1String("no") && waits != QLatin1String("only"))
        children << QStringLiteral("away") << QStringLiteral("held") << QStringLiteral("later-item")
                 << QStringLiteral("later-search") << QStringLiteral("empty");
    if (waits != QLatin1String("no"))
        children << QStringLiteral("slow-item") << QStringLiteral("slow-search")
                 << QStringLiteral("connecting") << QStringLiteral("update");
    for (const QString &pet : std::as_const(children)) {
        if (pet == QLatin1String("empty")) {
            const QByteArray empty = R"({"data":[],"meta":{"current_page":1,"last_page":1,"total":0}})";
            standIn.script(QStringLiteral("GET /software/apps"),
                           QList<Answer>(8, Answer::withStatus(200, empty)));
        }
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/reveziz-idle-XXXXXX"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), rig.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home.path() + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(path);
            env.insert(QString::fromLatin1(name), path);
        }
        // A service of its own, which the launch tells to hold its calls once it has settled.
        StandInService later;
        const bool ownService = pet.startsWith(QLatin1String("later-")) ||
                                pet.startsWith(QLatin1String("slow-")) ||
                                pet == QLatin1String("connecting") || pet == QLatin1String("update");
        if (ownService && !later.start())
            std::fprintf(stderr, "idle bench: the stand-in service did not start\n");
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString base = pet == QLatin1String("away")   ? awayBase
                             : pet == QLatin1String("held") ? heldBase
                             : ownService                   ? later.baseUrlString()
                                                            : standIn.baseUrlString();
        child.start(QCoreApplication::applicationFilePath(),
                    {childFlag, base, pet, parser.value(QStringLiteral("settle")),
                     parser.value(QStringLiteral("seconds"))});
        child.waitForFinished(-1);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("RUNNING ")))
                std::printf("    runs (%s)\n", qPrintable(line.mid(8)));
            if (line.startsWith(QLatin1String("RESULT "))) {
                const auto field = [&line](int n) { return line.section(QLatin1Char(' '), n, n); };
                std::printf("pet %-6s %-6s %-10s %6s %% of one core (%s ms), %4s frames, %s banner turns\n",
                            pet == QLatin1String("asleep") ? "asleep" : "off", qPrintable(field(1)),
                            qPrintable(field(2)), qPrintable(field(3)), qPrintable(field(6)),
                            qPrintable(field(4)), qPrintable(field(5)));
            }
        }
        if (child.exitCode() != 0)
            std::printf("pet %s: the application exited with %d\n", qPrintable(pet), child.exitCode());
    }
    return 0;
}
