#include "Services/AppState.h"

#include "Networking/APIClient.h"
#include "Networking/APIError.h"
#include "Networking/Endpoints/SoftwareAPI.h"
#include "Platform/Desktop/Notifier.h"
#include "Services/AppDelegate.h"
#include "Services/AuthService.h"
#include "Services/InstalledApps/AppUpdateFlow.h"
#include "Utilities/PersianFormatter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWindow>
#include <utility>

namespace {

QCoro::Task<void> nothing() {
    co_return;
}

const QString inProgressText = QStringLiteral("این فایل در حال دانلود است.");
const QString alreadyDownloadedText = QStringLiteral("این فایل قبلاً دانلود شده است.");
// What the row of a download asked for says while the service is asked about it.
const QString waitingForVersionText = QStringLiteral("در انتظار اطلاعات نسخه از سرور…");
const QString waitingForLinkText = QStringLiteral("در انتظار لینک دانلود از سرور…");
// What is said of a download asked for (the pet's first words) and of one that finished (the
// notification's title), each before the item's name.
const QString downloadStartedText = QStringLiteral("دانلود شروع شد");
const QString downloadFinishedText = QStringLiteral("دانلود کامل شد");
// The title of the notification of a download that failed.
const QString downloadFailedText = QStringLiteral("دانلود انجام نشد");

std::optional<QString> optionalText(const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

AppState::AppState(QObject *parent)
    : AppState(Dependencies{}, parent) {}

AppState::AppState(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_client(deps.client ? *deps.client : APIClient::shared())
    , m_notifier(deps.notifier)
    , m_isApplicationActive(std::move(deps.isApplicationActive)) {
    m_auth = std::make_unique<AuthService>(m_client);
    m_downloads = std::make_unique<DownloadService>(deps.downloads ? std::move(*deps.downloads)
                                                                   : DownloadService::Dependencies::live());
    m_installed = std::make_unique<InstalledAppsService>(m_client);
    m_api = std::make_unique<SoftwareAPI>(m_client);
    m_network = std::make_unique<NetworkMonitor>(std::move(deps.network));
    // A page that loads tells the monitor the service is back, before its next re-check would; a
    // call left waiting has the monitor check whether the service still answers; a rate limit
    // holds the pages' own reloads until it is over.
    if (auto *real = dynamic_cast<APIClient *>(&m_client)) {
        connect(real, &APIClient::serviceAnswered, m_network.get(), &NetworkMonitor::serviceAnswered,
                Qt::QueuedConnection);
        connect(real, &APIClient::answerOverdue, m_network.get(), &NetworkMonitor::serviceOverdue);
        connect(real, &APIClient::rateLimited, m_network.get(), &NetworkMonitor::serviceRateLimited);
    }
    // The downloads wait for the network only while the monitor knows of no way to the service:
    // the system's "no path" alone, which an answered call overrules, holds none of them. Told now,
    // before any transfer starts, and at every change.
    const auto tellDownloads = [this] { m_downloads->setNetworkAvailable(!m_network->networkAway()); };
    connect(m_network.get(), &NetworkMonitor::networkAwayChanged, m_downloads.get(), tellDownloads);
    tellDownloads();
    if (deps.startInstalledChecks) {
        m_installed->scan();
        m_installed->startPeriodicChecks(3600);
    }
    setApplicationUpdateFlow(std::make_shared<AppUpdateFlow>(m_client));

    QPointer<AppState> weak(this);
    m_auth->onDidAuthenticate = [weak]() -> QCoro::Task<void> {
        if (!weak)
            return nothing();
        return weak->resumePendingDownloadIfAny();
    };
    m_auth->onDidDismissLogin = [weak] {
        if (!weak)
            return;
        weak->setPendingDownloadAfterAuth(std::nullopt);
        weak->setPendingBatchAfterAuth({});
        weak->m_pendingResumeItemID.reset();
    };
    m_downloads->onCompleted = [weak](const DownloadItem &item) {
        if (weak)
            weak->downloadCompleted(item);
    };
    // A download that failed, asked for or under way, is told as one that completed is.
    connect(m_downloads.get(), &DownloadService::itemFailed, this, [this](const QUuid &id) {
        if (const std::optional<DownloadItem> item = m_downloads->item(id))
            postDownloadFailedNotification(*item);
    });
    // A file action the download manager could not carry out (a refused move to the Trash).
    connect(m_downloads.get(), &DownloadService::warningRaised, this,
            [this](const QString &message) { setNotice(Notice::message(message, Notice::Kind::warning)); });
}

AppState::~AppState() {
    // The services' callbacks point back here.
    if (m_downloads)
        m_downloads->onCompleted = nullptr;
    if (m_auth) {
        m_auth->onDidAuthenticate = nullptr;
        m_auth->onDidDismissLogin = nullptr;
    }
}

// --- Sections -------------------------------------------------------------------------------

void AppState::writeSection(SidebarSection section) {
    m_section = section;
    emit sectionChanged();
    emit activeSidebarSectionChanged();
    emit breadcrumbChanged();
}

void AppState::select(Sidebar::Section section) {
    writeHistory([](NavigationHistory &h) { h.clear(); });
    writeSection(section);
    if (section == Sidebar::installed)
        emit petSignal(PetSignal::openedUpdates());
}

void AppState::select(const QString &sectionName) {
    if (const std::optional<SidebarSection> section = SidebarSections::fromName(sectionName))
        select(*section);
}

void AppState::navigate(const Category &category, ContentType type) {
    setCategoryNavigation(CategoryNavigation{category, type});
    writeSection(type == ContentType::games ? Sidebar::games : Sidebar::apps);
    writeHistory([](NavigationHistory &h) { h.clear(); });
}

void AppState::setCategoryNavigation(const std::optional<CategoryNavigation> &value) {
    m_categoryNavigation = value;
    emit categoryNavigationChanged();
}

SidebarSection AppState::activeSidebarSection() const {
    if (m_history.stack.isEmpty())
        return m_section;
    const NavPath &top = m_history.stack.last();
    if (top.kind == NavPath::NavKind::software) {
        if (top.contentType == ContentType::apps)
            return Sidebar::apps;
        if (top.contentType == ContentType::games)
            return Sidebar::games;
    }
    return m_section;
}

// --- Detail pages ---------------------------------------------------------------------------

void AppState::writeHistory(const std::function<void(NavigationHistory &)> &change) {
    change(m_history);
    emit historyChanged();
    emit activeSidebarSectionChanged();
    emit breadcrumbChanged();
}

void AppState::push(const NavPath &path) {
    writeHistory([&](NavigationHistory &h) { h.push(path); });
}

void AppState::navigate(const SoftwareItem &item) {
    ContentType type = ContentType::apps;
    if (item.postType)
        type = contentTypeFromRawValue(*item.postType).value_or(ContentType::apps);
    push(NavPath(item.slug, NavPath::NavKind::software, type, item.title));
}

void AppState::navigateToSoftware(const QString &slug) {
    push(NavPath(slug, NavPath::NavKind::software));
}

void AppState::navigateToCollection(const QString &slug) {
    push(NavPath(slug, NavPath::NavKind::collection));
}

void AppState::navigateToCreator(const QString &slug) {
    push(NavPath(slug, NavPath::NavKind::creator));
}

void AppState::navigateBack() {
    writeHistory([](NavigationHistory &h) { h.back(); });
}

void AppState::navigateForward() {
    writeHistory([](NavigationHistory &h) { h.forward(); });
}

void AppState::clearNavigation() {
    writeHistory([](NavigationHistory &h) { h.clear(); });
}

void AppState::updateActiveContentType(ContentType type) {
    writeHistory([type](NavigationHistory &h) { h.updateTopContentType(type); });
}

void AppState::setNavigationTitle(const QString &title, const QString &slug) {
    writeHistory([&](NavigationHistory &h) { h.setTitle(title, slug); });
}

QStringList AppState::breadcrumb() const {
    return m_history.breadcrumb(SidebarSections::title(m_section));
}

QVariantList AppState::detailNavigationStackVariant() const {
    QVariantList out;
    for (const NavPath &path : m_history.stack) {
        QVariantMap map;
        map.insert(QStringLiteral("id"), path.id.toString(QUuid::WithoutBraces));
        map.insert(QStringLiteral("slug"), path.slug);
        map.insert(QStringLiteral("kind"), NavPath::kindName(path.kind));
        map.insert(QStringLiteral("contentType"),
                   path.contentType ? contentTypeRawValue(*path.contentType) : QString());
        map.insert(QStringLiteral("title"), path.displayTitle());
        out.append(map);
    }
    return out;
}

// --- Published one-shot fields ----------------------------------------------------------------

void AppState::setGlobalSearch(const QString &text) {
    m_globalSearch = text;
    emit globalSearchChanged();
}

void AppState::setNotice(const std::optional<Notice> &notice) {
    m_notice = notice;
    emit noticeChanged();
}

QVariantMap AppState::noticeVariant() const {
    return m_notice ? m_notice->toVariant() : QVariantMap();
}

void AppState::setShowConnectionHelp(bool show) {
    m_showConnectionHelp = show;
    emit showConnectionHelpChanged();
}

void AppState::setRequestOpenSearch(bool request) {
    m_requestOpenSearch = request;
    emit requestOpenSearchChanged();
}

// --- Client update ------------------------------------------------------------------------------

void AppState::setAppUpdate(const std::optional<ApplicationInfo> &info) {
    m_appUpdate = info;
    emit appUpdateChanged();
}

void AppState::setShowAppUpdateSheet(bool show) {
    m_showAppUpdateSheet = show;
    emit showAppUpdateSheetChanged();
}

void AppState::setCheckingAppUpdate(bool checking) {
    m_isCheckingAppUpdate = checking;
    emit isCheckingAppUpdateChanged();
}

void AppState::setDownloadingAppUpdate(bool downloading) {
    m_isDownloadingAppUpdate = downloading;
    emit isDownloadingAppUpdateChanged();
}

void AppState::setAppUpdateStatus(const std::optional<QString> &status) {
    m_appUpdateStatus = status;
    emit appUpdateStatusChanged();
}

void AppState::setApplicationUpdateFlow(std::shared_ptr<ApplicationUpdateFlow> flow) {
    m_updateFlow = std::move(flow);
    emit applicationUpdateFlowChanged();
}

// A check the person asks for while the quiet one of the launch runs is not dropped: once the
// quiet one ends without the update sheet, their own check runs and tells its answer ("up to
// date", or why it failed). Asked during a check that tells, the running one answers them.
QCoro::Task<void> AppState::checkForApplicationUpdate(bool showNoUpdateMessage) {
    if (!m_updateFlow)
        co_return;
    if (m_isCheckingAppUpdate) {
        if (showNoUpdateMessage && !m_updateCheckTells)
            m_updateCheckAskedMeanwhile = true;
        co_return;
    }
    QPointer<AppState> self(this);
    setCheckingAppUpdate(true);
    bool tells = showNoUpdateMessage;
    for (;;) {
        m_updateCheckTells = tells;
        std::shared_ptr<ApplicationUpdateFlow> flow = m_updateFlow;
        if (!flow)
            break;
        try {
            QCoro::Task<void> check = flow->checkForApplicationUpdate(*this, tells);
            co_await check;
        } catch (...) {
            // The flow reports its own failures as notices.
        }
        if (!self)
            co_return;
        if (!std::exchange(m_updateCheckAskedMeanwhile, false) || m_showAppUpdateSheet)
            break;
        tells = true;
    }
    m_updateCheckTells = false;
    setCheckingAppUpdate(false);
}

void AppState::performAutoUpdateCheckIfNeeded() {
    if (m_didAutoCheckUpdate)
        return;
    m_didAutoCheckUpdate = true;
    QCoro::Task<void> check = checkForApplicationUpdate(false);
    Q_UNUSED(check);
}

void AppState::startApplicationUpdateCheck() {
    QCoro::Task<void> check = checkForApplicationUpdate(true);
    Q_UNUSED(check);
}

QCoro::Task<void> AppState::downloadApplicationUpdate() {
    if (!m_updateFlow)
        co_return;
    std::shared_ptr<ApplicationUpdateFlow> flow = m_updateFlow;
    QCoro::Task<void> download = flow->downloadApplicationUpdate(*this);
    co_await download;
}

// --- Download request -----------------------------------------------------------------------

void AppState::setPendingDownloadAfterAuth(const std::optional<PendingDownload> &pending) {
    m_pendingDownloadAfterAuth = pending;
    emit pendingDownloadAfterAuthChanged();
}

void AppState::setCancelConfirmation(const std::optional<CancelRequest> &request) {
    m_cancelConfirmation = request;
    emit cancelConfirmationChanged();
}

void AppState::confirmCancel(const QString &itemID, bool removeAfter) {
    const std::optional<DownloadItem> item = m_downloads->item(QUuid(itemID));
    if (!item)
        return;
    setCancelConfirmation(CancelRequest{*item, removeAfter});
}

QVariantMap AppState::cancelConfirmationVariant() const {
    if (!m_cancelConfirmation)
        return {};
    return {{QStringLiteral("id"), m_cancelConfirmation->id().toString(QUuid::WithoutBraces)},
            {QStringLiteral("title"), m_cancelConfirmation->item.title},
            {QStringLiteral("removeAfter"), m_cancelConfirmation->removeAfter}};
}

SoftwareItem AppState::itemFromVariant(const QVariantMap &map) {
    SoftwareItem item;
    item.id = map.value(QStringLiteral("id"), -1).toLongLong();
    item.postType = optionalText(map.value(QStringLiteral("postType")));
    item.title = map.value(QStringLiteral("title")).toString();
    item.slug = map.value(QStringLiteral("slug")).toString();
    item.version = optionalText(map.value(QStringLiteral("version")));
    item.logo = optionalText(map.value(QStringLiteral("logo")));
    return item;
}

QCoro::QmlTask AppState::requestDownload(const QVariantMap &item, const QVariant &versionId) {
    std::optional<qint64> version;
    bool ok = false;
    const qint64 number = versionId.toLongLong(&ok);
    if (versionId.isValid() && !versionId.isNull() && ok)
        version = number;
    return requestDownload(itemFromVariant(item), version);
}

QCoro::Task<void> AppState::requestDownload(SoftwareItem item, std::optional<qint64> versionId) {
    // 1. Sign-in gate.
    if (!m_auth->currentUser()) {
        setPendingDownloadAfterAuth(PendingDownload{item, versionId});
        setNotice(Notice::loginRequired());
        emit petSignal(PetSignal::loginGate(item.title));
        m_auth->setLoginPresented(true);
        showWindowForSignIn();
        co_return;
    }
    // The same «دریافت» again while the first is still looked up: it joins that one.
    if (m_downloads->hasPendingRequest(item.slug, versionId)) {
        setNotice(Notice::downloadQueued(inProgressText, Notice::Kind::info));
        co_return;
    }
    emit petSignal(PetSignal::downloadStarted());

    // The download shows in the list at once, saying what it waits for, however long the service
    // takes to answer the look-ups below; the item that comes of it takes its row's place.
    QPointer<DownloadService> downloads(m_downloads.get());
    const QUuid request =
        m_downloads->beginRequest(item, versionId ? waitingForLinkText : waitingForVersionText, versionId);
    const auto requestEnds = qScopeGuard([downloads, request] {
        if (downloads)
            downloads->endRequest(request);
    });
    // Cancelled from its row: nothing more comes of it.
    const auto cancelled = [downloads, request] { return !downloads || !downloads->request(request); };

    // 2. The version: as given, or the item's current one.
    QPointer<AppState> self(this);
    SoftwareItem resolved = item;
    std::optional<qint64> resolvedVersionId = versionId;
    if (!versionId) {
        std::optional<SoftwareDetail> detail;
        std::exception_ptr failure;
        try {
            QCoro::Task<SoftwareDetail> call = m_api->detail(item.slug);
            detail = co_await std::move(call);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || cancelled())
            co_return;
        if (!detail) {
            // Kept as a failed row, as a refused link is: its retry looks the version up again.
            const DownloadService::LinkErrorText text = DownloadService::describeVersionError(failure);
            m_downloads->addFailed(item, std::nullopt, text.message, text.needsLogin);
            setNotice(Notice::message(text.message, Notice::Kind::danger));
            co_return;
        }
        if (detail->version) {
            resolvedVersionId = detail->version->id;
            resolved = item.withVersion(detail->version->version);
        }
    }

    // 3. Already in the list, or already on disk.
    if (const std::optional<DownloadItem> active =
            m_downloads->activeDownload(resolved.slug, resolved.version)) {
        if (active->state.isPaused())
            m_downloads->resume(active->id);
        setNotice(Notice::downloadQueued(inProgressText, Notice::Kind::info));
        co_return;
    }
    if (const std::optional<DownloadItem> done =
            m_downloads->completedDownload(resolved.slug, resolved.version);
        done && done->localURL) {
        m_downloads->revealInFinder(*done->localURL);
        setNotice(Notice::message(alreadyDownloadedText, Notice::Kind::info));
        co_return;
    }
    if (!resolvedVersionId) {
        // Kept as a failed row too: the item may name a version when it is tried again.
        m_downloads->addFailed(resolved, std::nullopt, DownloadService::noVersionText());
        setNotice(Notice::message(DownloadService::noVersionText(), Notice::Kind::warning));
        co_return;
    }

    // 4. Start, told as it is asked for: only now, so that a file already on disk or in the list
    // is told by what happens to it alone, not as a start and then as already there.
    emit announcement(downloadStartedText + PersianFormatter::listSeparator() + item.title);
    m_downloads->updateRequest(request, resolved, waitingForLinkText);
    QCoro::Task<DownloadStartResult> start = m_downloads->startDownload(resolved, resolvedVersionId, request);
    const DownloadStartResult result = co_await std::move(start);
    if (!self)
        co_return;
    if (cancelled()) // its row went while the link was looked up: the service added nothing for it
        co_return;
    switch (result.kind()) {
    case DownloadStartResult::Kind::Started: {
        // Its start was told as it was asked for (the announcement above).
        Notice started =
            Notice::downloadQueued(QStringLiteral("دانلود «") + resolved.title + QStringLiteral("» شروع شد."),
                                   Notice::Kind::success);
        started.toldBefore = true;
        setNotice(started);
        break;
    }
    case DownloadStartResult::Kind::AlreadyActive:
        setNotice(Notice::downloadQueued(inProgressText, Notice::Kind::info));
        break;
    case DownloadStartResult::Kind::AlreadyDownloaded:
        m_downloads->revealInFinder(result.url());
        setNotice(Notice::message(alreadyDownloadedText, Notice::Kind::info));
        break;
    case DownloadStartResult::Kind::Failed:
        setNotice(Notice::downloadQueued(result.message(), Notice::Kind::danger));
        break;
    }
}

QCoro::Task<void> AppState::resumePendingDownloadIfAny() {
    if (m_pendingResumeItemID) {
        const QUuid id = *m_pendingResumeItemID;
        m_pendingResumeItemID.reset();
        m_downloads->retryOrResume(id);
    }
    if (m_pendingDownloadAfterAuth) {
        const PendingDownload pending = *m_pendingDownloadAfterAuth;
        setPendingDownloadAfterAuth(std::nullopt);
        QPointer<AppState> self(this);
        QCoro::Task<void> request = requestDownload(pending.item, pending.versionId);
        co_await request;
        if (!self)
            co_return;
    }
    if (!m_pendingBatchAfterAuth.isEmpty()) {
        const QList<SoftwareItem> batch = m_pendingBatchAfterAuth;
        setPendingBatchAfterAuth({});
        QCoro::Task<void> run = requestDownloads(batch);
        co_await run;
    }
}

void AppState::setPendingBatchAfterAuth(const QList<SoftwareItem> &items) {
    m_pendingBatchAfterAuth = items;
    emit pendingDownloadAfterAuthChanged();
}

QCoro::Task<void> AppState::requestDownloads(QList<SoftwareItem> items) {
    if (items.isEmpty())
        co_return;
    if (!m_auth->currentUser()) {
        // One gate for the whole list: each request on its own would take the place of the
        // one before, and only the last would run after sign-in.
        setPendingBatchAfterAuth(items);
        setNotice(Notice::loginRequired());
        emit petSignal(PetSignal::loginGate(items.first().title));
        m_auth->setLoginPresented(true);
        showWindowForSignIn();
        co_return;
    }
    QPointer<AppState> self(this);
    for (const SoftwareItem &item : items) {
        if (!self)
            co_return;
        QCoro::Task<void> request = requestDownload(item, std::nullopt);
        co_await request;
    }
}

QCoro::QmlTask AppState::requestDownloads(const QVariantList &items) {
    QList<SoftwareItem> list;
    for (const QVariant &v : items)
        list.append(itemFromVariant(v.toMap()));
    return requestDownloads(std::move(list));
}

void AppState::resumeAfterLogin(const QUuid &itemID) {
    if (m_auth->currentUser()) {
        m_downloads->retryOrResume(itemID);
        return;
    }
    m_pendingResumeItemID = itemID;
    m_auth->setLoginPresented(true);
}

void AppState::downloadCompleted(const DownloadItem &item) {
    postDownloadFinishedNotification(item);
    if (isInFront())
        emit announcement(downloadFinishedText + PersianFormatter::listSeparator() + item.title);
    QUrl folder = QUrl::fromLocalFile(QDir::homePath());
    if (item.localURL)
        folder = QUrl::fromLocalFile(QFileInfo(item.localURL->toLocalFile()).path());
    emit petSignal(PetSignal::downloadFinished(item.title, folder));
}

void AppState::showWindowForSignIn() {
    // Asked for away from the window (a tray panel's row): the sign-in card the request waits
    // behind is in the window, which comes back so that it is seen.
    if (!m_mainWindow || (m_mainWindow->isVisible() && !(m_mainWindow->windowStates() & Qt::WindowMinimized)))
        return;
    if (AppDelegate *delegate = AppDelegate::current())
        delegate->restoreMainWindow();
}

void AppState::setMainWindow(QWindow *window) {
    m_mainWindow = window;
}

bool AppState::isInFront() const {
    // A window hidden into the tray, or closed on a desktop without one, leaves the application
    // active on X11 until another window takes the focus, and often after: the window says it.
    if (m_mainWindow && (!m_mainWindow->isVisible() || (m_mainWindow->windowStates() & Qt::WindowMinimized)))
        return false;
    return m_isApplicationActive ? m_isApplicationActive()
                                 : QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void AppState::postDownloadFinishedNotification(const DownloadItem &item) {
    if (isInFront())
        return;
    NotificationRequest request;
    request.identifier = QStringLiteral("download-") + item.id.toString(QUuid::WithoutBraces).toUpper();
    request.title = downloadFinishedText;
    request.body = item.title;
    request.eventKind = QStringLiteral("transfer.complete");
    request.playSound = true;
    Notifier &notifier = m_notifier ? *m_notifier : Notifier::shared();
    notifier.post(request);
}

void AppState::postDownloadFailedNotification(const DownloadItem &item) {
    // Away from the window (closed, minimised, or another application in front) the user would
    // not hear of it otherwise; a process kept for the download may end right after.
    if (isInFront())
        return;
    NotificationRequest request;
    request.identifier = QStringLiteral("download-") + item.id.toString(QUuid::WithoutBraces).toUpper();
    request.title = downloadFailedText;
    request.body = item.title + QLatin1Char('\n') + item.state.message();
    request.eventKind = QStringLiteral("transfer.error");
    request.playSound = true;
    Notifier &notifier = m_notifier ? *m_notifier : Notifier::shared();
    notifier.post(request);
}
