/*
 * Condenses the app state, installed apps, downloads and account into the values the sidebar rows
 * show. Signals from those services are relayed as the model's own, and most getters read the
 * service afresh when called. The downloads row is the exception: refreshDownloads computes it,
 * stores it in m_downloads and compares it with the last one to decide what to announce. Commands
 * such as select and signIn go to the state, and their effect comes back through its signals. Once
 * the state is destroyed, the guarded pointer is null and the getters fall back to empty values.
 */
#include "Views/Sidebar/SidebarModel.h"

#include "Services/ViewEnvironment.h"
#include "Utilities/PersianFormatter.h"

#include <utility>

namespace {

// Bytes received and expected over the items whose counts are both known.
struct ProgressSum {
    qint64 total = 0;
    qint64 received = 0;
    // Tells "no item has usable counts" apart from a real sum, so value() can return nothing and
    // the ring turns indeterminate.
    bool any = false;

    void add(const DownloadItem &item) {
        // An item that has received nothing yet is left out of both sums: 30 of 100 beside 0 of
        // 100 gives 0.3, not 0.15.
        if (item.totalBytes > 0 && item.receivedBytes > 0) {
            any = true;
            total += item.totalBytes;
            received += item.receivedBytes;
        }
    }
    std::optional<double> value() const {
        if (!any)
            return std::nullopt;
        // Bytes are summed before dividing, so large files weigh more: 50 of 100 and 100 of 300
        // give 150/400 = 0.375.
        return total < 1 ? 0.0 : double(received) / double(total);
    }
};

} // namespace

// ViewEnvironment must already hold an app state, since it is dereferenced here.
SidebarModel::SidebarModel(QObject *parent)
    : SidebarModel(*ViewEnvironment::current().appState, parent) {}

SidebarModel::SidebarModel(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(&state) {
    connect(&state, &AppState::activeSidebarSectionChanged, this, &SidebarModel::activeSectionChanged);
    connect(&state, &AppState::sectionChanged, this, &SidebarModel::sectionChanged);
    InstalledAppsService *installed = state.installed();
    // The accessory depends on updates, scanning and checking alike, so all three signals feed the
    // one installedChanged.
    connect(installed, &InstalledAppsService::updatesChanged, this, &SidebarModel::installedChanged);
    connect(installed, &InstalledAppsService::isScanningChanged, this, &SidebarModel::installedChanged);
    connect(installed, &InstalledAppsService::isCheckingUpdatesChanged, this,
            &SidebarModel::installedChanged);
    connect(state.downloads(), &DownloadService::itemChanged, this, &SidebarModel::itemChanged);
    connect(state.downloads(), &DownloadService::tasksChanged, this, &SidebarModel::tasksChanged);
    connect(state.auth(), &AuthService::stageChanged, this, &SidebarModel::userChanged);
    m_itemTimer.setSingleShot(true);
    m_itemTimer.setInterval(itemIntervalMs);
    connect(&m_itemTimer, &QTimer::timeout, this, &SidebarModel::refreshDownloads);
    // Completions before the sidebar first appeared neither hop nor mark.
    m_completedCount = -1;
    // Fills the row from downloads already in the list. The -1 above keeps this first pass from
    // counting them as new completions.
    refreshDownloads();
}

std::optional<double> SidebarModel::aggregateProgress(const QList<DownloadItem> &active) {
    ProgressSum sum;
    for (const DownloadItem &item : active)
        sum.add(item);
    return sum.value();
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
    // An unknown name gives -1 and ends the step, as does a target before the first or past the
    // last section.
    const qsizetype at = current ? order.indexOf(*current) : -1;
    if (at < 0 || at + offset < 0 || at + offset >= order.size())
        return;
    const QString next = SidebarSections::name(order.at(at + offset));
    // Selects before asking for focus, so the row that takes the focus is already the active one.
    select(next);
    emit focusRequested(next);
}

QString SidebarModel::installedAccessory() const {
    if (!m_state)
        return QStringLiteral("none");
    const InstalledAppsService *installed = m_state->installed();
    // Found updates win over a running scan or check: the badge stays and no spinner replaces it.
    if (!installed->updates().isEmpty())
        return QStringLiteral("badge");
    if (installed->isScanning() || installed->isCheckingUpdates())
        return QStringLiteral("spinner");
    return QStringLiteral("none");
}

QString SidebarModel::updateBadgeText() const {
    if (!m_state)
        return {};
    // With no updates this is a Persian zero; installedAccessory decides whether the badge is
    // shown.
    return PersianFormatter::toPersian(QString::number(m_state->installed()->updates().size()));
}

QString SidebarModel::updateBadgeLabel() const {
    return updateBadgeText() + QStringLiteral(" به‌روزرسانی");
}

void SidebarModel::itemChanged() {
    m_itemReported = true;
}

void SidebarModel::tasksChanged() {
    // Reads and clears the flag in one go, so one item report delays only the next list signal. A
    // list signal without a report before it refreshes at once.
    if (std::exchange(m_itemReported, false)) {
        // A running timer is left alone. Restarting it on each tick would keep pushing the refresh
        // back while ticks arrive faster than the interval.
        if (!m_itemTimer.isActive())
            m_itemTimer.start();
        return;
    }
    refreshDownloads();
}

void SidebarModel::refreshDownloads() {
    // This pass covers whatever a pending timer was waiting to show, so a second one is not
    // needed.
    m_itemTimer.stop();
    if (!m_state)
        return;
    int completed = 0;
    int running = 0;
    int active = 0;
    ProgressSum sum;
    for (const DownloadItem &item : m_state->downloads()->tasks()) {
        completed += item.state.isCompleted();
        running += item.state.isDownloading();
        // Active is wider than running: with one item downloading and two queued, the count reads
        // one while the ring covers all three.
        if (item.isActive()) {
            ++active;
            sum.add(item);
        }
    }
    DownloadsRow row;
    row.countText = running > 0 ? PersianFormatter::toPersian(QString::number(running)) : QString();
    row.ringVisible = active > 0;
    // With nothing queued or running there is no ring, and nothing to turn.
    row.ringIndeterminate = active > 0 && !sum.value().has_value();
    row.ringProgress = sum.value().value_or(0.0);

    const int previous = m_completedCount;
    m_completedCount = completed;
    // Has to be compared before the new row overwrites the old one.
    const bool changed = !(row == m_downloads);
    m_downloads = row;
    // Going from 2 to 4 completed hops once, not twice. A drop, as when a finished item is
    // removed, only lowers the base for the next comparison.
    if (previous >= 0 && completed > previous) {
        if (m_state->section() != Sidebar::downloads)
            m_unseenCompletion = true;
        emit hop();
        // Sent even when the row is equal, because dotVisible also depends on m_unseenCompletion,
        // which is not part of the row.
        emit downloadsChanged();
    } else if (changed) {
        emit downloadsChanged();
    }
}

// Opening the downloads section counts as seeing the completions, so the dot goes out; other
// section changes leave it.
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
    // An address containing "temp_" anywhere is treated as no email and stays hidden.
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
    // The task is not awaited. The account bar updates when the auth service reports a new stage,
    // relayed as userChanged.
    QCoro::Task<void> task = m_state->auth()->logout();
    Q_UNUSED(task);
}
