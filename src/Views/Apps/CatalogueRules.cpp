/*
 * Turns catalogue items and page flags into the texts, symbols and state names that the browsing
 * pages show. The functions in the namespaces hold the rules and keep no state between calls;
 * CatalogueText offers them to QML, first rebuilding a SoftwareItem from a row's map where a rule
 * needs one. The state functions test their cases in a fixed order and the first match wins, so
 * moving a test changes what a page shows. Navigation and links leave through the AppState handed
 * in, and a null one makes those calls do nothing.
 */
#include "Views/Apps/CatalogueRules.h"

#include "Services/AppState.h"
#include "Utilities/PersianFormatter.h"
#include "Utilities/RevezizLinkRouter.h"
#include "Views/Components/Motion/PageLoad.h"

#include <algorithm>

namespace CatalogueRows {

QString listSubtitle(const SoftwareItem &item) {
    QStringList parts{item.category ? item.category->name : QStringLiteral("بدون دسته")};
    // An empty version is skipped like an absent one; joining it would put two separators side by
    // side.
    if (item.version && !item.version->isEmpty())
        parts.append(PersianFormatter::toPersian(*item.version));
    if (const std::optional<QString> size = item.sizeLabel())
        parts.append(*size);
    return parts.join(PersianFormatter::listSeparator());
}

QString collectionSubtitle(const SoftwareItem &item) {
    QStringList parts{item.category ? item.category->name : QStringLiteral("برنامه مک")};
    if (const std::optional<QString> size = item.sizeLabel())
        parts.append(*size);
    return parts.join(PersianFormatter::listSeparator());
}

// The pieces are returned unjoined, so the caller places the separators. An item with a version
// but no size gives two pieces, and one with neither gives only the first.
QStringList creatorPieces(const SoftwareItem &item) {
    QStringList pieces{item.category ? item.category->name : QStringLiteral("برنامه مک")};
    if (item.version && !item.version->isEmpty())
        pieces.append(QStringLiteral("نسخه ") + PersianFormatter::toPersian(*item.version));
    if (const std::optional<QString> size = item.sizeLabel())
        pieces.append(*size);
    return pieces;
}

QString accessibilityLabel(const SoftwareItem &item) {
    return item.title + QStringLiteral("، ") + (item.category ? item.category->name : QString());
}

SoftwareItem itemFromMap(const QVariantMap &map) {
    // A missing or null value becomes no value, while an empty text stays an empty text. Rules
    // that must treat both alike, as the version tests above do, have to check for each.
    auto text = [&](const char *key) -> std::optional<QString> {
        const QVariant v = map.value(QString::fromLatin1(key));
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toString();
    };
    SoftwareItem item;
    // The -1 stands in only when the key is missing; a value that is present but is not a number
    // converts to 0.
    item.id = map.value(QStringLiteral("id"), -1).toLongLong();
    item.title = map.value(QStringLiteral("title")).toString();
    item.slug = map.value(QStringLiteral("slug")).toString();
    item.postType = text("postType");
    item.version = text("version");
    item.logo = text("logo");
    item.fileSize = text("fileSize");
    const QVariant bytes = map.value(QStringLiteral("fileSizeBytes"));
    // Left unset when the size is unknown, because converting a missing value would give 0 bytes,
    // which reads as a real size.
    if (bytes.isValid() && !bytes.isNull())
        item.fileSizeBytes = bytes.toLongLong();
    const QVariant category = map.value(QStringLiteral("category"));
    // A category map that lacks fields still becomes a category, with id -1 and empty texts, so
    // the rows then show its empty name and not their fallback text.
    if (category.isValid() && !category.isNull()) {
        const QVariantMap c = category.toMap();
        Category cat;
        cat.id = c.value(QStringLiteral("id"), -1).toLongLong();
        cat.name = c.value(QStringLiteral("name")).toString();
        cat.slug = c.value(QStringLiteral("slug")).toString();
        item.category = cat;
    }
    return item;
}

} // namespace CatalogueRows

