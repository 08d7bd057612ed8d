/*
 * Works out what a download control shows and does, from its inputs and the download list. Every
 * path leads to update(), which picks the item, resolves the phase, stores both and emits
 * changed(); the getters then only read that stored state. Input setters arrive through
 * inputChanged and recompute(), which always tells the view, while list changes arrive through
 * itemChanged() and tasksChanged(), which tell it only of a difference. Nothing is resolved before
 * componentComplete(). Calls to the service or AppState are skipped while a preview is set.
 */
#include "Views/Components/Downloads/DownloadControlModel.h"

#include "Services/AppState.h"
#include "Services/Downloads/DownloadService.h"
#include "Services/ViewEnvironment.h"

DownloadControlModel::DownloadControlModel(QObject *parent)
    : QObject(parent) {
    m_checkTimer.setSingleShot(true);
    m_checkTimer.setInterval(checkMarkMs);
    // The end of the check mark changes neither item nor phase, so update() would not report it;
    // changed() is emitted here, and hasPill() then turns true for a completed download.
    connect(&m_checkTimer, &QTimer::timeout, this, [this] {
        m_showCheck = false;
        emit changed();
    });
    // Setters only have to emit inputChanged; the recalculation hangs on this one connection.
    connect(this, &DownloadControlModel::inputChanged, this, &DownloadControlModel::recompute);
}

DownloadControlModel::~DownloadControlModel() = default;

// Before completion the pointers are just kept. Afterwards the connections to the former service
// are cut and their handles emptied, which makes update() connect to the new one.
void DownloadControlModel::setServices(DownloadService *downloads, AppState *appState) {
    m_downloads = downloads;
    m_appState = appState;
    if (m_complete) {
        disconnect(m_tasksConnection);
        disconnect(m_itemConnection);
        m_tasksConnection = {};
        m_itemConnection = {};
        recompute();
    }
}

// An explicitly set service wins; without one, or once it is destroyed, the app state's service is
// used.
DownloadService *DownloadControlModel::downloads() const {
    if (m_downloads)
        return m_downloads;
    AppState *state = appState();
    return state ? state->downloads() : nullptr;
}

AppState *DownloadControlModel::appState() const {
    return m_appState ? m_appState.data() : ViewEnvironment::current().appState.data();
}

// Like the other input setters, returns early on an equal value, since recompute() emits changed()
// even when nothing moved.
void DownloadControlModel::setSlug(const QString &slug) {
    if (m_slug == slug)
        return;
    m_slug = slug;
    emit inputChanged();
}

void DownloadControlModel::setVersion(const QVariant &version) {
    if (m_version == version)
        return;
    m_version = version;
    emit inputChanged();
}

void DownloadControlModel::setInstalledCurrent(bool installed) {
    if (m_installedCurrent == installed)
        return;
    m_installedCurrent = installed;
    emit inputChanged();
}

void DownloadControlModel::setIdleTitle(const QString &title) {
    if (m_idleTitle == title)
        return;
    m_idleTitle = title;
    emit inputChanged();
}

void DownloadControlModel::setIdleIcon(const QString &icon) {
    if (m_idleIcon == icon)
        return;
    m_idleIcon = icon;
    emit inputChanged();
}

void DownloadControlModel::setActiveOnly(bool activeOnly) {
    if (m_activeOnly == activeOnly)
        return;
    m_activeOnly = activeOnly;
    emit inputChanged();
}

// A map with entries makes update() bypass the download list; an empty map brings the list back.
void DownloadControlModel::setPreview(const QVariantMap &preview) {
    if (m_preview == preview)
        return;
    m_preview = preview;
    emit inputChanged();
}

// QML calls this after the initial property values are set, so the first phase comes from the full
// set of inputs and not from a half-filled one.
void DownloadControlModel::componentComplete() {
    m_complete = true;
    recompute();
}

