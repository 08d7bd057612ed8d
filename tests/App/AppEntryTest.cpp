#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "FailingSettingsDisk.h"
#include "NotificationServer.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Platform/Desktop/StatusItem.h"
#include "Platform/Storage/UserDefaults.h"
#include "PrivateSessionBus.h"
#include "Services/MenuBarController.h"
#include "Services/ViewEnvironment.h"
#include "StandInService.h"
#include "StandInSignIn.h"
#include "Utilities/PersianFormatter.h"
#include "Utilities/Theme.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

struct Entry {
    // `active`: what the application's state reads; none: the GUI application's own.
    // `notifier`: the one the application posts with; none: `notifier` below.
    // `settingsSync`: how the download list's writes reach the disk; none: the machine's.
    // `petBuilder`: the pet shown; none: no pet.
    explicit Entry(std::function<bool()> active = {}, Notifier *posting = nullptr,
                   FileSync *settingsSync = nullptr, PetManager::PetBuilder petBuilder = {}) {
        RevezizApp::configureApplication(*qGuiApp);
        APIConfig::setBaseURL(QUrl(QStringLiteral("http://127.0.0.1:9")));
        RevezizApp::Options options;
        auto path = std::make_unique<ManualPathMonitor>();
        options.state.network.pathMonitor = std::move(path);
        DownloadService::Dependencies downloads;
        downloads.partialsRoot = testHome() + QStringLiteral("/partials");
        downloads.downloadsFolder = testHome() + QStringLiteral("/Downloads");
        downloads.sweepOrphanPartials = false;
        downloads.settingsSync = settingsSync;
        downloads.failedListWriteRetryMs = 50;
        options.state.downloads = std::move(downloads);
        options.state.startInstalledChecks = false;
        options.state.notifier = posting ? posting : &notifier;
        options.state.isApplicationActive = std::move(active);
        options.showStatusItem = false;
        auto recording = std::make_unique<RecordingShell>();
        shell = recording.get();
        options.shell = std::move(recording);
        options.desktopSettings = &desktop;
        options.petBuilder = std::move(petBuilder);
        app = std::make_unique<RevezizApp>(std::move(options));
    }
    void trigger(const char *action) {
        QObject *found = app->mainWindow()->findChild<QObject *>(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        ASSERT_TRUE(QMetaObject::invokeMethod(found, "trigger", Q_ARG(QObject *, nullptr))) << action;
    }
    RecordingShell *shell = nullptr;
    RecordingNotifier notifier;
    DesktopSettings desktop;
    std::unique_ptr<RevezizApp> app;
};

} // namespace

TEST(AppEntry, StartsRightToLeftWithItsMenusAndOneTrayIcon) {
    Entry e;
    ASSERT_TRUE(e.app->start());
    QQuickWindow *window = e.app->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_FALSE(qGuiApp->quitOnLastWindowClosed());
    ASSERT_NE(e.app->menuBar(), nullptr);
    MenuBarController *tray = e.app->menuBar();

    // Ctrl+, selects the settings section inside the window.
    e.trigger("navSettings");
    EXPECT_EQ(e.app->appState().section(), Sidebar::settings);
    e.trigger("navInstalled");
    EXPECT_EQ(e.app->appState().section(), Sidebar::installed);

    // Quit hides; reopening brings the window back; no second tray icon.
    e.trigger("quitAction");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(e.shell->terminations, 0);
    e.app->appDelegate().applicationShouldHandleReopen(false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(e.app->menuBar(), tray);

    // The tray panel's full quit really ends the process.
    e.app->menuBar()->quitForReal();
    EXPECT_EQ(e.shell->terminations, 1);
}

TEST(AppEntry, AppearanceCommandsSwitchTheMode) {
    Entry e;
    ASSERT_TRUE(e.app->start());
    QObject *check = e.app->mainWindow()->findChild<QObject *>(QStringLiteral("checkForUpdatesAction"));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->property("enabled").toBool());
    QObject *appearance = e.app->mainWindow()->findChild<QObject *>(QStringLiteral("appearanceMenu"));
    ASSERT_NE(appearance, nullptr);
    EXPECT_TRUE(appearance->property("enabled").toBool());
    const QColor lightBackground = ThemeTokens::color(ThemeTokens::Token::background, false);
    const QColor darkBackground = ThemeTokens::color(ThemeTokens::Token::background, true);
    EXPECT_EQ(e.app->mainWindow()->color(), lightBackground);

    e.trigger("dark");
    EXPECT_EQ(e.app->appearance().mode(), AppearanceManager::Mode::dark);
    EXPECT_EQ(UserDefaults::standard().string(AppearanceManager::appearanceKey), QStringLiteral("dark"));
    EXPECT_EQ(e.app->mainWindow()->color(), darkBackground);
    QObject *dark = e.app->mainWindow()->findChild<QObject *>(QStringLiteral("dark"));
    EXPECT_TRUE(dark->property("checked").toBool());

    // The system mode follows the desktop's preference as it changes.
    e.trigger("system");
    EXPECT_EQ(e.app->mainWindow()->color(), lightBackground);
    e.desktop.setColorScheme(DesktopSettings::ColorScheme::preferDark);
    ASSERT_TRUE(waitUntil([&] { return e.app->mainWindow()->color() == darkBackground; }));
    EXPECT_TRUE(e.app->appearance().isDark());
    EXPECT_FALSE(AppInfo::websiteURL().isEmpty());
    EXPECT_FALSE(AppInfo::aboutTagline().isEmpty());
}

