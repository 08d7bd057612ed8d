#pragma once

#include <QQuickItem>
#include <QString>

// The first item named `name` that is on screen: the search does not enter hidden subtrees, so
// an item kept alive under a hidden page is never taken for the one the user sees.
inline QQuickItem *findShown(QQuickItem *root, const QString &name) {
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findShown(child, name))
            return found;
    return nullptr;
}
