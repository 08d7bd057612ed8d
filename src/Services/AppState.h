#pragma once

// The app-wide state: the selected sidebar section, the detail pages open over it, the notice
// shown at the top of the main window, one-shot requests between screens, the client-update
// state, the pet's event stream, and the long-lived services every screen shares.
//
// Every published field announces each write, also when the value does not change.
// Main thread only.

#include "Models/Common.h"
#include "Models/Software.h"
#include "Services/AppStateNavigation.h"
#include "Services/AppStateTypes.h"
#include "Services/AuthService.h"
#include "Services/Downloads/DownloadService.h"
#include "Services/InstalledApps/InstalledAppsService.h"
#include "Services/NetworkMonitor.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class APIClientProtocol;

class Notifier;
class QWindow;
class SoftwareAPI;
class AppState;

// A download whose cancellation waits for the user's confirmation.
struct CancelRequest {
    DownloadItem item;
    // false: confirming cancels the download; true: confirming removes the item (cancelling it first).
    bool removeAfter = false;
    QUuid id() const { return item.id; }
};

// The client's own update flow (checking the update feed, downloading and installing a newer
// release). The installed-apps and self-update work attaches its implementation here with
// AppState::setApplicationUpdateFlow(); until then the update commands do nothing.
class ApplicationUpdateFlow {
public:
    virtual ~ApplicationUpdateFlow() = default;
    // Asks the feed for the newest release and updates appUpdate / showAppUpdateSheet / notice.
    // AppState keeps isCheckingAppUpdate true around the call and starts no second check
    // while one runs.
    virtual QCoro::Task<void> checkForApplicationUpdate(AppState &state, bool showNoUpdateMessage) = 0;
    // Downloads and installs the release held in appUpdate.
    virtual QCoro::Task<void> downloadApplicationUpdate(AppState &state) = 0;
};

class AppState : public QObject {
    Q_OBJECT

    // Sections as their names ("discover", "apps", ...), for QML.
    Q_PROPERTY(QString section READ sectionName NOTIFY sectionChanged)
    Q_PROPERTY(QString activeSidebarSection READ activeSidebarSectionName NOTIFY activeSidebarSectionChanged)
    Q_PROPERTY(QString globalSearch READ globalSearch WRITE setGlobalSearch NOTIFY globalSearchChanged)
    Q_PROPERTY(bool canNavigateBack READ canNavigateBack NOTIFY historyChanged)
    Q_PROPERTY(bool canNavigateForward READ canNavigateForward NOTIFY historyChanged)
    Q_PROPERTY(QStringList breadcrumb READ breadcrumb NOTIFY breadcrumbChanged)
    Q_PROPERTY(QVariantList detailNavigationStack READ detailNavigationStackVariant NOTIFY historyChanged)
    Q_PROPERTY(QVariantMap notice READ noticeVariant NOTIFY noticeChanged)
    Q_PROPERTY(bool showConnectionHelp READ showConnectionHelp WRITE setShowConnectionHelp NOTIFY
                   showConnectionHelpChanged)
    Q_PROPERTY(bool requestOpenSearch READ requestOpenSearch WRITE setRequestOpenSearch NOTIFY
                   requestOpenSearchChanged)
    Q_PROPERTY(bool hasPendingDownload READ hasPendingDownload NOTIFY pendingDownloadAfterAuthChanged)
    Q_PROPERTY(bool hasAppUpdate READ hasAppUpdate NOTIFY appUpdateChanged)
    Q_PROPERTY(bool showAppUpdateSheet READ showAppUpdateSheet WRITE setShowAppUpdateSheet NOTIFY
                   showAppUpdateSheetChanged)
    Q_PROPERTY(bool isCheckingAppUpdate READ isCheckingAppUpdate NOTIFY isCheckingAppUpdateChanged)
    Q_PROPERTY(bool isDownloadingAppUpdate READ isDownloadingAppUpdate NOTIFY isDownloadingAppUpdateChanged)
    Q_PROPERTY(QString appUpdateStatus READ appUpdateStatusText NOTIFY appUpdateStatusChanged)
    // Whether a client-update flow is attached (the update commands need one).
    Q_PROPERTY(bool canCheckForApplicationUpdate READ canCheckForApplicationUpdate NOTIFY
                   applicationUpdateFlowChanged)
    Q_PROPERTY(QVariantMap cancelConfirmation READ cancelConfirmationVariant NOTIFY cancelConfirmationChanged)
    Q_PROPERTY(AuthService *auth READ auth CONSTANT)
    Q_PROPERTY(DownloadService *downloads READ downloads CONSTANT)
    Q_PROPERTY(NetworkMonitor *network READ network CONSTANT)
    Q_PROPERTY(InstalledAppsService *installed READ installed CONSTANT)

public:
    struct Dependencies {
        // none: APIClient::shared()
        APIClientProtocol *client = nullptr;
        // none: DownloadService::Dependencies::live()
        std::optional<DownloadService::Dependencies> downloads;
        NetworkMonitor::Options network;
        // none: Notifier::shared()
        Notifier *notifier = nullptr;
        // Whether the application is active; none: the GUI application's state. A main window
        // that is hidden or minimised counts as not in front, whatever this says.
        std::function<bool()> isApplicationActive;
        // Starts the first scan of installed applications and the hourly update checks.
        bool startInstalledChecks = true;
    };