namespace CategoryTiles {

QString iconFor(const QString &slug) {
    struct Rule {
        QStringList keywords;
        const char *icon;
    };
    // The order decides when a slug holds several keywords: "video-games" meets "game" before
    // "video" and gets the controller, and "web-design" gets the palette, not the globe. A new
    // rule must be placed with the rules above it in mind. Keywords match anywhere in the slug.
    static const QList<Rule> rules = {
        {{QStringLiteral("game")}, "gamecontroller"},
        {{QStringLiteral("design")}, "paintpalette"},
        {{QStringLiteral("dev")}, "chevron.left.forwardslash.chevron.right"},
        {{QStringLiteral("video")}, "play.rectangle"},
        {{QStringLiteral("audio"), QStringLiteral("music")}, "music.note"},
        {{QStringLiteral("util")}, "wrench.and.screwdriver"},
        {{QStringLiteral("office"), QStringLiteral("product")}, "doc.text"},
        {{QStringLiteral("net"), QStringLiteral("web")}, "globe"},
    };
    for (const Rule &rule : rules)
        for (const QString &keyword : rule.keywords)
            if (slug.contains(keyword, Qt::CaseSensitive))
                return QString::fromLatin1(rule.icon);
    return QStringLiteral("square.stack");
}

} // namespace CategoryTiles

