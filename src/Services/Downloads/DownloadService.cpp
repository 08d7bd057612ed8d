// Set-up, queue and starting of downloads.

#include "Services/Downloads/DownloadService.h"

#include "Models/Software.h"
#include "Platform/Storage/FileSync.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Storage/Workspace.h"
#include "Services/Downloads/DownloadLinks.h"
#include "Services/Downloads/DownloadPersistence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Settings names shared by the constructor, which reads them, and the setters, which write them.
// Renaming one would lose the user's stored choice.
const QString kMaxConcurrentKey = QStringLiteral("reveziz.downloads.maxConcurrent");
const QString kFolderKey = QStringLiteral("reveziz.downloads.folder");

// Two missing versions count as the same, a missing and a given one do not: the values are
// compared only when both exist.
bool sameVersion(const std::optional<QString> &a, const std::optional<QString> &b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}
} // namespace

// Seconds to wait before a retry, doubling up to a cap. Attempts 0, 1, 2 and 3 give 2, 4, 8 and
// 16; attempt 4 would give 32 and is held to 30.
double DownloadService::Dependencies::liveRetryDelay(int attempt) {
    return std::min(30.0, std::pow(2.0, attempt + 1));
}

// Leaves the members at their defaults. Where one is unset, the code that uses it falls back to
// the real service, as defaults() and fetchLink() do.
DownloadService::Dependencies DownloadService::Dependencies::live() {
    return Dependencies{};
}

DownloadService::DownloadService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_store(std::make_unique<DownloadPersistence::Store>()) {
    m_store->minimumRestMs = m_deps.minimumWriteRestMs;
    // A flush waits for the disk, not for a processor: each download that may finish at once gets
    // a thread of its own, however few processors there are.
    m_flushPool.setMaxThreadCount(std::max(m_flushPool.maxThreadCount(), m_maxConcurrent));
    // With a single thread, copies run one after another.
    m_copyPool.setMaxThreadCount(1);
    if (m_deps.downloadsFolder) {
        m_downloadsFolder = QUrl::fromLocalFile(*m_deps.downloadsFolder);
    } else {
        // A given folder wins over the stored one, and an empty stored path counts as no choice.
        const QString stored = defaults().string(kFolderKey).value_or(QString());
        m_downloadsFolder = stored.isEmpty() ? defaultDownloadsFolder() : QUrl::fromLocalFile(stored);
    }
    // A missing, zero or negative stored limit leaves the built-in one. A larger one is held to
    // the range of int before the cast.
    const qint64 storedLimit = defaults().integer(kMaxConcurrentKey).value_or(0);
    if (storedLimit > 0)
        setMaxConcurrentDownloads(int(std::min<qint64>(storedLimit, std::numeric_limits<int>::max())));
    // Comes after the folder and the limit are settled. The list is still empty when
    // setMaxConcurrentDownloads runs above, so its attempt to promote queued items starts nothing.
    restoreFromDisk();
    // The last changes are written at quit, also when the application object outlives this one.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DownloadService::persistAndWait);
}

// The order of these steps matters: background work ends first, then the list is saved, then the
// writer and the transfer session go, while the members they call back into still exist.
DownloadService::~DownloadService() {
    // A copy under way stops, its half removed: the whole partial file waits for the next start.
    stopCopying({});
    // Stopping is only a request to the copy, so the worker thread has to be waited for before the
    // members it uses are destroyed.
    m_copyPool.waitForDone();
    // A flush under way finishes first: it hands its result to this object.
    m_flushPool.waitForDone();
    persistAndWait();
    // The writer ends before this object: it tells this object of each write.
    m_store->writer.reset();
    // Stop the transfer thread before anything its callbacks use goes away.
    m_session.reset();
}

UserDefaults &DownloadService::defaults() const {
    return m_deps.defaults ? *m_deps.defaults : UserDefaults::standard();
}

Workspace &DownloadService::workspace() const {
    return m_deps.workspace ? *m_deps.workspace : Workspace::system();
}

FileSync &DownloadService::fileSync() const {
    return m_deps.fileSync ? *m_deps.fileSync : FileSync::system();
}

