/*
 * Backs one item's detail page: it keeps the record on show, loads a newer one through the
 * software API and says whether the page shows a spinner or the connection placeholder. The record
 * comes first from DetailCache, by slug, and each successful load writes back to that cache. Main
 * loads run under m_requests, whose tickets let a newer load overtake an older one, while version
 * loads share a separate cancel token. Both are coroutines that hold a QPointer to the model,
 * since it may be destroyed while they wait. The slug has to be set before load() has any effect.
 */
#include "ViewModels/AppDetailViewModel.h"

#include "ViewModels/RecordVariants.h"

#include <QPointer>

using ViewModelSupport::Outcome;

namespace {
const QString loadFailedText = QStringLiteral("بارگذاری اطلاعات ممکن نشد.");
} // namespace

DetailCache &DetailCache::shared() {
    static DetailCache cache;
    return cache;
}

// Returns a copy, so a later eviction cannot affect a record the caller already holds.
std::optional<SoftwareDetail> DetailCache::detail(const QString &slug) const {
    const auto it = m_entries.constFind(slug);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

// Storing a slug again replaces its record and moves it to the end of m_order. The removal before
// the append keeps each slug in the list once, so the list and the hash hold the same keys.
void DetailCache::store(const SoftwareDetail &detail) {
    m_entries.insert(detail.slug, detail);
    m_order.removeOne(detail.slug);
    m_order.append(detail.slug);
    evictIfNeeded();
}

// Storing a 31st slug makes m_order one longer than maxEntries, so its first slug leaves both the
// list and the hash.
void DetailCache::evictIfNeeded() {
    while (m_order.size() > maxEntries)
        m_entries.remove(m_order.takeFirst());
}

AppDetailViewModel::AppDetailViewModel(QObject *parent)
    : AppDetailViewModel(QString(), APIClient::shared(), nullptr, parent) {}

AppDetailViewModel::AppDetailViewModel(QString slug, APIClientProtocol &client, DetailCache *cache,
                                       QObject *parent)
    : QObject(parent)
    , m_slug(std::move(slug))
    , m_api(client)
    , m_cache(cache ? cache : &DetailCache::shared()) {
    // A cached record is in place before any signal is connected, so it is simply the model's
    // starting state.
    if (!m_slug.isEmpty())
        m_detail = m_cache->detail(m_slug);
    // spinnerShown and placeholderShown are computed from the record, the loading flag and the
    // error, so a change in any of these has to announce both again.
    for (auto change : {&AppDetailViewModel::detailChanged, &AppDetailViewModel::isLoadingChanged,
                        &AppDetailViewModel::errorChanged})
        connect(this, change, this, &AppDetailViewModel::shownChanged);
    connect(&m_service, &ServiceWatch::awayChanged, this, &AppDetailViewModel::shownChanged);
    // The service is back while the first load still waits on it: that load may wait out its whole
    // time-out, so a new one takes its place.
    connect(&m_service, &ServiceWatch::returned, this, [this] {
        if (!m_isLoading || m_detail)
            return;
        // loadAsync returns at once while m_isLoading is true, so the old load has to be
        // superseded, with the flag handed over, before load() is called.
        m_requests.supersede(m_isLoading);
        load();
    });
}

AppDetailViewModel::~AppDetailViewModel() {
    m_versionsCancel.cancel();
}

void AppDetailViewModel::setNetwork(NetworkMonitor *network) {
    if (network == m_service.network())
        return;
    m_service.setNetwork(network);
    emit networkChanged();
}

bool AppDetailViewModel::spinnerShown() const {
    return !m_detail && m_isLoading && !m_service.away() && !m_placeholderHeld;
}

// While loading, only the service's absence counts and an error left from an earlier try is
// ignored; once loading ends, only the error counts. A first load that was cancelled without an
// earlier error therefore shows neither spinner nor placeholder, unless it is held.
bool AppDetailViewModel::placeholderShown() const {
    return !m_detail && (m_placeholderHeld || (m_isLoading ? m_service.away() : !m_error.isEmpty()));
}

void AppDetailViewModel::setPlaceholderHeld(bool held) {
    if (held == m_placeholderHeld)
        return;
    m_placeholderHeld = held;
    emit shownChanged();
}

// The first non-empty slug stays for the model's life. This looks only in the cache; fetching is
// left to load().
void AppDetailViewModel::setSlug(const QString &slug) {
    if (!m_slug.isEmpty() || slug.isEmpty())
        return;
    m_slug = slug;
    emit slugChanged();
    if (std::optional<SoftwareDetail> cached = m_cache->detail(m_slug)) {
        m_detail = std::move(cached);
        emit detailChanged();
    }
}

// m_isLoading is raised only when there is no record, so it blocks a second first load but not a
// second refresh. A refresh runs without a spinner, and if it fails the shown record stays and no
// error is set.
QCoro::Task<void> AppDetailViewModel::loadAsync() {
    if (m_isLoading || m_slug.isEmpty())
        co_return;
    const bool hadNothing = !m_detail;
    if (hadNothing)
        setIsLoading(true);

    // A refresh still under way for a shown record is overtaken by this one.
    const ViewModelSupport::RequestScope::Ticket ticket = m_requests.begin();
    QPointer<AppDetailViewModel> self(this);
    QCoro::Task<Outcome<SoftwareDetail>> task =
        ViewModelSupport::call(m_api, &SoftwareAPI::detail, m_slug, ticket.token);
    Outcome<SoftwareDetail> result = co_await task;
    // The self test has to come first: m_requests is a member and is gone if the model was
    // destroyed during the wait.
    if (!self || !m_requests.isCurrent(ticket))
        co_return;

    if (result.ok()) {
        m_detail = std::move(result.value);
        emit detailChanged();
        m_cache->store(*m_detail);
        setError(QString());
    } else if (!result.isCancelled() && hadNothing) {
        // The error is set before loading ends, so the page goes from spinner to placeholder in
        // one step when the flag drops.
        setError(result.text(loadFailedText));
    }
    setIsLoading(false);
}

// Fetches a version's record once per id: an id already held or under way is skipped. The slug is
// taken by value because the coroutine outlives the caller's argument.
QCoro::Task<void> AppDetailViewModel::loadVersionDetailAsync(QString versionSlug, qint64 versionId) {
    if (m_versionDetails.contains(versionId) || m_loadingVersions.contains(versionId))
        co_return;
    m_loadingVersions.insert(versionId);
    emit loadingVersionsChanged();

    QPointer<AppDetailViewModel> self(this);
    QCoro::Task<Outcome<SoftwareVersion>> task =
        ViewModelSupport::call(m_api, &SoftwareAPI::versionDetail, m_slug, versionSlug, m_versionsCancel);
    Outcome<SoftwareVersion> result = co_await task;
    if (!self)
        co_return;
    if (result.ok()) {
        m_versionDetails.insert(versionId, *result.value);
        emit versionDetailsChanged();
    }
    // The id leaves the set on failure too, so expanding the row again makes a new attempt.
    m_loadingVersions.remove(versionId);
    emit loadingVersionsChanged();
}

std::optional<AppDetailViewModel::Downloadable>
AppDetailViewModel::resolveDownloadable(const SoftwareDetail::OtherVersion &version) const {
    // An id of zero or below marks an entry that cannot be downloaded.
    if (!m_detail || version.id <= 0)
        return std::nullopt;
    const SoftwareDetail &d = *m_detail;
    // Everything but the version text comes from the page's own record; the other version's id
    // travels beside the item, not as its id.
    SoftwareItem item;
    item.id = d.id;
    item.postType = d.postType;
    item.title = d.title;
    item.slug = d.slug;
    item.version = version.version;
    item.logo = d.logo;
    item.category = d.category;
    item.content = d.content;
    return Downloadable{item, version.id};
}

void AppDetailViewModel::load() {
    // The coroutine runs at once up to its first wait and goes on after this Task object is gone,
    // so the caller never blocks.
    QCoro::Task<void> task = loadAsync();
    Q_UNUSED(task);
}

void AppDetailViewModel::loadVersionDetail(const QString &versionSlug, qint64 versionId) {
    QCoro::Task<void> task = loadVersionDetailAsync(versionSlug, versionId);
    Q_UNUSED(task);
}

QVariantMap AppDetailViewModel::resolveDownloadable(qint64 otherVersionId) const {
    if (!m_detail || !m_detail->otherVersions)
        return {};
    for (const SoftwareDetail::OtherVersion &version : *m_detail->otherVersions) {
        if (version.id != otherVersionId)
            continue;
        const std::optional<Downloadable> pair = resolveDownloadable(version);
        if (!pair)
            return {};
        return {{QStringLiteral("item"), RecordVariants::toMap(pair->item)},
                {QStringLiteral("versionId"), pair->versionId}};
    }
    return {};
}

void AppDetailViewModel::cancel() {
    m_requests.cancel();
    m_versionsCancel.cancel();
    // A cancelled token stays cancelled, so versions expanded later need a fresh one.
    m_versionsCancel = CancelToken::create();
}

QVariant AppDetailViewModel::detailVariant() const {
    return m_detail ? QVariant(RecordVariants::toMap(*m_detail)) : QVariant();
}

QVariantMap AppDetailViewModel::versionDetailsVariant() const {
    QVariantMap out;
    // QVariantMap keys are text, so id 42 is found under "42".
    for (auto it = m_versionDetails.constBegin(); it != m_versionDetails.constEnd(); ++it)
        out.insert(QString::number(it.key()), RecordVariants::toMap(it.value()));
    return out;
}

QVariantList AppDetailViewModel::loadingVersionsVariant() const {
    QVariantList out;
    for (qint64 id : m_loadingVersions)
        out.append(id);
    return out;
}

void AppDetailViewModel::setIsLoading(bool value) {
    m_isLoading = value;
    emit isLoadingChanged();
}

void AppDetailViewModel::setError(const QString &value) {
    m_error = value;
    emit errorChanged();
}