namespace AppsListRules {

// Rows on screen win over everything: with at least one displayed, a reload or an error still
// gives "list". The placeholder is tested before the skeleton, so a load under way while the
// service is away does not end up as a skeleton.
QString bodyState(bool hasError, bool isLoading, int displayedCount, bool serviceAway) {
    if (PageLoad::failedShown(hasError, isLoading, serviceAway) && displayedCount == 0)
        return QStringLiteral("placeholder");
    if (isLoading && displayedCount == 0)
        return QStringLiteral("skeleton");
    if (displayedCount == 0)
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

QString emptyMessage(ContentType kind) {
    return QStringLiteral("هیچ ") +
           (kind == ContentType::games ? QStringLiteral("بازی‌ای")
                                       : QStringLiteral("برنامه‌ای")) +
           QStringLiteral(" با این فیلتر پیدا نکردیم.");
}

int popoverHeight(int categoryCount) {
    // Ten categories give 11 × 28 + 24 = 332. Eleven give exactly 360, and from there on the
    // height stays the same.
    return std::min((categoryCount + 1) * 28 + 24, 360);
}

// Unlike selectFirstIfNeeded, this replaces a selection that has left the list; that one keeps any
// non-empty selection without looking for it in the list.
QString keepListed(const QString &selected, const QStringList &slugs) {
    if (!selected.isEmpty() && slugs.contains(selected))
        return selected;
    return slugs.isEmpty() ? QString() : slugs.first();
}

QString selectFirstIfNeeded(const QString &selected, const QStringList &slugs) {
    if (!selected.isEmpty())
        return selected;
    return slugs.isEmpty() ? QString() : slugs.first();
}

QString neighbour(const QString &selected, const QStringList &slugs, int offset) {
    if (slugs.isEmpty())
        return {};
    const qsizetype at = slugs.indexOf(selected);
    if (at < 0)
        return slugs.first();
    // In a list of five, Down on the last row asks for 4 + 1 = 5 and is held at 4, so the
    // selection stays there and does not wrap round. The empty list has returned above, which
    // keeps the upper bound from being -1.
    return slugs.at(std::clamp<qsizetype>(at + offset, 0, slugs.size() - 1));
}

} // namespace AppsListRules

namespace DetailPages {

// A detail already loaded wins over every other state. The held placeholder comes first because
// the load it asked for would otherwise switch the page to the skeleton. "nothing" is left for a
// page without a detail when neither a load nor a failure is to be shown.
QString collectionState(bool isLoading, bool hasDetail, bool hasError, bool serviceAway,
                        bool placeholderHeld) {
    if (placeholderHeld && !hasDetail)
        return QStringLiteral("placeholder");
    if (PageLoad::loadingShown(isLoading, serviceAway) && !hasDetail)
        return QStringLiteral("skeleton");
    if (PageLoad::failedShown(hasError, isLoading, serviceAway) && !hasDetail)
        return QStringLiteral("placeholder");
    if (hasDetail)
        return QStringLiteral("content");
    return QStringLiteral("nothing");
}

// The same order as collectionState, with the number of items in place of the detail; a page that
// ends without items is "empty".
QString creatorState(bool isLoading, int itemCount, bool hasError, bool serviceAway, bool placeholderHeld) {
    if (placeholderHeld && itemCount == 0)
        return QStringLiteral("placeholder");
    if (PageLoad::loadingShown(isLoading, serviceAway) && itemCount == 0)
        return QStringLiteral("skeleton");
    if (PageLoad::failedShown(hasError, isLoading, serviceAway) && itemCount == 0)
        return QStringLiteral("placeholder");
    if (itemCount == 0)
        return QStringLiteral("empty");
    return QStringLiteral("rows");
}

// The result of the last load counts only once no load runs and no placeholder is held. During a
// load with the service away, one list still empty is enough for true; with both filled it is
// false.
bool categoriesFailed(bool failed, bool isLoading, bool bothListed, bool serviceAway, bool placeholderHeld) {
    if (placeholderHeld)
        return !bothListed;
    if (isLoading)
        return serviceAway && !bothListed;
    return failed;
}

std::optional<QUrl> websiteURL(const std::optional<QString> &text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    // A bare domain name without a scheme parses as a path and has no host, so it is refused here.
    // An ftp address with a host passes this test and is stopped by the scheme test below.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return url;
}

void openWebsite(const std::optional<QString> &text, AppState &state, Workspace *workspace) {
    // The router receives the percent-encoded form of the address that passed the check, not the
    // raw text.
    if (const std::optional<QUrl> url = websiteURL(text))
        RevezizLinkRouter::open(url->toString(QUrl::FullyEncoded), state, workspace);
}

} // namespace DetailPages

CatalogueText::CatalogueText(QObject *parent)
    : QObject(parent) {}

QString CatalogueText::listSubtitle(const QVariantMap &item) const {
    return CatalogueRows::listSubtitle(CatalogueRows::itemFromMap(item));
}

QString CatalogueText::collectionSubtitle(const QVariantMap &item) const {
    return CatalogueRows::collectionSubtitle(CatalogueRows::itemFromMap(item));
}

QStringList CatalogueText::creatorPieces(const QVariantMap &item) const {
    return CatalogueRows::creatorPieces(CatalogueRows::itemFromMap(item));
}

QString CatalogueText::accessibilityLabel(const QVariantMap &item) const {
    return CatalogueRows::accessibilityLabel(CatalogueRows::itemFromMap(item));
}

QString CatalogueText::categoryIcon(const QString &slug) const {
    return CategoryTiles::iconFor(slug);
}

QString CatalogueText::collectionState(bool isLoading, bool hasDetail, bool hasError, bool serviceAway,
                                       bool placeholderHeld) const {
    // The namespace must stay in this call and in the like ones below: the bare name would mean
    // this method itself, which would then call itself without end.
    return DetailPages::collectionState(isLoading, hasDetail, hasError, serviceAway, placeholderHeld);
}

QString CatalogueText::creatorState(bool isLoading, int itemCount, bool hasError, bool serviceAway,
                                    bool placeholderHeld) const {
    return DetailPages::creatorState(isLoading, itemCount, hasError, serviceAway, placeholderHeld);
}

bool CatalogueText::categoriesFailed(bool failed, bool isLoading, bool bothListed, bool serviceAway,
                                     bool placeholderHeld) const {
    return DetailPages::categoriesFailed(failed, isLoading, bothListed, serviceAway, placeholderHeld);
}

QString CatalogueText::websiteURL(const QVariant &text) const {
    std::optional<QString> value;
    // An undefined or null value from QML becomes no value, and the page gets the empty text back.
    if (text.isValid() && !text.isNull())
        value = text.toString();
    const std::optional<QUrl> url = DetailPages::websiteURL(value);
    return url ? url->toString() : QString();
}

QString CatalogueText::toPersian(const QString &text) const {
    return PersianFormatter::toPersian(text);
}

void CatalogueText::openCategory(AppState *state, const QVariantMap &category, const QString &type) const {
    if (!state)
        return;
    Category c;
    c.id = category.value(QStringLiteral("id"), -1).toLongLong();
    c.name = category.value(QStringLiteral("name")).toString();
    c.slug = category.value(QStringLiteral("slug")).toString();
    // Any type other than "games" opens the apps list.
    state->navigate(c, type == u"games" ? ContentType::games : ContentType::apps);
}

void CatalogueText::openItem(AppState *state, const QVariantMap &item) const {
    if (state)
        state->navigate(CatalogueRows::itemFromMap(item));
}

void CatalogueText::openWebsite(AppState *state, const QString &address) const {
    // The address goes through websiteURL() again on this path, so the caller need not have
    // checked it. The workspace keeps its default of null.
    if (state)
        DetailPages::openWebsite(address, *state);
}