// The About panel is the theme's own sheet, in Persian, with the version in Persian digits;
// its button closes it.
TEST(AppEntry, AboutShowsThePersianPanelWithTheVersion) {
    Entry e;
    ASSERT_TRUE(e.app->start());
    QQuickWindow *window = e.app->mainWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    e.trigger("aboutAction");
    QObject *about = window->findChild<QObject *>(QStringLiteral("aboutDialog"));
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(waitUntil([&] { return about->property("opened").toBool(); }));
    auto *version = window->findChild<QQuickItem *>(QStringLiteral("aboutVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->property("text").toString(),
              QStringLiteral("نسخه ") + PersianFormatter::toPersian(AppInfo::version()));
    auto *close = window->findChild<QQuickItem *>(QStringLiteral("aboutClose"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !about->property("visible").toBool(); }));
}

// Where the desktop shows no tray, closing the window ends the application only when nothing
// runs: with a download running the window goes, a notification says the downloads go on, and
// launching the application again (the running instance is asked to show itself) brings the
// window back.
TEST(AppEntry, WithoutATrayClosingTheWindowLeavesRunningDownloadsGoingOn) {
    Entry e;
    e.shell->statusArea = false;
    ASSERT_TRUE(e.app->start());
    QQuickWindow *window = e.app->mainWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    // A download waiting for its turn: none may run at once, so it stays in the queue.
    DownloadService &downloads = *e.app->appState().downloads();
    downloads.setMaxConcurrentDownloads(0);
    SoftwareItem software;
    software.id = 1;
    software.slug = QStringLiteral("lumina-photo");
    software.title = QStringLiteral("Lumina Photo");
    software.version = QStringLiteral("1.0");
    software.postType = QStringLiteral("apps");
    ASSERT_EQ(downloads.startDirect(software, QUrl(QStringLiteral("http://127.0.0.1:9/l.dmg")), 1).kind(),
              DownloadStartResult::Kind::Started);

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(e.shell->terminations, 0);
    ASSERT_EQ(e.notifier.posted.size(), 1);
    EXPECT_EQ(e.notifier.posted.first(), RevezizApp::downloadsGoOnNotification());
    EXPECT_EQ(e.notifier.posted.first().title, QStringLiteral("دانلود‌ها ادامه دارند"));
    ASSERT_EQ(downloads.count(), 1);
    EXPECT_TRUE(downloads.tasks().first().isActive());

    // The second launch's request to show the running instance.
    e.app->appDelegate().applicationShouldHandleReopen(false);
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->isExposed(); }));

    // Nothing runs any more: closing ends the application.
    downloads.cancel(downloads.tasks().first().id);
    ASSERT_FALSE(downloads.tasks().first().isActive());
    window->close();
    EXPECT_EQ(e.shell->terminations, 1);
    EXPECT_EQ(e.notifier.posted.size(), 1);
}

