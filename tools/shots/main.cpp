// reveziz-shots: starts the stand-in service, opens named pages or components of the views in a
// window of the row's size, light and dark, waits until they are ready and saves a PNG of each
// under build/shots/ (see ShotTable.h for the table and how a page tells it is ready).
//
//   reveziz-shots                     the main screens
//   reveziz-shots components window   the named rows
//   reveziz-shots all                 every row
//   reveziz-shots pet-rig             the desktop pet filmed on a rig display of its own
//                                     (Xvfb, openbox, xcompmgr): pet-rig-01.png, -02.png ...
//   options: --out DIR  --size WxH  --appearance light|dark|both  --base URL (a running
//            stand-in service)  --list

#include "App/RevezizApp.h"
#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "PetRig.h"
#include "Platform/Desktop/AppShell.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Storage/SecretStore.h"
#include "Services/AppearanceManager.h"
#include "Services/Pet/Manager/PetManager.h"
#include "Services/ViewEnvironment.h"
#include "ShotTable.h"
#include "StandInService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The initial properties must be in place before the page is made, so the loader calls setSource
// from Component.onCompleted, which also hands the page its own properties at creation. The object
// name is the link to isReady and pageOf, which look the loader up by it. Mirroring is inherited,
// so every page in the frame is laid out right to left.
const char *frameQml = R"(
import QtQuick
import QtQuick.Controls
import Reveziz

ApplicationWindow {
    id: frame
    property url pageUrl
    property var pageProperties: ({})
    visible: true
    color: Theme.background
    font: AppFont.regular(13)
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Loader {
        objectName: "shotLoader"
        anchors.fill: parent
        Component.onCompleted: setSource(frame.pageUrl, frame.pageProperties)
    }
}
)";

// Messages go to stderr, so stdout carries just the saved paths and the output of --list.
void printErr(const QString &text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Something in the scene still loads: an image, an item that says it is busy, or a page that
// is not ready yet (also a page shown inside the window's frame, such as the store front).
bool isBusy(QQuickItem *item) {
    // Status 2 is Image.Loading. An image that failed has status 3 and does not count as busy, so
    // a broken picture cannot hold the row until the time limit.
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2)
        return true;
    const QVariant busy = item->property("busy");
    if (busy.isValid() && busy.toBool())
        return true;
    // Unlike `busy`, `ready` counts only on a visible item and only when it is a real bool: a
    // hidden page that never loads must not block the picture, and a property of another type that
    // shares the name is ignored.
    const QVariant ready = item->property("ready");
    if (item->isVisible() && ready.typeId() == QMetaType::Bool && !ready.toBool())
        return true;
    // The walk covers the whole visual tree and stops at the first busy item.
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        if (isBusy(child))
            return true;
    return false;
}

// The page in the frame's loader.
QObject *pageOf(QQuickWindow *window) {
    auto *loader = window->findChild<QQuickItem *>(QStringLiteral("shotLoader"));
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}

// Ready means that the loader, if there is one, has created its page, the page's own `ready` is
// not false, and nothing in the scene is busy. Rows with `window` set have no loader of this name
// and rest on the scene walk alone.
bool isReady(QQuickWindow *window) {
    if (auto *loader = window->findChild<QQuickItem *>(QStringLiteral("shotLoader"))) {
        if (loader->property("status").toInt() != 1) // Loader.Ready
            return false;
        auto *page = loader->property("item").value<QObject *>();
        if (!page)
            return false;
        const QVariant ready = page->property("ready");
        if (ready.isValid() && !ready.toBool())
            return false;
    }
    return !isBusy(window->contentItem());
}

