#pragma once

#include "TestSupport.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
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

// Waits until `window` has drawn a frame asked for after this call: the input sent before has
// been handled, the layouts it changed polished and its bindings shown. A window that is not
// (or no longer) on screen draws nothing, and is not waited for. False on time-out.
inline bool nextFrame(QQuickWindow *window, int timeoutMs = 10000) {
    QPointer<QQuickWindow> shown(window);
    if (!shown || !shown->isExposed())
        return true;
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return waitUntil([&] { return !swapped.isEmpty() || !shown || !shown->isExposed(); }, timeoutMs);
}