namespace {

// A pet on the desktop that only says whether it was ended.
struct ShownPetStub : ShownPet {
    explicit ShownPetStub(bool &closed)
        : closed(closed) {
        closed = false;
    }
    void setOptions(const PetOptions &) override {}
    void setPending(const QList<PendingUpdate> &) override {}
    void connectionChanged(PetConnection) override {}
    void react(const PetSignal &) override {}
    void close() override { closed = true; }
    bool &closed;
};

} // namespace

// Without a tray, the pet on the desktop keeps the process when the window closes, with no
// download running: the pet stays, and a second launch brings the window back. Only the pet
// turned off, or a real quit, ends the process then.
TEST(AppEntry, WithoutATrayThePetKeepsTheProcessWhenTheWindowCloses) {
    struct Case {
        const char *name;
        std::function<void(Entry &)> then;
        bool ends;
    } cases[] = {
        {"the pet stays", [](Entry &) {}, false},
        {"the pet is turned off", [](Entry &e) { e.app->petManager().setKind(PetKind::none); }, true},
        {"the window is shown again, then the pet is turned off",
         [](Entry &e) {
             e.app->appDelegate().applicationShouldHandleReopen(false);
             ASSERT_TRUE(waitUntil([&] { return e.app->mainWindow()->isVisible(); }));
             e.app->petManager().setKind(PetKind::none);
         },
         false},
        {"a real quit", [](Entry &) { AppDelegate::terminateForReal(); }, true},
        // The tray's host, still starting at the close, answers later: its icon keeps the process
        // from then on, as after a close with the icon there.
        {"the tray's host answers, then the pet is turned off",
         [](Entry &e) {
             e.shell->statusArea = true;
             ASSERT_NE(e.app->menuBar(), nullptr);
             emit e.app->menuBar()->statusItem().iconMade();
             e.app->petManager().setKind(PetKind::none);
         },
         false},
    };
    for (const Case &c : cases) {
        bool petClosed = true;
        Entry e({}, nullptr, nullptr, [&](PetKind, const PetOptions &, PetAgenda &, PetHost) {
            return std::make_unique<ShownPetStub>(petClosed);
        });
        e.shell->statusArea = false;
        // A pet, whichever the row before turned off (the choice is a setting).
        e.app->petManager().setKind(PetKind::zezoz);
        ASSERT_TRUE(e.app->start()) << c.name;
        QQuickWindow *window = e.app->mainWindow();
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); })) << c.name;
        // The pet comes after the window's first frame.
        ASSERT_TRUE(waitUntil([&] { return e.app->petManager().petShown(); })) << c.name;

        window->close();
        EXPECT_FALSE(window->isVisible()) << c.name;
        EXPECT_EQ(e.shell->terminations, 0) << c.name;
        EXPECT_TRUE(e.notifier.posted.isEmpty()) << c.name;
        EXPECT_TRUE(e.app->petManager().petShown()) << c.name;
        EXPECT_FALSE(petClosed) << c.name;

        c.then(e);
        if (c.ends) {
            ASSERT_TRUE(waitUntil([&] { return e.shell->terminations > 0; })) << c.name;
            EXPECT_EQ(e.shell->terminations, 1) << c.name;
        } else {
            // What the change set going has run.
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(e.shell->terminations, 0) << c.name;
        }
    }
}