// Makes the session on first use. Code that only wants to stop or inform a running session tests
// m_session instead, so that it does not create one for nothing.
TransferSession &DownloadService::session() {
    if (!m_session) {
        TransferDelegate *delegate = this;
        m_session = std::make_unique<TransferSession>(delegate);
        // Made when the first transfer starts: it starts with what the application knows then,
        // told before that transfer (the session's worker takes both in order).
        m_session->setOnline(m_networkAvailable);
    }
    return *m_session;
}

// The value is kept even without a session, and session() passes it on when it makes one.
void DownloadService::setNetworkAvailable(bool available) {
    m_networkAvailable = available;
    if (m_session)
        m_session->setOnline(available);
}

// --- Published state -----------------------------------------------------------------------

std::optional<DownloadService::Item> DownloadService::item(const QUuid &id) const {
    // The caller gets a copy, which does not follow later changes and stays valid when the list
    // moves.
    const Item *found = find(id);
    return found ? std::optional<Item>(*found) : std::nullopt;
}

// Takes the position from the const search and indexes the list again, so that a list sharing its
// data detaches before anything is written. The pointer is valid only until the list is next
// changed in size or order.
DownloadService::Item *DownloadService::find(const QUuid &id) {
    const Item *found = std::as_const(*this).find(id);
    return found ? &m_tasks[found - m_tasks.constData()] : nullptr;
}

// Finds an item without walking the list. Places are counted from the end, so adding at the front
// moves none of them: in a list of 3 the first item has place 2 and index 3 - 1 - 2 = 0; after one
// more is prepended, the same place gives index 1.
const DownloadService::Item *DownloadService::find(const QUuid &id) const {
    const auto place = m_placeFromEnd.constFind(id);
    if (place == m_placeFromEnd.constEnd())
        return nullptr;
    const qsizetype at = m_tasks.size() - 1 - *place;
    // The range and id checks turn an outdated place into "not found" instead of a wrong item.
    return at >= 0 && at < m_tasks.size() && m_tasks.at(at).id == id ? &m_tasks.at(at) : nullptr;
}

void DownloadService::prepend(const Item &item) {
    // Must come before the insertion, as it uses the old size: with 3 items the new one gets place
    // 3, which is index 0 once there are 4.
    m_placeFromEnd.insert(item.id, m_tasks.size());
    m_tasks.prepend(item);
}

// Rebuilds the places from the list. Needed after any change other than prepend, such as a removal
// or a new order, because those shift the distance from the end.
void DownloadService::reindex() {
    m_placeFromEnd.clear();
    m_placeFromEnd.reserve(m_tasks.size());
    // From the back, so that of two items with one id the first is found, as a search would.
    for (qsizetype i = m_tasks.size() - 1; i >= 0; --i)
        m_placeFromEnd.insert(m_tasks.at(i).id, m_tasks.size() - 1 - i);
}

// Directly connected slots run inside this call, so the item should already be in its final state
// when it is made.
void DownloadService::changed(const QUuid &id) {
    emit itemChanged(id);
    emit tasksChanged();
}

// For additions and bulk changes, where no single item is named.
void DownloadService::listChanged() {
    emit tasksChanged();
}

// Lowering the limit stops nothing that runs; it only holds back new starts. With 4 active and a
// new limit of 2, a queued item starts once three of them have ended.
void DownloadService::setMaxConcurrentDownloads(int limit) {
    const bool differs = limit != m_maxConcurrent;
    m_maxConcurrent = limit;
    // The pool only grows here, so downloads already running under a higher limit can still each
    // flush on a thread of their own.
    m_flushPool.setMaxThreadCount(std::max(m_flushPool.maxThreadCount(), limit));
    defaults().setValue(kMaxConcurrentKey, limit);
    if (differs)
        emit maxConcurrentDownloadsChanged();
    // A higher limit may have opened slots for queued items.
    promoteQueuedIfPossible();
}

void DownloadService::setDownloadsFolder(const QUrl &folder) {
    m_downloadsFolder = folder;
    // Stored as a local path, since the constructor turns it back with fromLocalFile.
    defaults().setValue(kFolderKey, folder.toLocalFile());
    emit downloadsFolderChanged();
}

// Counts states, not transfers: an item waiting for its link or for a retry is downloading too and
// holds a slot.
int DownloadService::activeCount() const {
    return int(std::count_if(m_tasks.cbegin(), m_tasks.cend(),
                             [](const Item &item) { return item.state.isDownloading(); }));
}

