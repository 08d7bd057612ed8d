// Whether a catalogue title is installed, and current: answered from `installed` by
// title keys, memoised until `installed` is next assigned.

#include "Services/InstalledApps/InstalledAppsService.h"

#include "Services/InstalledApps/InstalledAppsMatching.h"

#include <QTextBoundaryFinder>

namespace {

// User-perceived characters.
qsizetype characterCount(const QString &text) {
    // Counting by grapheme makes a letter with its combining marks count once, where
    // QString::size() would count UTF-16 units; empty text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

// The absence of a match is stored like any other answer, so a title that is not installed does
// not walk the list again on each call.
std::optional<InstalledStatus> InstalledAppsService::status(const QString &title,
                                                            const std::optional<QString> &remoteVersion) {
    // A missing remote version and an empty one share a key, which holds because computeStatus
    // answers both alike.
    const StatusKey key{title, remoteVersion.value_or(QString())};
    const auto it = m_statusCache.constFind(key);
    if (it != m_statusCache.constEnd())
        return it->value;
    const auto value = computeStatus(title, remoteVersion);
    m_statusCache.insert(key, StatusEntry{value});
    return value;
}

QVariantMap InstalledAppsService::statusForTitle(const QString &title, const QString &remoteVersion) {
    const auto value =
        status(title, remoteVersion.isEmpty() ? std::nullopt : std::optional<QString>(remoteVersion));
    if (!value)
        return {{QStringLiteral("installed"), false}};
    return {
        {QStringLiteral("installed"), true},
        {QStringLiteral("needsUpdate"), value->kind == InstalledStatus::Kind::needsUpdate},
        {QStringLiteral("localVersion"), value->localVersion.value_or(QString())},
        {QStringLiteral("remoteVersion"), value->remoteVersion},
    };
}

std::optional<InstalledStatus>
InstalledAppsService::computeStatus(const QString &title, const std::optional<QString> &remoteVersion) {
    const auto app = bestLocalMatch(title);
    if (!app)
        return std::nullopt;
    // With no remote version to compare against, an installed application is reported as current.
    if (remoteVersion && !remoteVersion->isEmpty()) {
        if (compareVersions(app->version.value_or(QString()), *remoteVersion) == Comparison::older)
            return InstalledStatus::needsUpdate(app->version, *remoteVersion);
        return InstalledStatus::current(app->version);
    }
    return InstalledStatus::current(app->version);
}

// Exact keys are tried over the whole list first, so an exact match near the end wins over a
// partial one near the start. Within each pass the first hit in the order of m_installed is
// returned.
std::optional<LocalApp> InstalledAppsService::bestLocalMatch(const QString &title) const {
    const QString key = NameNormalizer::normalize(title);
    const qsizetype keyLength = characterCount(key);
    // Keys of one or two characters would be contained in too many unrelated names.
    if (keyLength <= 2)
        return std::nullopt;
    for (const LocalApp &app : m_installed) {
        if (NameNormalizer::normalize(app.name) == key)
            return app;
    }
    for (const LocalApp &app : m_installed) {
        const QString name = NameNormalizer::normalize(app.name);
        const qsizetype nameLength = characterCount(name);
        if (nameLength == 0)
            continue;
        // Containment counts only between names of similar length: 7 characters against 10 give
        // 0.7 and pass, 6 against 10 give 0.6 and are refused.
        const double ratio =
            double(std::min(nameLength, keyLength)) / double(std::max(nameLength, keyLength));
        if (ratio >= 0.7 && (name.contains(key) || key.contains(name)))
            return app;
    }
    return std::nullopt;
}