namespace {

SoftwareItem luminaPhoto(const QString &slug = QStringLiteral("lumina-photo")) {
    SoftwareItem software;
    software.id = 1;
    software.slug = slug;
    software.title = QStringLiteral("Lumina Photo");
    software.version = QStringLiteral("1.0");
    software.postType = QStringLiteral("apps");
    return software;
}

// What a download asked for by the user waits for from the service when the case begins.
enum class Lookup {
    none,    // nothing: a download of a known link waits in the queue
    link,    // its link, then the service answers
    version, // the item's current version (the item carried none), then the service refuses
};

// The application started, its window shown (and the pet, when it has one), and a download of
// the stand-in's file waiting in the queue (none may run) until `run` lets it go; or, with a
// `lookup`, a download asked for by a signed-in user whose look-up the service holds until `run`.
// Each one downloads a file of its own: the list the one before left is read again.
struct WindowWithADownload {
    explicit WindowWithADownload(bool tray, std::function<bool()> active = {}, Notifier *posting = nullptr,
                                 PetManager::PetBuilder pet = {}, Lookup lookup = Lookup::none)
        : e(std::move(active), posting, nullptr, pet)
        , lookedUp(lookup != Lookup::none)
        , hold(lookup == Lookup::version ? QStringLiteral("version") : QStringLiteral("link")) {
        static int made = 0;
        slug = QStringLiteral("lumina-photo-%1").arg(++made);
        e.shell->statusArea = tray;
        // The pet is a setting: the one before may have turned it off.
        e.app->petManager().setKind(pet ? PetKind::zezoz : PetKind::none);
        if (!svc.start())
            return;
        if (!e.app->start())
            return;
        window = e.app->mainWindow();
        if (!waitUntil([&] { return window->isExposed(); }))
            return;
        if (pet && !waitUntil([&] { return e.app->petManager().petShown(); }))
            return;
        downloads().setMaxConcurrentDownloads(0);
        if (lookedUp) {
            APIConfig::setBaseURL(svc.baseUrl());
            AuthService &auth = *e.app->appState().auth();
            if (!waitUntil([&] { return !auth.isRestoring(); }))
                return;
            signInAgainst(svc, auth);
            if (!auth.isAuthenticated())
                return;
            if (lookup == Lookup::version) {
                Answer refused = Answer::withStatus(503);
                refused.hold = hold;
                if (!svc.script(QStringLiteral("GET /software/") + slug, refused))
                    return;
                SoftwareItem hit = luminaPhoto(slug);
                hit.version.reset();
                asked.emplace(e.app->appState().requestDownload(hit, std::nullopt));
            } else {
                if (!svc.script(QStringLiteral("GET /download/*"), Answer::held(hold)))
                    return;
                asked.emplace(e.app->appState().requestDownload(luminaPhoto(slug), 1));
            }
            ready = waitUntil([&] { return svc.counter(QStringLiteral("held:") + hold) == 1; }, 30000) &&
                    downloads().requests().size() == 1 && !item();
            return;
        }
        const QUrl file = svc.baseUrl().resolved(QStringLiteral("/files/%1/1/l.dmg").arg(slug));
        if (downloads().startDirect(luminaPhoto(slug), file, 1).kind() != DownloadStartResult::Kind::Started)
            return;
        id = downloads().tasks().first().id;
        ready = true;
    }
    DownloadService &downloads() { return *e.app->appState().downloads(); }
    void run() {
        downloads().setMaxConcurrentDownloads(1);
        if (lookedUp)
            ASSERT_TRUE(svc.release(hold));
    }
    // The download; none while its link is looked up.
    std::optional<DownloadItem> item() {
        for (const DownloadItem &download : downloads().tasks())
            if (download.slug == slug)
                return download;
        return std::nullopt;
    }
    bool completed() {
        const std::optional<DownloadItem> download = item();
        return download && download->state.isCompleted();
    }
    // The notifications that said a download completed, or that one failed.
    QList<NotificationRequest> told(const QString &eventKind) const {
        QList<NotificationRequest> out;
        for (const NotificationRequest &request : e.notifier.posted)
            if (request.eventKind == eventKind)
                out.append(request);
        return out;
    }
    QList<NotificationRequest> completions() const { return told(QStringLiteral("transfer.complete")); }
    QList<NotificationRequest> failures() const { return told(QStringLiteral("transfer.error")); }

    StandInService svc;
    Entry e;
    const bool lookedUp;
    const QString hold;
    QString slug;
    std::optional<QCoro::Task<void>> asked;
    QQuickWindow *window = nullptr;
    QUuid id;
    bool ready = false;
};

} // namespace

