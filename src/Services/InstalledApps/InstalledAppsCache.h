#pragma once

// The persisted answers of catalogue lookups of installed applications: which catalogue
// entry each application is (with its newest version and size), or that none matched.

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

class UserDefaults;

// One remembered lookup. An empty slug marks an application without a match.
struct CachedMatch {
    QString appId;
    std::optional<QString> appVersion;
    QString slug;
    std::optional<QString> postType;
    QString title;
    std::optional<QString> logo;
    std::optional<QString> remoteVersion;
    std::optional<QString> remoteFileSize;
    QDateTime cachedAt;

    bool isMatch() const { return !slug.isEmpty(); }
    friend bool operator==(const CachedMatch &, const CachedMatch &) = default;
};

using MatchCache = QHash<QString, CachedMatch>;

namespace InstalledAppsCache {

inline constexpr const char *storageKey = "reveziz.installed.matches.v1";
inline constexpr const char *schemaKey = "reveziz.installed.matches.schemaVersion";
inline constexpr int schemaVersion = 6;

// Reads the stored cache; a stored schema other than the current one discards it (and
// records the current schema). Unreadable data gives an empty cache and stays stored.
MatchCache load(UserDefaults &defaults);
// Replaces the stored entries with the cache's.
void save(UserDefaults &defaults, const MatchCache &cache);

// "cachedAt" as stored: seconds since 1 January 2001, UTC.
double toReferenceSeconds(const QDateTime &date);
QDateTime fromReferenceSeconds(double seconds);

} // namespace InstalledAppsCache