DownloadItem DownloadControlModel::itemFromPreview(const QVariantMap &map) {
    DownloadItem item;
    // A version 5 UUID is computed from its name, so the same state text gives the same id on
    // every recompute, where a random id would change each time. Previews with equal state texts
    // share an id.
    item.id = QUuid::createUuidV5(QUuid(), map.value(QStringLiteral("state")).toString());
    item.slug = map.value(QStringLiteral("slug")).toString();
    item.title = map.value(QStringLiteral("title")).toString();
    item.receivedBytes = map.value(QStringLiteral("receivedBytes")).toLongLong();
    item.totalBytes = map.value(QStringLiteral("totalBytes")).toLongLong();
    item.progress = map.value(QStringLiteral("progress")).toDouble();
    item.bytesPerSecond = map.value(QStringLiteral("bytesPerSecond")).toDouble();
    item.needsLogin = map.value(QStringLiteral("needsLogin")).toBool();
    item.waitingForNetwork = map.value(QStringLiteral("waitingForNetwork")).toBool();
    const QString state = map.value(QStringLiteral("state")).toString();
    // The match is exact. Any other text, a missing one included, ends as failed with the map's
    // message.
    if (state == QStringLiteral("queued"))
        item.state = DownloadState::queued();
    else if (state == QStringLiteral("downloading"))
        item.state = DownloadState::downloading();
    else if (state == QStringLiteral("paused"))
        item.state = DownloadState::paused();
    else if (state == QStringLiteral("completed"))
        item.state = DownloadState::completed();
    else if (state == QStringLiteral("canceled"))
        item.state = DownloadState::canceled();
    else
        item.state = DownloadState::failed(map.value(QStringLiteral("message")).toString());
    return item;
}

// Tells even when item and phase are equal: a new idleTitle, for example, alters neither but must
// reach pillTitle().
void DownloadControlModel::recompute() {
    update(true);
}

void DownloadControlModel::itemChanged(const QUuid &id) {
    // The list's change signal follows at once.
    if (m_item && m_item->id == id) {
        m_otherItem = false;
        return;
    }
    // The flag is set only for an item that is in the list under another slug. An unknown id, or
    // another version of the same slug, leaves it false, because either may change which item this
    // control shows.
    const DownloadService *service = downloads();
    const std::optional<DownloadItem> item = service ? service->item(id) : std::nullopt;
    m_otherItem = item && item->slug != m_slug;
}

void DownloadControlModel::tasksChanged() {
    // Reads and resets the flag in one step, so a foreign item's change silences a single list
    // signal and the next one is handled again.
    if (std::exchange(m_otherItem, false))
        return;
    update(false);
}

