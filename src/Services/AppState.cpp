#include "Services/AppState.h"

#include <QPointer>

AppState::AppState(QObject *parent)
    : QObject(parent) {}

AppState::~AppState() = default;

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
}

QCoro::Task<void> AppState::checkForApplicationUpdate(bool showNoUpdateMessage) {
    if (m_isCheckingAppUpdate || !m_updateFlow)
        co_return;
    QPointer<AppState> self(this);
    std::shared_ptr<ApplicationUpdateFlow> flow = m_updateFlow;
    setCheckingAppUpdate(true);
    try {
        co_await flow->checkForApplicationUpdate(*this, showNoUpdateMessage);
    } catch (...) {
        // The flow reports its own failures as notices.
    }
    if (self)
        setCheckingAppUpdate(false);
}

QCoro::Task<void> AppState::runAutoUpdateCheck() {
    co_await checkForApplicationUpdate(false);
}

QCoro::Task<void> AppState::runMenuUpdateCheck() {
    co_await checkForApplicationUpdate(true);
}

void AppState::performAutoUpdateCheckIfNeeded() {
    if (m_didAutoCheckUpdate)
        return;
    m_didAutoCheckUpdate = true;
    runAutoUpdateCheck();
}

void AppState::startApplicationUpdateCheck() {
    runMenuUpdateCheck();
}

QCoro::Task<void> AppState::downloadApplicationUpdate() {
    if (!m_updateFlow)
        co_return;
    std::shared_ptr<ApplicationUpdateFlow> flow = m_updateFlow;
    co_await flow->downloadApplicationUpdate(*this);
}
