/*
 * Moves remembered lookups between a hash keyed by appId and a JSON array in UserDefaults. Loading
 * first compares the stored schema number, then turns array elements into records through decode;
 * saving runs encode over the hash and replaces the array. Times pass through the two
 * reference-second functions, so both directions share one epoch.
 */
#include "Services/InstalledApps/InstalledAppsCache.h"

#include "Platform/Storage/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace {

constexpr qint64 referenceEpochMs = 978307200000LL; // 2001-01-01T00:00:00Z in Unix milliseconds

// A missing key and a JSON null both give nullopt and leave the flag alone. A value of another
// type clears the flag, which is never set back to true here, so one flag can gather the outcome
// of several calls.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key, bool *ok) {
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        *ok = false;
        return std::nullopt;
    }
    return v.toString();
}

// An absent value writes no key, which optionalString reads back as absent. An empty string is
// still written, so the two stay distinct.
void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value) {
    if (value)
        object.insert(key, *value);
}

std::optional<CachedMatch> decode(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue appId = o.value(QStringLiteral("appId"));
    const QJsonValue slug = o.value(QStringLiteral("slug"));
    const QJsonValue title = o.value(QStringLiteral("title"));
    const QJsonValue cachedAt = o.value(QStringLiteral("cachedAt"));
    if (!appId.isString() || !slug.isString() || !title.isString() || !cachedAt.isDouble())
        return std::nullopt;
    const double seconds = cachedAt.toDouble();
    // llround has no defined result for infinity or NaN, so such a time must be rejected before
    // the conversion below.
    if (!std::isfinite(seconds))
        return std::nullopt;
    bool ok = true;
    CachedMatch m;
    m.appId = appId.toString();
    m.appVersion = optionalString(o, QStringLiteral("appVersion"), &ok);
    m.slug = slug.toString();
    m.postType = optionalString(o, QStringLiteral("postType"), &ok);
    m.title = title.toString();
    m.logo = optionalString(o, QStringLiteral("logo"), &ok);
    m.remoteVersion = optionalString(o, QStringLiteral("remoteVersion"), &ok);
    m.remoteFileSize = optionalString(o, QStringLiteral("remoteFileSize"), &ok);
    m.cachedAt = InstalledAppsCache::fromReferenceSeconds(seconds);
    if (!ok)
        return std::nullopt;
    return m;
}

QJsonObject encode(const CachedMatch &m) {
    QJsonObject o;
    o.insert(QStringLiteral("appId"), m.appId);
    putOptional(o, QStringLiteral("appVersion"), m.appVersion);
    o.insert(QStringLiteral("slug"), m.slug);
    putOptional(o, QStringLiteral("postType"), m.postType);
    o.insert(QStringLiteral("title"), m.title);
    putOptional(o, QStringLiteral("logo"), m.logo);
    putOptional(o, QStringLiteral("remoteVersion"), m.remoteVersion);
    putOptional(o, QStringLiteral("remoteFileSize"), m.remoteFileSize);
    o.insert(QStringLiteral("cachedAt"), InstalledAppsCache::toReferenceSeconds(m.cachedAt));
    return o;
}

} // namespace

namespace InstalledAppsCache {

double toReferenceSeconds(const QDateTime &date) {
    // The subtraction is done in whole milliseconds before the division: 978307201500 gives 1500,
    // then 1.5 seconds.
    return double(date.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds) {
    // Rounding instead of truncating restores the millisecond when the double falls slightly below
    // it.
    return QDateTime::fromMSecsSinceEpoch(referenceEpochMs + qint64(std::llround(seconds * 1000.0)),
                                          QTimeZone::utc());
}

MatchCache load(UserDefaults &defaults) {
    const QString storage = QString::fromLatin1(storageKey);
    const QString schema = QString::fromLatin1(schemaKey);
    // The fallback 0 differs from the current schema, so a store without a schema number takes
    // this path too.
    if (defaults.integer(schema, 0) != schemaVersion) {
        defaults.remove(storage);
        defaults.setValue(schema, schemaVersion);
        return {};
    }
    const QJsonValue stored = defaults.json(storage);
    if (!stored.isArray())
        return {};
    MatchCache cache;
    for (const QJsonValue &element : stored.toArray()) {
        // One element that cannot be decoded empties the whole result; entries already read are
        // not returned.
        auto entry = decode(element);
        if (!entry)
            return {};
        // The stored array never repeats an application; should it, the last one wins.
        cache.insert(entry->appId, *entry);
    }
    return cache;
}

void save(UserDefaults &defaults, const MatchCache &cache) {
    QJsonArray array;
    // QHash has no fixed order, so equal caches may be stored in different orders.
    for (const CachedMatch &entry : cache)
        array.append(encode(entry));
    defaults.setJson(QString::fromLatin1(storageKey), array);
}

} // namespace InstalledAppsCache
