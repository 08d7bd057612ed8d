#pragma once

// An app-wide state for tests: the download manager's folders in the test's home, no orphan
// sweep, fast retries, a recording desktop, a path monitor driven by hand, and every request
// aimed at `base` (the stand-in service, or a closed loopback port).

#include "Networking/APIConfig.h"
#include "Platform/Desktop/AppShell.h"
#include "Platform/Desktop/Notifier.h"
#include "Platform/System/PathMonitor.h"
#include "RecordingWorkspace.h"
#include "Services/AppState.h"
#include "TestSupport.h"

#include <QDir>
#include <QTimer>

#include <optional>

class ManualPathMonitor final : public PathMonitor {
public:
    // `atStart`: what it reports after start(), a turn later, as the system's monitor does; none:
    // nothing until the test reports.
    explicit ManualPathMonitor(std::optional<bool> atStart = std::nullopt)
        : m_atStart(atStart) {}
    void start() override {
        if (m_atStart)
            QTimer::singleShot(0, this, [this] { report(*m_atStart); });
    }
    void report(bool satisfied) { emit pathUpdated(satisfied); }

private:
    std::optional<bool> m_atStart;
};

// The real shell, except that ending the process is only recorded.
class RecordingShell : public AppShell {
public:
    void terminate() override {
        ++terminations;
        if (terminating)
            terminating();
    }
    // Called as the process is asked to end.
    std::function<void()> terminating;
    bool hasStatusArea() const override { return statusArea; }
    int terminations = 0;
    bool statusArea = true;
};

struct StateHarness {
    // `settingsSync`: how the download list's writes reach the disk; none: the machine's.
    explicit StateHarness(const QUrl &base = QUrl(QStringLiteral("http://127.0.0.1:9")),
                          FileSync *settingsSync = nullptr) {
        APIConfig::setBaseURL(base);
        AppState::Dependencies deps;
        DownloadService::Dependencies downloads;
        downloads.settingsSync = settingsSync;
        downloads.partialsRoot = testHome() + QStringLiteral("/partials");
        downloads.downloadsFolder = testHome() + QStringLiteral("/Downloads");
        downloads.sweepOrphanPartials = false;
        downloads.retryDelay = [](int) { return 0.05; };
        downloads.workspace = &workspace;
        deps.downloads = std::move(downloads);
        auto path = std::make_unique<ManualPathMonitor>();
        this->path = path.get();
        deps.network.pathMonitor = std::move(path);
        deps.network.baseURL = base;
        deps.notifier = &notifier;
        deps.isApplicationActive = [this] { return applicationActive; };
        deps.startInstalledChecks = false;
        state = std::make_unique<AppState>(std::move(deps));
        this->path->report(true); // the path there at the start: every later report is a change
    }

    RecordingWorkspace workspace;
    RecordingNotifier notifier;
    ManualPathMonitor *path = nullptr;
    bool applicationActive = false;
    std::unique_ptr<AppState> state;
};

#include "Networking/APIClient.h"
#include "Platform/Desktop/DesktopSettings.h"
#include "Services/AppDelegate.h"
#include "Services/AppearanceManager.h"
#include "Services/DataStore.h"
#include "Services/MenuBarController.h"
#include "Services/ViewEnvironment.h"

// Everything a view reaches through the module's singletons, published for the views of this
// test, over the app-wide state above. Views created while it lives see these objects.
struct ViewHarness : StateHarness {
    explicit ViewHarness(const QUrl &base = QUrl(QStringLiteral("http://127.0.0.1:9")),
                         FileSync *settingsSync = nullptr)
        : StateHarness(base, settingsSync)
        , dataStore(APIClient::shared())
        , appDelegate(shell)
        , appearance(&desktop) {
        ViewEnvironment::publish({state.get(), &dataStore, &appDelegate, nullptr, &appearance, &petManager});
        MenuBarController::Options options;
        options.showInStatusArea = false;
        menuBar = std::make_unique<MenuBarController>(*state, &appDelegate, nullptr, nullptr, options);
    }
    ~ViewHarness() {
        menuBar.reset();
        ViewEnvironment::clear();
    }

    RecordingShell shell;
    DataStore dataStore;
    AppDelegate appDelegate;
    // The desktop's look preferences, set by hand.
    DesktopSettings desktop;
    AppearanceManager appearance;
    PetManager petManager;
    std::unique_ptr<MenuBarController> menuBar;
};
