#pragma once

// The detail pages open over a sidebar section's root page: the address of one page and the
// stacks of open pages and of pages left by going back.

#include "Models/Common.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The address of one detail page.
struct NavPath {
    enum class NavKind { software, collection, creator };

    NavPath(QString slug, NavKind kind = NavKind::software, std::optional<ContentType> contentType = {},
            std::optional<QString> title = {});

    // Drawn fresh for every path: two paths made from the same arguments differ.
    QUuid id;
    QString slug;
    NavKind kind = NavKind::software;
    std::optional<ContentType> contentType;
    std::optional<QString> title;

    // The title when present and not empty, else the label of the kind.
    QString displayTitle() const;
    static QString kindLabel(NavKind kind);
    static QString kindName(NavKind kind);

    friend bool operator==(const NavPath &, const NavPath &) = default;
};
size_t qHash(const NavPath &path, size_t seed = 0);

// The open detail pages and the pages to go forward to again.
struct NavigationHistory {
    // Open pages in the order they were opened; the last is on screen.
    QList<NavPath> stack;
    // Pages left by going back; the last is where the next step forward goes.
    QList<NavPath> forwardStack;

    bool canGoBack() const { return !stack.isEmpty(); }
    bool canGoForward() const { return !forwardStack.isEmpty(); }
    // The root, then the display title of every open page.
    QStringList breadcrumb(const QString &root) const;

    void push(const NavPath &path);
    void back();
    void forward();
    void clear();
    // Sets the content type of the page on screen when it is an item's page.
    void updateTopContentType(ContentType type);
    // Titles every page (open or left) of that slug; an empty title changes nothing.
    void setTitle(const QString &title, const QString &slug);

    friend bool operator==(const NavigationHistory &, const NavigationHistory &) = default;
};
