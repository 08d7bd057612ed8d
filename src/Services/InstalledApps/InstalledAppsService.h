#pragma once

// The installed applications on this machine, their catalogue matches and the updates
// the catalogue offers. One instance lives for the whole process (owned by AppState);
// everything runs on the main thread apart from the folder walk of a scan.

#include "Models/Common.h"
#include "Models/Slider.h"
#include "Models/Software.h"
#include "Services/InstalledApps/InstalledAppsCache.h"
#include "Services/InstalledApps/InstalledAppsRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class APIClientProtocol;
class SessionEvents;
class UserDefaults;

// What the update check asks of the catalogue: a search among applications and an
// item's detail record. Both throw APIError on any failure.
class InstalledAppsCatalogue {
public:
    virtual ~InstalledAppsCatalogue() = default;
    virtual QCoro::Task<PaginatedCollection<SearchResult>> search(QString keyword, int page) = 0;
    virtual QCoro::Task<SoftwareDetail> detail(QString slug) = 0;
};

class InstalledAppsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool isCheckingUpdates READ isCheckingUpdates NOTIFY isCheckingUpdatesChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(int updatesCount READ updatesCount NOTIFY updatesChanged)
    // Rows for views (maps with the records' fields; see toVariant()).
    Q_PROPERTY(QVariantList installedList READ installedList NOTIFY installedChanged)
    Q_PROPERTY(QVariantList visibleAppsList READ visibleAppsList NOTIFY visibleAppsChanged)
    Q_PROPERTY(QVariantList knownAppsList READ knownAppsList NOTIFY knownAppsChanged)
    Q_PROPERTY(QVariantList updatesList READ updatesList NOTIFY updatesListChanged)

public:
    // Questions shown before and after moving an application to the Trash by `uninstall`.
    // Views ask with the theme's own sheet and call `moveToTrash` once the user agrees.
    struct Prompts {
        // True when the user chose the first button (remove).
        std::function<bool(const QString &title, const QString &informativeText)> confirmRemoval;
        std::function<void(const QString &title, const QString &informativeText)> showFailure;
    };
    // Moves a path to the Trash; false with a description of the failure otherwise.
    using Trasher = std::function<bool(const QString &path, QString *error)>;

    // Over the service's API (search among applications, item detail).
    explicit InstalledAppsService(APIClientProtocol &client, QObject *parent = nullptr);
    explicit InstalledAppsService(std::unique_ptr<InstalledAppsCatalogue> catalogue,
                                  QObject *parent = nullptr, UserDefaults *defaults = nullptr);
    // The catalogue of the service's API through SoftwareAPI.
    static std::unique_ptr<InstalledAppsCatalogue> catalogueOver(APIClientProtocol &client);
    ~InstalledAppsService() override;

    // Published state.
    const QList<LocalApp> &installed() const { return m_installed; }
    const QList<KnownApp> &knownApps() const { return m_knownApps; }
    const QList<UpdateAvailable> &updates() const { return m_updates; }
    bool isScanning() const { return m_isScanning; }
    bool isCheckingUpdates() const { return m_isCheckingUpdates; }
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    const QSet<QString> &dismissedNotificationIds() const { return m_dismissedNotificationIds; }
    void setDismissedNotificationIds(const QSet<QString> &ids);
    int updatesCount() const { return int(m_updates.size()); }

    // `installed` filtered by the search query (name, then bundle identifier).
    QList<LocalApp> visibleApps() const;

    QVariantList installedList() const;
    QVariantList visibleAppsList() const;
    QVariantList knownAppsList() const;
    // Each row also carries "dismissed".
    QVariantList updatesList() const;

    // Rescans the application folders, shows the stored matches and runs the update check.
    QCoro::Task<void> scan();
    // Rescans every `interval` seconds and runs a forced check on each wake from sleep.
    void startPeriodicChecks(double interval);
    // Looks installed applications up in the catalogue and publishes matches and updates.
    QCoro::Task<void> checkUpdates(bool force = false);
    // Whether a catalogue title is installed, and current for the given version.
    std::optional<InstalledStatus> status(const QString &title, const std::optional<QString> &remoteVersion);
    // Asks through the prompts, then moves the application to the Trash; true when it was moved.
    bool uninstall(const LocalApp &app);
    // Moves the application to the Trash without asking; false with the failure's text.
    bool moveToTrash(const LocalApp &app, QString *error);
    // Hides an update's notice (it stays in `updates`).
    void dismissNotification(const UpdateAvailable &update);

    // The check button: a rescan, then a forced update check once the scan has ended.
    QCoro::Task<void> scanAndCheck();

    // Fire-and-forget entries for views.
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void startScanAndCheck();
    Q_INVOKABLE void startCheckUpdates(bool force);
    Q_INVOKABLE bool uninstallById(const QString &id);
    Q_INVOKABLE void dismissNotificationById(const QString &noticeId);
    Q_INVOKABLE QVariantMap statusForTitle(const QString &title, const QString &remoteVersion);

    // The walk of the application folders: bundles found, de-duplicated by id.
    static QList<LocalApp> discoverInstalled(const QStringList &folders);
    static std::optional<LocalApp> readApp(const QString &bundlePath);
    static Comparison compareVersions(const QString &local, const QString &remote);
    // The texts of the removal question and of its failure.
    static QString removalQuestion(const QString &name);
    static QString removalDetail();
    static QString removalFailureTitle();

    static QVariantMap toVariant(const LocalApp &app);
    static QVariantMap toVariant(const KnownApp &app);
    static QVariantMap toVariant(const UpdateAvailable &update);

    // Seams for tests and embedding.
    void setWakeSource(SessionEvents *events);
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setFolders(std::function<QStringList()> folders) { m_folders = std::move(folders); }
    void setPrompts(Prompts prompts) { m_prompts = std::move(prompts); }
    void setTrasher(Trasher trasher) { m_trasher = std::move(trasher); }
    int maxConcurrentLookups() const { return m_maxConcurrentLookups; }
    int statusCacheSize() const { return int(m_statusCache.size()); }

    static constexpr double matchCacheTTL = 21600;
    static constexpr double noMatchCacheTTL = 604800;
    static constexpr const char *dismissedIdsKey = "reveziz.installed.dismissedNotificationIds.v1";
    // A set of notice ids stored under key: an array whose elements are all strings, else
    // nothing.
    static QSet<QString> storedIdSet(UserDefaults &defaults, const char *key);

