#pragma once

// The name rules that tie installed applications to catalogue entries, and the version
// comparison of the installed-apps service. Pure functions.

#include "Models/Slider.h"
#include "Services/InstalledApps/InstalledAppsRecords.h"

#include <QList>
#include <QString>

#include <optional>

namespace InstalledAppsMatching {

// The search name of an installed application's name (see LocalApp::searchableName).
QString searchableName(const QString &name);

// The match form of a name: lower-case Latin letters, digits and single spaces.
QString normalizeForMatch(const QString &name);

// The similarity (0 to 1) of two match forms: Jaccard over their tokens plus a bonus
// when one is a prefix of the other.
double similarity(const QString &a, const QString &b);

// The search result that is the installed application, if any.
std::optional<SearchResult> bestMatch(const LocalApp &local, const QList<SearchResult> &candidates);

// The installed version against the catalogue's, by their numbers; equal when either
// holds no number.
Comparison compareVersions(const QString &local, const QString &remote);

} // namespace InstalledAppsMatching

// The title key in which catalogue titles and installed names are compared.
namespace NameNormalizer {
QString normalize(const QString &text);
} // namespace NameNormalizer
