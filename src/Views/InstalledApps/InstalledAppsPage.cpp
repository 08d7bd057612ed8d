/*
 * Turns the installed-apps service's lists into what the page shows, and carries the page's
 * actions out through the service, the app state and the workspace. Views get copies as variant
 * maps and send back only ids, which are looked up again in the service's current lists when an
 * action runs. Static functions hold the decisions, taking the lists as arguments, and the members
 * feed them live data. One update at a time is offered in a sheet: deliver picks it into
 * m_showing, and closing the sheet dismisses it so that it is not picked again. Removal takes two
 * steps, with the open question kept in m_removal.
 */
#include "Views/InstalledApps/InstalledAppsPage.h"

#include "Platform/Storage/Workspace.h"
#include "Services/Downloads/DownloadService.h"
#include "Utilities/PersianFormatter.h"

#include <QFileInfo>
#include <QSet>

InstalledAppsPage::InstalledAppsPage(QObject *parent)
    : QObject(parent) {}

void InstalledAppsPage::setInstalled(InstalledAppsService *service) {
    if (m_installed == service)
        return;
    // The old service is cut off from this page first, so its later signals cannot refresh the
    // page or open a sheet.
    if (m_installed)
        disconnect(m_installed, nullptr, this, nullptr);
    m_installed = service;
    if (m_installed) {
        for (auto signal :
             {&InstalledAppsService::installedChanged, &InstalledAppsService::visibleAppsChanged,
              &InstalledAppsService::isScanningChanged, &InstalledAppsService::searchQueryChanged})
            connect(m_installed, signal, this, &InstalledAppsPage::changed);
        connect(m_installed, &InstalledAppsService::updatesChanged, this, [this] {
            emit changed();
            deliver();
            // An open sheet has to be read again even when deliver picks nothing, because
            // alreadyDownloadedPath depends on the updates list.
            emit showingUpdateChanged();
        });
    }
    emit installedChanged();
    emit changed();
    deliver(); // the current list, as the page comes on screen
}

void InstalledAppsPage::setAppState(AppState *state) {
    if (m_appState == state)
        return;
    if (m_appState)
        disconnect(m_appState->downloads(), nullptr, this, nullptr);
    m_appState = state;
    // A finished or removed download can change alreadyDownloadedPath, so each change of the tasks
    // makes the sheet read its state again.
    if (m_appState)
        connect(m_appState->downloads(), &DownloadService::tasksChanged, this,
                &InstalledAppsPage::showingUpdateChanged);
    emit appStateChanged();
    emit showingUpdateChanged();
}

void InstalledAppsPage::setSelectedTab(const QString &tab) {
    // Names other than the two tabs are ignored, and the current tab stays selected.
    if (tab != QLatin1String("updates") && tab != QLatin1String("installed"))
        return;
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    emit changed();
}

QString InstalledAppsPage::mainArea(bool isScanning, bool installedEmpty, bool visibleEmpty,
                                    const QString &tab) {
    // The placeholder is only for a scan with nothing known yet; a later scan leaves the list in
    // view. The empty state is checked before the tab, so with no visible apps both tabs show it.
    if (isScanning && installedEmpty)
        return QStringLiteral("placeholder");
    if (visibleEmpty)
        return QStringLiteral("empty");
    return tab == QLatin1String("installed") ? QStringLiteral("installed") : QStringLiteral("updates");
}

QString InstalledAppsPage::mainArea() const {
    if (!m_installed)
        return QStringLiteral("empty");
    return mainArea(m_installed->isScanning(), m_installed->installed().isEmpty(),
                    m_installed->visibleApps().isEmpty(), m_selectedTab);
}

QList<LocalApp> InstalledAppsPage::upToDate(const QList<LocalApp> &visible,
                                            const QList<UpdateAvailable> &updates) {
    // Apps are matched by their local id, and the ids are gathered in a set first so that each
    // visible app needs one lookup. The order of the visible apps is kept.
    QSet<QString> withUpdate;
    for (const UpdateAvailable &u : updates)
        withUpdate.insert(u.local.id);
    QList<LocalApp> out;
    for (const LocalApp &app : visible)
        if (!withUpdate.contains(app.id))
            out.append(app);
    return out;
}

std::optional<UpdateAvailable> InstalledAppsPage::updateToShow(const QList<UpdateAvailable> &delivered,
                                                               const QSet<QString> &dismissed,
                                                               bool sheetOpen) {
    // An open sheet is never replaced by another update; the list is only searched when none is
    // open.
    if (sheetOpen)
        return std::nullopt;
    // The service's order decides: with updates A, B and C and A dismissed, B is the one shown.
    for (const UpdateAvailable &u : delivered)
        if (!dismissed.contains(u.id()))
            return u;
    return std::nullopt;
}