// The user who closed or minimised the window is told when a download completes, with a tray or
// without one, though the application may still read active (as on X11 after its window was
// hidden, until another window takes the focus); with the window in front, the window shows it.
TEST(AppEntry, ADownloadThatEndsWhileTheWindowIsAwayIsAnnounced) {
    const auto closeIt = [](QQuickWindow *window) { window->close(); };
    const auto minimiseIt = [](QQuickWindow *window) { window->showMinimized(); };
    const auto leaveIt = [](QQuickWindow *) {};
    struct Case {
        const char *name;
        bool tray;
        std::function<void(QQuickWindow *)> away;
        bool announced;
    } cases[] = {
        {"closed into the tray", true, closeIt, true},
        {"closed without a tray", false, closeIt, true},
        {"minimised", true, minimiseIt, true},
        {"in front", true, leaveIt, false},
    };
    for (const Case &c : cases) {
        WindowWithADownload w(c.tray, [] { return true; });
        ASSERT_TRUE(w.ready) << c.name;
        c.away(w.window);
        w.run();
        ASSERT_TRUE(waitUntil([&] { return w.completed(); }, 30000)) << c.name;
        if (!c.announced) {
            EXPECT_TRUE(w.completions().isEmpty()) << c.name;
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !w.completions().isEmpty(); })) << c.name;
        const NotificationRequest note = w.completions().first();
        EXPECT_EQ(note.title, QStringLiteral("دانلود کامل شد")) << c.name;
        EXPECT_EQ(note.body, QStringLiteral("Lumina Photo")) << c.name;
        EXPECT_EQ(note.identifier,
                  QStringLiteral("download-") + w.id.toString(QUuid::WithoutBraces).toUpper())
            << c.name;
        EXPECT_EQ(w.completions().size(), 1) << c.name;
    }
}

// A download asked for away from the window (the tray panel's update row) by a signed-out user
// waits behind the sign-in card, which is in the window: the window, closed into the tray, comes
// back to show it.
TEST(AppEntry, ASignedOutRequestFromTheTrayBringsTheWindowBackForSignIn) {
    Entry e;
    e.shell->statusArea = true;
    ASSERT_TRUE(e.app->start());
    QQuickWindow *window = e.app->mainWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    AuthService &auth = *e.app->appState().auth();
    ASSERT_TRUE(waitUntil([&] { return !auth.isRestoring(); }));
    window->close();
    ASSERT_FALSE(window->isVisible());

    QCoro::Task<void> asked = e.app->appState().requestDownload(luminaPhoto(), 1);
    EXPECT_TRUE(auth.isLoginPresented());
    EXPECT_TRUE(e.app->appState().pendingDownloadAfterAuth().has_value());
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->isExposed(); }));
    EXPECT_EQ(e.shell->terminations, 0);
}

