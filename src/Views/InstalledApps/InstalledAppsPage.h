#pragma once

// The installed-apps page's state for its view: the chosen tab, what the main area shows, the
// up-to-date applications, the counts, the update sheet (which update, a file already
// downloaded for it, its three ways out) and the card actions.

#include "Services/AppState.h"
#include "Services/Downloads/DownloadItem.h"
#include "Services/InstalledApps/InstalledAppsService.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class InstalledAppsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InstalledAppsService *installed READ installed WRITE setInstalled NOTIFY installedChanged)
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY changed)
    Q_PROPERTY(QString mainArea READ mainArea NOTIFY changed)
    Q_PROPERTY(QVariantList updates READ updates NOTIFY changed)
    Q_PROPERTY(QVariantList upToDateApps READ upToDateApps NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString updatesCountText READ updatesCountText NOTIFY changed)
    Q_PROPERTY(QString installedCountText READ installedCountText NOTIFY changed)
    Q_PROPERTY(QVariantMap showingUpdate READ showingUpdate NOTIFY showingUpdateChanged)
    Q_PROPERTY(QString alreadyDownloadedPath READ alreadyDownloadedPath NOTIFY showingUpdateChanged)
    // The removal question while it is asked: {appId, title, message}; empty otherwise.
    Q_PROPERTY(QVariantMap removal READ removal NOTIFY removalChanged)

public:
    explicit InstalledAppsPage(QObject *parent = nullptr);

    InstalledAppsService *installed() const { return m_installed; }
    void setInstalled(InstalledAppsService *service);
    AppState *appState() const { return m_appState; }
    void setAppState(AppState *state);
    QString selectedTab() const { return m_selectedTab; }
    void setSelectedTab(const QString &tab);

    QString mainArea() const;
    QVariantList updates() const;
    QVariantList upToDateApps() const;
    // "۱۲ برنامه نصب‌شده • ۳ به‌روزرسانی": visible applications, then updates.
    QString summary() const;
    static QString summary(int visible, int updates);
    QString updatesCountText() const;
    QString installedCountText() const;
    QVariantMap showingUpdate() const;
    QString alreadyDownloadedPath() const;

    // "placeholder", "empty", "installed" or "updates".
    static QString mainArea(bool isScanning, bool installedEmpty, bool visibleEmpty, const QString &tab);
    // The visible applications without an update (dismissed ones included), in their order.
    static QList<LocalApp> upToDate(const QList<LocalApp> &visible, const QList<UpdateAvailable> &updates);
    // The first undismissed update of a delivered list, unless a sheet is open.
    static std::optional<UpdateAvailable> updateToShow(const QList<UpdateAvailable> &delivered,
                                                       const QSet<QString> &dismissed, bool sheetOpen);
    // The finished file of the update's current version, if the update is still listed.
    using FileTest = std::function<bool(const QString &path)>;
    static std::optional<QUrl> alreadyDownloaded(const UpdateAvailable &shown,
                                                 const QList<UpdateAvailable> &updates,
                                                 const QList<DownloadItem> &tasks, const FileTest &exists);

    // The check button: a rescan, then a forced update check.
    Q_INVOKABLE void checkAll();
    // Card and button actions.
    Q_INVOKABLE void updateAll();
    Q_INVOKABLE void update(const QString &updateId);
    Q_INVOKABLE void open(const QString &appId);
    Q_INVOKABLE void reveal(const QString &appId);
    // Asks whether to move the application to the Trash (the view's sheet shows `removal`).
    Q_INVOKABLE void uninstall(const QString &appId);
    // The answer: moves it (a failure becomes a notice) or leaves it.
    Q_INVOKABLE void confirmRemoval();
    Q_INVOKABLE void cancelRemoval();
    QVariantMap removal() const { return m_removal; }
    // The sheet's three ways out; each dismisses the update and closes the sheet.
    Q_INVOKABLE void sheetDismiss();
    Q_INVOKABLE void sheetUpdate();
    Q_INVOKABLE void sheetShowFile();

signals:
    void installedChanged();
    void appStateChanged();
    void changed();
    void showingUpdateChanged();
    void removalChanged();

private:
    void deliver();
    std::optional<UpdateAvailable> findUpdate(const QString &id) const;
    std::optional<LocalApp> findApp(const QString &id) const;
    void closeSheet(const UpdateAvailable &update);
    QCoro::Task<void> runSheetUpdate(UpdateAvailable update);
    static QVariantMap updateVariant(const UpdateAvailable &update);

    QPointer<InstalledAppsService> m_installed;
    QPointer<AppState> m_appState;
    QString m_selectedTab = QStringLiteral("updates");
    std::optional<UpdateAvailable> m_showing;
    QVariantMap m_removal;
};
