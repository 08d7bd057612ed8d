#pragma once

#include "TestSupport.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QString>

#include <algorithm>

// The first item named `name` under `root`, shown or hidden (what a hidden sheet holds); with
// `shownOnly`, only on screen.
inline QQuickItem *findAny(QQuickItem *root, const QString &name, bool shownOnly = false) {
    if (!root || (shownOnly && !root->isVisible()))
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findAny(child, name, shownOnly))
            return found;
    return nullptr;
}

// An item as a failure names it: its name, its class and its text, or "none".
inline QString nameOf(const QQuickItem *item) {
    return item ? item->objectName() + u'(' + QString::fromLatin1(item->metaObject()->className()) + u')' +
                      item->property("text").toString()
                : QStringLiteral("none");
}

// The first item named `name` that is on screen: the search does not enter hidden subtrees, so
// an item kept alive under a hidden page is never taken for the one the user sees.
inline QQuickItem *findShown(QQuickItem *root, const QString &name) {
    return findAny(root, name, true);
}

// An Image still loading, or an item that says it is busy, under `item` and on screen.
inline bool waitingForPictures(QQuickItem *item) {
    if (!item || !item->isVisible())
        return false;
    const QVariant status = item->property("status");
    if (status.isValid() && QByteArray(item->metaObject()->className()).contains("Image") &&
        status.toInt() == 2 /* Loading */)
        return true;
    const QVariant busy = item->property("busy");
    if (busy.typeId() == QMetaType::Bool && busy.toBool())
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), waitingForPictures);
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
