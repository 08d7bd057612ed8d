#pragma once

// The rules of an item's detail page that do not depend on its live state: what the hero, the
// meta strip, the version rows, the requirements panel and the related tiles show and hand on,
// and the key table of the screenshot viewer.

#include "Models/Common.h"
#include "Models/Software.h"
#include "Services/AppStateNavigation.h"
#include "Services/InstalledApps/InstalledAppsRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace AppDetailRules {

// The record's content type: its post type, "apps" when missing or naming no content type.
ContentType contentType(const SoftwareDetail &detail);
// The list page that shows a category of that content type: games for games, apps for every
// other type (articles and news have no list page of their own).
ContentType categoryListKind(ContentType type);

// Category, first creator, "نسخه " + version (Persian digits), "جدید‌ترین", joined by the list
// separator.
QString heroSubtitle(const SoftwareDetail &detail);

// The resting look of the hero's download button for an install status.
struct RestingLabel {
    QString title;
    QString icon;
    bool installedCurrent = false;
    friend bool operator==(const RestingLabel &, const RestingLabel &) = default;
};
RestingLabel restingLabel(const std::optional<InstalledStatus> &status);

// The item and version the hero's download button requests.
SoftwareItem requestItem(const SoftwareDetail &detail);
std::optional<qint64> requestVersionId(const SoftwareDetail &detail);

// One cell of the meta strip.
struct MetaCell {
    enum class Action { none, category, creator };
    QString title;
    QString value;
    Action action = Action::none;
    friend bool operator==(const MetaCell &, const MetaCell &) = default;
};
QList<MetaCell> metaCells(const SoftwareDetail &detail);

// The navigation entry a related tile opens (no content type when the post type names none).
NavPath relatedPath(const SoftwareDetail::RelatedItem &item);

// "نسخه " and the version text with Persian digits.
QString versionLine(const QString &version);
// The notice when another version cannot be requested (the version text as stored).
QString versionFailureText(const QString &version);
// Whether a requirement text gets the more/less button: more than 200 characters as a reader
// counts them, markup included.
bool requirementNeedsToggle(const QString &requirement);

// The viewer's counter: "۳ از ۷".
QString counterText(int index, int total);

// What a key does while the screenshot viewer is open.
enum class ViewerKey { passOn, close, next, previous, first, last };
ViewerKey viewerKey(int qtKey);
// The selection after a key, or none when it stays (a refused move is still consumed).
std::optional<int> selectionAfter(ViewerKey key, int current, int total);
// The neighbours to fetch ahead around an index: the one before, then the one after.
QStringList neighbours(int index, const QStringList &images);

} // namespace AppDetailRules
