#include "ShotTable.h"

#include "Networking/APIClient.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Downloads/DownloadService.h"
#include "Services/InstalledApps/InstalledAppsService.h"
#include "Services/NetworkMonitor.h"
#include "Services/ViewEnvironment.h"
#include "Views/Components/Downloads/CancelConfirmation.h"
#include "Views/Search/SpotlightLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

#include <httplib.h>

#include <memory>

namespace {

// Runs the event loop until `done` holds or `timeoutMs` passed.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Queues answers of the stand-in service for a route (see tools/standin: "GET /files/slow/*").
void script(const QUrl &base, const QString &route, const QJsonArray &answers) {
    httplib::Client client(base.host().toStdString(), base.port());
    const QJsonObject payload{{"route", route}, {"answers", answers}};
    client.Post("/__control/script", QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString(),
                "application/json");
}

QJsonObject answer(const QJsonObject &fields) {
    QJsonObject a{{"status", 0},
                  {"contentType", "application/json"},
                  {"headers", QJsonObject()},
                  {"delayMs", 0},
                  {"stallAfterBytes", -1},
                  {"stallMs", 0},
                  {"closeAfterBytes", -1}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        a[it.key()] = it.value();
    return a;
}

QJsonArray repeated(const QJsonObject &one, int times) {
    QJsonArray out;
    for (int i = 0; i < times; ++i)
        out.append(one);
    return out;
}

// A download of a stand-in file, as the detail page would start it.
QUuid startFile(ShotContext &ctx, const QString &slug, const QString &title, const QString &version) {
    DownloadService &downloads = *ctx.appState.downloads();
    SoftwareItem item;
    item.slug = slug;
    item.title = title;
    item.version = version;
    item.logo = ctx.base.toString(QUrl::StripTrailingSlash) + QStringLiteral("/media/logos/%1.png").arg(slug);
    const QUrl file(ctx.base.toString(QUrl::StripTrailingSlash) +
                    QStringLiteral("/files/%1/1/%1.dmg").arg(slug));
    downloads.startDirect(item, file, 1);
    return downloads.tasks().front().id;
}

std::optional<DownloadItem> itemOf(ShotContext &ctx, const QUuid &id) {
    return ctx.appState.downloads()->item(id);
}

// An empty download list, filing into the picture run's own folder.
void clearDownloads(ShotContext &ctx) {
    DownloadService &downloads = *ctx.appState.downloads();
    // A copy: removing a running item changes the list (a queued one moves up and starts).
    const QList<DownloadItem> earlier = downloads.tasks();
    for (const DownloadItem &item : earlier)
        downloads.remove(item.id);
    downloads.setDownloadsFolder(QUrl::fromLocalFile(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Downloads")));
    downloads.setMaxConcurrentDownloads(3);
}

// The stand-in's file of a slug (served as version 1) made `size` bytes long.
void describeFile(ShotContext &ctx, const QString &slug, qint64 size) {
    httplib::Client client(ctx.base.host().toStdString(), ctx.base.port());
    const QJsonObject shape{{"slug", slug}, {"versionId", 1}, {"size", size}};
    client.Post("/__control/files", QJsonDocument(shape).toJson(QJsonDocument::Compact).toStdString(),
                "application/json");
}

// A file the stand-in makes when it was never described.
constexpr qint64 standInFileSize = 262144;

// Lumina Photo 3.2.1 (its catalogue size, 245.3 MB) downloading slowly, as the item page would
// have started it: its id once bytes and a speed have come in. It does not end while the picture
// is taken; stopSlowLumina puts things back.
QUuid startSlowLumina(ShotContext &ctx) {
    describeFile(ctx, QStringLiteral("lumina-photo"), 245300000);
    script(ctx.base, QStringLiteral("GET /files/lumina-photo/*"),
           {answer({{"options", QJsonObject{{"bytesPerSecond", 15000}}}})});
    const QUuid id = startFile(ctx, QStringLiteral("lumina-photo"), QStringLiteral("Lumina Photo"), "3.2.1");
    waitFor([&] { return itemOf(ctx, id) && itemOf(ctx, id)->bytesPerSecond > 0; }, 20000);
    return id;
}

void stopSlowLumina(ShotContext &ctx) {
    clearDownloads(ctx);
    describeFile(ctx, QStringLiteral("lumina-photo"), standInFileSize);
}

// The downloads page in every state: finished, canceled, paused, failed, live (throttled), broken
// off and waiting for its retry, stalled, and queued behind them.
void fillDownloads(ShotContext &ctx) {
    DownloadService &downloads = *ctx.appState.downloads();
    clearDownloads(ctx);

    const QUuid done = startFile(ctx, QStringLiteral("frame-cut"), QStringLiteral("FrameCut"), "10.6.5");
    waitFor([&] { return itemOf(ctx, done) && itemOf(ctx, done)->state.isCompleted(); });

    const QUuid gone = startFile(ctx, QStringLiteral("archive-box"), QStringLiteral("ArchiveBox"), "1.8.3");
    downloads.cancel(gone);

    script(ctx.base, QStringLiteral("GET /files/lumina-photo/*"),
           repeated(answer({{"options", QJsonObject{{"bytesPerSecond", 60000}}}}), 2));
    const QUuid paused =
        startFile(ctx, QStringLiteral("lumina-photo"), QStringLiteral("Lumina Photo"), "3.2.1");
    waitFor([&] { return itemOf(ctx, paused) && itemOf(ctx, paused)->receivedBytes > 100000; });
    downloads.pause(paused);

    script(ctx.base, QStringLiteral("GET /files/clean-sweep/*"), {answer({{"status", 404}, {"body", ""}})});
    const QUuid failed = startFile(ctx, QStringLiteral("clean-sweep"), QStringLiteral("CleanSweep"), "2.2.0");
    waitFor([&] { return itemOf(ctx, failed) && itemOf(ctx, failed)->state.isFailed(); });

    script(ctx.base, QStringLiteral("GET /files/code-smith/*"),
           {answer({{"options", QJsonObject{{"bytesPerSecond", 15000}}}})});
    script(ctx.base, QStringLiteral("GET /files/sound-loom/*"),
           repeated(answer({{"closeAfterBytes", 90000}}), 6));
    script(ctx.base, QStringLiteral("GET /files/task-flow/*"),
           {answer({{"stallAfterBytes", 40000}, {"stallMs", 120000}})});
    script(ctx.base, QStringLiteral("GET /files/vector-nest/*"),
           {answer({{"options", QJsonObject{{"bytesPerSecond", 15000}}}})});
    const QUuid live = startFile(ctx, QStringLiteral("code-smith"), QStringLiteral("CodeSmith"), "1.14.2");
    const QUuid cut = startFile(ctx, QStringLiteral("sound-loom"), QStringLiteral("SoundLoom"), "6.0.1");
    const QUuid stalled = startFile(ctx, QStringLiteral("task-flow"), QStringLiteral("TaskFlow"), "4.3.2");
    startFile(ctx, QStringLiteral("vector-nest"), QStringLiteral("VectorNest"), "2.8.0");
    waitFor([&] {
        const auto l = itemOf(ctx, live);
        const auto c = itemOf(ctx, cut);
        const auto s = itemOf(ctx, stalled);
        return l && l->bytesPerSecond > 0 && c && c->nextRetryAt && s && s->receivedBytes > 0;
    });
}

// A folder of application bundles: some with a newer version in the catalogue, some current,
// one unknown to it; icons from the stand-in's logos.
QString makeBundles() {
    const QString root =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Apps");
    struct Bundle {
        const char *name, *id, *version, *logo;
    };
    const Bundle bundles[] = {
        {"Lumina Photo", "com.example.lumina", "3.1.4", "lumina-photo"},
        {"CodeSmith", "com.example.codesmith", "1.14.0", "code-smith"},
        {"Daftar Notes", "com.example.daftar", "5.0.3", "daftar-notes"},
        {"FrameCut", "com.example.framecut", "10.6.5", "frame-cut"},
        {"TermiKit", "com.example.termikit", "0.9.7", "termi-kit"},
        {"Sky Raiders", "com.example.skyraiders", "1.4.0", "sky-raiders"},
        {"Local Tool", "com.example.localtool", "", nullptr},
    };
    for (const Bundle &b : bundles) {
        const QString contents =
            root + QLatin1Char('/') + QLatin1String(b.name) + QStringLiteral(".app/Contents");
        QDir().mkpath(contents + QStringLiteral("/Resources"));
        QString plist =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>CFBundleName</key><string>%1</string>"
                           "<key>CFBundleIdentifier</key><string>%2</string>")
                .arg(QLatin1String(b.name), QLatin1String(b.id));
        if (*b.version)
            plist += QStringLiteral("<key>CFBundleShortVersionString</key><string>%1</string>")
                         .arg(QLatin1String(b.version));
        if (b.logo) {
            plist += QStringLiteral("<key>CFBundleIconFile</key><string>AppIcon.png</string>");
            const QString icon = contents + QStringLiteral("/Resources/AppIcon.png");
            QFile::remove(icon);
            QFile::copy(QStringLiteral(REVEZIZ_FIXTURES_DIR "/media/logos/%1.png").arg(QLatin1String(b.logo)),
                        icon);
        }
        plist += QStringLiteral("</dict></plist>\n");
        QFile file(contents + QStringLiteral("/Info.plist"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(plist.toUtf8());
    }
    return root;
}

void scanBundles(ShotContext &ctx) {
    InstalledAppsService &installed = *ctx.appState.installed();
    const QString root = makeBundles();
    installed.setFolders([root] { return QStringList{root}; });
    installed.startScanAndCheck();
    waitFor(
        [&] {
            return !installed.isScanning() && !installed.isCheckingUpdates() &&
                   !installed.updates().isEmpty();
        },
        20000);
}

// The main window's content in a frame of the window size the screen is drawn at: no window
// shaping, no update check.
const QVariantMap content{{QStringLiteral("ownsWindow"), false}};
const QSize windowSize(1400, 788);

// A clean window: no open pages, sheets, overlays or notices; signed out, no card.
void resetWindow(ShotContext &c) {
    AppState &s = c.appState;
    s.clearNavigation();
    s.setNotice(std::nullopt);
    s.setShowConnectionHelp(false);
    s.setShowAppUpdateSheet(false);
    s.setGlobalSearch(QString());
    s.setRequestOpenSearch(false);
    s.auth()->setLoginPresented(false);
    s.auth()->backToMobileStep();
    UserDefaults::standard().remove(RecentSearches::key);
}

// The item page of `slug` in the main window, its record held by the service, pictured `atMs`
// after it opened.
Shot waitingPage(const char *name, const char *slug, int atMs) {
    const QString row = QString::fromLatin1(name);
    const QString id = QString::fromLatin1(slug);
    // A hold of its own for each picture (light, dark): a hold released stays released.
    auto hold = std::make_shared<QString>();
    return {
        .name = row,
        .qml = QStringLiteral("ContentView.qml"),
        .size = windowSize,
        .properties = content,
        .setup =
            [row, id, hold](ShotContext &c) {
                static int taken = 0;
                *hold = row + QString::number(++taken);
                resetWindow(c);
                script(c.base, QStringLiteral("GET /software/") + id, repeated(answer({{"hold", *hold}}), 4));
                c.appState.select(QStringLiteral("apps"));
                c.appState.navigateToSoftware(id);
            },
        .atMs = atMs,
        .cleanup =
            [](ShotContext &c) {
                // The call stays held: released, its record would reach the page cache and
                // the next picture would show the page.
                resetWindow(c);
            }};
}

// The downloads page with one download whose file never answers, pictured `atMs` after it began.
Shot connectingRow(const char *name, const char *slug, int atMs) {
    const QString row = QString::fromLatin1(name);
    const QString id = QString::fromLatin1(slug);
    return {.name = row,
            .qml = QStringLiteral("Downloads/DownloadsView.qml"),
            .size = QSize(1100, 400),
            .setup =
                [row, id](ShotContext &c) {
                    clearDownloads(c);
                    script(c.base, QStringLiteral("GET /files/%1/*").arg(id),
                           repeated(answer({{"options", QJsonObject{{"holdAnswer", true}}}}), 8));
                    startFile(c, id, id, QStringLiteral("1.0"));
                },
            .atMs = atMs,
            .cleanup =
                [id](ShotContext &c) {
                    clearDownloads(c);
                    httplib::Client client(c.base.host().toStdString(), c.base.port());
                    client.Post(
                        "/__control/files/release",
                        QJsonDocument(QJsonObject{{"slug", id}, {"versionId", 1}}).toJson().toStdString(),
                        "application/json");
                }};
}

Shot section(const char *name) {
    const QString id = QString::fromLatin1(name);
    return {.name = QStringLiteral("main-") + id,
            .qml = QStringLiteral("ContentView.qml"),
            .size = windowSize,
            .main = true,
            .properties = content,
            .setup =
                [id](ShotContext &c) {
                    resetWindow(c);
                    c.appState.select(id);
                },
            .settleMs = 800};
}

// The sign-in card at the code step for a number the service does not know yet.
void toCodeStep(ShotContext &c, const QString &mobile) {
    AuthService *auth = c.appState.auth();
    QCoro::Task<void> request = auth->requestOTP(mobile);
    Q_UNUSED(request);
    waitFor(
        [&] { return auth->stage().kind == AuthService::Stage::Kind::awaitingOTP || !auth->isWorking(); });
    waitFor([&] { return !auth->isWorking(); });
}

// Tab pressed `count` times in the page's window, as the keyboard would: the focus ring shows.
void pressTabs(QObject *page, int count) {
    auto *item = qobject_cast<QQuickItem *>(page);
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return;
    for (int i = 0; i < count; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    }
}

void pressKey(QQuickWindow *window, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

// Presses Tab until the focus is on an item whose name starts with `prefix`, then the keys.
void tabToThen(QObject *page, const QString &prefix, const QList<Qt::Key> &then = {}) {
    auto *item = qobject_cast<QQuickItem *>(page);
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return;
    for (int i = 0; i < 120; ++i) {
        QQuickItem *focused = window->activeFocusItem();
        if (focused && focused->objectName().startsWith(prefix))
            break;
        pressKey(window, Qt::Key_Tab);
    }
    for (Qt::Key key : then)
        pressKey(window, key);
}

// The first item named `name` in the visual tree under `root` (a page made by a repeater or a
// loader need not be the QObject child of what shows it).
QQuickItem *itemNamed(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

// A row of the main window's content, from a clean window and `setup`; `action` runs on the
// ready window and `cleanup` after the picture.
Shot windowRow(const char *name, std::function<void(ShotContext &)> setup,
               std::function<void(QObject *)> action = {}, std::function<void(ShotContext &)> cleanup = {}) {
    return {.name = QString::fromLatin1(name),
            .qml = QStringLiteral("ContentView.qml"),
            .size = windowSize,
            .properties = content,
            .setup =
                [setup](ShotContext &c) {
                    resetWindow(c);
                    setup(c);
                },
            .settleMs = 800,
            .action = std::move(action),
            .cleanup = std::move(cleanup)};
}

// The focus ring on a control the keyboard reaches in the main window, after `setup`.
Shot focusRing(const char *name, std::function<void(ShotContext &)> setup, const char *prefix,
               QList<Qt::Key> then = {}) {
    Shot shot =
        windowRow(name, std::move(setup), [prefix = QString::fromLatin1(prefix), then](QObject *page) {
            tabToThen(page, prefix, then);
        });
    shot.name.prepend(QStringLiteral("focus-ring-"));
    return shot;
}

// The stand-in's known account (Sara) signed in.
void signInKnownAccount(ShotContext &c) {
    AuthService *auth = c.appState.auth();
    toCodeStep(c, QStringLiteral("09120000000"));
    QCoro::Task<void> verify = auth->verifyOTP(QStringLiteral("12345"));
    Q_UNUSED(verify);
    waitFor([&] { return !auth->isWorking() && auth->isAuthenticated(); });
}

void signOut(ShotContext &c) {
    AuthService *auth = c.appState.auth();
    if (!auth->isAuthenticated())
        return;
    QCoro::Task<void> out = auth->logout();
    Q_UNUSED(out);
    waitFor([&] { return !auth->isWorking() && !auth->isAuthenticated(); });
}

// The first shown item under `root` (by the items' tree) that `wanted` accepts.
QQuickItem *shownItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &wanted) {
    if (!root || !root->isVisible())
        return nullptr;
    if (wanted(root))
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = shownItem(child, wanted))
            return found;
    return nullptr;
}

// The service stops answering for one row: the reachability check and the categories get server
// errors, and the row's pages read a data store of their own, with nothing loaded yet.
void takeServiceDown(ShotContext &c) {
    const QJsonObject down = answer({{"status", 503}, {"body", "{}"}});
    script(c.base, QStringLiteral("HEAD /home"), repeated(down, 40));
    script(c.base, QStringLiteral("GET /categories"), repeated(down, 40));
    static std::unique_ptr<DataStore> fresh;
    fresh = std::make_unique<DataStore>(APIClient::shared());
    ViewEnvironment::Objects objects = ViewEnvironment::current();
    objects.dataStore = fresh.get();
    ViewEnvironment::publish(objects);
}

// The service answers again: no scripted answers left, the shared data store published and the
// connection found again.
void bringServiceBack(ShotContext &c) {
    httplib::Client(c.base.host().toStdString(), c.base.port())
        .Post("/__control/reset", "", "application/json");
    ViewEnvironment::Objects objects = ViewEnvironment::current();
    objects.dataStore = &c.dataStore;
    ViewEnvironment::publish(objects);
    NetworkMonitor *network = c.appState.network();
    network->recheck();
    waitFor([&] { return network->state() == NetworkMonitor::State::online; });
}

Shot signIn(const char *name, std::function<void(ShotContext &)> step) {
    return {.name = QStringLiteral("signin-") + QString::fromLatin1(name),
            .qml = QStringLiteral("ContentView.qml"),
            .size = windowSize,
            .main = true,
            .properties = content,
            .setup =
                [step](ShotContext &c) {
                    resetWindow(c);
                    c.appState.select(QStringLiteral("discover"));
                    if (step)
                        step(c);
                    c.appState.auth()->setLoginPresented(true);
                },
            .settleMs = 600};
}

Shot search(const char *name, const QString &query, const QStringList &recents = {}) {
    return {.name = QStringLiteral("search-") + QString::fromLatin1(name),
            .qml = QStringLiteral("ContentView.qml"),
            .size = windowSize,
            .main = true,
            .properties = content,
            .setup =
                [query, recents](ShotContext &c) {
                    resetWindow(c);
                    c.appState.select(QStringLiteral("discover"));
                    if (!recents.isEmpty())
                        RecentSearches::save(recents, UserDefaults::standard());
                    c.appState.setGlobalSearch(query);
                    c.appState.setRequestOpenSearch(true);
                },
            .settleMs = 1200};
}

ApplicationInfo release(bool mandatory, bool longNotes = false) {
    ApplicationInfo info;
    info.latestVersion = QStringLiteral("1.4.0");
    info.build = QStringLiteral("140");
    info.downloadURL = QStringLiteral("https://example.invalid/Reveziz-1.4.0.dmg");
    info.fileSize = QStringLiteral("24.5 MB");
    info.minimumSystemVersion = QStringLiteral("12.0");
    info.mandatory = mandatory;
    info.releaseNotes = QStringLiteral(
        "<h3>تازه‌ها در نسخه 1.4</h3><ul><li>جستجوی سریع‌تر با Ctrl+K</li>"
        "<li>حیوان خانگی تازه: گوسفند</li><li>رفع 12 خطای کوچک</li></ul>"
        "<p>از همراهی شما سپاسگزاریم.</p>");
    // Notes longer than the sheet: they scroll inside, the buttons stay on the sheet.
    if (longNotes)
        for (int i = 1; i <= 30; ++i)
            *info.releaseNotes +=
                QStringLiteral(
                    "<p>بهبود شماره‌ی %1: پایداری بیشتر هنگام دانلود و "
                    "نصب.</p>")
                    .arg(i);
    return info;
}

Shot updateSheet(const char *name, bool mandatory, bool longNotes = false) {
    return {.name = QStringLiteral("app-update-") + QString::fromLatin1(name),
            .qml = QStringLiteral("ContentView.qml"),
            .size = windowSize,
            .main = true,
            .properties = content,
            .setup =
                [mandatory, longNotes](ShotContext &c) {
                    resetWindow(c);
                    c.appState.select(QStringLiteral("discover"));
                    c.appState.setAppUpdate(release(mandatory, longNotes));
                    c.appState.setShowAppUpdateSheet(true);
                },
            .settleMs = 800};
}

} // namespace

// Add a row per screen (see ShotTable.h). Sizes are the window size the screen is drawn at.
const std::vector<Shot> &shotTable() {
    static const std::vector<Shot> table = {
        // Every shared component in each of its states.
        {.name = QStringLiteral("components"),
         .qml = QStringLiteral("Components/Gallery.qml"),
         .size = QSize(1100, 1500),
         .main = true,
         .properties = {{QStringLiteral("mediaBase"), QStringLiteral("{base}")}}},
        // The main window as it opens.
        {.name = QStringLiteral("window"),
         .qml = QStringLiteral("AppWindow.qml"),
         .size = QSize(1100, 720),
         .main = true,
         .window = true},
        // The store front with the stand-in's catalogue, at the narrow and the wide window.
        {.name = QStringLiteral("discover-1040"),
         .qml = QStringLiteral("Home/DiscoverView.qml"),
         .size = QSize(1040, 4200),
         .main = true,
         .settleMs = 800},
        {.name = QStringLiteral("discover-1400"),
         .qml = QStringLiteral("Home/DiscoverView.qml"),
         .size = QSize(1400, 3800),
         .settleMs = 800},
        // The store front's loading placeholder, in the content width of a 1040 window.
        {.name = QStringLiteral("discover-skeleton"),
         .qml = QStringLiteral("Home/Sections/DV_Skeleton.qml"),
         .size = QSize(976, 900)},
        // The downloads page with a row in every state.
        {.name = QStringLiteral("downloads"),
         .qml = QStringLiteral("Downloads/DownloadsView.qml"),
         .size = QSize(1100, 1000),
         .main = true,
         .setup = fillDownloads,
         .settleMs = 1500},
        // The update sheet, opened by the installed-apps page for the first new update.
        {.name = QStringLiteral("update-sheet"),
         .qml = QStringLiteral("InstalledApps/InstalledAppsView.qml"),
         .size = QSize(1100, 720),
         .setup = scanBundles,
         .settleMs = 500},
        // The installed-apps page with its updates (the sheet dismissed).
        {.name = QStringLiteral("installed"),
         .qml = QStringLiteral("InstalledApps/InstalledAppsView.qml"),
         .size = QSize(1100, 900),
         .main = true,
         .setup =
             [](ShotContext &ctx) {
                 scanBundles(ctx);
                 InstalledAppsService &installed = *ctx.appState.installed();
                 for (const UpdateAvailable &update : installed.updates())
                     installed.dismissNotification(update);
             },
         .settleMs = 500},
        // The tray panel as a plain window.
        {.name = QStringLiteral("tray"),
         .qml = QStringLiteral("MenuBar/MenuBarView.qml"),
         .size = QSize(340, 500),
         .main = true,
         .setup = scanBundles},
        // Each section of the sidebar in the main window.
        section("discover"),
        section("apps"),
        section("games"),
        section("categories"),
        section("downloads"),
        section("installed"),
        section("settings"),
        // The apps list at the window's smallest size, its entry's page in the narrow pane; then
        // the versions modal over that pane with a version's details open.
        {.name = QStringLiteral("main-apps-1040"),
         .qml = QStringLiteral("ContentView.qml"),
         .size = QSize(1040, 660),
         .properties = content,
         .setup =
             [](ShotContext &c) {
                 resetWindow(c);
                 c.appState.select(QStringLiteral("apps"));
             },
         .settleMs = 1000},
        {.name = QStringLiteral("main-versions-1040"),
         .qml = QStringLiteral("ContentView.qml"),
         .size = QSize(1040, 660),
         .properties = content,
         .setup =
             [](ShotContext &c) {
                 resetWindow(c);
                 c.appState.select(QStringLiteral("apps"));
             },
         .settleMs = 1500,
         .action =
             [](QObject *root) {
                 // The pane's page comes once the list has chosen its first entry.
                 QObject *page = nullptr;
                 waitFor([&] {
                     QQuickItem *detail =
                         itemNamed(qobject_cast<QQuickItem *>(root), QStringLiteral("appDetailView"));
                     page = detail ? detail->property("page").value<QObject *>() : nullptr;
                     return page && !page->property("versionRows").toList().isEmpty();
                 });
                 if (!page)
                     return;
                 page->setProperty("showVersionsModal", true);
                 for (const QVariant &row : page->property("versionRows").toList()) {
                     const QVariantMap map = row.toMap();
                     if (!map.value(QStringLiteral("current")).toBool()) {
                         QMetaObject::invokeMethod(
                             page, "toggleVersion",
                             Q_ARG(qint64, map.value(QStringLiteral("id")).toLongLong()));
                         break;
                     }
                 }
             }},
        // An item page opened over the apps list, with a notice.
        {.name = QStringLiteral("main-detail"),
         .qml = QStringLiteral("ContentView.qml"),
         .size = windowSize,
         .main = true,
         .properties = content,
         .setup =
             [](ShotContext &c) {
                 resetWindow(c);
                 c.appState.select(QStringLiteral("apps"));
                 c.appState.navigateToSoftware(QStringLiteral("lumina-photo"));
                 c.appState.setNotice(
                     Notice::message(QStringLiteral("دانلود Lumina Photo تمام شد."), Notice::Kind::success));
             },
         .settleMs = 1000},
        // The sign-in card: each step, and a refusal.
        signIn("mobile", {}),
        signIn("mobile-error",
               [](ShotContext &c) {
                   QCoro::Task<void> request = c.appState.auth()->requestOTP(QStringLiteral("0912"));
                   Q_UNUSED(request);
               }),
        signIn("code", [](ShotContext &c) { toCodeStep(c, QStringLiteral("09121112233")); }),
        signIn("code-error",
               [](ShotContext &c) {
                   toCodeStep(c, QStringLiteral("09121112233"));
                   AuthService *auth = c.appState.auth();
                   QCoro::Task<void> verify = auth->verifyOTP(QStringLiteral("11111"));
                   Q_UNUSED(verify);
                   waitFor([&] { return !auth->isWorking(); });
               }),
        signIn("profile",
               [](ShotContext &c) {
                   const QString mobile = QStringLiteral("0912%1").arg(
                       QDateTime::currentMSecsSinceEpoch() % 10000000, 7, 10, QLatin1Char('0'));
                   toCodeStep(c, mobile);
                   AuthService *auth = c.appState.auth();
                   QCoro::Task<void> verify = auth->verifyOTP(QStringLiteral("12345"));
                   Q_UNUSED(verify);
                   waitFor([&] { return !auth->isWorking(); });
               }),
        // The keyboard's focus ring: on a sidebar row, and on the sign-in card's close button.
        {.name = QStringLiteral("focus-ring"),
         .qml = QStringLiteral("ContentView.qml"),
         .size = windowSize,
         .properties = content,
         .setup =
             [](ShotContext &c) {
                 resetWindow(c);
                 c.appState.select(QStringLiteral("discover"));
             },
         .settleMs = 600,
         .action = [](QObject *page) { pressTabs(page, 3); }},
        [] {
            Shot shot = signIn("focus-ring", {});
            shot.name = QStringLiteral("focus-ring-signin");
            shot.main = false;
            shot.action = [](QObject *page) { pressTabs(page, 1); };
            return shot;
        }(),
        // The ring on the breadcrumb's section, on the apps list's category menu open by the
        // keyboard (the next option focused), and on an installed application's card.
        focusRing(
            "breadcrumb",
            [](ShotContext &c) {
                c.appState.select(QStringLiteral("apps"));
                c.appState.navigateToSoftware(QStringLiteral("lumina-photo"));
                // The crumbs are made again once the page has its title.
                waitFor(
                    [&] { return !c.appState.history().stack.last().title.value_or(QString()).isEmpty(); },
                    10000);
            },
            "crumb0"),
        // Return on that crumb: back at the section's root, where the crumb is plain text, the
        // ring is on the page's first control.
        focusRing("breadcrumb-to-section",
                  [](ShotContext &c) {
                      c.appState.select(QStringLiteral("apps"));
                      c.appState.navigateToSoftware(QStringLiteral("lumina-photo"));
                      waitFor(
                          [&] {
                              return !c.appState.history().stack.last().title.value_or(QString()).isEmpty();
                          },
                          10000);
                  },
                  "crumb0", {Qt::Key_Return}),
        focusRing("category-menu", [](ShotContext &c) { c.appState.select(QStringLiteral("apps")); },
                  "categoryMenuButton", {Qt::Key_Return, Qt::Key_Down}),
        focusRing(
            "installed-card",
            [](ShotContext &c) {
                scanBundles(c);
                InstalledAppsService &installed = *c.appState.installed();
                for (const UpdateAvailable &update : installed.updates())
                    installed.dismissNotification(update);
                c.appState.select(QStringLiteral("installed"));
            },
            "installedCard_"),
        // The search overlay: recent searches, results, nothing found.
        search("recents", QString(),
               {QStringLiteral("فتوشاپ"), QStringLiteral("ویرایشگر"), QStringLiteral("xcode")}),
        search("results", QStringLiteral("ویرایشگر")),
        search("empty", QStringLiteral("qqqzzzxxx")),
        // The connection-help sheet over the window.
        {.name = QStringLiteral("diagnostics"),
         .qml = QStringLiteral("ContentView.qml"),
         .size = windowSize,
         .main = true,
         .properties = content,
         .setup =
             [](ShotContext &c) {
                 resetWindow(c);
                 c.appState.select(QStringLiteral("discover"));
                 c.appState.setShowConnectionHelp(true);
             },
         .settleMs = 800},
        // The whole settings page, tall enough to show every card.
        {.name = QStringLiteral("settings"),
         .qml = QStringLiteral("Settings/SettingsView.qml"),
         .size = QSize(1160, 1900),
         .settleMs = 600},
        // The client update sheet, optional and mandatory.
        updateSheet("sheet", false),
        updateSheet("mandatory", true),
        updateSheet("long-notes", false, true),
        // The question before an installed application goes to the Trash.
        {.name = QStringLiteral("uninstall-sheet"),
         .qml = QStringLiteral("InstalledApps/InstalledAppsView.qml"),
         .size = QSize(1100, 720),
         .setup =
             [](ShotContext &ctx) {
                 scanBundles(ctx);
                 InstalledAppsService &installed = *ctx.appState.installed();
                 for (const UpdateAvailable &update : installed.updates())
                     installed.dismissNotification(update);
             },
         .settleMs = 500,
         .action =
             [](QObject *page) {
                 QObject *rules = page->findChild<QObject *>(QStringLiteral("installedAppsPage"));
                 auto *installed =
                     rules ? rules->property("installed").value<InstalledAppsService *>() : nullptr;
                 if (installed && !installed->installed().isEmpty())
                     QMetaObject::invokeMethod(rules, "uninstall",
                                               Q_ARG(QString, installed->installed().first().id));
             }},
        // The signed-in account's popover, opened from its name in the sidebar.
        windowRow(
            "account-popover",
            [](ShotContext &c) {
                c.appState.select(QStringLiteral("discover"));
                signInKnownAccount(c);
            },
            [](QObject *page) {
                // The button on screen: a frame built before this one may still await deletion.
                QQuickItem *account = shownItem(qobject_cast<QQuickItem *>(page), [](QQuickItem *i) {
                    return i->objectName() == QLatin1String("accountButton");
                });
                if (QObject *menu =
                        account ? account->findChild<QObject *>(QStringLiteral("userMenu")) : nullptr)
                    QMetaObject::invokeMethod(menu, "open");
            },
            signOut),
        // The question before a running download is cancelled, over the downloads page.
        windowRow(
            "cancel-sheet",
            [](ShotContext &c) {
                clearDownloads(c);
                c.appState.select(QStringLiteral("downloads"));
                if (const auto item = itemOf(c, startSlowLumina(c)))
                    DownloadCancelConfirmation::confirm(*item, c.appState, false);
            },
            {},
            [](ShotContext &c) {
                c.appState.clearCancelConfirmation();
                stopSlowLumina(c);
            }),
        // The statistics under the item page's download button while it downloads (the pointer
        // resting on the button).
        windowRow(
            "download-flyout",
            [](ShotContext &c) {
                clearDownloads(c);
                c.appState.select(QStringLiteral("apps"));
                c.appState.navigateToSoftware(QStringLiteral("lumina-photo"));
                startSlowLumina(c);
            },
            [](QObject *page) {
                // The item page comes over the list after the window is first ready; the list's
                // own item page stays under it, disabled.
                QQuickItem *button = nullptr;
                waitFor(
                    [&] {
                        button = shownItem(qobject_cast<QQuickItem *>(page), [](QQuickItem *i) {
                            return i->objectName() == QLatin1String("heroDownloadButton") && i->isEnabled();
                        });
                        const QObject *state =
                            button ? button->property("downloadState").value<QObject *>() : nullptr;
                        return state && state->property("offersFlyout").toBool();
                    },
                    20000);
                // As a pointer resting on the button shows them. (Offscreen, the pointer is not
                // kept over the button from one frame to the next, so its hovering is turned off
                // first and cannot take them away again.)
                if (button) {
                    button->setProperty("hoverEnabled", false);
                    waitFor([] { return false; }, 100);
                    button->setProperty("showFlyout", true);
                }
            },
            stopSlowLumina),
        // A live download's menu on the downloads page, in the main window, whose colours menus
        // take.
        {.name = QStringLiteral("downloads-row-menu"),
         .qml = QStringLiteral("AppWindow.qml"),
         .size = QSize(1100, 720),
         .window = true,
         .setup =
             [](ShotContext &c) {
                 resetWindow(c);
                 script(c.base, QStringLiteral("GET /appcast.xml"),
                        {answer({{"status", 404}, {"body", ""}})});
                 fillDownloads(c);
                 c.appState.select(QStringLiteral("downloads"));
             },
         .settleMs = 1000,
         .action =
             [](QObject *window) {
                 auto *shown = qobject_cast<QQuickWindow *>(window);
                 QQuickItem *row = nullptr;
                 waitFor([&] {
                     row = shownItem(shown ? shown->contentItem() : nullptr, [](QQuickItem *i) {
                         return i->objectName().startsWith(QLatin1String("downloadRow_")) &&
                                i->property("title").toString() == QLatin1String("CodeSmith");
                     });
                     return row != nullptr;
                 });
                 if (row)
                     QMetaObject::invokeMethod(row, "openContextMenu");
             },
         .cleanup = clearDownloads},
        // The categories page with the service down: its placeholder, and the banner over it.
        windowRow(
            "categories-offline",
            [](ShotContext &c) {
                takeServiceDown(c);
                c.appState.select(QStringLiteral("categories"));
            },
            {}, bringServiceBack),
        // The settings folder takes nothing: the warning over the store front, and over the
        // connection banner on the categories page with the service down.
        windowRow(
            "settings-unwritable",
            [](ShotContext &c) {
                UserDefaults::standard().noteWrite(QStringLiteral("reveziz.downloads.v2"), false);
                c.appState.select(QStringLiteral("discover"));
            },
            {}, [](ShotContext &) { UserDefaults::standard().forgetWriteFailures(); }),
        windowRow(
            "settings-unwritable-offline",
            [](ShotContext &c) {
                UserDefaults::standard().noteWrite(QStringLiteral("reveziz.downloads.v2"), false);
                takeServiceDown(c);
                c.appState.select(QStringLiteral("categories"));
            },
            {},
            [](ShotContext &c) {
                UserDefaults::standard().forgetWriteFailures();
                bringServiceBack(c);
            }),
        // The About panel over the main window.
        {.name = QStringLiteral("about"),
         .qml = QStringLiteral("AppWindow.qml"),
         .size = QSize(1100, 720),
         .window = true,
         // The feed offers nothing this time: no update sheet over the panel.
         .setup =
             [](ShotContext &ctx) {
                 resetWindow(ctx);
                 ctx.appState.select(QStringLiteral("discover"));
                 script(ctx.base, QStringLiteral("GET /appcast.xml"),
                        {answer({{"status", 404}, {"body", ""}})});
             },
         .settleMs = 500,
         .action =
             [](QObject *window) {
                 // As the window's menu does: the panel is made on demand when the window's sheets
                 // are not made yet.
                 if (QObject *about = window->findChild<QObject *>(QStringLiteral("aboutAction")))
                     QMetaObject::invokeMethod(about, "trigger");
             }},
        // Waits pictured 2, 10 and 30 s after they began: an item page whose record the service
        // holds (its spinner, then the words), and a download whose file never answers (its row
        // connecting, then counting down to its retry and connecting again).
        waitingPage("wait-detail-2s", "code-smith", 2000),
        waitingPage("wait-detail-10s", "termi-kit", 10000),
        waitingPage("wait-detail-30s", "daftar-notes", 30000),
        // The store front's loading placeholder as a held catalogue keeps it, 2 and 10 s after it
        // came: its band still sweeping, then a quarter of a sweep a second under the words.
        {.name = QStringLiteral("wait-discover-2s"),
         .qml = QStringLiteral("Home/Sections/DV_Skeleton.qml"),
         .size = QSize(976, 900),
         .atMs = 2000},
        {.name = QStringLiteral("wait-discover-10s"),
         .qml = QStringLiteral("Home/Sections/DV_Skeleton.qml"),
         .size = QSize(976, 900),
         .atMs = 10000},
        connectingRow("wait-row-2s", "sound-loom", 2000),
        connectingRow("wait-row-10s", "frame-cut", 10000),
        connectingRow("wait-row-30s", "archive-box", 30000),
        // The font menu open on the settings page (its highlighted row).
        {.name = QStringLiteral("settings-font-menu"),
         .qml = QStringLiteral("Settings/SettingsView.qml"),
         .size = QSize(1160, 900),
         .settleMs = 600,
         .action =
             [](QObject *page) {
                 QObject *menu = page->findChild<QObject *>(QStringLiteral("fontMenu"));
                 if (auto *popup = menu ? menu->property("popup").value<QObject *>() : nullptr)
                     QMetaObject::invokeMethod(popup, "open");
             }},
        // The tray panel's options menu, open with its appearance submenu.
        {.name = QStringLiteral("tray-menu"),
         .qml = QStringLiteral("MenuBar/MenuBarView.qml"),
         .size = QSize(340, 500),
         .setup = scanBundles,
         .action =
             [](QObject *panel) {
                 // The menu where its button opens it, then its appearance submenu over it.
                 QMetaObject::invokeMethod(panel, "openOptions");
                 if (QObject *sub = panel->findChild<QObject *>(QStringLiteral("appearanceSubmenu")))
                     QMetaObject::invokeMethod(sub, "open");
             }},
    };
    return table;
}
