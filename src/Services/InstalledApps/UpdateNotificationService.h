#pragma once

// Announces newly found updates of installed applications as desktop notifications: one
// notification for a single update (with the application's icon) or a summary for
// several, always under one identifier so that the newest replaces the previous one. Its
// buttons download every available update or put the notice off; a click on any of the
// application's notifications opens the installed-apps section. Remembers across launches
// which updates it has announced. A notification's icon is a file of the user's own (in a folder
// only the user may enter), removed once the notification is closed, replaced or withdrawn, and
// when the service ends.

#include "Services/InstalledApps/InstalledAppsRecords.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AppDelegate;
class AppState;
class InstalledAppsService;
class Notifier;
struct NotificationRequest;

class UpdateNotificationService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *notifiedIdsKey = "reveziz.updates.notifiedIds.v1";
    static constexpr const char *categoryIdentifier = "reveziz.update";
    static constexpr const char *updateAllAction = "reveziz.update.all";
    static constexpr const char *laterAction = "reveziz.update.later";
    static constexpr const char *requestIdentifier = "reveziz.updates.summary";

    // Registers the category, asks for permission and starts watching `installed`'s
    // updates. The three objects are held weakly; `notifier` must outlive the service
    // (default: Notifier::shared()).
    UpdateNotificationService(InstalledAppsService *installed, AppState *appState, AppDelegate *appDelegate,
                              Notifier *notifier = nullptr, QObject *parent = nullptr);
    ~UpdateNotificationService() override;

    bool isAuthorized() const { return m_authorized; }
    const QSet<QString> &notifiedIds() const { return m_notifiedIds; }

    // The notification for a batch of new updates (never empty). The icon is left out.
    static NotificationRequest notificationFor(const QList<UpdateAvailable> &newUpdates);
    // Where the notifications' icons are written: a folder of the user's runtime folder (else of
    // the cache folder) that only the user may enter.
    static QString iconsFolder();

signals:
    // The permission step has ended (tests wait for it).
    void authorizationResolved(bool authorized);
    // A list of updates the installed apps published has been looked at: announced, withdrawn
    // or left alone (tests wait for it).
    void updatesHandled();

private:
    void registerCategories();
    QCoro::Task<void> requestAuthorization();
    void observeUpdates();
    void handleUpdatesChanged(const QList<UpdateAvailable> &updates);
    void announce(const QList<UpdateAvailable> &updates);
    void postNotification(const QList<UpdateAvailable> &newUpdates);
    std::optional<QString> iconAttachment(const UpdateAvailable &update);
    // Removes the icon of the notification shown, if any.
    void dropIcon();
    void onActionInvoked(const QString &identifier, const QString &action);
    QCoro::Task<void> updateAll();
    void openUpdatesSection();

    QPointer<InstalledAppsService> m_installed;
    QPointer<AppState> m_appState;
    QPointer<AppDelegate> m_appDelegate;
    QPointer<Notifier> m_notifier;
    bool m_authorized = false;
    QSet<QString> m_notifiedIds;
    // The icon file of the notification shown; empty when it has none.
    QString m_iconPath;
};
