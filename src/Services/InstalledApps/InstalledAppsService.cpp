/*
 * Keeps the service's published state, stores dismissed update notices, schedules scans and turns
 * records into rows for views. The setters assign first and signal afterwards, so a listener reads
 * the new value. A one-shot timer starts periodicScan, which starts the timer again when the scan
 * ends; a wake event starts a forced update check without a scan. Dismissed ids are read from
 * UserDefaults on construction and written back on each change. A wake source has to be set before
 * startPeriodicChecks to be used.
 */
#include "Services/InstalledApps/InstalledAppsService.h"

#include "Networking/Endpoints/SoftwareAPI.h"
#include "Platform/Desktop/SessionEvents.h"
#include "Platform/Storage/AppBundles.h"
#include "Platform/Storage/UserDefaults.h"
#include "Utilities/PersianFormatter.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace {

// Adapts the software API to the catalogue interface and fixes the content type to apps, so the
// service can work with another catalogue passed to its constructor.
class SoftwareAPICatalogue final : public InstalledAppsCatalogue {
public:
    explicit SoftwareAPICatalogue(APIClientProtocol &client)
        : m_api(client) {}
    QCoro::Task<PaginatedCollection<SearchResult>> search(QString keyword, int page) override {
        return m_api.search(std::move(keyword), ContentType::apps, page);
    }
    QCoro::Task<SoftwareDetail> detail(QString slug) override { return m_api.detail(std::move(slug)); }

private:
    SoftwareAPI m_api;
};

} // namespace

std::unique_ptr<InstalledAppsCatalogue> InstalledAppsService::catalogueOver(APIClientProtocol &client) {
    return std::make_unique<SoftwareAPICatalogue>(client);
}

InstalledAppsService::InstalledAppsService(APIClientProtocol &client, QObject *parent)
    : InstalledAppsService(catalogueOver(client), parent) {}

// A null defaults pointer selects the standard store. The clock and the folder list are held as
// functions, so they are evaluated when called, not fixed at construction.
InstalledAppsService::InstalledAppsService(std::unique_ptr<InstalledAppsCatalogue> catalogue, QObject *parent,
                                           UserDefaults *defaults)
    : QObject(parent)
    , m_catalogue(std::move(catalogue))
    , m_defaults(defaults ? defaults : &UserDefaults::standard())
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_folders([] { return AppBundles::applicationFolders(); }) {
    // Assigned directly instead of through the setter, which would write the same ids back and
    // emit signals during construction.
    m_dismissedNotificationIds = storedIdSet(*m_defaults, dismissedIdsKey);
    m_periodicTimer.setSingleShot(true);
    connect(&m_periodicTimer, &QTimer::timeout, this, &InstalledAppsService::runPeriodicScan);
}

InstalledAppsService::~InstalledAppsService() {
    // Both are ended while the members still exist; QObject's own destructor would cut the
    // connection after they are gone.
    m_periodicTimer.stop();
    QObject::disconnect(m_wakeConnection);
}

// ---------------------------------------------------------------------------
// Published state

void InstalledAppsService::setInstalled(QList<LocalApp> apps) {
    m_installed = std::move(apps);
    // Every assignment forgets the installed-status answers, also an unchanged list.
    if (!m_statusCache.isEmpty())
        m_statusCache.clear();
    // visibleApps is computed from this list, so its listeners need a signal too.
    emit installedChanged();
    emit visibleAppsChanged();
}

void InstalledAppsService::setKnownApps(QList<KnownApp> apps) {
    m_knownApps = std::move(apps);
    emit knownAppsChanged();
}

void InstalledAppsService::setUpdates(QList<UpdateAvailable> updates) {
    m_updates = std::move(updates);
    emit updatesChanged();
    // Has its own signal because the rows also carry the dismissed mark, which can change while
    // the updates stay the same.
    emit updatesListChanged();
}

void InstalledAppsService::setScanning(bool value) {
    m_isScanning = value;
    emit isScanningChanged();
}

void InstalledAppsService::setCheckingUpdates(bool value) {
    m_isCheckingUpdates = value;
    emit isCheckingUpdatesChanged();
}