// Pending requests count as well, although they are not yet in the list of downloads.
bool DownloadService::anyRunning() const {
    return !m_requests.isEmpty() ||
           std::any_of(m_tasks.cbegin(), m_tasks.cend(), [](const Item &item) { return item.isActive(); });
}

QUrl DownloadService::defaultDownloadsFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt returns an empty string when it cannot determine the location.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/Downloads");
    return QUrl::fromLocalFile(QDir(base).filePath(QStringLiteral("Reveziz")));
}

// Worked out on the first call and kept, so the folder is created at most once and does not move
// while the service lives.
QString DownloadService::partialsRoot() {
    if (!m_partialsRoot) {
        QString root;
        if (m_deps.partialsRoot) {
            root = *m_deps.partialsRoot;
        } else {
            QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            if (base.isEmpty())
                base = QDir::homePath() + QStringLiteral("/.local/share");
            root = base + QStringLiteral("/Reveziz/Partials");
        }
        QDir().mkpath(root); // a failure shows up when a partial file cannot be made
        m_partialsRoot = root;
    }
    return *m_partialsRoot;
}

// Gives each state a fixed word that does not depend on the numbering of the enum. With no default
// branch, a compiler can warn when a new kind is left out.
QString DownloadService::stateKey(const Item::State &state) {
    switch (state.kind()) {
    case Item::State::Kind::Queued:
        return QStringLiteral("queued");
    case Item::State::Kind::Downloading:
        return QStringLiteral("downloading");
    case Item::State::Kind::Paused:
        return QStringLiteral("paused");
    case Item::State::Kind::Completed:
        return QStringLiteral("completed");
    case Item::State::Kind::Canceled:
        return QStringLiteral("canceled");
    case Item::State::Kind::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

// --- Queue -------------------------------------------------------------------------------------

void DownloadService::promoteQueuedIfPossible() {
    // Every round counts and searches afresh, since starting an item can change states and the
    // list. With a limit of 3 and 1 active, two rounds start two items and the third returns. An
    // item that fails to start leaves its slot open for the next one.
    for (;;) {
        if (activeCount() >= m_maxConcurrent)
            return;
        // Oldest queued item first: new items sit at the front.
        const Item *next = nullptr;
        for (auto it = m_tasks.crbegin(); it != m_tasks.crend(); ++it) {
            if (it->state.isQueued()) {
                next = &*it;
                break;
            }
        }
        if (!next)
            return;
        // Leaves the queue: to downloading, or to failed when it cannot start.
        const QUuid id = next->id;
        // Only the copied id is used from here on, because the start may change the list and leave
        // the pointer stale.
        startDataTask(id);
        const Item *after = find(id);
        if (after && after->state.isQueued()) // cannot happen; never spin on it
            return;
    }
}

// --- Link lookup -------------------------------------------------------------------------------

QCoro::Task<QUrl> DownloadService::fetchLink(QString slug, qint64 versionId) {
    // The slug is taken by value, as this coroutine may go on after the caller's own string is
    // gone.
    QString text;
    if (m_deps.linkProvider) {
        QCoro::Task<QString> lookup = m_deps.linkProvider(slug, versionId);
        text = co_await lookup;
    } else {
        QCoro::Task<QString> lookup = DownloadLinks::fromService(slug, versionId);
        text = co_await lookup;
    }
    // Only a web address with a host is something to download from.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Strict parsing refuses malformed text that the tolerant mode would try to repair.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        throw DownloadError{};
    co_return url;
}

QCoro::Task<std::optional<DownloadService::CurrentVersion>>
DownloadService::fetchCurrentVersion(QString slug) {
    // An empty result means that no version was found, while a failed look-up throws;
    // versionThenStart gives each its own message.
    if (m_deps.versionProvider) {
        QCoro::Task<std::optional<CurrentVersion>> lookup = m_deps.versionProvider(slug);
        co_return co_await lookup;
    }
    QCoro::Task<std::optional<CurrentVersion>> lookup = DownloadLinks::currentVersionFromService(slug);
    co_return co_await lookup;
}

// Takes the service's own text when there is one, and the fallback for an empty text or an error
// of another kind. The second value tells whether the user has to log in.
DownloadService::LinkErrorText DownloadService::describeVersionError(const std::exception_ptr &error) {
    const QString fallback = QStringLiteral("اطلاعات نسخه دریافت نشد.");
    const std::optional<DownloadLinks::ApiErrorText> api = DownloadLinks::readApiError(error);
    if (!api)
        return {fallback, false};
    return {api->description.isEmpty() ? fallback : api->description, api->unauthenticated};
}

QString DownloadService::noVersionText() {
    return QStringLiteral("نسخه‌ای برای دانلود یافت نشد.");
}

DownloadService::LinkErrorText DownloadService::describeLinkError(const std::exception_ptr &error) {
    const QString fallback = QStringLiteral("دانلود ممکن نشد.");
    // A null exception pointer must be caught here, because rethrowing one below would be
    // undefined. startDownload can pass null when the service went away during a look-up that
    // succeeded.
    if (!error)
        return {fallback, false};
    if (const auto api = DownloadLinks::readApiError(error)) {
        // Tested before the status, so a missing login is reported as such whatever status came
        // with it.
        if (api->unauthenticated)
            return {QStringLiteral("برای ادامه وارد حساب کاربری شوید."), true};
        // 404 is not found and 410 is gone: in both cases the version is no longer offered.
        if (api->status && (*api->status == 404 || *api->status == 410))
            return {QStringLiteral("نسخه مورد نظر شما در دسترس نمی‌باشد."),
                    false};
        return {api->description.isEmpty() ? fallback : api->description, false};
    }
    // An exception pointer does not show its type, so it is thrown again and sorted by the
    // handlers.
    try {
        std::rethrow_exception(error);
    } catch (const DownloadError &) {
        return {QStringLiteral("آدرس دانلود نامعتبر است."), false};
    } catch (...) {
        return {fallback, false};
    }
}

// --- Starting ------------------------------------------------------------------------------

std::optional<DownloadService::Item>
DownloadService::activeDownload(const QString &slug, const std::optional<QString> &version) const {
    // Walks from the front, so the newest match is returned. Failed and canceled items do not
    // count as active.
    for (const Item &item : m_tasks) {
        if (item.slug == slug && sameVersion(item.version, version) &&
            (item.state.isQueued() || item.state.isDownloading() || item.state.isPaused()))
            return item;
    }
    return std::nullopt;
}

std::optional<DownloadService::Item>
DownloadService::completedDownload(const QString &slug, const std::optional<QString> &version) const {
    // The file must still be on disk: a finished item whose file was deleted or moved is passed
    // over and does not stand in the way of a new download.
    for (const Item &item : m_tasks) {
        if (item.slug == slug && sameVersion(item.version, version) && item.state.isCompleted() &&
            item.localURL && QFileInfo::exists(item.localURL->toLocalFile()))
            return item;
    }
    return std::nullopt;
}

// Each call makes a new id, so the same software can be listed more than once. The state, and the
// version id if known, are for the caller to set.
DownloadService::Item DownloadService::newItem(const SoftwareItem &software) const {
    Item item;
    item.id = QUuid::createUuid();
    item.slug = software.slug;
    item.title = software.title;
    item.version = software.version;
    item.logo = software.logo;
    item.postType = software.postType;
    item.createdAt = QDateTime::currentDateTimeUtc();
    return item;
}

std::optional<DownloadService::Request> DownloadService::request(const QUuid &id) const {
    for (const Request &r : m_requests)
        if (r.item.id == id)
            return r;
    return std::nullopt;
}

// Compares version ids, whereas activeDownload compares version texts. Two unset ids count as
// equal, so a request made before its version is known is found as well.
bool DownloadService::hasPendingRequest(const QString &slug, std::optional<qint64> versionId) const {
    return std::any_of(m_requests.cbegin(), m_requests.cend(), [&](const Request &r) {
        return r.item.slug == slug && r.item.versionId == versionId;
    });
}

// Shows an entry while the link or version is still being looked up. It lives in m_requests, not
// in the list of downloads, so it takes no slot and cannot be promoted. The returned id is what
// updateRequest, endRequest and startDownload expect.
QUuid DownloadService::beginRequest(const SoftwareItem &software, const QString &waitingFor,
                                    std::optional<qint64> versionId) {
    Request r{newItem(software), waitingFor};
    r.item.versionId = versionId;
    // The entry looks like a running download although no transfer exists for it yet.
    r.item.state = Item::State::downloading();
    r.item.startedAt = r.item.createdAt;
    m_requests.prepend(r);
    emit tasksChanged();
    return r.item.id;
}

// Fills in details learned during the look-up. The id, slug and version id stay, and a request
// that has already ended is ignored.
void DownloadService::updateRequest(const QUuid &id, const SoftwareItem &software,
                                    const QString &waitingFor) {
    for (Request &r : m_requests) {
        if (r.item.id != id)
            continue;
        r.item.title = software.title;
        r.item.version = software.version;
        r.item.logo = software.logo;
        r.item.postType = software.postType;
        r.waitingFor = waitingFor;
        emit tasksChanged();
        return;
    }
}

void DownloadService::endRequest(const QUuid &id) {
    // The signal is sent only if something was removed, so ending a request twice is harmless.
    if (m_requests.removeIf([&](const Request &r) { return r.item.id == id; }) > 0)
        emit tasksChanged();
}

// The look-up itself runs on; startDownload finds the request gone when the answer arrives and
// adds nothing.
void DownloadService::cancelRequest(const QUuid &id) {
    endRequest(id);
}

// Looks up the link, then hands over to startDirect. Failures are also added to the list as failed
// items, so they stay visible after the result is returned. The arguments are held by value
// because the coroutine outlives the call.
QCoro::Task<DownloadService::StartResult> DownloadService::startDownload(SoftwareItem software,
                                                                         std::optional<qint64> versionId,
                                                                         std::optional<QUuid> forRequest) {
    if (!versionId) {
        const QString message = QStringLiteral("نسخه برای دانلود مشخص نشده است.");
        addFailed(software, std::nullopt, message);
        co_return StartResult::failed(message);
    }

    // The service may be destroyed while the look-up is awaited. This pointer then turns null, and
    // no member may be touched after that.
    QPointer<DownloadService> self(this);
    std::optional<QUrl> url;
    std::exception_ptr error;
    try {
        QCoro::Task<QUrl> lookup = fetchLink(software.slug, *versionId);
        url = co_await lookup;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return StartResult::failed(describeLinkError(error).message);
    // Canceled during the look-up: the empty message marks an end with no error to show, and no
    // failed item is added.
    if (forRequest && !request(*forRequest))
        co_return StartResult::failed(QString());

    if (!url) {
        const LinkErrorText text = describeLinkError(error);
        addFailed(software, versionId, text.message, text.needsLogin);
        co_return StartResult::failed(text.message);
    }
    // Duplicates are looked for only now, after the wait, so a download of the same version begun
    // in the meantime is seen.
    co_return startDirect(software, *url, versionId);
}

// Adds an item that has failed before any transfer. It is never queued, so it takes no slot, but
// it is saved and can be retried by its id.
QUuid DownloadService::addFailed(const SoftwareItem &software, std::optional<qint64> versionId,
                                 const QString &message, bool needsLogin) {
    Item item = newItem(software);
    item.versionId = versionId;
    item.needsLogin = needsLogin;
    item.state = Item::State::failed(message);
    item.finishedAt = QDateTime::currentDateTimeUtc();
    prepend(item);
    listChanged();
    persist();
    emit itemFailed(item.id);
    return item.id;
}

// Adds a download unless the same slug and version is already live or finished with its file on
// disk. The "started" result means that the item was accepted: it may still be queued behind
// others.
DownloadService::StartResult DownloadService::startDirect(const SoftwareItem &software, const QUrl &url,
                                                          std::optional<qint64> versionId) {
    // One pass over the list: a live item of this version wins over a finished one.
    const Item *done = nullptr;
    for (const Item &item : std::as_const(m_tasks)) {
        if (item.slug != software.slug || !sameVersion(item.version, software.version))
            continue;
        if (item.state.isQueued() || item.state.isDownloading() || item.state.isPaused())
            return StartResult::alreadyActive();
        // The finished item is only remembered and the walk goes on, because a live one further
        // back has precedence. The pointer stays good since the loop does not change the list.
        if (!done && item.state.isCompleted() && item.localURL &&
            QFileInfo::exists(item.localURL->toLocalFile()))
            done = &item;
    }
    if (done)
        return StartResult::alreadyDownloaded(*done->localURL);
    Item item = newItem(software);
    item.sourceURL = url;
    item.versionId = versionId;
    item.state = Item::State::queued();
    prepend(item);
    listChanged();
    // Handed to the writer at once, before its transfer starts: a download the process dies with
    // must not vanish from the list (and its partial file with it). The writer joins the lists
    // handed over while it writes, so many added together cost few writes.
    persistNow();
    promoteQueuedIfPossible();
    return StartResult::started();
}

void DownloadService::fetchLinkThenStart(const QUuid &id) {
    Item *item = find(id);
    if (!item)
        return;
    // The item takes its slot before the link is known, so that other queued items cannot start in
    // its place during the look-up.
    item->state = Item::State::downloading();
    item->bytesPerSecond = 0;
    changed(id);
    persist();
    // Numbers this look-up so that a late answer can be recognised. If look-up 4 is pending when
    // the item is paused and resumed, the new one gets 5, and the answer to 4 no longer matches.
    const quint64 generation = ++m_nextLinkGeneration;
    m_linkGeneration.insert(id, generation);
    // Each runs on by itself; it looks the item up again when the answer arrives. A download
    // whose version was never told (its look-up failed) looks up the item's current one first.
    if (!item->versionId)
        versionThenStart(id, item->slug, generation);
    else
        linkThenStart(id, item->slug, *item->versionId, generation);
}

// Finds the version id first, then continues with linkThenStart under the same generation.
QCoro::Task<void> DownloadService::versionThenStart(QUuid id, QString slug, quint64 generation) {
    QPointer<DownloadService> self(this);
    std::optional<CurrentVersion> version;
    std::exception_ptr error;
    try {
        QCoro::Task<std::optional<CurrentVersion>> lookup = fetchCurrentVersion(slug);
        version = co_await lookup;
    } catch (...) {
        error = std::current_exception();
    }
    // The service is tested before the map is read, as the map is gone with it. A differing
    // generation means that a pause, a cancel or a newer look-up has overtaken this one.
    if (!self || m_linkGeneration.value(id) != generation)
        co_return;
    // Searched anew: a pointer taken before the wait could be stale by now.
    Item *item = find(id);
    if (!item || !item->state.isDownloading()) {
        m_linkGeneration.remove(id);
        co_return;
    }
    if (error || !version) {
        m_linkGeneration.remove(id);
        const LinkErrorText text =
            error ? describeVersionError(error) : LinkErrorText{noVersionText(), false};
        markFailed(id, text.message, text.needsLogin);
        co_return;
    }
    // Saved with the item, so a later attempt goes straight to the link look-up.
    item->versionId = version->id;
    item->version = version->version;
    changed(id);
    persist();
    // The generation is passed on and its entry stays in the map, so a pause is noticed during the
    // second look-up as well.
    QCoro::Task<void> link = linkThenStart(id, slug, version->id, generation);
    co_await std::move(link);
}

QCoro::Task<void> DownloadService::linkThenStart(QUuid id, QString slug, qint64 versionId,
                                                 quint64 generation) {
    // As in startDownload, guards against the service being destroyed during the wait.
    QPointer<DownloadService> self(this);
    std::optional<QUrl> url;
    std::exception_ptr error;
    try {
        QCoro::Task<QUrl> lookup = fetchLink(slug, versionId);
        url = co_await lookup;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // A later fetch for the same item (after a pause and a resume) supersedes this one.
    if (m_linkGeneration.value(id) != generation)
        co_return;
    // The answer has been used, so the entry goes before the transfer starts or the item fails.
    m_linkGeneration.remove(id);
    Item *item = find(id);
    if (!item || !item->state.isDownloading())
        co_return;
    if (url) {
        // The new address has to be in place before startDataTask is called for the item.
        item->sourceURL = *url;
        startDataTask(id);
    } else {
        const LinkErrorText text = describeLinkError(error);
        // Also frees the slot the item held during the look-up, so the next queued item can start.
        markFailed(id, text.message, text.needsLogin);
    }
}