// The app-wide objects that the views reach through ViewEnvironment, built once and shared by all
// rows of a run. Member order matters: `shell` comes before `appDelegate` and `desktop` before
// `appearance`, because the later one is constructed from the earlier one.
struct Objects {
    explicit Objects(const QUrl &base)
        : appDelegate(shell)
        , dataStore(APIClient::shared())
        , appearance(&desktop) {
        AppState::Dependencies deps;
        deps.network.baseURL = base;
        deps.startInstalledChecks = false;
        appState = std::make_unique<AppState>(std::move(deps));
        ViewEnvironment::publish(
            {appState.get(), &dataStore, &appDelegate, nullptr, &appearance, &petManager});
        MenuBarController::Options options;
        options.showInStatusArea = false;
        menuBar = std::make_unique<MenuBarController>(*appState, &appDelegate, nullptr, nullptr, options);
        ViewEnvironment::publishMenuBar(menuBar.get());
    }
    ~Objects() {
        // The menu bar refers to appState and appDelegate, so it goes first. The environment is
        // then cleared while the objects published in it still exist, since members are destroyed
        // only after this body.
        menuBar.reset();
        ViewEnvironment::clear();
    }
    AppShell shell;
    AppDelegate appDelegate;
    std::unique_ptr<AppState> appState;
    DataStore dataStore;
    DesktopSettings desktop;
    AppearanceManager appearance;
    // The pet settings only: no pet is shown.
    PetManager petManager;
    std::unique_ptr<MenuBarController> menuBar;
};

