/*
 * Gives QML one object to call for the store front's sizes, texts and links, turning QML's loose
 * values into the typed arguments of the plain functions behind it. Missing and null values become
 * empty optionals in optionalText, which lets those functions choose their own fallbacks. The
 * object holds no data of its own; the one piece of state is the static workspace, shared by every
 * instance and used when something opens. Readings go straight to that workspace, while banners
 * and videos pass through the link router, which also needs the current AppState.
 */
#include "Views/Home/DiscoverLayout.h"

#include "Platform/Storage/Workspace.h"
#include "Services/ViewEnvironment.h"
#include "Utilities/PersianFormatter.h"
#include "Utilities/RevezizLinkRouter.h"
#include "Views/Home/DiscoverFormat.h"
#include "Views/Home/DiscoverGeometry.h"

namespace {

// Not owned: whoever sets it must keep it alive while links can open, or set it back to null.
Workspace *s_workspace = nullptr;

std::optional<QString> optionalText(const QVariant &value) {
    // A key missing from a record arrives as an invalid variant, a null from QML as a null one;
    // both mean "no value". An empty text such as "" still counts as a value.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

DiscoverLayout::DiscoverLayout(QObject *parent)
    : QObject(parent) {}

void DiscoverLayout::setWorkspace(Workspace *workspace) {
    s_workspace = workspace;
}

double DiscoverLayout::contentWidth(double screenWidth) const {
    return DiscoverGeometry::contentWidth(screenWidth);
}

double DiscoverLayout::gamesBandWidth(double contentWidth) const {
    return DiscoverGeometry::gamesBandWidth(contentWidth);
}

int DiscoverLayout::gridColumns(double width, double minItemWidth, double spacing, int available,
                                int maxRows) const {
    // gridCount works out the same fit again, so a view must pass both calls the same arguments,
    // or its columns and its number of items may not agree.
    return ExploreGridFit(width, minItemWidth, spacing, available, maxRows).columns;
}

int DiscoverLayout::gridCount(double width, double minItemWidth, double spacing, int available,
                              int maxRows) const {
    return ExploreGridFit(width, minItemWidth, spacing, available, maxRows).count;
}

int DiscoverLayout::chartColumns(double width, int items, int maxRows) const {
    return DiscoverGeometry::chartFit(width, items, maxRows).columns;
}

int DiscoverLayout::chartCount(double width, int items, int maxRows) const {
    return DiscoverGeometry::chartFit(width, items, maxRows).count;
}

int DiscoverLayout::posterColumns(double width, int posters) const {
    return DiscoverGeometry::posterColumns(width, posters);
}

bool DiscoverLayout::appCollectionsFitOneRow(double contentWidth, int collections) const {
    return DiscoverGeometry::appCollectionsFitOneRow(contentWidth, collections);
}

QString DiscoverLayout::meta(const QVariantMap &item, const QString &fallback) const {
    const QVariant category = item.value(QStringLiteral("category"));
    std::optional<QString> name;
    // The fallback stands in only when the category itself is absent or null.
    if (category.isValid() && !category.isNull())
        name = category.toMap().value(QStringLiteral("name")).toString();
    return DiscoverFormat::meta(name, optionalText(item.value(QStringLiteral("sizeLabel"))), fallback);
}

QString DiscoverLayout::metaCategoryPart(const QVariantMap &item, const QString &fallback) const {
    const QString size = metaSizePart(item);
    const QString full = meta(item, fallback);
    // Relies on the meta line ending with the size exactly as metaSizePart returns it. With
    // "Tools" and "12 MB", the last 5 characters are cut and "Tools" with its separator stays, so
    // the two parts put side by side give the full line again.
    return size.isEmpty() ? full : full.left(full.size() - size.size());
}

QString DiscoverLayout::metaSizePart(const QVariantMap &item) const {
    return optionalText(item.value(QStringLiteral("sizeLabel"))).value_or(QString());
}

QString DiscoverLayout::titleAndSize(const QVariantMap &item) const {
    return DiscoverFormat::titleAndSize(item.value(QStringLiteral("title")).toString(),
                                        optionalText(item.value(QStringLiteral("sizeLabel"))));
}

QString DiscoverLayout::rankedLabel(int rank, const QString &title, const QString &rest) const {
    return DiscoverFormat::rankedLabel(rank, title, rest);
}

QString DiscoverLayout::viewsBadge(const QVariant &views) const {
    if (!views.isValid() || views.isNull())
        return QString();
    bool ok = false;
    const qint64 n = views.toLongLong(&ok);
    // A value that does not convert to a number gives no badge, rather than a count of 0.
    return ok ? DiscoverFormat::viewsBadge(n) : QString();
}

QString DiscoverLayout::gameCount(qint64 count) const {
    return DiscoverFormat::gameCount(count);
}

QString DiscoverLayout::bannerLabel(const QVariant &title, int position) const {
    return DiscoverFormat::bannerLabel(optionalText(title), position);
}

QString DiscoverLayout::slideLabel(int position) const {
    return DiscoverFormat::slideLabel(position);
}

QString DiscoverLayout::persianDigits(const QString &text) const {
    return PersianFormatter::toPersian(text);
}

QString DiscoverLayout::dayLine() const {
    // Reads the system's date at each call and no signal tells of a new day, so a view left open
    // past midnight shows the old day until it calls again.
    return DiscoverFormat::dayLine(QDate::currentDate());
}

QString DiscoverLayout::longDate(const QVariant &dateText) const {
    return PersianFormatter::relativeJalali(optionalText(dateText));
}

bool DiscoverLayout::isNews(const QVariant &postType) const {
    return DiscoverFormat::isNews(optionalText(postType));
}

QString DiscoverLayout::videoAddress(const QString &slug) const {
    // An address that failed the check is an empty QUrl, whose text is empty too.
    return DiscoverFormat::videoAddress(AppInfo::websiteURL(), slug).toString();
}

QString DiscoverLayout::articleAddress(const QVariant &postType, const QString &slug) const {
    return DiscoverFormat::articleAddress(AppInfo::websiteURL(), optionalText(postType), slug).toString();
}

void DiscoverLayout::openArticle(const QVariant &postType, const QString &slug) const {
    const QUrl url = DiscoverFormat::articleAddress(AppInfo::websiteURL(), optionalText(postType), slug);
    if (!url.isValid())
        return;
    // The session's desktop is looked up only when no workspace was set, and after the address has
    // passed its check.
    Workspace &workspace = s_workspace ? *s_workspace : Workspace::system();
    workspace.openUrl(url);
}

void DiscoverLayout::openBanner(const QVariant &link) const {
    // The application state is fetched at each click, not kept, and without one the click does
    // nothing.
    AppState *state = ViewEnvironment::current().appState;
    if (!state)
        return;
    RevezizLinkRouter::open(optionalText(link), *state, s_workspace);
}

void DiscoverLayout::openVideo(const QString &slug) const {
    AppState *state = ViewEnvironment::current().appState;
    const QUrl url = DiscoverFormat::videoAddress(AppInfo::websiteURL(), slug);
    if (!state || !url.isValid())
        return;
    // Fully encoded, because toString's default form decodes some characters for reading; the
    // router gets text and should see the address just as it was built.
    RevezizLinkRouter::open(url.toString(QUrl::FullyEncoded), *state, s_workspace);
}
