#pragma once

// The real application's main window, offscreen, against the stand-in service, driven by real
// key and mouse events: the fixture for tests that use the window as a person would.

#include "../Services/InstalledApps/InstalledTestSupport.h"
#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "Networking/APIConfig.h"
#include "QuickItems.h"
#include "Services/NetworkMonitor.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

class DrivenApp : public ::testing::Test {
public:
    // How long a wait on what an input or a service answer promised may take: the whole window
    // under the sanitizers on a machine loaded many times over its cores needs seconds for what
    // takes a frame alone. A wait that holds returns as soon as it holds.
    static constexpr int loadedMachineMs = 30000;

    // The application's options for a test: the given service, downloads under the test's home
    // with no sweep, a manual network path, recording workspace, notifier and shell, no
    // installed-apps checks and no tray icon.
    static RevezizApp::Options testOptions(const QUrl &base, RecordingWorkspace &workspace,
                                           RecordingNotifier &notifier) {
        RevezizApp::Options options;
        DownloadService::Dependencies downloads;
        downloads.partialsRoot = testHome() + QStringLiteral("/partials");
        downloads.downloadsFolder = testHome() + QStringLiteral("/Downloads");
        downloads.sweepOrphanPartials = false;
        downloads.workspace = &workspace;
        options.state.downloads = std::move(downloads);
        options.state.network.pathMonitor = std::make_unique<ManualPathMonitor>();
        options.state.network.baseURL = base;
        options.state.notifier = &notifier;
        options.state.startInstalledChecks = false;
        options.showStatusItem = false;
        options.shell = std::make_unique<RecordingShell>();
        return options;
    }

protected:
    // Whether the update feed offers a newer client, so that its sheet opens after the start.
    virtual bool offersClientUpdate() const { return false; }

    // Whether the stand-in is down when the application starts (it keeps its port, `port`, to
    // come back on).
    virtual bool serviceDownAtStart() const { return false; }

    // The desktop's look preferences the application follows; none: the desktop's own.
    virtual DesktopSettings *desktopSettings() { return nullptr; }

    // The network monitor's wait before each re-check of a service that does not answer; none:
    // its own back-off.
    virtual std::function<int(int)> recheckDelayMs() const { return {}; }

    // The network monitor's waits before a page that failed while the service answers loads again
    // by itself; none: its own back-off.
    virtual std::function<int(int)> reloadDelayMs() const { return {}; }

    // How long the network monitor's checks wait for the service's answer.
    virtual int checkTimeoutMs() const { return NetworkMonitor::checkTimeoutMs; }

    // Scripts the stand-in before the application starts (and asks for the catalogue).
    virtual void scriptService() {}

    // What the system's path monitor reports a turn after the application starts (a path, by
    // default); none: nothing.
    virtual std::optional<bool> pathAtStart() const { return true; }

    void SetUp() override {
        ASSERT_TRUE(svc.start());
        scriptService();
        port = svc.port();
        const QUrl base = svc.baseUrl();
        if (serviceDownAtStart())
            svc.stop();
        else if (!offersClientUpdate())
            ASSERT_TRUE(svc.script("GET /appcast.xml", Answer::withStatus(404, "")));
        APIConfig::setBaseURL(base);
        RevezizApp::configureApplication(*qGuiApp);
        RevezizApp::Options options = testOptions(base, workspace, notifier);
        options.desktopSettings = desktopSettings();
        options.state.network.pathMonitor = std::make_unique<ManualPathMonitor>(pathAtStart());
        options.state.network.recheckDelayMs = recheckDelayMs();
        options.state.network.reloadDelayMs = reloadDelayMs();
        options.state.network.timeoutMs = checkTimeoutMs();
        app = std::make_unique<RevezizApp>(std::move(options));
        ASSERT_TRUE(app->start());
        window = app->mainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(settleUntil([&] { return window->isExposed(); }));
        window->requestActivate();
        ASSERT_TRUE(settleUntil([&] { return !app->appState().auth()->isRestoring(); }));
    }
    void TearDown() override {
        if (window)
            window->close();
        app.reset();
    }