// Without a tray, a window closed while downloads run leaves the process only until none is
// queued or under way: it then ends as a close with nothing running does, after the completion
// was announced. A download whose link or version is still looked up runs as much: it keeps the
// process (the pet turned off meanwhile), and the close says the downloads go on. Paused and
// failed items keep nothing; a failure is told before the end, and its row is in the list the
// next start reads. A window shown again by a second launch keeps the process, and so does the
// pet on the desktop, until it is turned off.
TEST(AppEntry, WithoutATrayTheProcessKeptForTheDownloadsEndsWithThem) {
    struct Case {
        const char *name;
        std::function<void(WindowWithADownload &)> then;
        bool ends;
        bool announced;
        bool pet = false;
        Lookup lookedUp = Lookup::none;
        // It fails: told before the end, its row read by the next start.
        bool fails = false;
    } cases[] = {
        {"the pet is shown, and the download completes", [](WindowWithADownload &w) { w.run(); }, false, true,
         true},
        {"the download completes", [](WindowWithADownload &w) { w.run(); }, true, true},
        {"its link is looked up, then comes", [](WindowWithADownload &w) { w.run(); }, true, true, false,
         Lookup::link},
        {"its version is looked up, then refused", [](WindowWithADownload &w) { w.run(); }, true, false,
         false, Lookup::version, true},
        {"the pet is shown, its link is looked up, the pet is turned off, then the link comes",
         [](WindowWithADownload &w) {
             w.e.app->petManager().setKind(PetKind::none);
             ASSERT_TRUE(waitUntil([&] { return !w.e.app->petManager().petShown(); }));
             // What the pet's going set going has run: the link still keeps the process.
             QCoreApplication::sendPostedEvents();
             ASSERT_EQ(w.e.shell->terminations, 0);
             w.run();
         },
         true, true, true, Lookup::link},
        {"the download is paused",
         [](WindowWithADownload &w) {
             // Under way, its answer stalled after a few bytes, when the user pauses it.
             Answer slow;
             slow.stallAfterBytes = 1000;
             slow.stallMs = 60000;
             ASSERT_TRUE(w.svc.script(QStringLiteral("GET /files/*"), slow));
             w.run();
             ASSERT_TRUE(waitUntil(
                 [&] {
                     const std::optional<DownloadItem> item = w.downloads().item(w.id);
                     return item && item->receivedBytes > 0;
                 },
                 30000));
             w.downloads().pause(w.id);
         },
         true, false},
        {"the download fails",
         [](WindowWithADownload &w) {
             ASSERT_TRUE(w.svc.script(QStringLiteral("GET /files/*"), Answer::withStatus(404)));
             w.run();
         },
         true, false, false, Lookup::none, true},
        {"the window is shown again first",
         [](WindowWithADownload &w) {
             w.e.app->appDelegate().applicationShouldHandleReopen(false);
             ASSERT_TRUE(waitUntil([&] { return w.window->isVisible(); }));
             w.run();
         },
         false, false},
    };
    for (const Case &c : cases) {
        bool petClosed = true;
        PetManager::PetBuilder pet;
        if (c.pet)
            pet = [&](PetKind, const PetOptions &, PetAgenda &, PetHost) {
                return std::make_unique<ShownPetStub>(petClosed);
            };
        std::optional<WindowWithADownload> kept;
        kept.emplace(false, std::function<bool()>(), nullptr, pet, c.lookedUp);
        WindowWithADownload &w = *kept;
        ASSERT_TRUE(w.ready) << c.name;
        qsizetype failuresToldAtTheEnd = -1;
        w.e.shell->terminating = [&] { failuresToldAtTheEnd = w.failures().size(); };
        w.window->close();
        ASSERT_EQ(w.e.shell->terminations, 0) << c.name;
        ASSERT_FALSE(w.e.notifier.posted.isEmpty()) << c.name;
        EXPECT_EQ(w.e.notifier.posted.first(), RevezizApp::downloadsGoOnNotification()) << c.name;
        c.then(w);
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::optional<DownloadItem> item = w.item();
                return item && !item->isActive();
            },
            30000))
            << c.name;
        if (c.ends) {
            ASSERT_TRUE(waitUntil([&] { return w.e.shell->terminations > 0; })) << c.name;
            EXPECT_EQ(w.e.shell->terminations, 1) << c.name;
            EXPECT_EQ(w.completions().size(), c.announced ? 1 : 0) << c.name;
        } else {
            if (c.announced)
                ASSERT_TRUE(waitUntil([&] { return w.completions().size() == 1; })) << c.name;
            // Whatever the end of the download set going has run.
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(w.e.shell->terminations, 0) << c.name;
        }
        if (c.announced) {
            const std::optional<DownloadItem> item = w.item();
            EXPECT_TRUE(item->localURL && QFileInfo::exists(item->localURL->toLocalFile())) << c.name;
        }
        if (c.pet && w.e.app->petManager().petShown()) {
            // The pet stays; turned off, it ends the process.
            EXPECT_FALSE(petClosed) << c.name;
            w.e.app->petManager().setKind(PetKind::none);
            ASSERT_TRUE(waitUntil([&] { return w.e.shell->terminations > 0; })) << c.name;
            EXPECT_EQ(w.e.shell->terminations, 1) << c.name;
        }
        if (!c.fails) {
            EXPECT_TRUE(w.failures().isEmpty()) << c.name;
            continue;
        }
        // Told before the end: what failed, and why.
        const DownloadItem failed = *w.item();
        ASSERT_TRUE(failed.state.isFailed()) << c.name;
        EXPECT_EQ(failuresToldAtTheEnd, 1) << c.name;
        ASSERT_EQ(w.failures().size(), 1) << c.name;
        const NotificationRequest told = w.failures().first();
        EXPECT_EQ(told.title, QStringLiteral("دانلود انجام نشد")) << c.name;
        EXPECT_EQ(told.body, QStringLiteral("Lumina Photo\n") + failed.state.message()) << c.name;
        EXPECT_EQ(told.identifier,
                  QStringLiteral("download-") + failed.id.toString(QUuid::WithoutBraces).toUpper())
            << c.name;
        // The next start's list has its row, with its retry.
        kept.reset();
        Entry next;
        const QList<DownloadItem> &list = next.app->appState().downloads()->tasks();
        const auto row = std::find_if(list.cbegin(), list.cend(),
                                      [&](const DownloadItem &item) { return item.id == failed.id; });
        ASSERT_NE(row, list.cend()) << c.name;
        EXPECT_EQ(row->state, failed.state) << c.name;
        EXPECT_EQ(row->versionId, failed.versionId) << c.name;
    }
}

