#pragma once

// What in a window keeps the event loop ticking: running animations (animators included) and
// running timers, each with the path of the objects that hold it and whether the item it
// belongs to is drawn at all (the item and its parents visible, in a window that is shown and
// not minimized). An animation or timer that runs while it is not drawn costs frames or
// wake-ups that nobody sees.

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QTimer>

struct RunningMotion {
    QString path;
    bool shown = false;
};

namespace running_motion_detail {

inline QString nameOf(const QObject *object) {
    if (!object->objectName().isEmpty())
        return object->objectName();
    QString type = QString::fromLatin1(object->metaObject()->className());
    const qsizetype qml = type.indexOf(QLatin1String("_QML"));
    if (qml > 0)
        type.truncate(qml);
    return type;
}

inline QString pathOf(const QObject *object) {
    QStringList parts;
    for (const QObject *o = object; o; o = o->parent())
        parts.prepend(nameOf(o));
    return parts.join(u'/');
}

// The item an animation or timer belongs to: its nearest ancestor that is an item.
inline QQuickItem *ownerItem(QObject *object) {
    for (QObject *o = object->parent(); o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o))
            return item;
    return nullptr;
}

inline bool isAnimation(const QObject *object) {
    return object->inherits("QQuickAbstractAnimation");
}

inline bool running(QObject *object) {
    if (isAnimation(object)) {
        // A group's members run with it and are reported through the group.
        if (object->parent() && isAnimation(object->parent()))
            return false;
        return object->property("running").toBool();
    }
    if (object->inherits("QQmlTimer"))
        return object->property("running").toBool();
    if (auto *timer = qobject_cast<QTimer *>(object))
        return timer->isActive() && !timer->isSingleShot();
    return false;
}

inline void walk(QObject *object, QQuickWindow *window, QSet<QObject *> &seen, QList<RunningMotion> &out) {
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    if (running(object)) {
        QQuickItem *owner = ownerItem(object);
        const bool windowShown = window->isVisible() && window->visibility() != QWindow::Minimized &&
                                 window->visibility() != QWindow::Hidden;
        const bool shown = windowShown && (!owner || (owner->isVisible() && owner->window() == window));
        out.append({pathOf(object), shown});
    }
    const QObjectList children = object->children();
    for (QObject *child : children)
        walk(child, window, seen, out);
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        const QList<QQuickItem *> items = item->childItems();
        for (QQuickItem *child : items)
            walk(child, window, seen, out);
    }
}

} // namespace running_motion_detail

// Every running animation and timer of the window's objects and items.
inline QList<RunningMotion> runningMotion(QQuickWindow *window) {
    QList<RunningMotion> out;
    QSet<QObject *> seen;
    running_motion_detail::walk(window, window, seen, out);
    running_motion_detail::walk(window->contentItem(), window, seen, out);
    return out;
}

// The paths of those that run while not drawn, one a line; empty when there are none.
inline QString runningUnseen(QQuickWindow *window) {
    QStringList paths;
    for (const RunningMotion &m : runningMotion(window))
        if (!m.shown)
            paths << m.path;
    return paths.join(u'\n');
}