    // Creates and wires the long-lived services.
    explicit AppState(QObject *parent = nullptr);
    explicit AppState(Dependencies dependencies, QObject *parent = nullptr);
    ~AppState() override;

    // --- Owned services ---------------------------------------------------------------------
    AuthService *auth() const { return m_auth.get(); }
    DownloadService *downloads() const { return m_downloads.get(); }
    NetworkMonitor *network() const { return m_network.get(); }
    InstalledAppsService *installed() const { return m_installed.get(); }
    // The notifier given at creation; null means Notifier::shared().
    Notifier *notifier() const { return m_notifier; }
    // The main window: while it is hidden or minimised the application is not in front.
    void setMainWindow(QWindow *window);
    // Whether the user has the application in front: it is active and its main window is shown.
    bool isInFront() const;

    // --- Download request ------------------------------------------------------------------
    // The one way screens ask for a download: the sign-in gate, the version lookup, what is
    // already in the list or on disk, then the download manager. Reports by notice and pet
    // signals; never throws.
    QCoro::Task<void> requestDownload(SoftwareItem item, std::optional<qint64> versionId);
    // The same for views: `item` as the screen models publish it (id, postType, title, slug,
    // version, logo); `versionId` a number, or undefined for the current version.
    Q_INVOKABLE QCoro::QmlTask requestDownload(const QVariantMap &item, const QVariant &versionId);
    // Several downloads at once (the current version of each), one request after the other in
    // list order. Signed out, the whole list waits behind one sign-in gate and runs after
    // sign-in.
    QCoro::Task<void> requestDownloads(QList<SoftwareItem> items);
    // The same for views: a list of items as for requestDownload.
    Q_INVOKABLE QCoro::QmlTask requestDownloads(const QVariantList &items);
    // After sign-in: the item waiting for sign-in first, then the pending request, then the
    // pending list.
    QCoro::Task<void> resumePendingDownloadIfAny();
    // Retries or resumes a download item that needed sign-in, or waits for sign-in first.
    void resumeAfterLogin(const QUuid &itemID);
    Q_INVOKABLE void resumeAfterLogin(const QString &itemID) { resumeAfterLogin(QUuid(itemID)); }

    std::optional<CancelRequest> cancelConfirmation() const { return m_cancelConfirmation; }
    void setCancelConfirmation(const std::optional<CancelRequest> &request);
    // For views: asks to confirm cancelling (or removing) the item; nothing for an unknown id.
    Q_INVOKABLE void confirmCancel(const QString &itemID, bool removeAfter);
    Q_INVOKABLE void clearCancelConfirmation() { setCancelConfirmation(std::nullopt); }

