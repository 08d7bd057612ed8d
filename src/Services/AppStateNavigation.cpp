/*
 * Keeps the open detail pages and the pages left by going back as two stacks whose tops are the
 * ends of their lists. Going back moves the last open path across and going forward moves it back,
 * so a returning page keeps its id, title and content type. These functions only change values;
 * announcing a change is left to the caller.
 */
#include "Services/AppStateNavigation.h"

#include <QHashFunctions>

NavPath::NavPath(QString slug_, NavKind kind_, std::optional<ContentType> contentType_,
                 std::optional<QString> title_)
    : id(QUuid::createUuid())
    , slug(std::move(slug_))
    , kind(kind_)
    , contentType(contentType_)
    , title(std::move(title_)) {}

QString NavPath::displayTitle() const {
    if (title && !title->isEmpty())
        return *title;
    return kindLabel(kind);
}

QString NavPath::kindLabel(NavKind kind) {
    switch (kind) {
    case NavKind::software:
        return QStringLiteral("جزئیات");
    case NavKind::collection:
        return QStringLiteral("مجموعه");
    case NavKind::creator:
        return QStringLiteral("سازنده");
    }
    return {};
}

QString NavPath::kindName(NavKind kind) {
    switch (kind) {
    case NavKind::software:
        return QStringLiteral("software");
    case NavKind::collection:
        return QStringLiteral("collection");
    case NavKind::creator:
        return QStringLiteral("creator");
    }
    return {};
}

// Mixes in the same fields that the defaulted equality compares, so equal paths hash alike. The 1
// or 0 before each optional records whether it is present, which keeps a missing title distinct
// from an empty one.
size_t qHash(const NavPath &path, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, path.id);
    seed = combine(seed, path.slug);
    seed = combine(seed, int(path.kind));
    seed = combine(seed, path.contentType ? 1 : 0);
    if (path.contentType)
        seed = combine(seed, contentTypeRawValue(*path.contentType));
    seed = combine(seed, path.title ? 1 : 0);
    if (path.title)
        seed = combine(seed, *path.title);
    return seed;
}

QStringList NavigationHistory::breadcrumb(const QString &root) const {
    QStringList crumbs{root};
    for (const NavPath &path : stack)
        crumbs.append(path.displayTitle());
    return crumbs;
}

void NavigationHistory::push(const NavPath &path) {
    stack.append(path);
    // A new page ends the old way forward: with A and B open, going back and then pushing C leaves
    // A and C, and B can't be reached by going forward.
    forwardStack.clear();
}

void NavigationHistory::back() {
    if (stack.isEmpty())
        return;
    forwardStack.append(stack.takeLast());
}

void NavigationHistory::forward() {
    if (forwardStack.isEmpty())
        return;
    stack.append(forwardStack.takeLast());
}

void NavigationHistory::clear() {
    stack.clear();
    forwardStack.clear();
}

void NavigationHistory::updateTopContentType(ContentType type) {
    // The empty test must come first, because last() needs at least one element.
    if (stack.isEmpty() || stack.last().kind != NavPath::NavKind::software)
        return;
    // An absent content type compares unequal to a given one, so it is filled in here too.
    if (stack.last().contentType != type)
        stack.last().contentType = type;
}

void NavigationHistory::setTitle(const QString &title, const QString &slug) {
    if (title.isEmpty())
        return;
    // Pages left by going back are titled as well, so they show the right title when reopened.
    // Paths match by slug alone, whatever their kind.
    for (QList<NavPath> *list : {&stack, &forwardStack})
        for (NavPath &path : *list)
            if (path.slug == slug && path.title != title)
                path.title = title;
}