// Renders one row in one appearance; false when the QML could not be loaded.
bool render(const Shot &shot, bool dark, QSize size, Objects &objects, const QUrl &base,
            const QString &outDir) {
    objects.appearance.setMode(dark ? AppearanceManager::Mode::dark : AppearanceManager::Mode::light);
    QQmlEngine engine;
    registerRevezizQmlModule(engine);
    // QML warnings are printed with the row's name but do not fail the row.
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings)
            printErr(QStringLiteral("shots: %1: %2").arg(shot.name, w.toString()));
    });
    ShotContext context{*objects.appState, objects.dataStore, base};
    if (shot.setup)
        shot.setup(context);
    // Whatever happens below, the row's cleanup runs once its page has gone.
    struct Cleanup {
        // Relies on reverse destruction order: declared after `engine` and `context` but before
        // `root`, it runs when the page is gone and both of the others are still alive, on the
        // early returns too.
        const Shot &shot;
        ShotContext &context;
        ~Cleanup() {
            if (shot.cleanup)
                shot.cleanup(context);
        }
    } cleanup{shot, context};

    // Works on a copy, because the same row is rendered again for the other appearance. Only
    // top-level strings are searched; a "{base}" inside a nested list or map stays as it is.
    QVariantMap properties = shot.properties;
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (it->userType() == QMetaType::QString)
            *it = it->toString().replace(QStringLiteral("{base}"), base.toString(QUrl::StripTrailingSlash));
    const QUrl page(QStringLiteral("qrc:/Reveziz/Views/") + shot.qml);
    // Compiled here even for framed rows, where the loader loads the page again by its address: a
    // broken page is then reported at once, whereas the frame itself would still be created
    // without it.
    QQmlComponent pageComponent(&engine, page);
    if (pageComponent.isError()) {
        printErr(QStringLiteral("shots: %1: %2").arg(shot.name, pageComponent.errorString()));
        return false;
    }
    std::unique_ptr<QObject> root;
    if (shot.window) {
        root.reset(pageComponent.createWithInitialProperties(properties));
        if (!root) {
            printErr(QStringLiteral("shots: %1: %2").arg(shot.name, pageComponent.errorString()));
            return false;
        }
    } else {
        QQmlComponent frame(&engine);
        frame.setData(frameQml, QUrl(QStringLiteral("qrc:/shots/Frame.qml")));
        root.reset(frame.createWithInitialProperties(
            {{QStringLiteral("pageUrl"), page}, {QStringLiteral("pageProperties"), properties}}));
        if (!root) {
            printErr(QStringLiteral("shots: %1: %2").arg(shot.name, frame.errorString()));
            return false;
        }
    }
    // Borrowed from `root`, so it must not be used after root.reset().
    QQuickWindow *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        printErr(QStringLiteral("shots: %1: no window").arg(shot.name));
        return false;
    }
    // Overrides whatever size the QML gave its window, so --size works for `window` rows as well.
    window->resize(size);
    window->show();
    objects.appearance.apply();

    QElapsedTimer timer;
    timer.start();
    // The time at which the present unbroken stretch of readiness began, or -1 while the page is
    // not ready.
    qint64 readySince = -1;
    bool acted = !shot.action;
    // A wait pictured at a moment of its own: nothing is waited for.
    while (shot.atMs > 0 && timer.elapsed() < shot.atMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Marks the row as done, so the message about the time limit is not printed. The loop below is
    // skipped for such a row, which means its `action` and `settleMs` have no effect.
    if (shot.atMs > 0)
        readySince = 0;
    // The 20 seconds cover the whole wait, including the part after `action`. With settleMs 300, a
    // page that turns ready at 1200 ms is taken from 1500 ms on; if it gets busy at 1400 ms, the
    // settle time starts over at its next ready moment.
    while (shot.atMs == 0 && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (isReady(window)) {
            if (readySince < 0)
                readySince = timer.elapsed();
            if (!acted) {
                // Set before the action runs, so it happens once. The start of readiness is
                // cleared because the action may make the page load again, and the settle time has
                // to count from after it.
                acted = true;
                readySince = -1;
                if (QObject *page = shot.window ? root.get() : pageOf(window))
                    shot.action(page);
                continue;
            }
            if (timer.elapsed() - readySince >= shot.settleMs)
                break;
        } else
            readySince = -1;
    }
    // Running out of time is not a failure: the picture is still taken and the row can return
    // true.
    if (readySince < 0)
        printErr(QStringLiteral("shots: %1: not ready after 20 s, saved as it is").arg(shot.name));

    const QImage image = window->grabWindow();
    const QString file = QDir(outDir).filePath(
        QStringLiteral("%1-%2.png").arg(shot.name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
    if (image.isNull() || !image.save(file)) {
        printErr(QStringLiteral("shots: %1: could not save %2").arg(shot.name, file));
        return false;
    }
    std::printf("shots: %s\n", qPrintable(file));
    window->close();
    root.reset();
    // Lets events still queued after the window closed run now, before the row's cleanup and the
    // end of the engine.
    QCoreApplication::processEvents();
    return true;
}

// The pet's scene on the rig (PetRig.h), one frame at each step and a few while it moves.
bool filmPetRig(const QString &outDir) {
    const QDir out(outDir);
    // The number of frames can differ between runs, so a shorter film would otherwise leave the
    // last frames of a longer one behind.
    for (const QString &old : out.entryList({QStringLiteral("pet-rig-*.png")}, QDir::Files))
        QFile::remove(out.filePath(old));
    X11Rig rig({.compositor = true, .size = QSize(1280, 800)});
    if (!rig.ok()) {
        printErr(QStringLiteral("shots: pet-rig: %1").arg(rig.missing));
        return false;
    }
    PetRigScene scene(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM));
    int frames = 0;
    scene.filmEveryMs = 400;
    // Numbers are padded to two digits, 1 giving "01" and 12 giving "12", so the files sort in
    // film order. `frames` and `out` are captured by reference and outlive play().
    scene.frame = [&](PetRigProcess &pet, const QString &label) {
        const QString file =
            out.filePath(QStringLiteral("pet-rig-%1.png").arg(++frames, 2, 10, QLatin1Char('0')));
        if (pet.ask(QStringLiteral("shot ") + file) == QLatin1String("ok"))
            std::printf("shots: %s (%s)\n", qPrintable(file), qPrintable(label));
        else
            printErr(QStringLiteral("shots: pet-rig: could not save %1").arg(file));
    };
    const QString error = scene.play();
    if (!error.isEmpty())
        printErr(QStringLiteral("shots: pet-rig: %1").arg(error));
    // Only the scene's own error decides the result; a frame that could not be saved is just
    // printed.
    return error.isEmpty();
}

} // namespace