    // --- Sections ---------------------------------------------------------------------------
    SidebarSection section() const { return m_section; }
    // Empties the history, selects the section; selecting installed tells the pet.
    void select(Sidebar::Section section);
    // The same by the section's name; an unknown name changes nothing.
    Q_INVOKABLE void select(const QString &sectionName);
    // Asks the list page of the content type to open the category.
    void navigate(const Category &category, ContentType type);
    // The section the sidebar highlights: an item's page counts for its own content type.
    SidebarSection activeSidebarSection() const;
    std::optional<CategoryNavigation> categoryNavigation() const { return m_categoryNavigation; }
    void setCategoryNavigation(const std::optional<CategoryNavigation> &value);

    // --- Detail pages -----------------------------------------------------------------------
    const NavigationHistory &history() const { return m_history; }
    void push(const NavPath &path);
    void navigate(const SoftwareItem &item);
    Q_INVOKABLE void navigateToSoftware(const QString &slug);
    // The same for views: `item` as the screen models publish it.
    Q_INVOKABLE void navigateToItem(const QVariantMap &item) { navigate(itemFromVariant(item)); }
    Q_INVOKABLE void navigateToCollection(const QString &slug);
    Q_INVOKABLE void navigateToCreator(const QString &slug);
    Q_INVOKABLE void navigateBack();
    Q_INVOKABLE void navigateForward();
    Q_INVOKABLE void clearNavigation();
    void updateActiveContentType(ContentType type);
    Q_INVOKABLE void setNavigationTitle(const QString &title, const QString &slug);
    bool canNavigateBack() const { return m_history.canGoBack(); }
    bool canNavigateForward() const { return m_history.canGoForward(); }
    QList<NavPath> detailNavigationStack() const { return m_history.stack; }
    // The title of the selected section, then the title of every open page.
    QStringList breadcrumb() const;

    // --- Published one-shot fields ----------------------------------------------------------
    QString globalSearch() const { return m_globalSearch; }
    void setGlobalSearch(const QString &text);
    std::optional<Notice> notice() const { return m_notice; }
    void setNotice(const std::optional<Notice> &notice);
    Q_INVOKABLE void clearNotice() { setNotice(std::nullopt); }
    bool showConnectionHelp() const { return m_showConnectionHelp; }
    void setShowConnectionHelp(bool show);
    bool requestOpenSearch() const { return m_requestOpenSearch; }
    void setRequestOpenSearch(bool request);

    // --- Client update (the flow itself attaches through ApplicationUpdateFlow) -------------
    std::optional<ApplicationInfo> appUpdate() const { return m_appUpdate; }
    void setAppUpdate(const std::optional<ApplicationInfo> &info);
    bool hasAppUpdate() const { return m_appUpdate.has_value(); }
    bool showAppUpdateSheet() const { return m_showAppUpdateSheet; }
    void setShowAppUpdateSheet(bool show);
    bool isCheckingAppUpdate() const { return m_isCheckingAppUpdate; }
    void setCheckingAppUpdate(bool checking);
    bool isDownloadingAppUpdate() const { return m_isDownloadingAppUpdate; }
    void setDownloadingAppUpdate(bool downloading);
    std::optional<QString> appUpdateStatus() const { return m_appUpdateStatus; }
    QString appUpdateStatusText() const { return m_appUpdateStatus.value_or(QString()); }
    void setAppUpdateStatus(const std::optional<QString> &status);

    void setApplicationUpdateFlow(std::shared_ptr<ApplicationUpdateFlow> flow);
    bool canCheckForApplicationUpdate() const { return m_updateFlow != nullptr; }
    // Runs the attached flow's check; nothing when no flow is attached.
    QCoro::Task<void> checkForApplicationUpdate(bool showNoUpdateMessage);
    // The first call starts a quiet check; later calls do nothing.
    Q_INVOKABLE void performAutoUpdateCheckIfNeeded();
    QCoro::Task<void> downloadApplicationUpdate();
    // Starts checkForApplicationUpdate(true) without waiting for it (the menu command).
    Q_INVOKABLE void startApplicationUpdateCheck();

