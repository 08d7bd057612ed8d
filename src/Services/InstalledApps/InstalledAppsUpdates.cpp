// The update check: catalogue lookups of installed applications (at most four at a
// time), download sizes of the updates, the match cache and the published lists.

#include "Services/InstalledApps/InstalledAppsService.h"

#include "Services/InstalledApps/InstalledAppsMatching.h"

#include <QCollator>

#include <algorithm>

// State shared by the lookup workers of one check. No lock guards it because the workers run on
// the main thread and interleave only where they wait.
struct InstalledAppsService::LookupGroup {
    QList<LocalApp> apps;
    qsizetype next = 0;
    // In the order the lookups finished.
    QList<QPair<LocalApp, LookupAnswer>> results;
};

struct InstalledAppsService::SizeGroup {
    QList<QString> slugs;
    qsizetype next = 0;
    QHash<QString, QString> sizes;
};

namespace {

// An entry applies to an application while it was written for the same version.
bool applies(const CachedMatch &entry, const LocalApp &app) {
    // Two unknown versions compare equal, so an application without a version can still use its
    // entry. Once the installed version changes, the entry no longer counts and the application is
    // looked up again.
    return entry.appVersion == app.version;
}

// The id is set to 0 here and in detectApp alike; size requests address an item by its slug.
SoftwareItem itemFromEntry(const CachedMatch &entry) {
    SoftwareItem item;
    item.id = 0;
    item.postType = entry.postType;
    item.title = entry.title;
    item.slug = entry.slug;
    item.logo = entry.logo;
    item.version = entry.remoteVersion;
    return item;
}

bool nonEmpty(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

} // namespace

Comparison InstalledAppsService::compareVersions(const QString &local, const QString &remote) {
    return InstalledAppsMatching::compareVersions(local, remote);
}

// Static, with the service behind a QPointer, because the service may be destroyed while a lookup
// is waiting. The remaining applications then drain with default answers, whose `answered` is
// false.
QCoro::Task<void> InstalledAppsService::lookupWorker(QPointer<InstalledAppsService> service,
                                                     std::shared_ptr<LookupGroup> group) {
    while (group->next < group->apps.size()) {
        // The index is advanced before the wait below, so no two workers take the same
        // application.
        const LocalApp app = group->apps.at(group->next++);
        LookupAnswer answer;
        if (service) {
            auto lookup = service->detectApp(app);
            answer = co_await lookup;
        }
        group->results.append(qMakePair(app, answer));
    }
}

QCoro::Task<void> InstalledAppsService::sizeWorker(QPointer<InstalledAppsService> service,
                                                   std::shared_ptr<SizeGroup> group) {
    while (group->next < group->slugs.size()) {
        const QString slug = group->slugs.at(group->next++);
        std::optional<QString> size;
        if (service) {
            auto fetch = service->fetchFileSize(slug);
            size = co_await fetch;
        }
        // A slug whose size could not be had is simply absent from the hash, and checkUpdates
        // falls back on that absence.
        if (nonEmpty(size))
            group->sizes.insert(slug, *size);
    }
}

// Selects the applications to look up, awaits the lookups and then the sizes, writes the results
// into the cache and publishes from the cache. A call made while a check is running returns at
// once, even a forced one.
QCoro::Task<void> InstalledAppsService::checkUpdates(bool force) {
    if (m_isCheckingUpdates)
        co_return;
    setCheckingUpdates(true);
    QPointer<InstalledAppsService> self(this);

    MatchCache cache = InstalledAppsCache::load(*m_defaults);
    const QDateTime now = m_clock();
    // A copy, since m_installed can be reassigned during the waits below.
    const QList<LocalApp> apps = m_installed;

    QList<LocalApp> toLookUp;
    for (const LocalApp &app : apps) {
        const auto it = cache.constFind(app.id);
        bool take = false;
        if (it == cache.constEnd())
            take = true;
        else if (!applies(*it, app))
            take = true;
        else if (force)
            take = true;
        else {
            // The age is in seconds. At 25200 (seven hours) a match is past its 21600 and is
            // looked up again, while a stored miss of the same age stays until 604800.
            const double age = double(it->cachedAt.msecsTo(now)) / 1000.0;
            take = age > (it->isMatch() ? matchCacheTTL : noMatchCacheTTL);
        }
        if (take)
            toLookUp.append(app);
    }

    QList<QPair<LocalApp, CachedMatch>> toComplete;
    // Stored matches that still apply, offer a newer version and lack a download size are queued
    // for a size request.
    for (const LocalApp &app : apps) {
        const auto it = cache.constFind(app.id);
        if (it == cache.constEnd() || !applies(*it, app) || !it->isMatch() || !nonEmpty(it->remoteVersion) ||
            nonEmpty(it->remoteFileSize))
            continue;
        if (compareVersions(app.version.value_or(QString()), *it->remoteVersion) == Comparison::older)
            toComplete.append(qMakePair(app, *it));
    }

    // Even with nothing to request the lists are published again, because m_installed may have
    // changed since the last check.
    if (toLookUp.isEmpty() && toComplete.isEmpty()) {
        applyCachedUpdates();
        setCheckingUpdates(false);
        co_return;
    }

    // Lookups: at most maxConcurrentLookups in flight; each worker takes the next
    // application when its lookup ends.
    auto lookups = std::make_shared<LookupGroup>();
    lookups->apps = toLookUp;
    {
        std::vector<QCoro::Task<void>> workers;
        // Ten applications get four workers, two get two. A QCoro task starts running when it is
        // called, so the first loop sets all the workers going and the second only waits for them
        // to end.
        const qsizetype n = std::min<qsizetype>(m_maxConcurrentLookups, toLookUp.size());
        for (qsizetype i = 0; i < n; ++i)
            workers.push_back(lookupWorker(self, lookups));
        for (auto &worker : workers)
            co_await worker;
    }
    // The service may have gone during the waits; no member may be touched from here on unless
    // `self` is still set.
    if (!self)
        co_return;

    // Only matches newer than the installed version need a size, which spares a detail request for
    // every application that is up to date.
    QList<QString> sizeSlugs;
    for (const auto &[app, answer] : lookups->results) {
        if (!answer.known || !nonEmpty(answer.known->remoteVersion))
            continue;
        if (compareVersions(app.version.value_or(QString()), *answer.known->remoteVersion) ==
            Comparison::older)
            sizeSlugs.append(answer.known->remote.slug);
    }
    for (const auto &[app, entry] : toComplete)
        sizeSlugs.append(entry.slug);

    auto sizes = std::make_shared<SizeGroup>();
    sizes->slugs = sizeSlugs;
    {
        std::vector<QCoro::Task<void>> workers;
        const qsizetype n = std::min<qsizetype>(m_maxConcurrentLookups, sizeSlugs.size());
        for (qsizetype i = 0; i < n; ++i)
            workers.push_back(sizeWorker(self, sizes));
        for (auto &worker : workers)
            co_await worker;
    }
    if (!self)
        co_return;

    for (const auto &[app, answer] : lookups->results) {
        // A lookup whose search failed keeps what was known before.
        if (!answer.answered)
            continue;
        CachedMatch entry;
        entry.appId = app.id;
        entry.appVersion = app.version;
        // The time is the one read when the check began, so time spent on the requests counts
        // towards the entry's age.
        entry.cachedAt = now;
        if (answer.known) {
            const KnownApp &known = *answer.known;
            entry.slug = known.remote.slug;
            entry.postType = known.remote.postType;
            entry.title = known.remote.title;
            entry.logo = known.remote.logo;
            entry.remoteVersion = known.remoteVersion;
            // The size from the detail request is preferred; the one that came with the search
            // result is the fallback.
            const auto size = sizes->sizes.constFind(known.remote.slug);
            entry.remoteFileSize =
                size != sizes->sizes.constEnd() ? std::optional<QString>(*size) : known.remoteFileSize;
        } else {
            // An answered search without a match is stored too, so the application is not searched
            // for on every check.
            entry.slug = QString();
            entry.title = app.name;
        }
        cache.insert(app.id, entry);
    }
    for (const auto &[app, old] : toComplete) {
        const auto size = sizes->sizes.constFind(old.slug);
        if (size == sizes->sizes.constEnd())
            continue;
        CachedMatch completed = old;
        completed.remoteFileSize = *size;
        cache.insert(app.id, completed);
    }

    // Read from m_installed as it is now, not from the copy taken at the start: an application
    // removed during the waits loses its entry here.
    QSet<QString> installedIds;
    for (const LocalApp &app : m_installed)
        installedIds.insert(app.id);
    // erase() already returns the following entry, so the iterator is advanced only when an entry
    // is kept.
    for (auto it = cache.begin(); it != cache.end();) {
        if (installedIds.contains(it.key()))
            ++it;
        else
            it = cache.erase(it);
    }
    // Saving has to come first, because applyCachedUpdates reads the cache back from the defaults
    // and would otherwise publish the old entries.
    InstalledAppsCache::save(*m_defaults, cache);
    applyCachedUpdates();
    setCheckingUpdates(false);
}

// Searches by searchableName() and, when that yields no candidates, by the full name. The
// application is taken by value so that it lives in the coroutine across the waits.
QCoro::Task<InstalledAppsService::LookupAnswer> InstalledAppsService::detectApp(LocalApp app) {
    QPointer<InstalledAppsService> self(this);
    LookupAnswer answer;
    bool failed = false;
    QList<SearchResult> candidates;
    try {
        auto search = m_catalogue->search(app.searchableName(), 1);
        const auto page = co_await search;
        candidates = page.data;
    } catch (...) {
        // A failure here does not end the lookup. If the second search brings a match the answer
        // counts; if it comes back empty, `answered` stays false and the stored entry is left as
        // it was.
        failed = true;
    }
    // With the service gone, m_catalogue is gone as well, so the default unanswered result is
    // returned before the second search.
    if (!self)
        co_return answer;
    if (candidates.isEmpty()) {
        try {
            auto search = m_catalogue->search(app.name, 1);
            const auto page = co_await search;
            candidates = page.data;
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return answer;
    }
    const auto chosen = InstalledAppsMatching::bestMatch(app, candidates);
    if (!chosen) {
        // "No match" is known only when every search made was answered.
        answer.answered = !failed;
        co_return answer;
    }
    SoftwareItem item;
    item.id = 0;
    item.postType = chosen->postType;
    item.title = chosen->title;
    item.slug = chosen->slug;
    item.logo = chosen->logo;
    item.content = chosen->content;
    item.version = chosen->lastVersion;
    answer.answered = true;
    answer.known.emplace(app, item, chosen->lastVersion, chosen->fileSize);
    co_return answer;
}

// Any error becomes "no size", so one failed request does not stop the worker or the check. No
// member is used after the wait, so no QPointer is needed here.
QCoro::Task<std::optional<QString>> InstalledAppsService::fetchFileSize(QString slug) {
    std::optional<SoftwareVersion> version;
    try {
        auto request = m_catalogue->detail(slug);
        const SoftwareDetail detail = co_await request;
        version = detail.version;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!version)
        co_return std::nullopt;
    // A positive byte count is formatted locally and takes precedence; otherwise the catalogue's
    // own text is used, unless it stands for zero.
    if (version->fileSizeBytes && *version->fileSizeBytes > 0)
        co_return formatByteCountDecimal(*version->fileSizeBytes);
    if (SoftwareVersion::isZeroSize(version->fileSize))
        co_return std::nullopt;
    co_return version->fileSize;
}

void InstalledAppsService::applyCachedUpdates() {
    const MatchCache cache = InstalledAppsCache::load(*m_defaults);
    if (cache.isEmpty())
        return;
    QList<KnownApp> known;
    QList<UpdateAvailable> updates;
    // Both lists are built from the applications installed now. An entry written for another
    // version is skipped, so an application updated since its lookup drops out until it is looked
    // up again.
    for (const LocalApp &app : m_installed) {
        const auto it = cache.constFind(app.id);
        if (it == cache.constEnd() || !it->isMatch() || !applies(*it, app))
            continue;
        const SoftwareItem item = itemFromEntry(*it);
        known.append(KnownApp(app, item, it->remoteVersion, it->remoteFileSize));
        if (nonEmpty(it->remoteVersion) &&
            compareVersions(app.version.value_or(QString()), *it->remoteVersion) == Comparison::older)
            updates.append(UpdateAvailable{app, item, *it->remoteVersion, it->remoteFileSize});
    }
    // The collator orders names by the locale's rules, and the stable sort keeps equal names in
    // installed order. The updates are not sorted and keep the order of m_installed.
    QCollator collator;
    std::stable_sort(known.begin(), known.end(), [&collator](const KnownApp &a, const KnownApp &b) {
        return collator.compare(a.local.name, b.local.name) < 0;
    });
    setKnownApps(std::move(known));
    setUpdates(std::move(updates));

    // Dismissals are kept only for updates still listed. With A and B dismissed and B and C
    // listed, B remains; should A be offered again, its notice shows again. m_updates is read, so
    // this must follow setUpdates.
    QSet<QString> listed;
    for (const UpdateAvailable &update : m_updates)
        listed.insert(update.id());
    const QSet<QString> kept = QSet<QString>(m_dismissedNotificationIds).intersect(listed);
    if (kept != m_dismissedNotificationIds)
        setDismissedNotificationIds(kept);
}