signals:
    void installedChanged();
    void visibleAppsChanged();
    void knownAppsChanged();
    void updatesChanged();
    void updatesListChanged();
    void isScanningChanged();
    void isCheckingUpdatesChanged();
    void searchQueryChanged();
    void dismissedNotificationIdsChanged();

private:
    struct StatusKey {
        QString title;
        QString remoteVersion;
        friend bool operator==(const StatusKey &, const StatusKey &) = default;
    };
    friend size_t qHash(const StatusKey &key, size_t seed) {
        return qHashMulti(seed, key.title, key.remoteVersion);
    }
    struct StatusEntry {
        std::optional<InstalledStatus> value;
    };
    // One catalogue lookup: `answered` is false when a search failed without a match.
    struct LookupAnswer {
        bool answered = false;
        std::optional<KnownApp> known;
    };
    struct LookupGroup;
    struct SizeGroup;

    void setInstalled(QList<LocalApp> apps);
    void setUpdates(QList<UpdateAvailable> updates);
    void setKnownApps(QList<KnownApp> apps);
    void setScanning(bool value);
    void setCheckingUpdates(bool value);
    void applyCachedUpdates();
    QCoro::Task<LookupAnswer> detectApp(LocalApp app);
    QCoro::Task<std::optional<QString>> fetchFileSize(QString slug);
    std::optional<InstalledStatus> computeStatus(const QString &title,
                                                 const std::optional<QString> &remoteVersion);
    std::optional<LocalApp> bestLocalMatch(const QString &title) const;
    void runPeriodicScan();
    QCoro::Task<void> periodicScan();
    static QCoro::Task<void> lookupWorker(QPointer<InstalledAppsService> service,
                                          std::shared_ptr<LookupGroup> group);
    static QCoro::Task<void> sizeWorker(QPointer<InstalledAppsService> service,
                                        std::shared_ptr<SizeGroup> group);

    std::unique_ptr<InstalledAppsCatalogue> m_catalogue;
    UserDefaults *m_defaults = nullptr;

    QList<LocalApp> m_installed;
    QList<KnownApp> m_knownApps;
    QList<UpdateAvailable> m_updates;
    bool m_isScanning = false;
    bool m_isCheckingUpdates = false;
    QString m_searchQuery;
    QSet<QString> m_dismissedNotificationIds;

    bool m_hasForcedCheckThisLaunch = false;
    QHash<StatusKey, StatusEntry> m_statusCache;
    int m_maxConcurrentLookups = 4;

    QTimer m_periodicTimer;
    QPointer<SessionEvents> m_wakeSource;
    QMetaObject::Connection m_wakeConnection;
    bool m_didStartPeriodic = false;

    std::function<QDateTime()> m_clock;
    std::function<QStringList()> m_folders;
    Prompts m_prompts;
    Trasher m_trasher;
};
