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
class AuthService;
class DownloadService;
class InstalledAppsService;
class NetworkMonitor;
class Notifier;
class SoftwareAPI;
class AppState;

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
    QML_ELEMENT
    QML_UNCREATABLE("created once by the application")

    Q_PROPERTY(Sidebar::Section section READ section NOTIFY sectionChanged)
    Q_PROPERTY(
        Sidebar::Section activeSidebarSection READ activeSidebarSection NOTIFY activeSidebarSectionChanged)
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

public:
    explicit AppState(QObject *parent = nullptr);
    ~AppState() override;

    // --- Sections ---------------------------------------------------------------------------
    SidebarSection section() const { return m_section; }
    // Empties the history, selects the section; selecting installed tells the pet.
    Q_INVOKABLE void select(Sidebar::Section section);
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
    // Runs the attached flow's check; nothing when no flow is attached.
    QCoro::Task<void> checkForApplicationUpdate(bool showNoUpdateMessage);
    // The first call starts a quiet check; later calls do nothing.
    Q_INVOKABLE void performAutoUpdateCheckIfNeeded();
    QCoro::Task<void> downloadApplicationUpdate();
    // Starts checkForApplicationUpdate(true) without waiting for it (the menu command).
    Q_INVOKABLE void startApplicationUpdateCheck();

    // --- Pending download ------------------------------------------------------------------
    std::optional<PendingDownload> pendingDownloadAfterAuth() const { return m_pendingDownloadAfterAuth; }
    bool hasPendingDownload() const { return m_pendingDownloadAfterAuth.has_value(); }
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

    // Events for the pet, delivered synchronously to whoever is connected at that moment.
    void petSignal(const PetSignal &signal);

private:
    // One write of the history, announced once whether or not it changed anything.
    void writeHistory(const std::function<void(NavigationHistory &)> &change);
    void writeSection(SidebarSection section);
    QVariantMap noticeVariant() const;
    QVariantList detailNavigationStackVariant() const;
    QCoro::Task<void> runAutoUpdateCheck();
    QCoro::Task<void> runMenuUpdateCheck();

    SidebarSection m_section = Sidebar::discover;
    QString m_globalSearch;
    NavigationHistory m_history;
    std::optional<CategoryNavigation> m_categoryNavigation;
    std::optional<Notice> m_notice;
    bool m_showConnectionHelp = false;
    std::optional<PendingDownload> m_pendingDownloadAfterAuth;
    std::optional<QUuid> m_pendingResumeItemID;
    bool m_requestOpenSearch = false;
    std::optional<ApplicationInfo> m_appUpdate;
    bool m_showAppUpdateSheet = false;
    bool m_isCheckingAppUpdate = false;
    bool m_isDownloadingAppUpdate = false;
    std::optional<QString> m_appUpdateStatus;
    bool m_didAutoCheckUpdate = false;
    std::shared_ptr<ApplicationUpdateFlow> m_updateFlow;
};