// The completion is announced over the bus, whose own thread sends the call some time after the
// post: the process kept for its downloads ends only once the notification service has it.
TEST(AppEntry, WithoutATrayTheLastCompletionReachesTheNotificationServiceBeforeTheEnd) {
    PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    NotificationServer service(bus.address);
    ASSERT_TRUE(service.registered);
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    {
        DBusNotifier notifier(client);
        WindowWithADownload w(false, {}, &notifier);
        ASSERT_TRUE(w.ready);
        QStringList heardAtTheEnd;
        w.e.shell->terminating = [&] {
            for (const NotificationServer::Call &call : std::as_const(service.calls))
                heardAtTheEnd.append(call.summary);
        };
        w.window->close();
        w.run();
        ASSERT_TRUE(waitUntil([&] { return w.e.shell->terminations > 0; }, 30000));
        EXPECT_EQ(w.e.shell->terminations, 1);
        EXPECT_EQ(heardAtTheEnd, (QStringList{RevezizApp::downloadsGoOnNotification().title,
                                              QStringLiteral("دانلود کامل شد")}));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

// Without a tray, the window closed while a download waits for its list to be saved (the
// settings folder takes nothing): a notification says so, once however often the list is tried
// again, and the download goes on once the list is saved.
TEST(AppEntry, WithoutATrayADownloadWaitingForItsListIsToldOnce) {
    FailingSettingsDisk settings;
    settings.failing = true;
    StandInService svc;
    ASSERT_TRUE(svc.start());
    Entry e({}, nullptr, &settings);
    e.shell->statusArea = false;
    ASSERT_TRUE(e.app->start());
    QQuickWindow *window = e.app->mainWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    DownloadService &downloads = *e.app->appState().downloads();
    const QUrl file = svc.baseUrl().resolved(QStringLiteral("/files/lumina-photo-waits/1/l.dmg"));
    ASSERT_EQ(downloads.startDirect(luminaPhoto(QStringLiteral("lumina-photo-waits")), file, 1).kind(),
              DownloadStartResult::Kind::Started);
    const QUuid id = downloads.tasks().first().id;

    window->close();
    const auto waitsTold = [&] {
        return std::count_if(e.notifier.posted.cbegin(), e.notifier.posted.cend(),
                             [](const NotificationRequest &r) {
                                 return r.identifier == QStringLiteral("downloads-wait-for-list");
                             });
    };
    ASSERT_TRUE(waitUntil([&] { return waitsTold() == 1; }, 30000));
    const NotificationRequest told =
        *std::find_if(e.notifier.posted.cbegin(), e.notifier.posted.cend(), [](const NotificationRequest &r) {
            return r.identifier == QStringLiteral("downloads-wait-for-list");
        });
    EXPECT_TRUE(told.body.contains(QDir::toNativeSeparators(UserDefaults::standard().unwritableFolder())))
        << told.body.toStdString();
    EXPECT_TRUE(downloads.item(id)->waitingForList);
    // The list is tried again and again; nothing more is said.
    const int failures = settings.failures;
    ASSERT_TRUE(waitUntil([&] { return settings.failures >= failures + 3; }, 30000));
    EXPECT_EQ(waitsTold(), 1);

    settings.failing = false;
    ASSERT_TRUE(waitUntil([&] { return downloads.item(id)->state.isCompleted(); }, 30000));
    EXPECT_EQ(waitsTold(), 1);
}