std::optional<QUrl> InstalledAppsPage::alreadyDownloaded(const UpdateAvailable &shown,
                                                         const QList<UpdateAvailable> &updates,
                                                         const QList<DownloadItem> &tasks,
                                                         const FileTest &exists) {
    // The sheet holds a copy made when it opened, so the update is looked up again by id and its
    // slug and version are taken from the current list. An update no longer listed counts as not
    // downloaded.
    const UpdateAvailable *current = nullptr;
    for (const UpdateAvailable &u : updates)
        if (u.id() == shown.id()) {
            current = &u;
            break;
        }
    if (!current)
        return std::nullopt;
    for (const DownloadItem &item : tasks) {
        // A completed task is not enough: the version must be the one offered now, and the file
        // must still exist, since it can be moved or deleted after the download. The file test
        // comes last, so the disk is asked only about tasks that match.
        if (item.slug == current->remote.slug && item.version == current->remoteVersion &&
            item.state.isCompleted() && item.localURL && exists(item.localURL->toLocalFile()))
            return item.localURL;
    }
    return std::nullopt;
}

QVariantMap InstalledAppsPage::updateVariant(const UpdateAvailable &u) {
    // Missing optional values become empty strings, so each key is present whatever the update
    // lacks. Versions and size are formatted for display; comparisons use the fields of the update
    // itself.
    return {
        {QStringLiteral("id"), u.id()},
        {QStringLiteral("appId"), u.local.id},
        {QStringLiteral("name"), u.local.name},
        {QStringLiteral("iconPath"), u.local.iconPath.value_or(QString())},
        {QStringLiteral("localVersion"), PersianFormatter::toPersian(u.local.version.value_or(QString()))},
        {QStringLiteral("title"), u.remote.title},
        {QStringLiteral("slug"), u.remote.slug},
        {QStringLiteral("logo"), u.remote.logo.value_or(QString())},
        {QStringLiteral("remoteVersion"), PersianFormatter::toPersian(u.remoteVersion)},
        {QStringLiteral("remoteFileSize"),
         PersianFormatter::serviceSize(u.remoteFileSize.value_or(QString()))}};
}

QVariantList InstalledAppsPage::updates() const {
    QVariantList out;
    if (m_installed)
        for (const UpdateAvailable &u : m_installed->updates())
            out.append(updateVariant(u));
    return out;
}

QVariantList InstalledAppsPage::upToDateApps() const {
    QVariantList out;
    if (!m_installed)
        return out;
    for (const LocalApp &app : upToDate(m_installed->visibleApps(), m_installed->updates()))
        out.append(QVariantMap{
            {QStringLiteral("appId"), app.id},
            {QStringLiteral("name"), app.name},
            {QStringLiteral("iconPath"), app.iconPath.value_or(QString())},
            {QStringLiteral("localVersion"), PersianFormatter::toPersian(app.version.value_or(QString()))}});
    return out;
}

QString InstalledAppsPage::summary(int visible, int updates) {
    return PersianFormatter::toPersian(QString::number(visible)) +
           QStringLiteral(" برنامه نصب‌شده • ") +
           PersianFormatter::toPersian(QString::number(updates)) + QStringLiteral(" به‌روزرسانی");
}

QString InstalledAppsPage::summary() const {
    if (!m_installed)
        return summary(0, 0);
    // The first number includes apps that have an update, unlike installedCountText: with 10
    // visible apps of which 3 have updates, this gives 10 and 3, and installedCountText gives 7.
    return summary(int(m_installed->visibleApps().size()), int(m_installed->updates().size()));
}

void InstalledAppsPage::checkAll() {
    if (m_installed)
        m_installed->startScanAndCheck();
}

QString InstalledAppsPage::updatesCountText() const {
    const int n = m_installed ? int(m_installed->updates().size()) : 0;
    return PersianFormatter::toPersian(QString::number(n)) + QStringLiteral(" آپدیت آماده دانلود");
}

QString InstalledAppsPage::installedCountText() const {
    const int n = m_installed ? int(upToDate(m_installed->visibleApps(), m_installed->updates()).size()) : 0;
    return PersianFormatter::toPersian(QString::number(n));
}

QVariantMap InstalledAppsPage::showingUpdate() const {
    return m_showing ? updateVariant(*m_showing) : QVariantMap();
}

QString InstalledAppsPage::alreadyDownloadedPath() const {
    if (!m_showing || !m_installed || !m_appState)
        return QString();
    // The file test is passed in as a function, so alreadyDownloaded itself does not touch the
    // disk.
    const auto url = alreadyDownloaded(*m_showing, m_installed->updates(), m_appState->downloads()->tasks(),
                                       [](const QString &path) { return QFileInfo::exists(path); });
    return url ? url->toLocalFile() : QString();
}

void InstalledAppsPage::deliver() {
    if (!m_installed)
        return;
    // m_showing keeps its own copy of the update, so the sheet stays filled when the service's
    // list changes under it.
    if (auto next = updateToShow(m_installed->updates(), m_installed->dismissedNotificationIds(),
                                 m_showing.has_value())) {
        m_showing = next;
        emit showingUpdateChanged();
    }
}

std::optional<UpdateAvailable> InstalledAppsPage::findUpdate(const QString &id) const {
    if (m_installed)
        for (const UpdateAvailable &u : m_installed->updates())
            if (u.id() == id)
                return u;
    return std::nullopt;
}

