#pragma once

// An item's detail page: its record (shown at once from the process-wide cache
// of recent records, then refreshed), the full records of other versions the
// user expands, and the item-and-version pair for downloading another version.

#include "Models/Software.h"
#include "Networking/Endpoints/SoftwareAPI.h"
#include "Services/NetworkMonitor.h"
#include "ViewModels/AsyncSupport.h"
#include "ViewModels/ServiceWatch.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The detail records loaded most recently, in memory, keyed by each record's own
// slug. Holds at most 30 and drops the one stored longest ago. Main thread only.
class DetailCache final {
public:
    static constexpr qsizetype maxEntries = 30;

    static DetailCache &shared();
    DetailCache() = default;

    // The record under that slug; reading does not make it newer.
    std::optional<SoftwareDetail> detail(const QString &slug) const;
    void store(const SoftwareDetail &detail);

private:
    void evictIfNeeded();

    QHash<QString, SoftwareDetail> m_entries;
    QStringList m_order; // stored longest ago first
};

class AppDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once by the page that makes the model; the cached record shows at once.
    Q_PROPERTY(QString slug READ slug WRITE setSlug NOTIFY slugChanged)
    // The record's map, or null while there is nothing to show.
    Q_PROPERTY(QVariant detail READ detailVariant NOTIFY detailChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // Version id (as text) -> the version's full record.
    Q_PROPERTY(QVariantMap versionDetails READ versionDetailsVariant NOTIFY versionDetailsChanged)
    // Ids of the versions whose record is being fetched.
    Q_PROPERTY(QVariantList loadingVersions READ loadingVersionsVariant NOTIFY loadingVersionsChanged)
    // The network monitor the page follows (AppState.network); none: the service is taken to be
    // there (ServiceWatch).
    Q_PROPERTY(NetworkMonitor *network READ network WRITE setNetwork NOTIFY networkChanged)
    // With no record to show: the spinner while the first load is under way, or the connection
    // placeholder once that load failed, or while it waits on a service the monitor says cannot
    // be answering (which loads anew as soon as the monitor says online).
    // A load the placeholder asked for keeps it while it runs (ConnectionWatch::holding), so that
    // the focus on its retry stays there.
    Q_PROPERTY(bool spinnerShown READ spinnerShown NOTIFY shownChanged)
    Q_PROPERTY(bool placeholderShown READ placeholderShown NOTIFY shownChanged)
    Q_PROPERTY(bool placeholderHeld READ placeholderHeld WRITE setPlaceholderHeld NOTIFY shownChanged)

public:
    struct Downloadable {
        SoftwareItem item;
        qint64 versionId = 0;
    };

    // For QML: the shared API client and cache; the page sets `slug`.
    explicit AppDetailViewModel(QObject *parent = nullptr);
    // `cache` null selects the shared cache.
    AppDetailViewModel(QString slug, APIClientProtocol &client, DetailCache *cache = nullptr,
                       QObject *parent = nullptr);
    ~AppDetailViewModel() override;

    QString slug() const { return m_slug; }
    // Only a model without a slug takes one.
    void setSlug(const QString &slug);
    const std::optional<SoftwareDetail> &detail() const { return m_detail; }
    bool isLoading() const { return m_isLoading; }
    QString error() const { return m_error; }
    const QHash<qint64, SoftwareVersion> &versionDetails() const { return m_versionDetails; }
    const QSet<qint64> &loadingVersions() const { return m_loadingVersions; }
    NetworkMonitor *network() const { return m_service.network(); }
    void setNetwork(NetworkMonitor *network);
    bool spinnerShown() const;
    bool placeholderShown() const;
    bool placeholderHeld() const { return m_placeholderHeld; }
    void setPlaceholderHeld(bool held);

    QCoro::Task<void> loadAsync();
    QCoro::Task<void> loadVersionDetailAsync(QString versionSlug, qint64 versionId);
    std::optional<Downloadable> resolveDownloadable(const SoftwareDetail::OtherVersion &version) const;

    // Each time the page is shown.
    Q_INVOKABLE void load();
    // When the user expands another version's row (its slug and id).
    Q_INVOKABLE void loadVersionDetail(const QString &versionSlug, qint64 versionId);
    // For the entry of `otherVersions` with that id: {item, versionId}, or an
    // empty map when there is no record yet or the entry cannot be downloaded.
    Q_INVOKABLE QVariantMap resolveDownloadable(qint64 otherVersionId) const;
    // The page went away: aborts the running requests.
    Q_INVOKABLE void cancel();

    QVariant detailVariant() const;
    QVariantMap versionDetailsVariant() const;
    QVariantList loadingVersionsVariant() const;

signals:
    void slugChanged();
    void detailChanged();
    void isLoadingChanged();
    void errorChanged();
    void versionDetailsChanged();
    void loadingVersionsChanged();
    void networkChanged();
    void shownChanged();

private:
    void setIsLoading(bool value);
    void setError(const QString &value);

    std::optional<SoftwareDetail> m_detail;
    bool m_isLoading = false;
    QString m_error;
    QHash<qint64, SoftwareVersion> m_versionDetails;
    QSet<qint64> m_loadingVersions;
    QString m_slug;
    SoftwareAPI m_api;
    DetailCache *m_cache;

    ViewModelSupport::RequestScope m_requests;
    CancelToken m_versionsCancel = CancelToken::create();
    ServiceWatch m_service;
    bool m_placeholderHeld = false;
};
