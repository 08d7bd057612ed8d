#include "Views/Sidebar/SidebarModel.h"

#include "Services/ViewEnvironment.h"
#include "Utilities/PersianFormatter.h"

namespace {

int completedCount(const QList<DownloadItem> &items) {
    return int(std::count_if(items.begin(), items.end(),
                             [](const DownloadItem &i) { return i.state.isCompleted(); }));
}

} // namespace

SidebarModel::SidebarModel(QObject *parent)
    : SidebarModel(*ViewEnvironment::current().appState, parent) {}

SidebarModel::SidebarModel(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(&state) {
    connect(&state, &AppState::activeSidebarSectionChanged, this, &SidebarModel::activeSectionChanged);
    connect(&state, &AppState::sectionChanged, this, &SidebarModel::sectionChanged);
    InstalledAppsService *installed = state.installed();
    connect(installed, &InstalledAppsService::updatesChanged, this, &SidebarModel::installedChanged);
    connect(installed, &InstalledAppsService::isScanningChanged, this, &SidebarModel::installedChanged);
    connect(installed, &InstalledAppsService::isCheckingUpdatesChanged, this,
            &SidebarModel::installedChanged);
    connect(state.downloads(), &DownloadService::tasksChanged, this, &SidebarModel::tasksChanged);
    connect(state.auth(), &AuthService::stageChanged, this, &SidebarModel::userChanged);
    // Completions before the sidebar first appeared neither hop nor mark.
    m_completedCount = completedCount(state.downloads()->tasks());
}

std::optional<double> SidebarModel::aggregateProgress(const QList<DownloadItem> &active) {
    qint64 total = 0;
    qint64 received = 0;
    bool any = false;
    for (const DownloadItem &item : active) {
        if (item.totalBytes > 0 && item.receivedBytes > 0) {
            any = true;
            total += item.totalBytes;
            received += item.receivedBytes;
        }
    }
    if (!any)
        return std::nullopt;
    return total < 1 ? 0.0 : double(received) / double(total);
}

QVariantList SidebarModel::groups() const {
    QVariantList out;
    for (Sidebar::Group group : SidebarSections::allGroups()) {
        QVariantList sections;
        for (SidebarSection s : SidebarSections::sections(group))
            sections.append(QVariantMap{{QStringLiteral("name"), SidebarSections::name(s)},
                                        {QStringLiteral("title"), SidebarSections::title(s)},
                                        {QStringLiteral("icon"), SidebarSections::systemIcon(s)}});
        out.append(QVariantMap{{QStringLiteral("id"), group == Sidebar::store ? QStringLiteral("store")
                                                                              : QStringLiteral("library")},
                               {QStringLiteral("title"), SidebarSections::groupTitle(group)},
                               {QStringLiteral("sections"), sections}});
    }
    return out;
}

QString SidebarModel::activeSection() const {
    return m_state ? SidebarSections::name(m_state->activeSidebarSection()) : QString();
}

void SidebarModel::step(const QString &from, int offset) {
    const std::optional<SidebarSection> current = SidebarSections::fromName(from);
    const QList<SidebarSection> order = SidebarSections::all();
    const qsizetype at = current ? order.indexOf(*current) : -1;
    if (at < 0 || at + offset < 0 || at + offset >= order.size())
        return;
    const QString next = SidebarSections::name(order.at(at + offset));
    select(next);
    emit focusRequested(next);
}

QString SidebarModel::installedAccessory() const {
    if (!m_state)
        return QStringLiteral("none");
    const InstalledAppsService *installed = m_state->installed();
    if (!installed->updates().isEmpty())
        return QStringLiteral("badge");
    if (installed->isScanning() || installed->isCheckingUpdates())
        return QStringLiteral("spinner");
    return QStringLiteral("none");
}

QString SidebarModel::updateBadgeText() const {
    if (!m_state)
        return {};
    return PersianFormatter::toPersian(QString::number(m_state->installed()->updates().size()));
}

QString SidebarModel::updateBadgeLabel() const {
    return updateBadgeText() + QStringLiteral(" به‌روزرسانی");
}

QString SidebarModel::downloadsCountText() const {
    const int running = m_state ? m_state->downloads()->activeCount() : 0;
    return running > 0 ? PersianFormatter::toPersian(QString::number(running)) : QString();
}

QList<DownloadItem> SidebarModel::activeItems() const {
    QList<DownloadItem> out;
    if (!m_state)
        return out;
    for (const DownloadItem &item : m_state->downloads()->tasks())
        if (item.isActive())
            out.append(item);
    return out;
}

bool SidebarModel::ringVisible() const {
    return !activeItems().isEmpty();
}

bool SidebarModel::ringIndeterminate() const {
    // With nothing queued or running there is no ring, and nothing to turn.
    const QList<DownloadItem> items = activeItems();
    return !items.isEmpty() && !aggregateProgress(items).has_value();
}

double SidebarModel::ringProgress() const {
    return aggregateProgress(activeItems()).value_or(0.0);
}

void SidebarModel::tasksChanged() {
    const int completed = completedCount(m_state->downloads()->tasks());
    const int previous = m_completedCount;
    m_completedCount = completed;
    if (completed > previous) {
        if (m_state->section() != Sidebar::downloads)
            m_unseenCompletion = true;
        emit hop();
    }
    emit downloadsChanged();
}

void SidebarModel::sectionChanged() {
    if (m_state->section() == Sidebar::downloads && m_unseenCompletion) {
        m_unseenCompletion = false;
        emit downloadsChanged();
    }
}

std::optional<User> SidebarModel::user() const {
    return m_state ? m_state->auth()->currentUser() : std::nullopt;
}

bool SidebarModel::signedIn() const {
    return user().has_value();
}

QString SidebarModel::displayName() const {
    const std::optional<User> u = user();
    return u ? u->displayName() : QString();
}

QString SidebarModel::avatarLetter() const {
    const QString name = displayName();
    if (name.isEmpty())
        return {};
    // One user-perceived character: a surrogate pair stays whole.
    return name.at(0).isHighSurrogate() && name.size() > 1 ? name.left(2) : name.left(1);
}

QString SidebarModel::mobileText() const {
    const std::optional<User> u = user();
    if (!u || !u->mobile || u->mobile->isEmpty())
        return {};
    return PersianFormatter::toPersian(*u->mobile);
}

QString SidebarModel::emailText() const {
    const std::optional<User> u = user();
    if (!u || !u->email || u->email->isEmpty() || u->email->contains(QStringLiteral("temp_")))
        return {};
    return *u->email;
}

void SidebarModel::select(const QString &section) {
    if (m_state)
        m_state->select(section);
}

void SidebarModel::signIn() {
    if (m_state)
        m_state->auth()->setLoginPresented(true);
}

void SidebarModel::signOut() {
    if (!m_state)
        return;
    QCoro::Task<void> task = m_state->auth()->logout();
    Q_UNUSED(task);
}