void DownloadControlModel::update(bool tell) {
    if (!m_complete)
        return;
    std::optional<DownloadItem> item;
    if (!m_preview.isEmpty()) {
        item = itemFromPreview(m_preview);
    } else if (DownloadService *service = downloads()) {
        // Connected on the first update that needs the service, and only once; without the check
        // every update would add another pair of connections.
        if (!m_tasksConnection) {
            m_tasksConnection =
                connect(service, &DownloadService::tasksChanged, this, &DownloadControlModel::tasksChanged);
            m_itemConnection =
                connect(service, &DownloadService::itemChanged, this, &DownloadControlModel::itemChanged);
        }
        if (m_activeOnly) {
            for (const DownloadItem &candidate : service->tasks())
                if (candidate.slug == m_slug && candidate.canCancel()) {
                    // The first match in list order wins.
                    item = candidate;
                    break;
                }
        } else {
            // An undefined, null or empty version becomes nullopt, which stands for no particular
            // version.
            std::optional<QString> version;
            if (m_version.isValid() && !m_version.isNull() && !m_version.toString().isEmpty())
                version = m_version.toString();
            item = DownloadControls::controlItem(service->tasks(), m_slug, version);
        }
    }
    // With activeOnly the installed flag is withheld, so the control cannot resolve to installed
    // because of it.
    const DownloadControlPhase phase =
        DownloadControlPhase::resolve(item, m_activeOnly ? false : m_installedCurrent);
    const DownloadControlPhase previous = m_phase;
    // Only list changes can stop here, and only after a first update. The item is compared as well
    // as the phase, since the statistics are read from the item.
    if (!tell && m_seenFirst && previous == phase && item == m_item)
        return; // nothing it shows moved
    // Stored before any signal goes out, so a handler of failedNow already reads the new item and
    // phase.
    m_item = item;
    m_phase = phase;
    if (m_seenFirst && !(previous == phase)) {
        // Two failed phases can differ in other respects; comparing the kinds keeps the control
        // from shaking twice.
        if (phase.kind == DownloadControlPhase::Kind::failed &&
            previous.kind != DownloadControlPhase::Kind::failed)
            emit failedNow();
        // Only a step from a ring phase earns the check mark. Going from idle straight to
        // completed, as after a change of slug, shows the pill at once. Starting the timer again
        // restarts the full 1200 ms.
        if (phase.kind == DownloadControlPhase::Kind::completed && previous.showsRing()) {
            m_showCheck = true;
            m_checkTimer.start();
        }
    }
    // The first phase is only noted: a control shown for a finished download flashes nothing.
    m_seenFirst = true;
    emit changed();
}

QString DownloadControlModel::itemId() const {
    return m_item ? m_item->id.toString(QUuid::WithoutBraces) : QString();
}

QVariantMap DownloadControlModel::stats() const {
    // The same four keys are present without an item, so the view reads empty texts instead of
    // undefined.
    if (!m_item)
        return {{QStringLiteral("percent"), QString()},
                {QStringLiteral("size"), QString()},
                {QStringLiteral("speed"), QString()},
                {QStringLiteral("eta"), QString()}};
    return DownloadStats(*m_item).toVariant();
}

// Ring phases have no pill. A completed download gets its pill only after the check mark: false
// for 1200 ms after the ring closes, then true.
bool DownloadControlModel::hasPill() const {
    using K = DownloadControlPhase::Kind;
    switch (m_phase.kind) {
    case K::downloading:
    case K::paused:
    case K::queued:
    case K::connecting:
        return false;
    case K::completed:
        return !m_showCheck;
    default:
        return true;
    }
}

QString DownloadControlModel::pillTitle() const {
    using K = DownloadControlPhase::Kind;
    if (!hasPill())
        return {};
    switch (m_phase.kind) {
    case K::idle:
        return m_idleTitle;
    case K::installed:
        return QStringLiteral("نصب‌شده");
    case K::failed:
        // needsLogin picks the wording here, the icon in pillIcon() and the action in tap(); the
        // three must stay in step.
        return m_item && m_item->needsLogin ? QStringLiteral("ورود و ادامه") : QStringLiteral("تلاش دوباره");
    case K::completed:
        return QStringLiteral("باز کردن");
    default:
        return {};
    }
}

QString DownloadControlModel::pillIcon() const {
    using K = DownloadControlPhase::Kind;
    if (!hasPill())
        return {};
    switch (m_phase.kind) {
    case K::idle:
        return m_idleIcon;
    case K::installed:
        return QStringLiteral("checkmark.circle.fill");
    case K::failed:
        return m_item && m_item->needsLogin ? QStringLiteral("person.crop.circle")
                                            : QStringLiteral("arrow.clockwise");
    case K::completed:
        return QStringLiteral("arrow.up.forward.app");
    default:
        return {};
    }
}

QString DownloadControlModel::pillTone() const {
    using K = DownloadControlPhase::Kind;
    switch (m_phase.kind) {
    case K::idle:
        return QStringLiteral("white");
    case K::installed:
        return QStringLiteral("muted");
    case K::failed:
        return QStringLiteral("warning");
    default:
        return QStringLiteral("foreground");
    }
}