    // Waits as the window's event loop would run: pages that were closed are deleted meanwhile.
    static bool settleUntil(const std::function<bool()> &done, int timeoutMs = loadedMachineMs) {
        return waitUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return done();
            },
            timeoutMs);
    }

    QQuickItem *item(const QString &name) const { return findShown(window->contentItem(), name); }
    // Also in the popups' layer and other windows' trees: the first shown item of that name
    // under `root`.
    QQuickItem *itemIn(QQuickItem *root, const QString &name) const { return findShown(root, name); }
    // Pages come from the stand-in service: on a loaded machine that takes a while.
    bool waitForItem(const QString &name, int timeoutMs = loadedMachineMs) {
        return settleUntil([&] { return item(name) != nullptr; }, timeoutMs);
    }
    QQuickItem *focused() const { return window->activeFocusItem(); }
    // Whether the focused item is `scope` or inside it.
    bool focusInside(const QQuickItem *scope) const {
        const QQuickItem *f = focused();
        return scope && f && (f == scope || scope->isAncestorOf(f));
    }
    // Clicks `local` of `target` once the window has drawn, as a person aims at what is drawn: a
    // change not yet laid out (a button just shown and not yet placed in its row lies over its
    // neighbour) would take the click.
    void clickAt(QQuickItem *target, QPointF local, Qt::MouseButton button = Qt::LeftButton) {
        clickDrawn(
            target, [local](QQuickItem *) { return local; }, button);
    }
    // Clicks the middle of `target` as drawn.
    void click(QQuickItem *target) {
        clickDrawn(target,
                   [](QQuickItem *drawn) { return QPointF(drawn->width() / 2, drawn->height() / 2); });
    }
    void click(const QString &name) {
        QQuickItem *target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        click(target);
    }
    void clickDrawn(QQuickItem *target, const std::function<QPointF(QQuickItem *)> &local,
                    Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(target, nullptr);
        const QPointer<QQuickItem> aimed(target);
        ASSERT_TRUE(nextFrame(window, loadedMachineMs));
        ASSERT_TRUE(aimed) << "the item went before the window drew it";
        QTest::mouseClick(window, button, Qt::NoModifier, target->mapToScene(local(target)).toPoint());
        ASSERT_TRUE(nextFrame(window, loadedMachineMs));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, k, modifiers);
        EXPECT_TRUE(nextFrame(window, loadedMachineMs));
    }
    // The window's menus and sheets, as a person finds them.
    bool menuOpen(const QString &menuName) const {
        auto *menu = window->findChild<QObject *>(menuName);
        return menu && menu->property("opened").toBool();
    }
    bool menuGone(const QString &menuName) const {
        auto *menu = window->findChild<QObject *>(menuName);
        return menu && !menu->property("visible").toBool();
    }
    // The menu bar's title of the menu of that name, or null.
    QQuickItem *menuTitle(const QString &menuName) const {
        auto *bar = window->findChild<QQuickItem *>(QStringLiteral("menuBar"));
        auto *menu = window->findChild<QObject *>(menuName);
        if (!bar || !menu)
            return nullptr;
        for (QQuickItem *candidate : bar->findChildren<QQuickItem *>())
            if (candidate->inherits("QQuickMenuBarItem") &&
                candidate->property("menu").value<QObject *>() == menu)
                return candidate;
        return nullptr;
    }
    // The application menu opened by a click on its title in the menu bar.
    void openApplicationMenu() {
        QQuickItem *title = menuTitle(QStringLiteral("applicationMenu"));
        ASSERT_NE(title, nullptr);
        click(title);
        ASSERT_TRUE(settleUntil([&] { return menuOpen(QStringLiteral("applicationMenu")); }));
    }
    // Clicks the open menu's entry of that text.
    void chooseEntry(const QString &text) {
        QQuickItem *entry = nullptr;
        for (QQuickItem *candidate : window->findChildren<QQuickItem *>())
            if (candidate->inherits("QQuickMenuItem") && candidate->isVisible() &&
                candidate->property("text").toString() == text)
                entry = candidate;
        ASSERT_NE(entry, nullptr) << text.toStdString();
        click(entry);
    }
    QQuickItem *shown(const QString &name) const { return itemIn(window->contentItem(), name); }
    bool aboutOpen() const {
        auto *about = window->findChild<QObject *>(QStringLiteral("aboutDialog"));
        return about && about->property("visible").toBool();
    }
    // The popup's own item around `inside`: the dialog that holds a sheet's controls.
    static QQuickItem *popupAround(QQuickItem *inside) {
        while (inside && !inside->inherits("QQuickPopupItem"))
            inside = inside->parentItem();
        return inside;
    }
    // The client update sheet's popup, while it is shown.
    QQuickItem *updateSheet() const {
        QQuickItem *view = shown(QStringLiteral("applicationUpdateView"));
        return view ? view->parentItem() : nullptr;
    }
    // Presses Tab (or Backtab) until the focus is on an item whose name starts with `prefix`;
    // that item, or none after `limit` presses.
    QQuickItem *tabTo(const QString &prefix, int limit = 80, Qt::Key k = Qt::Key_Tab) {
        for (int i = 0; i < limit; ++i) {
            key(k);
            if (QQuickItem *f = focused(); f && f->objectName().startsWith(prefix))
                return f;
        }
        return nullptr;
    }
    // The question before the application `appId` goes to the Trash, asked from its card's menu
    // (the Manage Apps page's installed tab shown).
    void askToRemove(const QString &appId) {
        QQuickItem *card = nullptr;
        ASSERT_TRUE(settleUntil([&] { return (card = item(QStringLiteral("installedCard_") + appId)); }));
        click(findShown(card, QStringLiteral("cardMore")));
        QQuickItem *remove = nullptr;
        ASSERT_TRUE(
            settleUntil([&] { return (remove = shown(QStringLiteral("cardUninstall"))) != nullptr; }));
        click(remove);
    }
    // The question before the download `id` is stopped, asked from its row (the downloads page
    // shown).
    void askToCancel(const QString &id) {
        QQuickItem *control = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            QQuickItem *row = item(QStringLiteral("downloadRow_") + id);
            return row && (control = findShown(row, QStringLiteral("rowControl_confirmCancel")));
        }));
        click(control);
    }
    // One application on disk with no update in the catalogue, scanned: its id, or empty when
    // the scan did not find it.
    QString scanOneInstalledApp() {
        if (!scanInstalledApps(
                {installedtest::app(QStringLiteral("Local Tool"), QStringLiteral("com.example.localtool"),
                                    QStringLiteral("1.0"))},
                false))
            return {};
        return app->appState().installed()->installed().first().id;
    }
    // These applications on disk, and only them, scanned (and looked up in the catalogue where
    // `check`): whether the scan found them all.
    bool scanInstalledApps(const QList<QMap<QString, QVariant>> &apps, bool check) {
        const QString root = testHome() + QStringLiteral("/Apps");
        // Only these: an earlier case of the process may have left others there.
        QDir(root).removeRecursively();
        for (const QMap<QString, QVariant> &keys : apps)
            installedtest::makeBundle(
                root, keys.value(QStringLiteral("CFBundleName")).toString() + QStringLiteral(".app"), keys);
        InstalledAppsService &installed = *app->appState().installed();
        installed.setFolders([root] { return QStringList{root}; });
        if (check)
            installed.startScanAndCheck();
        else
            installed.startScan();
        return settleUntil(
            [&] { return !installed.isScanning() && installed.installed().size() == apps.size(); }, 20000);
    }
    // Lumina Photo 3.1.4 on disk, the catalogue's newer one looked up by an update check held
    // until "check" is released; Manage Apps with «Lum» typed in its search, which has the keys.
    void typingInManageAppsWithTheCheckHeld() {
        ASSERT_TRUE(svc.script(QStringLiteral("GET /software/lumina-photo"),
                               QList<Answer>{Answer::held(QStringLiteral("check")), Answer{}}));
        const QString root = testHome() + QStringLiteral("/Apps");
        QDir(root).removeRecursively();
        installedtest::makeBundle(root, QStringLiteral("Lumina Photo.app"),
                                  installedtest::app(QStringLiteral("Lumina Photo"),
                                                     QStringLiteral("com.example.lumina"),
                                                     QStringLiteral("3.1.4")));
        InstalledAppsService &installed = *app->appState().installed();
        installed.setFolders([root] { return QStringList{root}; });
        installed.startScanAndCheck();
        key(Qt::Key_6, Qt::ControlModifier);
        ASSERT_TRUE(waitForItem(QStringLiteral("installedSearch")));
        click(QStringLiteral("installedSearch"));
        ASSERT_TRUE(settleUntil([&] { return focusInside(item(QStringLiteral("installedSearch"))); }));
        type(QStringLiteral("Lum"));
        ASSERT_TRUE(settleUntil([&] {
            return item(QStringLiteral("installedSearch"))->property("text").toString() ==
                   QLatin1String("Lum");
        }));
    }
    // Starts a download of the stand-in's file of `slug` straight from its link; its id.
    QUuid startDirect(const char *slug, const char *title) {
        DownloadService &downloads = *app->appState().downloads();
        SoftwareItem software;
        software.slug = QString::fromLatin1(slug);
        software.title = QString::fromLatin1(title);
        software.version = QStringLiteral("1.0");
        downloads.startDirect(
            software, svc.baseUrl().resolved(QStringLiteral("/files/%1/1/%1.dmg").arg(software.slug)), 1);
        return downloads.tasks().front().id;
    }
    // Two downloads fed `bytesPerSecond` each, so that they stay under way: Lumina Photo's, paused
    // once its first bytes came, then CodeSmith's, running. Their ids in `paused` and `running`.
    void startPausedAndRunning(int bytesPerSecond, QUuid &paused, QUuid &running) {
        Answer slow;
        slow.options = QJsonObject{{"bytesPerSecond", bytesPerSecond}};
        ASSERT_TRUE(svc.script("GET /files/lumina-photo/*", slow));
        ASSERT_TRUE(svc.script("GET /files/code-smith/*", slow));
        DownloadService &downloads = *app->appState().downloads();
        paused = startDirect("lumina-photo", "Lumina Photo");
        ASSERT_TRUE(
            settleUntil([&] { return downloads.item(paused) && downloads.item(paused)->receivedBytes > 0; }));
        downloads.pause(paused);
        running = startDirect("code-smith", "CodeSmith");
    }
    // Types any text, Persian letters and digits included, one key press per character.
    // The whole text in one key event, as an input method commits a word: however busy the
    // machine, no pause falls between its letters for a search of its beginning to start in.
    void typeAtOnce(const QString &text) {
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, text, Qt::NoModifier);
        EXPECT_TRUE(nextFrame(window, loadedMachineMs));
    }
    void type(const QString &text) {
        for (QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        EXPECT_TRUE(nextFrame(window, loadedMachineMs));
    }

    StandInService svc;
    int port = 0;
    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    std::unique_ptr<RevezizApp> app;
    QQuickWindow *window = nullptr;
};

// A driven fixture over a service that takes every call and never answers, until the test has it
// answer again; the calls it took meanwhile stay unanswered for good, and the client would wait
// for them however long it takes. The network monitor's checks wait 0.8 s, and it checks again
// every second while the service is silent.
template <class Fixture>
class WithSilentService : public Fixture {
protected:
    void scriptService() override {
        APIClient::shared().setRequestTimeoutMs(600'000);
        ASSERT_TRUE(this->svc.holdEverything());
    }
    std::function<int(int)> recheckDelayMs() const override {
        return [](int) { return 1000; };
    }
    // Its checks wait less than a second: the service is found silent soon, and each check the
    // service keeps for good (it keeps one of its threads) ends before the next starts.
    int checkTimeoutMs() const override { return 800; }
    void TearDown() override {
        Fixture::TearDown();
        APIClient::shared().setRequestTimeoutMs(APIConfig::requestTimeoutMs);
    }
};