// An unchanged query emits nothing; a changed one also alters the filtered list, hence the second
// signal.
void InstalledAppsService::setSearchQuery(const QString &query) {
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit searchQueryChanged();
    emit visibleAppsChanged();
}

// Matches the query as a substring of the name or the bundle identifier, ignoring case. The query
// passes through toEnglish but the names do not. An empty query returns the full list, and results
// keep the installed order.
QList<LocalApp> InstalledAppsService::visibleApps() const {
    const QString query = PersianFormatter::toEnglish(m_searchQuery).toLower();
    if (query.isEmpty())
        return m_installed;
    QList<LocalApp> out;
    for (const LocalApp &app : m_installed) {
        if (app.name.toLower().contains(query) ||
            (app.bundleIdentifier && app.bundleIdentifier->toLower().contains(query)))
            out.append(app);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Dismissed update notices

QSet<QString> InstalledAppsService::storedIdSet(UserDefaults &defaults, const char *key) {
    const QJsonValue stored = defaults.json(QString::fromLatin1(key));
    if (!stored.isArray())
        return {};
    QSet<QString> ids;
    for (const QJsonValue &element : stored.toArray()) {
        // One element of another type discards the whole set, including ids already read.
        if (!element.isString())
            return {};
        ids.insert(element.toString());
    }
    return ids;
}

// Updates memory, store and listeners together. The set has no fixed order, so the stored list may
// be ordered differently each time; storedIdSet reads it back into a set, where order does not
// matter.
void InstalledAppsService::setDismissedNotificationIds(const QSet<QString> &ids) {
    m_dismissedNotificationIds = ids;
    m_defaults->setStringList(QString::fromLatin1(dismissedIdsKey), QStringList(ids.begin(), ids.end()));
    emit dismissedNotificationIdsChanged();
    emit updatesListChanged();
}

// The id contains the offered version, so dismissing "foo|2.1" does not hide a later "foo|2.2".
void InstalledAppsService::dismissNotification(const UpdateAvailable &update) {
    QSet<QString> ids = m_dismissedNotificationIds;
    ids.insert(update.id());
    setDismissedNotificationIds(ids);
}

void InstalledAppsService::dismissNotificationById(const QString &noticeId) {
    for (const UpdateAvailable &update : m_updates) {
        if (update.id() == noticeId) {
            dismissNotification(update);
            // Leaves the loop right after the signals, whose listeners could replace the list
            // being iterated. An id that matches no current update is ignored.
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Periodic checks and wake

void InstalledAppsService::setWakeSource(SessionEvents *events) {
    // Read once, when startPeriodicChecks connects; a later change does not move the connection.
    m_wakeSource = events;
}

void InstalledAppsService::startPeriodicChecks(double interval) {
    // Prevents a second wake connection, which would start two checks per wake. It also means that
    // the interval of the first call stays in force.
    if (m_didStartPeriodic)
        return;
    m_didStartPeriodic = true;

    SessionEvents *source = m_wakeSource ? m_wakeSource.data() : &SessionEvents::shared();
    m_wakeConnection = connect(source, &SessionEvents::didWake, this, [this] { startCheckUpdates(true); });

    // An interval that cannot be slept (not positive, not finite, beyond a timer's
    // range) starts no loop.
    const double ms = interval * 1000.0;
    // For example, 3600 seconds become 3600000 ms. The upper bound, 2147483647 ms or about 24.8
    // days, keeps the cast to int valid. The wake connection above is already made, so wake checks
    // work even without the timer.
    if (!std::isfinite(ms) || ms < 1.0 || ms > double(std::numeric_limits<int>::max()))
        return;
    m_periodicTimer.setInterval(int(ms));
    m_periodicTimer.start();
}

// Gives the timer a plain slot. The returned task is dropped, but a QCoro task starts at once and
// runs on without its handle; the other start functions rely on the same.
void InstalledAppsService::runPeriodicScan() {
    periodicScan();
}

QCoro::Task<void> InstalledAppsService::periodicScan() {
    QPointer<InstalledAppsService> self(this);
    // If another scan is running, this one ends at once and the timer simply begins a new full
    // interval.
    auto task = scan();
    co_await task;
    // The next sleep starts once the scan (and its update check) has ended.
    if (self)
        self->m_periodicTimer.start();
}

void InstalledAppsService::startScan() {
    scan();
}

// scan() already includes an update check, forced or not depending on the launch flag; the second
// check here is forced in any case. If a scan is already running, scan() returns at once and this
// check does not wait for it.
QCoro::Task<void> InstalledAppsService::scanAndCheck() {
    QPointer<InstalledAppsService> self(this);
    auto scanning = scan();
    co_await scanning;
    if (!self)
        co_return;
    auto checking = checkUpdates(true);
    co_await checking;
}

void InstalledAppsService::startScanAndCheck() {
    scanAndCheck();
}

void InstalledAppsService::startCheckUpdates(bool force) {
    checkUpdates(force);
}

// ---------------------------------------------------------------------------
// Rows for views

QVariantMap InstalledAppsService::toVariant(const LocalApp &app) {
    // Absent values become empty strings, so a view cannot tell a missing version from an empty
    // one.
    return QVariantMap{
        {QStringLiteral("id"), app.id},
        {QStringLiteral("bundleIdentifier"), app.bundleIdentifier.value_or(QString())},
        {QStringLiteral("name"), app.name},
        {QStringLiteral("version"), app.version.value_or(QString())},
        {QStringLiteral("buildNumber"), app.buildNumber.value_or(QString())},
        {QStringLiteral("iconPath"), app.iconPath.value_or(QString())},
        {QStringLiteral("path"), app.appURL.toLocalFile()},
    };
}

// The id here belongs to the record, not the application, and changes whenever the record is built
// anew; the nested local row holds the application's own id.
QVariantMap InstalledAppsService::toVariant(const KnownApp &app) {
    return QVariantMap{
        {QStringLiteral("id"), app.id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("local"), toVariant(app.local)},
        {QStringLiteral("slug"), app.remote.slug},
        {QStringLiteral("title"), app.remote.title},
        {QStringLiteral("logo"), app.remote.logo.value_or(QString())},
        {QStringLiteral("remoteVersion"), app.remoteVersion.value_or(QString())},
        {QStringLiteral("remoteFileSize"), app.remoteFileSize.value_or(QString())},
    };
}

// The id is the notice id, the form that dismissNotificationById accepts back from a view.
QVariantMap InstalledAppsService::toVariant(const UpdateAvailable &update) {
    return QVariantMap{
        {QStringLiteral("id"), update.id()},
        {QStringLiteral("local"), toVariant(update.local)},
        {QStringLiteral("slug"), update.remote.slug},
        {QStringLiteral("title"), update.remote.title},
        {QStringLiteral("logo"), update.remote.logo.value_or(QString())},
        {QStringLiteral("remoteVersion"), update.remoteVersion},
        {QStringLiteral("remoteFileSize"), update.remoteFileSize.value_or(QString())},
    };
}

QVariantList InstalledAppsService::installedList() const {
    QVariantList rows;
    for (const LocalApp &app : m_installed)
        rows.append(toVariant(app));
    return rows;
}

// Filters anew on each call, so the rows follow the current query and installed list without a
// stored copy.
QVariantList InstalledAppsService::visibleAppsList() const {
    QVariantList rows;
    for (const LocalApp &app : visibleApps())
        rows.append(toVariant(app));
    return rows;
}

QVariantList InstalledAppsService::knownAppsList() const {
    QVariantList rows;
    for (const KnownApp &app : m_knownApps)
        rows.append(toVariant(app));
    return rows;
}

QVariantList InstalledAppsService::updatesList() const {
    QVariantList rows;
    for (const UpdateAvailable &update : m_updates) {
        QVariantMap row = toVariant(update);
        // Dismissed updates stay in the list and are marked, leaving it to the view whether to
        // show them.
        row.insert(QStringLiteral("dismissed"), m_dismissedNotificationIds.contains(update.id()));
        rows.append(row);
    }
    return rows;
}