int main(int argc, char **argv) {
    // A private settings and cache folder: the pictures do not depend on this machine's state.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/reveziz-shots-XXXXXX"));
    for (const char *sub : {"config", "data", "cache"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    // The environment has to be complete before QApplication is constructed, since Qt picks its
    // platform plugin there.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Software rendering needs no GPU. It is set unconditionally, while the platform and the time
    // zone keep a value the caller already gave.
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Asia/Tehran");

    QApplication app(argc, argv);
    RevezizApp::configureApplication(app);
    // A sign-in shown in a picture never reaches the desktop's secret store.
    SecretStore::setShared(std::make_shared<MemorySecretStore>());

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder of the pictures."), QStringLiteral("dir"),
                      QStringLiteral(REVEZIZ_SHOTS_DIR)});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size, WxH."), QStringLiteral("size")});
    parser.addOption({QStringLiteral("appearance"), QStringLiteral("light, dark or both."),
                      QStringLiteral("which"), QStringLiteral("both")});
    parser.addOption(
        {QStringLiteral("base"), QStringLiteral("A running stand-in service."), QStringLiteral("url")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("Lists the rows.")});
    parser.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Rows to render, or \"all\"."));
    parser.process(app);

    // `chosen` below keeps pointers into this vector, so no row may be added once the catalogue
    // rows are in.
    std::vector<Shot> table = shotTable();
    for (Shot &shot : catalogueShots())
        table.push_back(std::move(shot));
    if (parser.isSet(QStringLiteral("list"))) {
        for (const Shot &shot : table)
            std::printf("%s\t%s\t%dx%d%s\n", qPrintable(shot.name), qPrintable(shot.qml), shot.size.width(),
                        shot.size.height(), shot.main ? "\tmain" : "");
        // The rig is not a row of the table, so it is listed by hand, with the size that
        // filmPetRig uses.
        std::printf("pet-rig\t(the desktop pet on a rig display)\t1280x800\n");
        return 0;
    }

    QStringList names = parser.positionalArguments();
    const QString outDir = parser.value(QStringLiteral("out"));
    QDir().mkpath(outDir);
    int failures = 0;
    // Taken out of the names first, as the lookup below would reject it. Asked for alone it must
    // return here, because an empty list of names would go on to render the main screens. "all"
    // does not include it.
    if (names.removeAll(QStringLiteral("pet-rig")) > 0) {
        if (!filmPetRig(outDir))
            ++failures;
        if (names.isEmpty())
            return failures == 0 ? 0 : 1;
    }

    // Rows come out in table order and once each, whatever the order or repetition of the names.
    std::vector<const Shot *> chosen;
    for (const Shot &shot : table)
        if ((names.isEmpty() && shot.main) || names.contains(QStringLiteral("all")) ||
            names.contains(shot.name))
            chosen.push_back(&shot);
    // An unknown name stops the run before any row is rendered, even when the other names are
    // good.
    for (const QString &name : names)
        if (name != QStringLiteral("all") &&
            std::none_of(table.begin(), table.end(), [&](const Shot &s) { return s.name == name; })) {
            printErr(QStringLiteral("shots: no row named %1 (see --list)").arg(name));
            return 2;
        }

    // Stays invalid without --size, which the render call below reads as "use the row's own size".
    QSize sizeOverride;
    if (parser.isSet(QStringLiteral("size"))) {
        const QStringList parts = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
        if (parts.size() == 2)
            sizeOverride = QSize(parts[0].toInt(), parts[1].toInt());
        // Catches every bad form: "1100" leaves the size invalid, while "0x720" and text that is
        // not a number give a zero side, which is empty.
        if (!sizeOverride.isValid() || sizeOverride.isEmpty()) {
            printErr(QStringLiteral("shots: --size takes WxH, for example 1100x720"));
            return 2;
        }
    }
    const QString which = parser.value(QStringLiteral("appearance"));
    // Each entry is the `dark` argument of render, so "both" gives light first, then dark.
    QList<bool> appearances;
    if (which == QStringLiteral("light") || which == QStringLiteral("both"))
        appearances << false;
    if (which == QStringLiteral("dark") || which == QStringLiteral("both"))
        appearances << true;
    if (appearances.isEmpty()) {
        printErr(QStringLiteral("shots: --appearance takes light, dark or both"));
        return 2;
    }

    // Declared outside the block below so that it outlives Objects; it is started only when no
    // --base is given.
    StandInService standIn;
    QUrl base(parser.value(QStringLiteral("base")));
    if (base.isEmpty()) {
        if (!standIn.start()) {
            printErr(QStringLiteral("shots: the stand-in service did not start"));
            return 1;
        }
        base = standIn.baseUrl();
    }
    APIConfig::setBaseURL(base);

    {
        Objects objects(base);
        for (const Shot *shot : chosen)
            for (bool dark : appearances)
                if (!render(*shot, dark, sizeOverride.isValid() ? sizeOverride : shot->size, objects, base,
                            outDir))
                    ++failures;
    }
    return failures == 0 ? 0 : 1;
}