std::optional<LocalApp> InstalledAppsPage::findApp(const QString &id) const {
    // The whole installed list is searched, not the visible one, so an action still finds its app
    // when the search has filtered it out meanwhile.
    if (m_installed)
        for (const LocalApp &app : m_installed->installed())
            if (app.id == id)
                return app;
    return std::nullopt;
}

void InstalledAppsPage::updateAll() {
    if (!m_installed || !m_appState)
        return;
    QList<SoftwareItem> items;
    for (const UpdateAvailable &u : m_installed->updates())
        items.append(u.remote);
    // A QCoro task starts at once and goes on after its Task object is destroyed, so letting go of
    // it here does not cancel the requests.
    QCoro::Task<void> run = m_appState->requestDownloads(std::move(items));
    Q_UNUSED(run);
}

void InstalledAppsPage::update(const QString &updateId) {
    if (!m_appState)
        return;
    if (const auto u = findUpdate(updateId)) {
        QCoro::Task<void> request = m_appState->requestDownload(u->remote, std::nullopt);
        Q_UNUSED(request);
    }
}

void InstalledAppsPage::open(const QString &appId) {
    // An id that is no longer installed does nothing, as in reveal and uninstall.
    if (const auto app = findApp(appId))
        Workspace::system().openUrl(app->appURL);
}

void InstalledAppsPage::reveal(const QString &appId) {
    if (const auto app = findApp(appId))
        Workspace::system().revealFile(app->appURL.toLocalFile());
}

void InstalledAppsPage::uninstall(const QString &appId) {
    const std::optional<LocalApp> app = findApp(appId);
    if (!app)
        return;
    // Nothing is removed here: the question is stored with the app's id for the view to ask, and
    // confirmRemoval or cancelRemoval ends it. Asking about another app replaces the open
    // question.
    m_removal = {{QStringLiteral("appId"), appId},
                 {QStringLiteral("title"), InstalledAppsService::removalQuestion(app->name)},
                 {QStringLiteral("message"), InstalledAppsService::removalDetail()}};
    emit removalChanged();
}

void InstalledAppsPage::cancelRemoval() {
    if (m_removal.isEmpty())
        return;
    m_removal.clear();
    emit removalChanged();
}

void InstalledAppsPage::confirmRemoval() {
    // The app has to be found before cancelRemoval, which clears the id it is found by. If the app
    // has gone since the question was asked, the question closes and nothing else happens.
    const std::optional<LocalApp> app = findApp(m_removal.value(QStringLiteral("appId")).toString());
    cancelRemoval();
    if (!app || !m_installed)
        return;
    QString error;
    // The move to the trash is tried with or without an app state; that is needed only to show the
    // failure. The two characters around the error are Unicode's first strong isolate and its
    // closing mark, which keep a left-to-right error text from disturbing the order of the
    // right-to-left notice.
    if (!m_installed->moveToTrash(*app, &error) && m_appState)
        m_appState->setNotice(Notice::message(InstalledAppsService::removalFailureTitle() +
                                                  QStringLiteral(": ") + QChar(0x2068) + error +
                                                  QChar(0x2069),
                                              Notice::Kind::danger));
}

void InstalledAppsPage::closeSheet(const UpdateAvailable &update) {
    // sheetDismiss and sheetShowFile pass the value inside m_showing by reference, so it must be
    // used before the reset destroys it. m_showing also still counts as an open sheet here, so a
    // deliver set off by the dismissal would not pick another update.
    if (m_installed)
        m_installed->dismissNotification(update);
    m_showing.reset();
    emit showingUpdateChanged();
}

void InstalledAppsPage::sheetDismiss() {
    if (m_showing)
        closeSheet(*m_showing);
}

void InstalledAppsPage::sheetShowFile() {
    if (!m_showing)
        return;
    // The path is worked out from m_showing, so it has to be read before the sheet closes. The
    // sheet closes even when there is no file to reveal.
    const QString path = alreadyDownloadedPath();
    if (!path.isEmpty() && m_appState)
        m_appState->downloads()->revealInFinder(QUrl::fromLocalFile(path));
    closeSheet(*m_showing);
}

void InstalledAppsPage::sheetUpdate() {
    if (!m_showing)
        return;
    QCoro::Task<void> run = runSheetUpdate(*m_showing);
    Q_UNUSED(run);
}

// The update is taken by value because the coroutine outlives the call: its frame keeps the copy
// while m_showing may be reset or the page destroyed during the wait.
QCoro::Task<void> InstalledAppsPage::runSheetUpdate(UpdateAvailable update) {
    // Both pointers are taken before the wait, since after it the page may be gone and its members
    // must not be read until self has been checked.
    QPointer<InstalledAppsPage> self(this);
    QPointer<InstalledAppsService> installed(m_installed);
    if (m_appState) {
        QCoro::Task<void> request = m_appState->requestDownload(update.remote, std::nullopt);
        // The sheet stays open until the request has ended; without an app state there is nothing
        // to wait for and it closes at once.
        co_await request;
    }
    if (self) {
        closeSheet(update);
        co_return;
    }
    // The page went away meanwhile: the update asked for is still dismissed, so its sheet does
    // not open again.
    if (installed)
        installed->dismissNotification(update);
}
