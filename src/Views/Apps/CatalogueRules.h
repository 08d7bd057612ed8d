#pragma once

// The rules of the catalogue's browsing pages: what a list row, a collection row and a creator
// row say under their titles, the symbol of a category tile, the states of the list, collection
// and creator pages, and the creator's website link.

#include "Models/Common.h"
#include "Models/Software.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;
class Workspace;

namespace CatalogueRows {
// Apps list row: category (or "بدون دسته"), version (Persian digits), size, joined by the list separator.
QString listSubtitle(const SoftwareItem &item);
// Collection row: category (or "برنامه مک") and size, joined by the list separator.
QString collectionSubtitle(const SoftwareItem &item);
// Creator row: the separate pieces of its subtitle; every piece after the first stands after a
// separator: category (or "برنامه مک"), "نسخه " + version, size.
QStringList creatorPieces(const SoftwareItem &item);
// Title, "، ", and the category's name (nothing when there is none).
QString accessibilityLabel(const SoftwareItem &item);
// The fields the rows read, from a list model row.
SoftwareItem itemFromMap(const QVariantMap &map);
} // namespace CatalogueRows

namespace CategoryTiles {
// The symbol of a category tile by its slug (case-sensitive keywords, first match wins).
QString iconFor(const QString &slug);
} // namespace CategoryTiles

namespace AppsListRules {
// What the list column shows: "placeholder", "skeleton", "empty" or "list". While the service is
// away (PageLoad), a load under way shows what a failed one would.
QString bodyState(bool hasError, bool isLoading, int displayedCount, bool serviceAway);
// "هیچ " + "بازی‌ای"/"برنامه‌ای" + " با این فیلتر پیدا نکردیم."
QString emptyMessage(ContentType kind);
// The category popover's height: min((categories + 1) × 28 + 24, 360).
int popoverHeight(int categoryCount);
// The selection after the displayed slugs changed: kept while still listed, else the first.
QString keepListed(const QString &selected, const QStringList &slugs);
// The selection once the first load has ended: the first entry when nothing is selected.
QString selectFirstIfNeeded(const QString &selected, const QStringList &slugs);
// Up (-1) and Down (+1) in the list: the entry `offset` rows from the selected one, kept within
// the list; the first entry when nothing listed is selected; empty for an empty list.
QString neighbour(const QString &selected, const QStringList &slugs, int offset);
} // namespace AppsListRules

namespace DetailPages {
// Collection page content: "skeleton", "placeholder", "content" or "nothing"; while the service is
// away (PageLoad), a load under way shows what a failed one would (as below). A load the connection
// placeholder asked for keeps it until that load ends (`placeholderHeld`, ConnectionWatch::holding),
// so that the focus on its retry stays there (as below).
QString collectionState(bool isLoading, bool hasDetail, bool hasError, bool serviceAway,
                        bool placeholderHeld = false);
// Creator page content: "skeleton", "placeholder", "empty" or "rows".
QString creatorState(bool isLoading, int itemCount, bool hasError, bool serviceAway,
                     bool placeholderHeld = false);
// The categories page shows the connection placeholder: a load left a list empty because its
// request failed, or one is under way while the service is away with a list still empty, or one the
// placeholder asked for runs.
bool categoriesFailed(bool failed, bool isLoading, bool bothListed, bool serviceAway,
                      bool placeholderHeld = false);
// The creator's website: an absolute http or https address with a host, else none.
std::optional<QUrl> websiteURL(const std::optional<QString> &text);
// Opens the creator's website through the link router (an item page of the service's website
// opens inside the application); nothing but an http or https address with a host is opened.
// `workspace` none: the desktop's.
void openWebsite(const std::optional<QString> &text, AppState &state, Workspace *workspace = nullptr);
} // namespace DetailPages

class CatalogueText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CatalogueText(QObject *parent = nullptr);

    Q_INVOKABLE QString listSubtitle(const QVariantMap &item) const;
    Q_INVOKABLE QString collectionSubtitle(const QVariantMap &item) const;
    Q_INVOKABLE QStringList creatorPieces(const QVariantMap &item) const;
    Q_INVOKABLE QString accessibilityLabel(const QVariantMap &item) const;
    Q_INVOKABLE QString categoryIcon(const QString &slug) const;
    Q_INVOKABLE QString collectionState(bool isLoading, bool hasDetail, bool hasError, bool serviceAway,
                                        bool placeholderHeld = false) const;
    Q_INVOKABLE QString creatorState(bool isLoading, int itemCount, bool hasError, bool serviceAway,
                                     bool placeholderHeld = false) const;
    Q_INVOKABLE bool categoriesFailed(bool failed, bool isLoading, bool bothListed, bool serviceAway,
                                      bool placeholderHeld = false) const;
    // The website address to link, or the empty text when there is no link.
    Q_INVOKABLE QString websiteURL(const QVariant &text) const;
    Q_INVOKABLE QString toPersian(const QString &text) const;

    // A category tile: the list of `type` ("apps" or "games") opens on that category.
    Q_INVOKABLE void openCategory(AppState *state, const QVariantMap &category, const QString &type) const;
    // A row of a collection or creator page: the item's page is pushed.
    Q_INVOKABLE void openItem(AppState *state, const QVariantMap &item) const;
    // The creator's website, through the link router; only http and https addresses.
    Q_INVOKABLE void openWebsite(AppState *state, const QString &address) const;
};