QString DownloadControlModel::fillTone() const {
    using K = DownloadControlPhase::Kind;
    // Tested before the phase, because the phase is already completed while the check mark shows
    // and would give "muted".
    if (m_showCheck)
        return QStringLiteral("success");
    switch (m_phase.kind) {
    case K::paused:
    case K::installed:
    case K::completed:
        return QStringLiteral("muted");
    case K::idle:
        return QStringLiteral("primary");
    case K::failed:
        return QStringLiteral("warning");
    default:
        return QStringLiteral("primarySofter");
    }
}

// The texts name what tap() does in each phase, so both change together. The switch has no
// default, which lets a compiler warn about a kind that was left out.
QString DownloadControlModel::accessibilityLabel() const {
    using K = DownloadControlPhase::Kind;
    switch (m_phase.kind) {
    case K::idle:
        return m_idleTitle;
    case K::installed:
        return QStringLiteral("نصب‌شده");
    case K::queued:
        return QStringLiteral("در صف دانلود، برای لغو کلیک کنید");
    case K::downloading:
    case K::connecting:
        return QStringLiteral("در حال دانلود، برای لغو کلیک کنید");
    case K::paused:
        return QStringLiteral("دانلود متوقف شده، برای ادامه کلیک کنید");
    case K::failed:
        return QStringLiteral("دانلود ناموفق، تلاش دوباره");
    case K::completed:
        return QStringLiteral("باز کردن");
    }
    return {};
}

// Queued is left out although it is an active phase.
bool DownloadControlModel::offersFlyout() const {
    using K = DownloadControlPhase::Kind;
    return m_item &&
           (m_phase.kind == K::downloading || m_phase.kind == K::paused || m_phase.kind == K::connecting);
}

void DownloadControlModel::tap() {
    using K = DownloadControlPhase::Kind;
    // Handled before the item check, because an idle control normally has no item to act on.
    if (m_phase.kind == K::idle) {
        emit startRequested();
        return;
    }
    // A preview item is made up by itemFromPreview() and its id belongs to no real download.
    if (!m_item || !m_preview.isEmpty())
        return;
    DownloadService *service = downloads();
    AppState *state = appState();
    switch (m_phase.kind) {
    case K::downloading:
    case K::queued:
    case K::connecting:
        // A click never cancels by itself; it only raises the question.
        requestCancel();
        break;
    case K::paused:
        if (service)
            service->resume(m_item->id);
        break;
    case K::failed:
        // A download waiting for a login goes through AppState; other failures go straight to the
        // service.
        if (m_item->needsLogin) {
            if (state)
                state->resumeAfterLogin(m_item->id);
        } else if (service)
            service->retryOrResume(m_item->id);
        break;
    case K::completed:
        // Without a local file the click does nothing.
        if (service && m_item->localURL)
            service->openFile(*m_item->localURL);
        break;
    default:
        break;
    }
}

void DownloadControlModel::pause() {
    if (m_item && m_preview.isEmpty() && canPause())
        if (DownloadService *service = downloads())
            service->pause(m_item->id);
}

void DownloadControlModel::resume() {
    if (m_item && m_preview.isEmpty() && canResume())
        if (DownloadService *service = downloads())
            service->resume(m_item->id);
}

void DownloadControlModel::requestCancel() {
    if (!m_item || !m_preview.isEmpty() || !canCancel())
        return;
    // The false is removeAfter: a confirmed request ends in the service's cancel(), not remove().
    // The item held now is what the sheet takes its figures from.
    if (AppState *state = appState())
        state->setCancelConfirmation(CancelRequest{*m_item, false});
}

void DownloadControlModel::reveal() {
    // canReveal() includes the check that localURL has a value, which the dereference below
    // depends on.
    if (m_item && m_preview.isEmpty() && canReveal())
        if (DownloadService *service = downloads())
            service->revealInFinder(*m_item->localURL);
}