    // --- Pending download ------------------------------------------------------------------
    std::optional<PendingDownload> pendingDownloadAfterAuth() const { return m_pendingDownloadAfterAuth; }
    bool hasPendingDownload() const {
        return m_pendingDownloadAfterAuth.has_value() || !m_pendingBatchAfterAuth.isEmpty();
    }
    // The items of a list request that waits for sign-in.
    const QList<SoftwareItem> &pendingBatchAfterAuth() const { return m_pendingBatchAfterAuth; }
    std::optional<QUuid> pendingResumeItemID() const { return m_pendingResumeItemID; }

signals:
    // Each is emitted on every write of its field.
    void sectionChanged();
    void activeSidebarSectionChanged();
    void globalSearchChanged();
    void historyChanged();
    void breadcrumbChanged();
    void categoryNavigationChanged();
    void noticeChanged();
    void showConnectionHelpChanged();
    void pendingDownloadAfterAuthChanged();
    void cancelConfirmationChanged();
    void requestOpenSearchChanged();
    void appUpdateChanged();
    void showAppUpdateSheetChanged();
    void isCheckingAppUpdateChanged();
    void isDownloadingAppUpdateChanged();
    void appUpdateStatusChanged();
    void applicationUpdateFlowChanged();

    // Events for the pet, delivered synchronously to whoever is connected at that moment.
    void petSignal(const PetSignal &signal);
    // What the main window tells a screen reader of the app's own doing, wherever the keyboard
    // is: a download asked for, and one that finished while the window is in front (otherwise the
    // system's notification says it), in the words the pet and the notification use.
    void announcement(const QString &text);

private:
    // One write of the history, announced once whether or not it changed anything.
    void writeHistory(const std::function<void(NavigationHistory &)> &change);
    void writeSection(SidebarSection section);
    QVariantMap noticeVariant() const;
    QString sectionName() const { return SidebarSections::name(m_section); }
    QString activeSidebarSectionName() const { return SidebarSections::name(activeSidebarSection()); }
    QVariantList detailNavigationStackVariant() const;
    QVariantMap cancelConfirmationVariant() const;
    void setPendingDownloadAfterAuth(const std::optional<PendingDownload> &pending);
    void setPendingBatchAfterAuth(const QList<SoftwareItem> &items);
    void postDownloadFinishedNotification(const DownloadItem &item);
    // Brings the main window back when it is hidden or minimised: a download asked for away from it
    // waits behind its sign-in card.
    void showWindowForSignIn();
    // Tells of a download that failed while the application is not in front.
    void postDownloadFailedNotification(const DownloadItem &item);
    void downloadCompleted(const DownloadItem &item);
    static SoftwareItem itemFromVariant(const QVariantMap &map);

    SidebarSection m_section = Sidebar::discover;
    QString m_globalSearch;
    NavigationHistory m_history;
    std::optional<CategoryNavigation> m_categoryNavigation;
    std::optional<Notice> m_notice;
    bool m_showConnectionHelp = false;
    std::optional<PendingDownload> m_pendingDownloadAfterAuth;
    QList<SoftwareItem> m_pendingBatchAfterAuth;
    std::optional<QUuid> m_pendingResumeItemID;
    bool m_requestOpenSearch = false;
    std::optional<ApplicationInfo> m_appUpdate;
    bool m_showAppUpdateSheet = false;
    bool m_isCheckingAppUpdate = false;
    bool m_updateCheckTells = false;
    bool m_updateCheckAskedMeanwhile = false;
    bool m_isDownloadingAppUpdate = false;
    std::optional<QString> m_appUpdateStatus;
    bool m_didAutoCheckUpdate = false;
    std::shared_ptr<ApplicationUpdateFlow> m_updateFlow;
    std::optional<CancelRequest> m_cancelConfirmation;

    APIClientProtocol &m_client;
    Notifier *m_notifier = nullptr;
    std::function<bool()> m_isApplicationActive;
    QPointer<QWindow> m_mainWindow;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<DownloadService> m_downloads;
    std::unique_ptr<InstalledAppsService> m_installed;
    std::unique_ptr<SoftwareAPI> m_api;
    std::unique_ptr<NetworkMonitor> m_network;
};
